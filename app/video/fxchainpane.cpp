// fxchainpane.cpp - the video effect-chain pane: the tabs of one chain's
// effects, the selected effect's property page in a site below them, the
// preset row (the plug-in's own presets and the saved ones: load, save,
// delete), the effect buttons (Delete Effect as one undoable action), and
// the keyframe strip of the selected effect (adding, moving and deleting a
// keyframe, each one undoable action); and the frame's pop-up pane that
// holds it.  UI thread; chains change and
// property views come and go under the document's exclusive lock, since
// render threads read the effect records under the shared lock.
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include <new>
#include <vector>
#include "talun/docpane.h"
#include "talun/fxchainpane.h"
#include "talun/fileopen.h"
#include "talun/keyframestrip.h"
#include "talun/pluginchooser.h"
#include "talun/project.h"
#include "talun/tabcontrol.h"
#include "talun/undo.h"
#include "talun/videofx.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "talunk/msgbox.h"
#include "talunk/plugingraph.h"
#include "yqplugincontract.h"
#include "videofxinternal.h"
#include "motionstrip.h"
#include "videointernal.h"
#include "videopane.h"

namespace {

constexpr LONG kUndoDeleteEffect = 102;
constexpr LONG kUndoWhatEvent = 2;
constexpr LONG kUndoWhatVideoChains = 27;  // a track's effect chains
constexpr LONG kUndoKeyframeEdit = 250;
constexpr LONG kUndoAddEffects = 101;
constexpr LONG kKindTransition = 5;
constexpr LONG kKindCompositor = 10;
constexpr LONG kCursorDrop = 201;
constexpr LONG kMaxTabs = 128;
constexpr int kMargin = 5;
constexpr int kEffectBarWidth = 77;

// Flags of the pane.
constexpr DWORD kNoPage = 0x2;
constexpr DWORD kOwnerTrack = 0x4;
constexpr DWORD kEffectChain = 0x8;
constexpr DWORD kOutput = 0x10;  // the project's output effects: the owner is the project
constexpr DWORD kOwnerDropped = 0x20;
constexpr DWORD kPinned = 0x40;

struct FxPane {
    HWND window;
    HWND tabs, effectBar, presetBox, presetBar, site, strip;
    HIMAGELIST effectArt, presetArt;  // the bars' pictures
    void* owner;
    YQPROJECT* doc;                // the owner's, kept while it is shown
    tYQVIDEOFILTERCACHE* current;  // the effect whose page is shown
    LONG selected;                 // the tab selected
    DWORD flags;
    LONGLONG time;                 // the current time of the effect's keyframes
    bool editing;                  // an undo action is open for a keyframe edit
    LONG shownCount;               // the effects the tabs stand for
    void* shown[kMaxTabs];
};

HWND g_window = nullptr;  // the pane's body, while a pane is open

FxPane* paneOf(HWND w) { return reinterpret_cast<FxPane*>(GetWindowLongPtrA(w, 0)); }

class DocLock {
public:
    explicit DocLock(YQPROJECT* doc) : doc_(doc)
    {
        if (doc_)
            Project_Lock(doc_, TRUE);
    }
    ~DocLock()
    {
        if (doc_)
            Project_Unlock(doc_, TRUE);
    }
    DocLock(const DocLock&) = delete;
    DocLock& operator=(const DocLock&) = delete;

private:
    YQPROJECT* doc_;
};

YQPROJECT* projectOf(const FxPane* p) { return p && p->owner ? p->doc : nullptr; }

YQPROJECT* ownerProject(void* owner, DWORD flags)
{
    if (!owner)
        return nullptr;
    if (flags & kOutput)
        return static_cast<YQPROJECT*>(owner);
    if (flags & kOwnerTrack)
        return static_cast<YQTRACK*>(owner)->pProject;
    YQTRACKEVENT* e = static_cast<YQTRACKEVENT*>(owner);
    return e->pTrack ? e->pTrack->pProject : nullptr;
}

template <class T> bool listHolds(HYQLIST list, const void* item)
{
    for (LONG i = 0; list && i < list->count; ++i)
        if (reinterpret_cast<T**>(list->storage)[i] == item)
            return true;
    return false;
}

// Whether the owner shown is still one of its document's tracks or their
// events: one deleted while a kept pane showed it is let go, never read.
bool ownerAlive(FxPane* p)
{
    if (!p->owner || !p->doc)
        return false;
    if (p->flags & kOutput)
        return true;  // let go of with its project (1643 for the output)
    bool found = false;
    YQTRACK* ruler = Project_GetVideoRulerTrack(p->doc);
    for (LONG i = -1; !found && i < (p->doc->hTracks ? p->doc->hTracks->count : 0); ++i) {
        YQTRACK* t = i < 0 ? ruler : reinterpret_cast<YQTRACK**>(p->doc->hTracks->storage)[i];
        if (!t)
            continue;
        found = (p->flags & kOwnerTrack) ? t == p->owner : listHolds<YQTRACKEVENT>(t->hEvents, p->owner);
    }
    if (!found) {
        p->owner = nullptr;
        p->current = nullptr;  // went with its chain
        p->flags |= kOwnerDropped;
    }
    return found;
}

// The chain shown: the event's effects (or its transition), the track's
// effect chain or its compositor.
HYQLIST* chainOf(const FxPane* p)
{
    if (!p || !p->owner)
        return nullptr;
    if (p->flags & kOutput)
        return &static_cast<YQPROJECT*>(p->owner)->hVideoFilterCache;
    if (p->flags & kOwnerTrack)
        return &static_cast<YQTRACK*>(p->owner)->Video.hEffects[(p->flags & kEffectChain) ? 0 : 1];
    return &static_cast<YQTRACKEVENT*>(p->owner)->Video.hEffects;
}

LONG countOf(HYQLIST chain) { return chain ? chain->count : 0; }
tYQVIDEOFILTERCACHE* effectAt(HYQLIST chain, LONG i)
{
    return chain && i >= 0 && i < chain->count ? reinterpret_cast<tYQVIDEOFILTERCACHE**>(chain->storage)[i] : nullptr;
}

tENVELOPESET* lanesOf(const FxPane* p)
{
    if (!p || !p->owner || (p->flags & kOutput))
        return nullptr;  // output effects have no keyframes
    return (p->flags & kOwnerTrack) ? &static_cast<YQTRACK*>(p->owner)->Envelopes
                                    : &static_cast<YQTRACKEVENT*>(p->owner)->Envelopes;
}

void updateStrip(FxPane* p);

void setSiteSize(FxPane* p, bool full)
{
    if (!p->site)
        return;
    if (!full) {
        SetWindowPos(p->site, nullptr, 0, 0, 1, 1, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
        return;
    }
}

// Whether the effect whose page is shown is still in the chain: an undo
// that read the chain back destroyed it with its page.
bool currentAlive(FxPane* p)
{
    HYQLIST* chain = chainOf(p);
    if (p->current && !(chain && listHolds<tYQVIDEOFILTERCACHE>(*chain, p->current)))
        p->current = nullptr;
    return p->current != nullptr;
}

void hidePage(FxPane* p)
{
    if (p->site)
        SetWindowLongPtrA(p->site, GWLP_USERDATA, 0);
    if (!p->current || !ownerAlive(p) || !currentAlive(p))
        return;
    DocLock lock(projectOf(p));
    YqVideoFilterCache_UnInitView(p->current);
    p->current = nullptr;
}

// The page at the site's scroll positions.
void placePage(HWND site, tYQVFXVIEW* view)
{
    if (!view || !view->page)
        return;
    RECT c;
    GetClientRect(site, &c);
    const int x = GetScrollPos(site, SB_HORZ), y = GetScrollPos(site, SB_VERT);
    const LONG w = view->info.size.cx > c.right ? view->info.size.cx : c.right;
    const LONG h = view->info.size.cy > c.bottom ? view->info.size.cy : c.bottom;
    RECT r{-x, -y, w - x, h - y};
    view->page->Move(&r);
}

void layout(FxPane* p);

// The site without a page: the effect shown has none to give.
void dropPage(FxPane* p)
{
    p->flags |= kNoPage;
    SetWindowLongPtrA(p->site, GWLP_USERDATA, 0);
    setSiteSize(p, false);
}

// The shown effect's page made again at the site's scroll positions: a
// property page reads its object's values when it is made, so a state
// loaded into the plug-in from outside its page shows on a new one.
void reloadPage(FxPane* p)
{
    tYQVIDEOFILTERCACHE* fx = p->current;
    if (!fx || !fx->view.page || !p->site || (p->flags & kNoPage))
        return;
    const bool focused = GetFocus() && IsChild(p->site, GetFocus());
    SetWindowLongPtrA(p->site, GWLP_USERDATA, 0);
    HRESULT hr;
    {
        DocLock lock(projectOf(p));
        YqVideoFilterCache_UnInitView(fx);
        hr = YqVideoFilterCache_InitView(fx, (HINSTANCE)GetModuleHandleA(nullptr), p->site,
                                         FXPANEID_PAGE + (UINT)(p->selected > 0 ? p->selected : 0));
    }
    if (SUCCEEDED(hr) && fx->view.page) {
        SetWindowLongPtrA(p->site, GWLP_USERDATA, (LONG_PTR)&fx->view);
        YqVfxView_ShowPropPage(&fx->view);
        placePage(p->site, &fx->view);
    } else {
        if (SUCCEEDED(hr)) {
            DocLock lock(projectOf(p));
            YqVideoFilterCache_UnInitView(fx);
        }
        dropPage(p);
        layout(p);
    }
    if (focused)
        SetFocus(p->window);  // its control went with the old page
}

// The scroll ranges are the page's height and width against the site's size.
void setRanges(HWND site, tYQVFXVIEW* view, int cx, int cy)
{
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMax = view && view->page ? (int)view->info.size.cy - 1 : 0;
    si.nPage = (UINT)(cy > 0 ? cy : 0);
    SetScrollInfo(site, SB_VERT, &si, TRUE);
    si.nMax = view && view->page ? (int)view->info.size.cx - 1 : 0;
    si.nPage = (UINT)(cx > 0 ? cx : 0);
    SetScrollInfo(site, SB_HORZ, &si, TRUE);
}

void layout(FxPane* p)
{
    RECT c;
    GetClientRect(p->window, &c);
    const SIZE* font = YqGetUIFontSize(100);
    const int b = font && font->cy + 4 > 25 ? (int)font->cy + 4 : 25;
    const int top = kMargin;
    const int right = c.right - kMargin;
    HDWP batch = BeginDeferWindowPos(6);
    auto place = [&](HWND w, int x, int y, int cx, int cy, int minX, int minY) {
        if (!w || !batch)
            return;
        const bool fits = cx >= minX && cy >= minY;
        batch = DeferWindowPos(batch, w, nullptr, x, y, cx > 0 ? cx : 1, cy > 0 ? cy : 1,
                               SWP_NOZORDER | SWP_NOACTIVATE | (fits ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    };
    place(p->effectBar, right - kEffectBarWidth, top, kEffectBarWidth, 25, 16, 16);
    place(p->tabs, kMargin, top, right - kEffectBarWidth - 2 * kMargin, b, 6 * b, 0);
    const int row2 = top + b + 4;
    const int presetLeft = kMargin + 8 * (font ? (int)font->cx : 7);
    place(p->presetBar, right - 85, row2, 85, b, 16, 16);
    place(p->presetBox, presetLeft, row2, right - 85 - kMargin - presetLeft, 200, 25, b);
    const SIZE* small = YqGetUIFontSize(110);
    const int stripHeight = (font ? (int)font->cy : 13) + (small ? (int)small->cy : 11) + 47 + 15;
    const int stripTop = c.bottom - kMargin - stripHeight;
    place(p->strip, kMargin, stripTop, right - kMargin, stripHeight, 16, 16);
    const int siteTop = row2 + b + 10;
    if (p->current && !(p->flags & kNoPage))
        place(p->site, kMargin + 2, siteTop + 2, right - kMargin - 4, stripTop - kMargin - siteTop - 4, 16, 16);
    if (batch)
        EndDeferWindowPos(batch);
    if (p->current && p->current->view.page && p->site) {
        RECT s;
        GetClientRect(p->site, &s);
        setRanges(p->site, &p->current->view, s.right, s.bottom);
        placePage(p->site, &p->current->view);
    }
    InvalidateRect(p->window, nullptr, TRUE);
}

// ---- Presets: the plug-in's own (IYqPresetList) and the saved ones ----------

// The plug-in's stream persistence handed to the preset store: its eight
// operations go straight to the plug-in's IPersistStreamInit.
class PersistForward final : public IPersistStream {
public:
    explicit PersistForward(IPersistStreamInit* inner) : inner_(inner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override { return inner_->QueryInterface(riid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return inner_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return inner_->Release(); }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override { return inner_->GetClassID(id); }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return inner_->IsDirty(); }
    HRESULT STDMETHODCALLTYPE Load(IStream* s) override { return inner_->Load(s); }
    HRESULT STDMETHODCALLTYPE Save(IStream* s, BOOL clear) override { return inner_->Save(s, clear); }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override { return inner_->GetSizeMax(size); }

private:
    IPersistStreamInit* inner_;
};

// The current effect's preset interfaces, each with a reference.
struct Presets {
    IPersistStreamInit* persist = nullptr;
    IYqPresetList* builtIn = nullptr;
    explicit Presets(const FxPane* p)
    {
        IUnknown* plugin = p->current ? reinterpret_cast<IUnknown*>(p->current->transform) : nullptr;
        if (!plugin)
            return;
        plugin->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist));
        plugin->QueryInterface(IID_IYqPresetList, reinterpret_cast<void**>(&builtIn));
    }
    ~Presets()
    {
        if (persist)
            persist->Release();
        if (builtIn)
            builtIn->Release();
    }
    Presets(const Presets&) = delete;
    Presets& operator=(const Presets&) = delete;

    LONG builtInCount() const
    {
        LONG n = 0;
        return builtIn && SUCCEEDED(builtIn->GetPresetCount(&n)) && n > 0 ? n : 0;
    }
    LONG savedCount() const
    {
        LONG n = 0;
        if (!persist)
            return 0;
        PersistForward f(persist);
        return YqDSFilter_GetPresetCount(&f, &n, TRUE) == S_OK && n > 0 ? n : 0;
    }
    bool nameAt(LONG i, char* out, DWORD size) const
    {
        out[0] = 0;
        const LONG b = builtInCount();
        if (i < b) {
            WCHAR wide[260] = L"";
            if (FAILED(builtIn->GetPresetName(i, wide, 260)))
                return false;
            wide[259] = 0;
            WideCharToMultiByte(CP_ACP, 0, wide, -1, out, (int)size, nullptr, nullptr);
            out[size - 1] = 0;
            return true;
        }
        PersistForward f(persist);
        DWORD length = size;
        return YqDSFilter_GetPresetName(&f, (DWORD)(i - b), out, &length, TRUE) == S_OK;
    }
    // The index of a built-in preset of that name, or -1.
    LONG builtInIndex(const char* name) const
    {
        char text[260];
        for (LONG i = 0; i < builtInCount(); ++i)
            if (nameAt(i, text, sizeof text) && lstrcmpiA(text, name) == 0)
                return i;
        return -1;
    }
};

void enablePresets(FxPane* p, bool on)
{
    if (p->presetBox)
        EnableWindow(p->presetBox, on);
    if (p->presetBar) {
        EnableWindow(p->presetBar, on);
        for (int id : {FXPANECMD_SAVEPRESET, FXPANECMD_DELETEPRESET})
            SendMessageA(p->presetBar, TB_ENABLEBUTTON, id, MAKELONG(on, 0));
    }
}

// Fills the combo with the current effect's presets, built-in ones first;
// the given name selected, else the first.
void fillPresets(FxPane* p, const char* select)
{
    if (!p->presetBox)
        return;
    SendMessageA(p->presetBox, CB_RESETCONTENT, 0, 0);
    Presets presets(p);
    if (!presets.persist) {
        enablePresets(p, false);
        return;
    }
    const LONG n = presets.builtInCount() + presets.savedCount();
    LONG chosen = -1;
    for (LONG i = 0; i < n; ++i) {
        char name[260];
        if (!presets.nameAt(i, name, sizeof name))
            continue;
        const LONG at = (LONG)SendMessageA(p->presetBox, CB_ADDSTRING, 0, (LPARAM)name);
        if (select && chosen < 0 && lstrcmpiA(name, select) == 0)
            chosen = at;
    }
    SendMessageA(p->presetBox, CB_SETCURSEL, (WPARAM)(chosen >= 0 ? chosen : 0), 0);
    enablePresets(p, true);
}

void loadPreset(FxPane* p)
{
    const LONG sel = (LONG)SendMessageA(p->presetBox, CB_GETCURSEL, 0, 0);
    char name[260] = "";
    if (sel < 0 || SendMessageA(p->presetBox, CB_GETLBTEXTLEN, (WPARAM)sel, 0) >= (LRESULT)sizeof name)
        return;
    SendMessageA(p->presetBox, CB_GETLBTEXT, (WPARAM)sel, (LPARAM)name);
    Presets presets(p);
    if (!presets.persist)
        return;
    const LONG builtIn = presets.builtInIndex(name);
    HRESULT hr;
    if (builtIn >= 0) {
        hr = presets.builtIn->ApplyPreset(builtIn);
    } else {
        PersistForward f(presets.persist);
        hr = YqDSFilter_LoadPreset(&f, name, TRUE);
    }
    if (SUCCEEDED(hr)) {
        reloadPage(p);
        if (p->doc)
            Project_AddRefresh(p->doc, YQPR_VIDEOFX);
    }
}

// Saves (or deletes) a preset under the combo's text; a built-in preset's
// name is refused with the message that says so.
HRESULT savePreset(FxPane* p, bool save)
{
    char name[260] = "";
    if (!p->presetBox || GetWindowTextLengthA(p->presetBox) >= (int)sizeof name)
        return E_INVALIDARG;
    GetWindowTextA(p->presetBox, name, sizeof name);
    Presets presets(p);
    if (!presets.persist || !name[0])
        return E_FAIL;
    if (presets.builtInIndex(name) >= 0) {
        YqMsgBoxId(App_GetLanguage(), p->window, MB_ICONEXCLAMATION | MB_OK, save ? 129 : 130, name);
        return E_ACCESSDENIED;
    }
    PersistForward f(presets.persist);
    const HRESULT hr = save ? YqDSFilter_SavePreset(&f, name, TRUE) : YqDSFilter_DeletePreset(&f, name, TRUE);
    if (hr == S_OK)
        fillPresets(p, save ? name : nullptr);
    return hr;
}

// Shows the effect of the index: its property page in the site when the
// plug-in host gives one.
void showEffect(FxPane* p, LONG index)
{
    HYQLIST* chain = chainOf(p);
    tYQVIDEOFILTERCACHE* fx = effectAt(chain ? *chain : nullptr, index);
    p->selected = fx ? index : -1;
    if (fx && fx == p->current)
        return;
    hidePage(p);
    updateStrip(p);
    if (!fx) {
        fillPresets(p, nullptr);
        setSiteSize(p, false);
        layout(p);
        return;
    }
    HRESULT hr;
    {
        DocLock lock(projectOf(p));
        hr = YqVideoFilterCache_InitView(fx, (HINSTANCE)GetModuleHandleA(nullptr), p->site,
                                         FXPANEID_PAGE + (UINT)index);
    }
    p->current = fx;
    if (SUCCEEDED(hr) && fx->view.page) {
        SetScrollPos(p->site, SB_HORZ, 0, FALSE);
        SetScrollPos(p->site, SB_VERT, 0, FALSE);
        SetWindowLongPtrA(p->site, GWLP_USERDATA, (LONG_PTR)&fx->view);
        p->flags &= ~kNoPage;
        ShowWindow(p->site, SW_SHOW);
        fillPresets(p, nullptr);
        layout(p);
        YqVfxView_ShowPropPage(&fx->view);
    } else {
        if (SUCCEEDED(hr)) {
            DocLock lock(projectOf(p));
            YqVideoFilterCache_UnInitView(fx);
        }
        dropPage(p);
        fillPresets(p, nullptr);
        layout(p);
    }
}

void enableControls(FxPane* p, bool any)
{
    if (p->tabs)
        EnableWindow(p->tabs, any);
    if (!any)
        enablePresets(p, false);
    if (p->effectBar)
        SendMessageA(p->effectBar, TB_ENABLEBUTTON, FXPANECMD_DELETEEFFECT, MAKELONG(any, 0));
}

void rebuildTabs(FxPane* p)
{
    if (p->owner && !ownerAlive(p))
        p->owner = nullptr;
    HYQLIST* chain = chainOf(p);
    const LONG count = countOf(chain ? *chain : nullptr) < kMaxTabs ? countOf(chain ? *chain : nullptr) : kMaxTabs;
    std::vector<BYTE> bytes(sizeof(YQTABBLOCK) + (size_t)(count > 0 ? count : 1) * sizeof(YQTABITEM), 0);
    YQTABBLOCK* block = reinterpret_cast<YQTABBLOCK*>(bytes.data());
    block->cbSize = (DWORD)bytes.size();
    block->cItems = (DWORD)count;
    {
        video::InstalledPlugins installed;
        for (LONG i = 0; i < count; ++i) {
            tYQVIDEOFILTERCACHE* fx = effectAt(*chain, i);
            YQTABITEM& item = block->aItems[i];
            installed.nameOf(fx->clsid, item.szText, sizeof item.szText);
            if (!item.szText[0])
                lstrcpynA(item.szText, "No Name", sizeof item.szText);
            item.dwData = (DWORD)fx->cookie;
            item.lCheck = 1;
        }
    }
    if (p->tabs)
        SendMessageA(p->tabs, YQTAB_SETITEMS, 0, (LPARAM)block);
    p->shownCount = count;
    for (LONG i = 0; i < count; ++i)
        p->shown[i] = effectAt(*chain, i);
    LONG sel = p->selected;
    if (sel >= count)
        sel = count - 1;
    if (sel < 0)
        sel = count > 0 ? 0 : -1;
    if (p->tabs && sel >= 0)
        SendMessageA(p->tabs, YQTAB_SETSEL, (WPARAM)sel, 0);
    enableControls(p, count > 0);
    showEffect(p, sel);
}

// The tabs shown again when the chain is no longer the one they stand for
// (an undo read it back while the pane stayed open): checked when the
// user comes back to the pane.
void refreshIfStale(FxPane* p)
{
    if (!p->owner)
        return;
    bool stale = !ownerAlive(p);
    HYQLIST* chain = chainOf(p);
    const LONG n = countOf(chain ? *chain : nullptr) < kMaxTabs ? countOf(chain ? *chain : nullptr) : kMaxTabs;
    stale = stale || n != p->shownCount || (p->current && !currentAlive(p));
    for (LONG i = 0; !stale && i < n; ++i)
        stale = p->shown[i] != effectAt(*chain, i);
    if (!stale)
        return;
    hidePage(p);
    rebuildTabs(p);
    layout(p);
}

void showChain(FxPane* p, void* owner, DWORD flags)
{
    if (p->owner && ownerAlive(p))
        hidePage(p);
    p->current = nullptr;
    p->owner = owner;
    p->doc = ownerProject(owner, flags);
    p->flags = (p->flags & kPinned) | flags;
    p->selected = 0;
    rebuildTabs(p);
    layout(p);
}

// An undoable action on the owner's chain: an event's chain is part of
// the event's saved record; a track's chains are saved with the track's
// keyframe lanes.
// The output's effects are the project's settings, outside the undo
// history.
void beginUndo(FxPane* p, LONG code)
{
    YQPROJECT* doc = projectOf(p);
    if (p->flags & kOutput)
        return;
    if (p->flags & kOwnerTrack) {
        Undo_BeginAction(doc, code);
        Undo_SaveTrack(doc, nullptr, static_cast<YQTRACK*>(p->owner), kUndoWhatVideoChains, FALSE);
    } else {
        Undo_BeginEventAction(doc, code);
        Undo_SaveEvent(doc, static_cast<YQTRACKEVENT*>(p->owner), kUndoWhatEvent);
    }
}

void endUndo(FxPane* p, bool changed)
{
    YQPROJECT* doc = projectOf(p);
    if (p->flags & kOutput)
        return;
    if (p->flags & kOwnerTrack) {
        if (changed)
            Undo_MarkChanged(doc);
        Undo_EndAction(doc, !changed);
    } else {
        if (changed)
            Undo_MarkEventActionChanged(doc);
        Undo_EndEventAction(doc, !changed, FALSE);
    }
}

// ---- The keyframe strip: the selected effect's keyframes ----------------------

// The effect whose keyframes the strip shows: the selected one of the chain.
tYQVIDEOFILTERCACHE* keyedEffect(const FxPane* p)
{
    if (p->flags & kOutput)
        return nullptr;
    HYQLIST* chain = chainOf(p);
    return effectAt(chain ? *chain : nullptr, p->selected);
}

tYQVIDEOKEYFRAME* keyAt(tYQVIDEOFILTERCACHE* fx, LONG i)
{
    return reinterpret_cast<tYQVIDEOKEYFRAME*>(fx->keyframes->storage + (size_t)i * fx->keyframes->itemSize);
}

// The owner's length: the event's, or the project's for the track.
LONGLONG ownerLength(const FxPane* p)
{
    if (!p->owner)
        return 0;
    if (p->flags & kOwnerTrack)
        return p->doc ? Project_GetLength(p->doc) : 0;
    return static_cast<YQTRACKEVENT*>(p->owner)->ntLength;
}

void updateStrip(FxPane* p)
{
    if (!p->strip)
        return;
    const tKEYFRAMETARGET target = FxChainPane_GetTarget(p->window);
    MotionStrip_SetTarget(p->strip, &target);
    MotionStrip_SetLength(p->strip, keyedEffect(p) ? ownerLength(p) : 0);
}

// The plug-in's state as its stream persistence saves it; empty when it
// cannot be saved.
std::vector<BYTE> savedState(IPersistStreamInit* persist)
{
    std::vector<BYTE> bytes;
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
        return bytes;
    HGLOBAL memory = nullptr;
    ULARGE_INTEGER size{};
    const LARGE_INTEGER zero{};
    if (SUCCEEDED(persist->Save(stream, FALSE)) && SUCCEEDED(stream->Seek(zero, STREAM_SEEK_CUR, &size)) &&
        SUCCEEDED(GetHGlobalFromStream(stream, &memory)) && size.QuadPart > 0) {
        if (const BYTE* data = static_cast<const BYTE*>(GlobalLock(memory))) {
            bytes.assign(data, data + size.QuadPart);
            GlobalUnlock(memory);
        }
    }
    stream->Release();
    return bytes;
}

// The effect's current time, and its parameters there: the interpolated
// state loaded into the plug-in, and shown on its page when it differs
// from what the page shows (a change made on the page itself leaves the
// page as the user has it).
void applyStateAt(FxPane* p, tYQVIDEOFILTERCACHE* fx, LONGLONG t)
{
    p->time = t;
    if (fx) {
        DocLock lock(projectOf(p));
        fx->user1 = (DWORD)((ULONGLONG)t & 0xFFFFFFFF);  // the effect's current time
        fx->user2 = (DWORD)((ULONGLONG)t >> 32);
    }
    IUnknown* plugin = fx ? reinterpret_cast<IUnknown*>(fx->transform) : nullptr;
    IPersistStreamInit* persist = nullptr;
    if (!plugin || FAILED(plugin->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist))))
        return;
    const bool paged = fx == p->current && fx->view.page;
    bool differs = false;
    IStream* stream = nullptr;
    if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
        DocLock lock(projectOf(p));
        if (SUCCEEDED(YqVideoKeyframe_GetValueAt(fx, stream, (DWORD)(t & 0xFFFFFFFF), (LONG)(t >> 32)))) {
            const std::vector<BYTE> before = paged ? savedState(persist) : std::vector<BYTE>();
            const LARGE_INTEGER zero{};
            stream->Seek(zero, STREAM_SEEK_SET, nullptr);
            differs = SUCCEEDED(persist->Load(stream)) && paged && (before.empty() || savedState(persist) != before);
        }
        stream->Release();
    }
    persist->Release();
    if (differs)
        reloadPage(p);
}

