// mixersetup.h - builds a layout on a mixer made by Mixer_CreateInstance,
// through the mixer's set-up interface (the step the mixer manager runs).
#pragma once
#include "talunk/mixer.h"
#include "../../kernel/engine/mixersetup.h"

inline HRESULT initMixerLayout(IYQMixer* mixer, DWORD word, DWORD channels, DWORD buses)
{
    if (!mixer)
        return E_POINTER;
    talunk::engine::IMixerSetup* setup = nullptr;
    HRESULT hr = mixer->QueryInterface(talunk::engine::IID_IMixerSetup, reinterpret_cast<void**>(&setup));
    if (FAILED(hr))
        return hr;
    hr = setup->InitLayout(word, channels, buses);
    setup->Release();
    return hr;
}
