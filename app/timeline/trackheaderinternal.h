// trackheaderinternal.h - what the track header files share: the pane's
// state record, the rows, the press states of the mouse and the helpers
// that reach the mixer and the undo history.
//
// Threads and locks: UI thread only.  The project's exclusive lock is taken
// around changes of the track order and the envelope sets and is never held
// while the transport, the mixer or a message box is called.
#pragma once
#include <vector>
#include "timelineinternal.h"
#include "trackcmdinternal.h"
#include "talun/trackheaders.h"
#include "talun/undo.h"
#include "talun/engine.h"
#include "talun/recording.h"

struct tTRACKHEADERS {
    DWORD flags = 0;
    LONG  firstRow = -1;
    // What the rows were last laid out from (the vertical mapping, the
    // areas and the track list); the rows follow any change of it.
    unsigned long long layoutKey = 0;
    LONG  sliderTarget = THT_PAN;
    LONG  sliderTargets = 0;
    RECT  column{};                 // the header column (the pane less its splitter)
    RECT  corner{}, transport{};
    RECT  timeBox{};                // the time display inside the corner, empty while it has a window
    std::vector<tHEADERROW> rows;   // one per track, in list order
    tHEADERMETRICS metrics{};
    bool  fixedMetrics = false;
    // The strip of track colour swatches (bitmap 105 of the language
    // resources): its swatch count, the width of one swatch and the height.
    HBITMAP swatches = nullptr;
    LONG  swatchCount = 1, swatchWidth = 0, swatchHeight = 0;
    // The rate controls.
    RECT  rateLabel{}, scrub{}, normalLabel{}, normal{};
    LONG  normalRight = 0;
    void* scrubInst = nullptr;
    void* normalInst = nullptr;
    double rate = 0.0, normalRate = 1.0;
    // The mouse.
    LONG  state = 0;                // 0 idle, 1 pressed, 3 button held, 4 moving tracks, 14 pane width, 15 track height, 19 ignored
    DWORD pressCode = 0;            // the pane's own code at the press
    DWORD heldCode = 0;             // the held button's code (0 while off it)
    POINT press{};
    LONG  startWidth = 0, startHeight = 0;
    BOOL  startMinimised = FALSE;
    BOOL  doubleClick = FALSE;
    YQTRACK* pressTrack = nullptr;
    LONG  pressRow = -2;
    RECT  heldRect{};
    LONG  insertLineY = -1;         // the drawn insertion line of a track move (-1 none)
    // The last hit test.
    YQTRACK* hitTrack = nullptr;
    LONG  hitRow = -2;
    // A ganged drag: the dragged value's start position.
    LONG  gangStart = 0;
    LONG  gangCode = -1;
    // The undo of the running gesture.
    LONG  gestureCode = -1;
};