FxPane* keysOf(void* host)
{
    FxPane* p = static_cast<FxPane*>(host);
    return p->owner && ownerAlive(p) ? p : nullptr;
}

LONG keysCount(void* host)
{
    FxPane* p = keysOf(host);
    tYQVIDEOFILTERCACHE* fx = p ? keyedEffect(p) : nullptr;
    return fx ? video::keyframeCount(fx) : 0;
}

LONGLONG keysTime(void* host, LONG i) { return keyAt(keyedEffect(static_cast<FxPane*>(host)), i)->time; }
LONG keysKind(void* host, LONG i)
{
    const LONG kind = keyAt(keyedEffect(static_cast<FxPane*>(host)), i)->curve;
    return kind >= 0 && kind <= 3 ? kind : 0;
}
LONGLONG keysCursor(void* host) { return static_cast<FxPane*>(host)->time; }

void keysSetCursor(void* host, LONGLONG t)
{
    FxPane* p = static_cast<FxPane*>(host);
    applyStateAt(p, keyedEffect(p), t);
}

void keysSelect(void*, LONG) {}  // the cursor moving to it applies its state

void changed(FxPane* p)
{
    if (p->doc)
        Project_AddRefresh(p->doc, YQPR_VIDEOFX);
}

HRESULT keysAdd(void* host, LONGLONG t)
{
    FxPane* p = keysOf(host);
    tYQVIDEOFILTERCACHE* fx = p ? keyedEffect(p) : nullptr;
    if (!fx)
        return E_FAIL;
    beginUndo(p, kUndoKeyframeEdit);
    LONG index;
    {
        DocLock lock(projectOf(p));
        const LONG before = video::keyframeCount(fx);
        index = video::insertKeyframe(t, fx, lanesOf(p), TRUE, TRUE, TRUE, TRUE);
        if (video::keyframeCount(fx) == before)
            index = -1;  // one was there already
    }
    endUndo(p, index >= 0);
    if (index < 0)
        return S_FALSE;
    changed(p);
    return S_OK;
}

