// presetbox.cpp - the preset box of the effect chain window: the current
// plug-in's presets, its own and the user's, with preset 0 first and the
// others by name; choosing one applies it as an undoable action; beside it
// a small toolbar saves the typed name as a preset, deletes that preset,
// and opens the plug-in's help.
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <new>
#include <string>
#include <string.h>
#include <vector>
#include "chainwindow.h"
#include "talun/viewservices.h"
#include "talun/undo.h"
#include "talunk/plugingraph.h"

namespace mixer {
namespace {

// The numbers starting with kIds are string ids, passed to loadText for tool tips and to
// YqMsgBoxId for message boxes.
constexpr UINT kIdsNoHelp = 128, kIdsBuiltInSave = 129, kIdsBuiltInDelete = 130, kIdsSave = 133,
               kIdsDelete = 134, kIdsDefault = 135, kIdsPluginHelp = 20682;
// Handed to CB_LIMITTEXT, which limits typing only; a name the program puts into the box may be
// longer, so the readers below use 256-byte buffers.
constexpr int kMaxTyped = 65;
constexpr int kPresetToolbarCx = 83, kPresetToolbarCy = 25;

// Ties a name to the number the plug-in knows it by, since sorting the list separates a preset's
// row from its index.
struct Preset {
    std::string name;
    LONG index;
};

// Needs a size of at least 1. A name whose ANSI form does not fit makes the conversion fail and
// comes back empty rather than cut short.
void toAnsi(const WCHAR* wide, char* text, int size)
{
    text[0] = 0;
    if (WideCharToMultiByte(CP_ACP, 0, wide, -1, text, size, nullptr, nullptr) <= 0)
        text[0] = 0;
    text[size - 1] = 0;
}

// Widens the box's ANSI text, because SavePreset and DeletePreset take wide names. A failed
// conversion gives an empty name.
void boxText(ChainPane* w, WCHAR* wide, int capacity)
{
    char text[256] = "";
    GetWindowTextA(w->presetBox, text, sizeof(text));
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, capacity) <= 0)
        wide[0] = 0;
    wide[capacity - 1] = 0;
}

}  // namespace

void createPresetBox(ChainPane* w)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // CBS_DROPDOWN keeps the edit field, where a new preset name can be typed. CBS_SORT is left
    // out so that rows stay in the order fillPresetBox adds them, with preset 0 on top.
    w->presetBox = CreateWindowExA(WS_EX_NOPARENTNOTIFY, "COMBOBOX", "",
                                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_CLIPSIBLINGS |
                                       WS_CLIPCHILDREN | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                                   0, 0, 100, 200, w->view, reinterpret_cast<HMENU>(FXID_PRESETBOX), instance,
                                   nullptr);
    SendMessageA(w->presetBox, WM_SETFONT, (WPARAM)YqGetUIFont(100), 0);
    SendMessageA(w->presetBox, CB_LIMITTEXT, kMaxTyped, 0);
    // The three CCS styles stop the toolbar from drawing a divider, sizing itself and moving to
    // the top of its parent.
    w->presetToolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                                       WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                                           CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN,
                                       0, 0, kPresetToolbarCx, kPresetToolbarCy, w->view,
                                       reinterpret_cast<HMENU>(FXID_PRESETTOOLBAR), instance, nullptr);
    // The control has to know the structure size before TB_ADDBUTTONS hands it any buttons.
    SendMessageA(w->presetToolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Save, delete and help glyphs.
    w->presetImages = makeGlyphImages("sdh");
    SendMessageA(w->presetToolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(w->presetImages));
    SendMessageA(w->presetToolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(18, 17));
    // Three buttons of 25 and the separator of 6 take 81 pixels, inside the toolbar's 83.
    SendMessageA(w->presetToolbar, TB_SETBUTTONSIZE, 0, MAKELPARAM(25, 23));
    // In a button the first number picks the glyph, 0 to 2 in the order of the string above; in
    // the separator it is the width in pixels.
    TBBUTTON buttons[4] = {};
    buttons[0] = TBBUTTON{0, FXCMD_SAVEPRESET, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0};
    buttons[1] = TBBUTTON{1, FXCMD_DELETEPRESET, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0};
    buttons[2] = TBBUTTON{6, 0, 0, BTNS_SEP, {0}, 0, 0};
    buttons[3] = TBBUTTON{2, FXCMD_PLUGINHELP, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0};
    SendMessageA(w->presetToolbar, TB_ADDBUTTONS, 4, reinterpret_cast<LPARAM>(buttons));
    fillPresetBox(w, nullptr);
}

