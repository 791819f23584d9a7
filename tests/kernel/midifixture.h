// midifixture.h - the test MIDI driver class for the MIDI suites: loads
// testmididriver.dll (the copy COM loads, in this process), registers it as
// a MIDI driver class for the suite and finds its ports among the devices of
// a MIDI classes object.  The suites that register it share one lock in
// CTest, since the registration is machine-wide in the test prefix.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "talunk.h"
#include "testmididriver.h"

struct TestMidiDriver {
    HMODULE module = nullptr;
    TESTMIDI_CONFIGURE configure = nullptr;
    TESTMIDI_NOWUS nowUs = nullptr;
    TESTMIDI_GETLOG getLog = nullptr;
    TESTMIDI_CLEARLOG clearLog = nullptr;
    TESTMIDI_SAVELOG saveLog = nullptr;
    TESTMIDI_SETSCRIPT setScript = nullptr;
    TESTMIDI_SCRIPTDONE scriptDone = nullptr;

    bool load()
    {
        module = LoadLibraryA("testmididriver.dll");
        if (!module)
            return false;
        configure = (TESTMIDI_CONFIGURE)(void*)GetProcAddress(module, "TestMidi_Configure");
        nowUs = (TESTMIDI_NOWUS)(void*)GetProcAddress(module, "TestMidi_NowUs");
        getLog = (TESTMIDI_GETLOG)(void*)GetProcAddress(module, "TestMidi_GetLog");
        clearLog = (TESTMIDI_CLEARLOG)(void*)GetProcAddress(module, "TestMidi_ClearLog");
        saveLog = (TESTMIDI_SAVELOG)(void*)GetProcAddress(module, "TestMidi_SaveLog");
        setScript = (TESTMIDI_SETSCRIPT)(void*)GetProcAddress(module, "TestMidi_SetScript");
        scriptDone = (TESTMIDI_SCRIPTDONE)(void*)GetProcAddress(module, "TestMidi_ScriptDone");
        return configure && nowUs && getLog && clearLog && saveLog && setScript && scriptDone;
    }
    HRESULT call(const char* entry)
    {
        typedef HRESULT(WINAPI * Fn)(void);
        Fn fn = (Fn)(void*)GetProcAddress(module, entry);
        return fn ? fn() : E_FAIL;
    }
    bool registerClass() { return SUCCEEDED(call("DllRegisterServer")); }
    void unregisterClass() { call("DllUnregisterServer"); }

    std::vector<TestMidiLogEntry> log(DWORD output)
    {
        std::vector<TestMidiLogEntry> out(getLog(output, nullptr, 0) + 64);
        out.resize(getLog(output, out.data(), (DWORD)out.size()));
        return out;
    }
};

// Script entries for an input port: (ms after Start, bytes).
struct ScriptEntry {
    DWORD ms;
    std::vector<BYTE> bytes;
    bool moreData = false;
};

inline std::vector<BYTE> makeScript(const std::vector<ScriptEntry>& entries)
{
    std::vector<BYTE> out;
    for (const ScriptEntry& e : entries) {
        WORD len = (WORD)(e.bytes.size() | (e.moreData ? TESTMIDI_MOREDATA : 0));
        const BYTE* t = (const BYTE*)&e.ms;
        out.insert(out.end(), t, t + 4);
        const BYTE* l = (const BYTE*)&len;
        out.insert(out.end(), l, l + 2);
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    return out;
}

inline std::string deviceName(IUnknown* device, bool output)
{
    WCHAR w[32] = {};
    if (output)
        static_cast<IMIDIOutputDevice*>(device)->GetName(w);
    else
        static_cast<IMIDIInputDevice*>(device)->GetName(w);
    char a[64] = {};
    WideCharToMultiByte(CP_ACP, 0, w, -1, a, sizeof a, nullptr, nullptr);
    return a;
}

// The output device of that name, with a reference (null when none).
inline IMIDIOutputDevice* findOutput(IMIDIClasses* classes, const char* name)
{
    IEnumMIDIOutputDevices* e = nullptr;
    if (FAILED(classes->EnumOutputDevices(&e)) || !e)
        return nullptr;
    IMIDIOutputDevice* d = nullptr;
    IMIDIOutputDevice* found = nullptr;
    while (!found && e->Next(1, &d, nullptr) == S_OK) {
        if (deviceName(d, true) == name)
            found = d;
        else
            d->Release();
    }
    e->Release();
    return found;
}

inline IMIDIInputDevice* findInput(IMIDIClasses* classes, const char* name)
{
    IEnumMIDIInputDevices* e = nullptr;
    if (FAILED(classes->EnumInputDevices(&e)) || !e)
        return nullptr;
    IMIDIInputDevice* d = nullptr;
    IMIDIInputDevice* found = nullptr;
    while (!found && e->Next(1, &d, nullptr) == S_OK) {
        if (deviceName(d, false) == name)
            found = d;
        else
            d->Release();
    }
    e->Release();
    return found;
}

// Waits (bounded) until the condition holds.
template <class Cond> bool waitFor(Cond cond, DWORD ms)
{
    DWORD start = GetTickCount();
    while (!cond()) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(5);
    }
    return true;
}