void keysBeginEdit(void* host)
{
    if (FxPane* p = keysOf(host)) {
        beginUndo(p, kUndoKeyframeEdit);
        p->editing = true;
    }
}

void keysMove(void* host, LONG i, LONGLONG t)
{
    FxPane* p = keysOf(host);
    tYQVIDEOFILTERCACHE* fx = p ? keyedEffect(p) : nullptr;
    if (!fx || i < 0 || i >= video::keyframeCount(fx))
        return;
    std::vector<LONGLONG> times;
    for (LONG k = 0; k < video::keyframeCount(fx); ++k)
        times.push_back(keyAt(fx, k)->time);
    const LONGLONG to = KeyframeStrip_LimitMove(times.data(), (LONG)times.size(), i, ownerLength(p), t);
    {
        DocLock lock(projectOf(p));
        video::setKeyframeTime(fx, i, to);
        video::keyframeChanged(i, fx, lanesOf(p), TRUE, TRUE);
    }
    changed(p);
}

void keysEndEdit(void* host)
{
    FxPane* p = static_cast<FxPane*>(host);
    if (!p->editing)
        return;
    p->editing = false;
    if (p->owner)
        endUndo(p, true);
}

void keysDelete(void* host, LONG i)
{
    FxPane* p = keysOf(host);
    tYQVIDEOFILTERCACHE* fx = p ? keyedEffect(p) : nullptr;
    if (!fx || i < 1 || i >= video::keyframeCount(fx))
        return;  // the first keyframe stays
    beginUndo(p, kUndoKeyframeEdit);
    bool removed;
    {
        DocLock lock(projectOf(p));
        const LONG before = video::keyframeCount(fx);
        video::deleteKeyframe(keyAt(fx, i)->time, fx, lanesOf(p), TRUE, TRUE, TRUE);
        removed = video::keyframeCount(fx) == before - 1;
    }
    endUndo(p, removed);
    if (removed)
        changed(p);
}

