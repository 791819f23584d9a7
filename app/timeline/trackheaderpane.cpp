// trackheaderpane.cpp - pane 1 of the Tracks view, the track headers: the
// pane's state, its width, the header rows beside the track rows, the
// geometry of every control of a row and the painting of the pane.
#include <stdio.h>
#include <string.h>
#include <new>
#include "trackheaderinternal.h"
#include "talun/skin.h"
#include "talun/product.h"

using namespace timeline;

namespace {

// The least width TrackHeader_PaneWidth returns, so a pane laid out by TrackHeader_Layout keeps a
// positive width even in a very small window.
constexpr LONG kPaneCollapsed = 8;
// The header width new views start with: read from the settings at the
// first pane of the run (TLHEADER_DEFAULTWIDTH without a stored one), set
// by every splitter drag; -1 before it is read.
LONG g_rememberedWidth = -1;

// Returns null when the settings cannot be opened, which the callers test for. Otherwise the
// caller owns the handle and has to close it with YqMetric_Close.
HYQMETRIC openSettings()
{
    HYQMETRIC m = nullptr;
    return SUCCEEDED(YqMetric_Open(&m, TALUN_PRODUCT_NAME, TALUN_VERSION, nullptr)) ? m : nullptr;
}

// When the settings cannot be opened the default is cached as well, so the open is not tried again
// for the next pane. The bounds 2 and 16384 are the same ones TrackHeader_StoreWidth and
// TrackHeader_SetPaneWidth hold the width to.
LONG rememberedWidth()
{
    if (g_rememberedWidth < 0) {
        LONG width = TLHEADER_DEFAULTWIDTH;
        if (HYQMETRIC m = openSettings()) {
            width = YqGetMetricEx(m, TLSET_HEADERWIDTH, 2, 16384, TLHEADER_DEFAULTWIDTH);
            YqMetric_Close(m);
        }
        g_rememberedWidth = width;
    }
    return g_rememberedWidth;
}

// Null when the view has no tracks window, and also before TrackHeader_CreatePane has made the
// state or after it has destroyed it. Callers that can run at those times have to test the result.
tTRACKHEADERS* headersOf(tTRACKVIEW* v)
{
    tTRACKSWINDOW* w = Timeline_FromView(v);
    return w ? w->headers : nullptr;
}

inline LONG maxOf(LONG a, LONG b) { return a > b ? a : b; }
inline LONG minOf(LONG a, LONG b) { return a < b ? a : b; }
// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
inline double roundAway(double v) { return v < 0 ? -floor(-v + 0.5) : floor(v + 0.5); }

// Fills the metrics from the UI font and the skin. It does nothing while fixedMetrics is set, so
// metrics handed to TrackHeader_SetMetrics survive a skin change. The sample widths come from
// headerText, so the texts must be loaded before the first call.
void measure(tTRACKVIEW* v, tTRACKHEADERS* h)
{
    if (h->fixedMetrics)
        return;
    tHEADERMETRICS m{};
    HDC dc = GetDC(nullptr);
    // The font has to be in the DC before the metrics and the sample widths are taken. The
    // previous font goes back in before the DC is released.
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    m.cw = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 6;
    m.ch = tm.tmHeight > 0 ? tm.tmHeight : 13;
    auto width = [&](const char* s) {
        SIZE sz{};
        GetTextExtentPoint32A(dc, s, (int)strlen(s), &sz);
        return (LONG)sz.cx;
    };
    m.volumeSample = width(headerText(kTxtVolSample));
    m.fxSample = width(headerText(kTxtFxSample));
    m.rateSample = width(headerText(kTxtRateSample));
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    const tSKIN* skin = Frame_GetSkin();
    m.button = skin && skin->cxTrackButton > 0 ? skin->cxTrackButton : 16;
    m.sliderThumb = 14;
    m.scrubThumbW = m.normalThumbW = 12;
    m.scrubThumbH = m.normalThumbH = 14;
    m.grooveInset = 2;
    h->metrics = m;
    (void)v;
}

// Recomputes the flags that follow the track list and the mixer.
void recomputeFlags(tTRACKVIEW* v, tTRACKHEADERS* h)
{
    // Just the flags worked out below are cleared. The others, among them THF_LAYOUT and
    // THF_SCRUBPLAYS, pass through unchanged, so a pending layout request is not lost here.
    DWORD f = h->flags & ~(THF_ALLMINIMISED | THF_SAMEHEIGHT | THF_DEFAULTHEIGHT | THF_BUSBUTTON | THF_SURROUND |
                           THF_STEREO | THF_HASFX | THF_HASINPUTS);
    // All three start as true and are disproved track by track. Hidden tracks are skipped, so a
    // list with nothing but hidden tracks still counts as all minimised, while an empty list does
    // not. Without a visible audio track, same and defaultHeight stay true.
    bool allMin = trackCount(v) > 0, same = true, defaultHeight = true;
    LONG height = -1;
    for (LONG i = 0; i < trackCount(v); ++i) {
        YQTRACK* t = trackAt(v, i);
        if (Track_IsHidden(t))
            continue;
        if (!(t->fdwState & YQTS_MINIMISED))
            allMin = false;
        // Other media types count for the minimised test above but not for the height tests below.
        if (!isAudio(t))
            continue;
        // Each visible audio track is compared with the one before it; -1 marks that there is none
        // yet. With heights 80, 80 and 95 the third track clears same.
        if (height >= 0 && t->cvSize != height)
            same = false;
        height = t->cvSize;
        if (t->cvSize != kDefaultHeight)
            defaultHeight = false;
    }
    if (allMin)
        f |= THF_ALLMINIMISED;
    if (same)
        f |= THF_SAMEHEIGHT;
    if (defaultHeight)
        f |= THF_DEFAULTHEIGHT;
    MixLayout mix;
    if (mixLayout(&mix)) {
        if (mix.buses > 1)
            f |= THF_BUSBUTTON;
        if (mix.channels > 2)
            f |= THF_SURROUND;
        if (mix.channels == 2)
            f |= THF_STEREO;
        if (mix.effects > 0)
            f |= THF_HASFX;
    } else {
        // Without a usable mixer the pane acts as for a stereo mix: no bus button, no surround pan
        // and no effects.
        f |= THF_STEREO;
    }
    if (inputPortCount() > 0)
        f |= THF_HASINPUTS;
    h->flags = f;
    // Taken from the local f, which already holds the new stereo state. The count is part of the
    // layout key, so a change here makes the next TrackHeader_EnsureLayout rebuild the rows.
    h->sliderTargets = TrackHeader_CountSliderTargets((f & THF_STEREO) != 0);
}

void fillRect(HDC dc, const RECT& r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// DT_NOPREFIX makes an ampersand in a track name print as it is instead of underlining the next
// letter. The rectangle is copied because DrawTextA takes a writable one.
void drawTextIn(HDC dc, const RECT& r, const char* text, UINT format, COLORREF color)
{
    RECT box = r;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    DrawTextA(dc, text, -1, &box, format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// A header button: a raised box (sunken while pressed) with its glyph, or
// a letter where the skin has no glyph list.
void drawButton(tTRACKVIEW* v, tTRACKHEADERS* h, HDC dc, const RECT& r, DWORD code, LONG row, int glyph,
                const char* letter, bool lit, COLORREF litColor, bool open = false)
{
    if (isEmpty(r))
        return;
    // Held down by the mouse, or showing what it opened.
    const bool pressed = open || (h->state == 3 && h->heldCode == code && h->pressRow == row);
    RECT box = r;
    // The whole box moves by a pixel, and since the glyph or letter is placed from box, it moves
    // along with it.
    if (pressed)
        OffsetRect(&box, 1, 1);
    fillRect(dc, box, lit ? litColor : GetSysColor(COLOR_BTNFACE));
    DrawEdge(dc, &box, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    const tSKIN* skin = Frame_GetSkin();
    // A glyph of -1 fails this test, which is how the channel button gets its text drawn even when
    // the skin has a glyph list. An index past the end of the list falls back to the letter too.
    if (skin && skin->himlTrackButtons[0] && glyph >= 0 && glyph < skin->cTrackButtons) {
        const LONG gx = box.left + (box.right - box.left - skin->cxTrackButton) / 2;
        const LONG gy = box.top + (box.bottom - box.top - skin->cyTrackButton) / 2;
        ImageList_Draw(skin->himlTrackButtons[0], glyph, dc, gx, gy, ILD_TRANSPARENT);
        return;
    }
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
    drawTextIn(dc, box, letter, DT_CENTER, lit ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNTEXT));
    SelectObject(dc, old);
    (void)v;
}

// The masked state is compared as a whole, so a button is lit when the state is exactly its own,
// and at most one of the two is lit at a time. The lit glyph is the one after the unlit glyph: 0
// and 1 for mute, 2 and 3 for solo.
void drawMuteSolo(tTRACKVIEW* v, tTRACKHEADERS* h, HDC dc, const tHEADERCONTROLS& c, const YQTRACK* t, LONG row)
{
    const DWORD ms = t->fdwState & YQTS_MUTESOLO;
    drawButton(v, h, dc, c.mute, THHIT_MUTE, row, ms == YQTS_MUTE ? 1 : 0, "M", ms == YQTS_MUTE, RGB(200, 120, 0));
    drawButton(v, h, dc, c.solo, THHIT_SOLO, row, ms == YQTS_SOLO ? 3 : 2, "S", ms == YQTS_SOLO, RGB(0, 140, 0));
}

// Callback for MeterInst_Draw. The data value is 1 for a selected track, and the two colours match
// the row fill in TrackHeader_Paint, so the meter's background blends into its row.
void WINAPI meterBackground(void*, HDC dc, const RECT* band, int, LPARAM data)
{
    fillRect(dc, *band, data ? GetSysColor(COLOR_3DLIGHT) : GetSysColor(COLOR_BTNFACE));
}

// Draws what the last layout placed. A control that found no room has an empty rectangle and is
// passed over, so this method makes no decisions about space. A row whose controls could not be
// allocated is left as the bare background.
void paintAudioRow(tTRACKVIEW* v, tTRACKHEADERS* h, HDC dc, tHEADERROW& row, LONG index)
{
    tHEADERCONTROLS* c = row.controls;
    YQTRACK* t = row.track;
    if (!c)
        return;
    TrackHeader_DrawTrackLabel(v, t, dc, &c->number);
    if (!isEmpty(c->number) && Timeline_GetFocusTrack(v) == index) {
        RECT line{c->number.left, c->number.bottom - 3, c->number.right, c->number.bottom - 2};
        fillRect(dc, line, RGB(255, 255, 255));
    }
    // While the view has fixed rows, the maximise button shows glyph 21 and the minimise button
    // shows its plain glyph even for a minimised track.
    const bool anyMax = (v->flags & TVF_FIXEDROWS) != 0;
    drawButton(v, h, dc, c->minimise, THHIT_MINIMISE, index,
               (t->fdwState & YQTS_MINIMISED) && !anyMax ? 21 : 19, "_", false, 0);
    drawButton(v, h, dc, c->maximise, THHIT_MAXIMISE, index, anyMax ? 21 : 20, "+", false, 0);
    drawMuteSolo(v, h, dc, *c, t, index);
    drawButton(v, h, dc, c->arm, THHIT_ARM, index, isArmed(t) ? 5 : 4, "R", isArmed(t), RGB(200, 0, 0));
    if (!isEmpty(c->channel)) {
        char text[8];
        // An armed track shows its input and an unarmed one its output bus. Input 3 on the left
        // channel gives 3 and the first letter of the left channel's name; output 2 gives C. An
        // output outside 0 to 25 shows as A, which keeps the character within the alphabet.
        if (isArmed(t)) {
            const LONG mode = t->Audio.lSecond;
            // The input's number and the first letter of its channel's name.
            const char* side = mode == THIN_LEFT    ? headerText(kTxtInputLeft)
                               : mode == THIN_RIGHT ? headerText(kTxtInputRight)
                                                    : "";
            snprintf(text, sizeof text, "%ld%.1s", (long)t->Audio.ixIn, side);
        } else {
            snprintf(text, sizeof text, "%c", (char)('A' + (t->Audio.ixOut >= 0 && t->Audio.ixOut < 26 ? t->Audio.ixOut : 0)));
        }
        drawButton(v, h, dc, c->channel, THHIT_CHANNEL, index, -1, text, false, 0, (c->flags & THC_CHANNELMENU) != 0);
    }
    const bool hasPlugins = t->Audio.hChain && count(t->Audio.hChain) > 0;
    drawButton(v, h, dc, c->fx, THHIT_FX, index, hasPlugins ? 17 : 16, "fx", hasPlugins, RGB(0, 90, 180),
               (c->flags & THC_FXPRESSED) != 0);
    drawButton(v, h, dc, c->surround, THHIT_SURROUND, index, 10, "P", false, 0, (c->flags & THC_PANOPEN) != 0);
    if (!isEmpty(c->scribble)) {
        RECT box = c->scribble;
        fillRect(dc, box, GetSysColor(COLOR_WINDOW));
        DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
        InflateRect(&box, -3, 0);
        HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
        drawTextIn(dc, box, t->pszName ? t->pszName : "", DT_LEFT | DT_END_ELLIPSIS, GetSysColor(COLOR_WINDOWTEXT));
        SelectObject(dc, old);
    }
    // The fader serves two values: the record level while the track is armed and the volume
    // otherwise. Its label has to follow the same choice.
    const LONG faderCode = isArmed(t) ? THT_RECORD : THT_VOLUME;
    if (!isEmpty(c->faderLabel))
        drawControlText(dc, c->faderLabel, t, faderCode, false);
    if (c->faderInst && !isEmpty(c->fader)) {
        FaderInst_Draw(c->faderInst, dc);
        if (c->faderKind != 2)
            FaderInst_DrawThumb(c->faderInst, dc);
    }
    if (!isEmpty(c->sliderLabel))
        drawControlText(dc, c->sliderLabel, t, h->sliderTarget, h->sliderTargets >= 2);
    if (c->sliderInst && !isEmpty(c->slider))
        TrackbarInst_Draw(c->sliderInst, dc);
    if (c->meterInst && !isEmpty(c->meter)) {
        // Keeps the selection the meter was last drawn with in the control flags, next to the
        // background that is chosen from the same test.
        c->flags = isSelected(t) ? (c->flags | THC_SELECTED) : (c->flags & ~THC_SELECTED);
        MeterInst_Draw(c->meterInst, dc, meterBackground, isSelected(t) ? 1 : 0);
    }
}

// Places the controls of a video row: the number box and three buttons from the left, the others
// from the right, and the scribble strip on a line of its own if the row is tall enough. With ch
// 13 and button 16, unit is 22, and the strip needs a height of at least 62.
void layoutVideoRow(const tHEADERMETRICS& m, LONG L, LONG R, LONG T, LONG H, LONG column, tHEADERCONTROLS* c)
{
    tHEADERCONTROLS keep = *c;
    // Clears the members from number up to gangStart, so a control that is not placed below ends
    // up with an empty rectangle. This relies on the member order of tHEADERCONTROLS: whatever is
    // put between those two is wiped by each layout. The flags are put back afterwards.
    memset(reinterpret_cast<char*>(c) + offsetof(tHEADERCONTROLS, number), 0,
           offsetof(tHEADERCONTROLS, gangStart) - offsetof(tHEADERCONTROLS, number));
    c->flags = keep.flags;
    const LONG unit = maxOf(m.ch + 2, m.button) + 6;
    const LONG mg = maxOf(0, minOf(3, (H - unit) / 2));
    if (H < m.button + 3)
        return;
    const LONG g = maxOf(m.ch, 12) + 4;
    LONG x = L;
    RECT* first[4] = {&c->number, &c->minimise, &c->maximise, &c->collapse};
    for (int i = 0; i < 4; ++i) {
        const LONG w = i == 0 ? 4 * m.cw + 7 : g;
        RECT r{x, T + 1, x + w, T + 1 + g};
        // A box that would pass R is left empty and x stays where it was, so a narrower one later
        // in the list can still take the place.
        if (r.right <= R) {
            *first[i] = r;
            x = r.right;
        }
    }
    x += 6;
    const LONG s = maxOf(m.ch + 2, m.button) + 3;
    LONG rx = R;
    RECT* right[6] = {&c->solo, &c->mute, &c->arm, &c->channel, &c->fx, &c->surround};
    // The gap is applied after a button is placed and separates it from the next one to its left.
    // With R 300 and s 19, solo is at 281 to 300, mute at 262 to 281 and arm at 243 to 262;
    // channel then ends at 237, 6 pixels on.
    const LONG gaps[6] = {0, 0, 6, 6, 6, 0};
    for (int i = 0; i < 6; ++i) {
        RECT r{rx - s, T + mg, rx, T + mg + s};
        if (r.left >= x) {
            *right[i] = r;
            rx = r.left - gaps[i];
        }
    }
    if (H - 2 * unit >= m.ch + 5 && column >= 16) {
        const LONG top = T + unit + (unit - (m.ch + 3)) / 2;
        c->scribble = RECT{L + 5, top, R - 3, top + m.ch + 3};
    }
}

}  // namespace

// ---- Helpers shared by the header files ------------------------------------------

namespace timeline {

// Accepts a null view, for which the targets are worked out without a project.
std::vector<YQTRACK*> commandTargets(tTRACKVIEW* v, YQTRACK* track)
{
    return trackCommandTargets(v ? v->project : nullptr, track);
}

// Writes to out just on success, so after a false result the caller must not read it. A reported 0
// becomes 2 channels or 1 bus. The effect count is taken from the assignable FX nodes, not from
// the number GetLayout returns, and a negative count becomes 0.
bool mixLayout(MixLayout* out)
{
    IYQMixer* mixer = Engine_GetMixer();
    if (!mixer)
        return false;
    DWORD layout = 0, channels = 0, buses = 0, aux = 0, effects = 0;
    if (FAILED(mixer->GetLayout(&layout, &channels, &buses, &aux, &effects)))
        return false;
    out->key = (DWORD)Engine_GetMixerConfigKey(mixer);
    out->channels = channels ? channels : 2;
    out->buses = buses ? buses : 1;
    const LONG assignable = Engine_CountNodes(YQ_NODES_FX);
    out->effects = assignable > 0 ? (DWORD)assignable : 0;
    return true;
}

LONG inputPortCount()
{
    const LONG n = Engine_CountNodes(YQ_NODES_INPUT);
    return n > 0 ? n : 0;
}

// Invalidates the mixer node of the bus an audio track plays to; a track of another type stands
// for bus 0. Without a mixer there is nothing to do.
void refreshTrackBus(YQTRACK* t)
{
    if (IYQMixer* mixer = Engine_GetMixer())
        mixer->InvalidateNode(1, isAudio(t) ? t->Audio.ixOut : 0, 0, (DWORD)-1, (DWORD)-1);
}

void showFailure(HRESULT hr, int context)
{
    if (FAILED(hr) && hr != (HRESULT)0x8004E00C)
        MainFrame_ErrorBox(MB_ICONEXCLAMATION, context, hr, nullptr);
}

// Linear search by track pointer. A null state gives -1, so callers can pass on the result of
// headersOf untested.
LONG rowOf(tTRACKHEADERS* h, const YQTRACK* t)
{
    for (size_t i = 0; h && i < h->rows.size(); ++i)
        if (h->rows[i].track == t)
            return (LONG)i;
    return -1;
}

// Marks the layout as stale and asks for a repaint. The rows are not rebuilt here but at the next
// TrackHeader_EnsureLayout, so several changes in a row cost one layout.
void headersChanged(tTRACKVIEW* v)
{
    if (tTRACKHEADERS* h = headersOf(v))
        h->flags |= THF_LAYOUT;
    TrackView_InvalidateHitTest(v);
    invalidateHeaders(v);
}

}  // namespace timeline

// ---- The pane class --------------------------------------------------------------

namespace {

LRESULT headerFocus(tTRACKVIEW* v, tTVPANE* p, UINT message, WPARAM wParam, LPARAM lParam)
{
    return TrackHeader_OnKey(v, p, message, wParam, lParam);
}

}  // namespace

// The entries are matched by position, so they must stay in the member order of tTVPANECLASS. The
// seventh slot is left null: this pane supplies no handler for it.
const tTVPANECLASS TrackHeader_PaneClass = {
    TrackHeader_CreatePane, TrackHeader_Layout, TrackHeader_HitTest, TrackHeader_OnMouse, TrackHeader_Paint,
    TrackHeader_GetCursor,  nullptr,            headerFocus,         TrackHeader_Help,
};

tTRACKHEADERS* TrackHeader_State(tTRACKVIEW* view) { return headersOf(view); }

DWORD TrackHeader_GetFlags(tTRACKVIEW* view)
{
    tTRACKHEADERS* h = headersOf(view);
    return h ? h->flags : 0;
}

// Creates the state when destroy is 0 and frees it otherwise. Both ways can be repeated: a second
// create keeps the existing state, and destroying without a state succeeds. If the texts or the
// memory are missing, creation fails before w->headers is set.
BOOL TrackHeader_CreatePane(tTRACKVIEW* view, tTVPANE* pane, int destroy)
{
    tTRACKSWINDOW* w = Timeline_FromView(view);
    if (!w)
        return FALSE;
    if (!destroy) {
        if (w->headers)
            return TRUE;
        if (!loadHeaderTexts())
            return FALSE;
        tTRACKHEADERS* h = new (std::nothrow) tTRACKHEADERS;
        if (!h)
            return FALSE;
        w->headers = h;
        pane->data[0] = rememberedWidth();
        pane->paneFlags |= TVPANEF_FOCUSABLE;
        h->rate = 0.0;
        h->normalRate = 1.0;
        h->flags = (h->flags & ~0x400u) | THF_SCRUBPLAYS | THF_LAYOUT;
        h->sliderTarget = THT_PAN;
        // Needs the texts loaded above, because it measures the sample strings.
        measure(view, h);
        loadSwatches(h);
        return TRUE;
    }
    tTRACKHEADERS* h = w->headers;
    if (!h)
        return TRUE;
    // The controls hang off the rows and the rows belong to h, so they have to be destroyed before
    // h is deleted. Afterwards w->headers is cleared, and headersOf gives null from then on.
    for (tHEADERROW& row : h->rows)
        destroyControls(view, row);
    freeRateSliders(h);
    freeSwatches(h);
    delete h;
    w->headers = nullptr;
    return TRUE;
}

// Turns the stored width into the width on screen: the splitter is added and 100 pixels are left
// for the rest of the area. A stored 200 in an area of 250 gives 150; in an area of 90 the limit
// would be -10, so the collapsed width 8 is used.
LONG TrackHeader_PaneWidth(LONG storedWidth, LONG areaWidth)
{
    if (storedWidth < 2 || storedWidth > 0x7FFFFFF9)
        return kPaneCollapsed;
    LONG width = storedWidth + kSplitter;
    if (width > areaWidth - 100)
        width = areaWidth - 100;
    return width < kPaneCollapsed ? kPaneCollapsed : width;
}

// Takes the pane's share off the left of area and leaves the rest to what is laid out next. Of
// paneRect only the left and top are set; the right and bottom follow from paneWidth and
// paneHeight, as in TrackHeader_Paint.
void TrackHeader_Layout(tTRACKVIEW* view, tTVPANE* pane, RECT* area)
{
    pane->paneRect.left = area->left;
    pane->paneRect.top = area->top;
    pane->paneHeight = maxOf(0, area->bottom - area->top);
    pane->paneWidth = TrackHeader_PaneWidth(pane->data[0], area->right - area->left);
    area->left += pane->paneWidth;
    if (tTRACKHEADERS* h = headersOf(view))
        h->flags |= THF_LAYOUT;
}

void TrackHeader_SetColumnRect(tTRACKVIEW* view, const RECT* paneRect)
{
    if (tTRACKHEADERS* h = headersOf(view))
        h->column = RECT{paneRect->left, view->dataRect.top, paneRect->right - kSplitter, view->dataRect.bottom};
}

// Works the column out afresh from the pane on each call, replacing what TrackHeader_SetColumnRect
// stored. The result points into the header state, so it changes with the next call and ends with
// the state.
const RECT* TrackHeader_GetColumnRect(tTRACKVIEW* view)
{
    tTRACKHEADERS* h = headersOf(view);
    if (!h)
        return nullptr;
    const RECT& p = view->pane1.paneRect;
    h->column = RECT{p.left, view->dataRect.top, p.left + view->pane1.paneWidth - kSplitter, view->dataRect.bottom};
    return &h->column;
}

// Writes the width to the settings, where later runs find it. A width outside 2 to 16384 is
// ignored, whereas TrackHeader_SetPaneWidth clamps it and keeps it in memory without touching the
// settings.
void TrackHeader_StoreWidth(LONG width)
{
    if (width < 2 || width > 16384)
        return;
    g_rememberedWidth = width;
    if (HYQMETRIC m = openSettings()) {
        YqSetMetric(m, TLSET_HEADERWIDTH, (DWORD)width);
        YqMetric_Close(m);
    }
}

void TrackHeader_SetPaneWidth(tTRACKVIEW* view, LONG width, BOOL dragging)
{
    // The live-scroll flag stays set from one drag step to the next, so a drag has to end with a
    // call where dragging is FALSE.
    view->flags = dragging ? (view->flags | TVF_LIVESCROLL) : (view->flags & ~TVF_LIVESCROLL);
    width = width < 2 ? 2 : (width > 16384 ? 16384 : width);
    // TrackHeader_Layout reads the width from data[0], so it must be stored before the relayout
    // below.
    view->pane1.data[0] = width;
    g_rememberedWidth = width;
    TrackView_Relayout(view);
    TrackView_Invalidate(view, 0x1400);
    if (tTRACKHEADERS* h = headersOf(view))
        h->flags |= THF_LAYOUT;
}

void TrackHeader_SetTrackHeight(tTRACKVIEW* view, YQTRACK* track, double factor, LONG height, BOOL dragging)
{
    if (!track)
        return;
    view->flags = dragging ? (view->flags | TVF_LIVESCROLL) : (view->flags & ~TVF_LIVESCROLL);
    // A negative height asks for factor, in pixels, to be converted to track height units. With
    // factor 50, vSpan 1200 and dataHeight 600 that is 100, before the limits are applied. With no
    // data height the negative value stays and is raised to kMinHeight.
    if (height < 0 && view->dataHeight > 0)
        height = (LONG)roundAway(factor * view->vSpan / view->dataHeight);
    height = height < kMinHeight ? kMinHeight : (height > kMaxHeight ? kMaxHeight : height);
    // Drag steps that change nothing are dropped. The closing call goes on even with the same
    // height, so the project change is still reported when the drag ends.
    if (height == track->cvSize && dragging)
        return;
    track->cvSize = height;
    TrackView_InvalidateHitTest(view);
    projectChanged(view, YQPR_TRACKNAME);
    headersChanged(view);
}

// Given metrics are copied and pinned, and measure leaves them alone from then on. Null unpins
// them and measures again; fixedMetrics has to be cleared first, or measure would return at once.
void TrackHeader_SetMetrics(tTRACKVIEW* view, const tHEADERMETRICS* metrics)
{
    tTRACKHEADERS* h = headersOf(view);
    if (!h)
        return;
    h->fixedMetrics = metrics != nullptr;
    if (metrics)
        h->metrics = *metrics;
    else
        measure(view, h);
    h->flags |= THF_LAYOUT;
}

void TrackHeader_LoadSkin(tTRACKVIEW* view)
{
    if (tTRACKHEADERS* h = headersOf(view)) {
        measure(view, h);
        // The metrics are not part of the layout key, so a change to them has to be flagged
        // explicitly or the old geometry would be kept.
        h->flags |= THF_LAYOUT;
    }
    invalidateHeaders(view);
}

// ---- The rows ----------------------------------------------------------------------

void TrackHeader_LayoutAudioRow(const tHEADERMETRICS* mp, const tHEADERROWINPUT* in, tHEADERCONTROLS* c)
{
    const tHEADERMETRICS& m = *mp;
    const LONG L = in->left, R = in->right, T = in->top, H = in->height;
    memset(reinterpret_cast<char*>(c) + offsetof(tHEADERCONTROLS, number), 0,
           offsetof(tHEADERCONTROLS, gangStart) - offsetof(tHEADERCONTROLS, number));
    // The height of one line of controls. With ch 13 and button 16 it is 22. The following
    // examples use these two values and a cw of 6.
    const LONG unit = maxOf(m.ch + 2, m.button) + 6;
    const LONG mg = maxOf(0, minOf(3, (H - unit) / 2));  // never above the row
    const LONG lines = (H - 4) / unit;
    // A compact row has no room for a second line, so its fader goes on the first. With unit 22, a
    // height of 40 is compact and 41 is not.
    const bool compact = H + 3 < 2 * unit;
    // Everything was cleared above, so a row this low ends up with no controls at all.
    if (H < m.button + 3)
        return;
    // The first line: number box, minimise and maximise.
    const LONG g = maxOf(m.ch, 12) + 4;
    LONG x = L;
    RECT* first[3] = {&c->number, &c->minimise, &c->maximise};
    for (int i = 0; i < 3; ++i) {
        const LONG w = i == 0 ? 4 * m.cw + 7 : g;
        RECT r{x, T + 1, x + w, T + 1 + g};
        if (r.right <= R) {
            *first[i] = r;
            x = r.right;
        }
    }
    x += 6;
    // Compact rows: the fader on the first line.
    if (compact)
        c->fader = RECT{x, T + 4, minOf(x + 100, maxOf(x, R - 2 * (m.button + 3) - 6)), T + 18};
    // From the right: solo, mute, arm and the channel button.
    const LONG s = unit - 3;
    LONG rx = R;
    // Places a button at the right edge rx and moves rx to its left side. A button that would
    // cross x, the end of the left group, stays empty and leaves rx alone. The order of the calls
    // is therefore the priority: solo, mute, arm, then channel.
    auto placeRight = [&](RECT* r, LONG w) {
        RECT b{rx - w, T + mg, rx, T + mg + s};
        if (b.left >= x) {
            *r = b;
            rx = b.left;
        }
    };
    placeRight(&c->solo, s);
    placeRight(&c->mute, s);
    if (in->paneFlags & THF_HASINPUTS)
        placeRight(&c->arm, s);
    // The channel button chooses an output bus or, on an armed track, an input, so it needs
    // something to choose from. An armed input of 10 or more gets one character width extra for
    // its second digit.
    if ((in->paneFlags & THF_BUSBUTTON) || ((in->paneFlags & THF_HASINPUTS) && in->armed))
        placeRight(&c->channel, s + (in->armed && in->inputPort >= 10 ? m.cw : 0));
    rx -= 6;
    // Kept before placeLeft moves rx on, since the scribble strip is first measured against the
    // right-hand group alone.
    const LONG rightButtons = rx;
    // The scribble strip.
    if (H - 2 * unit >= m.ch + 8 && in->columnWidth >= 16) {
        // The strip gets a line of its own from a height of 65 on. In lower rows the next branch
        // puts it on the first line, if at least three button widths are free there.
        const LONG top = T + unit + (unit - (m.ch + 3)) / 2;
        c->scribble = RECT{L + 5, top, R - 3, top + m.ch + 3};
    } else if (!compact && rightButtons - 8 - x >= 3 * s) {
        const LONG top = T + 1 + (g - (m.ch + 3)) / 2;
        c->scribble = RECT{x, top, rightButtons - 8, top + m.ch + 3};
    }
    // Leftwards from the gap: surround pan, then track FX.
    auto placeLeft = [&](RECT* r) {
        RECT b{rx - s, T + mg, rx, T + mg + s};
        if (b.left >= x) {
            *r = b;
            rx = b.left;
        }
    };
    if ((in->paneFlags & THF_SURROUND) && !in->armed)
        placeLeft(&c->surround);
    placeLeft(&c->fx);
    // A compact row's fader reaches to 6 pixels short of the track-FX
    // button, and never under any of the buttons on its right.
    if (compact && !isEmpty(c->fx) && c->fx.left - 6 > c->fader.right)
        c->fader.right = c->fx.left - 6;
    // Runs even if the track-FX button found no place. The maxOf keeps the right edge from passing
    // the left one, so the rectangle becomes empty instead of inverted.
    if (compact && c->fader.right > rx - 6)
        c->fader.right = maxOf(c->fader.left, rx - 6);
    // A strip on the first line was sized before the track-FX button was placed, so it is cut back
    // to 8 pixels short of it. A strip on its own line starts at T + unit or lower and is not
    // affected.
    if (!isEmpty(c->scribble) && c->scribble.top < T + unit && !isEmpty(c->fx) && c->scribble.right > c->fx.left - 8)
        c->scribble.right = c->fx.left - 8;
    const LONG Vw = m.volumeSample;
    if (compact) {
        const LONG labelWidth = m.cw / 4 + Vw;
        if (!isEmpty(c->fader) && labelWidth + m.cw + 100 < c->fader.right - c->fader.left) {
            c->faderLabel = RECT{c->fader.left, c->fader.top, c->fader.left + labelWidth, c->fader.bottom};
            c->fader.left = c->faderLabel.right + 1;
            const LONG formerRight = c->fader.right;
            if (m.fxSample + 2 * m.cw + 200 < formerRight - c->fader.left) {
                // Splits the remaining width evenly between fader and slider after taking off the
                // label and the gaps. With fxSample 60 and a fader from 152 to 500, the fader
                // becomes 152 to 288, the label 294 to 362 and the slider 363 to 500.
                c->fader.right = c->fader.left + (formerRight - c->fader.left - m.fxSample - 8 - 7) / 2;
                c->sliderLabel = RECT{c->fader.right + 6, c->fader.top, c->fader.right + 6 + m.fxSample + 8, c->fader.bottom};
                c->slider = RECT{c->sliderLabel.right + 1, c->fader.top, formerRight, c->fader.bottom};
            }
        }
    } else {
        const LONG Fw = m.fxSample + (in->sliderTargets > 1 ? m.ch : 0);
        // The fader's line follows the first line, or the scribble strip's
        // line when the strip has one of its own.
        const bool scribbleLine = !isEmpty(c->scribble) && c->scribble.top >= T + 1 + g;
        const LONG base = scribbleLine ? c->scribble.bottom : T + 1 + g;
        const LONG lineStep = maxOf(m.ch + 5, 14);
        // The bottom of the fader's line. In a row of height 92 at T 0, the strip ends at 41 and
        // lineStep is 18, so y is 60 and the label spans 42 to 60. With fewer than three lines the
        // fader sits 3 pixels above the row's end instead.
        const LONG y = lines >= 3 ? minOf(base + lineStep + 1, T + H - 3) : T + H - 3;
        c->faderLabel = RECT{L + 2, maxOf(y - m.ch - 5, maxOf(T + 5, base)), L + 2 + Vw + m.cw, y};
        const LONG faderBottom = c->faderLabel.bottom - (m.ch - 9) / 2;
        c->fader = RECT{c->faderLabel.right + 1, faderBottom - 14, R - 1, faderBottom};
        LONG sliderLeft, lineBottom;
        if (lines < 4) {
            const LONG spare = R - L - 6 * m.cw - Vw - Fw;
            // Under four lines the slider shares the fader's line, if more than 100 pixels are
            // spare. With L 0, R 300, Vw 50 and Fw 60, spare is 154 and split 151: the fader ends
            // at 150 and the slider's label starts at 157. Otherwise split is R, which puts
            // sliderLeft past R and skips the slider.
            const LONG split = (in->paneFlags & (THF_STEREO | THF_HASFX)) && spare > 100 ? R - 2 * m.cw - spare / 2 - Fw : R;
            c->fader.right = split - 1;
            sliderLeft = split + m.cw;
            lineBottom = y;
        } else {
            sliderLeft = L + 2;
            lineBottom = y + lineStep + 5;
        }
        if (sliderLeft < R) {
            c->sliderLabel = RECT{sliderLeft, maxOf(lineBottom - m.ch - 5, T + 5), minOf(R, sliderLeft + Fw + 8), lineBottom};
            const LONG thumb = m.sliderThumb > 0 ? m.sliderThumb : 14;
            const LONG bottom = lineBottom - (m.ch - thumb + 5) / 2;
            if (c->sliderLabel.right + 1 < R)
                c->slider = RECT{c->sliderLabel.right + 1, bottom - thumb, R, bottom};
        }
        // A slider line that falls below the row is dropped, label included, rather than cut off.
        if (lineBottom > T + H)
            c->sliderLabel = c->slider = RECT{0, 0, 0, 0};
    }
    // An armed track: the meter in the fader's place, the fader in the slider's.
    if (in->armed) {
        RECT span = c->faderLabel;
        UnionRect(&span, &c->faderLabel, &c->fader);
        if (!isEmpty(span))
            c->meter = RECT{span.left + 5, span.top + 1, span.right - 5, span.bottom - 2};
        // The slider's place was worked out above for this exchange as well, so it must be placed
        // before. If the row had no room for a slider, the armed track's fader is empty too and is
        // not painted, while the meter still shows.
        c->faderLabel = c->sliderLabel;
        c->fader = c->slider;
        c->sliderLabel = c->slider = RECT{0, 0, 0, 0};
    }
}

namespace {

// A digest of everything the rows' geometry is made from: the view's
// vertical mapping and areas, the header column and, per track, its
// identity, height, state and media type.
unsigned long long layoutKeyOf(tTRACKVIEW* v, const tTRACKHEADERS* h)
{
    unsigned long long k = 1469598103934665603ull;
    // Xor followed by a multiplication makes the order of the values count, so two tracks trading
    // places give another key. The casts through ULONG keep negative numbers at 32 bits.
    auto mix = [&](unsigned long long x) {
        k ^= x;
        k *= 1099511628211ull;
    };
    mix((unsigned long long)(ULONG)v->vScroll);
    mix((unsigned long long)(ULONG)v->vSpan);
    mix((unsigned long long)(ULONG)v->vScaleHeight);
    mix((unsigned long long)(ULONG)v->firstRow);
    mix(v->flags & TVF_FIXEDROWS);
    mix((unsigned long long)(ULONG)v->dataRect.left);
    mix((unsigned long long)(ULONG)v->dataRect.top);
    mix((unsigned long long)(ULONG)v->dataRect.right);
    mix((unsigned long long)(ULONG)v->dataRect.bottom);
    mix((unsigned long long)(ULONG)v->pane1.paneRect.left);
    mix((unsigned long long)(ULONG)v->pane1.paneWidth);
    // Just the flags that change which controls are placed are mixed in. THF_LAYOUT stays out, as
    // it is set and cleared independently of the geometry. Any new input to the row layout must be
    // added to this digest or be flagged with THF_LAYOUT; otherwise rows keep their old places.
    mix((unsigned long long)h->flags & (THF_BUSBUTTON | THF_SURROUND | THF_STEREO | THF_HASFX | THF_HASINPUTS));
    mix((unsigned long long)(ULONG)h->sliderTargets);
    const LONG n = trackCount(v);
    mix((unsigned long long)(ULONG)n);
    for (LONG i = 0; i < n; ++i) {
        const YQTRACK* t = trackAt(v, i);
        mix((unsigned long long)(ULONG_PTR)t);
        mix((unsigned long long)(ULONG)t->cvSize);
        mix((unsigned long long)t->fdwState);
        mix((unsigned long long)(ULONG)t->eMediaType);
        mix(isAudio(t) ? (unsigned long long)(ULONG)t->Audio.ixIn : 0);
    }
    return k;
}

}  // namespace

// Call this before using row rectangles. It returns TRUE if the rows were laid out anew and FALSE
// if they still hold or there is no state. The cheap tests come first, so the digest over all
// tracks is computed just when the flag and the row count raise no doubt.
BOOL TrackHeader_EnsureLayout(tTRACKVIEW* view)
{
    tTRACKHEADERS* h = headersOf(view);
    if (!h)
        return FALSE;
    if (tTRACKSWINDOW* w = Timeline_FromView(view)) {
        // The owner's mark: the row layout is stale.
        if (w->headerMode & 1) {
            w->headerMode &= ~1u;
            h->flags |= THF_LAYOUT;
        }
    }
    if (!(h->flags & THF_LAYOUT) && h->rows.size() == (size_t)trackCount(view) && h->layoutKey == layoutKeyOf(view, h))
        return FALSE;
    TrackHeader_LayoutRows(view);
    return TRUE;
}

// Rebuilds the row list in two passes: the first carries each track's controls over from the old
// list, the second finds the row's pixels, creates missing controls and places them. Slider
// positions and open instances thus survive reordering, since controls follow the track pointer,
// not the index.
void TrackHeader_LayoutRows(tTRACKVIEW* view)
{
    tTRACKHEADERS* h = headersOf(view);
    if (!h)
        return;
    const RECT& col = *TrackHeader_GetColumnRect(view);
    recomputeFlags(view, h);
    // The rows follow the track list; a track's controls go with it.
    std::vector<tHEADERROW> old;
    old.swap(h->rows);
    const LONG n = trackCount(view);
    h->rows.resize((size_t)n);
    for (LONG i = 0; i < n; ++i) {
        tHEADERROW& row = h->rows[(size_t)i];
        row = tHEADERROW{};
        row.track = trackAt(view, i);
        for (tHEADERROW& o : old)
            if (o.track == row.track && o.controls) {
                row.controls = o.controls;
                row.refreshRecordFader = o.refreshRecordFader;
                // Hands over ownership. Without this, the loop below would destroy controls that a
                // new row now uses.
                o.controls = nullptr;
            }
    }
    for (tHEADERROW& o : old)
        destroyControls(view, o);
    for (LONG i = 0; i < n; ++i) {
        tHEADERROW& row = h->rows[(size_t)i];
        YQTRACK* t = row.track;
        LONG top = 0, bottom = 0;
        // Hidden tracks and rows without pixels keep their controls but have an empty rectangle
        // and stay invisible, so showing them again needs no new instances.
        if (Track_IsHidden(t) || !Timeline_GetRowPixels(view, i, &top, &bottom))
            continue;
        row.rect = RECT{col.left, top, col.right, bottom};
        // A row that is partly inside the column counts as visible. In a column from 20 to 420, a
        // row at 400 to 460 is visible and one at 420 to 480 is not.
        row.visible = bottom > col.top && top < col.bottom;
        // Controls are made for one media type; after a change they are thrown away, and the next
        // block creates new ones.
        if (row.controls && row.controls->mediaType != t->eMediaType)
            destroyControls(view, row);
        if (!row.controls) {
            // Zeroed memory gives null instances and empty rectangles, which the tests below and
            // the painting rely on. If the allocation fails, the row stays without controls until
            // a later layout tries again.
            row.controls = static_cast<tHEADERCONTROLS*>(calloc(1, sizeof(tHEADERCONTROLS)));
            if (!row.controls)
                continue;
            row.controls->mediaType = t->eMediaType;
            row.controls->sliderTarget = h->sliderTarget;
            if (isAudio(t))
                createAudioControls(view, h, row, i);
        }
        tHEADERCONTROLS* c = row.controls;
        if (isAudio(t)) {
            tHEADERROWINPUT in{col.left, col.right, top, bottom - top, h->flags, isArmed(t), t->Audio.ixIn,
                               h->sliderTargets, col.right - col.left};
            TrackHeader_LayoutAudioRow(&h->metrics, &in, c);
            if (c->faderInst) {
                // The id carries the row index, which may have changed since the instance was
                // made. An empty rectangle is not passed on: the instance keeps its last place,
                // and the painting leaves it out.
                FaderInst_SetId(c->faderInst, (int)i);
                if (!isEmpty(c->fader))
                    FaderInst_Move(c->faderInst, &c->fader);
            }
            if (c->sliderInst) {
                TrackbarInst_SetId(c->sliderInst, (int)i);
                if (!isEmpty(c->slider))
                    TrackbarInst_Move(c->sliderInst, &c->slider);
            }
            // The meter is made when an armed row first has room for it. It is kept after
            // disarming; the layout then leaves its rectangle empty, so it is not drawn and is
            // ready for the next time.
            if (isArmed(t) && !c->meterInst && !isEmpty(c->meter)) {
                c->meterInst = calloc(1, (size_t)MeterInst_GetSize());
                if (c->meterInst && MeterInst_Init(c->meterInst, 0x4081001C, &c->meter, view->hwnd, (int)i)) {
                    MeterInst_Message(c->meterInst, YQMM_SETCHANNELS, 0x10000, 2);
                    MeterInst_Message(c->meterInst, YQMM_SETRANGE, 0x10000, 0x8000);
                    MeterInst_Message(c->meterInst, 1551, 0, 8192);
                } else {
                    free(c->meterInst);
                    c->meterInst = nullptr;
                }
            }
            if (c->meterInst && !isEmpty(c->meter))
                MeterInst_Move(c->meterInst, &c->meter);
        } else if (isVideo(t)) {
            layoutVideoRow(h->metrics, col.left, col.right, top, bottom - top, col.right - col.left, c);
        }
    }
    h->firstRow = view->firstRow;
    h->flags &= ~THF_LAYOUT;
    // Taken last, when recomputeFlags has run, so that it matches the key TrackHeader_EnsureLayout
    // computes if nothing changes in between.
    h->layoutKey = layoutKeyOf(view, h);
}

LONG TrackHeader_RowCount(tTRACKVIEW* view)
{
    tTRACKHEADERS* h = headersOf(view);
    return h ? (LONG)h->rows.size() : 0;
}

// Null for an index outside the list. The pointer goes stale with the next TrackHeader_LayoutRows,
// which builds a new row list.
tHEADERROW* TrackHeader_Row(tTRACKVIEW* view, LONG index)
{
    tTRACKHEADERS* h = headersOf(view);
    return h && index >= 0 && index < (LONG)h->rows.size() ? &h->rows[(size_t)index] : nullptr;
}

// Null for a track without a row or a row without controls. The controls are allocated apart from
// the rows, so this pointer outlives a layout as long as the track stays in the list with the same
// media type.
tHEADERCONTROLS* TrackHeader_GetControls(tTRACKVIEW* view, YQTRACK* track)
{
    tTRACKHEADERS* h = headersOf(view);
    const LONG i = rowOf(h, track);
    return i >= 0 ? h->rows[(size_t)i].controls : nullptr;
}

// ---- Painting ---------------------------------------------------------------------

void TrackHeader_DrawTrackLabel(tTRACKVIEW* view, YQTRACK* track, HDC dc, const RECT* rect)
{
    if (!track || !rect || isEmpty(*rect))
        return;
    RECT box = *rect;
    TrackHeader_DrawSwatch(view, dc, track->ixColor, &box);
    char text[16];
    snprintf(text, sizeof text, "%ld", (long)track->nNumber);
    RECT t{box.left, box.top + 1, box.right - 3, box.bottom};
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextA(dc, text, -1, &t, DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DrawEdge(dc, &box, BDR_RAISEDINNER, BF_BOTTOM);
}

// Paints the time into the box the last TrackHeader_Paint left in timeBox. With a null dc it draws
// straight to the view's window, for updates between paints, and then has to release the DC it
// took.
void TrackHeader_DrawTimeDisplay(tTRACKVIEW* view, HDC dc)
{
    tTRACKHEADERS* h = headersOf(view);
    if (!h || isEmpty(h->timeBox) || !TimeDisplay_IsInCorner())
        return;
    RECT box = h->timeBox;
    HDC own = nullptr;
    if (!dc) {
        if (!view->hwnd)
            return;
        dc = own = GetDC(view->hwnd);
        if (!dc)
            return;
    }
    RECT edge = box;
    InflateRect(&edge, 1, 1);
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    const LONG w = box.right - box.left, hgt = box.bottom - box.top;
    // The bitmap is used just for drawing outside a paint and for boxes higher than 24 pixels. If
    // either object cannot be created, the display is painted directly.
    HDC memory = own && hgt > 24 ? CreateCompatibleDC(dc) : nullptr;
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, w, hgt) : nullptr;
    if (memory && bitmap) {
        // Drawn aside and copied in one blit, so that a running time does
        // not flicker; the display keeps the box's own coordinates.
        HGDIOBJ old = SelectObject(memory, bitmap);
        // With a box at 12, 2 the origin becomes -12, -2, so what is drawn at 12, 2 lands on pixel
        // 0, 0 of the bitmap. The origin must be reset before the blit, whose source starts at 0,
        // 0.
        SetViewportOrgEx(memory, -box.left, -box.top, nullptr);
        TimeDisplay_PaintInCorner(memory, &box);
        SetViewportOrgEx(memory, 0, 0, nullptr);
        BitBlt(dc, box.left, box.top, w, hgt, memory, 0, 0, SRCCOPY);
        // The bitmap must be out of the memory DC before it can be deleted below.
        SelectObject(memory, old);
    } else {
        TimeDisplay_PaintInCorner(dc, &box);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    if (own)
        ReleaseDC(view->hwnd, own);
}

// Without a state this gives a static empty rectangle, so callers need no null test.
const RECT* TrackHeader_GetTimeDisplayRect(tTRACKVIEW* view)
{
    static const RECT kNone{};
    tTRACKHEADERS* h = headersOf(view);
    return h ? &h->timeBox : &kNone;
}

void TrackHeader_Paint(tTRACKVIEW* view, tTVPANE* pane, HDC dc, const RECT* clip)
{
    tTRACKHEADERS* h = headersOf(view);
    if (!h || pane->paneWidth <= 0 || pane->paneHeight <= 0)
        return;
    const RECT pr{pane->paneRect.left, pane->paneRect.top, pane->paneRect.left + pane->paneWidth,
                  pane->paneRect.top + pane->paneHeight};
    const COLORREF background = GetSysColor(COLOR_APPWORKSPACE);
    fillRect(dc, pr, background);
    RECT edge{pr.right - 1, pr.top, pr.right, pr.bottom};
    fillRect(dc, edge, GetSysColor(COLOR_WINDOWFRAME));
    // The corner box, with the time display while it has no window.
    h->corner = RECT{pr.left, pr.top, pr.right - 1, view->dataRect.top};
    // Emptied at each paint, so TrackHeader_DrawTimeDisplay does nothing until a box is placed
    // again below.
    h->timeBox = RECT{};
    if (!isEmpty(h->corner)) {
        fillRect(dc, h->corner, GetSysColor(COLOR_BTNFACE));
        RECT c = h->corner;
        DrawEdge(dc, &c, BDR_RAISEDOUTER, BF_TOPLEFT);
        if (TimeDisplay_IsInCorner()) {
            RECT box = h->corner;
            // Leaves room on the left for the gripper. With the corner starting at 0 the box
            // starts at 12, and bars 3 pixels wide are drawn at 4 and 8.
            InflateRect(&box, -4, -2);
            box.left += 8;
            if (!isEmpty(box)) {
                h->timeBox = box;
                // The gripper the display is torn off by.
                for (LONG x = h->corner.left + 4; x < box.left - 2; x += 4) {
                    RECT bar{x, box.top, x + 3, box.bottom};
                    DrawEdge(dc, &bar, BDR_RAISEDINNER, BF_RECT);
                }
                TrackHeader_DrawTimeDisplay(view, dc);
            }
        }
    }
    // Must come before the rate strip and TrackHeader_EnsureLayout: the flags and the slider
    // target count go into the layout key, so a change in the mixer is picked up in this same
    // paint.
    recomputeFlags(view, h);
    // The transport strip below the rows.
    h->transport = RECT{pr.left, view->dataRect.bottom, pr.right - 1, pr.bottom};
    if (!isEmpty(h->transport)) {
        fillRect(dc, h->transport, GetSysColor(COLOR_BTNFACE));
        layoutRateStrip(view, h, dc);
        paintRateStrip(view, h, dc);
    }
    TrackHeader_EnsureLayout(view);
    const RECT col = *TrackHeader_GetColumnRect(view);
    if (isEmpty(col))
        return;
    const int saved = SaveDC(dc);
    // Keeps rows that are scrolled partly out of the column from painting over the corner box and
    // the transport strip. RestoreDC at the end removes the clipping again.
    IntersectClipRect(dc, col.left, col.top, col.right + 1, col.bottom);
    for (size_t i = 0; i < h->rows.size(); ++i) {
        tHEADERROW& row = h->rows[i];
        if (!row.visible || isEmpty(row.rect))
            continue;
        RECT r{col.left, row.rect.top, col.right + 1, row.rect.bottom - 1};
        RECT overlap;
        // A null clip paints every visible row.
        if (clip && !IntersectRect(&overlap, &r, clip))
            continue;
        const bool selected = isSelected(row.track);
        fillRect(dc, r, selected ? GetSysColor(COLOR_3DLIGHT) : GetSysColor(COLOR_BTNFACE));
        RECT below{r.left, r.bottom, r.right, r.bottom + 1};
        fillRect(dc, below, GetSysColor(COLOR_BTNFACE));
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        if (selected) {
            RECT frame = r;
            InflateRect(&frame, -1, -1);
            HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FrameRect(dc, &frame, b);
            InflateRect(&frame, -1, -1);
            FrameRect(dc, &frame, b);
            DeleteObject(b);
        }
        if (isAudio(row.track)) {
            if (row.refreshRecordFader) {
                // Cleared before the call, so one request leads to one refresh. It happens here,
                // ahead of paintAudioRow, so that the fader is drawn with its new value.
                row.refreshRecordFader = FALSE;
                TrackHeader_RefreshRecordFader(view, row.track);
            }
            paintAudioRow(view, h, dc, row, (LONG)i);
        } else if (row.controls) {
            tHEADERCONTROLS* c = row.controls;
            TrackHeader_DrawTrackLabel(view, row.track, dc, &c->number);
            drawButton(view, h, dc, c->minimise, THHIT_MINIMISE, (LONG)i, 22, "_", false, 0);
            drawButton(view, h, dc, c->maximise, THHIT_MAXIMISE, (LONG)i, 23, "+", false, 0);
            drawButton(view, h, dc, c->collapse, THHIT_COLLAPSE, (LONG)i,
                       (row.track->fdwState & YQTS_EXPANDED) ? 25 : 24, "v", false, 0);
            drawMuteSolo(view, h, dc, *c, row.track, (LONG)i);
        }
        // A row that runs on below the column gets a dark line on the column's last pixel row, as
        // its own lower edge is clipped away.
        if (row.rect.bottom > col.bottom) {
            RECT cut{r.left, col.bottom - 1, r.right, col.bottom};
            fillRect(dc, cut, GetSysColor(COLOR_3DSHADOW));
        }
    }
    RestoreDC(dc, saved);
}
