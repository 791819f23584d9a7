// explorerpanes.cpp - the explorer's toolbar with its images, tooltips and
// View menu, the summary caption, and the path combo: what it shows for
// the selected folder and what a typed path opens.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "explorerimpl.h"
#include "kernelstate.h"

namespace talunk {
namespace controls {
namespace {

// One toolbar slot as it is stored in the three tables below. The command ID links a button to its
// WM_COMMAND, and the image is an index into the three lists in toolImages, so buttons keep the
// same picture in whichever set they appear. Zero in command marks a separator, which means no
// real command may have the ID 0.
struct Button {
    int command;  // 0: a separator
    int image;
    BYTE style;
};
// Used when kFull is set. It has 12 entries, exactly the size of the TBBUTTON array in addButtons,
// so a longer table needs a larger array there. Its image numbers run from 0 to 8, matching the
// nine images makeToolImages makes room for.
const Button kFullSet[] = {{EXPCMD_UP, 0, 0},         {EXPCMD_REFRESH, 1, 0},   {0, 0, 0},
                        {EXPCMD_NEWFOLDER, 2, 0},  {EXPCMD_DELETE, 3, 0},    {EXPCMD_FAVORITES, 4, 0},
                        {0, 0, 0},                 {EXPCMD_PLAY, 5, 0},      {EXPCMD_STOP, 6, 0},
                        {EXPCMD_AUTOPLAY, 7, BTNS_CHECK}, {0, 0, 0},          {EXPCMD_VIEW, 8, BTNS_DROPDOWN}};
const Button kFsSet[] = {{EXPCMD_UP, 0, 0},        {EXPCMD_REFRESH, 1, 0}, {0, 0, 0},
                      {EXPCMD_NEWFOLDER, 2, 0}, {EXPCMD_DELETE, 3, 0},  {EXPCMD_FAVORITES, 4, 0},
                      {0, 0, 0},                {EXPCMD_VIEW, 8, BTNS_DROPDOWN}};
const Button kOther[] = {{EXPCMD_UP, 0, 0},       {EXPCMD_REFRESH, 1, 0}, {0, 0, 0}, {EXPCMD_NEWFOLDER, 2, 0},
                         {EXPCMD_DELETE, 3, 0},   {0, 0, 0},              {EXPCMD_VIEW, 8, BTNS_DROPDOWN}};

// The CCS_ flags stop the common control from docking, sizing or moving itself against its parent.
// Without them it would work against the rectangle that paneToolbar computes on WM_SIZE.
const DWORD kToolbarStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CCS_NOMOVEY | CCS_NORESIZE |
                            CCS_NOPARENTALIGN | CCS_NODIVIDER | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT;

// Picks the button set from the explorer's flags; kFull is tested first, so it wins when
// kFileSystem is set as well. The number of buttons is kept in toolbarButtons because
// measureToolbar needs the index of the last one.
void addButtons(Explorer* e, HWND bar)
{
    const Button* set = kOther;
    int n = (int)(sizeof(kOther) / sizeof(kOther[0]));
    if (e->flags & kFull) {
        set = kFullSet;
        n = (int)(sizeof(kFullSet) / sizeof(kFullSet[0]));
    } else if (e->flags & kFileSystem) {
        set = kFsSet;
        n = (int)(sizeof(kFsSet) / sizeof(kFsSet[0]));
    }
    TBBUTTON buttons[12] = {};
    for (int i = 0; i < n; ++i) {
        // For a separator the toolbar reads iBitmap as a width in pixels, not as an image, and 0
        // asks for the default width.
        buttons[i].iBitmap = set[i].command ? set[i].image : 0;
        buttons[i].idCommand = set[i].command;
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = set[i].command ? set[i].style : (BYTE)BTNS_SEP;
        if (set[i].command == EXPCMD_AUTOPLAY && (e->flags & kAutoPreview))
            buttons[i].fsState |= TBSTATE_CHECKED;
    }
    SendMessageA(bar, TB_ADDBUTTONSA, (WPARAM)n, reinterpret_cast<LPARAM>(buttons));
    e->toolbarButtons = n;
}

// Fixes the meaning of the toolImages indexes: 0 is hot, 1 is normal and 2 is disabled. The bitmap
// IDs in makeToolImages must stay in this order.
void setImages(Explorer* e, HWND bar)
{
    SendMessageA(bar, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(e->toolImages[0]));
    SendMessageA(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(e->toolImages[1]));
    SendMessageA(bar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(e->toolImages[2]));
}

// Takes the right edge of the last button as the width of the whole bar. It has to run after the
// buttons and images are in place, since both affect the layout. With no buttons the width is 0.
void measureToolbar(Explorer* e, HWND bar)
{
    SendMessageA(bar, TB_AUTOSIZE, 0, 0);
    RECT last{};
    if (e->toolbarButtons > 0)
        SendMessageA(bar, TB_GETITEMRECT, (WPARAM)(e->toolbarButtons - 1), reinterpret_cast<LPARAM>(&last));
    e->toolbarWidth = last.right;
}

// Builds a complete bar but does not store its handle; the caller puts it in panes. The window
// starts with no size and gets one on a later WM_SIZE or from rebuildToolbar. toolImages must
// already be filled by makeToolImages. Returns null when the window can't be created, and then
// toolbarWidth keeps its earlier value.
HWND createToolbar(Explorer* e, bool visible)
{
    HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", kToolbarStyle | (visible ? WS_VISIBLE : 0), 0, 0, 0, 0,
                               e->hwnd, (HMENU)(INT_PTR)EXPPANE_TOOLBAR, e->instance, nullptr);
    if (!bar)
        return nullptr;
    // The control must know the structure size before it is given any buttons, and the bitmap size
    // has to match the 18 by 17 images in the lists.
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(18, 17));
    SendMessageA(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    // TTS_ALWAYSTIP shows the tooltips even while the owning window is inactive.
    if (HWND tips = reinterpret_cast<HWND>(SendMessageA(bar, TB_GETTOOLTIPS, 0, 0)))
        SetWindowLongPtrA(tips, GWL_STYLE, GetWindowLongPtrA(tips, GWL_STYLE) | TTS_ALWAYSTIP);
    addButtons(e, bar);
    setImages(e, bar);
    measureToolbar(e, bar);
    return bar;
}

// Creates the hot, normal and disabled lists, in that order, from 8-bit or 4-bit art depending on
// the display. Magenta in the art becomes transparent. The explorer owns the lists until
// paneToolbar destroys them on WM_DESTROY; a rebuilt toolbar uses them again.
void makeToolImages(Explorer* e)
{
    const bool high = YqIsHighColor() != FALSE;
    const int ids[3] = {high ? 381 : 395, high ? 382 : 396, high ? 383 : 397};
    for (int i = 0; i < 3; ++i) {
        e->toolImages[i] = ImageList_Create(18, 17, (high ? ILC_COLOR8 : ILC_COLOR4) | ILC_MASK, 9, 0);
        HBITMAP art = LoadBitmapA(kernelState().instance, MAKEINTRESOURCEA(ids[i]));
        if (art && e->toolImages[i]) {
            ImageList_AddMasked(e->toolImages[i], art, RGB(255, 0, 255));
        }
        // ImageList_AddMasked copies the pixels into the list, so the bitmap is no longer needed,
        // whether or not it was added.
        if (art)
            DeleteObject(art);
    }
}

// Replaces the toolbar window by a new one in the same place, with buttons chosen again from the
// current flags. The left edge is kept, while the width comes from the new measurement and the
// height from topHeight. Does nothing when there is no toolbar.
void rebuildToolbar(Explorer* e)
{
    HWND old = pane(e, EXPPANE_TOOLBAR);
    if (!old)
        return;
    RECT r;
    GetWindowRect(old, &r);
    MapWindowPoints(nullptr, e->hwnd, reinterpret_cast<POINT*>(&r), 2);
    // The old bar lets go of the image lists before it is destroyed, because createToolbar hands
    // the same lists to the new bar.
    SendMessageA(old, TB_SETIMAGELIST, 0, 0);
    SendMessageA(old, TB_SETHOTIMAGELIST, 0, 0);
    SendMessageA(old, TB_SETDISABLEDIMAGELIST, 0, 0);
    DestroyWindow(old);
    HWND bar = createToolbar(e, true);
    e->panes[EXPPANE_TOOLBAR - 1] = bar;
    if (bar)
        MoveWindow(bar, r.left, 0, e->toolbarWidth, e->topHeight, TRUE);
}

}  // namespace

// Cuts a freshly loaded View menu down to what this kind of explorer offers, then sets the check
// marks. The deletions by position depend on the item order in the menu resource and on the
// deletions before them, so neither can be rearranged alone.
void trimViewMenu(Explorer* e, HMENU view)
{
    const bool full = (e->flags & kFull) != 0;
    if (!full) {
        DeleteMenu(view, EXPCMD_ALLFILES, MF_BYCOMMAND);
        DeleteMenu(view, 3, MF_BYPOSITION);  // the separator after Summary View
        DeleteMenu(view, EXPCMD_SUMMARY, MF_BYCOMMAND);
        DeleteMenu(view, EXPCMD_REGIONVIEW, MF_BYCOMMAND);
        // Left: Tree View, separator, Details (and a trailing separator).
        const int n = GetMenuItemCount(view);
        if (n > 0 && (GetMenuState(view, (UINT)(n - 1), MF_BYPOSITION) & MF_SEPARATOR))
            DeleteMenu(view, (UINT)(n - 1), MF_BYPOSITION);
        if (!(e->flags & kFileSystem)) {
            DeleteMenu(view, EXPCMD_DETAILS, MF_BYCOMMAND);
            // After Details is gone, position 1 is the separator behind Tree View, which would
            // otherwise end the menu with nothing below it.
            DeleteMenu(view, 1, MF_BYPOSITION);
        }
    }
    CheckMenuItem(view, EXPCMD_TREEVIEW, treeShown(e) ? MF_CHECKED : MF_UNCHECKED);
    if (full) {
        CheckMenuItem(view, EXPCMD_REGIONVIEW, regionsShown(e) ? MF_CHECKED : MF_UNCHECKED);
        CheckMenuItem(view, EXPCMD_SUMMARY, (e->flags & kSummary) ? MF_CHECKED : MF_UNCHECKED);
        // The check mark is the reverse of the flag: All Files is checked while kKnownOnly is off.
        CheckMenuItem(view, EXPCMD_ALLFILES, (e->flags & kKnownOnly) ? MF_UNCHECKED : MF_CHECKED);
    }
    CheckMenuItem(view, EXPCMD_DETAILS, (e->flags & kDetails) ? MF_CHECKED : MF_UNCHECKED);
}

// Shows the View menu under its button and sends the choice to the explorer as an ordinary
// WM_COMMAND. The menu is loaded anew for each call, so the items trimViewMenu deletes are back
// the next time.
void viewMenu(Explorer* e, HWND toolbar, const RECT& button)
{
    HMENU menu = YqLoadMenu(kernelState().language, MAKEINTRESOURCEA(398));
    if (!menu)
        return;
    HMENU view = GetSubMenu(menu, 0);
    trimViewMenu(e, view);
    RECT r = button;
    MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT*>(&r), 2);
    // The button's screen rectangle is passed as an area to keep clear, so that a menu which
    // doesn't fit below is placed without covering the button.
    TPMPARAMS exclude{sizeof(exclude), r};
    const UINT cmd = (UINT)TrackPopupMenuEx(view, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                                            r.left, r.bottom, e->hwnd, &exclude);
    DestroyMenu(menu);
    // TPM_RETURNCMD makes the call return the chosen ID instead of posting it. Zero means the menu
    // was closed without a choice, and nothing is sent.
    if (cmd)
        SendMessageA(e->hwnd, WM_COMMAND, cmd, 0);
}

