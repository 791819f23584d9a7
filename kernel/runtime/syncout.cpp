// syncout.cpp - MIDI time-code output.
//
// A periodic multimedia timer advances the sender's position from the
// kernel clock and sends the quarter-frame messages that are due; each
// cycle of eight quarter frames carries one time code and moves it on by
// two frames.  The transport sets the parameters from its own threads
// while the timer runs; each is a single 32-bit store that the timer
// callback reads once per tick.
#include <atomic>
#include <new>
#include <string.h>
#include "talunk.h"

namespace {

// Sends MIDI time code to an opened MIDI output, or to a caller-supplied port that takes its
// place. Opening picks the target, and starting sets position, clock base and quarter-frame rate
// before creating the timer. On a tick, elapsed clock time becomes a position in milliseconds, the
// position becomes a count of due quarter frames, and those messages step the time code stored in
// the same record. Position and time code are separate state: setting one does not change the
// other. Stopping or closing first kills the timer, and closing then sends a full-frame message
// while the output is still open.
struct SyncOut {
    HMIDIOUT midiOut = nullptr;
    LONGLONG clockStart = 0;         // kernel clock start of this sender
    YQSYNCOUTPORT port = {};         // replaces the device when set
    bool hasPort = false;
    bool portOpen = false;

    // A ratio keeps the rate exact in integers: 3/25 per millisecond is 120 quarter frames per
    // second, or 30 frames.
    DWORD qfNum = 3, qfDen = 25;     // quarter frames per millisecond
    DWORD lastProcessed = 0;         // position of the last send, ms
    // Stays below qfDen; carrying it between ticks keeps rounding from building up into drift.
    DWORD remainder = 0;             // quarter-frame count remainder

    std::atomic<DWORD> freewheel{0}, hold{0};
    std::atomic<DWORD> resolution{1}, period{0};
    std::atomic<UINT> timerId{0};
    // Count of ticks now inside the callback; stopTimer also polls it to learn when they have
    // left.
    std::atomic<LONG> reentry{0};
    std::atomic<DWORD> rate{YQSMPTE_30};
    std::atomic<DWORD> hours{0}, minutes{0}, seconds{0}, frames{0};
    std::atomic<DWORD> qfIndex{0};
    // A maxStep of 0 turns the jump check off, and the default limit of all ones never clamps.
    std::atomic<DWORD> lastClock{0}, position{0}, maxStep{0}, limit{0xFFFFFFFFu};
    bool priorityRaised = false;