void keysSetKind(void* host, LONG i, LONG kind)
{
    FxPane* p = keysOf(host);
    tYQVIDEOFILTERCACHE* fx = p ? keyedEffect(p) : nullptr;
    if (!fx || i < 0 || i >= video::keyframeCount(fx) || keyAt(fx, i)->curve == kind)
        return;
    beginUndo(p, kUndoKeyframeEdit);
    {
        DocLock lock(projectOf(p));
        keyAt(fx, i)->curve = kind;
        video::keyframeChanged(-1, fx, lanesOf(p), TRUE, TRUE);
    }
    endUndo(p, true);
    changed(p);
}

void keysRepaint(void* host)
{
    FxPane* p = static_cast<FxPane*>(host);
    if (p->strip)
        InvalidateRect(p->strip, nullptr, FALSE);
}

const KeyframeSource kEffectKeys = {keysCount,  keysTime,      keysKind,   keysCursor,    keysSetCursor,
                                    keysSelect, keysAdd,       keysBeginEdit, keysMove,   keysEndEdit,
                                    keysDelete, keysSetKind,   keysRepaint};

// Removes the selected effect from its chain as one undoable action.
void deleteEffect(FxPane* p)
{
    if (!ownerAlive(p)) {
        rebuildTabs(p);
        return;
    }
    HYQLIST* chain = chainOf(p);
    tYQVIDEOFILTERCACHE* fx = p->current ? p->current : effectAt(chain ? *chain : nullptr, p->selected);
    if (!fx || !chain)
        return;
    YQPROJECT* doc = projectOf(p);
    const LONG before = countOf(*chain);
    const LONG index = p->selected;
    hidePage(p);
    beginUndo(p, kUndoDeleteEffect);
    bool removed = false;
    {
        DocLock lock(doc);
        // The lane goes with the effect; the first keyframe is never
        // deleted on its own, so the lane flag is what removes it.
        video::deleteKeyframe(-1, fx, lanesOf(p), TRUE, FALSE, FALSE);
        removed = YqVideoPlugin_DestroyCacheElem(*chain, fx) == S_OK && countOf(*chain) == before - 1;
    }
    endUndo(p, removed);
    if (removed && doc)
        Project_AddRefresh(doc, YQPR_EVENTBODY | YQPR_VIDEOFX);
    p->selected = index > 0 ? index - 1 : 0;
    rebuildTabs(p);
    layout(p);
    SetFocus(p->window);
}

