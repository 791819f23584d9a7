// toolbar.cpp - the master button table, the toolbar kinds' layouts (the
// defaults and the saved ones), making and re-creating toolbar controls,
// and the tooltip texts of the commands that can sit on a toolbar.
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include "talunk.h"
#include "talun/toolbar.h"
#include "talun/prefs.h"
#include "talun/skin.h"
#include "talun/viewservices.h"

namespace {

// Turns lists of row numbers in a master table into toolbar buttons, and a live toolbar back into
// such a list. A layout is an array of LONG indices in which 0 is a separator; it starts as a
// built-in default, gives way to a saved one that passes validation, and becomes TBBUTTON records
// through Toolbar_GetMasterButton. Reading a toolbar goes the other way, from command to row.
// Image lists are either shared with the current skin or made for one toolbar, and code that drops
// them has to tell the two apart.
struct MasterRow {
    int image;
    UINT command;
    BYTE style;
};

constexpr BYTE kButton = BTNS_BUTTON;
constexpr BYTE kCheck = BTNS_CHECK;
constexpr BYTE kGroup = BTNS_CHECKGROUP;
constexpr BYTE kDrop = BTNS_DROPDOWN;

// A row's position is its identity: the default lists below and the saved layouts both hold row
// numbers. Inserting or reordering rows changes what they mean, so new rows belong at the end, and
// row 0 has to stay the separator.
const MasterRow kMaster[TOOLBAR_MASTERCOUNT] = {
    {0, 0, BTNS_SEP},       {0, 40128, kButton},    {1, 40101, kButton},    {2, 40103, kButton},
    {3, 40104, kButton},    {7, 40112, kButton},    {11, 40200, kDrop},     {12, 40201, kDrop},
    {14, 40203, kButton},   {15, 40204, kButton},   {16, 40205, kButton},   {17, 40207, kButton},
    {19, 40206, kButton},   {20, 40225, kCheck},    {28, 40223, kCheck},    {30, 40224, kCheck},
    {29, 40503, kCheck},    {32, 40227, kGroup},    {33, 40228, kGroup},    {34, 40229, kGroup},
    {35, 40230, kGroup},    {43, 40301, kButton},   {44, 40303, kButton},   {45, 40302, kButton},
    {46, 40305, kButton},   {47, 40304, kButton},   {48, 40307, kButton},   {49, 40306, kButton},
    {42, 40308, kButton},   {40, 40310, kButton},   {38, 40314, kCheck},    {25, 42930, kCheck},
    {21, 40210, kButton},   {51, 41450, kCheck},    {52, 41451, kCheck},    {82, 40540, kCheck},
    {80, 40541, kCheck},    {81, 40543, kCheck},    {27, 42872, kButton},   {86, 40901, kCheck},
};

// Rows 17 to 20 are the check-group buttons. They stand side by side because the control treats
// consecutive group buttons as one set where pressing one releases the others.
const LONG kMainDefault[] = {1, 2, 3, 5, 0, 8, 9, 10, 0, 6, 7, 0, 16, 14, 15, 0, 17, 18, 19, 20, 0, 39};
const LONG kTransportDefault[] = {29, 0, 30, 0, 28, 21, 22, 23, 0, 24, 27, 25, 26};
// The same as kTransportDefault without its leading button 29 and the separator after it.
const LONG kTransportNoRecDefault[] = {30, 0, 28, 21, 22, 23, 0, 24, 27, 25, 26};

// The tip table: a run of commands and the string of its first.
struct TipRow {
    // Both ends are inclusive, and strings run in step with commands: 41476 in the row {41475,
    // 41478, 20448} gives string 20449.
    UINT first, last;
    UINT string;
};
const TipRow kTips[] = {
    {40100, 40100, 20398}, {40128, 40128, 20398}, {40101, 40101, 20399}, {40103, 40103, 20400},
    {40104, 40104, 20401}, {40105, 40105, 20402}, {40106, 40106, 20403}, {40108, 40108, 20404},
    {40112, 40112, 20405}, {40114, 40114, 20406}, {40116, 40116, 20407}, {40200, 40200, 20408},
    {40201, 40201, 20409}, {40202, 40202, 20410}, {40203, 40203, 20411}, {40204, 40204, 20412},
    {40205, 40205, 20413}, {40206, 40206, 20416}, {40207, 40207, 20414}, {40209, 40209, 20415},
    {40210, 40210, 20426}, {40211, 40211, 20427}, {40223, 40223, 20417}, {40224, 40224, 20420},
    {40225, 40225, 20421}, {40227, 40227, 20422}, {40228, 40228, 20423}, {40229, 40229, 20424},
    {40230, 40230, 20425}, {40301, 40301, 20429}, {40302, 40302, 20430}, {40303, 40303, 20431},
    {40304, 40304, 20432}, {40305, 40305, 20433}, {40306, 40306, 20434}, {40307, 40307, 20435},
    {40308, 40308, 20436}, {40309, 40309, 20437}, {40310, 40310, 20438}, {40311, 40311, 20439},
    {40314, 40314, 20440}, {40399, 40399, 20441}, {40503, 40503, 20419}, {40540, 40540, 20454},
    {40541, 40541, 20455}, {40543, 40543, 20456}, {40901, 40901, 20462}, {41450, 41451, 20442},
    {41475, 41478, 20448}, {41550, 41553, 20444}, {41600, 41601, 20452}, {42862, 42863, 20457},
    {42930, 42930, 20557},
};
// Kept out of kTips because its text depends on a preference and not on the command alone.
constexpr UINT kCmdSoundEditor = 42872;

// Cuts a bitmap strip into an image list that the caller owns. Null comes back when the bitmap is
// not found, is narrower than one image, or the list can't be created.
HIMAGELIST loadStrip(UINT id, int width, bool highColor)
{
    HBITMAP bitmap = YqLoadBitmap(App_GetLanguage(), MAKEINTRESOURCEA(id));
    if (!bitmap)
        return nullptr;
    BITMAP info = {};
    GetObjectA(bitmap, sizeof(info), &info);
    HIMAGELIST list = nullptr;
    // A strip 1392 pixels wide with 16-pixel images gives 87, just enough for image 86, the
    // highest in kMaster. The test on width avoids a division by zero.
    const int count = width > 0 ? info.bmWidth / width : 0;
    if (count > 0) {
        list = ImageList_Create(width, info.bmHeight, (highColor ? ILC_COLOR8 : ILC_COLOR4) | ILC_MASK, count, 0);
        // Magenta pixels become the transparent part, which is why the list is created with
        // ILC_MASK.
        if (list)
            ImageList_AddMasked(list, bitmap, RGB(255, 0, 255));
    }
    // The image list has its own copy of the pixels, so the bitmap is no longer needed.
    DeleteObject(bitmap);
    return list;
}

void setImages(HWND bar, UINT bitmapId, int width)
{
    if (bitmapId >= TOOLBAR_SKINBITMAP_FIRST && bitmapId <= TOOLBAR_SKINBITMAP_LAST) {
        // The skin's lists belong to the skin: the toolbar lets go of them
        // before it is destroyed.
        const tSKIN* skin = Frame_GetSkin();
        // With no skin images the toolbar is left without lists; there is no fallback to a bitmap
        // strip.
        if (!skin || !skin->himlMainButtons[0])
            return;
        SendMessageA(bar, TB_SETIMAGELIST, 0, (LPARAM)skin->himlMainButtons[0]);
        SendMessageA(bar, TB_SETHOTIMAGELIST, 0, (LPARAM)skin->himlMainButtons[1]);
        SendMessageA(bar, TB_SETDISABLEDIMAGELIST, 0, (LPARAM)skin->himlMainButtons[2]);
        return;
    }
    const bool high = YqIsHighColor() != FALSE;
    // Six consecutive bitmap ids are expected: disabled, hot and normal for low colour, then the
    // same three for high colour. A bitmapId of 200 on a high-colour display loads 203, 204 and
    // 205.
    const UINT id = high ? bitmapId + 3 : bitmapId;
    SendMessageA(bar, TB_SETDISABLEDIMAGELIST, 0, (LPARAM)loadStrip(id, width, high));
    SendMessageA(bar, TB_SETHOTIMAGELIST, 0, (LPARAM)loadStrip(id + 1, width, high));
    SendMessageA(bar, TB_SETIMAGELIST, 0, (LPARAM)loadStrip(id + 2, width, high));
}

// Lists that are not the skin's were made for this toolbar alone.
void freeOwnImages(HIMAGELIST lists[3])
{
    // Ownership is judged against the skin that is current now, so this has to run while the skin
    // that supplied the lists is still the current one.
    const tSKIN* skin = Frame_GetSkin();
    for (int i = 0; i < 3; ++i) {
        bool skins = false;
        for (int k = 0; skin && k < 3; ++k)
            skins |= lists[i] == skin->himlMainButtons[k];
        if (lists[i] && !skins)
            ImageList_Destroy(lists[i]);
    }
}

// With TTS_ALWAYSTIP the tips also show while the owner window is inactive. A toolbar without a
// tooltip control is left alone.
void makeTooltipsAlwaysTip(HWND bar)
{
    if (HWND tips = (HWND)SendMessageA(bar, TB_GETTOOLTIPS, 0, 0))
        SetWindowLongA(tips, GWL_STYLE, GetWindowLongA(tips, GWL_STYLE) | TTS_ALWAYSTIP);
}

bool validLayout(const LONG* indices, int count)
{
    bool seen[TOOLBAR_MASTERCOUNT] = {};
    for (int i = 0; i < count; ++i) {
        const LONG index = indices[i];
        if (index < 0 || index >= TOOLBAR_MASTERCOUNT)
            return false;
        // Separators may repeat, buttons may not: {1, 0, 2, 0} passes and {1, 2, 1} fails.
        if (index != 0 && seen[index])
            return false;
        seen[index] = true;
    }
    return true;
}

}  // namespace