// Enables or greys Delete and New Folder according to which pane has the focus. In the list, New
// Folder depends on the open folder and Delete on the selected rows; in the tree both depend on
// the selected item; with the focus elsewhere both are greyed. A list without a current folder
// leaves the buttons as they are.
void updateToolbar(Explorer* e)
{
    HWND bar = pane(e, EXPPANE_TOOLBAR);
    if (!bar || lowMemory())
        return;
    HWND focus = GetFocus();
    HWND list = pane(e, EXPPANE_LIST), tree = pane(e, EXPPANE_TREE);
    int del = -1, add = -1;  // -1: leave, 0 off, 1 on
    if (focus == list) {
        if (e->current) {
            HYQLIST folder = folderOf(e, e->current);
            const EXPROW* own = rowOfItem(e, e->current);
            add = own && (own->flags & EXPROW_NONEWFOLDER) ? 0 : 1;
            del = 0;
            bool outside = false;
            // Delete becomes available as soon as one selected row allows it, so a mixed selection
            // still enables the button. An empty selection leaves it off.
            for (int r = ListView_GetNextItem(list, -1, LVNI_SELECTED); r >= 0;
                 r = ListView_GetNextItem(list, r, LVNI_SELECTED)) {
                LVITEMA it{};
                it.mask = LVIF_PARAM;
                it.iItem = r;
                ListView_GetItem(list, &it);
                // The item's lParam is a row index in the folder's list. If no row is found for
                // it, the selection can't be judged and both buttons keep their present state.
                const EXPROW* row = rowAt(folder, (int)it.lParam);
                if (!row) {
                    outside = true;
                    break;
                }
                if (!(row->flags & EXPROW_NODELETE))
                    del = 1;
            }
            if (outside)
                del = add = -1;
        }
    } else if (focus == tree) {
        const EXPROW* row = rowOfItem(e, TreeView_GetSelection(tree));
        del = row && !(row->flags & EXPROW_NODELETE) ? 1 : 0;
        add = row && !(row->flags & EXPROW_NONEWFOLDER) ? 1 : 0;
    } else {
        del = add = 0;
    }
    // TBSTATE_INDETERMINATE is sent without TBSTATE_ENABLED, so the button is drawn grey and also
    // takes no clicks.
    if (del >= 0)
        SendMessageA(bar, TB_SETSTATE, EXPCMD_DELETE, del ? TBSTATE_ENABLED : TBSTATE_INDETERMINATE);
    if (add >= 0)
        SendMessageA(bar, TB_SETSTATE, EXPCMD_NEWFOLDER, add ? TBSTATE_ENABLED : TBSTATE_INDETERMINATE);
}

