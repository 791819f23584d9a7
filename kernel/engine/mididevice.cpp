// mididevice.cpp - services shared by the MIDI devices: driver results,
// open-failure texts, driver buffers, the common parameters and the seam
// to the system's MIDI services.
#include "mididevice.h"

#include <stdio.h>
#include <string.h>

#include "talunk/errorhandler.h"

namespace talunk::engine {

// Turns multimedia driver results into HRESULTs and error texts, provides driver buffers, answers
// the parameters MIDI devices share and puts the system's MIDI calls behind two function tables.
// An open failure passes through both translations: one picks the text, the other the code
// reported with it. MidiCommon keeps the exclusion flag itself and leaves the block parameter to
// its DeviceCommon. Driver results not listed in the switch become E_UNEXPECTED.
HRESULT midiResultToHResult(MMRESULT mr)
{
    switch (mr) {
    case MMSYSERR_NOERROR: return S_OK;
    case MMSYSERR_ERROR:
    case MMSYSERR_ALLOCATED: return YQ_E_INPUTOPEN;
    case MMSYSERR_BADDEVICEID: return YQ_E_BADDEVICEID;
    case MMSYSERR_NODRIVER: return YQ_E_NODRIVER;
    case MMSYSERR_NOMEM: return E_OUTOFMEMORY;
    default: return E_UNEXPECTED;
    }
}

// Gives the number of a kernel string, or 0 for success, which addMidiOpenFailure takes as nothing
// to report. For example, 9 lies within 8 to 20 and gives 22008.
UINT midiDeviceErrorText(MMRESULT mr)
{
    if (mr == 0)
        return 0;
    if (mr == 2)
        return 22005;
    if (mr == 6)
        return 22006;
    if (mr == 7)
        return 22007;
    if (mr == 3 || mr == 5 || (mr >= 8 && mr <= 20) || (mr >= 66 && mr <= 71))
        return 22008;
    if (mr == 64)
        return 22009;
    if (mr == 65)
        return 22010;
    return 22004;  // 1, 4, 21 to 63 and above 71
}

void addMidiOpenFailure(MMRESULT mr, bool output, const char* deviceName)
{
    UINT id = midiDeviceErrorText(mr);
    if (!id)
        return;
    char format[256], kind[32], text[512];
    kernelString(id, format, sizeof format);
    kernelString(output ? 22012 : 22011, kind, sizeof kind);
    // The texts hold two "%s": the kind of device, then its name.  Anything
    // else in them is copied as it stands.
    const char* a = strstr(format, "%s");
    // The second search begins behind the two characters of the first marker, or it would find the
    // same one again.
    const char* b = a ? strstr(a + 2, "%s") : nullptr;
    // The text is cut at its two markers and joined from the pieces instead of serving as a
    // format. With fewer than two markers it is reported without kind and name.
    if (a && b)
        snprintf(text, sizeof text, "%.*s%s%.*s%s%s", (int)(a - format), format, kind, (int)(b - a - 2), a + 2,
                 deviceName, b + 2);
    else
        snprintf(text, sizeof text, "%s", format);
    // Passed as an argument, so a percent sign in a device name is not read as a format.
    YqErrorHandler_DetailsAddString(midiResultToHResult(mr), "%s", text);
}

void* allocDriverBuffer(DWORD bytes)
{
    // A movable block of size 0 would have no memory to lock, so at least one byte is requested.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, bytes ? bytes : 1);
    if (!mem)
        return nullptr;
    void* p = GlobalLock(mem);
    // The handle is not returned, so a block that cannot be locked has to be freed here.
    if (!p)
        GlobalFree(mem);
    return p;
}

// Finds the handle again from the address, so it takes only pointers from allocDriverBuffer, or
// null, which is ignored.
void freeDriverBuffer(void* p)
{
    if (!p)
        return;
    HGLOBAL mem = GlobalHandle(p);
    GlobalUnlock(mem);
    GlobalFree(mem);
}

// The id decides what value points to: a LONG for the device number, a DWORD for the exclusion
// flag.
HRESULT MidiCommon::getParam(DWORD id, void* value) const
{
    if (!value)
        return E_POINTER;
    switch (id) {
    case YQMIDI_PARAM_DEVICEID: *(LONG*)value = c.deviceId; return S_OK;
    case YQMIDI_PARAM_BLOCK: return c.getCommonParam(256, value, false);
    case YQMIDI_PARAM_EXCLUDE: *(DWORD*)value = exclude & YQMIDI_EXCLUDED; return S_OK;
    default: return E_NOTIMPL;
    }
}

HRESULT MidiCommon::setParam(DWORD id, void* value, bool nullFrees)
{
    // Where nullFrees allows it, a null block means removal and is passed on as an empty block;
    // otherwise null is an error.
    if (id == YQMIDI_PARAM_BLOCK && !value && nullFrees) {
        YQDEVICEBLOCK none = {nullptr, 0};
        return const_cast<DeviceCommon&>(c).setCommonParam(256, &none, false);
    }
    if (!value)
        return E_POINTER;
    switch (id) {
    case YQMIDI_PARAM_BLOCK: return c.setCommonParam(256, value, false);
    case YQMIDI_PARAM_EXCLUDE:
        // Only the YQMIDI_EXCLUDED bit is taken from the caller; the other bits of exclude stay.
        exclude = (exclude & ~YQMIDI_EXCLUDED) | (*(DWORD*)value & YQMIDI_EXCLUDED);
        return S_OK;
    default: return E_NOTIMPL;  // the device number is not settable
    }
}

void MidiCommon::settingsChanged(IUnknown* device, DWORD id)
{
    // n->next is read after the sink returns, so a sink must not free its own node during the
    // call.
    for (SinkNode* n = c.sinks; n; n = n->next)
        n->sink->OnSettingsChanged(device, id, 0, n->user);
}

// ---- The multimedia services -----------------------------------------------------------------

namespace {

MMRESULT inOpen(HMIDIIN* h, UINT id, DWORD_PTR cb, DWORD_PTR inst, DWORD flags)
{
    return midiInOpen(h, id, cb, inst, flags);
}
// Tests whether the device can be opened by opening it as a plain output and closing it at once.
// The result is that of the open.
MMRESULT streamProbe(UINT id)
{
    HMIDIOUT h = nullptr;
    MMRESULT mr = midiOutOpen(&h, id, 0, 0, CALLBACK_NULL);
    if (mr == MMSYSERR_NOERROR)
        midiOutClose(h);
    return mr;
}
MMRESULT streamOpen(HMIDISTRM* h, UINT* id, DWORD_PTR cb, DWORD_PTR inst)
{
    return midiStreamOpen(h, id, 1, cb, inst, CALLBACK_FUNCTION);
}
// The system's output functions accept a stream handle in place of an output handle, hence the
// casts here and below.
MMRESULT streamPrepare(HMIDISTRM h, MIDIHDR* hdr, UINT size) { return midiOutPrepareHeader((HMIDIOUT)h, hdr, size); }
MMRESULT streamUnprepare(HMIDISTRM h, MIDIHDR* hdr, UINT size)
{
    return midiOutUnprepareHeader((HMIDIOUT)h, hdr, size);
}
MMRESULT streamShort(HMIDISTRM h, DWORD msg) { return midiOutShortMsg((HMIDIOUT)h, msg); }
MMRESULT streamLong(HMIDISTRM h, MIDIHDR* hdr, UINT size) { return midiOutLongMsg((HMIDIOUT)h, hdr, size); }

// The entries are matched by position, so their order must follow the fields of the structure,
// here and in the next table.
const MidiInServices systemIn = {inOpen,          midiInClose,       midiInStart,         midiInStop,
                                 midiInReset,     midiInPrepareHeader, midiInUnprepareHeader, midiInAddBuffer};
const MidiStreamServices systemStream = {streamProbe,       streamOpen,      midiStreamClose, midiStreamRestart,
                                         midiStreamPause,   midiStreamStop,  midiStreamOut,   midiStreamPosition,
                                         midiStreamProperty, streamPrepare,  streamUnprepare, streamShort,
                                         streamLong};

}  // namespace

// The pointers themselves are not const, so another table can be put in place of the system's.
const MidiInServices* midiInServices = &systemIn;
const MidiStreamServices* midiStreamServices = &systemStream;

}  // namespace talunk::engine
