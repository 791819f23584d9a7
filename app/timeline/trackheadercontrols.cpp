// trackheadercontrols.cpp - the fader and the assignable slider of the
// audio header rows: gains and positions, the value texts, the shared
// slider target, drags with undo and ganging over the selected tracks,
// typing a volume and the Left and Right keys.
#include <stdio.h>
#include <string.h>
#include <math.h>
#include "trackheaderinternal.h"

using namespace timeline;

namespace {

constexpr LONG kPanRange = 100;

// The mix words hold the raw bits of a float, hence the memcpy instead of a conversion.
float mixFloat(const YQTRACK* t, int word)
{
    float f = 0.0f;
    memcpy(&f, &t->Audio.adwMix[word], sizeof f);
    // Only a NaN differs from itself; it reads as 0 so that it cannot spread into positions or
    // texts.
    return f == f ? f : 0.0f;
}
void setMixFloat(YQTRACK* t, int word, float f) { memcpy(&t->Audio.adwMix[word], &f, sizeof f); }

YQSEND* sendOf(YQTRACK* t, LONG code)
{
    if (code >= THT_AUX && code < THT_AUX + YQ_BUSES)
        return &t->Audio.aBusSends[code - THT_AUX];
    if (code >= THT_FX && code < THT_FX + YQ_FXCHAINS)
        return &t->Audio.aFxSends[code - THT_FX];
    // Volume, pan and the other non-send codes end here, so callers must test for null unless they
    // have checked the code range first.
    return nullptr;
}

LONG clampLong(LONG v, LONG lo, LONG hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The input port's levels through the mixer.
bool inputGain(const YQTRACK* t, double* gain, double* maxGain)
{
    IYQMixer* mixer = Engine_GetMixer();
    if (!mixer)
        return false;
    double levels[2] = {0, 0};
    // Two levels are read but only the first is reported. A false result can still leave *gain
    // written, when the level was read but its scale was not.
    if (FAILED(mixer->GetInputLevels(t->Audio.ixIn, levels)))
        return false;
    *gain = levels[0];
    if (maxGain && FAILED(mixer->GetInputLevelScale(t->Audio.ixIn, maxGain)))
        return false;
    return true;
}

// The undo code of a control target (-1: none).
LONG undoCodeOf(LONG code)
{
    if (code == THT_VOLUME)
        return THU_VOLUME;
    if (code == THT_PAN)
        return THU_PAN;
    if (code >= THT_FX && code < THT_FX + YQ_FXCHAINS)
        return THU_FXSEND + (code - THT_FX);
    if (code >= THT_AUX && code < THT_AUX + YQ_BUSES)
        return THU_AUXSEND + (code - THT_AUX);
    // Front/back and the record level end here: changes to them open no undo action.
    return -1;
}

// The code a row's fader or slider controls.
LONG controlCode(tTRACKHEADERS* h, const YQTRACK* t, BOOL slider)
{
    // The slider's target is shared by all header rows, while the fader's depends on the row: the
    // input level when armed, otherwise the track volume.
    if (slider)
        return h->sliderTarget;
    return isArmed(t) ? THT_RECORD : THT_VOLUME;
}

void setFaderPosition(tHEADERCONTROLS* c, LONG position)
{
    if (!c || !c->faderInst)
        return;
    LONG values[2] = {position, position};
    FaderInst_Message(c->faderInst, YQFM_SETVALUES, 0, (LPARAM)values);
}

// Begins the undo of a gesture: one action per press, kept as its own step
// only when the newest action is another control's or another set of
// tracks'; a repeated drag on the same tracks leaves the first one's step.
void beginGestureUndo(tTRACKVIEW* v, tTRACKHEADERS* h, YQTRACK* t, LONG code)
{
    YQPROJECT* doc = v->project;
    const LONG undo = undoCodeOf(code);
    std::vector<YQTRACK*> tracks;
    // An unselected track moves alone, even when other tracks are selected.
    if (isSelected(t)) {
        for (YQTRACK* s : commandTargets(v, t))
            if (isAudio(s))
                tracks.push_back(s);
    } else {
        tracks.push_back(t);
    }
    // The gang notes each track's start position.
    h->gangStart = TrackHeader_GetControlValue(t, code);
    // The start positions are noted before the undo code is tested, so a control without undo,
    // such as the record level, can still be ganged.
    h->gangCode = code;
    for (YQTRACK* s : tracks)
        if (tHEADERCONTROLS* c = TrackHeader_GetControls(v, s))
            c->gangStart = TrackHeader_GetControlValue(s, code);
    // The flag is set only when there is a second track to carry along; applyGang does nothing
    // without it.
    if (isSelected(t) && tracks.size() > 1)
        h->flags |= THF_GANG;
    if (undo < 0 || !doc)
        return;
    // The newest action's code and items are read before Undo_BeginAction, so that they describe
    // the previous gesture and not the one about to open.
    LONG newest = -1;
    UndoHist_GetNewestActionCode(doc, &newest);
    HGLOBAL items = nullptr;
    const LONG n = newest == undo ? UndoHist_ReadNewestActionItems(doc, undo, &items) : 0;
    LONG* pairs = items ? static_cast<LONG*>(GlobalLock(items)) : nullptr;
    // The items handle belongs to this function from here on and has to be unlocked and freed on
    // the failure path as well as on the normal one.
    if (FAILED(Undo_BeginAction(doc, undo))) {
        if (items) {
            GlobalUnlock(items);
            GlobalFree(items);
        }
        return;
    }
    // The two track sets are compared both ways. Tracks 1, 2, 3 against a recorded 1, 2 fail in
    // the loop because 3 is not found; tracks 1, 2 against a recorded 1, 2, 3 pass the loop but
    // leave 3 unseen, which the test after it catches.
    bool sameTracks = newest == undo && pairs != nullptr;
    for (YQTRACK* s : tracks) {
        Undo_SaveTrack(doc, nullptr, s, 13, FALSE);
        if (sameTracks && !UndoHist_MarkIdSeen(n, pairs, Project_GetTrackIndex(doc, s)))
            sameTracks = false;
    }
    if (sameTracks && UndoHist_AnyIdUnseen(n, pairs))
        sameTracks = false;
    if (items) {
        GlobalUnlock(items);
        GlobalFree(items);
    }
    if (!sameTracks)
        Undo_MarkChanged(doc);
    Undo_EndAction(doc, FALSE);
}

// A stored change of one row's control: its texts and the ganged rows.
void applyGang(tTRACKVIEW* v, tTRACKHEADERS* h, YQTRACK* dragged, LONG code, LONG position)
{
    if (!(h->flags & THF_GANG))
        return;
    // The offset is measured from the start of the drag, not from the last step. If the dragged
    // track goes from 0 to -50, a track that began at -100 goes to -150, and one that hit a limit
    // on the way regains its distance when the drag turns back.
    const LONG offset = position - h->gangStart;
    for (YQTRACK* s : commandTargets(v, dragged)) {
        if (s == dragged || !isAudio(s))
            continue;
        tHEADERCONTROLS* c = TrackHeader_GetControls(v, s);
        const LONG start = c ? c->gangStart : TrackHeader_GetControlValue(s, code);
        // An armed track's fader shows its input level and an unarmed one's its volume, so a drag
        // of one kind skips rows whose fader shows the other.
        if (code == THT_VOLUME && isArmed(s))
            continue;
        if (code == THT_RECORD && !isArmed(s))
            continue;
        TrackHeader_SetControlValue(s, code, start + offset);
        // Volume and record level live on the fader; every other code lives on the slider, which
        // is set through the shared target.
        if (code == THT_VOLUME || code == THT_RECORD)
            setFaderPosition(c, TrackHeader_GetControlValue(s, code));
        else
            TrackHeader_ApplySliderTarget(v, s);
    }
}

void WINAPI faderScroll(void* inst, int id, LONG_PTR word, int code, const LONG*, DWORD)
{
    tTRACKVIEW* v = reinterpret_cast<tTRACKVIEW*>(word);
    // The id is the row index and the word is the view pointer, both as given to the Init call in
    // createAudioControls.
    tHEADERROW* row = TrackHeader_Row(v, id);
    // Kind 2 marks an armed track whose input level could not be read, so there is nothing for the
    // fader to move.
    if (!row || !row->controls || row->controls->faderKind == 2)
        return;
    const LONG position = FaderInst_DefScrollProc(inst, (WPARAM)code, 0, 1, 10);
    TrackHeader_ControlGesture(v, row->track, FALSE, code, position);
}

void WINAPI sliderScroll(void* inst, int id, LONG_PTR word, int code, int)
{
    tTRACKVIEW* v = reinterpret_cast<tTRACKVIEW*>(word);
    tHEADERROW* row = TrackHeader_Row(v, id);
    if (!row)
        return;
    const LONG position = TrackbarInst_DefScrollProc(inst, (WPARAM)code, 0, 1, 10);
    TrackHeader_ControlGesture(v, row->track, TRUE, code, position);
}

}  // namespace

// ---- Values and positions ------------------------------------------------------------

LONG TrackHeader_GainToPosition(double gain)
{
    // Unity gain maps exactly to position 0, and PositionToGain returns exactly 1.0 for it, so the
    // pair round-trips without rounding.
    if (gain == 1.0)
        return 0;
    // The logarithm is not defined for zero or negative gains; they become the floor.
    if (gain <= 0.0)
        return TH_GAINFLOOR;
    // Positions are tenths of a decibel, hence 200 and not 20. The nudge of 0.1 away from zero
    // absorbs the small error of a gain stored as a float: position -60 may come back as
    // -59.99999, becomes -60.09999 and truncates to -60 instead of -59.
    double v = 200.0 * log10(gain);
    v += gain > 1.0 ? 0.1 : -0.1;
    const LONG p = (LONG)v;  // truncated towards zero
    return p < TH_GAINFLOOR ? TH_GAINFLOOR : p;
}

double TrackHeader_PositionToGain(LONG position)
{
    if (position == 0)
        return 1.0;
    // The floor and anything below it mean silence, not a very small gain.
    if (position <= TH_GAINFLOOR)
        return 0.0;
    // The factor 0.005 is 1/200, the inverse of GainToPosition: position -200, or -20 dB, gives a
    // gain of 0.1.
    return pow(10.0, position * 0.005);
}

BOOL TrackHeader_SetControlValue(YQTRACK* t, LONG code, LONG position)
{
    if (!isAudio(t))
        return FALSE;
    // The input level is kept by the mixer and not in the track, so this branch takes no project
    // lock and refreshes no track bus. Both channels get the same gain.
    if (code == THT_RECORD) {
        position = clampLong(position, TH_GAINFLOOR - 1, TH_RECORDTOP);
        IYQMixer* mixer = Engine_GetMixer();
        if (!mixer)
            return FALSE;
        const double g = TrackHeader_PositionToGain(position);
        const double levels[2] = {g, g};
        mixer->SetInputLevels(t->Audio.ixIn, levels);
        return TRUE;
    }
    if (code == THT_PAN || code == THT_FRONTBACK) {
        position = clampLong(position, -kPanRange, kPanRange);
        // Positions -100 to 100 are stored as -1.0 to 1.0.
        const float value = (float)(position * 0.01);
        const int word = code == THT_PAN ? 0 : 1;
        // FALSE for an unchanged value lets callers skip ganging and repainting.
        if (mixFloat(t, word) == value)
            return FALSE;
        Project_Lock(t->pProject, TRUE);
        setMixFloat(t, word, value);
        Project_Unlock(t->pProject, TRUE);
        refreshTrackBus(t);
        return TRUE;
    }
    float* level = nullptr;
    if (code == THT_VOLUME)
        level = &t->Audio.flLevel;
    else if (YQSEND* s = sendOf(t, code))
        level = &s->flLevel;
    if (!level)
        return FALSE;
    position = clampLong(position, TH_GAINFLOOR - 1, TH_GAINTOP);
    // The gain is narrowed to float before the comparison; as a double it would rarely equal the
    // stored float, and unchanged values would count as changes.
    const float gain = (float)TrackHeader_PositionToGain(position);
    if (*level == gain)
        return FALSE;
    Project_Lock(t->pProject, TRUE);
    *level = gain;
    Project_Unlock(t->pProject, TRUE);
    refreshTrackBus(t);
    return TRUE;
}

LONG TrackHeader_GetControlValue(YQTRACK* t, LONG code)
{
    if (!isAudio(t))
        return 0;
    if (code == THT_RECORD) {
        double g = 0;
        // An input level that cannot be read is reported as the floor.
        return inputGain(t, &g, nullptr) ? TrackHeader_GainToPosition(g) : TH_GAINFLOOR;
    }
    if (code == THT_PAN || code == THT_FRONTBACK) {
        const double v = mixFloat(t, code == THT_PAN ? 0 : 1) * 100.0;
        // Halves round away from zero on both sides. A stored 0.29 comes back from float as about
        // 28.999999 and must give 29, where plain truncation would give 28.
        return (LONG)(v < 0 ? -floor(-v + 0.5) : floor(v + 0.5));
    }
    if (code == THT_VOLUME)
        return TrackHeader_GainToPosition(t->Audio.flLevel);
    if (YQSEND* s = sendOf(t, code))
        return TrackHeader_GainToPosition(s->flLevel);
    return 0;
}

void TrackHeader_FormatControlLabel(YQTRACK*, LONG code, LPSTR buffer, int size)
{
    if (size <= 0)
        return;
    switch (code) {
    case THT_VOLUME: lstrcpynA(buffer, headerText(kTxtVol), size); return;
    case THT_RECORD: lstrcpynA(buffer, headerText(kTxtRec), size); return;
    case THT_PAN: lstrcpynA(buffer, headerText(kTxtPan), size); return;
    case THT_FRONTBACK: lstrcpynA(buffer, headerText(kTxtFrontBack), size); return;
    case THT_LFE: lstrcpynA(buffer, headerText(kTxtLfe), size); return;
    case THT_CENTRE: lstrcpynA(buffer, headerText(kTxtCentreLabel), size); return;
    default: break;
    }
    // A code in neither send range leaves the text empty, so the caller gets an empty string.
    // Buses are lettered from A and effects numbered from 1.
    char text[2048] = "";
    if (code >= THT_AUX && code < THT_AUX + YQ_BUSES)
        YqPrintF(text, headerText(kTxtAuxLabel), (int)('A' + (code - THT_AUX)));
    else if (code >= THT_FX && code < THT_FX + YQ_FXCHAINS)
        YqPrintF(text, headerText(kTxtFxLabel), (int)(code - THT_FX + 1));
    lstrcpynA(buffer, text, size);
}

void TrackHeader_FormatControlValue(YQTRACK* t, LONG code, LPSTR buffer, int size)
{
    if (size <= 0)
        return;
    // The buffer is emptied first, so each early return below leaves a valid string.
    buffer[0] = 0;
    if (!isAudio(t))
        return;
    if (code == THT_PAN || code == THT_FRONTBACK) {
        // This truncates: a stored 0.009 gives 0 and shows the centre text. For other values the
        // sign picks the text and the magnitude is printed, so a pan of -0.5 shows the left text
        // with 50.
        const LONG v = (LONG)(mixFloat(t, code == THT_PAN ? 0 : 1) * 100.0f);
        const UINT positive = code == THT_PAN ? kTxtPanRight : kTxtBack;
        const UINT negative = code == THT_PAN ? kTxtPanLeft : kTxtFront;
        if (v == 0) {
            lstrcpynA(buffer, headerText(kTxtCentre), size);
        } else {
            char text[2048];
            YqPrintF(text, headerText(v > 0 ? positive : negative), (int)(v > 0 ? v : -v));
            lstrcpynA(buffer, text, size);
        }
        return;
    }
    if (code == THT_RECORD) {
        // No view is passed in, so the main view's controls decide whether the input level is
        // known. If applyFaderKind found none, the value stays blank instead of showing the floor.
        tHEADERCONTROLS* c = nullptr;
        if (tTRACKVIEW* v = Timeline_GetMainView())
            c = TrackHeader_GetControls(v, t);
        if (c && (c->flags & THC_NOINPUTLEVEL))
            return;
    }
    lstrcpynA(buffer, YqGetdBStringFixed(TrackHeader_GetControlValue(t, code), 1, TH_GAINFLOOR, TRUE), size);
}

namespace timeline {

void drawControlText(HDC dc, const RECT& r, YQTRACK* t, LONG code, bool dropGlyph)
{
    // A system colour brush is owned by Windows and must not be deleted.
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    FillRect(dc, &r, face);
    char label[32], value[32];
    TrackHeader_FormatControlLabel(t, code, label, sizeof label);
    TrackHeader_FormatControlValue(t, code, value, sizeof value);
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // With a drop glyph the right edge moves in by 10 more pixels, so the right-aligned value ends
    // at right - 12, just short of the glyph box that starts at right - 11.
    RECT box{r.left + 2, r.top, r.right - 2 - (dropGlyph ? 10 : 0), r.bottom};
    DrawTextA(dc, label, -1, &box, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    DrawTextA(dc, value, -1, &box, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (dropGlyph) {
        RECT glyph{r.right - 11, r.top, r.right - 1, r.bottom};
        DrawTextA(dc, "v", 1, &glyph, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, old);
}

void applyFaderKind(tTRACKVIEW* v, tHEADERROW& row)
{
    tHEADERCONTROLS* c = row.controls;
    YQTRACK* t = row.track;
    if (!c || !c->faderInst)
        return;
    // The fader takes one of three kinds: 0 for track volume, 1 for a readable input level and 2
    // for an input without one. The range is set before the position, since the two scales can
    // have different tops.
    if (!isArmed(t)) {
        c->faderKind = 0;
        c->flags &= ~THC_NOINPUTLEVEL;
        FaderInst_Message(c->faderInst, YQCM_SETMIN, 0, TH_GAINFLOOR);
        FaderInst_Message(c->faderInst, YQCM_SETMAX, 0, TH_GAINTOP);
        setFaderPosition(c, TrackHeader_GetControlValue(t, THT_VOLUME));
        return;
    }
    double gain = 0, maxGain = 0;
    if (inputGain(t, &gain, &maxGain)) {
        c->flags &= ~THC_NOINPUTLEVEL;
        c->faderKind = 1;
        FaderInst_Message(c->faderInst, YQCM_SETMIN, 0, TH_GAINFLOOR);
        // The top of an armed fader comes from the mixer's own maximum, converted to a position,
        // and not from a fixed limit.
        FaderInst_Message(c->faderInst, YQCM_SETMAX, 0, TrackHeader_GainToPosition(maxGain));
        setFaderPosition(c, TrackHeader_GainToPosition(gain));
    } else {
        // The fader keeps its old range and position here; the flag blanks the value text, and
        // kind 2 makes faderScroll ignore it.
        c->flags |= THC_NOINPUTLEVEL;
        c->faderKind = 2;
    }
    (void)v;
}

void createAudioControls(tTRACKVIEW* v, tTRACKHEADERS* h, tHEADERROW& row, LONG index)
{
    tHEADERCONTROLS* c = row.controls;
    // The slider is set up once per row, while the fader below is initialised again on every call.
    if (!c->sliderInst) {
        c->sliderInst = calloc(1, (size_t)TrackbarInst_GetSize());
        if (c->sliderInst && TrackbarInst_Init(c->sliderInst, 0x1688, &c->slider, v->hwnd, (int)index, sliderScroll,
                                               reinterpret_cast<LONG_PTR>(v))) {
            h->sliderTarget = THT_PAN;
            c->sliderTarget = THT_PAN;
            TrackHeader_ApplySliderTarget(v, row.track);
        } else {
            free(c->sliderInst);
            c->sliderInst = nullptr;
        }
    }
    // An existing fader is deinitialised and its memory block reused; only a missing one is
    // allocated.
    if (c->faderInst) {
        FaderInst_Deinit(c->faderInst);
    } else {
        c->faderInst = calloc(1, (size_t)FaderInst_GetSize());
    }
    if (c->faderInst && FaderInst_Init(c->faderInst, 0x1280, &c->fader, v->hwnd, (int)index, faderScroll,
                                       reinterpret_cast<LONG_PTR>(v))) {
        // Position 0 is unity gain, so it serves as the default.
        FaderInst_Message(c->faderInst, YQCM_SETDEFAULT, 0, 0);
        applyFaderKind(v, row);
    } else {
        // This is reached both when the allocation failed, where free does nothing on null, and
        // when Init failed. The pointer is cleared so that later messages skip the fader.
        free(c->faderInst);
        c->faderInst = nullptr;
    }
}

void destroyControls(tTRACKVIEW* v, tHEADERROW& row)
{
    tHEADERCONTROLS* c = row.controls;
    if (!c)
        return;
    // An armed track that leaves the headers is disarmed directly.
    YQTRACK* t = row.track;
    // The row can refer to a track that is no longer in the project; only one that still has an
    // index there is disarmed.
    const bool live = t && v && v->project && Project_GetTrackIndex(v->project, t) >= 0;
    if (live && isAudio(t) && isArmed(t)) {
        Track_MarkStateBits(t, 0, YQTS_ARMED);
        RecordTrack_Arm(t, FALSE);
        // Input monitoring is restarted only while the transport is idle, so playback or recording
        // in progress is left alone.
        if (!TransportCtl_IsPlaying() && !TransportCtl_IsRecording()) {
            TransportCtl_StopInputMonitor(-1);
            TransportCtl_StartInputMonitor(-1);
        }
        RecordTrack_CloseFile(t);
    }
    if (c->faderInst) {
        FaderInst_Deinit(c->faderInst);
        free(c->faderInst);
    }
    free(c->sliderInst);
    if (c->meterInst) {
        MeterInst_Deinit(c->meterInst);
        free(c->meterInst);
    }
    free(c);
    // Clearing the pointer makes a second call return at the top instead of freeing twice.
    row.controls = nullptr;
}

}  // namespace timeline

// ---- The slider target ---------------------------------------------------------------

namespace {

// Every audio row's slider shows the target.
void retarget(tTRACKVIEW* view, tTRACKHEADERS* h, LONG code)
{
    // The shared target must be stored before the loop, because TrackHeader_ApplySliderTarget
    // reads its code from there and not from the row.
    h->sliderTarget = code;
    for (tHEADERROW& row : h->rows)
        if (isAudio(row.track) && row.controls) {
            row.controls->sliderTarget = code;
            TrackHeader_ApplySliderTarget(view, row.track);
        }
    TrackView_Invalidate(view, 0x9000);
}

}  // namespace

LONG TrackHeader_CountSliderTargets(BOOL withPan)
{
    MixLayout mix;
    const bool have = mixLayout(&mix);
    LONG n = withPan ? 1 : 0;
    if (have) {
        n += (LONG)(mix.effects < 32 ? mix.effects : 32);
        // Buses count only when the layout's key is 1.
        if (mix.key == 1)
            n += (LONG)(mix.buses < 26 ? mix.buses : 26);
    }
    // The result is the last zero-based index, not a count. Pan, 2 effects and 4 buses make 7
    // targets and return 6; with nothing to offer it is -1.
    return n - 1;
}

LONG TrackHeader_GetSliderTarget(tTRACKVIEW* view)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    return h ? h->sliderTarget : THT_PAN;
}

void TrackHeader_ApplySliderTarget(tTRACKVIEW* view, YQTRACK* track)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    tHEADERCONTROLS* c = TrackHeader_GetControls(view, track);
    if (!h || !c || !c->sliderInst)
        return;
    const LONG code = h->sliderTarget;
    // Range first, then position: pan and front/back run from -100 to 100, the sends over the gain
    // scale. For the record code the range is left as it was.
    if (code != THT_RECORD) {
        const bool pan = code == THT_PAN || code == THT_FRONTBACK;
        TrackbarInst_Message(c->sliderInst, YQCM_SETMIN, 0, pan ? -kPanRange : TH_GAINFLOOR);
        TrackbarInst_Message(c->sliderInst, YQCM_SETMAX, 0, pan ? kPanRange : TH_GAINTOP);
    }
    TrackbarInst_Message(c->sliderInst, YQCM_SETPOS, 1, TrackHeader_GetControlValue(track, code));
}

void TrackHeader_SetSliderTarget(tTRACKVIEW* view, LONG code)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    // An unchanged target returns early, which is why the two reset functions below store -1
    // before calling.
    if (!h || h->sliderTarget == code)
        return;
    retarget(view, h, code);
}

void TrackHeader_ShowSliderForEnvelope(tTRACKVIEW* view, YQTRACK* track, LONG kind)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    LONG code;
    // Kinds 3 to 28 give codes 256 to 281 and kinds 64 to 95 give 512 to 543, one run of 26 and
    // one of 32. Any other kind leaves the slider alone.
    if (kind >= 3 && kind <= 28)
        code = 253 + kind;
    else if (kind >= 64 && kind <= 95)
        code = 448 + kind;
    else
        return;
    // Only a silent send is raised to unity; one that already has a level keeps it.
    if (YQSEND* s = track && isAudio(track) ? sendOf(track, code) : nullptr)
        if (s->flLevel == 0.0f)
            s->flLevel = 1.0f;
    // retarget is called directly, because TrackHeader_SetSliderTarget would skip the refresh when
    // the target is already this one, although the level may just have changed.
    if (h)
        retarget(view, h, code);
    if (track)
        refreshTrackBus(track);
}