// Fills one button record from its table row. On FALSE nothing is written, so callers can reuse
// the same slot for the next index.
BOOL Toolbar_GetMasterButton(LONG index, TBBUTTON* out)
{
    if (index < 0 || index >= TOOLBAR_MASTERCOUNT || !out)
        return FALSE;
    memset(out, 0, sizeof(*out));
    out->iBitmap = kMaster[index].image;
    out->idCommand = (int)kMaster[index].command;
    out->fsState = index == 0 ? 0 : TBSTATE_ENABLED;
    out->fsStyle = kMaster[index].style;
    return TRUE;
}

// The search starts at row 1 because row 0 is the separator, whose command 0 is not a real one. A
// command outside the table gives -1.
LONG Toolbar_IndexOfCommand(UINT command)
{
    for (LONG i = 1; i < TOOLBAR_MASTERCOUNT; ++i)
        if (kMaster[i].command == command)
            return i;
    return -1;
}

// The result is never null: an unknown command or a missing string gives an empty text.
LPCSTR Toolbar_GetCommandTip(UINT command)
{
    UINT string = 0;
    if (command == kCmdSoundEditor) {
        // The text names the kind of sound editor found.
        static const UINT kByKind[] = {20459, 20460, 20461};
        const LONG kind = g_Prefs.SoundEditorKind;
        // Kinds 0 to 2 pick a string; a value outside that range in the preference leaves 0 and so
        // an empty tip.
        string = kind >= 0 && kind < 3 ? kByKind[kind] : 0;
    } else {
        for (const TipRow& row : kTips)
            if (command >= row.first && command <= row.last) {
                string = row.string + (command - row.first);
                break;
            }
    }
    if (!string)
        return "";
    LPCSTR text = YqGetString(App_GetLanguage(), string);
    return text ? text : "";
}

