// uiobjects.h - the kernel's cached UI objects by number (internal): start-up
// and shutdown, and what the concept files share.
//
// Fonts (uifonts.cpp), cursors and icons (uicursors.cpp), the UI colour
// table (uicolors.cpp) and the brushes and pens made from it (uibrushes.cpp)
// each keep plain process-wide slots, meant for the UI thread; nothing here
// takes a lock.
#pragma once
#include <windows.h>

namespace talunk {

// UI colour ids 100-153; system colours 0-24 have brushes and pens too.
constexpr int kFirstUIColor = 100;
constexpr int kLastUIColor = 153;
constexpr int kUIColorCount = kLastUIColor - kFirstUIColor + 1;
constexpr int kSystemColorCount = 25;

// Loads the UI colour table from the kernel's settings 500-553.
void uiColorsOn();
// Deletes every brush and pen and forgets the cached font sizes.
void uiColorsOff();
// A system colour change: brushes, pens and font sizes are made again from
// the reloaded colour table; fonts and cursors stay.
void uiSystemColorsChanged();
// Kernel shutdown: colours off, the system arrow made current, every kernel
// cursor, icon and font destroyed.
void uiObjectsShutdown();
// The Japanese UI flag: the system's default language is Japanese, or the
// kernel's language code is "JPN" and a Japanese locale is installed.
bool japaneseUI();

// The parts of the above that each concept does for its own objects.
void uiFontSizesForget();
void uiFontsDelete();
void uiCursorsAndIconsDestroy();
void uiBrushesAndPensDelete();

// A screen DC for the length of a scope.
class ScreenDC {
public:
    ScreenDC() : dc_(GetDC(nullptr)) {}
    ~ScreenDC()
    {
        if (dc_)
            ReleaseDC(nullptr, dc_);
    }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// Deletes a GDI object and clears its slot.
inline void deleteObject(HGDIOBJ& object)
{
    if (object)
        DeleteObject(object);
    object = nullptr;
}

template <typename T>
void deleteAll(T* objects, int count)
{
    for (int i = 0; i < count; ++i) {
        HGDIOBJ o = objects[i];
        deleteObject(o);
        objects[i] = nullptr;
    }
}

}  // namespace talunk