void TrackHeader_ResetBusSlider(tTRACKVIEW* view, LONG buses)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    if (!h)
        return;
    const LONG code = h->sliderTarget;
    // With 3 buses, a slider on bus offset 4 moves to offset 2, the last one, while offset 1 is
    // left alone. With 1 bus or none it falls back to pan. Storing -1 forces the refresh even when
    // the new code equals the old.
    if (code >= THT_AUX && code < THT_AUX + YQ_BUSES && code - THT_AUX >= buses - 1) {
        h->sliderTarget = -1;
        TrackHeader_SetSliderTarget(view, buses <= 1 ? THT_PAN : THT_AUX + buses - 1);
    }
}

void TrackHeader_ResetFxSlider(tTRACKVIEW* view, LONG effects)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    if (!h)
        return;
    const LONG code = h->sliderTarget;
    // Unlike the buses, a single effect keeps its slider: with 1 effect the target becomes THT_FX
    // itself, and only with none does it become pan.
    if (code >= THT_FX && code < THT_FX + YQ_FXCHAINS && code - THT_FX + 1 >= effects) {
        h->sliderTarget = -1;
        TrackHeader_SetSliderTarget(view, effects <= 0 ? THT_PAN : THT_FX + effects - 1);
    }
}

// ---- Gestures --------------------------------------------------------------------------

