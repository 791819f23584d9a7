// explorerimpl.h - the explorer control's instance and what its panes share
// (internal).
//
// Threads: everything runs on the thread that owns the explorer window.
// The start path is opened from a message the window posts to itself while
// it stays disabled, so no second thread touches the panes or the storage.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "exprows.h"

namespace talunk {
namespace controls {

// Entry 0 of a folder list.
struct FolderHeader {
    DWORD flags;      // EXPROW_HEADER, plus kLoaded
    int entry;        // the folder's own row in its parent's list
    int columnSet;
};
constexpr DWORD kLoaded = 0x1;

struct Splitter {
    int left, top, right, bottom;
    int saved;  // -1 none
    DWORD flags;
};
constexpr DWORD kSplitVertical = 0x1, kSplitHorizontal = 0x2, kSplitLive = 0x4;

// Instance flags.
constexpr DWORD kKnownOnly = 0x01, kAutoPreview = 0x02, kTopRow = 0x04, kFull = 0x08, kSummary = 0x10,
                kFileSystem = 0x20, kDetails = 0x40, kSync = 0x80;

constexpr UINT kStartMessage = WM_APP + 0x54;  // posted to itself: open the start path
constexpr UINT_PTR kPreviewTimer = 4;

struct Explorer {
    HINSTANCE instance = nullptr;
    HWND hwnd = nullptr;
    HWND notify = nullptr;
    HWND panes[6] = {};
    int id = 0;
    HIMAGELIST images = nullptr;
    IExpStorage* storage = nullptr;
    bool starting = false;
    int focusPane = 0;
    char startPath[EXPSTATE_PATHCHARS] = {};
    char folderPath[EXPSTATE_PATHCHARS] = {};
    Splitter split[2] = {};
    int dragMode = 0, grab = 0, hot = -1;
    bool regionsDrag = false, rightDrag = false, copyDrag = false;
    HYQLIST dragInternal = nullptr, dragHost = nullptr;
    HCURSOR savedCursor = nullptr;
    int dragCursor = 0;
    int dropRow = -1;
    bool previewTimer = false;
    int previewDelay = 1000;
    int comboHeight = 0, topHeight = 0, captionHeight = 0;
    DWORD flags = 0;
    HWND comboEdit = nullptr;
    HWND lastFocus = nullptr;
    char currentFile[EXPSTATE_PATHCHARS] = {};
    HTREEITEM pendingItem = nullptr;
    EXPMENUCALLBACK menuCallback = nullptr;
    int columnSet = -1;
    int columns[8][9] = {};
    HYQLIST patterns = nullptr;
    LONG_PTR filterValue = 0;
    EXPFILTERPROC filter = nullptr;
    HYQLIST root = nullptr;          // the tree's root folder list
    HTREEITEM current = nullptr;     // the folder the list shows
    int toolbarWidth = 0;
    int toolbarButtons = 0;
    HIMAGELIST toolImages[3] = {};
    // The region list's private record.
    int regionMin = 80, regionOthers = 0, regionSort = 0, regionDirs[8] = {}, regionBorder = 0;
    int regionWidths[4] = {};
    bool comboIgnore = false;
    int comboLast = 0;
};

Explorer* explorerOf(HWND hwnd);
bool lowMemory();
void notifyHost(Explorer* e, UINT code, LONG_PTR data, HWND from = nullptr, IExpStorage* storage = nullptr,
                LRESULT* result = nullptr);
LRESULT notifyResult(Explorer* e, UINT code, LONG_PTR data, HWND from = nullptr, IExpStorage* storage = nullptr,
                     const POINT* screen = nullptr);  // the point: of the last message when null
HRESULT sendStorage(Explorer* e, EXPMSG& m);
void layout(Explorer* e);
// TRUE when a pane window's rectangle differs from (x, y, width, height).
bool paneMoved(Explorer* e, HWND window, const RECT& r);

// Folder lists and the tree.
HYQLIST newFolder(int entry);
HYQLIST folderOf(Explorer* e, HTREEITEM item);  // the root list for null or TVI_ROOT
HYQLIST parentFolderOf(Explorer* e, HTREEITEM item, int* entry);
EXPROW* rowOfItem(Explorer* e, HTREEITEM item);
void element(const EXPROW* row, LPSTR out, int size);  // the first text cut at its tab
int treeItemPath(Explorer* e, HTREEITEM item, LPSTR out, int size);
HTREEITEM treeFindChild(Explorer* e, HTREEITEM parent, LPCSTR name);
HTREEITEM loadFolder(Explorer* e, HTREEITEM item, bool fill);
HTREEITEM selectPath(Explorer* e, LPCSTR path, bool select, bool expand);
void refreshTree(Explorer* e);
void reloadFolder(Explorer* e, HTREEITEM item, int row);
void upOneLevel(Explorer* e);
void deleteTreeFolder(Explorer* e, HTREEITEM item);
void newFolderCommand(Explorer* e, HTREEITEM item);
bool storagePath(Explorer* e, HYQLIST list, int entry, LPCSTR treePath, LPSTR out);
void freeTreeData(Explorer* e, HTREEITEM parent);
LRESULT treeNotify(Explorer* e, NMHDR* hdr);

// The path combo and the title.
void comboShowPath(Explorer* e, HTREEITEM item);
void comboShowPatterns(Explorer* e, int index);
void comboTyped(Explorer* e);
LRESULT comboCommand(Explorer* e, WPARAM wParam);
void splitPatterns(LPCSTR text, LPSTR folder, int size, HYQLIST patterns);

// The file list, preview and region list.
void listAddRows(Explorer* e, HYQLIST folder);
void listClear(Explorer* e);
int listPath(Explorer* e, int entry, LPSTR out);  // files only
bool rowStoragePath(Explorer* e, int entry, LPSTR out);  // any row of the shown folder
void openItems(Explorer* e, int row);
void deleteSelected(Explorer* e);
void startPreview(Explorer* e, bool delayed);
LRESULT stopPreview(Explorer* e);
void regionsFill(Explorer* e);
void regionsClear(Explorer* e);
LRESULT listNotify(Explorer* e, NMHDR* hdr);
LRESULT regionsNotify(Explorer* e, NMHDR* hdr);
void updateToolbar(Explorer* e);
void setCaption(Explorer* e, LPCSTR text);

// Item drags.
void beginDrag(Explorer* e, HYQLIST host, HYQLIST internal, bool right, bool regions, int cursor);
bool dragMouse(Explorer* e, UINT message, WPARAM wParam, LPARAM lParam);
void endDrag(Explorer* e, bool cancelled);
EXPFILEREF* addFileRef(HYQLIST list, LPCSTR path);
HYQLIST newRefList();
// What lies under a screen point (EXM_HITTESTDROP): 1 on a row or a tree item.
LRESULT hitTestDrop(Explorer* e, POINT screen, EXPDROPHIT* hit);

// Pane procedures: (instance, pane window, message, wParam, lParam).
typedef LRESULT (*PaneProc)(Explorer*, HWND, UINT, WPARAM, LPARAM);
LRESULT paneToolbar(Explorer*, HWND, UINT, WPARAM, LPARAM);
LRESULT paneCombo(Explorer*, HWND, UINT, WPARAM, LPARAM);
LRESULT paneTree(Explorer*, HWND, UINT, WPARAM, LPARAM);
LRESULT paneList(Explorer*, HWND, UINT, WPARAM, LPARAM);
LRESULT paneCaption(Explorer*, HWND, UINT, WPARAM, LPARAM);
LRESULT paneRegions(Explorer*, HWND, UINT, WPARAM, LPARAM);

void viewMenu(Explorer* e, HWND toolbar, const RECT& button);
void trimViewMenu(Explorer* e, HMENU view);
bool registerExplorer(HINSTANCE instance);
void unregisterExplorer(HINSTANCE instance);

inline bool treeShown(const Explorer* e) { return (e->split[0].flags & kSplitLive) != 0; }
inline bool regionsShown(const Explorer* e) { return (e->split[1].flags & kSplitLive) != 0; }
inline HWND pane(const Explorer* e, int id) { return e->panes[id - 1]; }

}  // namespace controls
}  // namespace talunk