// Returns the full length even when out is null. There is no size argument, so out needs room for
// the whole list, 22 entries for the main toolbar.
int Toolbar_GetDefaultButtons(LONG kind, LONG* out)
{
    const LONG* list = nullptr;
    int count = 0;
    switch (kind) {
    case TOOLBAR_KIND_MAIN: list = kMainDefault; count = (int)(sizeof(kMainDefault) / sizeof(LONG)); break;
    case TOOLBAR_KIND_TRANSPORT:
        list = kTransportDefault;
        count = (int)(sizeof(kTransportDefault) / sizeof(LONG));
        break;
    case TOOLBAR_KIND_TRANSPORTNOREC:
        list = kTransportNoRecDefault;
        count = (int)(sizeof(kTransportNoRecDefault) / sizeof(LONG));
        break;
    default: return 0;
    }
    if (out)
        memcpy(out, list, sizeof(LONG) * count);
    return count;
}

// Order counts as well as content, since the two arrays are compared byte for byte.
BOOL Toolbar_IsDefaultLayout(LONG kind, const LONG* indices, int count)
{
    LONG defaults[TOOLBAR_MAXBUTTONS];
    const int n = Toolbar_GetDefaultButtons(kind, defaults);
    return n == count && (n == 0 || memcmp(defaults, indices, sizeof(LONG) * n) == 0);
}

