// mixerstrip.cpp - the mixer's strip list: levels as fader values, the
// rebuild of the strips from the engine's current mixer, the strip under a
// point, scrolling a strip into view, and laying out and painting strips.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "mixerview.h"
#include "talun/viewservices.h"

namespace mixer {

LONG GainToValue(double gain)
{
    if (gain == 1.0)
        return 0;
    // Written as a negation so that NaN goes to the floor too, along with zero and negative gains.
    if (!(gain > 0.0))
        return kLevelFloor;
    double v = 200.0 * log10(gain);
    v += gain <= 1.0 ? -0.1 : 0.1;
    return (LONG)v;  // toward zero
}

// The inverse of GainToValue: 0.005 is 1/200, so -60 gives about 0.501 and 60 about 1.995. Zero
// gives exactly 1.0, and the floor or anything below it gives silence, not a very small gain.
double ValueToGain(LONG value)
{
    if (value == 0)
        return 1.0;
    if (value <= kLevelFloor)
        return 0.0;
    return pow(10.0, value * 0.005);
}

namespace {

// Reads a property as a LONG. The fallback is returned without a node or when the node refuses.
LONG nodeLong(IMixerNode* node, DWORD id, LONG fallback)
{
    LONGLONG v = 0;  // a 64-bit cell holds every property
    return node && SUCCEEDED(node->GetProperty(id, &v)) ? (LONG)v : fallback;
}

// Size of one storage slot: the larger of a fader and a meter, so that either fits, rounded up to
// a multiple of 16. A size of 100 becomes 112.
int instanceSize()
{
    const int f = FaderInst_GetSize(), m = MeterInst_GetSize();
    const int s = f > m ? f : m;
    return (s + 15) & ~15;
}

// Makes a zeroed strip, so its node and controls start as null and its state as 0. The block
// behind storage has four slots in which the faders and meters are built later. Null when either
// allocation fails, with nothing left behind.
tMIXERSTRIP* newStrip(LONG kind)
{
    tMIXERSTRIP* s = static_cast<tMIXERSTRIP*>(calloc(1, sizeof(tMIXERSTRIP)));
    if (!s)
        return nullptr;
    s->storage = static_cast<BYTE*>(calloc(4, (size_t)instanceSize()));
    if (!s->storage) {
        free(s);
        return nullptr;
    }
    s->cbSize = sizeof(tMIXERSTRIP);
    s->kind = kind;
    return s;
}

// Frees memory alone. Controls live inside storage, so ReleaseStrip must have ended them and
// released the node first.
void freeStrip(tMIXERSTRIP* s)
{
    if (s) {
        free(s->storage);
        free(s);
    }
}

// Slot 0 holds the fader, 1 the meter, 2 the input fader and 3 the input meter;
// LayoutAndPaintStrip assigns them.
BYTE* slot(tMIXERSTRIP* s, int i) { return s->storage + (size_t)i * (size_t)instanceSize(); }

int textWidth(HDC dc, LPCSTR text, int font)
{
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(font));
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    SelectObject(dc, old);
    return size.cx;
}

int fontHeight(HDC dc, int font)
{
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(font));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    return tm.tmHeight;
}

// An empty rectangle is how the layout marks a part that a strip does not show, so painting asks
// this before it draws the part.
bool hasArea(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

// Gives the first two channel levels, from the node's second set for the input side. Eight cells
// are handed to the node, preset to 1.0, so without a node the pair is unity gain.
void levelsOf(IMixerNode* node, double* pair, bool input)
{
    double v[8] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    if (node)
        input ? node->GetChannelLevelsB(v) : node->GetChannelLevels(v);
    pair[0] = v[0];
    pair[1] = v[1];
}

// The output buffer must have room for 48 characters, as that length is fixed here. Without a node
// the text is empty.
void readText(IMixerNode* node, char* out, bool label)
{
    char text[260] = "";
    if (node)
        label ? node->GetLabel(text, sizeof(text)) : node->GetName(text, sizeof(text));
    lstrcpynA(out, text, 48);
}

}  // namespace

LONG CMixerView::StripCount() const { return strips ? strips->count : 0; }

// Null for a position outside the list, so callers with an unchecked position must test the
// result. The pointer stays owned by the view.
tMIXERSTRIP* CMixerView::StripAt(LONG position) const
{
    if (!strips || position < 0 || position >= strips->count)
        return nullptr;
    return reinterpret_cast<tMIXERSTRIP**>(strips->storage)[position];
}

// Position of the first strip of a kind with an index, or -1. Positions change with each
// insertion, so the result holds just until the list is changed.
LONG CMixerView::FindStrip(LONG kind, LONG index) const
{
    for (LONG i = 0; i < StripCount(); ++i) {
        const tMIXERSTRIP* s = StripAt(i);
        if (s->kind == kind && s->index == index)
            return i;
    }
    return -1;
}

// Turns a window x into a distance from the start of the strips and takes off widths until nothing
// is left. With widths 50 and 80, an offset of 20 and x 60 right of the view's edge, 80 falls to
// 30 and then to -50, which gives strip 1. Right of the last strip the result is -1.
LONG CMixerView::StripIndexAt(int x)
{
    LONG a = offset + x - rc.left;
    for (LONG i = 0; i < StripCount(); ++i) {
        a -= StripAt(i)->width;
        if (a <= 0)
            return i;
    }
    return -1;
}

// Ends the faders but leaves their slots, so the next LayoutAndPaintStrip builds them again in the
// same memory.
void CMixerView::ReleaseFaders(tMIXERSTRIP* s)
{
    if (s->fader) {
        FaderInst_Deinit(s->fader);
        s->fader = nullptr;
    }
    if (s->inputFader) {
        FaderInst_Deinit(s->inputFader);
        s->inputFader = nullptr;
    }
}

// Ends the controls and, unless the caller keeps it, releases the node. The strip's own memory
// remains and is given back by freeStrip.
void CMixerView::ReleaseStrip(tMIXERSTRIP* s, bool keepNode)
{
    ReleaseFaders(s);
    if (s->meter) {
        MeterInst_Deinit(s->meter);
        s->meter = nullptr;
    }
    if (s->inputMeter) {
        MeterInst_Deinit(s->inputMeter);
        s->inputMeter = nullptr;
    }
    if (s->node && !keepNode) {
        s->node->Release();
        s->node = nullptr;
    }
}

