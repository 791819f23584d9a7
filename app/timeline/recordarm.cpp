// recordarm.cpp - arming audio tracks for recording from their headers: the
// input port (the next port that takes the mixer's record format when the
// chosen one refuses it), the input channels, the record-level fader and
// the input meters fed while monitoring or recording.
#include <string.h>
#include "trackheaderinternal.h"

using namespace timeline;

namespace {

// The one failure that arm answers by looking for another input port. Other failures undo the
// arming at once.
constexpr HRESULT kFormatRefused = (HRESULT)0x8004E000;

bool transportBusy() { return TransportCtl_IsRecording() || TransportCtl_IsPlaying(); }

void setArmedBit(YQTRACK* t, bool on) { Track_SetStateBits(t, on ? YQTS_ARMED : 0, YQTS_ARMED); }

// Updates the fader of the track's row to match its armed state. A track without a row is skipped.
void refreshRow(tTRACKVIEW* v, YQTRACK* t)
{
    tTRACKHEADERS* h = TrackHeader_State(v);
    const LONG r = rowOf(h, t);
    if (r >= 0)
        applyFaderKind(v, h->rows[(size_t)r]);
}

// Takes the track out of recording and then closes its take file. The track ends up disarmed even
// when the close fails. That failure is shown to the user and reported as 1, which FAILED does not
// catch, so callers must compare with S_OK.
HRESULT disarm(tTRACKVIEW* v, YQTRACK* t)
{
    // Both marks are cleared before the transport is told, so that it finds the track already
    // disarmed.
    setArmedBit(t, false);
    RecordTrack_Arm(t, FALSE);
    HRESULT hr = TransportCtl_OnTrackArmChanged(0);
    const HRESULT closed = RecordTrack_CloseFile(t);
    refreshRow(v, t);
    if (FAILED(closed)) {
        showFailure(closed, 12);
        return 1;
    }
    (void)hr;
    return S_OK;
}

// Marks the track as armed, lets the transport open the input and then opens the take file. If the
// transport refuses, both marks are taken back and the result is 1, a code that FAILED does not
// catch.
HRESULT arm(tTRACKVIEW* v, YQTRACK* t)
{
    setArmedBit(t, true);
    RecordTrack_Arm(t, TRUE);
    HRESULT hr = TransportCtl_OnTrackArmed(0);
    if (hr == kFormatRefused) {
        const LONG ports = inputPortCount();
        hr = kFormatRefused;
        // With fewer than three ports no other port is tried. The search starts at port 1,
        // whatever port the track had, and stops at the first one that takes the format. With
        // three ports, 1 and 2 are tested.
        if (ports >= 3)
            for (LONG port = 1; port < ports; ++port)
                if (inputPortTakesFormat(port)) {
                    // The found port replaces the user's choice in the track and stays there even
                    // if this second attempt fails.
                    t->Audio.ixIn = port;
                    hr = TransportCtl_OnTrackArmed(0);
                    break;
                }
    }
    if (FAILED(hr)) {
        setArmedBit(t, false);
        RecordTrack_Arm(t, FALSE);
        return 1;
    }
    hr = RecordTrack_OpenFile(t);
    if (FAILED(hr))
        return hr;
    refreshRow(v, t);
    return S_OK;
}

// Re-arms an armed track after its input changed.
HRESULT changeInput(tTRACKVIEW* v, YQTRACK* t, void (*store)(YQTRACK*, LONG), LONG value)
{
    // An armed track is disarmed before the value is stored, so its file is closed under the old
    // input and arm opens a new one under the new input. After a port change, arm may still move
    // the track to another port when the format is refused.
    const bool wasArmed = isArmed(t);
    if (wasArmed)
        disarm(v, t);
    store(t, value);
    if (tHEADERCONTROLS* c = TrackHeader_GetControls(v, t))
        if (v->hwnd && !isEmpty(c->channel))
            InvalidateRect(v->hwnd, &c->channel, FALSE);
    headersChanged(v);
    return wasArmed ? arm(v, t) : S_OK;
}

void storePort(YQTRACK* t, LONG port) { t->Audio.ixIn = port; }
// The mode is kept twice: lSecond is read by TrackHeader_UpdateMeters, and the recorder gets its
// own constant. Any mode other than left or right records the input as it comes.
void storeChannels(YQTRACK* t, LONG mode)
{
    t->Audio.lSecond = mode;
    RecordTrack_SetChannelMode(t, mode == THIN_LEFT ? YQRCM_LEFT : mode == THIN_RIGHT ? YQRCM_RIGHT : YQRCM_INPUT);
}

void meterLevels(void* meter, float left, float right)
{
    float levels[2] = {left, right};
    MeterInst_Message(meter, YQMM_SETLEVELS, 0x20000, (LPARAM)levels);
}

}  // namespace