// Puts the defaults in out first and replaces them only once the saved layout has passed every
// check, so each early return leaves a usable result.
int Toolbar_LoadLayout(LONG kind, LONG* out, int max)
{
    LONG defaults[TOOLBAR_MAXBUTTONS];
    int count = Toolbar_GetDefaultButtons(kind, defaults);
    // The limit also bounds the writes to the local arrays, which hold TOOLBAR_MAXBUTTONS entries.
    if (max > TOOLBAR_MAXBUTTONS)
        max = TOOLBAR_MAXBUTTONS;
    if (max < 0)
        max = 0;
    if (count > max)
        count = max;
    memcpy(out, defaults, sizeof(LONG) * count);
    // The saved layout: whole 32-bit entries, none repeated, all in the table.
    BYTE bytes[TOOLBAR_MAXBUTTONS * 4];
    const DWORD got = YqGetMetricBinary(Settings_GetStore(), TOOLBAR_LAYOUTSETTING(kind), bytes,
                                        (DWORD)(max * 4));
    // A partial entry at the end is dropped: 10 bytes give 2 indices. Fewer than 4 bytes count as
    // no saved layout.
    const int saved = (int)(got / 4);
    if (got < 4 || saved > max)
        return count;
    LONG indices[TOOLBAR_MAXBUTTONS];
    // The low byte comes first, as Toolbar_SaveLayout writes it: 17 0 0 0 is row 17.
    for (int i = 0; i < saved; ++i)
        indices[i] = (LONG)((DWORD)bytes[4 * i] | ((DWORD)bytes[4 * i + 1] << 8) | ((DWORD)bytes[4 * i + 2] << 16) |
                            ((DWORD)bytes[4 * i + 3] << 24));
    if (!validLayout(indices, saved))
        return count;
    memcpy(out, indices, sizeof(LONG) * saved);
    return saved;
}

