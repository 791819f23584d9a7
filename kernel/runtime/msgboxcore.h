// msgboxcore.h - the kernel's own message box for other kernel code (internal).
#pragma once
#include <windows.h>

namespace talunk {

// Shows the kernel's message box with a text that is used as it stands (no
// formatting).  flags as YqMsgBox_Custom; details may be null unless the
// flags ask for the details part.  The id of the button pressed; 0 when the
// flags ask for details and none are given, or when the box cannot be made.
int showCustomBox(HWND owner, UINT flags, const char* details, const char* text);

// The owner rule of the message boxes: null becomes the main window's last
// active pop-up (when a main window was recorded), -1 becomes no owner.
HWND messageBoxOwner(HWND owner);

}  // namespace talunk