// Each handle is cleared once destroyed, so a second call does nothing and later fills or button
// updates return early. The image list goes after the toolbar that draws from it, as a toolbar
// does not free its list.
void destroyPresetBox(ChainPane* w)
{
    if (w->presetToolbar) {
        DestroyWindow(w->presetToolbar);
        w->presetToolbar = nullptr;
    }
    if (w->presetImages) {
        ImageList_Destroy(w->presetImages);
        w->presetImages = nullptr;
    }
    if (w->presetBox) {
        DestroyWindow(w->presetBox);
        w->presetBox = nullptr;
    }
}

// Covers save and delete only; the help button keeps its state. TB_SETSTATE replaces the whole
// state, so 0 means disabled.
void enablePresetButtons(ChainPane* w, BOOL enabled)
{
    if (!w->presetToolbar)
        return;
    for (UINT id : {FXCMD_SAVEPRESET, FXCMD_DELETEPRESET})
        SendMessageA(w->presetToolbar, TB_SETSTATE, id, MAKELPARAM(enabled ? TBSTATE_ENABLED : 0, 0));
}

// Rebuilds the list from the plug-in. With a null name it selects the plug-in's current preset and
// loads nothing; with a name it selects that preset and also loads it. Without a plug-in the box
// is emptied and disabled.
void fillPresetBox(ChainPane* w, const char* name)
{
    if (!w->presetBox)
        return;
    SendMessageA(w->presetBox, CB_RESETCONTENT, 0, 0);
    SetWindowTextA(w->presetBox, "");
    IYQFilterWrapper* wrapper = w->wrapper;
    if (!wrapper) {
        EnableWindow(w->presetBox, FALSE);
        enablePresetButtons(w, FALSE);
        return;
    }
    LONG count = 0;
    // Anything but S_OK, even another success code, leaves the list empty and shows only a default
    // label, while the box and its buttons stay usable.
    if (wrapper->GetPresetCount(&count) != S_OK) {
        char text[64] = "";
        loadText(kIdsDefault, text, sizeof(text));
        SetWindowTextA(w->presetBox, text[0] ? text : "(Default)");
        EnableWindow(w->presetBox, TRUE);
        enablePresetButtons(w, TRUE);
        return;
    }
    char wanted[260] = "";
    const bool apply = name != nullptr;
    if (name) {
        lstrcpynA(wanted, name, sizeof(wanted));
    } else {
        LONG currentPreset = -1;
        WCHAR wide[256] = {};
        if (wrapper->GetCurrentPreset(&currentPreset) == S_OK && currentPreset >= 0 &&
            SUCCEEDED(wrapper->GetPresetName(currentPreset, wide, 256))) {
            wide[255] = 0;
            toAnsi(wide, wanted, sizeof(wanted));
        }
    }
    // A name the plug-in gives (even with S_FALSE, as the host marks its
    // untitled entry) is listed; an index without a name is not.
    std::vector<Preset> presets;
    // Bounds the reserve against odd counts: -1 reserves nothing and 5000 reserves 4096, the same
    // cap the loop uses.
    presets.reserve((size_t)lmax(0L, lmin(count, 4096L)));
    for (LONG i = 0; i < count && i < 4096; ++i) {
        WCHAR wide[256] = {};
        if (FAILED(wrapper->GetPresetName(i, wide, 256)))
            continue;
        wide[255] = 0;
        char text[256];
        toAnsi(wide, text, sizeof(text));
        presets.push_back(Preset{text, i});
    }
    // Index 0 beats any name, and equal names keep the plug-in's order. Indexes 0 "Init", 1
    // "Warm", 2 "Bright" end up as 0, 2, 1.
    std::stable_sort(presets.begin(), presets.end(), [](const Preset& a, const Preset& b) {
        if ((a.index == 0) != (b.index == 0))
            return a.index == 0;
        return lstrcmpA(a.name.c_str(), b.name.c_str()) < 0;
    });
    // Without a match the first row is selected, but toApply is not used.
    LONG selection = 0, toApply = -1;
    bool matched = false;
    for (const Preset& p : presets) {
        const LRESULT at = SendMessageA(w->presetBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name.c_str()));
        // CB_ADDSTRING reports failure with a negative value, which must not serve as a row number
        // below.
        if (at < 0)
            continue;
        // onPresetSelect reads the plug-in's index back from here; the row number alone would name
        // the wrong preset after sorting.
        SendMessageA(w->presetBox, CB_SETITEMDATA, (WPARAM)at, (LPARAM)p.index);
        if (!matched && wanted[0] && lstrcmpA(p.name.c_str(), wanted) == 0) {
            selection = (LONG)at;
            toApply = p.index;
            matched = true;
        }
    }
    SendMessageA(w->presetBox, CB_SETCURSEL, (WPARAM)selection, 0);
    if (apply && matched)
        wrapper->LoadPreset(toApply);
    EnableWindow(w->presetBox, TRUE);
    enablePresetButtons(w, TRUE);
}

