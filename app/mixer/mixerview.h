// mixerview.h - the mixer window's view: one vertical strip per output-side
// node of the engine's current mixer (the preview port, every bus, every
// assignable effect, with dry and spacer strips between), its top band of
// buttons, the strips' controls and meters.  Built on the strip view
// (stripview.h); one instance at most, held by the mixer's docking pane.
//
// Threads: UI thread only.  The view calls the engine's nodes, which answer
// under the engine's own lock; the view holds no lock of its own.
#pragma once
#include <windows.h>
#include "stripview.h"
#include "talunk.h"
#include "talun/engine.h"
#include "talun/records.h"

namespace mixer {

// Strip kinds.
constexpr LONG kPreview = 1;
constexpr LONG kAssignable = 2;
constexpr LONG kDry = 3;
constexpr LONG kBus = 4;
constexpr LONG kSpacer = 5;

// Strip state bits.
constexpr DWORD kSoloed = 0x1;
constexpr DWORD kMuted = 0x2;
constexpr DWORD kSilent = 0x4;
constexpr DWORD kSingle = 0x8;
constexpr DWORD kNewThumbs = 0x10;
constexpr DWORD kBuiltSingle = 0x20;
constexpr DWORD kChainOpen = 0x40;
constexpr DWORD kHasPlugins = 0x80;
constexpr DWORD kJoinedPrev = 0x100;
constexpr DWORD kJoinedNext = 0x200;

// Strip-area hit codes.
constexpr LONG kHitBackground = 64;
constexpr LONG kHitFader = 65;
constexpr LONG kHitMeter = 67;
constexpr LONG kHitNamePad = 68;
constexpr LONG kHitInputFader = 69;
constexpr LONG kHitInputMeter = 70;
constexpr LONG kHitMute = 130;
constexpr LONG kHitSolo = 131;
constexpr LONG kHitChain = 132;
constexpr LONG kHitDevice = 133;
constexpr LONG kHitBusPan = 135;

// Fader values: tenths of a decibel.
constexpr LONG kLevelFloor = -720;
constexpr LONG kLevelTop = 120;
LONG GainToValue(double gain);
double ValueToGain(LONG value);

// One strip.
struct tMIXERSTRIP {
    DWORD cbSize;
    IMixerNode* node;       // one reference; null for spacers
    LONG kind;
    DWORD state;
    double level[2];        // output gains, left and right
    char name[48];
    char label[48];
    LONG index;             // bus number, assignable effect index, 0 for the preview
    RECT rcCaption, rcCaption2, rcMute, rcSolo, rcChain, rcDevice, rcBusPan, rcReadout, rcFader, rcMeter, rcSilk,
        rcPad, rcPadText;
    LONG width;
    LONG readoutWidth;
    void* fader;            // the output fader instance, or null
    void* meter;            // the output meter instance, or null
    double inputLevel[2];   // assignable effects
    RECT rcInputReadout, rcInputFader, rcInputSilk, rcInputMeter;
    void* inputFader;
    void* inputMeter;
    // Storage of the four kernel instances (sizes from the kernel).
    BYTE* storage;
};

class CMixerView;

// The top band: Properties, Mono/Stereo and Insert Assignable FX buttons
// and the engine's text.
class CMixerToolbarPane : public CStripPane {
public:
    void Layout(CStripView* view, RECT* remaining) override;
    LONG HitTest(CStripView* view, int x, int y) override;
    LONG Drop(CStripView* view, void* items, int x, int y, int phase) override;
    LRESULT OnMessage(CStripView* view, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(CStripView* view, HDC dc, const RECT* clip) override;
    BOOL OnHelp(CStripView* view, int x, int y) override;

    RECT tipAnchor{0, 0, 0, 0};
    LONG pressed = 0;
    char mixerName[260] = "";
    char formatText[260] = "";
    RECT rcProperties{0, 0, 0, 0}, rcMono{0, 0, 0, 0}, rcShowFx{0, 0, 0, 0}, rcShowPreview{0, 0, 0, 0},
        rcInsert{0, 0, 0, 0}, rcText{0, 0, 0, 0};
    LONG bandHeight = 0;
};

class CMixerView : public CStripView {
public:
    CMixerView();
    ~CMixerView() override;

