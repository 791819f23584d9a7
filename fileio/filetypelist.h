// filetypelist.h - what the Open and Save As dialogs share: the file types
// they list with the filter string of the system's dialogs, the preselected
// type, and the recent-folder list of their panels (internal).
//
// Threads: the dialogs run on the caller's thread; the recent-folder jump
// state is one per process (one dialog at a time).
#pragma once
#include "fileiostate.h"
#include "yqfileio/filedialogs.h"
#include <string>
#include <vector>

namespace yqfileio {

// The listed types and the filter string (entries separated by NULs).
class DialogTypes {
public:
    DialogTypes() = default;
    ~DialogTypes();
    DialogTypes(const DialogTypes&) = delete;
    DialogTypes& operator=(const DialogTypes&) = delete;

    // Keeps the types with the capability bit whose kinds are 0 or share a
    // bit with the mask, leaving out the DirectShow AVI type (AVI is
    // offered once), sorted by filter string; E_FAIL without memory.  The
    // owner's cursor waits and the mouse is captured meanwhile.
    HRESULT collect(HWND owner, DWORD caps, DWORD kinds);
    LONG count() const { return (LONG)types_.size(); }
    const YQFILETYPEINFO& at(LONG i) const { return types_[(size_t)i]; }
    const char* filterString() const { return filter_.data(); }
    // The 1-based entry whose pattern is "*.<extension>" (only its first
    // 18 characters count), 0 for none.
    int entryOfExtension(LPCSTR extension) const;
    // The extension of type i's pattern after its first "." (at most 18
    // characters; empty when none).
    std::string defaultExtension(LONG i) const;

private:
    std::vector<YQFILETYPEINFO> types_;
    std::vector<char> filter_;
    std::vector<std::string> patterns_;   // one per entry of the filter string
};

// The pattern of a filter string "description|pattern|".
std::string filterPattern(const char* filterString);

// The recent folders: the list box filled from "MRU Folders", and a folder
// put at its front when it is a directory.
void fillRecentFolders(HWND combo);
void addRecentFolder(LPCSTR folder);

// The recent-folder jump shared by both panels: remembers the name box's
// text, types the folder into it and posts Enter so that the dialog moves
// there; the folder-change notification puts the text back.
void jumpToRecentFolder(HWND dialog, HWND combo);
void folderChanged(HWND dialog, HWND combo);
// The system empties the name box after it changed the folder: the text
// goes back when the panel handles this message, posted by folderChanged.
const UINT kRestoreTypedName = WM_APP + 0x63;
void restoreTypedName(HWND dialog);

}  // namespace yqfileio