namespace timeline {

// Tells whether a port accepts the mixer's record format. It does so by really setting the format
// on the port, not by asking, so it should not be called on a port in use. A missing mixer or any
// failed step counts as no.
bool inputPortTakesFormat(LONG port)
{
    IYQMixer* mixer = Engine_GetMixer();
    if (!mixer)
        return false;
    WAVEFORMATEX format{};
    if (FAILED(mixer->GetFormat(&format, TRUE)))
        return false;
    IUnknown* unknown = nullptr;
    if (FAILED(Engine_GetInputPort(&unknown, YQ_NODES_INPUT, port)) || !unknown)
        return false;
    IHardwareMixer* node = nullptr;
    HRESULT hr = unknown->QueryInterface(IID_IHardwareMixer, reinterpret_cast<void**>(&node));
    // The first reference can go here whether or not the query succeeded, since node holds a
    // reference of its own.
    unknown->Release();
    if (FAILED(hr) || !node)
        return false;
    hr = node->SetFormat(&format, FALSE);
    node->Release();
    return SUCCEEDED(hr);
}

}  // namespace timeline

// Returns 0 without doing anything for a track that is not audio, while the transport plays or
// records, and when the state is already as asked. A result of 0 is thus no proof that the track
// is now armed.
HRESULT TrackHeader_SetRecordArm(tTRACKVIEW* view, YQTRACK* track, BOOL armIt)
{
    if (!isAudio(track) || transportBusy())
        return 0;
    // Comparing with FALSE first turns any nonzero BOOL into true, so a value of 2 still matches
    // an armed track.
    if ((armIt != FALSE) == isArmed(track))
        return 0;
    HRESULT hr = armIt ? arm(view, track) : disarm(view, track);
    headersChanged(view);
    return hr;
}

HRESULT TrackHeader_ArmTrack(YQTRACK* track, BOOL armIt)
{
    tTRACKVIEW* v = Timeline_GetMainView();
    if (!v) {
        // Without a main view just the state bit is set: no input is opened, no take file is made
        // and the recorder is not told.
        setArmedBit(track, armIt != FALSE);
        return S_OK;
    }
    const HRESULT hr = TrackHeader_SetRecordArm(v, track, armIt);
    TrackView_Invalidate(v, TVI_HEADERS);
    TrackView_InvalidateHitTest(v);
    return hr;
}

// Unlike TrackHeader_SetRecordArm, this does not check whether the transport is busy. A file that
// fails to close is reported by disarm, and the loop goes on with the next track.
void TrackHeader_DisarmAll(tTRACKVIEW* view)
{
    for (LONG i = 0; i < trackCount(view); ++i) {
        YQTRACK* t = trackAt(view, i);
        if (isAudio(t) && isArmed(t))
            disarm(view, t);
    }
    headersChanged(view);
}

// Makes sure that a recording has a target: one armed audio track is enough, otherwise a new one
// is added and marked.
HRESULT TrackHeader_EnsureArmedTrack(tTRACKVIEW* view)
{
    for (LONG i = 0; i < trackCount(view); ++i)
        if (isAudio(trackAt(view, i)) && isArmed(trackAt(view, i)))
            return 0;
    YQTRACK* added = nullptr;
    const HRESULT hr = addAudioTrack(view, -1, &added);
    if (FAILED(hr))
        return hr;
    // The recording about to start opens the input and the take file and
    // says what fails there: the new track is only marked as its target.
    setArmedBit(added, true);
    RecordTrack_Arm(added, TRUE);
    // The rows are laid out first because refreshRow does nothing for a track that has no row yet.
    TrackHeader_LayoutRows(view);
    refreshRow(view, added);
    return S_OK;
}

