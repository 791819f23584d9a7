// uiobjects.cpp - start-up and shutdown of the kernel's cached UI objects,
// each concept releasing its own.
#include "uiobjects.h"

namespace talunk {

void uiColorsOff()
{
    uiBrushesAndPensDelete();
    uiFontSizesForget();
}

void uiSystemColorsChanged()
{
    uiColorsOff();
    uiColorsOn();
}

void uiObjectsShutdown()
{
    uiColorsOff();
    uiCursorsAndIconsDestroy();
    uiFontsDelete();
}

}  // namespace talunk
