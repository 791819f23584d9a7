// chooserinternal.h - what the plug-in chooser's files share: the chain
// being edited (a chain state of the graph, its entries owned by the
// editor) and the calls between the tree, the chain editor and the window.
//
// Threads: UI thread only; nothing here takes a lock.  The transport is
// suspended around changes of a bus or assignable FX graph (mode 0), which
// the mixer may be playing; track chains (mode 1) are applied without
// stopping playback, their track chain rebuilt under the transport's
// suspension by the chain window (app/threads.md).
#pragma once
#include <windows.h>
#include "talunk.h"
#include "talunk/plugingraph.h"
#include "talun/plugintree.h"
#include "talun/pluginchooser.h"
#include "talun/viewservices.h"

namespace mixer {

// Tree upkeep that involves an open docked chooser (pluginchooser.cpp).
void saveDockedTree();
void refreshPluginNames();
// Every package node with that id anywhere in the tree goes (plugintree.cpp).
void removePackageNodes(tPLUGINTREENODE* root, REFGUID id);

// The chain being edited.
struct ChainEditor {
    IYQGraph* graph = nullptr;   // not counted: the caller's graph outlives the editor
    LONG mode = 0;               // PLUGINCHOOSER_MODE_*
    tCHAINDESC* edited = nullptr;
    tCHAINDESC* copy = nullptr;  // as it was when the chooser opened (blobs duplicated)
    LONG selected = 0;
    BOOL changed = FALSE;        // set by Add, Delete, the moves and package loads
};

// Takes the entries of a chain state over (the state keeps an empty
// list) and makes the copy; E_OUTOFMEMORY leaves the editor empty.
HRESULT editorOpen(ChainEditor* e, IYQGraph* graph, LONG mode, tCHAINDESC* state);
void    editorClose(ChainEditor* e);
LONG    editorCount(const ChainEditor* e);
const tCHAINENTRY* editorEntry(const ChainEditor* e, LONG index);
// Room left (LONG_MAX without a maximum).
LONG    editorRoom(const ChainEditor* e);
// Gives the edited chain to the graph (reads it back when that fails).
HRESULT editorApply(ChainEditor* e);
// Replaces the edited entries with what the graph holds.
HRESULT editorReadBack(ChainEditor* e);
// Inserts a plug-in (class id and name only) at a position (-1 at the end).
HRESULT editorInsert(ChainEditor* e, REFCLSID clsid, LPCSTR name, LONG position);
HRESULT editorRemove(ChainEditor* e, LONG position);
HRESULT editorMove(ChainEditor* e, LONG from, LONG to);
// Whether the edited chain differs from the copy (class ids compared whole).
BOOL    editorDiffers(const ChainEditor* e);
// Puts the copy back and applies it.
HRESULT editorRestore(ChainEditor* e);
// Loads a package into the graph and reads the chain back.  owner: the
// window of the question asked when some of its plug-ins fail to load.
// E_ABORT when the user gave up; *deleteAsked when the user chose to
// delete the package.
HRESULT editorLoadPackage(ChainEditor* e, REFGUID id, LPCSTR name, HWND owner, BOOL* deleteAsked);
// Saves the graph's chain as a package: a zero id makes a new package,
// whose id comes back in *info.  The track flag is set when every plug-in
// of the graph processes without a graph.
HRESULT editorSavePackage(ChainEditor* e, tFXPACKAGEINFO* info);
// Whether every plug-in of the graph offers float processing.
BOOL    graphIsTrackEnabled(IYQGraph* graph);

// A text of the program's language, or the fallback when it has none.
inline void loadText(UINT id, char* buffer, int size, const char* fallback)
{
    buffer[0] = 0;
    if (YqLoadString(App_GetLanguage(), id, buffer, size) <= 0)
        lstrcpynA(buffer, fallback, size);
}

// A key of the plug-in tree's settings, open for the object's life (null
// when it cannot be opened).
struct TreeMetric {
    HYQMETRIC h = nullptr;
    explicit TreeMetric(LPCSTR subKey)
    {
        if (FAILED(YqMetric_Open(&h, PTREE_SETTINGS_NAME, PTREE_SETTINGS_VERSION, subKey)))
            h = nullptr;
    }
    ~TreeMetric()
    {
        if (h)
            YqMetric_Close(h);
    }
    TreeMetric(const TreeMetric&) = delete;
    TreeMetric& operator=(const TreeMetric&) = delete;
};

}  // namespace mixer