// Handles the messages passed on to the toolbar pane. WM_CREATE creates the bar the first time;
// with a bar already there it only applies the flags again. On WM_SIZE, wParam points to a
// rectangle to fill in and lParam holds the client size.
LRESULT paneToolbar(Explorer* e, HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (!bar) {
            makeToolImages(e);
            e->panes[0] = createToolbar(e, (e->flags & kTopRow) != 0);
        } else {
            // The check mark and visibility follow the flags, but the button set stays as it was
            // built; changing that takes rebuildToolbar.
            SendMessageA(bar, TB_CHECKBUTTON, EXPCMD_AUTOPLAY, (e->flags & kAutoPreview) ? TRUE : FALSE);
            ShowWindow(bar, (e->flags & kTopRow) ? SW_SHOW : SW_HIDE);
        }
        return 0;
    case WM_DESTROY:
        if (bar) {
            // The bar is detached and destroyed first, and the image lists after it, so that no
            // window still refers to a list being freed. Setting the handles to null lets a second
            // WM_DESTROY pass without harm.
            SendMessageA(bar, TB_SETIMAGELIST, 0, 0);
            SendMessageA(bar, TB_SETHOTIMAGELIST, 0, 0);
            SendMessageA(bar, TB_SETDISABLEDIMAGELIST, 0, 0);
            DestroyWindow(bar);
        }
        for (HIMAGELIST& l : e->toolImages) {
            if (l)
                ImageList_Destroy(l);
            l = nullptr;
        }
        e->panes[0] = nullptr;
        return 0;
    case EXM_SETOWNER: rebuildToolbar(e); return 0;
    case WM_SIZE: {
        // The rectangle holds x, y, width and height rather than four edges. With a client width
        // of 600 and a toolbar 220 wide it becomes 380, 0, 220, topHeight, and the path combo
        // takes the 380 to the left.
        RECT* r = reinterpret_cast<RECT*>(wParam);
        const int W = LOWORD(lParam);
        *r = RECT{W - e->toolbarWidth, 0, e->toolbarWidth, e->topHeight};
        return paneMoved(e, bar, *r);
    }
    case WM_NOTIFY: {
        NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code == TBN_DROPDOWN) {
            NMTOOLBARA* tb = reinterpret_cast<NMTOOLBARA*>(lParam);
            if (tb->iItem == EXPCMD_VIEW) {
                RECT r{};
                SendMessageA(bar, TB_GETRECT, EXPCMD_VIEW, reinterpret_cast<LPARAM>(&r));
                viewMenu(e, bar, r);
            }
            return TBDDRET_DEFAULT;
        }
        return 0;
    }
    default: return 0;
    }
}