void Toolbar_SaveLayout(LONG kind, const LONG* indices, int count)
{
    if (count > TOOLBAR_MAXBUTTONS)
        count = TOOLBAR_MAXBUTTONS;
    // A default layout is stored as no setting at all, so the toolbar follows later changes to the
    // default list. An empty layout is treated the same way and loads as the defaults.
    if (!indices || count <= 0 || Toolbar_IsDefaultLayout(kind, indices, count)) {
        YqDeleteMetric(Settings_GetStore(), TOOLBAR_LAYOUTSETTING(kind), REG_BINARY);
        return;
    }
    BYTE bytes[TOOLBAR_MAXBUTTONS * 4];
    for (int i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = (BYTE)(((DWORD)indices[i] >> (8 * b)) & 0xFF);
    YqSetMetricBinary(Settings_GetStore(), TOOLBAR_LAYOUTSETTING(kind), bytes, (DWORD)(count * 4));
}

// The inverse of Toolbar_SetButtons. Buttons whose command is not in the table are skipped, so the
// result can be shorter than the toolbar.
int Toolbar_ReadLayout(HWND toolbar, LONG* out, int max)
{
    const int n = (int)SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0);
    int count = 0;
    for (int i = 0; i < n && count < max; ++i) {
        TBBUTTON b = {};
        if (!SendMessageA(toolbar, TB_GETBUTTON, (WPARAM)i, (LPARAM)&b))
            continue;
        // Separators are recognised by style, as the command lookup never returns row 0.
        if (b.fsStyle & BTNS_SEP) {
            out[count++] = 0;
            continue;
        }
        const LONG index = Toolbar_IndexOfCommand((UINT)b.idCommand);
        if (index > 0)
            out[count++] = index;
    }
    return count;
}

void Toolbar_SetButtons(HWND toolbar, const LONG* indices, int count)
{
    SendMessageA(toolbar, WM_SETREDRAW, FALSE, 0);
    // Deleting the first button moves the rest down, so index 0 is right each time. The break
    // prevents an endless loop if a deletion fails.
    while (SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0) > 0)
        if (!SendMessageA(toolbar, TB_DELETEBUTTON, 0, 0))
            break;
    TBBUTTON buttons[TOOLBAR_MAXBUTTONS];
    int n = 0;
    // An index outside the table doesn't advance n, so the next one takes its slot and the array
    // has no gaps.
    for (int i = 0; i < count && n < TOOLBAR_MAXBUTTONS; ++i)
        if (Toolbar_GetMasterButton(indices[i], &buttons[n]))
            ++n;
    SendMessageA(toolbar, TB_ADDBUTTONSA, (WPARAM)n, (LPARAM)buttons);
    SendMessageA(toolbar, WM_SETREDRAW, TRUE, 0);
    // Turning redraw back on does not repaint by itself.
    InvalidateRect(toolbar, nullptr, TRUE);
}

// The layout is loaded with a limit no larger than max, so out can't overflow.
int Toolbar_BuildButtonArray(LONG kind, TBBUTTON* out, int max)
{
    LONG indices[TOOLBAR_MAXBUTTONS];
    const int n = Toolbar_LoadLayout(kind, indices, max < TOOLBAR_MAXBUTTONS ? max : TOOLBAR_MAXBUTTONS);
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (Toolbar_GetMasterButton(indices[i], &out[count]))
            ++count;
    return count;
}

HWND Toolbar_Create(HWND parent, UINT controlId, UINT bitmapId, int buttonWidth, const TBBUTTON* buttons, int count)
{
    HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr, 0x5000096C, 0, 0, 0, 0, parent,
                               (HMENU)(UINT_PTR)controlId, GetModuleHandleA(nullptr), nullptr);
    if (!bar)
        return nullptr;
    // The control has to know the record size before any buttons are added.
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Gives the drop-down buttons, rows 6 and 7, a separate arrow part.
    SendMessageA(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    setImages(bar, bitmapId, buttonWidth);
    if (buttons && count > 0)
        SendMessageA(bar, TB_ADDBUTTONSA, (WPARAM)count, (LPARAM)buttons);
    makeTooltipsAlwaysTip(bar);
    return bar;
}

