// driverregistration.h - the test audio driver class registered in the
// test prefix for the suites that record from its input, and the WAV file
// its input plays when the suite is given none.
#pragma once
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "testaudiodriver.h"
#include "talunk.h"
#include "talunk/mixer.h"
#include "talunk/mixermanager.h"
#include "talunk/transport.h"

// The test class registered in the test prefix: its server, its
// driver-class entry for this user (Type 1, audio), the file it plays and
// how many input devices it has, with the mask of those that refuse every
// format; removed again afterwards.
class TestAudioDriverRegistration {
public:
    explicit TestAudioDriverRegistration(const std::string& wav, DWORD inputs = 1, DWORD refusing = 0)
    {
        char exe[MAX_PATH];
        GetModuleFileNameA(nullptr, exe, MAX_PATH);
        std::string dll(exe);
        dll.resize(dll.rfind('\\') + 1);
        dll += "testaudiodriver.dll";
        HKEY key = nullptr;
        ok_ = RegCreateKeyExA(HKEY_CLASSES_ROOT, kServerKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
              ERROR_SUCCESS;
        if (ok_) {
            RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)dll.c_str(), (DWORD)dll.size() + 1);
            RegSetValueExA(key, "ThreadingModel", 0, REG_SZ, (const BYTE*)"Both", 5);
            RegCloseKey(key);
        }
        ok_ = ok_ && RegCreateKeyExA(HKEY_CURRENT_USER, TALUN_TESTAUDIODRIVER_KEY, 0, nullptr, 0, KEY_WRITE, nullptr,
                                     &key, nullptr) == ERROR_SUCCESS;
        if (ok_) {
            DWORD type = 1;
            RegSetValueExA(key, "Type", 0, REG_DWORD, (const BYTE*)&type, sizeof type);
            RegSetValueExA(key, "Source", 0, REG_SZ, (const BYTE*)wav.c_str(), (DWORD)wav.size() + 1);
            RegSetValueExA(key, TALUN_TESTAUDIODRIVER_INPUTS, 0, REG_DWORD, (const BYTE*)&inputs, sizeof inputs);
            RegSetValueExA(key, TALUN_TESTAUDIODRIVER_REFUSING, 0, REG_DWORD, (const BYTE*)&refusing,
                           sizeof refusing);
            RegCloseKey(key);
        }
    }
    ~TestAudioDriverRegistration()
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, TALUN_TESTAUDIODRIVER_KEY);
        RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey);
    }
    bool ok() const { return ok_; }

private:
    static constexpr const char* kClassKey = "CLSID\\{6B1E2F10-4C1D-4E8A-9A11-3D52701A2001}";
    static constexpr const char* kServerKey = "CLSID\\{6B1E2F10-4C1D-4E8A-9A11-3D52701A2001}\\InprocServer32";
    bool ok_ = false;
};

// A 16-bit stereo WAV of a ramp and a tone, written by the test itself when
// the interop script gives none.
inline std::string writeRampWav(const std::string& dir)
{
    const DWORD frames = 44100 * 3;
    std::vector<short> data(frames * 2);
    for (DWORD i = 0; i < frames; ++i) {
        data[2 * i] = (short)((i * 7) % 60000 - 30000);
        data[2 * i + 1] = (short)(-(short)((i * 3) % 50000) + 25000);
    }
    std::string path = dir + "\\recordsource.wav";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return std::string();
    const DWORD bytes = frames * 4;
    struct {
        char riff[4]; DWORD size; char wave[4]; char fmt[4]; DWORD fmtSize;
        WORD tag, channels; DWORD rate, avg; WORD align, bits; char dataTag[4]; DWORD dataSize;
    } h = {{'R', 'I', 'F', 'F'}, 36 + bytes, {'W', 'A', 'V', 'E'}, {'f', 'm', 't', ' '}, 16, 1, 2, 44100, 176400, 4,
           16, {'d', 'a', 't', 'a'}, bytes};
    fwrite(&h, sizeof h, 1, f);
    fwrite(data.data(), 2, data.size(), f);
    fclose(f);
    return path;
}