void TrackHeader_ControlGesture(tTRACKVIEW* view, YQTRACK* track, BOOL slider, int code, LONG position)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    if (!h || !isAudio(track))
        return;
    const LONG target = controlCode(h, track, slider);
    // A final thumb position can arrive without a press, so it may begin a gesture too. While a
    // gang is running it must not, or the start positions would be taken again in mid-drag.
    if ((code == YQSB_PRESS || code == YQSB_THUMBPOSITION) && !(h->flags & THF_GANG))
        beginGestureUndo(view, h, track, target);
    if (code != YQSB_PRESS && code != YQSB_ENDSCROLL) {
        // A press and the end of a scroll carry no new value. LFE and centre have labels but are
        // not stored, and the ganged rows follow only when the dragged track really changed.
        if (target != THT_LFE && target != THT_CENTRE && TrackHeader_SetControlValue(track, target, position)) {
            applyGang(view, h, track, target, position);
            tHEADERCONTROLS* c = TrackHeader_GetControls(view, track);
            // The fader is set from the stored value, so it shows the position after clamping and
            // not the one asked for.
            if (c && !slider)
                setFaderPosition(c, TrackHeader_GetControlValue(track, target));
            TrackView_Invalidate(view, 0x9000);
        }
    }
    // The gang ends only after this event's own position has been applied to the other rows.
    if (code == YQSB_ENDSCROLL || code == YQSB_THUMBPOSITION)
        h->flags &= ~THF_GANG;
}