struct BarButton {
    int command;
    int image;  // the button's picture in its bar's strip
};

// The bars' pictures: one 84 x 18 strip each, magenta where transparent.
constexpr int kPresetArt = FXPANE_ART_PRESETBAR;  // save, delete, help: 28 x 18 each
constexpr int kEffectArt = FXPANE_ART_EFFECTBAR;  // delete, edit chain, keep visible, revert to popup: 21 x 18 each
constexpr int kPinImage = 2;          // the pin as it stands out (not kept visible)
constexpr int kPinnedImage = 3;       // the pin pushed in (kept visible)
constexpr int kArtHeight = 18;

struct BarArt {
    int resource;
    int imageWidth;
    int padding;  // horizontal room around a picture, to fill the bar
};
constexpr BarArt kPresetBarArt{kPresetArt, 28, 0};
constexpr BarArt kEffectBarArt{kEffectArt, 21, 4};

// The pictures of a bar as an image list, or null when the strip is missing.
HIMAGELIST loadBarArt(HINSTANCE inst, const BarArt& art)
{
    HBITMAP strip = (HBITMAP)LoadImageA(inst, MAKEINTRESOURCEA(art.resource), IMAGE_BITMAP, 0, 0, 0);
    if (!strip && inst != GetModuleHandleA(nullptr))
        strip = (HBITMAP)LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(art.resource), IMAGE_BITMAP, 0, 0, 0);
    if (!strip)
        return nullptr;
    HIMAGELIST list = ImageList_Create(art.imageWidth, kArtHeight, ILC_COLOR24 | ILC_MASK, 4, 0);
    if (list && ImageList_AddMasked(list, strip, RGB(255, 0, 255)) < 0) {
        ImageList_Destroy(list);
        list = nullptr;
    }
    DeleteObject(strip);
    return list;
}

// A row of picture buttons; `images` receives the bar's image list (the
// pane destroys it after the bar).
template <size_t N>
HWND makeBar(HWND parent, UINT id, int width, const BarArt& art, const BarButton (&buttons)[N], HIMAGELIST* images)
{
    const HINSTANCE inst = (HINSTANCE)GetWindowLongPtrA(parent, GWLP_HINSTANCE);
    HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr,
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                                   CCS_NORESIZE | CCS_NODIVIDER | CCS_NOPARENTALIGN,
                               0, 0, width, 25, parent, (HMENU)(INT_PTR)id, inst, nullptr);
    if (!bar)
        return nullptr;
    *images = loadBarArt(inst, art);
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(bar, TB_SETPADDING, 0, MAKELPARAM(art.padding, 25 - kArtHeight));
    SendMessageA(bar, TB_SETBITMAPSIZE, 0, MAKELONG(art.imageWidth, kArtHeight));
    SendMessageA(bar, TB_SETIMAGELIST, 0, (LPARAM)*images);
    for (const BarButton& def : buttons) {
        TBBUTTON b{};
        b.iBitmap = def.image;
        b.idCommand = def.command;
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = BTNS_BUTTON;
        b.iString = -1;
        SendMessageA(bar, TB_ADDBUTTONSA, 1, (LPARAM)&b);
    }
    SendMessageA(bar, TB_SETBUTTONSIZE, 0, MAKELONG(art.imageWidth + art.padding, 25));
    return bar;
}