// ---- the summary caption ----

void setCaption(Explorer* e, LPCSTR text)
{
    if (HWND c = pane(e, EXPPANE_CAPTION))
        SetWindowTextA(c, text ? text : "");
}

// The caption is visible only when both kFull and kSummary are set. As with the toolbar, WM_CREATE
// on an existing window just updates its visibility.
LRESULT paneCaption(Explorer* e, HWND c, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool shown = (e->flags & kFull) && (e->flags & kSummary);
    switch (message) {
    case WM_CREATE:
        if (!c) {
            c = CreateWindowExA(0, "STATIC", "",
                                WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | SS_LEFTNOWORDWRAP | SS_NOPREFIX |
                                    (shown ? WS_VISIBLE : 0),
                                0, 0, 0, 0, e->hwnd, (HMENU)(INT_PTR)EXPPANE_CAPTION, e->instance, nullptr);
            e->panes[EXPPANE_CAPTION - 1] = c;
            if (c && (e->flags & kFull)) {
                HFONT font = YqGetUIFont(111);
                if (font)
                    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
                HDC dc = GetDC(c);
                HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
                SIZE s{};
                GetTextExtentPoint32A(dc, "0", 1, &s);
                SelectObject(dc, old);
                ReleaseDC(c, dc);
                // The height is twice that of a digit in the caption's font, less 4: a digit 13
                // high gives 22. It is measured only on creation with kFull set, and WM_SIZE uses
                // it from then on.
                e->captionHeight = 2 * s.cy - 4;
            }
        } else {
            ShowWindow(c, shown ? SW_SHOW : SW_HIDE);
        }
        return 0;
    case WM_DESTROY: return 0;  // the region list's teardown destroys it
    case WM_SIZE: {
        if (!c)
            return 0;
        RECT* r = reinterpret_cast<RECT*>(wParam);
        const int W = LOWORD(lParam), H = HIWORD(lParam);
        // The caption starts right of the tree's splitter and sits directly above the region
        // splitter, or at the bottom of the window when no regions are shown. For H = 400, no
        // regions and a caption height of 22, the top is 378. With kSummary off the height is 0
        // and the rectangle is emptied.
        const int x0 = treeShown(e) ? e->split[0].right : 0;
        const int bottom = regionsShown(e) ? e->split[1].top : H;
        const int h = (e->flags & kSummary) ? e->captionHeight : 0;
        *r = RECT{x0, bottom - h, W - x0, h};
        if (!h)
            *r = RECT{0, 0, 0, 0};
        return h && paneMoved(e, c, *r);
    }
    default: return 0;
    }
}

// ---- the path combo ----