// Everything worth keeping is taken from the old window before it is destroyed. FALSE from the
// first check leaves the old toolbar in place; FALSE later means it is gone and *toolbar is null.
BOOL Toolbar_Recreate(HWND* toolbar, HWND newParent)
{
    if (!toolbar || !*toolbar || !IsWindow(*toolbar) || !newParent)
        return FALSE;
    HWND old = *toolbar;
    const int n = (int)SendMessageA(old, TB_BUTTONCOUNT, 0, 0);
    TBBUTTON buttons[TOOLBAR_MAXBUTTONS];
    int count = 0;
    for (int i = 0; i < n && count < TOOLBAR_MAXBUTTONS; ++i)
        if (SendMessageA(old, TB_GETBUTTON, (WPARAM)i, (LPARAM)&buttons[count])) {
            // A string index or pointer from the old control means nothing to the new one.
            buttons[count].iString = 0;
            ++count;
        }
    // Setting a null list detaches the current one and returns it. The order normal, hot, disabled
    // must match the calls that attach them again below.
    HIMAGELIST lists[3] = {(HIMAGELIST)SendMessageA(old, TB_SETIMAGELIST, 0, 0),
                           (HIMAGELIST)SendMessageA(old, TB_SETHOTIMAGELIST, 0, 0),
                           (HIMAGELIST)SendMessageA(old, TB_SETDISABLEDIMAGELIST, 0, 0)};
    const LONG style = GetWindowLongA(old, GWL_STYLE);
    const UINT id = (UINT)GetDlgCtrlID(old);
    RECT r;
    GetWindowRect(old, &r);
    // Converts screen coordinates to the new parent's client area, treating the rectangle as two
    // points.
    MapWindowPoints(nullptr, newParent, reinterpret_cast<POINT*>(&r), 2);
    DestroyWindow(old);
    *toolbar = nullptr;
    HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr, (DWORD)style, 0, 0, 0, 0, newParent,
                               (HMENU)(UINT_PTR)id, GetModuleHandleA(nullptr), nullptr);
    if (!bar) {
        // The lists were already detached, so no window holds them and they would leak here.
        freeOwnImages(lists);
        return FALSE;
    }
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    SendMessageA(bar, TB_SETIMAGELIST, 0, (LPARAM)lists[0]);
    SendMessageA(bar, TB_SETHOTIMAGELIST, 0, (LPARAM)lists[1]);
    SendMessageA(bar, TB_SETDISABLEDIMAGELIST, 0, (LPARAM)lists[2]);
    if (count > 0)
        SendMessageA(bar, TB_ADDBUTTONSA, (WPARAM)count, (LPARAM)buttons);
    makeTooltipsAlwaysTip(bar);
    SetWindowPos(bar, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    *toolbar = bar;
    return TRUE;
}

// The control does not destroy its image lists, so they are detached first and then freed unless
// they are the skin's.
void Toolbar_ReleaseImages(HWND toolbar)
{
    if (!toolbar)
        return;
    HIMAGELIST lists[3] = {(HIMAGELIST)SendMessageA(toolbar, TB_SETIMAGELIST, 0, 0),
                           (HIMAGELIST)SendMessageA(toolbar, TB_SETHOTIMAGELIST, 0, 0),
                           (HIMAGELIST)SendMessageA(toolbar, TB_SETDISABLEDIMAGELIST, 0, 0)};
    freeOwnImages(lists);
}

void Toolbar_SetButtonStateKeepPressed(HWND toolbar, UINT command, BYTE state)
{
    if (!toolbar)
        return;
    // -1 means the toolbar has no button with this command.
    const LRESULT current = SendMessageA(toolbar, TB_GETSTATE, command, 0);
    if (current == -1)
        return;
    // Keeps a button the user is holding down from popping up during an update. Enabled and
    // pressed (6) with a new state of enabled (4) stays 6, and no message is sent.
    const BYTE next = (BYTE)(state | ((BYTE)current & TBSTATE_PRESSED));
    if ((BYTE)current != next)
        SendMessageA(toolbar, TB_SETSTATE, command, MAKELPARAM(next, 0));
}