// Takes a row of the list, not a preset index. The old state is saved to the undo action before
// LoadPreset overwrites it.
void onPresetSelect(ChainPane* w, LONG position)
{
    if (position < 0 || !w->wrapper || w->kind == FXCHAIN_NONE)
        return;
    const LONG index = (LONG)SendMessageA(w->presetBox, CB_GETITEMDATA, (WPARAM)position, 0);
    YQPROJECT* doc = w->project;
    recordPending(w);
    if (w->kind == FXCHAIN_TRACK) {
        Undo_BeginEventAction(doc, FXUNDO_TRACK_PRESET);
        Undo_SaveEventValue(doc, w->track, w->current, 28);
    } else {
        const LONG nodeKind = w->kind == FXCHAIN_BUS ? 1 : 4;
        // Adding the index gives each bus its own action number: a bus with index 2 records 679.
        Undo_BeginEventAction(doc, (w->kind == FXCHAIN_BUS ? 677 : 1032) + w->index);
        Undo_SaveEventItem(doc, nodeKind, w->index, w->current, 22);
    }
    // The action counts as a change only if the preset really loaded, yet it is closed either way
    // so that begin and end stay paired.
    if (w->wrapper->LoadPreset(index) == S_OK)
        Undo_MarkEventActionChanged(doc);
    Undo_EndEventAction(doc, FALSE, FALSE);
    snapshot(w);
    refreshPageObject(w);
}

// The plug-in gets the wide name; the ANSI text is read again for the message and the refill.
// After S_OK the refill finds the new name, selects it and loads it.
void savePreset(ChainPane* w)
{
    if (!w->wrapper || !w->presetBox)
        return;
    WCHAR name[256];
    boxText(w, name, 256);
    const HRESULT hr = w->wrapper->SavePreset(name);
    char text[256] = "";
    GetWindowTextA(w->presetBox, text, sizeof(text));
    if (hr == E_ACCESSDENIED) {
        YqMsgBoxId(App_GetLanguage(), MainFrame_GetWindow(), MB_ICONEXCLAMATION, kIdsBuiltInSave, text);
        return;
    }
    if (hr == S_OK)
        fillPresetBox(w, text);
}

// After S_OK the refill passes null, so the box returns to the plug-in's current preset without
// loading one.
void deletePreset(ChainPane* w)
{
    if (!w->wrapper || !w->presetBox)
        return;
    WCHAR name[256];
    boxText(w, name, 256);
    const HRESULT hr = w->wrapper->DeletePreset(name);
    if (hr == E_ACCESSDENIED) {
        char text[256] = "";
        GetWindowTextA(w->presetBox, text, sizeof(text));
        YqMsgBoxId(App_GetLanguage(), MainFrame_GetWindow(), MB_ICONEXCLAMATION, kIdsBuiltInDelete, text);
        return;
    }
    if (hr == S_OK)
        fillPresetBox(w, nullptr);
}

// Returns TRUE when it has filled in a text, FALSE when the tip belongs to some other control.
BOOL presetTooltip(ChainPane* w, NMTTDISPINFOA* info)
{
    const UINT_PTR id = info->hdr.idFrom;
    UINT text = 0;
    if (id == FXCMD_SAVEPRESET)
        text = kIdsSave;
    else if (id == FXCMD_DELETEPRESET)
        text = kIdsDelete;
    else if (id == FXCMD_PLUGINHELP)
        text = kIdsPluginHelp;
    if (text) {
        loadText(text, info->szText, sizeof(info->szText));
        // Pointing at the buffer inside the structure keeps the text alive for as long as the
        // caller holds the structure.
        info->lpszText = info->szText;
        return TRUE;
    }
    // With TTF_IDISHWND the id field carries a window handle instead of a control id, so both
    // forms are compared.
    if ((info->uFlags & TTF_IDISHWND) ? (HWND)id == w->presetBox : id == FXID_PRESETBOX) {
        info->szText[0] = 0;
        // Row 0 gives an empty tip. A typed name with no row selected returns CB_ERR, which is not
        // 0, so its text is shown.
        if (IsWindowEnabled(w->presetBox) && SendMessageA(w->presetBox, CB_GETCURSEL, 0, 0) != 0)
            GetWindowTextA(w->presetBox, info->szText, sizeof(info->szText));
        info->lpszText = info->szText;
        return TRUE;
    }
    (void)kIdsNoHelp;
    return FALSE;
}

}  // namespace mixer
