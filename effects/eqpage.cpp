// eqpage.cpp - the EQ's property page: the band graph with a sketch of the
// combined response behind its handles, four band tabs, and for the chosen
// band the Enabled box, the type list and frequency, gain and bandwidth (or
// slope) on trackbars with edit fields.  Every change goes straight into
// the filter.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include <classfactory.h>
#include <yqcorv1.h>

#include "controls.h"
#include "controlset.h"
#include "corvpage.h"
#include "eqgraph.h"
#include "filters.h"
#include "pageframe.h"
#include "r250.h"

namespace corv {

namespace {

enum : int {
    kDialog = 3001,
    kTitle = 3000,
    kWidth = 4001,
    kGain = 4002,
    kFrequency = 4003,
    kGainText = 4007,
    kWidthText = 4008,
    kFrequencyText = 4009,
    kGraph = 4010,
    kFirstAxisLabel = 4011,
    kLastAxisLabel = 4024,
    kEnabled = 4030,
    kType = 4035,
    kFrequencyLabel = 4036,
    kWidthLabel = 4037,
    kGainLabel = 4038,
    kTabs = 4042,
    kGroup = 4043,
    // Used as a key into kHelp and swapped in by WM_HELP: for a shelf the width controls ask for
    // this entry instead of their own.
    kShelfWidthHelp = 4044,
};

// The graph's WM_COMMAND carries this number, taken from data_.command, and not the control id
// kGraph; pageMessage switches on it.
constexpr UINT kGraphCommand = 41003;
constexpr WORD kReplacedCode = 4;
constexpr int kGrid = 1000;          // the sketch's log-frequency grid: 20 Hz at 0, 20 kHz at 1000
constexpr int kFifteenDb = 2048;     // sketch units of 15 dB
const char kBandwidthText[] = "&Bandwidth (oct):";
const char kRolloffText[] = "&Rolloff (dB/oct):";

// Pairs of control id and help topic, ended by a single 0. A new pair must go before that 0.
const int kHelp[] = {4010, 23, 4042, 26, 4030, 24, 4035, 25, 4036, 22, 4003, 22, 4009, 22, 4038, 21, 4002, 21,
                     4007, 21, 4037, 20, 4001, 20, 4008, 20, 4044, 27, 0};

// The controls greyed when the chosen band is switched off. The Enabled box is left out on
// purpose: if it were greyed too, the band could not be switched on again.
const int kBandControls[] = {kGain, kGainText, kGainLabel, kFrequency, kFrequencyText, kFrequencyLabel, kType,
                             kWidth, kWidthText, kWidthLabel};

// Half away from zero.
LONG roundAway(double v) { return LONG(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }
// The system's multiply-divide: a * b / c rounded half away from zero.
int mulDiv(int a, int b, int c) { return MulDiv(a, b, c); }

// The graph's logarithmic frequency axis.
struct FreqScale {
    double fMin = 20, fMax = 20000;
    LONG pMin = 0, pMax = 1;
    double k = 1, inverse = 1, lnMin = std::log(20.0);

    void build(LONG positions)
    {
        // At least 1, so that a graph of no width does not make build divide by zero when it takes
        // the inverse.
        pMax = positions > 0 ? positions : 1;
        k = std::log(fMax / fMin) / double(pMax - pMin);
        inverse = 1 / k;
        lnMin = std::log(fMin);
    }
    // A frequency of zero or less has no logarithm and is taken as fMin, which gives pMin.
    LONG position(double f) const { return roundAway((std::log(f > 0 ? f : fMin) - lnMin) * inverse + pMin); }
    LONG frequency(LONG p) const { return roundAway(fMin * std::exp(double(p - pMin) * k)); }
};

// Equal ratios take equal numbers of cells: 20 Hz gives 0, 200 Hz gives 333 and 20000 Hz gives
// 1000. An octave is about 100 cells. Frequencies outside 20 to 20000 give cells outside the grid,
// which add() drops.
int gridOf(double f) { return f <= 0 ? 0 : int(roundAway(kGrid * std::log(f / 20) / std::log(1000.0))); }

// The interface has a separate method for each band, so a table of member pointers turns the band
// number into an index. The calling convention must be part of the type to match the interface's
// methods.
typedef HRESULT (STDMETHODCALLTYPE IYqEqParams::*Setter)(INT32);
#define EQ_SETTERS(Name) {&IYqEqParams::Set##Name##0, &IYqEqParams::Set##Name##1, &IYqEqParams::Set##Name##2, &IYqEqParams::Set##Name##3}
const Setter kSetGain[4] = EQ_SETTERS(Gain);
const Setter kSetWidth[4] = EQ_SETTERS(Width);
const Setter kSetFrequency[4] = EQ_SETTERS(Frequency);
const Setter kSetType[4] = EQ_SETTERS(Type);
const Setter kSetStages[4] = EQ_SETTERS(Stages);
const Setter kSetEnabled[4] = EQ_SETTERS(Enabled);
#undef EQ_SETTERS

// The filter holds the true values; the controls and data_ are copies. A change from a trackbar,
// field, box or graph handle goes to the filter through set(), and then UpdateControls(0) reads
// the record back and refreshes the copies. A new control should follow the same path, or the
// graph and the fields can drift apart.
class EqPage : public ParamsPage<IYqEqParams> {
public:
    explicit EqPage(IUnknown* outer) : ParamsPage(outer, IID_IYqEqParams, kDialog, kTitle, kHelp, "Halvorn Ostrel Track EQ")
    {
    }
    // The display objects go in WM_DESTROY too. freeDisplay nulls what it frees, so both calls may
    // happen, and a page whose dialog never came up is covered as well.
    ~EqPage() override { freeDisplay(); }

private:
    // ---- The band parameters ------------------------------------------------

    INT32 band() const
    {
        // Starts one past the last band, so without a connected filter the caller gets a number
        // that the range checks in set(), setTabText and UpdateControls reject.
        INT32 b = 4;
        if (params_)
            params_->GetCurrentBand(&b);
        return b;
    }
    void set(const Setter (&setters)[4], INT32 b, INT32 value)
    {
        // Callers may pass band() unchecked: without a filter, or with a band outside 0 to 3,
        // nothing is written and the table is not indexed.
        if (params_ && b >= 0 && b < 4)
            (params_->*setters[b])(value);
    }
    EqParams record() const
    {
        // Zeroed first, so that without a filter each band reads as disabled and the sketch stays
        // flat.
        EqParams p{};
        if (params_)
            params_->GetParams(&p);
        return p;
    }

    // Turns the filter's integers into the graph's units: a gain of -35 becomes -3.5 dB and a
    // width of 10 becomes 1.0 octave. The handle has a single third value, which holds the width
    // for a band but the stage count for a shelf. It changes data_ alone; the caller repaints.
    void loadGraph()
    {
        EqParams p = record();
        for (int i = 0; i < 4; ++i) {
            EqGraphHandle& h = data_.handles[i];
            h.position = scale_.position(p.frequency[i]);
            h.gain = float(p.gain[i] * 0.1);
            h.value = p.bandType[i] == kEqBand ? float(p.width[i] * 0.1) : float(p.stages[i]);
            h.type = p.bandType[i];
            h.enabled = p.enabled[i];
        }
    }

    // The reverse of loadGraph, for all four bands at once, since the change notice does not say
    // which handle moved. The third value is written to both parameters: 2.0 goes out as width 20
    // and as 2 stages, and the type decides which of them loadGraph reads back.
    void storeGraph()
    {
        for (int i = 0; i < 4; ++i) {
            const EqGraphHandle& h = data_.handles[i];
            set(kSetFrequency, i, scale_.frequency(h.position));
            set(kSetGain, i, roundAway(h.gain * 10.0));
            set(kSetWidth, i, roundAway(h.value * 10.0));
            set(kSetStages, i, roundAway(h.value));
            set(kSetEnabled, i, h.enabled ? 1 : 0);
            set(kSetType, i, h.type);
        }
    }

    void repaintGraph() const
    {
        if (graph_)
            InvalidateRect(graph_, nullptr, FALSE);
    }

    void setTabText(int b, bool enabled)
    {
        // The two sets of character codes are meant for the Wingdings font. Without it the tabs
        // keep the plain digits createTabs gave them and do not show the enabled state.
        if (!tabs_ || !wingdings_ || b < 0 || b > 3)
            return;
        // Enabled and disabled bands use two runs of codes: band 2 shows 142 when on and 131 when
        // off. The cast through BYTE is needed because these codes exceed the range of a signed
        // char.
        char t[2] = {char(BYTE(enabled ? 140 + b : 129 + b)), 0};
        SendMessageA(tabs_, TCM2_SETITEMTEXT, WPARAM(b), LPARAM(t));
    }
    void resetTabTexts()
    {
        EqParams p = record();
        for (int b = 0; b < 4; ++b)
            setTabText(b, p.enabled[b] != 0);
    }

    // ---- The dialog's parts -----------------------------------------------

    bool createGraph(HWND dialog)
    {
        // The dialog already has a control with this id that marks the place. It must be looked up
        // before the graph is created, because afterwards two children share the id.
        HWND old = GetDlgItem(dialog, kGraph);
        RECT r{0, 0, 0, 0};
        if (old) {
            GetWindowRect(old, &r);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        }
        graph_ = EqGraph_Create(dialog, kGraph, nullptr);
        if (!graph_)
            return false;
        // Inserting the graph right behind the old control gives it that place in the tab order
        // too, so the old one may be destroyed only after this call.
        SetWindowPos(graph_, old ? old : HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
        if (old)
            DestroyWindow(old);
        data_ = EqGraphData{};
        data_.owner = this;
        data_.xMinimum = 0;
        // 16384 positions to a pixel, so that whole frequencies survive the trip through a handle.
        // A graph 400 pixels wide has 6553600 positions; one of them is about 0.02 Hz at 20 kHz,
        // so storeGraph rounds back to the same integer.
        data_.xMaximum = LONG(r.right - r.left) * 16384;
        data_.gainMaximum = 15.0f;
        data_.gainMinimum = -15.0f;
        data_.valueMinimum = 0.1f;
        // One range serves both meanings of the third value: widths of 0.1 to 4.0 octaves and 1 to
        // 4 shelf stages.
        data_.valueMaximum = 4.0f;
        data_.count = 4;
        data_.capacity = 4;
        for (EqGraphHandle& h : data_.handles)
            h.type = kEqBand;
        // The graph keeps working on this record, not on a copy, so data_ must stay at its address
        // until WM_DESTROY removes it.
        SendMessageA(graph_, EQGM_ADDDATA, 1, reinterpret_cast<LPARAM>(&data_));
        SendMessageA(graph_, EQGM_SETFLAGS, EQGF_FIXEDCOUNT, 1);
        SendMessageA(graph_, EQGM_SETCALLBACK, reinterpret_cast<WPARAM>(&EqPage::sketchCallback),
                     reinterpret_cast<LPARAM>(this));
        scale_.build(data_.xMaximum);
        // Set after the setup messages, so a notice sent during them would still carry 0 and would
        // not reach storeGraph with handles that loadGraph has not filled yet.
        data_.command = kGraphCommand;
        loadGraph();
        // Taken once; the colour bitmap and the scale of the sketch depend on this size from here
        // on.
        GetClientRect(graph_, &graphRect_);
        HDC dc = GetDC(graph_);
        // GetDeviceCaps reports -1 colours for a display deeper than 8 bits per pixel; those get
        // the colour ramp.
        trueColour_ = dc && GetDeviceCaps(dc, NUMCOLORS) == -1;
        if (dc)
            ReleaseDC(graph_, dc);
        return true;
    }

    bool createTables()
    {
        halfWindow_ = new (std::nothrow) INT32[kGrid];
        // One more than kGrid, because the cells run from 0 to 1000 inclusive.
        accumulator_ = new (std::nothrow) INT32[kGrid + 1];
        if (!halfWindow_ || !accumulator_)
            return false;
        // The rising half of a raised cosine, scaled to 2048: entry 0 is 0, entry 500 is 1024 and
        // entry 999 is 2047. addBand reads it forward for the left flank and mirrors it for the
        // right.
        for (int i = 0; i < kGrid; ++i)
            halfWindow_[i] = INT32(2048 * (1 + std::cos(3.14159265358979323846 * (i - kGrid) / kGrid)) / 2);
        return true;
    }

    bool createTabs(HWND dialog)
    {
        HINSTANCE module = dshow::moduleInstance();
        WNDCLASSA existing;
        // Registration fails when the class is already there, which is good enough to go on.
        // registeredTabs_ remembers whether this page did it, so that it unregisters no class that
        // others registered.
        registeredTabs_ = TabControl2_Register(module) != 0;
        if (!registeredTabs_ && !GetClassInfoA(module, kTabControl2Class, &existing))
            return false;
        HFONT font = wingdings_ ? wingdings_ : Controls_GetFont(102);
        char texts[4][2];
        for (int i = 0; i < 4; ++i) {
            // All four start with the enabled code; resetTabTexts puts in the true state once the
            // tabs exist.
            texts[i][0] = wingdings_ ? char(BYTE(140 + i)) : char('0' + i);
            texts[i][1] = 0;
        }
        RECT box{0, 0, 0, 0};
        if (HWND group = GetDlgItem(dialog, kGroup)) {
            GetWindowRect(group, &box);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
        }
        SIZE text{0, 12};
        if (HDC dc = GetDC(dialog)) {
            HGDIOBJ old = SelectObject(dc, font);
            GetTextExtentPoint32A(dc, texts[0], 1, &text);
            SelectObject(dc, old);
            ReleaseDC(dialog, dc);
        }
        // The strip hangs under the group box, two pixels over its lower edge, and is as tall as
        // one character of the tab font plus 6. The 12 in text stands in when no device context is
        // to be had.
        tabs_ = CreateWindowExA(0, kTabControl2Class, "", WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | 0x60,
                                box.left, box.bottom - 2, box.right - box.left, text.cy + 6, dialog,
                                reinterpret_cast<HMENU>(INT_PTR(kTabs)), module, nullptr);
        if (!tabs_) {
            if (registeredTabs_)
                TabControl2_Unregister(module);
            registeredTabs_ = false;
            return false;
        }
        SendMessageA(tabs_, WM_SETFONT, WPARAM(font), FALSE);
        struct {
            DWORD size, count, flags;
            TabSetItem items[4];
        } set{};
        // The message takes one block of three DWORDs followed directly by the items; padding
        // between them would shift every item.
        static_assert(sizeof set == 12 + 4 * sizeof(TabSetItem), "four tabs");
        set.size = sizeof set;
        set.count = 4;
        for (int i = 0; i < 4; ++i) {
            memcpy(set.items[i].text, texts[i], sizeof texts[i]);
            set.items[i].code = DWORD(i);
        }
        SendMessageA(tabs_, TCM2_SETTABS, 0, reinterpret_cast<LPARAM>(&set));
        return true;
    }

    void freeDisplay()
    {
        if (colour_)
            DeleteObject(colour_);
        colour_ = nullptr;
        delete[] halfWindow_;
        delete[] accumulator_;
        halfWindow_ = accumulator_ = nullptr;
        if (wingdings_)
            DeleteObject(wingdings_);
        wingdings_ = nullptr;
    }

    // ---- The response sketch ----------------------------------------------

    static void sketchCallback(HDC dc, LPARAM value, EqGraphData*, const RECT* plot)
    {
        // value is the page pointer that createGraph handed over with EQGM_SETCALLBACK.
        reinterpret_cast<EqPage*>(value)->drawSketch(dc, *plot);
    }

    void add(int at, int v)
    {
        // The curves run over the ends of the grid freely and rely on this check to cut them off.
        if (at >= 0 && at <= kGrid)
            accumulator_[at] += v;
    }

    // Adds a shelf's curve in sketch units, where 2048 is 15 dB. It works out the height a and the
    // slope d, and from them the half length h of the transition. For +6.0 dB, one stage at 200
    // Hz: a = 819, d = 7, h = 117 and c = 333. The low shelf is then full up to cell 158, half at
    // 275 and ends at 391.
    void addShelf(bool low, int gain, int stages, int frequency)
    {
        int magnitude = gain < 0 ? -gain : gain;
        int a = magnitude >= 150 ? 2051 : mulDiv(magnitude, kFifteenDb, 150);
        if (gain < 0)
            a = -a;
        // The slope in units per cell, growing with the stages: 1 gives 7, 2 gives 15 and 4 gives
        // 29. Zero stages give 0 and must leave here, before the division below.
        int d = mulDiv(kFifteenDb * 54, stages, 15000);
        if (d <= 0)
            return;
        int h = (a < 0 ? -a : a) / d;
        // A gain smaller than one cell's slope draws nothing: 0.2 dB with 4 stages is 27 / 29 = 0.
        // It also keeps h * h + n * n from being zero.
        if (h <= 0)
            return;
        int c = gridOf(frequency);
        // A gain at the bottom of its range means silence, shown as "-Inf.". Such a shelf has no
        // floor, so only the half of the transition up to half height is used and a straight slope
        // goes on from there.
        bool minusInfinity = gain <= -150;
        int odd = h & 1;
        if (low) {
            int centre = c - h / 2;
            // The fraction is 1 at n = -h, one half at n = 0 and almost 0 at n = h - 1, so the
            // curve joins the flat part and the zero line without a step.
            for (int n = minusInfinity ? 0 : -h; n < h; ++n)
                add(centre + n, mulDiv(a, (h - n) * (h - n), 2 * (h * h + n * n)));
            int below = minusInfinity ? centre - 1 : centre - h - 1;
            int level = minusInfinity ? mulDiv(a, 1, 2) : a;
            // For silence the level starts at -1026 and falls by d in each cell towards 20 Hz,
            // stopping at 4 * a = -8204, far below the plot's lower edge at -2048. Otherwise it
            // stays at a.
            for (int j = below; j >= 0; --j) {
                add(j, level);
                if (minusInfinity)
                    level = level - d > 4 * a ? level - d : 4 * a;
            }
        } else {
            // The mirror image of the low shelf: it starts at c - h / 2 and rises towards 20 kHz,
            // with half height at start + h.
            int start = c - h / 2;
            int last = minusInfinity ? -1 : h - 1;
            for (int n = -h; n <= last; ++n)
                add(start + n + h, mulDiv(a, (h + n) * (h + n), 2 * (h * h + n * n)));
            // Must be the cell right after the loop above, or the sketch gets a gap or a doubled
            // cell. odd makes up for the half lost in h / 2: with h = 117 and c = 333 the start is
            // 275, and 333 + 58 + 117 + 1 = 509 is start + 2 * h.
            int from = minusInfinity ? c + h / 2 + odd : c + h / 2 + h + odd;
            int level = minusInfinity ? mulDiv(a, 1, 2) : a;
            for (int j = from; j <= kGrid; ++j) {
                add(j, level);
                if (minusInfinity)
                    level = level - d > 4 * a ? level - d : 4 * a;
            }
        }
    }

    void addBand(int gain, int width, int frequency)
    {
        // The width is in tenths of an octave and an octave is about 100 cells, so 5 cells per
        // tenth on each side make the bell's foot twice as wide as the band. For one octave w is
        // 50.
        int w = width * 5;
        int c = gridOf(frequency);
        if (w <= 0)
            return;
        for (int j = c - w; j < c; ++j) {
            // Stretches the 1000 table entries over the w cells of a flank. For +6.0 dB, one
            // octave at 200 Hz, the bell runs from cell 283 to 383; cell 308 reads entry 500 and
            // gets 410, as does its mirror 358.
            int index = mulDiv(j - (c - w), kGrid, w);
            index = index < 0 ? 0 : (index > kGrid - 1 ? kGrid - 1 : index);
            int v = mulDiv(gain, halfWindow_[index], 150);
            if (j > 0)
                add(j, v);
            if (2 * c - j <= kGrid)
                add(2 * c - j, v);
        }
        // The peak is added apart from the loop, since its mirror is the cell itself and it would
        // count twice. In the example above it is 819, which is 6 dB.
        add(c, mulDiv(gain, halfWindow_[kGrid - 1], 150));
    }

    // Blue in a horizontal ramp with a little noise (a true-colour display),
    // else the caption colour, under the sketch's columns.
    HBITMAP makeColourBitmap(HDC reference, int width, int height)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = width;
        // A negative height makes the rows run from the top down, so px can be indexed with y from
        // the top edge.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(reference, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        // On failure the result is null; otherwise the caller owns the bitmap. drawSketch keeps it
        // in colour_ and freeDisplay deletes it.
        if (!bitmap || !bits)
            return bitmap;
        auto* px = static_cast<DWORD*>(bits);
        COLORREF face = GetSysColor(COLOR_BTNFACE);
        // A COLORREF has red in its lowest byte, a 32-bit bitmap pixel has blue there, so the ends
        // are swapped.
        auto pixel = [](COLORREF c) { return DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c); };
        for (int i = 0; i < width * height; ++i)
            px[i] = pixel(face);
        if (!trueColour_) {
            COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
            // White would vanish: drawSketch combines this bitmap with a white plot, and the curve
            // would be white on white.
            if (caption == RGB(255, 255, 255))
                caption = Controls_GetColor(138);
            for (int i = 0; i < width * height; ++i)
                px[i] = pixel(caption);
            return bitmap;
        }
        R250 random;
        random.seed(1293456);
        // The remainder of a signed number keeps its sign, so the noise runs from -1023 to 1023.
        auto next = [&random] { return int(INT32(random.draw()) % 1024); };
        struct Piece {
            int from, to;
            COLORREF a, b;
        } pieces[2] = {{0, width / 2, 0x00400000, 0x00FF4000}, {width / 2, width, 0x00FF4000, 0x00FFC000}};
        std::vector<DWORD> strip;
        for (const Piece& piece : pieces) {
            int span = piece.to - piece.from;
            if (span <= 0)
                continue;
            // Eight noisy rows are prepared for each half and every bitmap row copies one of them
            // at random, which is cheaper than drawing noise for each pixel.
            strip.assign(size_t(span) * 8, 0);
            for (int row = 0; row < 8; ++row)
                for (int x = 0; x < span; ++x) {
                    // 0 at the left end and exactly 1024 at the right, so the two halves meet in
                    // the same colour. A half of one column would divide by zero and takes 0.
                    int step = span > 1 ? x * 1024 / (span - 1) : 0;
                    int noise = next();
                    int channel[3];
                    const int from[3] = {GetRValue(piece.a), GetGValue(piece.a), GetBValue(piece.a)};
                    const int to[3] = {GetRValue(piece.b), GetGValue(piece.b), GetBValue(piece.b)};
                    for (int k = 0; k < 3; ++k) {
                        // The noise grows along the ramp, from none at the left to at most 9 at
                        // the right end. Halfway through the first half blue is 64 + 95 = 159,
                        // give or take 4. The sum can leave 0 to 255, hence the clamp below.
                        int v = from[k] + (to[k] - from[k]) * step / 1024 + noise * (10 * step / 1024) / 1024;
                        channel[k] = v < 0 ? 0 : (v > 255 ? 255 : v);
                    }
                    strip[size_t(row) * span + x] = DWORD(channel[0]) << 16 | DWORD(channel[1]) << 8 | DWORD(channel[2]);
                }
            for (int y = 0; y < height; ++y) {
                int row = int(random.draw() & 7);
                memcpy(&px[size_t(y) * width + piece.from], &strip[size_t(row) * span], size_t(span) * sizeof(DWORD));
            }
        }
        return bitmap;
    }

    void drawSketch(HDC dc, const RECT& plot)
    {
        // The plot must be pure white and the columns pure black for the SRCPAINT step below,
        // whatever window colour the graph filled in before.
        FillRect(dc, &plot, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        int width = graphRect_.right - graphRect_.left, height = graphRect_.bottom - graphRect_.top;
        // Built at the first paint and kept, since only then is there a device context to match.
        if (!colour_ && width > 0 && height > 0)
            colour_ = makeColourBitmap(dc, width, height);
        // A plain red plot shows that the tables or the bitmap could not be made.
        if (!colour_ || !accumulator_ || !halfWindow_) {
            HBRUSH red = CreateSolidBrush(0x0000FF);
            FillRect(dc, &graphRect_, red);
            DeleteObject(red);
            return;
        }
        // The accumulator is shared by all bands and all paints, so it starts from zero each time.
        // Contributions in decibels may simply be added, because filters in series add their
        // gains.
        memset(accumulator_, 0, sizeof(INT32) * (kGrid + 1));
        EqParams p = record();
        for (int b = 0; b < 4; ++b) {
            if (!p.enabled[b] || p.gain[b] == 0)
                continue;
            if (p.bandType[b] == kEqBand)
                addBand(p.gain[b], p.width[b], p.frequency[b]);
            else
                addShelf(p.bandType[b] == kEqLowShelf, p.gain[b], p.stages[b], p.frequency[b]);
        }
        int centre = plot.top + height / 2;
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        for (int i = 1; i <= kGrid; ++i) {
            int x = plot.left + i * (width - 1) / kGrid;
            // 2048 units fill half the height: with a height of 200 a value of 819 gives 39
            // pixels. The product is taken in 64 bits. A positive length goes up from the centre,
            // a negative one down.
            int length = int(LONGLONG(accumulator_[i]) * (height / 2) / kFifteenDb);
            RECT column{x, length > 0 ? centre - length : centre, x + 1, length > 0 ? centre : centre - length};
            FillRect(dc, &column, black);
        }
        if (HDC bitmapDc = CreateCompatibleDC(dc)) {
            HGDIOBJ old = SelectObject(bitmapDc, colour_);
            // SRCPAINT ORs the pixels: white stays white, black takes the bitmap's colour. So the
            // ramp shows just where columns were drawn.
            BitBlt(dc, plot.left, plot.top, plot.right - plot.left, plot.bottom - plot.top, bitmapDc, 0, 0, SRCPAINT);
            SelectObject(bitmapDc, old);
            DeleteDC(bitmapDc);
        }
        // Drawn after the OR, so the zero line stays black.
        RECT zero{plot.left, centre, plot.right, centre + 1};
        FillRect(dc, &zero, black);
    }

    // ---- Page operations --------------------------------------------------

    void InitControls() override
    {
        // The trackbars work in the filter's integers: tenths of a decibel, tenths of an octave
        // and whole hertz. Positions can so be passed on without conversion.
        SendMessageA(item(kGain), TRK_SETMIN, 0, -150);
        SendMessageA(item(kGain), TRK_SETMAX, 1, 150);
        SendMessageA(item(kWidth), TRK_SETMIN, 0, 1);
        SendMessageA(item(kWidth), TRK_SETMAX, 1, 40);
        SendMessageA(item(kFrequency), TRK_SETMIN, 0, 20);
        SendMessageA(item(kFrequency), TRK_SETMAX, 1, 20000);
        SendMessageA(item(kType), CB_RESETCONTENT, 0, 0);
        // The order matters: list index plus 1 is the band type, as UpdateControls and the kType
        // case assume.
        for (const char* t : {"Low Shelf", "Band", "High Shelf"})
            SendMessageA(item(kType), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        if (graph_)
            SendMessageA(graph_, EQGM_SETFOCUS, 0, band());
    }

    bool in(int id, std::initializer_list<int> ids) const
    {
        if (id == 0)
            return true;
        for (int i : ids)
            if (i == id)
                return true;
        return false;
    }

    // Brings the page in line with the filter. id 0 refreshes everything; a control's id refreshes
    // the part that belongs to it, without moving its trackbar. kPageNotifyCommand is turned into
    // 0.
    void UpdateControls(int id) override
    {
        if (!window() || !params_)
            return;
        if (id == int(kPageNotifyCommand)) {
            loadGraph();
            id = 0;
        }
        const bool all = id == 0;
        const INT32 b = band();
        EqParams p = record();
        if (all) {
            if (b >= 0 && b < 4)
                setTabText(b, p.enabled[b] != 0);
            loadGraph();
            repaintGraph();
        }
        // Leaves before p is indexed: with no valid band there is nothing to show, and the Enabled
        // box is greyed too.
        if (b < 0 || b > 3) {
            for (int c : kBandControls)
                EnableWindow(item(c), FALSE);
            EnableWindow(item(kEnabled), FALSE);
            return;
        }
        EnableWindow(item(kEnabled), TRUE);
        const bool shelf = p.bandType[b] != kEqBand;
        char text[40];
        if (in(id, {kType})) {
            // The label doubles as the record of what the width bar now stands for. Its range is
            // changed just when the label is, and before the new position is set further down, so
            // that a width of 30 does not meet a maximum of 4.
            GetDlgItemTextA(window(), kWidthLabel, text, sizeof text);
            const char* want = shelf ? kRolloffText : kBandwidthText;
            if (strcmp(text, want) != 0) {
                SetDlgItemTextA(window(), kWidthLabel, want);
                SendMessageA(item(kWidth), TRK_SETMIN, 0, 1);
                SendMessageA(item(kWidth), TRK_SETMAX, 1, shelf ? 4 : 40);
            }
            if (all)
                SendMessageA(item(kType), CB_SETCURSEL, WPARAM(p.bandType[b] - 1), 0);
        }
        if (in(id, {kGain, kGainText})) {
            if (all)
                SendMessageA(item(kGain), TRK_SETPOS, 1, p.gain[b]);
            if (p.gain[b] < -149)
                snprintf(text, sizeof text, "-Inf.");
            else
                NumText_FromFixed(p.gain[b], 1, text);
            SetDlgItemTextA(window(), kGainText, text);
        }
        if (in(id, {kWidth, kWidthText})) {
            if (all)
                SendMessageA(item(kWidth), TRK_SETPOS, 1, shelf ? p.stages[b] : p.width[b]);
            // A stage is shown as 6 dB per octave, so 2 stages read 12; the kWidthText case
            // divides by 6 on the way back.
            if (shelf)
                NumText_FromFixed(p.stages[b] * 6, 0, text);
            else
                NumText_FromFixed(p.width[b], 1, text);
            SetDlgItemTextA(window(), kWidthText, text);
        }
        if (in(id, {kFrequency, kFrequencyText})) {
            if (all)
                SendMessageA(item(kFrequency), TRK_SETPOS, 1, p.frequency[b]);
            NumText_FromFixed(p.frequency[b], 0, text);
            SetDlgItemTextA(window(), kFrequencyText, text);
        }
        if (in(id, {kEnabled})) {
            if (all)
                CheckDlgButton(window(), kEnabled, p.enabled[b] ? BST_CHECKED : BST_UNCHECKED);
            for (int c : kBandControls)
                EnableWindow(item(c), p.enabled[b] ? TRUE : FALSE);
        }
        // Selects just when the tab differs, so a change that began at the tabs ends here with
        // nothing to do.
        if (in(id, {kTabs}) && tabs_ && SendMessageA(tabs_, TCM2_GETSEL, 0, 0) != b)
            SendMessageA(tabs_, TCM2_SETSEL, WPARAM(b), 0);
    }

    // A typed number, or false when the text is none.
    bool typed(int id, double* value)
    {
        char text[40] = {};
        GetDlgItemTextA(window(), id, text, sizeof text);
        // At least one digit is asked for. The "-Inf." that UpdateControls shows has none, so
        // leaving that field untouched does not alter the gain.
        bool digit = false;
        for (const char* c = text; *c; ++c)
            digit = digit || (*c >= '0' && *c <= '9');
        // The reader stops at the first character that is no part of a number.
        return digit && NumText_ToDouble(text, value) == 0;
    }

    void accepted()
    {
        repaintGraph();
        UpdateControls(0);
    }

    INT_PTR OnReceiveMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_INITDIALOG: {
            // The font comes first, since createTabs and setTabText choose their characters by
            // whether it is there.
            wingdings_ = GetWingdingsFont();
            // DestroyWindow sends WM_DESTROY before it returns, so that case below releases
            // whatever the three steps had made.
            if (!createGraph(dialog) || !createTables() || !createTabs(dialog)) {
                // The page cannot work: the dialog goes, and the frame is told.
                DestroyWindow(dialog);
                return FALSE;
            }
            SendMessageA(tabs_, TCM2_SETSEL, 0, 0);
            resetTabTexts();
            HFONT labels = Controls_GetFont(100);
            for (int id = kFirstAxisLabel; id <= kLastAxisLabel; ++id)
                SendMessageA(GetDlgItem(dialog, id), WM_SETFONT, WPARAM(labels), FALSE);
            return CorvPage::OnReceiveMessage(dialog, message, wParam, lParam);
        }
        case WM_DESTROY: {
            INT_PTR r = CorvPage::OnReceiveMessage(dialog, message, wParam, lParam);
            // The parent gets WM_DESTROY while its children still exist, so the graph can still
            // take messages. It holds pointers to this page and to data_; both are withdrawn
            // before freeDisplay drops the tables and the bitmap that the callback reads.
            if (graph_) {
                SendMessageA(graph_, EQGM_SETCALLBACK, 0, 0);
                SendMessageA(graph_, EQGM_ADDDATA, 0, 0);
            }
            graph_ = nullptr;
            tabs_ = nullptr;
            freeDisplay();
            if (registeredTabs_)
                TabControl2_Unregister(dshow::moduleInstance());
            registeredTabs_ = false;
            return r;
        }
        case WM_HELP: {
            // The same three controls serve bandwidth and slope, so the help depends on the type
            // of the current band.
            const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
            int id = help ? help->iCtrlId : 0;
            EqParams p = record();
            INT32 b = band();
            if ((id == kWidthLabel || id == kWidth || id == kWidthText) && b >= 0 && b < 4 && p.bandType[b] != kEqBand)
                id = kShelfWidthHelp;
            YqHelp_ContextPopup(0, dialog, 0, id, kHelp);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == kPageNotifyCommand && connected()) {
                // This code resets the page to the first band and rewrites all four tab texts,
                // because UpdateControls refreshes the current band's text alone.
                if (HIWORD(wParam) == kReplacedCode) {
                    if (graph_)
                        SendMessageA(graph_, EQGM_SETFOCUS, 0, 0);
                    resetTabTexts();
                    UpdateControls(0);
                } else {
                    UpdateControls(int(kPageNotifyCommand));
                }
                return TRUE;
            }
            break;
        }
        return CorvPage::OnReceiveMessage(dialog, message, wParam, lParam);
    }

    INT_PTR pageMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_HSCROLL) {
            HWND from = reinterpret_cast<HWND>(lParam);
            int id = GetDlgCtrlID(from), code = LOWORD(wParam);
            INT32 b = band();
            EqParams p = record();
            // Decides which parameter the width bar drives. For a shelf the last step argument is
            // 1 and not 10, as its range is just 1 to 4.
            bool shelf = b >= 0 && b < 4 && p.bandType[b] != kEqBand;
            if (id == kGain)
                set(kSetGain, b, Trackbar_ScrollPos(message, code, from, 1, 10));
            else if (id == kWidth)
                set(shelf ? kSetStages : kSetWidth, b, Trackbar_ScrollPos(message, code, from, 1, shelf ? 1 : 10));
            else if (id == kFrequency)
                set(kSetFrequency, b, Trackbar_ScrollPos(message, code, from, 1, 100));
            else
                return FALSE;
            accepted();
            return TRUE;
        }
        if (message != WM_COMMAND)
            return FALSE;
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        const INT32 b = band();
        double v = 0;
        switch (id) {
        case kGraphCommand:
            // storeGraph writes the handles to the filter, and UpdateControls(0) reads them back,
            // so the handles end up at the values the filter kept.
            if (code == EQGN_CHANGED)
                storeGraph();
            else if (code == EQGN_FOCUS && graph_)
                params_->SetCurrentBand(INT32(SendMessageA(graph_, EQGM_GETFOCUS, 0, 0)));
            UpdateControls(0);
            return TRUE;
        case kTabs:
            // The tab does not set the band itself. It moves the graph's focus, and the band
            // changes in the EQGN_FOCUS case above; that notice is sent, so it has been handled
            // when UpdateControls runs.
            if (tabs_ && graph_)
                SendMessageA(graph_, EQGM_SETFOCUS, 0, SendMessageA(tabs_, TCM2_GETSEL, 0, 0));
            UpdateControls(kTabs);
            return TRUE;
        case kGainText:
        case kWidthText:
        case kFrequencyText:
            // Text is taken when the field loses the focus. Acting on each keystroke would write
            // half-typed numbers to the filter and rewrite the field under the user's hands.
            if (code != EN_KILLFOCUS)
                return TRUE;
            if (!typed(id, &v)) {
                // Not a number: the field gets the filter's present value back and nothing is
                // stored.
                UpdateControls(id);
                return TRUE;
            }
            if (id == kGainText) {
                set(kSetGain, b, INT32(v * 10));
            } else if (id == kFrequencyText) {
                set(kSetFrequency, b, INT32(v + 0.5));
            } else {
                // Typed units go back to the filter's integers, with the fraction cut off: 1.5
                // octaves becomes 15, and 20 dB per octave becomes 3 stages, which then reads 18.
                EqParams p = record();
                if (b >= 0 && b < 4 && p.bandType[b] != kEqBand)
                    set(kSetStages, b, INT32(v / 6));
                else
                    set(kSetWidth, b, INT32(v * 10));
            }
            accepted();
            return TRUE;
        case kEnabled: {
            bool on = IsDlgButtonChecked(window(), kEnabled) == BST_CHECKED;
            set(kSetEnabled, b, on ? 1 : 0);
            setTabText(b, on);
            accepted();
            return TRUE;
        }
        case kType:
            if (code == CBN_SELCHANGE) {
                LRESULT sel = SendMessageA(item(kType), CB_GETCURSEL, 0, 0);
                // CB_GETCURSEL gives -1 when nothing is selected, which would turn into type 0.
                if (sel >= 0) {
                    set(kSetType, b, INT32(sel + 1));
                    accepted();
                }
            }
            return TRUE;
        }
        UpdateControls(id);
        return TRUE;
    }

    HFONT wingdings_ = nullptr;
    HWND graph_ = nullptr;
    HWND tabs_ = nullptr;
    bool registeredTabs_ = false;
    // Lent to the graph by address from createGraph until WM_DESTROY.
    EqGraphData data_{};
    FreqScale scale_;
    RECT graphRect_{0, 0, 0, 0};
    HBITMAP colour_ = nullptr;
    bool trueColour_ = false;
    INT32* halfWindow_ = nullptr;
    INT32* accumulator_ = nullptr;
};

}  // namespace

dshow::INonDelegatingUnknown* createEqPage(IUnknown* outer, HRESULT* hr)
{
    // A failed allocation gives a null result with E_OUTOFMEMORY and no exception; hr must point
    // to a valid HRESULT.
    auto* page = new (std::nothrow) EqPage(outer);
    *hr = page ? S_OK : E_OUTOFMEMORY;
    return page;
}

}  // namespace corv
