// mixerstrippan.cpp - a strip's place in the surround field: the surround
// pan window of the shell, opened at the strip's pan button while the
// mixer has a surround layout, reads and sets the pan of the strip's node.
// The window is reached through the frame's services; it may stay pinned
// after the strip is gone (the mixer rebuilds its strips), so each
// operation first finds the strip among the Mixer window's own.
//
// Threads: UI thread only; the node's pan calls take the engine's own
// locks and are made with none of ours held.
#include <string.h>
#include "mixerview.h"
#include "talun/mixerwindow.h"
#include "talun/panwnd.h"
#include "talun/viewservices.h"

namespace mixer {

namespace {

tMIXERSTRIP* stripOf(const tPANTARGET* target)
{
    if (!target || target->kind != PANTARGET_STRIP || !MixerWindow_HasStripFor(target->object))
        return nullptr;
    return static_cast<tMIXERSTRIP*>(target->object);
}

void stripApply(const tPANTARGET* target, const tPANWNDSTATE* state)
{
    tMIXERSTRIP* s = stripOf(target);
    if (!s || !s->node || !state)
        return;
    float reserved = 0.0f;
    memcpy(&reserved, &state->reserved, sizeof reserved);
    s->node->SetPan(state->x, state->y, state->lfe, reserved, state->channels);
}

void stripRead(const tPANTARGET* target, tPANWNDSTATE* state)
{
    if (!state)
        return;
    *state = tPANWNDSTATE{};
    tMIXERSTRIP* s = stripOf(target);
    if (!s || !s->node)
        return;
    float reserved = 0.0f;
    s->node->GetPan(&state->x, &state->y, &state->lfe, &reserved, &state->channels);
    memcpy(&state->reserved, &reserved, sizeof reserved);
}

void stripReopen(const tPANTARGET* target)
{
    if (tMIXERSTRIP* s = stripOf(target))
        static_cast<CMixerView*>(target->owner)->OnCommand(kHitBusPan, s);
}

void stripErase(const RECT* header, const tPANTARGET* target, HDC dc)
{
    tMIXERSTRIP* s = stripOf(target);
    if (!s || !header || !dc)
        return;
    RECT box = *header;
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(dc, s->name, -1, &box, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
}

const tPANOPS kStripPanOps = {stripApply, stripRead, stripReopen, stripErase, nullptr};

}  // namespace

void CMixerView::OpenSurroundPan(tMIXERSTRIP* s)
{
    if (!s || !s->node || !hwnd || (s->kind != kBus && s->kind != kAssignable))
        return;
    // The window opens below the strip's FX button, as the chain does.
    RECT anchor = s->rcChain;
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&anchor), 2);
    const tPANTARGET target{PANTARGET_STRIP, s, this};
    char title[sizeof s->name];
    lstrcpynA(title, s->name, sizeof title);
    PanWnd_Open(&target, &kStripPanOps, title, 0, &anchor, hwnd);
}

}  // namespace mixer