const BarButton kEffectButtons[] = {{FXPANECMD_DELETEEFFECT, 0}, {FXPANECMD_EDITCHAIN, 1}, {FXPANECMD_PIN, kPinImage}};
const BarButton kPresetButtons[] = {{FXPANECMD_SAVEPRESET, 0}, {FXPANECMD_DELETEPRESET, 1}, {FXPANECMD_HELP, 2}};

// The pin follows the pane's state: pushed in, its picture and its button
// checked, while kept visible.
void showPin(FxPane* p)
{
    if (!p->effectBar)
        return;
    const bool pinned = (p->flags & kPinned) != 0;
    SendMessageA(p->effectBar, TB_CHANGEBITMAP, FXPANECMD_PIN, pinned ? kPinnedImage : kPinImage);
    SendMessageA(p->effectBar, TB_CHECKBUTTON, FXPANECMD_PIN, MAKELONG(pinned ? TRUE : FALSE, 0));
}

LRESULT CALLBACK siteProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    tYQVFXVIEW* view = reinterpret_cast<tYQVFXVIEW*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    switch (msg) {
    case WM_SIZE:
        setRanges(w, view, LOWORD(lp), HIWORD(lp));
        placePage(w, view);
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const int bar = msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        GetScrollInfo(w, bar, &si);
        int pos = si.nPos;
        switch (LOWORD(wp)) {
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = si.nTrackPos; break;
        case SB_LINEUP:        pos -= 16; break;
        case SB_LINEDOWN:      pos += 16; break;
        case SB_PAGEUP:        pos -= (int)si.nPage; break;
        case SB_PAGEDOWN:      pos += (int)si.nPage; break;
        default: break;
        }
        SetScrollPos(w, bar, pos, TRUE);
        placePage(w, view);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

void openAgain(const tKEYFRAMETARGET& target);

// The popup loop of an open pane takes its window down when it ends: a
// pane kept visible while the loop runs is ended and opened again, kept,
// where the popup was, once the loop is over.
HWND g_loopWindow = nullptr;  // the frame's pane window the popup loop runs on
struct KeptRequest {
    bool pending;
    tKEYFRAMETARGET target;
    RECT rect;
};
KeptRequest g_kept{};

void onCommand(FxPane* p, int id)
{
    switch (id) {
    case FXPANECMD_DELETEEFFECT:
        deleteEffect(p);
        break;
    case FXPANECMD_SAVEPRESET:
    case FXPANECMD_DELETEPRESET:
        savePreset(p, id == FXPANECMD_SAVEPRESET);
        break;
    case FXPANECMD_PIN:
        if (g_window == p->window)
            if (tDOCPANE* pane = Panes_Find(FXPANE_PANE_ID)) {
                if (p->flags & kPinned) {
                    const tKEYFRAMETARGET target = FxChainPane_GetTarget(p->window);
                    DestroyWindow(pane->hwnd);
                    openAgain(target);
                } else if (g_loopWindow && g_loopWindow == pane->hwnd) {
                    g_kept.target = FxChainPane_GetTarget(p->window);
                    GetWindowRect(pane->hwnd, &g_kept.rect);
                    g_kept.pending = g_kept.target.owner != nullptr;
                    ShowWindow(pane->hwnd, SW_HIDE);  // ends the loop
                } else {
                    Panes_SetDockState(pane, 0, 4, FALSE);
                    pane->fdwDock &= ~DPF_POPUP;
                    p->flags |= kPinned;
                    showPin(p);
                }
            }
        break;
    default:  // Plug-In Help and Edit Effect Chain have no action
        break;
    }
}

// ---- Dropping plug-ins on the pane ---------------------------------------------

// The video plug-in of a dragged item, or null (audio, a folder, a package).
const tYQVIDEOPLUGINENTRY* videoPluginOf(const tOPENREQUEST* request)
{
    const tPLUGINDRAG* d = request ? PlugInChooser_GetPluginRecord(request) : nullptr;
    if (!d || !(d->flags & PCDRAG_VIDEO) || (d->flags & PCDRAG_FOLDER))
        return nullptr;
    return static_cast<const tYQVIDEOPLUGINENTRY*>(d->installed);
}

// Whether a plug-in of that kind belongs in the chain shown: the
// compositor takes only a compositor, a transition carrier only a
// transition, every other chain neither.
bool fitsChain(const FxPane* p, LONG kind)
{
    const bool transition = kind == kKindTransition, compositor = kind == kKindCompositor;
    if (p->flags & kOutput)
        return !transition && !compositor;
    if (p->flags & kOwnerTrack)
        return (p->flags & kEffectChain) ? !transition && !compositor : compositor;
    return (p->flags & kEffectChain) ? !transition && !compositor : transition;
}

// The first dragged item decides: a usable video plug-in that fits.
bool acceptsDrop(FxPane* p, HYQLIST requests)
{
    if (!p->owner || !ownerAlive(p) || !requests || requests->count < 1)
        return false;
    const tYQVIDEOPLUGINENTRY* first = videoPluginOf(FileOpen_GetRequest(requests, 0));
    return first && fitsChain(p, first->kind);
}

// Adds the dragged plug-ins to the chain shown, one undoable action for an
// event's or a track's chain; the chain shown again.
bool dropPlugins(FxPane* p, HYQLIST requests)
{
    HYQLIST items = nullptr;
    if (FAILED(YqList_CreateExZ(&items, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr)) || !items)
        return false;
    for (LONG i = 0; i < requests->count; ++i)
        if (const tYQVIDEOPLUGINENTRY* e = videoPluginOf(FileOpen_GetRequest(requests, i)))
            if (fitsChain(p, e->kind))
                YqList_InsertList(items, -1, &e, 1);
    hidePage(p);
    HYQLIST* chain = chainOf(p);
    const LONG before = countOf(chain ? *chain : nullptr);
    beginUndo(p, kUndoAddEffects);
    if (p->flags & kOutput)
        VideoFx_AddOutputEffects(static_cast<YQPROJECT*>(p->owner), items);
    else if (p->flags & kOwnerTrack)
        VideoFx_AddTrackEffects(static_cast<YQTRACK*>(p->owner), items, -1, TRUE);
    else
        VideoFx_AddEventEffects(static_cast<YQTRACKEVENT*>(p->owner), items, -1, TRUE);
    YqList_Destroy(items);
    chain = chainOf(p);
    const bool added = countOf(chain ? *chain : nullptr) != before;
    endUndo(p, added);
    if (added && p->doc)
        Project_AddRefresh(p->doc, YQPR_EVENTBODY | YQPR_VIDEOFX);
    rebuildTabs(p);
    layout(p);
    return added;
}

// Whether a chain notice's lParam names the owner shown: the owner, or 1
// for the output.
bool shows(const FxPane* p, LPARAM lp)
{
    return (p->flags & kOutput) ? lp == 1 : p->owner == reinterpret_cast<void*>(lp);
}

LRESULT CALLBACK bodyProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    FxPane* p = paneOf(w);
    switch (msg) {
    case WM_CREATE: {
        FxPane* np = new (std::nothrow) FxPane();
        if (!np)
            return -1;
        memset(np, 0, sizeof(*np));
        np->window = w;
        np->selected = -1;
        SetWindowLongPtrA(w, 0, (LONG_PTR)np);
        const HINSTANCE inst = (HINSTANCE)GetWindowLongPtrA(w, GWLP_HINSTANCE);
        // The tab strip's class is the frame's (registered at start-up).
        np->tabs = CreateWindowExA(0, YQTAB_CLASS, nullptr, WS_CHILD | WS_VISIBLE | YQTABS_FLAT, 0, 0, 10, 25, w,
                                   (HMENU)(INT_PTR)FXPANEID_TABS, inst, nullptr);
        np->effectBar = makeBar(w, FXPANEID_EFFECTBAR, kEffectBarWidth, kEffectBarArt, kEffectButtons, &np->effectArt);
        np->presetBar = makeBar(w, FXPANEID_PRESETBAR, 85, kPresetBarArt, kPresetButtons, &np->presetArt);
        HFONT font = YqGetUIFont(100) ? YqGetUIFont(100) : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
        np->presetBox = CreateWindowExA(0, "COMBOBOX", nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN,
                                        0, 0, 10, 120, w, (HMENU)(INT_PTR)FXPANEID_PRESETBOX, inst, nullptr);
        if (np->presetBox)
            SendMessageA(np->presetBox, WM_SETFONT, (WPARAM)font, FALSE);
        np->site = CreateWindowExA(WS_EX_CONTROLPARENT, FXPANE_SITECLASS, nullptr,
                                   WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_HSCROLL | WS_VSCROLL, 0, 0, 1,
                                   1, w,
                                   (HMENU)(INT_PTR)FXPANEID_SITE, inst, nullptr);
        np->strip = KeyframeStrip_CreateWindow(w, &kEffectKeys, np, FXPANEID_STRIP);
        if (!np->tabs || !np->site || !np->strip)
            return -1;
        enableControls(np, false);
        return 0;
    }
    case WM_DESTROY:
        if (p) {
            keysEndEdit(p);
            hidePage(p);
            if (g_window == w)
                g_window = nullptr;
        }
        return 0;
    case WM_NCDESTROY:
        if (p && p->effectArt)
            ImageList_Destroy(p->effectArt);
        if (p && p->presetArt)
            ImageList_Destroy(p->presetArt);
        delete p;
        SetWindowLongPtrA(w, 0, 0);
        return 0;
    case WM_SIZE:
        if (p)
            layout(p);
        return 0;
    case WM_SETFOCUS:
        if (p)
            refreshIfStale(p);
        return 0;
    case WM_MOUSEACTIVATE:
        if (p)
            refreshIfStale(p);
        return DefWindowProcA(w, msg, wp, lp);
    case WM_LBUTTONDOWN:
        // A click on the pane itself (a kept pane, already active) takes
        // the focus there, which shows the chain as it now is.
        if (GetFocus() == w && p)
            refreshIfStale(p);
        else
            SetFocus(w);
        return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PAINTSTRUCT ps{};
        HDC dc = msg == WM_PAINT ? BeginPaint(w, &ps) : reinterpret_cast<HDC>(wp);
        RECT c;
        GetClientRect(w, &c);
        FillRect(dc, &c, GetSysColorBrush(COLOR_3DFACE));
        if (p) {
            const SIZE* font = YqGetUIFontSize(100);
            const int b = font && font->cy + 4 > 25 ? (int)font->cy + 4 : 25;
            RECT label{kMargin, kMargin + b + 4, kMargin + 8 * (font ? (int)font->cx : 7), kMargin + 2 * b + 4};
            SetBkMode(dc, TRANSPARENT);
            HGDIOBJ old = SelectObject(dc, YqGetUIFont(100) ? YqGetUIFont(100) : GetStockObject(DEFAULT_GUI_FONT));
            DrawTextA(dc, "Preset:", -1, &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
            SelectObject(dc, old);
            if (p->current && !(p->flags & kNoPage) && IsWindowVisible(p->site)) {
                RECT s;
                GetWindowRect(p->site, &s);
                MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&s), 2);
                InflateRect(&s, 2, 2);
                DrawEdge(dc, &s, EDGE_ETCHED, BF_RECT);
            }
        }
        if (msg == WM_PAINT)
            EndPaint(w, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_NOTIFY: {
        NMTTDISPINFOA* tip = reinterpret_cast<NMTTDISPINFOA*>(lp);
        if (p && tip && tip->hdr.code == TTN_GETDISPINFOA) {
            switch (tip->hdr.idFrom) {
            case FXPANECMD_DELETEEFFECT: tip->lpszText = const_cast<char*>("Delete Effect"); break;
            case FXPANECMD_EDITCHAIN:    tip->lpszText = const_cast<char*>("Edit Effect Chain"); break;
            case FXPANECMD_SAVEPRESET:   tip->lpszText = const_cast<char*>("Save Preset"); break;
            case FXPANECMD_DELETEPRESET: tip->lpszText = const_cast<char*>("Delete Preset"); break;
            case FXPANECMD_HELP:         tip->lpszText = const_cast<char*>("Plug-In Help"); break;
            case FXPANECMD_PIN:
                tip->lpszText = const_cast<char*>((p->flags & kPinned) ? "Revert To Popup" : "Keep Visible");
                break;
            default: break;
            }
        }
        return 0;
    }
    case WM_COMMAND:
        if (p) {
            if (LOWORD(wp) == FXPANEID_TABS) {
                showEffect(p, (LONG)SendMessageA(p->tabs, YQTAB_GETSEL, 0, 0));
            } else if (LOWORD(wp) == FXPANEID_PRESETBOX) {
                if (HIWORD(wp) == CBN_SELCHANGE)
                    loadPreset(p);
            } else if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
                if (tDOCPANE* pane = Panes_Find(FXPANE_PANE_ID))
                    if (g_window == w && !(p->flags & kPinned))
                        PostMessageA(pane->hwnd, WM_CLOSE, 0, 0);
            } else {
                onCommand(p, LOWORD(wp));
            }
        }
        return 0;
    case FXPANE_SHOWEVENT: {
        YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT*>(lp);
        if (p)
            showChain(p, e, e && e->ixLayer >= 0 ? kEffectChain : 0);
        return 1;
    }
    case FXPANE_SHOWTRACK:
        if (p)
            showChain(p, reinterpret_cast<void*>(lp), kOwnerTrack | (wp == 1 ? kEffectChain : 0));
        return 1;
    case FXPANE_SHOWOUTPUT:
        if (p)
            showChain(p, reinterpret_cast<void*>(lp), kOutput | kEffectChain);
        return 1;
    case FXPANE_KEYCHANGED:
        // The shown effect's keyframes changed elsewhere: its state at its
        // current time loaded again, the strip redrawn.
        if (p && p->owner && ownerAlive(p))
            if (tYQVIDEOFILTERCACHE* fx = keyedEffect(p)) {
                applyStateAt(p, fx, (LONGLONG)(((ULONGLONG)fx->user2 << 32) | fx->user1));
                keysRepaint(p);
            }
        return 0;
    case FXPANE_OWNERGONE:
        // A track's compositor going leaves its effect chain shown.
        if (p && p->owner && shows(p, lp) &&
            !(wp == 1 && (p->flags & kOwnerTrack) && (p->flags & kEffectChain))) {
            hidePage(p);
            p->owner = nullptr;
            p->flags |= kOwnerDropped;
            rebuildTabs(p);
            return 1;
        }
        return 0;
    case FXPANE_CHAINCHANGED:
        if (p && p->owner && shows(p, lp)) {
            hidePage(p);
            rebuildTabs(p);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// ---- The frame's pane -------------------------------------------------------------

constexpr video::BodyKind kBody = {FxChainPane_Register, FxChainPane_Create, &g_window, nullptr, FxChainPane_Drop};
constexpr const tDOCPANECLASS& kPaneClass = video::BodyPane<kBody>::cls;

void openAgain(const tKEYFRAMETARGET& target) { VideoFxPane_Open(&target); }

}  // namespace

BOOL FxChainPane_Register(HINSTANCE instance)
{
    if (!MotionStrip_Register(instance))
        return FALSE;
    WNDCLASSA wc{};
    if (!GetClassInfoA(instance, FXPANE_SITECLASS, &wc)) {
        wc.lpfnWndProc = siteProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
        wc.lpszClassName = FXPANE_SITECLASS;
        if (!RegisterClassA(&wc))
            return FALSE;
    }
    if (GetClassInfoA(instance, FXPANE_CLASSNAME, &wc))
        return TRUE;
    wc = WNDCLASSA{};
    wc.lpfnWndProc = bodyProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = FXPANE_CLASSNAME;
    return RegisterClassA(&wc) != 0;
}

void FxChainPane_Unregister(HINSTANCE instance)
{
    MotionStrip_Unregister(instance);
    UnregisterClassA(FXPANE_CLASSNAME, instance);
    UnregisterClassA(FXPANE_SITECLASS, instance);
}

HWND FxChainPane_Create(HWND parent, DWORD style, const RECT* rect)
{
    const HINSTANCE instance = (HINSTANCE)GetModuleHandleA(nullptr);
    if (!FxChainPane_Register(instance))
        return nullptr;
    const RECT r = rect ? *rect : RECT{0, 0, 480, 360};
    return CreateWindowExA(0, FXPANE_CLASSNAME, "", style | WS_CLIPCHILDREN, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, (style & WS_CHILD) ? (HMENU)(INT_PTR)FXPANE_PANE_ID : nullptr,
                           instance, nullptr);
}

BOOL FxChainPane_SetTarget(HWND pane, const tKEYFRAMETARGET* target)
{
    if (!pane || !paneOf(pane) || !target || !target->owner)
        return FALSE;
    switch (target->kind) {
    case FXPANE_KIND_EVENT:
        return SendMessageA(pane, FXPANE_SHOWEVENT, 0, (LPARAM)target->owner) != 0;
    case FXPANE_KIND_TRACK:
        return SendMessageA(pane, FXPANE_SHOWTRACK, 1, (LPARAM)target->owner) != 0;
    case FXPANE_KIND_COMPOSITOR:
        return SendMessageA(pane, FXPANE_SHOWTRACK, 0, (LPARAM)target->owner) != 0;
    case FXPANE_KIND_OUTPUT:
        return SendMessageA(pane, FXPANE_SHOWOUTPUT, 0, (LPARAM)target->owner) != 0;
    default:
        return FALSE;
    }
}

tKEYFRAMETARGET FxChainPane_GetTarget(HWND pane)
{
    tKEYFRAMETARGET t{0, nullptr, 0, 400};
    const FxPane* p = pane ? paneOf(pane) : nullptr;
    if (!p || !p->owner)
        return t;
    t.owner = p->owner;
    t.kind = (p->flags & kOutput)        ? FXPANE_KIND_OUTPUT
             : !(p->flags & kOwnerTrack) ? FXPANE_KIND_EVENT
             : (p->flags & kEffectChain) ? FXPANE_KIND_TRACK
                                         : FXPANE_KIND_COMPOSITOR;
    t.effectIndex = p->selected;
    return t;
}

void* FxChainPane_GetCurrentEffect(HWND pane)
{
    const FxPane* p = pane ? paneOf(pane) : nullptr;
    if (!p)
        return nullptr;
    HYQLIST* chain = chainOf(p);
    return effectAt(chain ? *chain : nullptr, p->selected);
}

LONG FxChainPane_Drop(HWND pane, HYQLIST requests, int code)
{
    FxPane* p = pane ? paneOf(pane) : nullptr;
    const bool ok = p && acceptsDrop(p, requests);
    switch (code) {
    case DPDROP_OVER:
        return ok ? kCursorDrop : (LONG)(ULONG_PTR)IDC_NO;
    case DPDROP_QUERY:
        return ok ? 1 : 0;
    case DPDROP_DROP:
    case DPDROP_SHELL:
        return ok && dropPlugins(p, requests) ? 1 : 0;
    default:
        return 0;
    }
}

HWND VideoFxPane_GetWindow(void) { return g_window; }

HWND VideoFxPane_SetWindow(HWND body)
{
    HWND previous = g_window;
    g_window = body;
    return previous;
}

namespace {

// A new pane of the frame at the rectangle, showing the target (its tab
// selected): its window, or null.
tDOCPANE* createPane(const tKEYFRAMETARGET& target, const RECT& rect)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = rect;
    tDOCPANE* pane = Panes_CreateFloating(&kPaneClass, FXPANE_PANE_ID, "", &placement, video::bodyTailSize(), FALSE,
                                          0);
    if (!pane || !pane->hwnd || !video::bodyOf(pane))
        return nullptr;
    HWND body = video::bodyOf(pane);
    if (!FxChainPane_SetTarget(body, &target)) {
        DestroyWindow(pane->hwnd);
        return nullptr;
    }
    FxPane* p = paneOf(body);
    if (p && p->tabs && target.effectIndex > 0 && target.effectIndex < p->shownCount) {
        SendMessageA(p->tabs, YQTAB_SETSEL, (WPARAM)target.effectIndex, 0);
        showEffect(p, target.effectIndex);
    }
    return pane;
}

// The pane kept visible once the popup loop it was pinned in is over.
void openKept()
{
    const KeptRequest kept = g_kept;
    g_kept = KeptRequest{};
    if (!kept.pending || Panes_Find(FXPANE_PANE_ID))
        return;
    tDOCPANE* pane = createPane(kept.target, kept.rect);
    if (!pane)
        return;
    HWND body = video::bodyOf(pane);
    pane->fdwDock &= ~DPF_POPUP;
    if (FxPane* p = paneOf(body)) {
        p->flags |= kPinned;
        showPin(p);
    }
    ShowWindow(pane->hwnd, SW_SHOW);
    SetFocus(body);
}

}  // namespace

int VideoFxPane_Open(const tKEYFRAMETARGET* target)
{
    if (!target || !target->owner)
        return 0;
    if (g_window && Panes_Find(FXPANE_PANE_ID))
        return FxChainPane_SetTarget(g_window, target) ? 1 : 0;
    POINT at{};
    GetCursorPos(&at);
    tDOCPANE* pane = createPane(*target, RECT{at.x, at.y, at.x + 480, at.y + 360});
    if (!pane)
        return 0;
    ShowWindow(pane->hwnd, SW_SHOW);
    SetFocus(video::bodyOf(pane));
    const RECT none{0, 0, 0, 0};
    g_loopWindow = pane->hwnd;
    Panes_RunPopup(pane->hwnd, TRUE, FALSE, &none, nullptr, nullptr);
    g_loopWindow = nullptr;
    openKept();
    return 1;
}