    MIDIHDR header[2] = {};
    BYTE sysex[2][10] = {};
    bool prepared = false;
};

SyncOut* fromHandle(HYQSYNCOUT h) { return reinterpret_cast<SyncOut*>(h); }

DWORD clockNow(SyncOut* s)
{
    if (s->hasPort && s->port.clockMs)
        return s->port.clockMs(s->port.ctx);
    return YqGetMillisecEx(&s->clockStart);
}

void sendShort(SyncOut* s, DWORD msg)
{
    if (s->hasPort) {
        if (s->port.shortMsg)
            s->port.shortMsg(s->port.ctx, msg);
    } else if (s->midiOut) {
        midiOutShortMsg(s->midiOut, msg);
    }
}

DWORD frameLimit(DWORD code)
{
    return code == YQSMPTE_25 ? 25 : code == YQSMPTE_24 ? 24 : 30;
}

// Moves the time code on by n frames, skipping the dropped labels.
void advanceFrames(SyncOut* s, DWORD n)
{
    DWORD code = s->rate, f = s->frames + n, sec = s->seconds, m = s->minutes, h = s->hours;
    DWORD lim = frameLimit(code);
    if (f >= lim) {
        // One subtraction is enough while n is small and the stored frame is in range: at 25
        // frames, 24 + 2 gives 26, so frame 1 of the next second.
        f -= lim;
        if (++sec >= 60) {
            sec -= 60;
            ++m;
            // Drop-frame skips labels 0 and 1 in minutes not divisible by ten: 00:59 frame 28
            // moves to 01:00 frame 2, but 09:59 frame 28 moves to 10:00 frame 0. Testing before
            // the hour wrap is fine, since 60 is also a multiple of ten.
            if (code == YQSMPTE_30DROP && m % 10 != 0)
                f += 2;
            if (m >= 60) {
                m -= 60;
                h = h >= 23 ? 0 : h + 1;
            }
        }
    }
    s->frames = f;
    s->seconds = sec;
    s->minutes = m;
    s->hours = h;
}

// The rate sits in bits 1 and 2 of the last nibble, leaving bit 0 for the top bit of the hours.
DWORD rateBits(DWORD code)
{
    switch (code) {
    case YQSMPTE_30: return 6;
    case YQSMPTE_30DROP: return 4;
    case YQSMPTE_25: return 2;
    default: return 0;
    }
}

void sendQuarterFrame(SyncOut* s)
{
    DWORD index = s->qfIndex & 7, nibble;
    switch (index) {
    case 0: nibble = s->frames & 15; break;
    case 1: nibble = (s->frames >> 4) & 15; break;
    case 2: nibble = s->seconds & 15; break;
    case 3: nibble = (s->seconds >> 4) & 15; break;
    case 4: nibble = s->minutes & 15; break;
    case 5: nibble = (s->minutes >> 4) & 15; break;
    case 6: nibble = s->hours & 15; break;
    default: nibble = ((s->hours >> 4) & 1) | rateBits(s->rate); break;
    }
    // The status byte goes lowest and the data byte above it: index 7 with nibble 6 gives data
    // 0x76, so the message is 0x76F1.
    sendShort(s, 0xF1 | ((index * 16 + nibble) << 8));
    if (index == 7) {
        s->qfIndex = 0;
        // Eight quarter frames last two frames, so the time code changes only here, between
        // cycles; changing it earlier would mix the digits of two times in one cycle.
        advanceFrames(s, 2);
    } else {
        s->qfIndex = index + 1;
    }
}

// The position now, from the clock, the flags and the limit; it never
// moves backwards.
DWORD currentPosition(SyncOut* s)
{
    DWORD old = s->position, pos = old;
    DWORD now = clockNow(s);
    // Freewheel takes precedence over hold and skips the maxStep check. The unsigned subtraction
    // still gives the right difference when the millisecond clock wraps.
    if (s->freewheel) {
        pos = old + (now - s->lastClock);
        s->lastClock = now;
    } else if (!s->hold) {
        DWORD delta = now - s->lastClock;
        s->lastClock = now;
        // A step of maxStep or more is discarded, not shortened: with 100, a delta of 99 is added
        // and one of 100 adds nothing. As lastClock has already moved, that time is not made up
        // later.
        DWORD step = s->maxStep;
        if (!(step != 0 && delta >= step))
            pos = old + delta;
    }
    if (pos > s->limit)
        pos = s->limit;
    // Catches both a limit lowered below the current position and a sum that wrapped past 32 bits;
    // the position then stays where it was.
    if (pos < old)
        pos = old;
    s->position = pos;
    return pos;
}

void sendDue(SyncOut* s, DWORD p)
{
    // After syncoutUpdatePosition moves the position back, nothing is sent until it reaches
    // lastProcessed again.
    if (p < s->lastProcessed)
        return;
    // The product needs 64 bits, since at 2997/25000 it would overflow 32 after about 24 minutes.
    // At 3/25, a 10 ms step gives 30: one message, remainder 5; the next gives 35: one message,
    // remainder 10.
    unsigned long long count = (unsigned long long)s->remainder +
                               (unsigned long long)(p - s->lastProcessed) * s->qfNum;
    unsigned long long messages = count / s->qfDen;
    s->remainder = (DWORD)(count % s->qfDen);
    s->lastProcessed = p;
    for (unsigned long long i = 0; i < messages; ++i)
        sendQuarterFrame(s);
}

void CALLBACK timerTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    SyncOut* s = reinterpret_cast<SyncOut*>(user);
    if (!s->priorityRaised) {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
        s->priorityRaised = true;
    }
    // A tick that overlaps a running one sends nothing, which keeps the message order intact. Its
    // time is not lost, because a later tick measures from lastClock.
    if (s->reentry.fetch_add(1) == 0)
        sendDue(s, currentPosition(s));
    s->reentry.fetch_sub(1);
}

void stopTimer(SyncOut* s)
{
    // The exchange lets just one caller see the id, so the timer is killed once and timeEndPeriod
    // is called once for it.
    UINT id = s->timerId.exchange(0);
    if (id) {
        timeKillEvent(id);
        timeEndPeriod(s->resolution);
        // A tick that was already running finishes before the record is used on.
        for (int i = 0; i < 2000 && s->reentry.load() != 0; ++i)
            Sleep(1);
    }
    // Lets the first tick of the next timer raise the priority of the thread it runs on.
    s->priorityRaised = false;
}

void fillFullFrame(SyncOut* s, BYTE* b)
{
    static const BYTE rateHours[] = {0x00, 0x60, 0x40, 0x20, 0x00};
    DWORD code = s->rate;
    b[0] = 0xF0; b[1] = 0x7F; b[2] = 0x7F; b[3] = 0x01; b[4] = 0x01;
    // Rate bits share the byte with the five-bit hour: code 1 at hour 10 gives 0x60 | 0x0A = 0x6A.
    // Codes beyond the table leave the rate bits zero.
    b[5] = (BYTE)((s->hours & 0x1F) | (code <= 4 ? rateHours[code] : 0));
    b[6] = (BYTE)s->minutes;
    b[7] = (BYTE)s->seconds;
    b[8] = (BYTE)s->frames;
    b[9] = 0xF7;
}

