// mixersetup.h - the mixer's set-up step that the mixer manager runs once
// after construction, reached through the mixer's own QueryInterface by the
// kernel's code and its tests (internal: the id is not published).
#pragma once
#include <windows.h>
#include <objbase.h>

namespace talunk::engine {

inline constexpr IID IID_IMixerSetup = {0x5c1f7a20, 0x3b6e, 0x4d41, {0x9a, 0x2e, 0x61, 0x0d, 0x4c, 0x73, 0xb8, 0x15}};

struct IMixerSetup : public IUnknown {
    // Builds the nodes of a layout (word, channel count, bus count); once per
    // mixer, E_UNEXPECTED afterwards.
    virtual HRESULT STDMETHODCALLTYPE InitLayout(DWORD word, DWORD channels, DWORD buses) = 0;
};

}  // namespace talunk::engine
