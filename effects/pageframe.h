// pageframe.h - what the four filters' property pages share around their
// dialogs: the context menu with the filter's presets, Help and About...,
// the About box, and the help file helpers (WinHelp pop-ups and the HTML
// Help control).
//
// Threads: the host's user-interface thread.
#pragma once
#include <windows.h>
#include <objbase.h>

namespace corv {

enum : UINT {
    kPageNotifyCommand = 32700,  // the filter's notifications to its page
    kPresetFirstCommand = 40500,
    kPresetLastCommand = 40999,
    kHelpCommand = 41000,
    kAboutCommand = 41001,
    kAboutDialog = 500,
};

// The Presets submenu of an object's IYqPresetList: indexes 1 .. count,
// ids from 40500 on; empty without the interface.
HMENU PageFrame_BuildPresetMenu(IUnknown* object);
// Applies the preset of a command id; false when it is not one or fails.
bool PageFrame_ApplyPresetCommand(IUnknown* object, UINT command);
// The page's context menu at a screen point (x or y negative: the middle of
// the window, a quarter down); its commands arrive as WM_COMMAND.
void PageFrame_ShowContextMenu(HWND window, int x, int y, IUnknown* object);
// The About box of a filter (dialog 500 of the module), modal to owner.
INT_PTR PageFrame_ShowAbout(HINSTANCE module, HWND owner, const char* registrationName);

// The position of a path's extension: the last "." that is neither the
// first character nor after another ".", else the terminating zero.
const char* YqHelp_FindExtension(const char* path);
// The module's path with its extension replaced: ".chm" for kind 1, ".hlp"
// for kind 0; bounded by the buffer.
void YqHelp_GetPath(int kind, char* buffer, size_t size);
// The HTML Help control's HtmlHelpA, loaded from the system folder.
HWND YqHelp_HtmlHelp(HWND window, const char* file, UINT command, DWORD_PTR data);
LRESULT YqHelp_Command(int kind, HWND window, DWORD_PTR data, UINT command, const char* file);
// A context pop-up for a control from a table of {control id, context}
// pairs ended by a control id of 0.
LRESULT YqHelp_ContextPopup(int kind, HWND window, DWORD_PTR data, int controlId, const int* table);
// The context of a control in such a table, or fallback.
DWORD_PTR YqHelp_ContextOf(const int* table, int controlId, DWORD_PTR fallback);

}  // namespace corv