namespace {

// What the combo code needs to know of an item: its position, its depth in the hierarchy and the
// path element kept in its lParam. The name can differ from the visible text.
struct ComboItem {
    int index, indent;
    char name[MAX_PATH];
};

// Removes the items from the given index to the end and frees the names that comboInsert allocated
// for them. Passing 1 keeps the root item, 0 empties the combo. It goes backwards because each
// deletion moves the later items down by one.
void comboClearFrom(HWND combo, int from)
{
    for (int n = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0) - 1; n >= from; --n) {
        COMBOBOXEXITEMA it{};
        it.mask = CBEIF_LPARAM;
        it.iItem = n;
        SendMessageA(combo, CBEM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
        free(reinterpret_cast<char*>(it.lParam));
        SendMessageA(combo, CBEM_DELETEITEM, (WPARAM)n, 0);
    }
}

// Adds a row as a combo item. The visible text is the row's display column, while lParam owns a
// heap copy of its path element; paths are compared and built from that copy. comboClearFrom frees
// it, so items have to be removed through that function.
void comboInsert(Explorer* e, int at, const EXPROW* row, int indent)
{
    HWND combo = pane(e, EXPPANE_COMBO);
    char text[MAX_PATH], name[MAX_PATH];
    column(EXPROW_DISPLAY(row), 0, text, sizeof(text));
    element(row, name, sizeof(name));
    COMBOBOXEXITEMA it{};
    it.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_INDENT | CBEIF_LPARAM;
    it.iItem = at;
    it.pszText = text;
    it.iImage = row->icon;
    it.iSelectedImage = row->openIcon;
    it.iIndent = indent;
    it.lParam = reinterpret_cast<LPARAM>(_strdup(name));
    SendMessageA(combo, CBEM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
}

void comboItem(HWND combo, int index, ComboItem& out)
{
    COMBOBOXEXITEMA it{};
    it.mask = CBEIF_LPARAM | CBEIF_INDENT;
    it.iItem = index;
    out.index = index;
    // An indent of -1 with an empty name tells the caller that the item could not be read.
    out.indent = -1;
    out.name[0] = 0;
    if (SendMessageA(combo, CBEM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it))) {
        out.indent = it.iIndent;
        if (it.lParam)
            lstrcpynA(out.name, reinterpret_cast<const char*>(it.lParam), sizeof(out.name));
    }
}

// The children of a storage row (list, entry) at a tree path: a new list.
HYQLIST enumerate(Explorer* e, HYQLIST parent, int entry, LPCSTR path)
{
    // The caller owns the returned list and must release it with dropRows. The new list travels in
    // m.value for the storage to fill; a nonzero answer counts as failure and gives null. A null
    // parent, as fillRoots passes it, asks for the top-level rows.
    HYQLIST out = newRowList();
    if (!out)
        return nullptr;
    EXPMSG m{};
    m.code = EXPMSG_ENUMCHILDREN;
    m.hwnd = e->hwnd;
    m.list = parent;
    m.index = entry;
    m.value = reinterpret_cast<LONG_PTR>(out);
    m.text = const_cast<LPSTR>(path ? path : "");
    if (sendStorage(e, m) != 0) {
        YqList_Destroy(out);
        return nullptr;
    }
    return out;
}

// Reports each row to the storage with EXPMSG_FREEROW before the list itself goes, since the
// message refers to the row by list and index. Null is accepted, so callers can pass on the result
// of a failed enumerate.
void dropRows(Explorer* e, HYQLIST rows)
{
    if (!rows)
        return;
    for (int i = 0; i < rows->count; ++i) {
        EXPMSG m{};
        m.code = EXPMSG_FREEROW;
        m.list = rows;
        m.index = i;
        sendStorage(e, m);
    }
    YqList_Destroy(rows);
}

// Resets the combo to its root item and, for a file system explorer, adds the containers one and
// two levels below it. Rows that aren't containers are left out. Without kFileSystem just the
// clearing takes place.
void fillRoots(Explorer* e)
{
    HWND combo = pane(e, EXPPANE_COMBO);
    comboClearFrom(combo, 1);
    if (!(e->flags & kFileSystem))
        return;
    HYQLIST roots = enumerate(e, nullptr, 0, "");
    if (!roots)
        return;
    char rootName[MAX_PATH] = "";
    if (const EXPROW* r0 = rowAt(roots, 0))
        element(r0, rootName, sizeof(rootName));
    HYQLIST level1 = enumerate(e, roots, 0, rootName);
    int at = 1;
    for (int i = 0; level1 && i < level1->count; ++i) {
        const EXPROW* row = rowAt(level1, i);
        if (row->flags & EXPROW_CONTAINER)
            comboInsert(e, at++, row, 1);
    }
    // The first root's first child (My Computer) gets its drives at indent 2.
    if (const EXPROW* first = rowAt(level1, 0)) {
        char name[MAX_PATH], path[EXPSTATE_PATHCHARS];
        element(first, name, sizeof(name));
        snprintf(path, sizeof(path), "%s\\%s", rootName, name);
        HYQLIST level2 = enumerate(e, level1, 0, path);
        // The second level is inserted from position 2, right behind the first child at position
        // 1, and pushes the other first-level items down. The result is in tree order, which
        // comboShowPath and comboCommand rely on when they read the hierarchy from the indents.
        int pos = 2;
        for (int i = 0; level2 && i < level2->count; ++i) {
            const EXPROW* row = rowAt(level2, i);
            if (row->flags & EXPROW_CONTAINER)
                comboInsert(e, pos++, row, 2);
        }
        dropRows(e, level2);
    }
    dropRows(e, level1);
    dropRows(e, roots);
}

// Sets the window title and tells the host about it. The host is given a pointer to a local
// buffer, so the text is valid only during the notification.
void setTitle(Explorer* e, LPCSTR display)
{
    char prefix[64], title[EXPSTATE_PATHCHARS + 64];
    if (YqLoadString(kernelState().language, 21003, prefix, sizeof(prefix)) <= 0)
        lstrcpynA(prefix, "Exploring - ", sizeof(prefix));
    snprintf(title, sizeof(title), "%s%s", prefix, display);
    SetWindowTextA(e->hwnd, title);
    notifyHost(e, EXN_TITLE, reinterpret_cast<LONG_PTR>(title));
}

}  // namespace

