// mixerstripcontrols.cpp - what the user does with a mixer strip: hit codes,
// tooltips and help, mouse handling, fader gestures with their undo
// actions, mute and solo, the effect chain menu, the output device and
// output bus choices, and renaming on the name pad.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "mixerview.h"
#include "talun/pluginchooser.h"
#include "talun/fxchain.h"
#include "talun/mixerwindow.h"
#include "talun/undo.h"
#include "talun/viewservices.h"

namespace mixer {

namespace {

// The right and bottom edges are excluded: a rectangle from 10 to 20 takes x from 10 to 19. Two
// parts that share an edge therefore never both claim a point, and an empty rectangle is never
// hit.
bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Any kind other than kBus maps to the effect nodes, so the saving of a strip's state in
// FaderGesture and in the rename command checks for kBus or kAssignable first.
LONG nodeKindOf(const tMIXERSTRIP* s) { return s->kind == kBus ? YQ_NODES_BUS : YQ_NODES_FX; }

// The view's own project wins over the application's current one. The result can still be null,
// which is why callers test it before they touch undo.
YQPROJECT* projectOf(CMixerView* v) { return v->project ? v->project : App_GetCurrentProject(); }

// Returns a pointer into the strip itself, valid only as long as the strip is. Codes without a
// clickable button here, such as faders, meters and the background, give null, and callers then
// skip the repaint or hover.
const RECT* partRect(const tMIXERSTRIP* s, LONG code)
{
    switch (code) {
    case kHitMute: return &s->rcMute;
    case kHitSolo: return &s->rcSolo;
    case kHitChain: return &s->rcChain;
    case kHitDevice: return &s->rcDevice;
    case kHitBusPan: return &s->rcBusPan;
    case kHitNamePad: return &s->rcPad;
    default: return nullptr;
    }
}

// The current device of a strip's output, as a device port number.
LONG currentDevice(const tMIXERSTRIP* s)
{
    // Stays 0 for a preview strip when there is no mixer manager. The device menus start at port
    // 1, so a result of 0 marks no item as current.
    LONG device = 0;
    if (s->kind == kPreview) {
        if (IYQMixerManager* m = Engine_GetMixerManager())
            m->GetPreviewDevice(&device);
    } else {
        Engine_GetOutputDevice(s->index, &device);
    }
    return device;
}

// Whether a device port takes the mixer's output format.
bool portTakesFormat(IYQMixer* mixer, IMixerNode* port)
{
    // WAVEFORMATEX is a header of variable length, so the buffer has room for the extensible form
    // and 64 bytes more.
    BYTE buffer[sizeof(WAVEFORMATEXTENSIBLE) + 64] = {};
    WAVEFORMATEX* f = reinterpret_cast<WAVEFORMATEX*>(buffer);
    if (!mixer || FAILED(mixer->GetFormat(f, FALSE)))
        return false;
    // Compared with S_OK rather than tested with SUCCEEDED, so a success code such as S_FALSE also
    // counts as a port that doesn't take the format.
    return port->SetFormat(f, FALSE) == S_OK;
}

}  // namespace

// Copies mute, solo and silence from the node into the strip's state bits. A kDry strip uses the
// node's second set of switches, the B methods; all other kinds use the first. A strip without a
// node keeps the bits it had.
void CMixerView::ReadStripStates(tMIXERSTRIP* s)
{
    if (!s->node)
        return;
    // All three bits are cleared first because the code below only sets them; otherwise a strip
    // that was just unmuted would keep kMuted.
    s->state &= ~(kMuted | kSoloed | kSilent);
    const bool dry = s->kind == kDry;
    // The queries answer yes with S_OK. S_FALSE is a success code too, so SUCCEEDED would read a
    // no as a yes.
    if ((dry ? s->node->IsMutedB() : s->node->IsMuted()) == S_OK)
        s->state |= kMuted;
    if ((dry ? s->node->IsSoloedB() : s->node->IsSoloed()) == S_OK)
        s->state |= kSoloed;
    if ((dry ? s->node->IsSilencedB() : s->node->IsSilenced()) == S_OK)
        s->state |= kSilent;
}

// With clearOthers set, every strip that has a node, except the excluded one, loses its mute as
// well as its solo. For example, a Ctrl solo on strip 2 of four clears both switches on strips 0,
// 1 and 3. Without clearOthers, the excluded strip plays no part.
void CMixerView::RefreshStripStates(tMIXERSTRIP* excluded, BOOL clearOthers)
{
    if (clearOthers)
        for (LONG i = 0; i < StripCount(); ++i) {
            tMIXERSTRIP* s = StripAt(i);
            if (s == excluded || !s->node)
                continue;
            if (s->kind == kDry) {
                s->node->SetMuteB(FALSE);
                s->node->SetSoloB(FALSE);
            } else {
                s->node->SetMute(FALSE);
                s->node->SetSolo(FALSE);
            }
        }
    // Every strip is read again, not only the one that changed, and only after all switches are
    // written. The effect chain windows are told last, when the state bits are current.
    for (LONG i = 0; i < StripCount(); ++i)
        ReadStripStates(StripAt(i));
    FxChainWindow_StripStatesChanged();
}

// The new value is the opposite of what the node reports, not of the cached kMuted bit, so a stale
// bit can't turn the toggle the wrong way. The cached bits follow in RefreshStripStates.
void CMixerView::ToggleMute(tMIXERSTRIP* s)
{
    if (!s || !s->node)
        return;
    if (s->kind == kDry)
        s->node->SetMuteB(s->node->IsMutedB() == S_OK ? FALSE : TRUE);
    else
        s->node->SetMute(s->node->IsMuted() == S_OK ? FALSE : TRUE);
    if (YQPROJECT* p = projectOf(this))
        Project_GetEditCount(p);
    OrRefresh(YQPR_MIXERSTATE);
    RefreshStripStates(s, FALSE);
    if (hwnd)
        InvalidateRect(hwnd, nullptr, FALSE);
}

// Works like ToggleMute, but clearOthers is passed on. The strip's own solo is set before the
// refresh, which leaves this strip out of the clearing so that the new solo survives.
void CMixerView::ToggleSolo(tMIXERSTRIP* s, BOOL clearOthers)
{
    if (!s || !s->node)
        return;
    if (s->kind == kDry)
        s->node->SetSoloB(s->node->IsSoloedB() == S_OK ? FALSE : TRUE);
    else
        s->node->SetSolo(s->node->IsSoloed() == S_OK ? FALSE : TRUE);
    if (YQPROJECT* p = projectOf(this))
        Project_GetEditCount(p);
    OrRefresh(YQPR_MIXERSTATE);
    RefreshStripStates(s, clearOthers);
    if (hwnd)
        InvalidateRect(hwnd, nullptr, FALSE);
}

// Takes fader values, converts them to gains and sends them to the node only if one of them
// changed. The cached level pair is what the comparison relies on, so code that changes the node's
// level elsewhere must keep it in step.
void CMixerView::SetLevel(LONG position, LONG left, LONG right)
{
    tMIXERSTRIP* s = StripAt(position);
    if (!s || !s->node)
        return;
    const double l = ValueToGain(left);
    // A kSingle strip has one value for both channels: the right argument is ignored and the left
    // gain is used twice.
    const double r = (s->state & kSingle) ? l : ValueToGain(right);
    if (l == s->level[0] && r == s->level[1])
        return;
    s->level[0] = l;
    s->level[1] = r;
    s->node->SetChannelLevels(s->level);
    if (hwnd) {
        // The readout is drawn at once on the window's own device context, without waiting for a
        // paint message, so the number follows the fader while it moves.
        HDC dc = GetDC(hwnd);
        DrawReadout(dc, s, false, true);
        ReleaseDC(hwnd, dc);
    }
}

// The counterpart of SetLevel for the input fader, which only kAssignable strips have. It keeps
// its own cached pair and writes through SetChannelLevelsB, so input and output levels don't
// disturb each other.
void CMixerView::SetInputLevel(LONG position, LONG left, LONG right)
{
    tMIXERSTRIP* s = StripAt(position);
    if (!s || !s->node || s->kind != kAssignable)
        return;
    const double l = ValueToGain(left);
    const double r = (s->state & kSingle) ? l : ValueToGain(right);
    if (l == s->inputLevel[0] && r == s->inputLevel[1])
        return;
    s->inputLevel[0] = l;
    s->inputLevel[1] = r;
    s->node->SetChannelLevelsB(s->inputLevel);
    if (hwnd) {
        HDC dc = GetDC(hwnd);
        DrawReadout(dc, s, true, true);
        ReleaseDC(hwnd, dc);
    }
}

// Entry point for fader notifications; values must hold two entries, left and right. Undo is
// recorded only for kBus and kAssignable strips, while the level is applied for every kind and
// every code.
void CMixerView::FaderGesture(LONG position, bool input, int code, const LONG* values)
{
    tMIXERSTRIP* s = StripAt(position);
    if (!s || !values)
        return;
    if ((code == YQSB_THUMBPOSITION || code == YQSB_PRESS) && (s->kind == kBus || s->kind == kAssignable)) {
        // The action code names both the control and the strip: the fader of bus 2 gives 523, and
        // the input fader of effect 2 gives 834. The test below depends on the codes being
        // distinct for each fader.
        const LONG action = input ? 832 + s->index : s->kind == kBus ? 521 + s->index : 800 + s->index;
        if (YQPROJECT* p = projectOf(this)) {
            LONG newest = 0;
            // A drag sends many thumb positions but should give one undo step. The first message
            // for bus 2 finds another newest code and saves the state; the next ones find 523 and
            // skip this. If the newest code can't be read, a new step is recorded.
            if (FAILED(UndoHist_GetNewestActionCode(p, &newest)) || newest != action) {
                Undo_BeginAction(p, action);
                // The state is saved before the level is set at the end of this method, so the
                // undo step holds the level from before the gesture.
                Undo_SaveBusState(p, nullptr, nodeKindOf(s), s->index, 20, FALSE);
                Undo_MarkChanged(p);
                Undo_EndAction(p, FALSE);
            }
        }
    }
    if (input)
        SetInputLevel(position, values[0], values[1]);
    else
        SetLevel(position, values[0], values[1]);
}

// Turns a point into a hit code and, on the way, stores the strip in lastStrip, which OnMessage
// uses later. For buttons it also sets the tooltip's anchor and text. It returns 0 off the strips
// and kHitBackground where a strip has no part. Faders and meters are tested first and supply no
// tip.
LONG CMixerView::HitTest(CStripView*, int x, int y)
{
    const LONG position = StripIndexAt(x);
    lastStrip = position;
    if (position < 0)
        return 0;
    tMIXERSTRIP* s = StripAt(position);
    if (!s->node)
        return kHitBackground;
    if (inside(s->rcFader, x, y))
        return kHitFader;
    if (s->kind == kAssignable && inside(s->rcInputFader, x, y))
        return kHitInputFader;
    if (inside(s->rcMeter, x, y))
        return kHitMeter;
    if (s->kind == kAssignable && inside(s->rcInputMeter, x, y))
        return kHitInputMeter;
    char text[260] = "";
    // Reads text at the moment of the call, since it is captured by reference. Each test below
    // must therefore fill the buffer before it calls this.
    auto button = [&](const RECT& r, LONG code) {
        if (!inside(r, x, y))
            return false;
        tipAnchor = r;
        supplyTip(text);
        return true;
    };
    // The rectangle is tested before the name is fetched, so the lookup runs only when the pointer
    // is on the device button. The bus button below does the same.
    if (inside(s->rcDevice, x, y)) {
        MixerState_GetNodeWideName(text, sizeof(text), s->kind == kPreview ? 0x10 : 1, s->index);
        if (button(s->rcDevice, kHitDevice))
            return kHitDevice;
    }
    lstrcpynA(text, Text(20304), sizeof(text));
    if (button(s->rcMute, kHitMute))
        return kHitMute;
    lstrcpynA(text, Text(20305), sizeof(text));
    if (button(s->rcSolo, kHitSolo))
        return kHitSolo;
    lstrcpynA(text, Text(s->kind == kAssignable ? 20306 : 20307), sizeof(text));
    if (button(s->rcChain, kHitChain))
        return kHitChain;
    if (inside(s->rcBusPan, x, y)) {
        LONG bus = 0;
        if (mixerNode)
            mixerNode->GetEffectSource(s->index, &bus);
        Engine_GetNodeDisplayName(text, 64, YQ_NODES_BUS, bus, TRUE);
        if (button(s->rcBusPan, kHitBusPan))
            return kHitBusPan;
    }
    // A strip with an empty label shows a fixed text from the resources as its tip instead.
    lstrcpynA(text, s->label[0] ? s->label : Text(20309), sizeof(text));
    if (button(s->rcPad, kHitNamePad))
        return kHitNamePad;
    return kHitBackground;
}

BOOL CMixerView::OnHelp(CStripView*, int x, int y)
{
    // The hit test is run afresh for the help position, which also moves lastStrip. A code of 0,
    // off the strips, opens general help instead of a popup for one control.
    const LONG code = HitTest(this, x, y);
    static const YQHELPMAP kHelp[] = {{64, 40000},  {65, 40050},  {69, 40100},  {67, 40150},
                                      {70, 40200},  {133, 40250}, {130, 40300}, {131, 40350},
                                      {132, 40400}, {135, 40450}, {68, 40500},  {0, 0}};
    if (code)
        return YqHelp_ContextPopupHelp(0, hwnd, 40000, (int)code, kHelp, nullptr) != 0;
    return YqHelp_ContextHelp(0, hwnd, 40000, 8, nullptr) != 0;
}

LRESULT CMixerView::OnMessage(CStripView*, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The low word of hit is the part, and lastStrip says which strip it belongs to. Both come
    // from an earlier hit test, so they describe the pointer's position only if that test has just
    // run.
    const LONG code = hit & 0xFFFF;
    tMIXERSTRIP* s = StripAt(lastStrip);
    const int x = pointX(lParam), y = pointY(lParam);
    if (s && (code == kHitFader || code == kHitInputFader)) {
        SetHover(nullptr, 0);
        // A silenced strip swallows fader messages, so its faders can't be moved until the state
        // clears.
        if (s->state & kSilent)
            return 0;
        void* f = code == kHitFader ? s->fader : s->inputFader;
        return f ? FaderInst_Message(f, message, wParam, lParam) : 0;
    }
    if (s && (code == kHitMeter || code == kHitInputMeter)) {
        SetHover(nullptr, 0);
        void* m = code == kHitMeter ? s->meter : s->inputMeter;
        if (!m)
            return 0;
        UINT msg = message;
        WPARAM wp = wParam;
        LPARAM lp = lParam;
        // The meter is sent a context menu request in place of the right button release. That
        // message carries screen coordinates, hence the conversion from client coordinates.
        if (message == WM_RBUTTONUP) {
            msg = WM_CONTEXTMENU;
            wp = (WPARAM)hwnd;
            POINT p{x, y};
            ClientToScreen(hwnd, &p);
            lp = MAKELPARAM(p.x, p.y);
        }
        // Floor and style are read before and after the message, because the meter's own menu may
        // change them. Only a real difference is passed on to the Apply methods.
        const LONG floorBefore = (LONG)MeterInst_Message(m, YQMM_GETFLOOR, 0, 0);
        const DWORD styleBefore = (DWORD)MeterInst_Message(m, YQMM_GETSTYLE, 0, 0);
        const LRESULT r = MeterInst_Message(m, msg, wp, lp);
        if (msg == WM_CONTEXTMENU) {
            const LONG floorAfter = (LONG)MeterInst_Message(m, YQMM_GETFLOOR, 0, 0);
            const DWORD styleAfter = (DWORD)MeterInst_Message(m, YQMM_GETSTYLE, 0, 0);
            if (floorAfter != floorBefore)
                ApplyMeterFloor(floorAfter);
            if (styleAfter != styleBefore)
                ApplyMeterStyle(styleBefore, styleAfter);
        }
        return r;
    }
    switch (message) {
    case WM_CANCELMODE:
        // Drops the press without running its command: with captureMode at 0, a later button
        // release finds nothing to do.
        pressed = 0;
        captureMode = 0;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case kContextRequest:
        if (s && code == kHitChain)
            ShowChainMenu(s);
        else
            ShowMixerMenu();
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd) {
            // captureMode is 0 when idle, 1 after a press that isn't on an armed button, 3 while a
            // button is held, and 4 once a mode 1 press has moved beyond the drag distance. With
            // dragCx at 4, a move of 4 pixels stays at 1 and a move of 5 gives 4.
            if (captureMode == 1 &&
                (abs(x - pressPoint.x) > dragCx || abs(y - pressPoint.y) > dragCy))
                captureMode = 4;
            else if (captureMode == 3 && pressed) {
                tMIXERSTRIP* ps = StripAt(pressed >> 8);
                if (const RECT* r = ps ? partRect(ps, pressed & 0xFF) : nullptr)
                    InvalidateRect(hwnd, r, FALSE);
            }
        } else if (s && code >= 128 && code <= 143) {
            if (const RECT* r = partRect(s, code))
                SetHover(r, code | (lastStrip << 8));
        } else {
            SetHover(nullptr, 0);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (hwnd)
            SetFocus(hwnd);
        // A second press during a running gesture is ignored, so it can't replace pressPoint or
        // the pressed button.
        if (captureMode)
            return 0;
        pressPoint = POINT{x, y};
        // One click on the name pad is treated as a possible drag; only a double click arms it as
        // a button, and the release then starts the renaming. The other buttons treat a double
        // click as another press, so fast clicks each count.
        if (s && code == kHitNamePad) {
            if (message == WM_LBUTTONDBLCLK) {
                captureMode = 3;
                pressed = kHitNamePad | (lastStrip << 8);
            } else {
                captureMode = 1;
            }
        } else if (s && code >= 128 && code <= 143) {
            captureMode = 3;
            // Packs part and strip into one value: code 130 on strip 2 gives 642, from which &
            // 0xFF recovers 130 and >> 8 recovers 2. Codes must stay below 256 for this to work.
            pressed = code | (lastStrip << 8);
            if (const RECT* r = partRect(s, code))
                InvalidateRect(hwnd, r, FALSE);
        } else {
            captureMode = 1;
        }
        SetHover(nullptr, 0);
        SetCapture(hwnd);
        return 0;
    case WM_LBUTTONUP: {
        // The mode is copied and cleared before the command runs, because commands can open menus
        // and popups with message loops of their own, and these must not find a gesture still
        // active.
        const LONG mode = captureMode;
        captureMode = 0;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        if (mode == 3 && pressed) {
            const LONG pcode = pressed & 0xFF, at = pressed >> 8;
            tMIXERSTRIP* ps = StripAt(at);
            const RECT* r = ps ? partRect(ps, pcode) : nullptr;
            // The release must fall on the same button that was pressed, looked up from pressed
            // and not from the current hit. Letting go elsewhere cancels the click.
            if (r && inside(*r, x, y)) {
                InvalidateRect(hwnd, r, FALSE);
                SetHover(r, pcode | (at << 8));
                // Ctrl held with a solo click unsolos every other strip.
                StripCommand(pcode, ps);
            }
            pressed = 0;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        if (hwnd)
            SetFocus(hwnd);
        // Capture is taken only if the left button is up, so a right click in the middle of a left
        // gesture doesn't interfere. The release below opens the menu under the same condition.
        if (!(wParam & MK_LBUTTON))
            SetCapture(hwnd);
        return 0;
    case WM_RBUTTONUP:
        if (GetCapture() == hwnd && !(wParam & MK_LBUTTON)) {
            ReleaseCapture();
            OpenContextMenu(POINT{x, y}, hit, TRUE);
        }
        return 0;
    default:
        return 0;
    }
}

void CMixerView::ShowChainMenu(tMIXERSTRIP* s)
{
    HMENU popup = LoadSubMenu(814, 0);
    if (!popup)
        return;
    const bool plugins = (s->state & kHasPlugins) != 0;
    if (!plugins) {
        EnableMenuItem(popup, 42931, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(popup, 42932, MF_BYCOMMAND | MF_GRAYED);
    }
    // Removing a whole assignable effect belongs to the effect chain windows.
    if (!plugins || s->kind == kAssignable)
        EnableMenuItem(popup, 42933, MF_BYCOMMAND | MF_GRAYED);
    const UINT chosen = Menu_TrackPopupAndDestroy(hwnd, popup, &contextRequest.screen, TPM_RIGHTBUTTON);
    // The menu's ids go to the same StripCommand as the hit codes. A dismissed menu returns 0 and
    // does nothing.
    if (chosen)
        StripCommand((LONG)chosen, s);
}

// Runs one command on a strip, given either a hit code from a click or a menu id; mute and solo
// accept both. It returns 1 when the command was carried out and 0 when it was refused, cancelled
// or unknown, though a few cases return 1 without checking the outcome.
LRESULT CMixerView::StripCommand(LONG command, tMIXERSTRIP* s)
{
    if (!s)
        return 0;
    YQPROJECT* p = projectOf(this);
    switch (command) {
    case kHitNamePad: {
        if (s->kind != kBus && s->kind != kAssignable)
            return 0;
        char text[48];
        lstrcpynA(text, s->label, sizeof(text));
        // A cancelled edit or an unchanged name leaves before an undo action is begun, so neither
        // leaves an entry.
        if (Frame_InplaceEdit(hwnd, (UINT)-1, &s->rcPadText, 110, text, sizeof(text)) != S_OK ||
            strcmp(text, s->label) == 0)
            return 0;
        if (!p)
            return 0;
        Undo_BeginAction(p, s->kind == kAssignable ? 864 + s->index : 547 + s->index);
        Undo_SaveBusState(p, nullptr, nodeKindOf(s), s->index, 20, FALSE);
        // The state is saved above, while the node still has its old label. The strip's copy
        // changes only if the node accepts the new name, and the action is ended on both paths.
        const HRESULT hr = s->node ? s->node->SetLabel(text) : E_POINTER;
        if (SUCCEEDED(hr)) {
            lstrcpynA(s->label, text, sizeof(s->label));
            Undo_MarkChanged(p);
        } else {
            MainFrame_ErrorBox(MB_ICONEXCLAMATION, 21, hr, nullptr);
        }
        Undo_EndAction(p, FALSE);
        if (hwnd)
            InvalidateRect(hwnd, &s->rcPad, FALSE);
        return 1;
    }
    case kHitMute:
    case 41153:
        ToggleMute(s);
        return 1;
    case kHitSolo:
    case 41154:
        ToggleSolo(s, (GetKeyState(VK_CONTROL) & 0x8000) != 0);
        return 1;
    case kHitChain: {
        if ((s->kind != kBus && s->kind != kAssignable) || !hwnd)
            return 0;
        RECT anchor = s->rcChain;
        // A RECT is treated as two points, which turns the button's rectangle from client into
        // screen coordinates for the popup.
        MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&anchor), 2);
        s->state |= kChainOpen;
        InvalidateRect(hwnd, &s->rcChain, FALSE);
        const SIZE box = {s->rcCaption.right - s->rcCaption.left, s->rcCaption.bottom - s->rcCaption.top};
        // The handle is copied because the check after the popup must not depend on the view's
        // member. The strip pointer is likewise tested before its state is touched again.
        HWND view = hwnd;
        if (s->kind == kAssignable)
            FxChainWindow_ShowAssignableFxChain(view, s, s->index, s->name, &anchor, box, FALSE);
        else
            FxChainWindow_ShowBusChain(view, s, s->index, s->name, &anchor, box, FALSE);
        // The popup's loop ran the program: the mixer may have been rebuilt
        // without this strip.
        if (IsWindow(view) && MixerWindow_HasStripFor(s)) {
            s->state &= ~kChainOpen;
            InvalidateRect(view, &s->rcChain, FALSE);
        }
        return 1;
    }
    case kHitDevice:
        ChooseOutputDevice(s);
        return 1;
    case kHitBusPan:
        if (layoutKey == 1)
            ChooseOutputBus(s);
        else if (layoutKey == 3 || layoutKey == 4)
            OpenSurroundPan(s);
        return 1;
    // 42931 bypasses every plug-in in the chain and 42932 turns them all back on. The single event
    // action around the loop makes this one undo step.
    case 42931:
    case 42932: {
        if (!(s->state & kHasPlugins) || !p)
            return 0;
        IYQGraph* g = Mixer_GetNodeGraph(nodeKindOf(s), s->index);
        IEnumYQFilterWrapper* e = nullptr;
        if (!g || FAILED(g->EnumFilters(&e)) || !e) {
            if (g)
                g->Release();
            return 0;
        }
        FxChainWindow_RecordUndo();
        Undo_BeginEventAction(p, s->kind == kBus ? 703 + s->index : 1064 + s->index);
        IYQFilterWrapper* w = nullptr;
        for (LONG i = 0; e->Next(1, &w, nullptr) == S_OK && w; ++i) {
            // Each plug-in's state is saved under its place in the chain, i, before its bypass
            // changes. The wrapper from Next is released on each pass.
            Undo_SaveEventItem(p, nodeKindOf(s), s->index, i, 23);
            w->SetBypassed(command == 42931);
            w->Release();
            w = nullptr;
        }
        Undo_MarkEventActionChanged(p);
        Undo_EndEventAction(p, FALSE, FALSE);
        e->Release();
        g->Release();
        OrRefresh(YQPR_MIXERSTATE);
        return 1;
    }
    case 42933: {
        if (s->kind != kBus || !p)
            return 0;
        IYQGraph* g = Mixer_GetNodeGraph(YQ_NODES_BUS, s->index);
        if (!g)
            return 0;
        FxChainWindow_RecordUndo();
        Undo_BeginAction(p, 601 + s->index);
        // The chain is saved before RemoveAll empties it. The transport is suspended around the
        // removal, and the graph is released before it resumes.
        Undo_SaveBusState(p, nullptr, YQ_NODES_BUS, s->index, 21, FALSE);
        TransportCtl_SuspendAll();
        g->RemoveAll();
        g->Release();
        TransportCtl_ResumeAll(FALSE);
        Undo_MarkChanged(p);
        Undo_EndAction(p, FALSE);
        OrRefresh(YQPR_MIXERSTATE);
        return 1;
    }
    case 42938: {
        // "Plug-In Chooser...": the strip's chain in the chooser.
        if ((s->kind != kBus && s->kind != kAssignable) || !p)
            return 0;
        IYQGraph* g = Mixer_GetNodeGraph(nodeKindOf(s), s->index);
        if (!g)
            return 0;
        FxChainWindow_RecordUndo();
        LONG selection = 0;
        const HRESULT hr =
            FxChainView_RunGraphChooser(p, nodeKindOf(s), s->index, g, MainFrame_GetWindow(), s->name, &selection);
        g->Release();
        OrRefresh(YQPR_MIXERSTATE);
        return hr == 0 ? 1 : 0;
    }
    default:
        return 0;
    }
}

void CMixerView::ChooseOutputDevice(tMIXERSTRIP* s)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    const LONG ports = Engine_CountDevicePorts(mixerNode);
    const LONG current = currentDevice(s);
    // Item ids are 6000 plus the port number, and port 0 is left out. A port that can't be found
    // still gets a blank, greyed item, which keeps items and ports in step.
    for (LONG i = 1; i < ports; ++i) {
        IMixerNode* port = nullptr;
        char name[260] = "";
        bool takes = false;
        if (SUCCEEDED(Engine_FindDevicePort(&port, i, mixerNode)) && port) {
            port->GetName(name, sizeof(name));
            takes = portTakesFormat(mixerNode, port);
            port->Release();
        }
        AppendMenuA(menu, MF_STRING | (takes ? 0 : MF_GRAYED), 6000 + (UINT)i, name);
        if (i == current)
            CheckMenuRadioItem(menu, 6000 + (UINT)i, 6000 + (UINT)i, 6000 + (UINT)i, MF_BYCOMMAND);
    }
    POINT at{s->rcDevice.left + 16, s->rcDevice.bottom};
    if (hwnd)
        ClientToScreen(hwnd, &at);
    const UINT chosen = Menu_TrackPopupAndDestroy(hwnd, menu, &at, TPM_RIGHTBUTTON);
    // With four ports the valid ids are 6001 to 6003. The 0 from a dismissed menu fails the lower
    // bound.
    if (chosen < 6001 || (LONG)(chosen - 6000) >= ports)
        return;
    const LONG c = (LONG)chosen - 6000;
    if (c == current)
        return;
    if (s->kind == kPreview) {
        // The transport is suspended only if it is busy, and streams are closed only if open. Each
        // flag remembers what was done here, so only that is reversed afterwards, in the opposite
        // order: streams first, then the transport.
        const bool suspended = TransportCtl_IsBusy() && SUCCEEDED(TransportCtl_SuspendAll());
        if (IYQMixerManager* m = Engine_GetMixerManager())
            m->SetPreviewDevice(c);
        if (mixerNode) {
            const bool open = Engine_AreStreamsOpen() != FALSE;
            if (open)
                Engine_CloseStreams();
            mixerNode->SetPreviewOutput(c);
            if (open)
                Engine_OpenStreams();
        }
        if (suspended)
            TransportCtl_ResumeAll(FALSE);
    } else {
        Engine_SetOutputDevice(s->index, c);
    }
    OrRefresh(YQPR_AUDIOSETTINGS);
}

void CMixerView::ChooseOutputBus(tMIXERSTRIP* s)
{
    if (s->kind != kAssignable || !mixerNode)
        return;
    LONG bus = 0;
    mixerNode->GetEffectSource(s->index, &bus);
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    const LONG buses = Engine_CountNodes(YQ_NODES_BUS);
    for (LONG i = 0; i < buses; ++i) {
        char display[64] = "", item[2048];
        Engine_GetNodeDisplayName(display, sizeof(display), YQ_NODES_BUS, i, TRUE);
        // Buses are lettered from A, so bus 0 shows as A and bus 2 as C, while the menu id stays
        // 6512 plus the index.
        YqPrintF(item, Text(20511), (int)('A' + i), display);
        AppendMenuA(menu, MF_STRING, 6512 + (UINT)i, item);
        if (i == bus)
            CheckMenuRadioItem(menu, 6512 + (UINT)i, 6512 + (UINT)i, 6512 + (UINT)i, MF_BYCOMMAND);
    }
    POINT at{s->rcBusPan.left + 16, s->rcBusPan.bottom};
    if (hwnd)
        ClientToScreen(hwnd, &at);
    const UINT chosen = Menu_TrackPopupAndDestroy(hwnd, menu, &at, TPM_RIGHTBUTTON);
    if (chosen < 6512 || (LONG)(chosen - 6512) >= buses || !Engine_CountOutputs(mixerNode))
        return;
    YQPROJECT* p = projectOf(this);
    if (p) {
        Undo_BeginAction(p, 897 + s->index);
        Undo_SaveBusState(p, nullptr, YQ_NODES_FX, s->index, 20, FALSE);
    }
    // The routing is changed even without a project, only without undo. On failure the action is
    // still ended, but not marked as changed.
    if (SUCCEEDED(mixerNode->SetEffectSource(s->index, (LONG)(chosen - 6512)))) {
        if (p)
            Undo_MarkChanged(p);
        OrRefresh(YQPR_AUDIOSETTINGS);
    }
    if (p)
        Undo_EndAction(p, FALSE);
}

}  // namespace mixer

using namespace mixer;

// Reports the flags ChooseOutputDevice would give its items, without opening a menu. As port 0 is
// skipped, states[0] describes port 1. At most max entries are written, and the return value says
// how many; it is 0 without a view, strip or array.
LONG MixerWindow_DeviceMenuStates(LONG position, UINT* states, LONG max)
{
    CMixerView* v = CurrentView();
    const tMIXERSTRIP* s = v ? v->StripAt(position) : nullptr;
    if (!s || !states)
        return 0;
    const LONG ports = Engine_CountDevicePorts(v->mixerNode);
    const LONG current = currentDevice(s);
    LONG n = 0;
    for (LONG i = 1; i < ports && n < max; ++i) {
        IMixerNode* port = nullptr;
        bool takes = false;
        if (SUCCEEDED(Engine_FindDevicePort(&port, i, v->mixerNode)) && port) {
            takes = portTakesFormat(v->mixerNode, port);
            port->Release();
        }
        // The two flags are independent: the current port is checked even if it doesn't take the
        // mixer's format, and then it is greyed as well.
        states[n++] = (takes ? 0u : (UINT)MF_GRAYED) | (i == current ? (UINT)MF_CHECKED : 0u);
    }
    return n;
}