// Empties the list but keeps the list object, which Rebuild needs to start.
void CMixerView::ClearStrips()
{
    if (!strips)
        return;
    for (LONG i = 0; i < StripCount(); ++i) {
        tMIXERSTRIP* s = StripAt(i);
        ReleaseStrip(s, false);
        freeStrip(s);
    }
    YqList_DeleteList(strips, 0, strips->count, TRUE);
}

// Number of plug-ins in a node's chain; any step that fails counts as 0. Both references taken on
// the way are released here.
LONG ChainCount(LONG nodeKind, LONG index)
{
    LONG count = 0;
    IUnknown* g = nullptr;
    if (SUCCEEDED(Engine_GetNodeGraph(&g, nodeKind, index)) && g) {
        IYQGraph* graph = nullptr;
        if (SUCCEEDED(g->QueryInterface(IID_IYQGraph, reinterpret_cast<void**>(&graph))) && graph) {
            if (FAILED(graph->GetParam(YQGRAPH_PARAM_COUNT, &count)))
                count = 0;
            graph->Release();
        }
        g->Release();
    }
    return count;
}

// Clears the mark on all strips and sets it again for buses and assignable effects whose chain
// holds a plug-in. Rebuild calls it once the strips have their final indices.
void CMixerView::RefreshFxMarks()
{
    for (LONG i = 0; i < StripCount(); ++i) {
        tMIXERSTRIP* s = StripAt(i);
        s->state &= ~kHasPlugins;
        if ((s->kind == kAssignable || s->kind == kBus) &&
            ChainCount(s->kind == kBus ? YQ_NODES_BUS : YQ_NODES_FX, s->index) > 0)
            s->state |= kHasPlugins;
    }
}