// Selects an item and, when patterns are active, first appends them to its text. Only the text
// changes; the path element in lParam stays, so choosing the item later still leads to the folder.
void comboShowPatterns(Explorer* e, int index)
{
    HWND combo = pane(e, EXPPANE_COMBO);
    if (!combo || !e->patterns || !e->patterns->count) {
        if (combo)
            SendMessageA(combo, CB_SETCURSEL, (WPARAM)index, 0);
        return;
    }
    char text[EXPSTATE_PATHCHARS] = "";
    COMBOBOXEXITEMA it{};
    it.mask = CBEIF_TEXT;
    it.iItem = index;
    it.pszText = text;
    it.cchTextMax = sizeof(text);
    SendMessageA(combo, CBEM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    // The item's own text up to an earlier pattern suffix.
    char base[EXPSTATE_PATHCHARS];
    lstrcpynA(base, text, sizeof(base));
    char* cut = strchr(base, '\\');
    if (cut && (strchr(cut, '*') || strchr(cut, '?') || strchr(cut, ';')))
        *cut = 0;
    // With base "docs" and the patterns "*.txt" and "*.c", the item reads "docs\*.txt;*.c".
    // Cutting an earlier suffix first keeps repeated calls from piling patterns up.
    std::string joined = base;
    joined += '\\';
    for (int i = 0; i < e->patterns->count; ++i) {
        if (i)
            joined += ';';
        joined += reinterpret_cast<const char**>(e->patterns->storage)[i];
    }
    lstrcpynA(text, joined.c_str(), sizeof(text));
    it.mask = CBEIF_TEXT;
    it.pszText = text;
    SendMessageA(combo, CBEM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    SendMessageA(combo, CB_SETCURSEL, (WPARAM)index, 0);
}

// Makes the combo show the path of a tree item and updates the title to match. A file system
// explorer keeps its standard roots and adds just the part of the path missing below them; other
// explorers list the whole path under item 0.
void comboShowPath(Explorer* e, HTREEITEM item)
{
    HWND combo = pane(e, EXPPANE_COMBO);
    if (!combo || !item)
        return;
    char path[EXPSTATE_PATHCHARS], display[EXPSTATE_PATHCHARS] = "";
    treeItemPath(e, item, path, sizeof(path));
    int entry = 0;
    HYQLIST parent = parentFolderOf(e, item, &entry);
    EXPMSG m{};
    m.code = EXPMSG_GETDISPLAYPATH;
    m.hwnd = e->hwnd;
    m.list = parent;
    m.index = entry;
    m.text = path;
    m.text2 = display;
    sendStorage(e, m);
    // The tree items along the path, from the top.
    HTREEITEM chain[64];
    int depth = 0;
    // The chain is stored bottom up: chain[0] is the item itself and chain[depth - 1] the root.
    // The loops below therefore start at depth - 2, the element just under the root, and count
    // down.
    for (HTREEITEM i = item; i && depth < 64; i = TreeView_GetParent(pane(e, EXPPANE_TREE), i))
        chain[depth++] = i;
    if (e->flags & kFileSystem) {
        fillRoots(e);
        if (depth <= 1) {
            SendMessageA(combo, CB_SETCURSEL, 0, 0);
        } else {
            // Match the elements below the root against the items.
            int last = 0, level = 1, d = depth - 2;
            const int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
            for (int i = 1; i < count && d >= 0; ++i) {
                ComboItem ci;
                comboItem(combo, i, ci);
                // Once a level has matched, its children follow directly with a larger indent. A
                // smaller indent than the one wanted means that subtree has ended, so the
                // remaining elements aren't in the combo; deeper items of other branches are
                // skipped.
                if (ci.indent < level)
                    break;
                if (ci.indent != level)
                    continue;
                char name[MAX_PATH];
                element(rowOfItem(e, chain[d]), name, sizeof(name));
                if (!lstrcmpA(ci.name, name)) {
                    last = i;
                    ++level;
                    --d;
                }
            }
            if (d < 0) {
                comboShowPatterns(e, last);
            } else {
                // The missing elements go right after the deepest match. For root, computer, C:
                // and docs, with C: found at item 2, docs is inserted at item 3 with indent 3, and
                // the selection message is posted for item 3.
                int at = last + 1;
                for (; d >= 0; --d, ++level)
                    if (const EXPROW* row = rowOfItem(e, chain[d]))
                        comboInsert(e, at++, row, level);
                PostMessageA(e->hwnd, EXM_SELECTCOMBO, (WPARAM)(at - 1), 0);
            }
        }
    } else {
        comboClearFrom(combo, 1);
        int at = 1;
        for (int d = depth - 2; d >= 0; --d)
            if (const EXPROW* row = rowOfItem(e, chain[d]))
                comboInsert(e, at++, row, depth - 1 - d);
        if (at > 1)
            PostMessageA(e->hwnd, EXM_SELECTCOMBO, (WPARAM)(at - 1), 0);
        else
            SendMessageA(combo, CB_SETCURSEL, 0, 0);
    }
    e->comboLast = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
    setTitle(e, display);
}

// Splits typed text into a folder and a list of wildcard patterns. "C:\docs\*.TXT;*.c" gives the
// folder "C:\docs" and the patterns "*.txt" and "*.c". Text without *, ? or ; is a folder as a
// whole. The patterns are appended, so the caller empties the list first; a null list means that
// just the folder is wanted.
void splitPatterns(LPCSTR text, LPSTR folder, int size, HYQLIST patterns)
{
    const char* wild = strpbrk(text, "*?;");
    size_t cut = strlen(text);
    const char* rest = nullptr;
    if (wild) {
        cut = 0;
        // Finds the last separator before the first wildcard. A colon stays with the folder and a
        // backslash doesn't: "C:*.c" is cut after the colon, giving "C:" and "*.c". With no
        // separator the folder is empty.
        for (const char* p = text; p < wild; ++p)
            if (*p == '\\' || *p == ':')
                cut = (size_t)(p - text) + (*p == ':' ? 1 : 0);
        rest = text + cut;
        if (*rest == '\\')
            ++rest;
    }
    if (cut >= (size_t)size)
        cut = (size_t)size - 1;
    memcpy(folder, text, cut);
    folder[cut] = 0;
    if (!rest || !patterns)
        return;
    while (*rest) {
        const char* end = strchr(rest, ';');
        const size_t n = end ? (size_t)(end - rest) : strlen(rest);
        // Empty entries, as in "*.c;;*.h", are skipped. The others are stored in lower case, with
        // their terminator counted in the length.
        if (n) {
            char one[MAX_PATH];
            lstrcpynA(one, rest, (int)(n + 1 < sizeof(one) ? n + 1 : sizeof(one)));
            CharLowerA(one);
            YqList_AllocAndInsertItem(patterns, one, (LONG)strlen(one) + 1, patterns->count, nullptr);
        }
        rest += n + (end ? 1 : 0);
    }
}

// Opens what was typed in the edit field. Empty text refreshes the tree, two leading backslashes
// name a network path, ".." goes to the parent, a colon in second place means a drive, and other
// text is taken relative to the open folder.
void comboTyped(Explorer* e)
{
    HWND combo = pane(e, EXPPANE_COMBO);
    if (!combo || !e->comboEdit)
        return;
    e->lastFocus = combo;
    e->comboIgnore = false;
    char text[EXPSTATE_PATHCHARS] = "", folder[EXPSTATE_PATHCHARS];
    GetWindowTextA(e->comboEdit, text, sizeof(text));
    if ((e->flags & kFileSystem) && e->patterns) {
        if (e->patterns->count)
            YqList_DeleteList(e->patterns, 0, e->patterns->count, FALSE);
        splitPatterns(text, folder, sizeof(folder), e->patterns);
    } else {
        lstrcpynA(folder, text, sizeof(folder));
    }
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));
    HWND tree = pane(e, EXPPANE_TREE);
    char desktop[64], computer[MAX_PATH] = "", tp[3 * EXPSTATE_PATHCHARS];
    if (YqLoadString(kernelState().language, 21000, desktop, sizeof(desktop)) <= 0)
        lstrcpynA(desktop, "Desktop", sizeof(desktop));
    if (!folder[0]) {
        refreshTree(e);
    } else if (folder[0] == '\\') {
        if (folder[1] == '\\' && folder[2]) {
            char network[EXPSTATE_PATHCHARS] = "";
            EXPMSG m{};
            m.code = EXPMSG_GETNETWORKPATH;
            m.text2 = network;
            sendStorage(e, m);
            snprintf(tp, sizeof(tp), "%s\\%s", network, folder + 2);
            // The path is tried under the known network path first. If that fails, the storage is
            // asked where the computer is, and the path is built again from the entire network:
            // for "\\srv\pub" that is the network path, the place found, then "srv\pub".
            if (!selectPath(e, tp, true, true)) {
                char server[MAX_PATH], where[EXPSTATE_PATHCHARS] = "";
                Explorer_GetPathElement(folder + 2, 0, server, sizeof(server));
                EXPMSG f{};
                f.code = EXPMSG_FINDCOMPUTER;
                f.text = server;
                f.text2 = where;
                sendStorage(e, f);
                if (where[0]) {
                    char entire[EXPSTATE_PATHCHARS] = "";
                    EXPMSG n{};
                    n.code = EXPMSG_GETENTIRENETWORKPATH;
                    n.text2 = entire;
                    sendStorage(e, n);
                    snprintf(tp, sizeof(tp), "%s\\%s\\%s", entire, where, folder + 2);
                    selectPath(e, tp, true, true);
                }
            }
        }
    } else if (!strcmp(folder, "..")) {
        char up[EXPSTATE_PATHCHARS];
        lstrcpynA(up, e->folderPath, sizeof(up));
        char* slash = strrchr(up, '\\');
        if (slash) {
            *slash = 0;
            selectPath(e, up, true, true);
        } else {
            refreshTree(e);
        }
    } else {
        // A closing backslash is dropped so that "C:\" becomes "C:" and can match a path element;
        // a single character is left alone.
        size_t n = strlen(folder);
        if (n > 1 && folder[n - 1] == '\\')
            folder[--n] = 0;
        if (folder[1] == ':') {
            EXPMSG m{};
            m.code = EXPMSG_GETMYCOMPUTERPATH;
            m.text2 = computer;
            sendStorage(e, m);
            snprintf(tp, sizeof(tp), "%s\\%s", computer, folder);
            // When the drive path is already open, the tree is refreshed before the path is
            // selected again. Emptying tp then skips the general selection below.
            if (!lstrcmpiA(tp, e->folderPath)) {
                refreshTree(e);
                selectPath(e, tp, true, true);
                tp[0] = 0;
            }
        } else {
            snprintf(tp, sizeof(tp), "%s\\%s", e->folderPath, folder);
        }
        if (tp[0]) {
            SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
            selectPath(e, tp, true, true);
            SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(tree, nullptr, TRUE);
        }
    }
    // The list shows the patterns even when the folder stayed.
    if (e->current)
        loadFolder(e, e->current, true);
    if (e->current)
        comboShowPath(e, e->current);
    SetCursor(old);
}

