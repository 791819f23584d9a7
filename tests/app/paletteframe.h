// paletteframe.h - a frame table that records how the video windows use
// the program's palette: it answers a palette of the test's own (told
// apart from the halftone one by its entries) and notes every palette
// message handed to it, with the window it came from.  The other members
// are those of the table it replaces.
#pragma once
#include <windows.h>
#include <vector>
#include "talun/viewservices.h"

class PaletteFrame {
public:
    struct Call {
        HWND window;
        UINT message;
    };
    // What the recording handler answers, so that a caller that returns it
    // is seen to pass the handler's result on.
    static constexpr LRESULT kRealised = 7;

    PaletteFrame()
    {
        struct {
            WORD version, count;
            PALETTEENTRY entries[16];
        } log{0x300, 16, {}};
        for (int i = 0; i < 16; ++i)
            log.entries[i] = PALETTEENTRY{(BYTE)(i * 16), (BYTE)(255 - i * 16), (BYTE)(i * 8), 0};
        palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&log));
        thread = GetCurrentThreadId();
        asks = 0;
        calls.clear();
        previous = Frame_RegisterServices(nullptr);
        table = previous ? *previous : FRAMESERVICES{};
        table.GetPalette = [] {
            if (GetCurrentThreadId() == thread)
                ++asks;
            return palette;
        };
        table.HandlePaletteMessage = [](HWND window, UINT message, WPARAM, LPARAM) -> LRESULT {
            calls.push_back(Call{window, message});
            return kRealised;
        };
        Frame_RegisterServices(&table);
    }
    ~PaletteFrame()
    {
        Frame_RegisterServices(previous);
        DeleteObject(palette);
        palette = nullptr;
    }
    PaletteFrame(const PaletteFrame&) = delete;
    PaletteFrame& operator=(const PaletteFrame&) = delete;

    static inline HPALETTE palette = nullptr;
    // The times the test's thread asked for the palette.
    static inline int asks = 0;
    static inline std::vector<Call> calls;

private:
    static inline DWORD thread = 0;
    FRAMESERVICES table{};
    const FRAMESERVICES* previous = nullptr;
};

// The palette messages the windows pass on.
inline constexpr UINT kPaletteMessages[] = {WM_QUERYNEWPALETTE, WM_PALETTEISCHANGING, WM_PALETTECHANGED};
