// chainwindow.h - what the effect chain window's files share: the window
// record that follows the pane record, the request a window opens from,
// and the operations each file gives the others (talun/fxchain.h is the
// public side).
//
// Threads: UI thread only; nothing here takes a lock.  Plug-in code runs
// inside the window's calls (pages, presets, wrappers) on the UI thread;
// the transport is suspended around changes of a chain's structure
// (app/threads.md).
#pragma once
#include <windows.h>
#include <ocidl.h>
#include <stddef.h>
#include "talunk.h"
#include "talun/docpane.h"
#include "talun/fxchain.h"
#include "talun/project.h"

struct IYQGraph;
struct IYQFilterWrapper;
struct IMixerNode;

namespace mixer {

struct PageSite;

// One text drawn on the view: slot 0 the label, slot 1 "Preset:".
struct TextSlot {
    LONG x, y;
    const char* text;
    UINT align;
};

// The request a window opens from or is re-bound to (zero-filled).
struct OpenRequest {
    LONG index;
    LONG kind;
    YQPROJECT* project;
    IYQGraph* graph;  // counted: passes to the window
    void* headerContext;
    YQTRACK* track;
    HWND stripView;
    void* strip;
    char label[12];
    LONG labelCx, labelCy;
    HWND focus;
    RECT anchor;
    LONG openChooser;
};

// The window record: the pane record, then the window's own fields.
struct ChainPane {
    tDOCPANE pane;
    // The chain.
    LONG index;
    LONG kind;
    IYQGraph* graph;
    YQTRACK* track;
    HWND stripView;
    void* strip;
    char label[12];
    LONG labelCx, labelCy;
    // Plug-in tabs and the current plug-in.
    HWND tabs;
    LONG tabCount;
    LONG current;
    IYQFilterWrapper* wrapper;
    IUnknown* entryFilter;
    // The view.
    HWND view;
    RECT client;
    LONG minCx, minCy;
    RECT pageArea;
    HWND toolbar;
    LONG buttonCount;
    HIMAGELIST toolbarImages;
    HWND mutedOverlay;
    // Pages.
    tYQPAGEINFO* pages;
    LONG pageCount;
    LONG pageCx, pageCy;
    LONG currentPage;
    PageSite* site;
    HWND siteWindow;
    IPropertyPage* page;
    BOOL pageActive;
    BOOL closing;
    // Preset row and frame.
    LONG tabRowCy;
    HWND pageTabs;
    HWND presetBox;
    HWND presetToolbar;
    HIMAGELIST presetImages;
    RECT presetToolbarRect;
    RECT framed;
    HWND focusAtOpen;
    RECT anchor;
    BOOL captionStrip;
    RECT captionRect;
    POINT dragStart;
    BOOL dragging;
    HWND lastFocus;
    void* headerContext;
    YQPROJECT* project;
    TextSlot slots[5];
    IMixerNode* node;
};
static_assert(offsetof(ChainPane, pane) == 0, "the pane record comes first");

inline LONG lmin(LONG a, LONG b) { return a < b ? a : b; }
inline LONG lmax(LONG a, LONG b) { return a > b ? a : b; }

inline ChainPane* of(tDOCPANE* pane) { return reinterpret_cast<ChainPane*>(pane); }
inline ChainPane* fromView(HWND view) { return reinterpret_cast<ChainPane*>(GetWindowLongPtrA(view, GWLP_USERDATA)); }
inline bool isDocked(const ChainPane* w) { return (w->pane.fdwDock & DPF_DOCKED) == DPF_DOCKED; }
inline bool isPopup(const ChainPane* w) { return (w->pane.fdwDock & DPF_POPUP) != 0; }

// Module state (chainwindow.cpp).
BOOL keepVisible();
LONG lastShown(LONG kind);
LONG setLastShown(LONG kind, LONG index);
const char* presetLabel();
LONG presetLabelWidth();
void measurePresetLabel();
// A program text by number.
void loadText(UINT id, char* buffer, int size);

// The chain's snapshot arguments for the undo calls.
struct UndoTarget {
    LONG nodeKind, nodeIndex, fxIndex;
    YQTRACK* track;
};
UndoTarget undoTarget(const ChainPane* w);
// Records the shown plug-in's pending change; 0 when an action was recorded.
HRESULT recordPending(ChainPane* w);
void snapshot(ChainPane* w);

// chainwindow.cpp
void setTitle(ChainPane* w, HWND window);
void toggleKeepVisible(ChainPane* w);
void closeWindow(ChainPane* w);

// plugintabs.cpp
void fillPluginTabs(ChainPane* w);
void selectPlugin(ChainPane* w, LONG index);
IYQFilterWrapper* pluginWrapper(ChainPane* w, LONG index);
LONG pluginCount(ChainPane* w);
BOOL pluginActive(ChainPane* w, LONG index);
void onPluginTabClick(ChainPane* w, LONG index);
LRESULT onPluginTabsNotify(ChainPane* w, NMHDR* header);
void releasePlugin(ChainPane* w);

// pagesite.cpp
PageSite* createPageSite(ChainPane* w);
void freePageSite(PageSite* site);
void registerPageSiteClass(HINSTANCE instance);
void loadPages(ChainPane* w);
void freePages(ChainPane* w);
void showPage(ChainPane* w, LONG index);
void closePage(ChainPane* w);
void refreshPageObject(ChainPane* w);
void showPluginHelp(ChainPane* w);

// presetbox.cpp
void createPresetBox(ChainPane* w);
void fillPresetBox(ChainPane* w, const char* name);
void onPresetSelect(ChainPane* w, LONG position);
void savePreset(ChainPane* w);
void deletePreset(ChainPane* w);
void enablePresetButtons(ChainPane* w, BOOL enabled);
void destroyPresetBox(ChainPane* w);
BOOL presetTooltip(ChainPane* w, NMTTDISPINFOA* info);

// chainchooser.cpp: command 403 runs the plug-in chooser on the chain;
// a request about to open on an empty chain (or asking for it) runs the
// chooser first.
void editChain(ChainPane* w);
void chooseBeforeOpening(OpenRequest& r);

// chaindrop.cpp: the pane's drop handler (plug-ins and packages from the
// plug-in chooser); codes DPDROP_*.
LONG onDrop(ChainPane* w, HYQLIST requests, int x, int y, int phase);

// chainlayout.cpp
void layout(ChainPane* w);
void updateFrame(ChainPane* w);
void showHidePageParts(ChainPane* w, BOOL pageActive);
void fitToPages(ChainPane* w, BOOL exact);
void keepOnDesktop(ChainPane* w, RECT* rect);
void paint(ChainPane* w, HDC dc);
void onSettingsChange(ChainPane* w);
void createToolbar(ChainPane* w);
void recreateToolbar(ChainPane* w);
void destroyToolbar(ChainPane* w);
BOOL toolbarTooltip(ChainPane* w, NMTTDISPINFOA* info);
BOOL isChainMuted(ChainPane* w);
void updateMutedOverlay(ChainPane* w);
void updateToolbarImages(ChainPane* w);
// An image list of drawn button glyphs (image size 18 x 17): one image per
// glyph code of the list.
HIMAGELIST makeGlyphImages(const char* glyphs);

}  // namespace mixer