// Handles the combo's own notifications. A cancelled drop-down sets comboIgnore, which makes the
// next CBN_SELCHANGE pass without opening anything; comboTyped clears the flag too. If a closed
// list leaves no selection, the item in comboLast is selected again.
LRESULT comboCommand(Explorer* e, WPARAM wParam)
{
    HWND combo = pane(e, EXPPANE_COMBO);
    const int sel = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
    switch (HIWORD(wParam)) {
    case CBN_SELCHANGE:
        if (e->comboIgnore) {
            e->comboIgnore = false;
            return 0;
        }
        if (sel >= 0) {
            // The names of the nearest earlier items of smaller indent.
            ComboItem ci;
            comboItem(combo, sel, ci);
            std::string path = ci.name;
            int want = ci.indent - 1;
            // With root, computer, C: and D: at indents 0, 1, 2 and 2, choosing D: looks for
            // indent 1 first. C: is passed over, computer is put in front, then root, giving
            // "root\computer\D:".
            for (int i = sel - 1; i >= 0 && want >= 0; --i) {
                ComboItem up;
                comboItem(combo, i, up);
                if (up.indent == want) {
                    path = std::string(up.name) + "\\" + path;
                    --want;
                }
            }
            selectPath(e, path.c_str(), true, false);
        }
        return 0;
    case CBN_SELENDCANCEL: e->comboIgnore = true; return 0;
    case CBN_CLOSEUP:
    case CBN_SELENDOK:
        if (sel < 0)
            SendMessageA(combo, CB_SETCURSEL, (WPARAM)e->comboLast, 0);
        else
            e->comboLast = sel;
        return 0;
    default: return 0;
    }
}