HRESULT TrackHeader_ApplyTypedVolume(tTRACKVIEW* view, YQTRACK* track, LPCSTR text)
{
    // An armed track's fader shows the input level, so a typed volume does not apply to it.
    if (!isAudio(track) || isArmed(track) || !text)
        return S_FALSE;
    const LONG current = TrackHeader_GetControlValue(track, THT_VOLUME);
    // Positions are tenths of a decibel, so the current one is divided by ten for the parser. The
    // result is limited again below.
    double db = YqTextToDoubleTokenEx(text, current / 10.0, -60.1, 12.0, nullptr);
    if (db < -60.1)
        db = -60.1;
    if (db > 12.0)
        db = 12.0;
    double tenth = db * 10.0;
    // Rounded to the nearest tenth with halves away from zero: -6.25 gives -62.5 and then -63.
    LONG position = (LONG)(tenth < 0 ? -floor(-tenth + 0.5) : floor(tenth + 0.5));
    position = clampLong(position, TH_GAINFLOOR - 1, TH_GAINTOP);
    // A value that changes nothing returns before an undo action is opened.
    if (position == current)
        return S_FALSE;
    YQPROJECT* doc = view->project;
    HRESULT hr = doc ? Undo_BeginAction(doc, THU_VOLUME) : E_POINTER;
    if (FAILED(hr))
        return hr;
    // The track is saved before its level is written, so the undo step holds the old volume. Only
    // this track changes; a typed value is not ganged.
    Undo_SaveTrack(doc, nullptr, track, 13, FALSE);
    Project_Lock(doc, TRUE);
    track->Audio.flLevel = (float)TrackHeader_PositionToGain(position);
    Project_Unlock(doc, TRUE);
    Undo_MarkChanged(doc);
    hr = Undo_EndAction(doc, FALSE);
    refreshTrackBus(track);
    setFaderPosition(TrackHeader_GetControls(view, track), position);
    TrackView_Invalidate(view, 0x9000);
    return SUCCEEDED(hr) ? S_OK : hr;
}