bool deviceOpen(SyncOut* s) { return s->hasPort ? s->portOpen : s->midiOut != nullptr; }

}  // namespace

YQEXPORT HYQSYNCOUT YQAPI syncoutAllocHandle(void)
{
    SyncOut* s = new (std::nothrow) SyncOut;
    return reinterpret_cast<HYQSYNCOUT>(s);
}

YQEXPORT void YQAPI syncoutFreeHandle(HYQSYNCOUT h)
{
    SyncOut* s = fromHandle(h);
    if (!s)
        return;
    // Never leave a timer running on freed memory.
    if (s->timerId || deviceOpen(s))
        syncoutClose(h);
    delete s;
}

YQEXPORT MMRESULT YQAPI syncoutOpen(HYQSYNCOUT h, UINT deviceId)
{
    SyncOut* s = fromHandle(h);
    if (!s)
        return MMSYSERR_INVALHANDLE;
    // Opening again succeeds without looking at deviceId, so changing device needs a close first.
    if (deviceOpen(s))
        return MMSYSERR_NOERROR;
    if (s->hasPort) {
        s->portOpen = true;
        return MMSYSERR_NOERROR;
    }
    HMIDIOUT out = nullptr;
    MMRESULT r = midiOutOpen(&out, deviceId, 0, 0, CALLBACK_NULL);
    if (r != MMSYSERR_NOERROR)
        return r;
    s->midiOut = out;
    for (int i = 0; i < 2; ++i) {
        memset(&s->header[i], 0, sizeof(MIDIHDR));
        s->header[i].lpData = reinterpret_cast<LPSTR>(s->sysex[i]);
        s->header[i].dwBufferLength = sizeof(s->sysex[i]);
        s->header[i].dwBytesRecorded = sizeof(s->sysex[i]);
        midiOutPrepareHeader(out, &s->header[i], sizeof(MIDIHDR));
    }
    s->prepared = true;
    return MMSYSERR_NOERROR;
}

YQEXPORT MMRESULT YQAPI syncoutClose(HYQSYNCOUT h)
{
    SyncOut* s = fromHandle(h);
    if (!s)
        return MMSYSERR_INVALHANDLE;
    // The timer must stop first, so that no tick moves the time code or sends quarter frames
    // around the closing full frame.
    stopTimer(s);
    if (deviceOpen(s))
        syncoutSendFFrameMsg(h);
    if (s->midiOut) {
        // The full frame was sent synchronously enough for a reset to be safe;
        // wait briefly for the driver to give the header back.
        for (int i = 0; i < 200 && !(s->header[0].dwFlags & MHDR_DONE) &&
                        (s->header[0].dwFlags & MHDR_INQUEUE); ++i)
            Sleep(1);
        // The order matters: reset makes the driver return pending buffers, headers can be
        // unprepared only once returned, and both need the handle still open.
        midiOutReset(s->midiOut);
        if (s->prepared)
            for (int i = 0; i < 2; ++i)
                midiOutUnprepareHeader(s->midiOut, &s->header[i], sizeof(MIDIHDR));
        s->prepared = false;
        midiOutClose(s->midiOut);
        s->midiOut = nullptr;
    }
    s->portOpen = false;
    return MMSYSERR_NOERROR;
}

YQEXPORT HYQSYNCOUT YQAPI syncoutSetParam(HYQSYNCOUT h, int param, DWORD value)
{
    SyncOut* s = fromHandle(h);
    if (!s)
        return nullptr;
    switch (param) {
    case YQSYNCOUT_FREEWHEEL: s->freewheel = value ? 1 : 0; break;
    // Ignored while a timer runs, because stopTimer must pass timeEndPeriod the same value that
    // timeBeginPeriod got.
    case YQSYNCOUT_RESOLUTION: if (!s->timerId) s->resolution = value; break;
    case YQSYNCOUT_PERIOD: s->period = value; break;
    case YQSYNCOUT_RATE: s->rate = value; break;
    case YQSYNCOUT_HOURS: s->hours = value; break;
    case YQSYNCOUT_MINUTES: s->minutes = value; break;
    case YQSYNCOUT_SECONDS: s->seconds = value; break;
    case YQSYNCOUT_FRAMES: s->frames = value; break;
    case YQSYNCOUT_QFINDEX: s->qfIndex = value & 7; break;
    case YQSYNCOUT_LIMIT: s->limit = value; break;
    case YQSYNCOUT_HOLD: s->hold = value ? 1 : 0; break;
    case YQSYNCOUT_MAXSTEP: s->maxStep = value; break;
    default: break;
    }
    return h;
}

