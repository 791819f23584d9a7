// devicerecordfixture.h - a current document with an armed track recording
// from the test driver class's input through a kernel transport and mixer,
// whose record codes reach the program's record callback.  Run from an
// interop script, the takes go to the script's folder and the device plays
// the script's source.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include "recordfixture.h"
#include "driverregistration.h"
#include "test_paths.h"

class DeviceRecordDocument : public RecordDocument {
protected:
    void SetUp() override
    {
        RecordDocument::SetUp();
        appdoubles::setPref(YQPREF_POSTRECORDDIALOG, (LONG)0);
        CoInitialize(nullptr);
        out = interopOutDir();
        if (!out.empty())
            setFolder(out);
        const char* given = getenv("TALUN_RECORD_SOURCE");
        source = given ? std::string(given) : writeRampWav(folder);
        ASSERT_FALSE(source.empty());
        registration = new TestAudioDriverRegistration(source, inputs, refusing);
        ASSERT_TRUE(registration->ok());
        ASSERT_EQ(S_OK, openTestInputRig(noEvents, 0, kRecordFormat, PlayEngine_RecordCallback,
                                         reinterpret_cast<DWORD_PTR>(&user), &t, &manager, &m, &port, inputs));
    }
    void TearDown() override
    {
        closeTestInputRig(t, manager, m, port);
        delete registration;
        disappear(FALSE);
        if (!out.empty())
            doc->szRecordFolder[0] = 0;  // the script reads the takes afterwards
        RecordDocument::TearDown();
    }
    // Makes the test input go away (TRUE) or come back.
    static void disappear(BOOL gone)
    {
        HMODULE dll = GetModuleHandleA("testaudiodriver.dll");
        auto fn = dll ? reinterpret_cast<TalunTestAudioDriverDisappear>(
                            GetProcAddress(dll, TALUN_TESTAUDIODRIVER_DISAPPEAR))
                      : nullptr;
        if (fn)
            fn(gone);
    }
    static HRESULT CALLBACK noEvents(IYQTransport*, DWORD, DWORD*, DWORD_PTR, LONGLONG*, HRESULT) { return S_OK; }

    static inline const WAVEFORMATEX kRecordFormat = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    // The test class's input devices, set before SetUp: how many, and the
    // mask of those that refuse every format.
    DWORD inputs = 1, refusing = 0;
    std::string out, source;
    TestAudioDriverRegistration* registration = nullptr;
    IYQTransport* t = nullptr;
    IYQMixerManager* manager = nullptr;
    IYQMixer* m = nullptr;
    IHardwareMixer* port = nullptr;
};
