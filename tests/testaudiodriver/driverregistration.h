// driverregistration.h - the test audio driver class registered in the
// test prefix for the suites that record from its input, and the WAV file
// its input plays when the suite is given none.
#pragma once
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "testaudiodriver.h"
#include "talunk.h"
#include "talunk/mixer.h"
#include "talunk/mixermanager.h"
#include "talunk/transport.h"

// The test class registered in the test prefix: its server, its
// driver-class entry for this user (Type 1, audio) and the file it plays;
// removed again afterwards.
class TestAudioDriverRegistration {
public:
    explicit TestAudioDriverRegistration(const std::string& wav)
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


// The record port of the test class's input (one reference), the port
// named after it; the machine's own inputs are kept out of the record path.
inline IHardwareMixer* testInputPort(IYQMixer* m)
{
    IHardwareMixer* port = nullptr;
    IEnumMixerInputs* inputs = nullptr;
    if (FAILED(m->EnumInputPorts(&inputs)) || !inputs)
        return nullptr;
    IUnknown* unknown = nullptr;
    while (inputs->Next(1, &unknown, nullptr) == S_OK && unknown) {
        IHardwareMixer* candidate = nullptr;
        if (SUCCEEDED(unknown->QueryInterface(IID_IHardwareMixer, (void**)&candidate))) {
            char name[64] = {};
            candidate->GetName(name, sizeof name);
            if (!port && strcmp(name, "Test Input") == 0) {
                port = candidate;
            } else {
                DWORD kind = YQNK_INPUTBIT;
                candidate->SetProperty(YQNP_KIND, &kind);
                candidate->Release();
            }
        }
        unknown->Release();
        unknown = nullptr;
    }
    inputs->Release();
    return port;
}

// A kernel transport with its mixer whose record path is the test class's
// input as port 0 in the format, its record codes going to the callback
// with the user value: S_OK with every out set, or the first failure (what
// was made is in the outs for closeTestInputRig).
inline HRESULT openTestInputRig(YQTRANSPORTCALLBACK events, DWORD_PTR eventsUser, const WAVEFORMATEX& format,
                                YQMIXERRECORDCALLBACK record, DWORD_PTR recordUser, IYQTransport** t,
                                IYQMixerManager** manager, IYQMixer** m, IHardwareMixer** port)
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
    *port = testInputPort(*m);
    if (!*port)
        return E_FAIL;
    DWORD index = 0;
    (*port)->SetProperty(YQNP_INDEX, &index);
    if (FAILED(hr = (*port)->SetRecordFormat(&format)) ||
        FAILED(hr = (*m)->SetRecordCallback(record, &format, 0)))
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
