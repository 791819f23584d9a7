// transportsync.cpp - the transport's sync devices: the chase reader, the
// time code generator and the MIDI clock generator, their switches, settings
// and times; what the sync pages ask of them (settings, the MIDI devices to
// choose from, context help) and the sync sheet.
#include <windows.h>
#include <commctrl.h>
#include "talunk.h"
#include "transportobject.h"
#include "syncpages.h"
#include "midiclock.h"
#include "mtcgenerator.h"
#include "mtcreader.h"
#include "syncdevice.h"
#include "transportclocks.h"
#include "enginepages.h"

namespace talunk::engine {

LONGLONG transportPlayPosition(Transport* transport)
{
    return transport->playPosition();
}

void transportSetClock(Transport* transport, IClock* clock, BOOL passToAudio)
{
    transport->SetClock(clock, passToAudio);
}

// ---- The sync devices --------------------------------------------------------------------------

IMIDIClasses* Transport::midiClasses() const
{
    // midi_ is kept as another type and cast here without a check. The result is null when midi_
    // is null, and the callers in this file test for that.
    return static_cast<IMIDIClasses*>(midi_);
}

// Makes whichever of the three devices is still missing, so a repeated call leaves existing ones
// alone. The allocations do not throw: a device that could not be made stays null, which is why
// the methods below test each pointer before using it.
void Transport::createSyncDevices()
{
    if (!reader_)
        reader_ = new (std::nothrow) TimecodeReader(this);
    if (!mtcOut_)
        mtcOut_ = new (std::nothrow) TimecodeGenerator(this);
    if (!clockOut_)
        clockOut_ = new (std::nothrow) MidiClockGenerator(this);
}

// Each device is switched off while its pointer is still set, because EnableChase and
// EnableSyncOutput work through that pointer. Call this while the transport is open:
// EnableSyncOutput returns E_UNEXPECTED on a closed one before it stops or disarms anything.
void Transport::destroySyncDevices()
{
    if (reader_) {
        // Besides stopping the reader this takes its clock away from the transport and removes the
        // notify object, so neither is left in use when the reader is deleted.
        EnableChase(FALSE, YQTSRC_CHASE);
        delete reader_;
        reader_ = nullptr;
    }
    if (mtcOut_) {
        EnableSyncOutput(FALSE, YQTSYNC_MTC);
        delete mtcOut_;
        mtcOut_ = nullptr;
    }
    if (clockOut_) {
        EnableSyncOutput(FALSE, YQTSYNC_MIDICLOCK);
        delete clockOut_;
        clockOut_ = nullptr;
    }
}

// Starts the armed generators at pos. A running bit is set only on exactly S_OK, so a generator
// that answers S_FALSE is not taken for running and stopGenerators will not stop it.
void Transport::startGenerators(LONGLONG pos)
{
    if ((syncState_ & YQTS_MTCARMED) && mtcOut_ && mtcOut_->start(pos) == S_OK)
        syncState_ |= YQTS_MTCRUNNING;
    if ((syncState_ & YQTS_CLOCKARMED) && clockOut_ && clockOut_->start(pos, TRUE) == S_OK)
        syncState_ |= YQTS_CLOCKRUNNING;
}

void Transport::stopGenerators()
{
    if ((syncState_ & YQTS_MTCRUNNING) && mtcOut_)
        mtcOut_->stop();
    if ((syncState_ & YQTS_CLOCKRUNNING) && clockOut_)
        clockOut_->stop();
    // Only the running bits go. The armed bits stay, so the next startGenerators starts the same
    // outputs again.
    syncState_ &= ~(YQTS_MTCRUNNING | YQTS_CLOCKRUNNING);
}

// Without a clock generator there is no grid to snap to and the position comes back unchanged.
LONGLONG Transport::snapToClock(LONGLONG pos)
{
    return clockOut_ ? clockOut_->snap(pos) : pos;
}

void Transport::syncLoop(const tPLAYREGION& loop)
{
    // The two generators take different values for the same loop: the time code generator its
    // length, the clock generator its end. With llStart 1000 and llLength 500 the first gets 500
    // and the second 1500.
    if (mtcOut_)
        mtcOut_->setLoop(loop.lLoop != 0, loop.llLength);
    if (clockOut_)
        clockOut_->setLoop(loop.lLoop != 0, loop.llStart + loop.llLength);
}

// Hands the master clock to the two generators. The reader is left out, since while chasing it
// supplies that clock itself.
void Transport::syncClock(IClock* master)
{
    if (mtcOut_)
        mtcOut_->setClock(master);
    if (clockOut_)
        clockOut_->setClock(master);
}

void Transport::syncLocate(LONGLONG pos)
{
    if (mtcOut_)
        mtcOut_->locate(pos);
    if (clockOut_)
        clockOut_->locate(pos);
}

// ---- The sync pages' view ----------------------------------------------------------------------

bool Transport::getSyncSettings(MtcInputSettings* out)
{
    // False means there is no such device and that out was not written; the same holds for the two
    // overloads below.
    if (!reader_)
        return false;
    reader_->getSettings(out);
    return true;
}

bool Transport::getSyncSettings(MtcOutputSettings* out)
{
    if (!mtcOut_)
        return false;
    mtcOut_->getSettings(out);
    return true;
}

bool Transport::getSyncSettings(MidiClockSettings* out)
{
    if (!clockOut_)
        return false;
    clockOut_->getSettings(out);
    return true;
}

HRESULT Transport::setSyncSettings(const MtcInputSettings& in)
{
    if (!reader_)
        return YQ_S_NOTCONFIGURED;
    // Chase is switched off before the settings change, so the reader is not listening while its
    // device is replaced. If the new settings are refused, chase stays off.
    if (syncState_ & YQTS_CHASEBITS)
        EnableChase(FALSE, YQTSRC_CHASE);
    HRESULT hr = reader_->setSettings(in);
    // Chase comes back only with a device, with chaseOn set and on an open transport. Any answer
    // but S_OK, YQ_S_NOSYNC included, counts as refused. The caller still gets the result of the
    // first setSettings, so a refusal shows only in chaseOn when the settings are read back.
    if (SUCCEEDED(hr) && in.device && in.chaseOn && isOpen() && EnableChase(TRUE, YQTSRC_CHASE) != S_OK) {
        // Chase that cannot be switched on is left off.
        MtcInputSettings off = in;
        off.chaseOn = 0;
        reader_->setSettings(off);
    }
    return hr;
}

HRESULT Transport::setSyncSettings(const MtcOutputSettings& in)
{
    return mtcOut_ ? mtcOut_->setSettings(in) : YQ_S_NOTCONFIGURED;
}

HRESULT Transport::setSyncSettings(const MidiClockSettings& in)
{
    return clockOut_ ? clockOut_->setSettings(in) : YQ_S_NOTCONFIGURED;
}

namespace {

// Every device of one enumeration: fn(device, device number, name), one reference each.
template <class Enum, class Device>
void eachDevice(Enum* e, const std::function<void(IUnknown*, LONG, const WCHAR*)>& fn)
{
    // The enumerator belongs to this function from here on and is released after the loop. The
    // device references are not: fn owns the one it is given and must release or keep it.
    if (!e)
        return;
    Device* d = nullptr;
    while (e->Next(1, &d, nullptr) == S_OK && d) {
        WCHAR name[32] = {};
        // Set beforehand, so that a device which does not fill in its number is reported as -1.
        LONG number = -1;
        d->GetName(name);
        d->GetParam(YQMIDI_PARAM_DEVICEID, &number);
        fn(d, number, name);
        // Cleared so that the loop's test of d sees what the next call to Next delivers and not
        // the previous device.
        d = nullptr;
    }
    e->Release();
}

}  // namespace

void Transport::eachMidiDevice(bool inputs, const std::function<void(IUnknown*, LONG, const WCHAR*)>& fn)
{
    IMIDIClasses* classes = midiClasses();
    if (!classes)
        return;
    if (inputs) {
        IEnumMIDIInputDevices* e = nullptr;
        if (SUCCEEDED(classes->EnumInputDevices(&e)))
            eachDevice<IEnumMIDIInputDevices, IMIDIInputDevice>(e, fn);
    } else {
        IEnumMIDIOutputDevices* e = nullptr;
        if (SUCCEEDED(classes->EnumOutputDevices(&e)))
            eachDevice<IEnumMIDIOutputDevices, IMIDIOutputDevice>(e, fn);
    }
}

// ---- Chase and sync outputs --------------------------------------------------------------------

HRESULT Transport::SaveSyncSettings()
{
    // If the settings cannot be opened, the sync devices are skipped but the audio settings are
    // still saved. The return value is that of the audio part alone, and S_OK without one.
    HYQMETRIC settings = nullptr;
    if (SUCCEEDED(YqMetric_Open(&settings, "Talun", TALUNK_VERSION, "Kernel\\Transport"))) {
        if (reader_)
            reader_->saveSettings();
        if (mtcOut_)
            mtcOut_->saveSettings();
        if (clockOut_)
            clockOut_->saveSettings();
        YqMetric_Close(settings);
    }
    return audio_ ? audio_->SaveSettings() : S_OK;
}

HRESULT Transport::LoadSyncSettings()
{
    HYQMETRIC settings = nullptr;
    if (SUCCEEDED(YqMetric_Open(&settings, "Talun", TALUNK_VERSION, "Kernel\\Transport"))) {
        // The sync devices are looked up by name among the MIDI devices.
        if (IMIDIClasses* classes = midiClasses()) {
            // The reader's settings go through setSyncSettings and not straight into the reader,
            // because that is what switches chase on again when it was saved as on. The generators
            // below load theirs directly.
            if (reader_) {
                MtcInputSettings loaded;
                if (reader_->loadSettings(classes, &loaded) == S_OK) {
                    setSyncSettings(loaded);
                    // On S_OK loadSettings leaves a reference on the device with the caller. It is
                    // released only now, because setSyncSettings still needs the device.
                    loaded.device->Release();
                }
            }
            if (mtcOut_)
                mtcOut_->loadSettings(classes);
            if (clockOut_)
                clockOut_->loadSettings(classes);
        }
        YqMetric_Close(settings);
    }
    return audio_ ? audio_->LoadSettings() : S_OK;
}

HRESULT Transport::GetSyncStatus(DWORD source, DWORD* rateCode, BOOL* active, LONGLONG* offset)
{
    if (!isOpen())
        return E_UNEXPECTED;
    if (source == YQTSRC_CHASE || source == YQTSRC_MTCOUT) {
        // A missing device gives S_FALSE with the three outputs untouched, whereas a source other
        // than these two gives S_FALSE with them set to zero. Each output pointer may be null.
        if (source == YQTSRC_CHASE ? !reader_ : !mtcOut_)
            return S_FALSE;
        DWORD code = source == YQTSRC_CHASE ? reader_->rateCode() : mtcOut_->rateCode();
        if (rateCode)
            *rateCode = code;
        if (active)
            *active = code != YQSMPTE_2997;
        if (offset)
            *offset = source == YQTSRC_CHASE ? reader_->offset() : mtcOut_->offset();
        return S_OK;
    }
    if (rateCode)
        *rateCode = 0;
    if (active)
        *active = FALSE;
    if (offset)
        *offset = 0;
    return S_FALSE;
}

HRESULT Transport::ResetChase()
{
    return reader_ ? reader_->reset() : S_FALSE;
}

HRESULT Transport::CanChase(DWORD source)
{
    if (source != YQTSRC_CHASE)
        return E_NOTIMPL;
    if (!reader_)
        return YQ_S_NOSYNC;
    // The control is fetched only to learn whether the reader can provide one, and is released at
    // once. Nothing is switched on.
    IChaseControl* control = nullptr;
    HRESULT hr = reader_->getChaseControl(&control);
    if (control)
        control->Release();
    return hr;
}

HRESULT Transport::EnableChase(BOOL on, DWORD source)
{
    if (source != YQTSRC_CHASE)
        return E_NOTIMPL;
    if (!reader_) {
        // Switching off clears the chase bits even with no reader, and below with no control, so
        // the state never claims a chase that has nothing behind it.
        if (!on)
            syncState_ &= ~YQTS_CHASEBITS;
        return YQ_S_NOSYNC;
    }
    IChaseControl* control = nullptr;
    HRESULT hr = reader_->getChaseControl(&control);
    if (hr != S_OK || !control) {
        if (!on)
            syncState_ &= ~YQTS_CHASEBITS;
        return hr;
    }
    if (on) {
        // The notify object is set before listening starts, so it is in place for the first event.
        // The Release gives up this function's own reference.
        IChaseNotify* notify = nullptr;
        if (SUCCEEDED(createChaseNotify(this, &notify))) {
            control->SetNotify(notify);
            notify->Release();
        }
        // Listening makes the reader's clock the master clock.
        hr = control->Enable(TRUE);
        if (SUCCEEDED(hr)) {
            // All chase bits are replaced by the waiting one, so a new chase begins as waiting
            // whatever the previous one had reached.
            syncState_ = (syncState_ & ~YQTS_CHASEBITS) | YQTS_CHASEWAITING;
        }
    } else {
        hr = control->Enable(FALSE);
        if (SUCCEEDED(hr)) {
            // Undoes what listening did to the master clock. It happens only once the control has
            // really been disabled; if that fails, both the clock and the chase bits stay as they
            // are.
            SetClock(nullptr, FALSE);
            syncState_ &= ~YQTS_CHASEBITS;
        }
        control->SetNotify(nullptr);
    }
    control->Release();
    return hr;
}

HRESULT Transport::CanGenerateSync(DWORD kind)
{
    if (!isOpen())
        return E_UNEXPECTED;
    if (kind == YQTSYNC_MTC)
        return mtcOut_ && mtcOut_->configured() ? S_OK : YQ_S_NOSYNC;
    if (kind == YQTSYNC_MIDICLOCK)
        return clockOut_ && clockOut_->configured() ? S_OK : YQ_S_NOSYNC;
    return E_NOTIMPL;
}

// An output has two stages: armed, meaning it will start with the transport, and running.
// Switching on arms it and also starts it if the transport is already moving; switching off stops
// it first and then disarms it.
HRESULT Transport::EnableSyncOutput(BOOL on, DWORD kind)
{
    if (!isOpen())
        return E_UNEXPECTED;
    if (kind != YQTSYNC_MTC && kind != YQTSYNC_MIDICLOCK)
        return E_NOTIMPL;
    const bool mtc = kind == YQTSYNC_MTC;
    const DWORD armedBit = mtc ? YQTS_MTCARMED : YQTS_CLOCKARMED;
    const DWORD runningBit = mtc ? YQTS_MTCRUNNING : YQTS_CLOCKRUNNING;
    if (mtc ? !mtcOut_ : !clockOut_)
        return YQ_S_NOSYNC;
    if (on) {
        if (!(mtc ? mtcOut_->configured() : clockOut_->configured()))
            return YQ_S_NOSYNC;
        // Read once, so that arming and starting use the same position even while the transport
        // moves on.
        const LONGLONG pos = playPosition();
        HRESULT hr = mtc ? mtcOut_->arm(pos) : clockOut_->arm(pos);
        if (FAILED(hr))
            return hr;
        syncState_ |= armedBit;
        // Time code runs only during play or record, while the MIDI clock follows running_. An
        // output that is already running is not started a second time.
        const bool runs = mtc ? (state_ & (YQTS_PLAYING | YQTS_RECORDING)) != 0 : running_ != 0;
        if (!runs || (syncState_ & runningBit))
            return hr;
        hr = mtc ? mtcOut_->start(pos) : clockOut_->start(pos, TRUE);
        if (hr == S_OK) {
            syncState_ |= runningBit;
            return hr;
        }
        // A generator that cannot start is left disarmed.
        if (mtc)
            mtcOut_->disarm();
        else
            clockOut_->disarm();
        syncState_ &= ~armedBit;
        // A start that returned a success code other than S_OK still did not start, so S_FALSE,
        // for example, is turned into E_FAIL.
        return FAILED(hr) ? hr : E_FAIL;
    }
    if (syncState_ & runningBit) {
        if (mtc)
            mtcOut_->stop();
        else
            clockOut_->stop();
        syncState_ &= ~runningBit;
    }
    HRESULT hr = mtc ? mtcOut_->disarm() : clockOut_->disarm();
    // If disarming fails the armed bit stays, and startGenerators will try this output again.
    if (SUCCEEDED(hr))
        syncState_ &= ~armedBit;
    return hr;
}

HRESULT Transport::GetTime(MMTIME* time, DWORD source)
{
    if (!isOpen())
        return E_UNEXPECTED;
    if (!time)
        return E_POINTER;
    // This source is answered before wType is looked at, so the result is in SMPTE form whatever
    // format the caller asked for.
    if (source == YQTSRC_MTCOUT) {
        if (!mtcOut_)
            return S_FALSE;
        _smpteval code;
        mtcOut_->getTimecode(&code);
        time->u.smpte.hour = (BYTE)code.hours;
        time->u.smpte.min = (BYTE)code.minutes;
        time->u.smpte.sec = (BYTE)code.seconds;
        time->u.smpte.frame = (BYTE)code.frames;
        time->u.smpte.dummy = (BYTE)code.reserved;
        return S_OK;
    }
    if (source != YQTSRC_PLAY && source != YQTSRC_MIDICLOCK)
        return S_FALSE;
    if (source == YQTSRC_MIDICLOCK && !clockOut_)
        return S_FALSE;
    switch (time->wType) {
    case TIME_TICKS:
        if (source == YQTSRC_MIDICLOCK) {
            DWORD ticks = 0;
            HRESULT hr = clockOut_->getTicks(&ticks);
            time->u.ticks = ticks;
            return hr;
        }
        // The members of u share their storage, so clearing ms clears the tick count as well.
        time->u.ms = 0;
        return S_FALSE;
    case TIME_MS:
    case TIME_SAMPLES:
    case TIME_BYTES:
    case TIME_MIDI:
        time->u.ms = 0;
        return S_FALSE;
    case TIME_SMPTE:
        return source == YQTSRC_PLAY ? S_OK : S_FALSE;
    default:
        return S_FALSE;
    }
}

HRESULT Transport::SetTempo(DWORD tempo, LONGLONG position, BOOL clearMap)
{
    if (!isOpen())
        return E_UNEXPECTED;
    // Without a clock generator the tempo goes nowhere, yet the call still succeeds.
    if (clockOut_)
        clockOut_->setTempo(tempo, position, clearMap);
    return S_OK;
}

// The offset goes to every device that exists, open transport or not. The result is S_FALSE in
// every case, so it tells nothing about whether a device took it.
HRESULT Transport::SetTimecodeOffset(DWORD_PTR, LONGLONG offset)
{
    if (clockOut_)
        clockOut_->setTimecodeOffset(offset);
    if (reader_)
        reader_->setTimecodeOffset(offset);
    if (mtcOut_)
        mtcOut_->setTimecodeOffset(offset);
    return S_FALSE;
}

HRESULT Transport::EnumMIDIOutputs(IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    IMIDIClasses* classes = midiClasses();
    // The caller receives the enumerator itself through the IUnknown pointer. With no MIDI classes
    // the result is S_FALSE and the pointer stays null.
    return classes ? classes->EnumOutputDevices(reinterpret_cast<IEnumMIDIOutputDevices**>(out)) : S_FALSE;
}

HRESULT Transport::EnumMIDIInputs(IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    IMIDIClasses* classes = midiClasses();
    return classes ? classes->EnumInputDevices(reinterpret_cast<IEnumMIDIInputDevices**>(out)) : S_FALSE;
}

HRESULT Transport::helpEvent(void* record)
{
    // The host receives a copy of the two pointers of the record.
    void* copy[2];
    // Copies two pointers, 8 bytes in a 32-bit build and 16 in a 64-bit one, so record must hold
    // at least that much. The copy lives on the stack and is gone once this method returns.
    memcpy(copy, record, sizeof copy);
    return event(YQTE_HELP, nullptr, reinterpret_cast<LONGLONG*>(copy), S_OK);
}

// user carries the Transport as a number. Event 16 is passed on as a help request, and the answer
// is 1 only if the host returned S_OK.
LRESULT CALLBACK transportAudioRelay(IAudioClasses*, DWORD event, DWORD_PTR user, void* data)
{
    if (event != 16 || !user || !data)
        return 0;
    return reinterpret_cast<Transport*>(user)->helpEvent(data) == S_OK ? 1 : 0;
}

namespace {

struct Collected {
    HPROPSHEETPAGE pages[10];
    UINT count;
};

BOOL CALLBACK collect(HPROPSHEETPAGE page, LPARAM value)
{
    Collected* c = reinterpret_cast<Collected*>(value);
    // The tenth page goes into the last slot, index 9; an eleventh is refused with FALSE and not
    // stored.
    if (c->count >= 10)
        return FALSE;
    c->pages[c->count++] = page;
    return TRUE;
}

}  // namespace

int Transport::ShowSyncSheet(HWND parent, DWORD flags)
{
    Collected c{};
    // Returns 0 without showing anything when no page was collected, otherwise 1 once
    // showEngineSheet returns.
    if (FAILED(AddPropertyPages(collect, (LPARAM)&c, flags)) || c.count == 0)
        return 0;
    showEngineSheet(parent, 49, c.pages, c.count);
    return 1;
}

}  // namespace talunk::engine