namespace timeline {

constexpr LONG kMinimisedHeight = TV_MINIMISEDHEIGHT;
constexpr LONG kDefaultHeight = 48;
constexpr LONG kMinHeight = 24;
constexpr LONG kMaxHeight = 500;
constexpr LONG kSplitter = 6;

inline bool isAudio(const YQTRACK* t) { return t && t->eMediaType == YQMT_AUDIO; }
inline bool isVideo(const YQTRACK* t) { return t && t->eMediaType == YQMT_VIDEO; }
inline bool isSelected(const YQTRACK* t) { return t && (t->fdwState & YQTS_SELECTED); }
inline bool isArmed(const YQTRACK* t) { return t && (t->fdwState & YQTS_ARMED); }
inline bool isEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool inside(const RECT& r, int x, int y) { return !isEmpty(r) && x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The tracks a command applies to: the clicked one alone unless it is
// selected, then every selected track (in list order); no track: the
// selected tracks.
std::vector<YQTRACK*> commandTargets(tTRACKVIEW* v, YQTRACK* track);

// The swatch strip of the pane: loaded at creation, freed at destruction.
void loadSwatches(tTRACKHEADERS* h);
void freeSwatches(tTRACKHEADERS* h);

// The mixer's layout: configuration key, bus count, assignable effects,
// output channels; FALSE without a mixer.
struct MixLayout {
    DWORD key = 0, channels = 2, buses = 1, effects = 0;
};
bool mixLayout(MixLayout* out);
LONG inputPortCount();
// Whether an input port's node takes the mixer's record format.
bool inputPortTakesFormat(LONG port);
// The mixer applies a track's settings again (its output bus).
void refreshTrackBus(YQTRACK* t);

// Undo of one track action: begin, save (what-code), mark and end.
struct TrackAction {
    YQPROJECT* doc;
    HRESULT hr;
    bool changed = false;
    TrackAction(YQPROJECT* project, LONG code) : doc(project), hr(project ? Undo_BeginAction(project, code) : E_POINTER) {}
    bool ok() const { return SUCCEEDED(hr); }
    HRESULT save(YQTRACK* t, LONG what) { return Undo_SaveTrack(doc, nullptr, t, what, FALSE); }
    void mark() { changed = true; }
    HRESULT end()
    {
        if (!SUCCEEDED(hr))
            return hr;
        if (changed)
            Undo_MarkChanged(doc);
        const HRESULT e = Undo_EndAction(doc, FALSE);
        hr = E_UNEXPECTED;
        return e;
    }
    ~TrackAction() { end(); }
};

// A new audio track at an index (-1: the end) as one undo action.
HRESULT addAudioTrack(tTRACKVIEW* v, LONG index, YQTRACK** out);
// Shows a failure in the kernel's error box (context 8 edit operations,
// 12 recording inputs).
void showFailure(HRESULT hr, int context);

// The headers' texts by their numbers in the string table.
constexpr UINT kTxtPanLeft = 66, kTxtCentre = 67, kTxtPanRight = 68, kTxtFront = 69, kTxtBack = 70,
               kTxtAuxLabel = 169, kTxtVol = 196, kTxtPan = 197, kTxtFxLabel = 198, kTxtRec = 199,
               kTxtFrontBack = 200, kTxtLfe = 201, kTxtCentreLabel = 202;
constexpr UINT kTxtTipScribble = 20487, kTxtTipUntitled = 20488, kTxtTipMute = 20489, kTxtTipSolo = 20490,
               kTxtTipArm = 20491, kTxtTipRestore = 20492, kTxtTipMinimise = 20493, kTxtTipMaximise = 20495,
               kTxtTipCollapse = 20496, kTxtTipExpand = 20497, kTxtTipTrackFx = 20498, kTxtTipSurround = 20499,
               kTxtTipNumber = 20500, kTxtTipComposite = 20503, kTxtTipEffects = 20504, kTxtTipMotion = 20505;
constexpr UINT kTxtAuxItem = 20506, kTxtEnvelopeSuffix = 20507, kTxtFxItem = 20508, kTxtInputItem = 20512,
               kTxtStereo = 20513, kTxtLeft = 20514, kTxtRight = 20515, kTxtUnnamedTrack = 20516,
               kTxtFxSample = 20522, kTxtVolSample = 20523, kTxtRate = 20524, kTxtNormalRate = 20525,
               kTxtRateSample = 20526, kTxtTrackColor = 20740, kTxtFxMenuItem = 20271, kTxtFxMenuTen = 20272,
               kTxtFxMenuItemWide = 20273, kTxtBusItem = 20511, kTxtInputLeft = 22017,
               kTxtInputRight = 22018;
// Loads the headers' texts from the program's language (a pane's
// creation does); false when the language lacks one of them.
bool loadHeaderTexts();
// The text of that number (the program's own: a format where it has one),
// "" before the texts are loaded; it stays valid for the run.
const char* headerText(UINT id);

// The row of a track, and its index (-1 none).
LONG rowOf(tTRACKHEADERS* h, const YQTRACK* t);
// Marks the row layout stale and repaints the pane.
void headersChanged(tTRACKVIEW* v);
// Creates or re-creates the fader and slider of an audio row's controls.
void createAudioControls(tTRACKVIEW* v, tTRACKHEADERS* h, tHEADERROW& row, LONG index);
void destroyControls(tTRACKVIEW* v, tHEADERROW& row);
// Sets the fader's range and position for its kind (volume or record level).
void applyFaderKind(tTRACKVIEW* v, tHEADERROW& row);
// The rate controls' layout and painting.
void layoutRateStrip(tTRACKVIEW* v, tTRACKHEADERS* h, HDC dc);
void paintRateStrip(tTRACKVIEW* v, tTRACKHEADERS* h, HDC dc);
void freeRateSliders(tTRACKHEADERS* h);
// The header row's own control-draw helpers.
void drawControlText(HDC dc, const RECT& r, YQTRACK* t, LONG code, bool dropGlyph);

}  // namespace timeline
