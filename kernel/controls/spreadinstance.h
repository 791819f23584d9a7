// spreadinstance.h - the spreadsheet grid's instance record and the
// operations its window procedure, layout, painting and mouse units share
// (internal).
//
// Threads: a grid runs on the thread that created it; its callbacks run
// inside the grid's messages there.  The grid takes no lock.  The column
// and row where a header button went down are shared by all grids of the
// process (one mouse drag runs at a time on that thread).
#pragma once
#include <windows.h>
#include "talunk.h"
#include "talunk/spreadgrid.h"

namespace talunk {
namespace spread {

constexpr DWORD kHeader = 0xFFFF;     // a row or column value that means the header
constexpr DWORD kFirstUnreal = 0xFF00; // no real row or column from here on
constexpr int kEditorId = 98;
constexpr int kTextBuffer = 512;
constexpr int kInternalColumns = 66;
constexpr int kEditBuffer = 1024;

// Style bits (the window style's low word).
enum : DWORD {
    kStyleFocusOnlyRect = 0x0001,
    kStyleAskEdit = 0x0002,
    kStyleEditor = 0x0004,
    kStyleResize = 0x0008,
    kStyleRowHeader = 0x0020,
    kStyleColumnHeader = 0x0040,
    kStyleTip = 0x0080,
    kStyleRows = 0x0100,
    kStyleColumns = 0x0200,
    kStyleSelect = 0x0300,
    kStyleRowDrag = 0x0400,
    kStyleColumnDrag = 0x0800,
    kStyleHLines = 0x1000,
    kStyleVLines = 0x2000,
    kStyleSolidLines = 0x4000,
    kStyleStretchLast = 0x8000,
};

// State bits.
enum : DWORD {
    kStateAlwaysRect = 0x0001,
    kStateFocus = 0x0002,
    kStateFocusRect = 0x0010,
    kStateBorder = 0x0020,
    kStateAutoDigits = 0x0100,
    kStateInsertColumn = 0x0400,
    kStateExtraRow = 0x0800,
    kStateNoHeader = 0x2000,
    kStateOwnerFlag = 0x4000,
};

// Mouse state bits.
enum : DWORD { kMouseDrag = 0x1, kMouseMoved = 0x2, kMouseButton = 0x4, kMouseOverButton = 0x8 };

// Edit states.
enum : int { kIdle = 0, kEditing = 1, kBlock = 2, kLocked = 3, kNoOwner = 4 };

// Pointer zones.
enum : int { kZoneCells = 0, kZoneDivider = 1, kZoneHeader = 2, kZoneRowHeader = 3, kNoZone = 4 };

struct ScrollRecord {
    int minimum = 0, maximum = 0, position = 0, page = 0;
};

struct Spread {
    HWND window = nullptr;
    int editState = kNoOwner;
    HWND editor = nullptr;
    RECT editorRect{};
    bool editModified = false;
    HWND tooltip = nullptr;
    bool tipTimer = false;
    bool tipUnsuitable = false;
    DWORD tipRow = kHeader, tipColumn = kHeader;

