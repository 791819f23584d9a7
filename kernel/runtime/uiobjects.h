// uiobjects.h - start-up and shutdown of the kernel's cached UI objects
// (internal).
#pragma once

namespace talunk {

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

}  // namespace talunk