// Handles the messages for the path combo. WM_CREATE also serves as a refresh: an existing window
// is kept, but its items are rebuilt and topHeight is set again, which the toolbar uses for its
// own height.
LRESULT paneCombo(Explorer* e, HWND combo, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (!combo) {
            combo = CreateWindowExA(0, WC_COMBOBOXEXA, "",
                                    WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | CBS_DROPDOWN |
                                        CBS_AUTOHSCROLL | ((e->flags & kTopRow) ? WS_VISIBLE : 0),
                                    0, 0, 100, 230, e->hwnd, (HMENU)(INT_PTR)EXPPANE_COMBO, e->instance, nullptr);
            e->panes[EXPPANE_COMBO - 1] = combo;
            if (!combo)
                return 0;
            e->comboEdit = reinterpret_cast<HWND>(SendMessageA(combo, CBEM_GETEDITCONTROL, 0, 0));
            RECT r;
            GetWindowRect(combo, &r);
            e->comboHeight = r.bottom - r.top;
            SendMessageA(combo, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(e->images));
        } else {
            ShowWindow(combo, (e->flags & kTopRow) ? SW_SHOW : SW_HIDE);
            SendMessageA(combo, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(e->images));
        }
        comboClearFrom(combo, 0);
        e->topHeight = (e->flags & kTopRow) ? e->comboHeight : 0;
        // With the top row hidden the combo stays empty and topHeight is 0, so no storage request
        // is made for roots nobody can see.
        if (e->flags & kTopRow) {
            HYQLIST roots = enumerate(e, nullptr, 0, "");
            for (int i = 0; roots && i < roots->count; ++i)
                comboInsert(e, i, rowAt(roots, i), 0);
            dropRows(e, roots);
        }
        return 0;
    case WM_DESTROY:
        if (combo) {
            // The items' names are heap copies that the control knows nothing about, so they are
            // freed while the items can still be read.
            comboClearFrom(combo, 0);
            DestroyWindow(combo);
        }
        e->panes[EXPPANE_COMBO - 1] = nullptr;
        return 0;
    case WM_SIZE: {
        RECT* r = reinterpret_cast<RECT*>(wParam);
        const int W = LOWORD(lParam);
        *r = RECT{0, 0, W - e->toolbarWidth, e->topHeight ? e->topHeight : 0};
        if (!e->topHeight)
            return 0;
        r->bottom = 230;  // a combo's window height includes its drop-down
        RECT now;
        GetWindowRect(combo, &now);
        // Just the width is compared, because the height given here is a fixed 230 and says
        // nothing about whether the combo has moved.
        return now.right - now.left != r->right;
    }
    case WM_NOTIFY: {
        NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code == CBEN_ENDEDITA || hdr->code == CBEN_ENDEDITW) {
            // The ANSI and Unicode structures hold a text buffer of different size ahead of iWhy,
            // so the reason has to be read through the type that matches the code.
            const int why = hdr->code == CBEN_ENDEDITA ? reinterpret_cast<NMCBEENDEDITA*>(lParam)->iWhy
                                                       : reinterpret_cast<NMCBEENDEDITW*>(lParam)->iWhy;
            if (why == CBENF_RETURN) {
                comboTyped(e);
                return TRUE;  // the explorer has handled the text
            }
        } else if (hdr->code == CBEN_BEGINEDIT) {
            notifyHost(e, EXN_SETFOCUS, 0);
        }
        return 0;
    }
    default: (void)lParam; return 0;
    }
}

}  // namespace controls
}  // namespace talunk