    // Pane 0.
    BOOL Create(CStripView* view, int flag) override;
    void Layout(CStripView* view, RECT* remaining) override;
    LONG HitTest(CStripView* view, int x, int y) override;
    LONG Drop(CStripView* view, void* items, int x, int y, int phase) override;
    LONG GetCursor(CStripView* view, LONG hit) override;
    LRESULT OnMessage(CStripView* view, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(CStripView* view, HDC dc, const RECT* clip) override;
    void OnTimer(CStripView* view, UINT_PTR id) override;
    BOOL OnHelp(CStripView* view, int x, int y) override;
    // View operations.
    void Destroy(int flags) override;
    LRESULT OnCommand(LONG command, void* object) override;
    LRESULT OnWindowChanged(HWND oldWindow, HWND newWindow) override;
    virtual void SetProject(YQPROJECT* project);
    virtual void OnProjectChanged(DWORD bits);
    virtual LONG StripIndexAt(int x);

    // The strip list (mixerstrip.cpp).
    HRESULT Rebuild();
    LONG FindStrip(LONG kind, LONG index) const;
    HRESULT ScrollStripIntoView(LONG position);
    void RefreshFxMarks();
    void LayoutAndPaintStrip(HDC dc, const RECT* rect, LONG position);
    void DrawNamePlate(HDC dc, const RECT* rect, const tMIXERSTRIP* strip);
    void DrawReadout(HDC dc, tMIXERSTRIP* strip, bool input, bool erase);
    void ReleaseStrip(tMIXERSTRIP* strip, bool keepNode);
    void ReleaseFaders(tMIXERSTRIP* strip);
    void ClearStrips();
    // Releases every strip, the list and the held mixer.
    void ReleaseAll();
    LONG StripCount() const;
    tMIXERSTRIP* StripAt(LONG position) const;
    void ReloadLook();

    // Strip controls (mixerstripcontrols.cpp).
    void SetLevel(LONG position, LONG left, LONG right);
    void SetInputLevel(LONG position, LONG left, LONG right);
    void ToggleMute(tMIXERSTRIP* strip);
    void ToggleSolo(tMIXERSTRIP* strip, BOOL clearOthers);
    void RefreshStripStates(tMIXERSTRIP* excluded, BOOL clearOthers);
    void ReadStripStates(tMIXERSTRIP* strip);
    LRESULT StripCommand(LONG command, tMIXERSTRIP* strip);
    void FaderGesture(LONG position, bool input, int code, const LONG* values);
    void ShowMixerMenu();
    void ShowChainMenu(tMIXERSTRIP* strip);
    void ChooseOutputDevice(tMIXERSTRIP* strip);
    void ChooseOutputBus(tMIXERSTRIP* strip);
    // The surround pan window for a bus or assignable FX strip at its pan
    // button (mixerstrippan.cpp).
    void OpenSurroundPan(tMIXERSTRIP* strip);

    // Meters (mixermeters.cpp).
    void UpdateMeters(NANOTIME play, NANOTIME preview);
    void ClearMeters();
    void ApplyMeterFloor(LONG floor);
    void ApplyMeterStyle(DWORD oldStyle, DWORD newStyle);
    void DrawMeter(HDC dc, tMIXERSTRIP* strip, bool input);

    // Fields.
    YQPROJECT* project = nullptr;
    RECT tipAnchor{0, 0, 0, 0};
    LONG pressed = 0;
    LONG glyphWidth = 16, glyphHeight = 16;
    IYQMixer* mixerNode = nullptr;
    HYQLIST strips = nullptr;
    LONG layoutKey = 1;
    LONG meterFloor = 0;
    BOOL fitViewPending = FALSE;
    POINT meterOrigin{0, 0}, inputMeterOrigin{0, 0};
    CMixerToolbarPane toolbar;
    BOOL stereo = TRUE, showFx = TRUE, showPreview = TRUE, propertiesOpen = FALSE;
    BOOL rebuildPending = FALSE;
    LONG monoThumb[2] = {19, 25}, stereoThumb[2] = {23, 25};
    LONG monoSilk[2] = {4, 4}, stereoSilk[2] = {4, 4};
    LONG lastStrip = -1;
    LONG hoverCode = 0;
};

// The one mixer view, or null.
CMixerView* CurrentView();

// Settings.
constexpr LONG kSetShowPreview = 10213;
constexpr LONG kSetShowFx = 10214;
constexpr LONG kSetShowMono = 10215;
constexpr LONG kSetGroupFx = 10269;
constexpr LONG kSetDeviceButtonOff = 10284;
constexpr LONG kSetMeterFloor = 10290;
constexpr LONG kSetMeterStyle = 10291;

// Helpers shared by the mixer's files.
void OrRefresh(DWORD bits);
LPCSTR Text(UINT id);
// The skin's images: a tiled fill from an origin (the system's face colour
// while the skin has none), and one glyph of a skin glyph list at a point
// (FALSE when there is no such list or glyph).
enum class SkinFill { background, bus };
void FillSkin(HDC dc, const RECT& rect, SkinFill which, POINT origin);
BOOL DrawSkinGlyph(HDC dc, bool mainButtons, bool hot, int index, int x, int y);
// The size of a skin glyph list's images (track buttons, or main buttons);
// FALSE without one.
BOOL SkinGlyphSize(bool mainButtons, SIZE* size);
// A menu of the language resources and its sub-menu at a position, which
// the caller destroys; null when either is missing.
HMENU LoadSubMenu(UINT id, int position);
// The number of plug-ins in the effect chain of a node (0 without one).
LONG ChainCount(LONG nodeKind, LONG index);

}  // namespace mixer

// Plug-ins and packages of the plug-in chooser dropped on a strip (kind
// and index of the strip; kind -1: no strip, a new assignable FX) in a
// drop phase (0 cursor, 2 query, 3 drop): the cursor id, or 1 when the
// drop changed a chain (mixerdrop.cpp).
LONG MixerDrop_OnDrop(YQPROJECT* doc, LONG stripKind, LONG stripIndex, HYQLIST requests, int phase);
// The drop itself into a bus's (node kind 1) or an assignable FX's (kind
// 4) chain, plug-ins from a position (-1: at the end): 1 when it changed
// the chain.
LONG MixerDrop_IntoChain(YQPROJECT* doc, HYQLIST requests, LONG nodeKind, LONG index, LONG position);
// The effect graph of an engine node (kind 1 bus, 4 assignable FX) by
// index, counted; null when there is none (fxcommands.cpp).
struct IYQGraph* Mixer_GetNodeGraph(LONG nodeKind, LONG index);
// Deletes assignable FX `index` as one undo action ("Delete Assignable
// FX"), the tracks' sends to it going with it.
HRESULT AssignableFx_DeleteWithUndo(YQPROJECT* doc, LONG index);