// The record ports of the test class's inputs "Test Input", "Test Input 2",
// ... up to the count, numbered 0.. in that order; the first comes back
// with one reference.  The machine's own inputs are kept out of the record
// path, numbered beyond the test's.
inline IHardwareMixer* testInputPorts(IYQMixer* m, DWORD count)
{
    IHardwareMixer* first = nullptr;
    IEnumMixerInputs* inputs = nullptr;
    if (FAILED(m->EnumInputPorts(&inputs)) || !inputs)
        return nullptr;
    IUnknown* unknown = nullptr;
    DWORD others = 0, found = 0;
    while (inputs->Next(1, &unknown, nullptr) == S_OK && unknown) {
        IHardwareMixer* candidate = nullptr;
        if (SUCCEEDED(unknown->QueryInterface(IID_IHardwareMixer, (void**)&candidate))) {
            char name[64] = {};
            candidate->GetName(name, sizeof name);
            DWORD number = 0;
            if (strcmp(name, "Test Input") == 0)
                number = 1;
            else if (strncmp(name, "Test Input ", 11) == 0)
                number = (DWORD)atoi(name + 11);
            if (number >= 1 && number <= count) {
                DWORD index = number - 1;
                candidate->SetProperty(YQNP_INDEX, &index);
                ++found;
            } else {
                DWORD kind = YQNK_INPUTBIT, index = 100 + others++;
                candidate->SetProperty(YQNP_KIND, &kind);
                candidate->SetProperty(YQNP_INDEX, &index);
            }
            if (number == 1 && !first)
                first = candidate;
            else
                candidate->Release();
        }
        unknown->Release();
        unknown = nullptr;
    }
    inputs->Release();
    if (found != count && first) {
        first->Release();
        first = nullptr;
    }
    return first;
}

// A kernel transport with its mixer whose record path is the test class's
// inputs as ports 0.. (one unless more are asked) in the format, its
// record codes going to the callback with the user value: S_OK with every
// out set (the port out is port 0), or the first failure (what was made is
// in the outs for closeTestInputRig).
inline HRESULT openTestInputRig(YQTRANSPORTCALLBACK events, DWORD_PTR eventsUser, const WAVEFORMATEX& format,
                                YQMIXERRECORDCALLBACK record, DWORD_PTR recordUser, IYQTransport** t,
                                IYQMixerManager** manager, IYQMixer** m, IHardwareMixer** port, DWORD inputs = 1)
{
    HRESULT hr = YqAudio_CreateTransport(reinterpret_cast<void**>(t));
    if (FAILED(hr))
        return hr;
    DWORD period = 4;
    if (FAILED(hr = (*t)->Open(&period, 20, 0xFF000000, events, eventsUser)) ||
        FAILED(hr = (*t)->GetInterface(IID_IYQMixerManager, reinterpret_cast<void**>(manager))))
        return hr;
    if (FAILED(hr = (*manager)->GetMixer(m, 1, 2, 2)) || !*m)
        return FAILED(hr) ? hr : E_FAIL;
    if (FAILED(hr = (*t)->SetMixer(*m)))
        return hr;
    *port = testInputPorts(*m, inputs);
    if (!*port)
        return E_FAIL;
    for (DWORD i = 0; i < inputs; ++i) {
        IUnknown* unknown = nullptr;
        IHardwareMixer* p = nullptr;
        if (SUCCEEDED(hr = (*m)->GetInputPort(&unknown, 256, (LONG)i)) && unknown) {
            hr = unknown->QueryInterface(IID_IHardwareMixer, (void**)&p);
            unknown->Release();
        }
        if (FAILED(hr) || !p)
            return FAILED(hr) ? hr : E_FAIL;
        hr = p->SetRecordFormat(&format);
        p->Release();
        if (FAILED(hr))
            return hr;
    }
    if (FAILED(hr = (*m)->SetRecordCallback(record, &format, 0)))
        return hr;
    return (*m)->SetUserValue(recordUser);
}

// Closes what openTestInputRig made; the transport's last reference count.
inline ULONG closeTestInputRig(IYQTransport* t, IYQMixerManager* manager, IYQMixer* m, IHardwareMixer* port)
{
    if (m) {
        m->CloseRecordPorts();
        m->ClearRecordCallback();
    }
    if (port)
        port->Release();
    if (m)
        m->Release();
    if (manager)
        manager->Release();
    if (!t)
        return 0;
    t->Close();
    return t->Release();
}