void TrackHeader_TypeVolume(tTRACKVIEW* view, YQTRACK* track)
{
    tHEADERCONTROLS* c = TrackHeader_GetControls(view, track);
    if (!c || isEmpty(c->faderLabel) || isArmed(track) || !view->hwnd)
        return;
    RECT r = c->faderLabel;
    InflateRect(&r, 2, -1);
    SIZE label{};
    HDC dc = GetDC(view->hwnd);
    // The label is measured in the font drawControlText uses, so the edit box starts 12 pixels
    // past the label and covers only the value.
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
    const char* vol = headerText(kTxtVol);
    GetTextExtentPoint32A(dc, vol, lstrlenA(vol), &label);
    SelectObject(dc, old);
    ReleaseDC(view->hwnd, dc);
    r.left += label.cx + 12;
    char text[40];
    TrackHeader_FormatControlValue(track, THT_VOLUME, text, sizeof text);
    // The buffer goes in holding the current value; any result but S_OK drops what was typed.
    if (Frame_InplaceEdit(view->hwnd, 66, &r, 100, text, sizeof text) == S_OK)
        TrackHeader_ApplyTypedVolume(view, track, text);
}

void TrackHeader_KeyAdjust(tTRACKVIEW* view, int direction, BOOL slider)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    YQTRACK* focused = trackAt(view, Timeline_GetFocusTrack(view));
    if (!h || !isAudio(focused))
        return;
    const LONG code = controlCode(h, focused, slider);
    // The input level of an armed track has no undo code, so its fader keys record nothing.
    const LONG undo = slider ? undoCodeOf(code) : (isArmed(focused) ? -1 : THU_VOLUME);
    YQPROJECT* doc = view->project;
    std::vector<YQTRACK*> tracks;
    // For the fader only tracks armed like the focused one take part, because the others show a
    // different quantity. The slider has one meaning for all rows, so every audio target joins.
    for (YQTRACK* t : commandTargets(view, focused))
        if (isAudio(t) && (slider || isArmed(t) == isArmed(focused)))
            tracks.push_back(t);
    // This is read before the action below is begun, so it names the previous one.
    LONG newest = -1;
    if (doc)
        UndoHist_GetNewestActionCode(doc, &newest);
    bool began = false;
    if (undo >= 0 && doc && SUCCEEDED(Undo_BeginAction(doc, undo))) {
        began = true;
        for (YQTRACK* t : tracks)
            Undo_SaveTrack(doc, nullptr, t, 13, FALSE);
        // Only the code is compared here, not the set of tracks as in beginGestureUndo. The action
        // is closed before the loop below moves anything, so it holds the values from before the
        // key press.
        if (newest != undo)
            Undo_MarkChanged(doc);
        Undo_EndAction(doc, FALSE);
    }
    (void)began;
    for (YQTRACK* t : tracks) {
        const LONG c = slider ? h->sliderTarget : (isArmed(t) ? THT_RECORD : THT_VOLUME);
        // Each track steps from its own value, so the differences between tracks stay until one
        // reaches a limit.
        if (TrackHeader_SetControlValue(t, c, TrackHeader_GetControlValue(t, c) + direction)) {
            if (slider)
                TrackHeader_ApplySliderTarget(view, t);
            else
                setFaderPosition(TrackHeader_GetControls(view, t), TrackHeader_GetControlValue(t, c));
        }
    }
    TrackView_Invalidate(view, 0x9000);
}