YQEXPORT int YQAPI syncoutStartSmpte(HYQSYNCOUT h, LONGLONG position, BOOL exact30)
{
    SyncOut* s = fromHandle(h);
    if (!s)
        return -1;
    stopTimer(s);   // a second start replaces the running timer
    YqDeltaMillisecEx(&s->clockStart);
    // Positions arrive in 100 ns units and are kept in milliseconds: 15,000,000 becomes 1500. Zero
    // or negative input starts at 0.
    s->position = position > 0 ? (DWORD)(position / 10000) : 0;
    s->lastClock = clockNow(s);
    // Quarter frames per second are four times the frame rate, so 25 frames give 100 per second,
    // or 1/10 per millisecond. Without exact30, plain 30 runs at 29.97 like drop-frame but skips
    // no labels.
    switch (s->rate) {
    case YQSMPTE_30DROP: s->qfNum = 2997; s->qfDen = 25000; break;
    case YQSMPTE_25: s->qfNum = 1; s->qfDen = 10; break;
    case YQSMPTE_24: s->qfNum = 12; s->qfDen = 125; break;
    default:
        if (exact30) { s->qfNum = 3; s->qfDen = 25; }
        else { s->qfNum = 2997; s->qfDen = 25000; }
        break;
    }
    // Counting begins at the start position; otherwise the first tick would send a burst for the
    // time before it.
    s->lastProcessed = s->position;
    s->remainder = 0;
    s->qfIndex = 0;
    s->reentry = 0;
    UINT res = s->resolution;
    UINT id = timeSetEvent(s->period, res, timerTick, reinterpret_cast<DWORD_PTR>(s),
                           TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
    if (!id)
        return -1;
    timeBeginPeriod(res);
    s->timerId = id;
    return 0;
}

YQEXPORT int YQAPI syncoutStopSmpte(HYQSYNCOUT h)
{
    SyncOut* s = fromHandle(h);
    if (!s)
        return -1;
    stopTimer(s);
    return 0;
}

YQEXPORT void YQAPI syncoutUpdatePosition(HYQSYNCOUT h, LONGLONG position, LONGLONG maxStep)
{
    SyncOut* s = fromHandle(h);
    if (!s)
        return;
    s->position = position > 0 ? (DWORD)(position / 10000) : 0;
    // Restarting the measurement here keeps time that passed before the update from being added to
    // the new position.
    s->lastClock = clockNow(s);
    // A maxStep below 10000 units rounds to 0 and so turns the jump check off.
    s->maxStep = maxStep > 0 ? (DWORD)(maxStep / 10000) : 0;
}

YQEXPORT DWORD_PTR YQAPI syncoutSendFFrameMsg(HYQSYNCOUT h)
{
    SyncOut* s = fromHandle(h);
    if (!s || !deviceOpen(s))
        return reinterpret_cast<DWORD_PTR>(h);
    if (s->hasPort) {
        // This buffer lives only for the call, so the port must copy the bytes if it needs them
        // later. The device path uses the record's own buffer because the driver may read it after
        // the call returns.
        BYTE msg[10];
        fillFullFrame(s, msg);
        if (s->port.longMsg)
            s->port.longMsg(s->port.ctx, msg, sizeof msg);
        return MMSYSERR_NOERROR;
    }
    fillFullFrame(s, s->sysex[0]);
    s->header[0].dwBytesRecorded = sizeof(s->sysex[0]);
    return midiOutLongMsg(s->midiOut, &s->header[0], sizeof(MIDIHDR));
}

YQEXPORT BOOL YQAPI syncoutGetPosition(HYQSYNCOUT h, MMTIME* time)
{
    SyncOut* s = fromHandle(h);
    if (!s || !time)
        return FALSE;
    static const BYTE fps[] = {30, 30, 29, 25, 24};
    DWORD code = s->rate;
    time->wType = TIME_SMPTE;
    time->u.smpte.hour = (BYTE)s->hours;
    time->u.smpte.min = (BYTE)s->minutes;
    time->u.smpte.sec = (BYTE)s->seconds;
    time->u.smpte.frame = (BYTE)s->frames;
    // Drop-frame is reported as 29, and unknown codes as 30.
    time->u.smpte.fps = code <= 4 ? fps[code] : 30;
    time->u.smpte.dummy = 0;
    time->u.smpte.pad[0] = time->u.smpte.pad[1] = 0;
    return TRUE;
}

YQEXPORT BOOL YQAPI syncoutTestSetPort(HYQSYNCOUT h, const YQSYNCOUTPORT* port)
{
    SyncOut* s = fromHandle(h);
    // Refused while running or open, because ticks read the port without a lock and deviceOpen
    // judges a different field once hasPort changes.
    if (!s || s->timerId || deviceOpen(s))
        return FALSE;
    if (port) {
        s->port = *port;
        s->hasPort = true;
    } else {
        s->port = YQSYNCOUTPORT{};
        s->hasPort = false;
    }
    return TRUE;
}