// A refusal returns 1, which FAILED does not catch. The port number is not checked against the
// number of ports here.
HRESULT TrackHeader_SetInputPort(tTRACKVIEW* view, YQTRACK* track, LONG port)
{
    if (transportBusy() || !isAudio(track))
        return 1;
    return changeInput(view, track, storePort, port);
}

HRESULT TrackHeader_SetInputChannels(tTRACKVIEW* view, YQTRACK* track, LONG mode)
{
    // The range test relies on THIN_STEREO being the lowest and THIN_RIGHT the highest of the
    // modes.
    if (transportBusy() || !isAudio(track) || mode < THIN_STEREO || mode > THIN_RIGHT)
        return 1;
    HRESULT last = S_OK;
    // A command on one track can apply to several. The value returned is the one for the last
    // audio track among them.
    for (YQTRACK* t : commandTargets(view, track))
        if (isAudio(t))
            last = changeInput(view, t, storeChannels, mode);
    return last;
}

void TrackHeader_RefreshRecordFader(tTRACKVIEW* view, YQTRACK* track)
{
    if (isArmed(track))
        refreshRow(view, track);
}

// Moves the input meters of the visible, armed audio tracks to the mixer's current peaks. A track
// whose reading fails keeps the levels it had.
void TrackHeader_UpdateMeters(tTRACKVIEW* view, IYQMixer* mixer)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    if (!h || !mixer)
        return;
    bool changed = false;
    for (tHEADERROW& row : h->rows) {
        YQTRACK* t = row.track;
        tHEADERCONTROLS* c = row.controls;
        if (!isAudio(t) || !isArmed(t) || !c || !c->meterInst || !row.visible)
            continue;
        float peaks[2] = {0, 0};
        DWORD clips[2] = {0, 0};
        if (FAILED(mixer->GetInputMeter(t->Audio.ixIn, peaks, clips)))
            continue;
        // A clipping channel shows a full meter.
        for (int ch = 0; ch < 2; ++ch)
            if (clips[ch] && peaks[ch] <= 1.00001f) {
                // A clipped peak of 0.98 is raised to just over 1.0, while one that is already
                // higher, such as 1.3, stays as it is.
                const DWORD full = 0x3F800054;
                memcpy(&peaks[ch], &full, sizeof full);
            }
        // With a single input channel both bars show that channel: peaks of 0.4 and 0.9 become 0.9
        // and 0.9 for THIN_RIGHT. This comes after the clip step, so a clip on the chosen side
        // shows on both bars.
        if (t->Audio.lSecond == THIN_LEFT)
            peaks[1] = peaks[0];
        else if (t->Audio.lSecond == THIN_RIGHT)
            peaks[0] = peaks[1];
        meterLevels(c->meterInst, peaks[0], peaks[1]);
        if (view->hwnd) {
            InvalidateRect(view->hwnd, &c->meter, FALSE);
            InvalidateRect(view->hwnd, &c->arm, FALSE);
        }
        changed = true;
    }
    // One UpdateWindow after the loop paints all changed meters at once, without waiting for the
    // next paint message.
    if (changed && view->hwnd)
        UpdateWindow(view->hwnd);
}

// Sets both bars to -1, the same value TrackHeader_GetMeterLevels gives when there is no meter.
// Disarmed tracks are skipped, so a meter must be cleared while its track is still armed.
void TrackHeader_ClearInputMeters(tTRACKVIEW* view)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    if (!h)
        return;
    for (tHEADERROW& row : h->rows)
        if (isAudio(row.track) && isArmed(row.track) && row.controls && row.controls->meterInst && row.visible)
            meterLevels(row.controls->meterInst, -1.0f, -1.0f);
}

BOOL TrackHeader_GetMeterLevels(tTRACKVIEW* view, YQTRACK* track, float levels[2])
{
    // The levels are filled in before the lookup, so the caller has defined values even when the
    // result is FALSE.
    levels[0] = levels[1] = -1.0f;
    tHEADERCONTROLS* c = TrackHeader_GetControls(view, track);
    if (!c || !c->meterInst)
        return FALSE;
    MeterInst_Message(c->meterInst, YQMM_GETLEVELS, 0x20000, (LPARAM)levels);
    return TRUE;
}