void TrackHeader_SyncAllFaders(tTRACKVIEW* view)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    if (!h)
        return;
    for (tHEADERROW& row : h->rows)
        if (isAudio(row.track) && row.controls) {
            // The fader's kind is worked out again for each row, so changes of arming or of the
            // input level show up here too.
            applyFaderKind(view, row);
            TrackHeader_ApplySliderTarget(view, row.track);
        }
    invalidateHeaders(view);
}

// ---- Pre and post volume sends ---------------------------------------------------------

HRESULT TrackHeader_SetSendPost(tTRACKVIEW* view, YQTRACK* track, BOOL post)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    const LONG code = h ? h->sliderTarget : -1;
    const bool aux = code >= THT_AUX && code < THT_AUX + YQ_BUSES;
    const bool fx = code >= THT_FX && code < THT_FX + YQ_FXCHAINS;
    YQPROJECT* doc = view ? view->project : nullptr;
    // Past this test the code lies in one of the send ranges, so sendOf cannot return null for the
    // audio tracks below.
    if (!doc || !isAudio(track) || (!aux && !fx))
        return S_FALSE;
    // The clicked track's entry is marked with its kind.
    sendOf(track, code)->fdwSend |= aux ? 0x1 : 0x2;
    TrackAction action(doc, aux ? THU_AUXPREPOST : THU_FXPREPOST);
    if (!action.ok())
        return action.hr;
    for (YQTRACK* t : commandTargets(view, track)) {
        if (!isAudio(t))
            continue;
        YQSEND* s = sendOf(t, code);
        // A track that already has the wanted setting is neither saved nor marked, so it adds
        // nothing to the undo action.
        if (((s->fdwSend & YQSEND_POSTFADER) != 0) == (post != FALSE))
            continue;
        action.save(t, 13);
        Project_Lock(doc, TRUE);
        s->fdwSend = post ? (s->fdwSend | YQSEND_POSTFADER) : (s->fdwSend & ~YQSEND_POSTFADER);
        Project_Unlock(doc, TRUE);
        refreshTrackBus(t);
        action.mark();
    }
    const bool changed = action.changed;
    action.end();
    // S_FALSE means that every target already had the setting.
    return changed ? S_OK : S_FALSE;
}

void TrackHeader_RunSendMenu(tTRACKVIEW* view, YQTRACK* track, POINT screen)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    YQSEND* s = h && isAudio(track) ? sendOf(track, h->sliderTarget) : nullptr;
    if (!s)
        return;
    HMENU root = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(815));
    HMENU menu = root ? GetSubMenu(root, 0) : nullptr;
    if (!menu) {
        if (root)
            DestroyMenu(root);
        return;
    }
    // The items are a radio pair: 42934 for pre and 42935 for post fader.
    CheckMenuRadioItem(menu, 42934, 42935, (s->fdwSend & YQSEND_POSTFADER) ? 42935 : 42934, MF_BYCOMMAND);
    // TPM_RETURNCMD makes the call return the chosen id instead of posting a command; a dismissed
    // menu returns 0, which matches neither item.
    const UINT id = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                                         view->hwnd ? view->hwnd : MainFrame_GetWindow(), nullptr);
    // Destroying the root also destroys its submenu, so this has to wait until tracking is over.
    DestroyMenu(root);
    if (id == 42934 || id == 42935)
        TrackHeader_SetSendPost(view, track, id == 42935);
}