    LONG rowBound = 10000;
    tSPREADCOLUMNSET set{};
    tSPREADSEL sel{};
    DWORD sortColumn = kHeader;
    int sortDirection = 1;
    DWORD rowCount = 0;
    int rowHeaderWidth = 48, headerHeight = 36, rowHeight = 18;
    RECT cellArea{}, scrollArea{};
    RECT autoRect{};
    bool autoScroll = false;
    ScrollRecord h, v;
    LONG digits = -1, extraHeaderWidth = 0, extraRowHeight = 0;
    bool layoutDirty = true;
    HDC memDC = nullptr;
    HBITMAP memBitmap = nullptr, memOld = nullptr;
    SIZE memSize{0, 0};
    HRGN clip = nullptr;
    HBRUSH lineBrush = nullptr;
    HFONT font = nullptr;
    SIZE digit{7, 13};
    int headerLines = 1;
    COLORREF face = 0, highlight = 0, shadow = 0, frame = 0, selBack = 0, selText = 0, buttonText = 0;
    COLORREF text = 0, back = 0;
    DWORD selFirstRow = 0, selLastRow = 0, selFirstColumn = 0, selLastColumn = 0;
    DWORD dialogCode = 0x81;
    HWND notifyTarget = nullptr;
    DWORD state = 0, style = 0;
    DWORD dragRemove = 0;
    HCURSOR dragCursor = nullptr;
    int zone = kNoZone;
    DWORD zoneColumn = 0;
    int dividerOffset = 0;
    DWORD resizeColumn = 0;
    int bandX = -1, bandStart = 0;
    POINT downPoint{};
    RECT dragStart{}, dropRect{};
    DWORD mouse = 0;
    DWORD downRow = 0, downColumn = 0;  // the cell where a cell button went down
    bool rowsChangedPosted = false;
    int fittedRows = 0;                 // rows SPM_FITROWS sized the window for (0: none)
    bool mouseDown = false;             // a press of this grid holds the capture
    tSPREADOWNER owner{};
    char textBuffer[kTextBuffer] = {};
    tSPREADCOLUMN internalColumns[kInternalColumns] = {};
};

Spread* spreadOf(HWND window);

// ---- the records and the owner (spreadgrid.cpp) ----
tSPREADCELL* cellOf(Spread* s, DWORD row, DWORD column, DWORD purpose);
tSPREADROWINFO* rowInfoOf(Spread* s, DWORD row);
LRESULT notify(Spread* s, UINT code, DWORD row, DWORD column, int x = -1, int y = -1);
inline LRESULT notifyCurrent(Spread* s, UINT code) { return notify(s, code, s->sel.row, s->sel.column); }
DWORD columnCount(const Spread* s);
inline tSPREADCOLUMN* columnAt(Spread* s, DWORD c) { return c < columnCount(s) ? &s->set.columns[c] : nullptr; }
const char* columnTitle(const Spread* s, DWORD c);
bool rowSelection(const Spread* s);
bool columnSelection(const Spread* s);
// Applies redraw flags at a cell.
void invalidateCell(Spread* s, DWORD row, DWORD column, DWORD flags);
// Asks for the row count again and repaints from the row (kHeader: all).
DWORD rowsChanged(Spread* s, DWORD fromRow);

// ---- layout, scrolling, painting (spreadpaint.cpp) ----
void layout(Spread* s);
void markDirty(Spread* s);
bool calcColumnWidths(Spread* s, tSPREADCOLUMN* columns, DWORD count, int clientWidth);
void calcAreas(Spread* s);
void updateScrollRanges(Spread* s);
void scrollTo(Spread* s, DWORD topRow, DWORD firstColumn, bool ensure = false);
void ensureVisible(Spread* s, DWORD row, DWORD column);
void calcSelectionBounds(Spread* s);
void paint(Spread* s, HDC dc, const RECT& update);
void freeDrawing(Spread* s);
// Horizontal extent of a column and vertical extent of a row; false when
// scrolled out.
bool columnExtent(const Spread* s, DWORD column, int* left, int* right);
bool rowExtent(const Spread* s, DWORD row, int* top, int* bottom);
// The cell's rectangle (false when scrolled out).
bool cellRect(const Spread* s, DWORD row, DWORD column, RECT* r);
void invalidateSelection(Spread* s);
void invalidateBlock(Spread* s, const tSPREADSEL& block);
void setColumnWidth(Spread* s, tSPREADCOLUMN* c, int width);
int measureColumn(Spread* s, DWORD column);
bool isFrozen(const Spread* s, DWORD column);

// ---- selection, mouse, editing, tips (spreadmouse.cpp) ----
DWORD columnAtX(const Spread* s, int x);
DWORD rowAtY(const Spread* s, int y);
bool inSelection(const Spread* s, DWORD row, DWORD column);
void setCurrentCell(Spread* s, DWORD row, DWORD column);
void extendSelection(Spread* s, DWORD row, DWORD column);
enum class EditorRequest { open, close, block };
void showEditor(Spread* s, EditorRequest request);
void commitEdit(Spread* s);
void cancelEdit(Spread* s);
void updateTooltip(Spread* s);
void destroyTooltip(Spread* s);
// Finds the zone under a client point and its column.
int hitZone(Spread* s, POINT p);
LRESULT mouseMessage(Spread* s, UINT msg, WPARAM wp, LPARAM lp);
void cancelMouse(Spread* s);
void autoScrollStep(Spread* s, UINT_PTR timer);
bool registerEditorClass(HINSTANCE instance);
HWND createEditor(Spread* s);

// Clamps row and column words as the grid's messages do.
DWORD clampRow(const Spread* s, DWORD row);
DWORD clampColumn(const Spread* s, DWORD column);

}  // namespace spread
}  // namespace talunk