// Brings the strips in line with the engine while keeping existing ones, so that their nodes and
// meters carry on. Stale strips are dropped first; the rest move from the old list to a new one in
// display order, with new strips made where none fits. Returns the result of the last node lookup
// made, so a failed one may be covered by a later success.
HRESULT CMixerView::Rebuild()
{
    HRESULT last = S_OK;
    if (!strips)
        return E_UNEXPECTED;
    // 1. The engine's current mixer and the band's texts.
    if (mixerNode)
        mixerNode->Release();
    // The view takes its own reference, which is released at the start of the next rebuild.
    mixerNode = Engine_GetMixer();
    if (mixerNode)
        mixerNode->AddRef();
    toolbar.mixerName[0] = 0;
    toolbar.formatText[0] = 0;
    if (mixerNode) {
        mixerNode->GetName(toolbar.mixerName, sizeof(toolbar.mixerName));
        // The format may be longer than a plain WAVEFORMATEX, so the buffer has room for the
        // extensible form and some more.
        BYTE format[sizeof(WAVEFORMATEXTENSIBLE) + 64] = {};
        WAVEFORMATEX* f = reinterpret_cast<WAVEFORMATEX*>(format);
        if (SUCCEEDED(mixerNode->GetFormat(f, FALSE))) {
            char out[2048];
            YqPrintF(out, Text(20322), (int)f->nSamplesPerSec, (int)f->wBitsPerSample);
            lstrcpynA(toolbar.formatText, out, sizeof(toolbar.formatText));
        }
    }
    stereo = Engine_GetMixerConfigKey(mixerNode) == 1;
    // Grouping needs the effect strips on display; with them hidden the setting has no effect.
    const BOOL grouping = showFx && Prefs_Long(kSetGroupFx, 0) != 0;
    const BOOL mono = Prefs_Long(kSetShowMono, FALSE) != 0;

    // 2. Prune.
    for (LONG i = 0; i < StripCount();) {
        tMIXERSTRIP* s = StripAt(i);
        // A strip goes when its node is gone or no longer has an ID, or when its kind is switched
        // off. Dry strips are dropped each time and made again in step 7, as their place depends
        // on the grouping.
        bool drop = !s->node;
        if (!drop) {
            const LONG id = nodeLong(s->node, YQNP_ID, -1);
            drop = id == -1 || (s->kind == kPreview && !showPreview) || (s->kind == kAssignable && !showFx) ||
                   s->kind == kDry;
        }
        if (drop) {
            ReleaseStrip(s, false);
            freeStrip(s);
            YqList_DeleteList(strips, i, 1, FALSE);
            // The next strip has moved to position i, so i must not advance.
            continue;
        }
        // The engine may have renumbered the nodes. The index is read again before the strips are
        // looked up by kind and index below.
        s->index = nodeLong(s->node, YQNP_INDEX, s->index);
        // A fader is given its strip's position as its ID when it is built. Positions may change
        // here, so the faders are ended and the next paint builds them with the new ones.
        ReleaseFaders(s);
        ++i;
    }
    // Spacers are made again below.
    for (LONG i = 0; i < StripCount();) {
        tMIXERSTRIP* s = StripAt(i);
        if (s->kind == kSpacer) {
            freeStrip(s);
            YqList_DeleteList(strips, i, 1, FALSE);
        } else {
            ++i;
        }
    }

    // 3. Sizes.
    HDC dc = GetDC(nullptr);
    // The readout must fit the longer of two texts, so that its width does not change as the level
    // moves.
    const int t1 = textWidth(dc, YqGetdBStringFixed(-960, 1, -960, 0), 110);
    const int t2 = textWidth(dc, "-96.0", 110);
    const int t = t1 > t2 ? t1 : t2;
    const SIZE* cs = YqGetUIFontSize(100);
    const int charWidth = cs && cs->cx > 2 ? cs->cx : 2;
    const int pairWidth = charWidth + 2 * t;
    const int single = t + 5;
    const int thumbWidth = monoThumb[0] > stereoThumb[0] ? monoThumb[0] : stereoThumb[0];
    const int glyph = glyphWidth;

    // Removes a strip from the list without freeing it; the caller then owns it.
    auto take = [&](LONG kind, LONG index) -> tMIXERSTRIP* {
        const LONG at = FindStrip(kind, index);
        if (at >= 0) {
            tMIXERSTRIP* s = StripAt(at);
            YqList_DeleteList(strips, at, 1, FALSE);
            return s;
        }
        return nullptr;
    };
    // Inserts a strip at a position, or at the end when the position lies past it. On failure the
    // strip is released and freed, so the caller must not touch it after a false result.
    auto place = [&](tMIXERSTRIP* s, LONG at) {
        if (at > StripCount())
            at = StripCount();
        if (FAILED(YqList_InsertList(strips, at, &s, 1))) {
            ReleaseStrip(s, false);
            freeStrip(s);
            return false;
        }
        return true;
    };
    // The strips kept so far are taken out one by one as their place comes.
    HYQLIST old = strips;
    strips = nullptr;
    // If the new list can't be made, the old one is put back and the view still has its strips.
    if (FAILED(YqList_CreateExZ(&strips, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr)) || !strips) {
        strips = old;
        ReleaseDC(nullptr, dc);
        return E_OUTOFMEMORY;
    }
    // FindStrip and StripAt work on the strips member, so the old list is put there for the length
    // of the search and the new one is put back after it.
    auto takeOld = [&](LONG kind, LONG index) -> tMIXERSTRIP* {
        HYQLIST keep = strips;
        strips = old;
        tMIXERSTRIP* s = take(kind, index);
        strips = keep;
        return s;
    };
    // Position for the next strip; it moves on just when a strip was really placed.
    LONG next = 0;

    // 4. The preview strip.
    if (showPreview) {
        tMIXERSTRIP* s = takeOld(kPreview, 0);
        if (!s && (s = newStrip(kPreview)) != nullptr) {
            last = Engine_FindPreviewPort(&s->node, nullptr, 0);
            if (FAILED(last) || !s->node) {
                freeStrip(s);
                s = nullptr;
            }
        }
        if (s) {
            s->kind = kPreview;
            s->state &= ~(kSoloed | kSingle);
            s->readoutWidth = single;
            // Wide enough for the thumb beside the readout or for one button, whichever is more,
            // and then widened to the name if that is longer.
            s->width = thumbWidth + single + 4 > glyph + 4 ? thumbWidth + single + 4 : glyph + 4;
            lstrcpynA(s->name, Text(20323), sizeof(s->name));
            const int nameWidth = textWidth(dc, s->name, 100) + 6;
            if (s->width < nameWidth)
                s->width = nameWidth;
            levelsOf(s->node, s->level, false);
            s->index = 0;
            readText(s->node, s->label, true);
            if (place(s, 0)) {
                if (tMIXERSTRIP* spacer = newStrip(kSpacer)) {
                    spacer->width = 5;
                    place(spacer, 1);
                }
                next = StripCount();
            }
        }
    }
    // 5. The buses.
    const LONG buses = Engine_GetBusCount(mixerNode);
    // Each bus takes its old strip or gets a new one with a node from the engine. A bus whose node
    // can't be found is passed over, while a lack of memory ends the loop.
    for (LONG n = 0; n < buses; ++n) {
        tMIXERSTRIP* s = takeOld(kBus, n);
        if (!s && (s = newStrip(kBus)) != nullptr) {
            last = Engine_FindBus(&s->node, n, mixerNode);
            if (FAILED(last) || !s->node) {
                freeStrip(s);
                continue;
            }
        }
        if (!s)
            break;
        s->kind = kBus;
        s->state &= ~(kSoloed | kSingle);
        // The larger of thumb plus paired readout and the row of buttons. With a thumb of 20, a
        // pair of 60 and a glyph of 16, that is 84 against 86, so the strip is 86 wide.
        s->width = thumbWidth + pairWidth + 4 > 4 * glyph + 22 ? thumbWidth + pairWidth + 4 : 4 * glyph + 22;
        s->readoutWidth = pairWidth;
        readText(s->node, s->name, false);
        levelsOf(s->node, s->level, false);
        ReadStripStates(s);
        s->index = n;
        // The mono setting is sent to the bus on each rebuild, so new nodes take it over too.
        s->node->SetMono(mono);
        readText(s->node, s->label, true);
        if (place(s, next))
            ++next;
    }
    layoutKey = Engine_GetMixerConfigKey(mixerNode);
    // 6. The assignable effects.
    if (showFx) {
        const LONG count = Engine_CountNodes(YQ_NODES_FX);
        // Without grouping the effects follow the buses as a block and a spacer parts them. With
        // grouping they stand between the buses and no spacer is wanted.
        if (count > 0 && !grouping)
            if (tMIXERSTRIP* spacer = newStrip(kSpacer)) {
                spacer->width = 5;
                if (place(spacer, next))
                    ++next;
            }
        // The fourth button is the bus or pan button, which LayoutAndPaintStrip shows for the same
        // three layout keys.
        const int buttons = layoutKey == 1 || layoutKey == 3 || layoutKey == 4 ? 4 : 3;
        for (LONG k = 0; k < count; ++k) {
            tMIXERSTRIP* s = takeOld(kAssignable, k);
            if (!s && (s = newStrip(kAssignable)) != nullptr) {
                last = Engine_GetNode(&s->node, YQ_NODES_FX, k);
                if (FAILED(last) || !s->node) {
                    freeStrip(s);
                    continue;
                }
            }
            if (!s)
                break;
            s->kind = kAssignable;
            s->state &= ~(kSoloed | kSingle);
            // An effect strip holds two faders with a readout each. With a thumb of 20, a readout
            // of 30 and a glyph of 16, four buttons need 80 and the faders 104, so 104 wins.
            const int a = 2 * thumbWidth + 2 * single + 4, b = buttons * (glyph + 4);
            s->width = a > b ? a : b;
            s->readoutWidth = single;
            char name[64] = "";
            Engine_GetNodeNameByIndex(name, sizeof(name), YQ_NODES_FX, k);
            lstrcpynA(s->name, name, sizeof(s->name));
            levelsOf(s->node, s->level, false);
            ReadStripStates(s);
            s->index = k;
            levelsOf(s->node, s->inputLevel, true);
            readText(s->node, s->label, true);
            // With grouping an effect is inserted at the position of the bus it belongs to, which
            // pushes that bus right. For buses A and B and effects 0 to B, 1 to A and 2 to B, the
            // order becomes 1, A, 0, 2, B, so effects of one bus keep their order. Without a
            // matching bus the effect goes to the end.
            LONG at = next;
            if (grouping) {
                LONG bus = 0;
                if (mixerNode)
                    mixerNode->GetEffectSource(nodeLong(s->node, YQNP_INDEX, k), &bus);
                const LONG busAt = FindStrip(kBus, bus);
                if (busAt >= 0)
                    at = busAt;
            }
            if (place(s, at))
                ++next;
        }
    }
    // Strips left over (their node is gone from the engine) are released.
    for (LONG i = 0; i < old->count; ++i) {
        tMIXERSTRIP* s = reinterpret_cast<tMIXERSTRIP**>(old->storage)[i];
        ReleaseStrip(s, false);
        freeStrip(s);
    }
    // The strips themselves have been freed above; the list holds just their pointers.
    YqList_Destroy(old);
    // 7. Dry strips.
    if (showFx && grouping) {
        for (LONG i = 0; i < StripCount(); ++i) {
            tMIXERSTRIP* fx = StripAt(i);
            if (fx->kind != kAssignable)
                continue;
            LONG bus = 0;
            if (mixerNode)
                mixerNode->GetEffectSource(fx->index, &bus);
            // The bus stands right of its effects, so a position left of i means there is nothing
            // to group here.
            const LONG m = FindStrip(kBus, bus);
            if (m < 0 || m < i)
                continue;
            // Only one dry strip stands before each bus.
            if (m > 0 && StripAt(m - 1)->kind == kDry) {
                i = m;
                continue;
            }
            // A dry strip refers to the bus by its index and holds its own reference to the bus's
            // node, which ReleaseStrip gives back.
            tMIXERSTRIP* dry = newStrip(kDry);
            if (!dry)
                break;
            if (FAILED(Engine_FindBus(&dry->node, bus, mixerNode)) || !dry->node) {
                freeStrip(dry);
                continue;
            }
            lstrcpynA(dry->name, Text(20324), sizeof(dry->name));
            dry->width = single > 2 * glyph + 8 ? single : 2 * glyph + 8;
            dry->readoutWidth = single;
            dry->index = bus;
            ReadStripStates(dry);
            // The dry strip now stands at m and the bus at m + 1; setting i there lets the loop go
            // on behind the group.
            if (place(dry, m))
                i = m + 1;
        }
    }
    // 8. Joins.
    for (LONG i = 0; i < StripCount(); ++i) {
        tMIXERSTRIP* s = StripAt(i);
        s->state &= ~(kJoinedPrev | kJoinedNext);
    }
    if (showFx && grouping)
        for (LONG i = 1; i < StripCount(); ++i) {
            tMIXERSTRIP* before = StripAt(i - 1);
            // An effect or dry strip is joined to whatever follows it, so a run of effects, dry
            // strip and bus is linked pair by pair and ends at the bus. Paint and the caption
            // drawing follow these links.
            if (before->kind == kAssignable || before->kind == kDry) {
                StripAt(i)->state |= kJoinedPrev;
                before->state |= kJoinedNext;
            }
        }
    ReleaseDC(nullptr, dc);
    // 9.-11.
    RefreshFxMarks();
    // The view can't be fitted without a window, so the next paint does it.
    if (!hwnd)
        fitViewPending = TRUE;
    // Paint calls this with rebuildPending set. In that case the flag is cleared and the window is
    // not invalidated, since the paint in progress shows the new strips; invalidating would cause
    // another paint.
    if (rebuildPending) {
        rebuildPending = FALSE;
        fitViewPending = TRUE;
    } else if (hwnd) {
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    return last;
}

// Scrolls by the least amount that shows the strip. With an offset of 100 and 300 visible, a strip
// from 380 to 460 scrolls by 60, and one starting at 40 by -60. Returns 1 when the strip was fully
// in view already and E_INVALIDARG for a position outside the list.
HRESULT CMixerView::ScrollStripIntoView(LONG position)
{
    if (position < 0 || position >= StripCount())
        return E_INVALIDARG;
    LONG left = 0;
    for (LONG i = 0; i < position; ++i)
        left += StripAt(i)->width;
    const LONG right = left + StripAt(position)->width;
    if (left >= offset && right <= offset + visibleWidth)
        return 1;
    if (right > offset + visibleWidth)
        ScrollBy(right - (offset + visibleWidth), 0);
    else
        ScrollBy(left - offset, 0);
    if (hwnd)
        UpdateWindow(hwnd);
    return S_OK;
}

// ---- Painting ------------------------------------------------------------------

void CMixerView::DrawNamePlate(HDC dc, const RECT* rect, const tMIXERSTRIP* s)
{
    RECT r = *rect;
    // The plate gets no taller than the caption line, even if the rectangle passed in is.
    const LONG caption = s->rcCaption.bottom - s->rcCaption.top;
    if (caption < r.bottom - r.top)
        r.bottom = r.top + caption;
    if (s->kind != kPreview) {
        // Six plate colours, by the bus the strip belongs to.
        static const COLORREF kPlates[6] = {RGB(40, 70, 140), RGB(130, 40, 40), RGB(40, 110, 60),
                                            RGB(120, 90, 20), RGB(90, 40, 120), RGB(30, 100, 110)};
        // An effect takes the colour of the bus it feeds, so the strips of a group match; the
        // other strips use their own index.
        LONG n = s->index;
        if (s->kind == kAssignable && mixerNode)
            mixerNode->GetEffectSource(s->index, &n);
        // The double remainder keeps the table index within 0 to 5 for negative numbers too: 7
        // gives 1 and -1 gives 5.
        HBRUSH b = CreateSolidBrush(kPlates[((n % 6) + 6) % 6]);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, s->kind == kPreview ? RGB(0, 0, 0) : RGB(255, 255, 255));
    DrawTextA(dc, s->name, -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
}

// Draws the level text of one side of a strip. The levels are read from the node at this moment,
// not from the copy in the strip. It also sets kSingle anew, since the mono setting may have
// changed since the last layout. The erase option is for drawing outside a full paint, where the
// background is not already there.
void CMixerView::DrawReadout(HDC dc, tMIXERSTRIP* s, bool input, bool erase)
{
    const RECT r = input ? s->rcInputReadout : s->rcReadout;
    if (!hasArea(r))
        return;
    const bool singleFader = (Prefs_Long(kSetShowMono, FALSE) && s->kind == kBus) || s->kind == kPreview;
    s->state = singleFader ? (s->state | kSingle) : (s->state & ~kSingle);
    if (erase)
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(110));
    SetBkMode(dc, TRANSPARENT);
    RECT box = r;
    // A silent strip shows a notice in place of its output level, and its input readout stays
    // empty.
    if (s->state & kSilent) {
        if (!input) {
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, RGB(0, 0, 0));
            SetTextColor(dc, RGB(255, 255, 0));
            ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr);
            DrawTextA(dc, Text(20326), -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SetBkMode(dc, TRANSPARENT);
        }
    } else if (s->kind != kDry) {
        double pair[2];
        levelsOf(s->node, pair, input);
        SetTextColor(dc, RGB(0, 0, 0));
        const LONG a = GainToValue(pair[0]), b = GainToValue(pair[1]);
        // One number, taken from the first channel, stands for the strip; otherwise the box is
        // split between the two channels.
        if ((s->state & kSingle) || s->kind == kAssignable) {
            DrawTextA(dc, YqGetdBStringFixed(a, 1, kLevelFloor, 0), -1, &box,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        } else {
            const LONG mid = (r.left + r.right) / 2;
            // For an output box from 0 to 60 the halves are 0 to 28 and 30 to 59; the gap keeps
            // the two right-aligned numbers apart.
            RECT left{r.left, r.top, mid - (input ? 1 : 2), r.bottom};
            RECT right{mid, r.top, r.right - 1, r.bottom};
            DrawTextA(dc, YqGetdBStringFixed(a, 1, kLevelFloor, 0), -1, &left,
                      DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            DrawTextA(dc, YqGetdBStringFixed(b, 1, kLevelFloor, 0), -1, &right,
                      DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    SelectObject(dc, old);
}

namespace {

// One button cell: a raised frame with the skin's glyph (or its text),
// sunken while pressed.
void drawButton(HDC dc, const RECT& cell, LPCSTR glyph, int image, bool on, bool pressed, bool hot)
{
    if (!hasArea(cell))
        return;
    RECT r = cell;
    SIZE g;
    // The skin's glyph is used when there is one. A negative image number, a missing skin or a
    // failed draw falls through to the text below.
    if (image >= 0 && SkinGlyphSize(false, &g)) {
        const int e = r.right - r.left;
        const int dx = pressed ? 1 : 0;
        // Centres the glyph and moves it by one pixel while pressed: a glyph of 16 in a cell of 20
        // starts at 1, or 2 when pressed. The cell's width serves for both directions, as the
        // layout makes the cells square.
        if (DrawSkinGlyph(dc, false, hot || pressed, image, r.left + (e - g.cx + 1) / 2 - 1 + dx,
                          r.top + (e - g.cy + 1) / 2 - 1 + dx)) {
            DrawEdge(dc, &r, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            return;
        }
    }
    FillRect(dc, &r, GetSysColorBrush(on ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    DrawEdge(dc, &r, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    if (pressed)
        OffsetRect(&r, 1, 1);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(on ? COLOR_HIGHLIGHTTEXT : hot ? COLOR_HOTLIGHT : COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(110));
    DrawTextA(dc, glyph, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

void fillBackground(HDC dc, const RECT& r, LONG top) { FillSkin(dc, r, SkinFill::bus, POINT{0, top}); }

}  // namespace

// Does a strip's whole visible work: it builds missing controls, computes the rectangles, moves
// the controls there and paints. The rectangles stay in the strip, where UpdateMeters and
// DrawReadout use them later, so a strip must have been painted once before those can draw it. The
// caller has already filled the background and drawn the frame.
void CMixerView::LayoutAndPaintStrip(HDC dc, const RECT* rect, LONG position)
{
    tMIXERSTRIP* s = StripAt(position);
    if (!s || s->kind == kSpacer)
        return;
    const LONG x0 = rect->left, y0 = rect->top, x1 = rect->right, y1 = rect->bottom;
    // 2. Single or paired faders.
    const bool singleFader = (Prefs_Long(kSetShowMono, FALSE) && s->kind == kBus) || s->kind == kPreview;
    // The choice between one fader and a pair is made anew on each paint, so a change of the mono
    // setting takes effect without a rebuild.
    s->state = singleFader ? (s->state | kSingle) : (s->state & ~kSingle);
    // The style is fixed when a fader is built, so a change between single and paired needs new
    // faders. kBuiltSingle remembers how the present ones were made.
    if (s->fader && (((s->state & kBuiltSingle) != 0) != singleFader))
        ReleaseFaders(s);
    // 3. Faders.
    auto makeFader = [&](int slotIndex, bool input) -> void* {
        // The fader is built in the strip's own storage. If that fails the pointer stays null, and
        // the output fader is tried again at the next paint.
        void* f = slot(s, slotIndex);
        const DWORD style = singleFader ? 0x1289 : 0x12C9;
        RECT empty{0, 0, 0, 0};
        // The callback gets the view through its user word. There is one for each side, because
        // the ID carries just the strip's position and not which of its two faders moved.
        const tSCROLLPROC proc = input ? [](void*, int id, LONG_PTR word, int code, const LONG* values, DWORD) {
            reinterpret_cast<CMixerView*>(word)->FaderGesture(id, true, code, values);
        } : [](void*, int id, LONG_PTR word, int code, const LONG* values, DWORD) {
            reinterpret_cast<CMixerView*>(word)->FaderGesture(id, false, code, values);
        };
        if (!FaderInst_Init(f, style, &empty, hwnd, (int)position, proc, reinterpret_cast<LONG_PTR>(this)))
            return nullptr;
        FaderInst_Message(f, YQCM_SETMIN, 0, kLevelFloor);
        FaderInst_Message(f, YQCM_SETMAX, 0, kLevelTop);
        FaderInst_Message(f, YQCM_SETDEFAULT, 0, 0);
        double* pair = input ? s->inputLevel : s->level;
        if (singleFader) {
            // With a single fader both channels must agree, so the second takes the first's level
            // and the pair is written to the node. Building the fader can therefore change the
            // level that is heard.
            pair[1] = pair[0];
            if (s->node)
                input ? s->node->SetChannelLevelsB(pair) : s->node->SetChannelLevels(pair);
        }
        LONG values[2] = {GainToValue(pair[0]), GainToValue(pair[1])};
        FaderInst_Message(f, YQFM_SETVALUES, 0, (LPARAM)values);
        return f;
    };
    if (s->kind != kDry && !s->fader) {
        s->state |= kNewThumbs;
        s->state = singleFader ? (s->state | kBuiltSingle) : (s->state & ~kBuiltSingle);
        s->fader = makeFader(0, false);
        if (s->kind == kAssignable)
            s->inputFader = makeFader(2, true);
        LONG values[2] = {GainToValue(s->level[0]), GainToValue(s->level[1])};
        if (s->fader)
            FaderInst_Message(s->fader, YQFM_SETVALUES, 1, (LPARAM)values);
        if (s->inputFader) {
            LONG in[2] = {GainToValue(s->inputLevel[0]), GainToValue(s->inputLevel[1])};
            FaderInst_Message(s->inputFader, YQFM_SETVALUES, 1, (LPARAM)in);
        }
    }
    // 4. Meters.
    auto makeMeter = [&](int slotIndex, DWORD style) -> void* {
        // Built in the strip's storage like a fader, with the current floor, so that a new meter
        // matches those set by ApplyMeterFloor.
        void* m = slot(s, slotIndex);
        RECT empty{0, 0, 0, 0};
        if (!MeterInst_Init(m, style, &empty, hwnd, (int)position))
            return nullptr;
        MeterInst_Message(m, YQMM_SETCHANNELS, 0x10000, 2);
        MeterInst_Message(m, YQMM_SETRANGE, 0x10000, 0x8000);
        MeterInst_Message(m, YQMM_SETFLOOR, 0, meterFloor);
        return m;
    };
    // Just the bits that ApplyMeterStyle saves are taken from the setting; the rest of the style
    // depends on the strip's kind.
    const DWORD styleBits = Prefs_Dword(kSetMeterStyle, 0x1800) & 0x1C00;
    if (!s->meter) {
        s->meter = makeMeter(1, styleBits | (s->kind == kBus ? 0x4003609D : 0x4007601D));
        s->state |= kNewThumbs;
    }
    if (s->kind == kAssignable && !s->inputMeter)
        s->inputMeter = makeMeter(3, styleBits | 0x4007601D);

    // 6. Geometry.
    const int H = fontHeight(dc, 100);
    const int th = fontHeight(dc, 110);
    const int e = glyphWidth + 4;
    const BOOL grouping = showFx && Prefs_Long(kSetGroupFx, 0) != 0;
    s->rcCaption = RECT{x0 + 2, y0 + 1, x1 - 2, y0 + 1 + H};
    s->rcCaption2 = RECT{0, 0, 0, 0};
    LONG y = s->rcCaption.bottom;
    // Grouped effects and dry strips leave the first caption line to their bus, whose plate is
    // stretched over it, and carry their own name on a second line.
    if (grouping && (s->kind == kAssignable || s->kind == kDry)) {
        s->rcCaption2 = RECT{x0 + 2, y, x1 - 2, y + H};
        y = s->rcCaption2.bottom;
    }
    // Collects the rectangles of the buttons this strip has, in order from left to right. All are
    // emptied first, so a button that does not apply is neither drawn nor left at an old place.
    RECT* cells[4] = {nullptr, nullptr, nullptr, nullptr};
    s->rcMute = s->rcSolo = s->rcChain = s->rcDevice = s->rcBusPan = RECT{0, 0, 0, 0};
    const bool deviceButton = Engine_CountDevicePorts(mixerNode) >= 3 && !Prefs_Long(kSetDeviceButtonOff, FALSE);
    int c = 0;
    if (s->kind == kBus || s->kind == kAssignable) {
        cells[c++] = &s->rcMute;
        cells[c++] = &s->rcSolo;
        cells[c++] = &s->rcChain;
        if (s->kind == kAssignable && (layoutKey == 1 || layoutKey == 3 || layoutKey == 4) &&
            Engine_CountOutputs(mixerNode) >= 2)
            cells[c++] = &s->rcBusPan;
        if (s->kind == kBus && deviceButton)
            cells[c++] = &s->rcDevice;
    } else if (s->kind == kDry) {
        cells[c++] = &s->rcMute;
        cells[c++] = &s->rcSolo;
    } else if (s->kind == kPreview && deviceButton) {
        cells[c++] = &s->rcDevice;
    }
    for (int i = 0; i < c; ++i)
        *cells[i] = RECT{x0 + 2 + i * e, y, x0 + 2 + (i + 1) * e, y + e};
    // Common top edge of the faders and meters, one pixel below the buttons.
    const LONG T = y + e + 1;
    const int thumbW = singleFader ? monoThumb[0] : stereoThumb[0];
    const int thumbH = singleFader ? monoThumb[1] : stereoThumb[1];
    const int silkW = singleFader ? monoSilk[0] : stereoSilk[0];
    // Name pad.
    const RECT previousMeter = s->rcMeter;
    s->rcPad = RECT{x0 + 2, y1 - th - 1, x1 - 2, y1};
    // These two kinds have no name pad; the empty height makes hasArea false, and the controls
    // reach down to the strip's bottom.
    if (s->kind == kPreview || s->kind == kDry)
        s->rcPad.top = s->rcPad.bottom;
    if (hasArea(previousMeter) && !(s->rcPad.top > previousMeter.top - 2))
        s->rcPad = RECT{0, 0, 0, 0};
    // In a low window the pad gives way, so that the faders and meters keep the room.
    if (s->rcPad.top < T + 8)
        s->rcPad = RECT{0, 0, 0, 0};
    s->rcPadText = RECT{0, 0, 0, 0};
    if (hasArea(s->rcPad))
        s->rcPadText = RECT{s->rcPad.left + 3, s->rcPad.top, s->rcPad.right - 3, s->rcPad.bottom - 1};
    // Bottom edge for the readouts; the faders and meters end one text line above it.
    const LONG h = hasArea(s->rcPad) ? s->rcPad.top : y1;
    auto faderAndSilk = [&](RECT* fader, RECT* silk, LONG left, LONG bottom) {
        *fader = RECT{left, T, left + thumbW, bottom};
        // A fader under 50 pixels high is hidden together with its silk. Otherwise the silk is
        // shorter by half a thumb at both ends, so that it spans the way of the thumb's centre.
        if (fader->bottom - fader->top >= 50) {
            const LONG sl = fader->left + thumbW / 2 - silkW / 2 + 1;
            *silk = RECT{sl, T + thumbH / 2, sl + silkW, bottom - thumbH / 2};
        } else {
            *fader = RECT{0, 0, 0, 0};
            *silk = RECT{0, 0, 0, 0};
        }
    };
    const int thumbMax = monoThumb[0] > stereoThumb[0] ? monoThumb[0] : stereoThumb[0];
    if (s->kind != kAssignable) {
        const LONG mw = s->meter ? (LONG)MeterInst_Message(s->meter, YQMM_LABELWIDTH, 0, 0) : 8;
        // The meter is placed from the right edge. With x1 at 200 and a label width of 50 it would
        // start at 148; a readout width of 45 moves that to 153, and as 45 is odd the start
        // becomes 152, so both channels get the same width.
        LONG left = x1 - 2 - (mw > 6 ? mw : 6);
        const LONG minLeft = s->kind == kDry ? x0 + 2 : x0 + 4 + thumbW;
        if (left < minLeft)
            left = minLeft;
        if (left < x1 - 2 - s->readoutWidth)
            left = x1 - 2 - s->readoutWidth;
        if (((x1 - 2) - left) & 1)
            --left;
        s->rcMeter = RECT{left, T, x1 - 2, h - th};
        meterOrigin = POINT{left - x0, T};
        if (s->kind != kDry) {
            // Centres the fader in the space left of the meter: with x0 at 100, the meter at 152
            // and a thumb of 20, it starts at 117, with 15 pixels free on both sides.
            const LONG fl = x0 + (left - thumbW - x0 - 2) / 2 + 2;
            faderAndSilk(&s->rcFader, &s->rcSilk, fl, h - th);
        } else {
            s->rcFader = s->rcSilk = RECT{0, 0, 0, 0};
        }
        s->rcReadout = RECT{left, h - th, x1 - 2, h};
        // When the meter would be left with 4 pixels or less, the readout is hidden.
        if (s->rcMeter.top >= s->rcReadout.top - 4)
            s->rcReadout = RECT{0, 0, 0, 0};
        // Keeps the height from going negative in a very low strip, since the rectangle is passed
        // to the meter below.
        if (s->rcMeter.bottom < s->rcMeter.top)
            s->rcMeter.bottom = s->rcMeter.top;
    } else {
        // An effect strip is split at its middle: input fader, meter and readout on the left,
        // output on the right.
        const LONG m = (x0 + x1) / 2;
        const LONG mw = s->meter ? (LONG)MeterInst_Message(s->meter, YQMM_LABELWIDTH, 0, 0) : 8;
        // Finds a meter's left edge in one half by the same limits as above. It reckons with the
        // wider of the two thumbs, so the meters stay in place when the thumb in use is the
        // narrower one.
        auto meterLeft = [&](LONG right, LONG base) {
            LONG left = right - (mw > 6 ? mw : 6);
            if (left < base + 4 + thumbMax)
                left = base + 4 + thumbMax;
            if (left < right - s->readoutWidth)
                left = right - s->readoutWidth;
            if ((right - left) & 1)
                --left;
            return left;
        };
        s->rcInputReadout = RECT{x0 + 2, h - th, m - 2, h};
        s->rcReadout = RECT{m + 2, h - th, x1 - 2, h};
        faderAndSilk(&s->rcInputFader, &s->rcInputSilk, x0 + (thumbMax - thumbW) / 2 + 2, h - th);
        faderAndSilk(&s->rcFader, &s->rcSilk, m + (thumbMax - thumbW) / 2 + 2, h - th);
        const LONG il = meterLeft(m - 2, x0), ol = meterLeft(x1 - 2, m);
        s->rcInputMeter = RECT{il, T, m - 2, h - th};
        s->rcMeter = RECT{ol, T, x1 - 2, h - th};
        inputMeterOrigin = POINT{il - x0, T};
        meterOrigin = POINT{ol - x0, T};
        if (s->rcMeter.top >= s->rcReadout.top - 4)
            s->rcReadout = RECT{0, 0, 0, 0};
        if (s->rcInputMeter.top >= s->rcInputReadout.top - 4)
            s->rcInputReadout = RECT{0, 0, 0, 0};
    }
    // The controls get their new places before anything is drawn, because the thumbs and meters
    // below are painted by the controls themselves.
    if (s->fader)
        FaderInst_Move(s->fader, &s->rcFader);
    if (s->inputFader)
        FaderInst_Move(s->inputFader, &s->rcInputFader);
    if (s->meter)
        MeterInst_Move(s->meter, &s->rcMeter);
    if (s->inputMeter)
        MeterInst_Move(s->inputMeter, &s->rcInputMeter);
    s->state &= ~kNewThumbs;

    // 7. Painting.
    if (hasArea(s->rcCaption2)) {
        DrawNamePlate(dc, &s->rcCaption2, s);
    } else {
        RECT plate = s->rcCaption;
        LONG left = plate.left;
        // Follows the joins to the start of the group, so that the bus's plate covers the first
        // caption line of its effects too. A bus at 300 behind joined strips of 100 and 50 gets a
        // plate from 150, less or more the caption's margin.
        for (LONG i = position; i > 0 && (StripAt(i)->state & kJoinedPrev); --i)
            left -= StripAt(i - 1)->width;
        plate.left = left;
        DrawNamePlate(dc, &plate, s);
    }
    DrawReadout(dc, s, false, false);
    if (s->kind == kAssignable)
        DrawReadout(dc, s, true, false);
    // The pressed button is packed with its code in the low 8 bits and the strip's position above
    // them: 0x0302 is code 2 on strip 3. The hover code is packed in the same way.
    const LONG code = pressed & 0xFF, at = pressed >> 8;
    auto button = [&](const RECT& r, LONG c2, LPCSTR glyph, int image, bool on, bool forced) {
        // A button looks pressed while the mouse is held on it in capture mode 3, or when it is
        // forced, as the chain button is while its chain is open.
        const bool isPressed = forced || (captureMode == 3 && at == position && code == c2);
        const bool hot = hit == c2 && hover.code == (c2 | (position << 8));
        drawButton(dc, r, glyph, image, on, isPressed, hot);
    };
    const bool muted = (s->state & kMuted) != 0, soloed = (s->state & kSoloed) != 0;
    const bool plugins = (s->state & kHasPlugins) != 0;
    button(s->rcMute, kHitMute, "M", muted ? 1 : 0, muted, false);
    button(s->rcSolo, kHitSolo, "S", soloed ? 3 : 2, soloed, false);
    button(s->rcChain, kHitChain, plugins ? "FX*" : "FX", plugins ? 17 : 16, false, (s->state & kChainOpen) != 0);
    button(s->rcDevice, kHitDevice, "Out", 26, false, false);
    if (hasArea(s->rcBusPan)) {
        char letter[4] = "P";
        if (layoutKey == 1 && mixerNode) {
            LONG bus = 0;
            mixerNode->GetEffectSource(s->index, &bus);
            // Names the bus by a letter: 0 gives A, 25 gives Z, and 26 goes on with a small a.
            letter[0] = (char)(bus < 26 ? 'A' + bus : 'a' + (bus - 26));
        }
        // With layout key 1 the image number -1 makes drawButton show the letter, as a glyph could
        // not tell which bus it is.
        button(s->rcBusPan, kHitBusPan, letter, layoutKey == 1 ? -1 : 10, false, false);
    }
    if (hasArea(s->rcPad)) {
        RECT pad = s->rcPad;
        FillRect(dc, &pad, GetSysColorBrush(COLOR_WINDOW));
        DrawEdge(dc, &pad, BDR_SUNKENOUTER, BF_RECT);
        if (s->label[0]) {
            HGDIOBJ old = SelectObject(dc, YqGetUIFont(110));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            DrawTextA(dc, s->label, -1, &s->rcPadText, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(dc, old);
        }
    }
    auto silkAndThumb = [&](const RECT& silk, void* fader) {
        if (hasArea(silk)) {
            RECT r = silk;
            DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
        }
        // A silent strip shows its silk without a thumb, in keeping with the readout that gives no
        // level.
        if (fader && !(s->state & kSilent) && hasArea(silk))
            FaderInst_DrawThumb(fader, dc);
    };
    silkAndThumb(s->rcSilk, s->fader);
    if (s->meter && s->rcMeter.bottom > s->rcMeter.top)
        DrawMeter(dc, s, false);
    if (s->kind == kAssignable) {
        silkAndThumb(s->rcInputSilk, s->inputFader);
        if (s->inputMeter && s->rcInputMeter.bottom > s->rcInputMeter.top)
            DrawMeter(dc, s, true);
    }
}

// Paints what the clip touches. A pending rebuild comes first, then the content width, then the
// fitting of the view, because each needs the result of the one before.
void CMixerView::Paint(CStripView*, HDC dc, const RECT* clip)
{
    if (rebuildPending)
        Rebuild();
    LONG content = 0;
    for (LONG i = 0; i < StripCount(); ++i)
        content += StripAt(i)->width;
    SetContentWidth(content);
    if (fitViewPending) {
        SetView(offset, clip->right - clip->left, 3);
        fitViewPending = FALSE;
    }
    HGDIOBJ oldFont = SelectObject(dc, YqGetUIFont(100));
    SetBkMode(dc, TRANSPARENT);
    RECT meet;
    // Nothing of the strip area is to be painted; the font is put back before leaving.
    if (!IntersectRect(&meet, clip, &rc)) {
        SelectObject(dc, oldFont);
        return;
    }
    const LONG e = rc.left + content;
    if (e < clip->right) {
        RECT rest{e, rc.top, clip->right, rc.bottom};
        FillSkin(dc, rest, SkinFill::background, POINT{0, 0});
    }
    // The first strip starts left of the view by the scroll offset, and x grows by each strip's
    // width, drawn or not.
    LONG x = rc.left - offset;
    for (LONG i = 0; i < StripCount() && x < e - offset; ++i) {
        tMIXERSTRIP* s = StripAt(i);
        RECT r{x, rc.top, x + s->width, rc.bottom};
        x += s->width;
        RECT inter;
        const bool inClip = IntersectRect(&inter, &r, clip) != 0;
        // A strip outside the view has its meters reduced to no width, so that UpdateMeters, which
        // draws straight into the window, goes on feeding them but does not draw. This is done
        // before the clip test, which would skip such a strip.
        if (r.right <= rc.left || r.left >= rc.right) {
            s->rcMeter = RECT{s->rcMeter.left, s->rcMeter.top, s->rcMeter.left, s->rcMeter.top};
            s->rcInputMeter = RECT{s->rcInputMeter.left, s->rcInputMeter.top, s->rcInputMeter.left, s->rcInputMeter.top};
            if (s->meter)
                MeterInst_Move(s->meter, &s->rcMeter);
            if (s->inputMeter)
                MeterInst_Move(s->inputMeter, &s->rcInputMeter);
        }
        if (!inClip || (!s->node && s->kind != kSpacer))
            continue;
        if (s->kind == kSpacer) {
            DrawEdge(dc, &r, BDR_SUNKENINNER, BF_ADJUST | BF_RECT);
            FillSkin(dc, r, SkinFill::background, POINT{0, rc.top});
            continue;
        }
        // Joined strips get no edge on the sides where they meet, so that a group looks like one
        // panel.
        if (s->state & (kJoinedPrev | kJoinedNext)) {
            fillBackground(dc, r, rc.top + 1);
            UINT flags = BF_TOP | BF_BOTTOM;
            if (!(s->state & kJoinedPrev))
                flags |= BF_LEFT;
            if (!(s->state & kJoinedNext))
                flags |= BF_RIGHT;
            RECT edge = r;
            DrawEdge(dc, &edge, BDR_RAISEDINNER, flags);
            // The edge was drawn on a copy, so the rectangle is reduced by hand; the other branch
            // has BF_ADJUST do the same.
            InflateRect(&r, -1, -1);
        } else {
            DrawEdge(dc, &r, BDR_RAISEDINNER, BF_ADJUST | BF_RECT);
            fillBackground(dc, r, rc.top);
        }
        if (s->state & kSilent) {
            // The pattern goes over the background before the strip's controls are drawn, so they
            // stay clear of it. The text and background colours are set because a monochrome
            // pattern brush takes its two colours from them, and they are put back afterwards.
            HBRUSH b = YqGetUIBrush(10001);
            SetBrushOrgEx(dc, 0, 0, nullptr);
            const COLORREF back = SetBkColor(dc, RGB(0x55, 0x55, 0x55));
            const COLORREF text = SetTextColor(dc, RGB(255, 255, 255));
            SetBkMode(dc, OPAQUE);
            HGDIOBJ old = SelectObject(dc, b ? b : GetStockObject(GRAY_BRUSH));
            PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0x00A000C9);
            SelectObject(dc, old);
            SetBkColor(dc, back);
            SetTextColor(dc, text);
            SetBkMode(dc, TRANSPARENT);
        }
        // Called last for a strip, because its buttons, thumbs and meters must lie on top of the
        // frame and background.
        LayoutAndPaintStrip(dc, &r, i);
    }
    SelectObject(dc, oldFont);
}

}  // namespace mixer
