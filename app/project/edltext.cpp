// edltext.cpp - the edit decision list: export of the project's events as a
// table of 24 fields a line, and import of such a table into the project.
//
// The import works in three steps so that a bad file never costs the user
// the project: every line is read and checked first, then the media files
// are found or opened in the pool, and only then are the old events
// replaced.  Only the last step changes the project's tracks and events,
// and it is not interrupted.
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <new>
#include <string>
#include <vector>
#include "projectinternal.h"
#include "talun/edltext.h"
#include "talun/mediapool.h"
#include "talun/undo.h"
#include "talunk/errorhandler.h"
#include "talunk/numtext.h"
#include "talunk/printf.h"

using namespace project;

namespace {

constexpr int kFields = 24;
const char* const kColumns[kFields] = {
    "ID",          "Track",       "StartTime",  "Length",      "PlayRate",    "Locked",
    "Normalized",  "Stretched",   "Looped",     "OnRuler",     "MediaType",   "FileName",
    "Stream",      "StreamStart", "StreamLength", "FadeTimeIn", "FadeTimeOut", "SustainGain",
    "CurveIn",     "GainIn",      "CurveOut",   "GainOut",     "Layer",       "Color",
};

// The event state bits of the five switch columns, in column order.
const DWORD kSwitchBits[5] = {YQES_LOCKED, YQES_NORMALIZE, YQES_NOFRAMEWRAP, YQES_LOOP, YQES_VIDEORULER};
constexpr DWORD kSwitchMask = YQES_LOCKED | YQES_NORMALIZE | YQES_NOFRAMEWRAP | YQES_LOOP | YQES_VIDEORULER;

// Times read beyond this (in 100 ns) are refused; the lengths read are then
// limited to an endless event's length.
constexpr double kTimeLimit = 4611686018427387904.0;  // 2^62

// Texts longer than this make no sense in a list of events, and keep the
// wide-to-ANSI conversion inside its int counts.
constexpr SIZE_T kMaxText = 256u << 20;

// The undoable action of an import ("Import EDL").
constexpr LONG kUndoImport = 1200;

void progress(YQEDLJOB* job, LONG percent)
{
    if (!job)
        return;
    job->nProgress = percent;
    if (job->pfnProgress)
        job->pfnProgress(job, percent);
}
bool cancelled(YQEDLJOB* job) { return job && job->fCancel; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// ---- export ----
class Writer {
public:
    Writer(HANDLE file, bool wide) : file_(file), wide_(wide) {}

    bool put(const std::string& text)
    {
        if (text.empty())
            return true;
        if (!wide_)
            return write(text.data(), (DWORD)text.size());
        const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), nullptr, 0);
        if (n <= 0)
            return false;
        std::wstring w((size_t)n, L'\0');
        MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), &w[0], n);
        return write(w.data(), (DWORD)(w.size() * sizeof(wchar_t)));
    }
    // One formatted piece through the kernel's printf (numbers only: the
    // format is ours, never outside text).
    bool putf(const char* format, ...)
    {
        char buffer[2048];
        va_list args;
        va_start(args, format);
        const int n = YqVPrintF(buffer, format, args);
        va_end(args);
        return put(std::string(buffer, n > 0 ? (size_t)n : 0));
    }

private:
    bool write(const void* data, DWORD bytes)
    {
        DWORD put = 0;
        return WriteFile(file_, data, bytes, &put, nullptr) && put == bytes;
    }
    HANDLE file_;
    bool wide_;
};

double ms(NANOTIME t) { return (double)t * 0.0001; }
const char* flag(DWORD state, DWORD bit) { return (state & bit) ? "TRUE" : "FALSE"; }

std::string quoted(const char* text)
{
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        out += *p;
        if (*p == '"')
            out += '"';
    }
    return out + "\"";
}

HRESULT writeEvent(Writer& w, LONG id, LONG ordinal, LONG type, YQTRACKEVENT* e)
{
    YQREGION* take = e->pActiveTake;
    const char* sep = ";    ";
    bool ok = w.putf("%i;    %i;    %.4f;    %.4f;    %f;    ", id, ordinal, ms(e->ntStart), ms(e->ntLength), e->dRate);
    for (int i = 0; ok && i < 5; ++i)
        ok = w.put(std::string(flag(e->fdwState, kSwitchBits[i])) + sep);
    ok = ok && w.put(std::string(type == YQMT_AUDIO ? "AUDIO" : type == YQMT_VIDEO ? "VIDEO" : "") + sep);
    ok = ok && w.put(quoted(take->pMedia ? take->pMedia->szFilePath : "") + sep);
    ok = ok && w.putf("%i;    %.4f;    %.4f;    %.4f;    %.4f;    %f;    %i;    %f;    %i;    %f;    %i;    %i\r\n",
                      take->ixStream, ms(take->ntStrmStart), ms(take->ntStrmLength), ms(e->Fade.ntIn),
                      ms(e->Fade.ntOut), (double)e->Fade.dGain, e->Fade.iCurveIn, 0.0, e->Fade.iCurveOut, 0.0,
                      e->ixLayer, e->iColor);
    return ok ? S_OK : YQ_E_WRITE;
}

HRESULT writeTrack(Writer& w, YQTRACK* t, LONG ordinal, LONG* id)
{
    for (LONG i = 0; i < count(t->hEvents); ++i) {
        YQTRACKEVENT* e = at<YQTRACKEVENT>(t->hEvents, i);
        ++*id;
        if (!e || !e->pActiveTake)
            continue;
        HRESULT hr = writeEvent(w, *id, ordinal, t->eMediaType, e);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// ---- import: text and lines ----

// The text as ANSI: UTF-16 when any byte from the second to the third-last
// is zero (an odd last byte of such a text is dropped).
HRESULT decode(const BYTE* bytes, SIZE_T size, std::string* out)
{
    bool wide = false;
    for (SIZE_T i = 1; i + 2 < size && !wide; ++i)
        wide = bytes[i] == 0;
    if (!wide) {
        out->assign(reinterpret_cast<const char*>(bytes), size);
        return S_OK;
    }
    const int chars = (int)(size / 2);
    if (chars == 0)
        return S_OK;
    std::wstring w((size_t)chars, L'\0');
    memcpy(&w[0], bytes, (size_t)chars * 2);
    const int n = WideCharToMultiByte(CP_ACP, 0, w.data(), chars, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return E_OUTOFMEMORY;
    out->assign((size_t)n, '\0');
    WideCharToMultiByte(CP_ACP, 0, w.data(), chars, &(*out)[0], n, nullptr, nullptr);
    return S_OK;
}

// One event line converted.
struct EdlEvent {
    LONG track;
    LONG type;
    NANOTIME start, length;
    double rate;
    DWORD state;
    std::string file;
    LONG stream;
    NANOTIME streamStart, streamLength, fadeIn, fadeOut;
    float gain;
    LONG curveIn, curveOut, layer, color;
    YQMEDIA* media;
};

// Splits the line into fields in place: quotes removed, "" inside quotes
// kept as one quote, ";" and white space inside quotes part of the field.
// A white space end followed, after more white space, by ";" is one
// separator.  Fewer than count fields: false.
bool splitFields(const std::string& line, size_t from, std::vector<std::string>* fields, int wanted)
{
    size_t p = from;
    const size_t end = line.size();
    fields->clear();
    while ((int)fields->size() < wanted) {
        if (p >= end)
            return false;
        std::string field;
        bool quote = false;
        char stop = 0;
        while (p < end) {
            const char c = line[p];
            if (quote) {
                if (c == '"' && p + 1 < end && line[p + 1] == '"') {
                    field += '"';
                    p += 2;
                } else if (c == '"') {
                    quote = false;
                    ++p;
                } else {
                    field += c;
                    ++p;
                }
            } else if (c == '"') {
                quote = true;
                ++p;
            } else if (c == ';' || isBlank(c)) {
                stop = c;
                ++p;
                break;
            } else {
                field += c;
                ++p;
            }
        }
        while (p < end && isBlank(line[p]))
            ++p;
        if (stop != ';' && stop != 0 && p < end && line[p] == ';') {
            ++p;
            while (p < end && isBlank(line[p]))
                ++p;
        }
        fields->push_back(field);
    }
    return true;
}

// A field that holds a number as the kernel reads it: the value.
bool number(const std::string& field, double* out)
{
    if (field.empty() || field.size() > 63 || field.find('\0') != std::string::npos)
        return false;
    LPSTR end = nullptr;
    const double v = YqTextToDoubleToken(field.c_str(), &end);
    if (!end || end == field.c_str() || !isfinite(v))
        return false;
    *out = v;
    return true;
}

bool integer(const std::string& field, LONG* out, LONG low = LONG_MIN, LONG high = LONG_MAX)
{
    double d = 0;
    if (!number(field, &d) || d < (double)LONG_MIN || d > (double)LONG_MAX)
        return false;
    const LONG v = YqTextToLongToken(field.c_str(), nullptr);
    if (v < low || v > high)
        return false;
    *out = v;
    return true;
}

// A time in milliseconds as 100 ns units.
bool time(const std::string& field, NANOTIME* out, bool length)
{
    double v = 0;
    if (!number(field, &v))
        return false;
    const double nt = v * 10000.0;
    if (!(fabs(nt) < kTimeLimit) || (length && nt < 0))
        return false;
    // The export writes whole 100 ns units; the nearest unit gives them
    // back where truncation could lose one to the decimal's binary error.
    NANOTIME t = (NANOTIME)llround(nt);
    if (t > YQ_NT_ENDLESS)
        t = YQ_NT_ENDLESS;
    if (t < -YQ_NT_ENDLESS)
        t = -YQ_NT_ENDLESS;
    *out = t;
    return true;
}

bool parseEvent(const std::vector<std::string>& f, EdlEvent* e)
{
    double rate = 0, gain = 0;
    if (!integer(f[1], &e->track, 0, YQ_EDL_MAX_TRACK) || !time(f[2], &e->start, false) ||
        !time(f[3], &e->length, true) || !number(f[4], &rate) || !integer(f[12], &e->stream) ||
        !time(f[13], &e->streamStart, false) || !time(f[14], &e->streamLength, true) ||
        !time(f[15], &e->fadeIn, true) || !time(f[16], &e->fadeOut, true) || !number(f[17], &gain) ||
        !integer(f[18], &e->curveIn) || !integer(f[20], &e->curveOut) || !integer(f[22], &e->layer) ||
        !integer(f[23], &e->color))
        return false;
    if (fabs(gain) > 3.0e38)
        return false;
    e->rate = rate;
    e->gain = (float)gain;
    e->state = 0;
    for (int i = 0; i < 5; ++i)
        if (f[5 + i].compare(0, 4, "TRUE") == 0)
            e->state |= kSwitchBits[i];
    e->type = f[10].compare(0, 5, "AUDIO") == 0 ? YQMT_AUDIO : f[10].compare(0, 5, "VIDEO") == 0 ? YQMT_VIDEO : 0;
    e->file = f[11];
    e->media = nullptr;
    // The pool holds paths of at most MAX_PATH - 1 characters.
    return !e->file.empty() && e->file.size() < MAX_PATH && e->file.find('\0') == std::string::npos;
}

void reportBadLine(YQEDLJOB* job, LONG number, const std::string& line)
{
    // The line is shown as far as a detail line can hold it.
    std::string shown = line.substr(0, 200);
    for (char& c : shown)
        if (c == '\0')
            c = ' ';
    char detail[512];
    snprintf(detail, sizeof(detail), "Unable to parse line #%ld: \"%s\"", (long)number, shown.c_str());
    YqErrorHandler_DetailsAddText(YQ_E_EDLLINE, detail);
    if (job) {
        job->nErrorLine = number;
        lstrcpynA(job->szDetail, detail, sizeof(job->szDetail));
    }
}

// Reads every line; S_OK with the events, YQ_S_EDLPARSE, YQ_E_CANCELLED.
HRESULT parseText(const std::string& text, YQEDLJOB* job, std::vector<EdlEvent>* events)
{
    std::vector<std::string> fields;
    LONG number = 0;
    size_t p = 0;
    const size_t size = text.size();
    while (p < size) {
        while (p < size && (text[p] == '\r' || text[p] == '\n'))
            ++p;
        if (p >= size)
            break;
        size_t e = p;
        while (e < size && text[e] != '\r' && text[e] != '\n')
            ++e;
        const std::string line = text.substr(p, e - p);
        p = e;
        ++number;

        size_t start = 0;
        while (start < line.size() && (isBlank(line[start])))
            ++start;
        if (start >= line.size() || line[start] == '"' || line[start] == '#')
            continue;
        EdlEvent ev{};
        LONG id = 0;
        if (!splitFields(line, start, &fields, kFields) || !integer(fields[0], &id) || id == 0 ||
            !parseEvent(fields, &ev)) {
            reportBadLine(job, number, line);
            return YQ_S_EDLPARSE;
        }
        events->push_back(std::move(ev));
        if (cancelled(job))
            return YQ_E_CANCELLED;
        progress(job, (LONG)((double)p * 90.0 / (double)size));
    }
    return S_OK;
}

// ---- import: into the project ----

HRESULT findMedia(YQPROJECT* doc, std::vector<EdlEvent>& events, YQEDLJOB* job)
{
    for (EdlEvent& e : events) {
        HRESULT hr = MediaPool_AddFile(doc, e.file.c_str(), e.file.c_str(), &e.media);
        if (FAILED(hr))
            return hr;
        // A file that opened without any stream can carry no take.
        if (e.media->hStreams && count(e.media->hStreams) == 0) {
            YqErrorHandler_DetailsAddString(YQ_E_BADFILEKIND, "%s", e.file.c_str());
            return YQ_E_BADFILEKIND;
        }
        if (cancelled(job))
            return YQ_E_CANCELLED;
    }
    return S_OK;
}

HRESULT removeAllEvents(YQPROJECT* doc, bool recording)
{
    HYQLIST all = nullptr;
    HRESULT hr = createPtrList(&all, 64);
    if (FAILED(hr))
        return hr;
    auto collect = [&](YQTRACK* t) {
        for (LONG i = 0; t && SUCCEEDED(hr) && i < count(t->hEvents); ++i)
            hr = insertPtr(all, -1, at<YQTRACKEVENT>(t->hEvents, i));
    };
    for (LONG i = 0; i < count(doc->hTracks); ++i)
        collect(at<YQTRACK>(doc->hTracks, i));
    collect(doc->pVideoRuler);
    if (SUCCEEDED(hr) && count(all) > 0 && recording)
        hr = Undo_SaveTrackList(doc, kUndoImport, all, TRUE);
    if (SUCCEEDED(hr) && count(all) > 0)
        hr = Project_DeleteObjects(doc, all);
    destroyList(&all);
    return hr;
}

HRESULT videoRuler(YQPROJECT* doc, YQTRACK** out)
{
    if (!doc->pVideoRuler) {
        YQTRACK* track = nullptr;
        HRESULT hr = Project_InsertTrack(&track, doc, YQMT_VIDEO, nullptr, -1, "Video Ruler");
        if (FAILED(hr)) {
            if (track)
                Track_Free(doc, track);
            return hr;
        }
        track->nNumber = YQ_TRACK_RULER;
        track->ixTrack = YQ_TRACK_RULER;
        doc->pVideoRuler = track;
    }
    doc->pVideoRuler->fdwState |= YQTS_VIDEORULERREF;
    *out = doc->pVideoRuler;
    return S_OK;
}

// The ordinal-th track of the type (from 0), appending tracks of the type
// while there are fewer.
HRESULT trackOfType(YQPROJECT* doc, LONG type, LONG ordinal, bool recording, YQTRACK** out)
{
    LONG seen = 0;
    for (LONG i = 0; i < count(doc->hTracks); ++i) {
        YQTRACK* t = at<YQTRACK>(doc->hTracks, i);
        if (t && t->eMediaType == type && seen++ == ordinal) {
            *out = t;
            return S_OK;
        }
    }
    YQTRACK* t = nullptr;
    for (; seen <= ordinal; ++seen) {
        HRESULT hr = Project_AddTrack(&t, doc, type, -1, nullptr);
        if (FAILED(hr))
            return hr;
        if (recording)
            Undo_SaveTrack(doc, nullptr, t, 9, FALSE);
    }
    *out = t;
    return S_OK;
}

HRESULT placeEvent(YQPROJECT* doc, const EdlEvent& in, bool recording)
{
    YQTRACK* track = nullptr;
    HRESULT hr =
        in.type == YQMT_VIDEO ? videoRuler(doc, &track) : trackOfType(doc, in.type, in.track, recording, &track);
    if (FAILED(hr))
        return hr;
    if (recording)
        Undo_SaveTrack(doc, nullptr, track, 1, FALSE);
    YQTRACKEVENT* e = nullptr;
    hr = Event_Create(&e, doc, track, in.type, in.start, nullptr);
    if (FAILED(hr))
        return hr;
    e->ntLength = in.length;
    e->Envelopes.length = in.length;
    Event_SetPlayRate(e, in.rate);
    e->ixLayer = in.layer;
    e->iColor = in.color;
    DWORD state = in.state;
    if (track->fdwState & YQTS_VIDEORULERREF)
        state |= YQES_VIDEORULER;
    Event_SetStateBits(e, state, kSwitchMask);
    YQFADE fade = e->Fade;
    fade.ntIn = in.fadeIn;
    fade.ntOut = in.fadeOut;
    fade.dGain = in.gain;
    fade.iCurveIn = in.curveIn;
    fade.iCurveOut = in.curveOut;
    Event_SetFades(e, &fade);
    flagTrack(track);

    char name[MAX_PATH];
    Media_GetTitle(in.file.c_str(), name, MAX_PATH);
    YQREGION templ{};
    templ.ntStrmStart = in.streamStart;
    templ.ntStrmLength = in.streamLength;
    templ.pszName = name;
    return Event_CreateAndAddTake(doc, e, in.media, &templ, in.stream, TRUE, TRUE);
}

}  // namespace

HRESULT Edl_Export(HANDLE file, YQPROJECT* doc, BOOL fWide, YQEDLJOB* job)
{
    if (!doc || !file || file == INVALID_HANDLE_VALUE)
        return E_INVALIDARG;
    Shared lock(doc);
    if (!lock.held())
        return YQ_E_CANCELLED;
    const LONG tracks = count(doc->hTracks);
    if (tracks == 0 && (!doc->pVideoRuler || count(doc->pVideoRuler->hEvents) == 0))
        return YQ_S_NOTHINGDONE;

    Writer w(file, fWide != FALSE);
    std::string header;
    for (int i = 0; i < kFields; ++i)
        header += std::string(i ? ";" : "") + "\"" + kColumns[i] + "\"";
    if (!w.put(header + "\r\n"))
        return YQ_E_WRITE;

    LONG id = 0, audio = 0, video = 0;
    HRESULT hr = S_OK;
    if (doc->pVideoRuler) {
        hr = writeTrack(w, doc->pVideoRuler, video++, &id);
        if (FAILED(hr))
            return hr;
    }
    for (LONG i = 0; i < tracks; ++i) {
        YQTRACK* t = at<YQTRACK>(doc->hTracks, i);
        if (t && t->eMediaType == YQMT_AUDIO)
            hr = writeTrack(w, t, audio++, &id);
        else if (t && t->eMediaType == YQMT_VIDEO)
            hr = writeTrack(w, t, video++, &id);
        if (FAILED(hr))
            return hr;
        if (cancelled(job))
            return YQ_E_CANCELLED;
        progress(job, (i + 1) * 100 / tracks);
    }
    return S_OK;
}

HRESULT Edl_ImportText(YQPROJECT* doc, const void* text, SIZE_T bytes, YQEDLJOB* job)
{
    if (!doc || (!text && bytes))
        return E_INVALIDARG;
    if (job) {
        job->nErrorLine = 0;
        job->szDetail[0] = 0;
    }
    if (bytes == 0)
        return 1;
    if (bytes > kMaxText)
        return E_OUTOFMEMORY;

    std::string ansi;
    std::vector<EdlEvent> events;
    HRESULT hr;
    try {
        hr = decode(static_cast<const BYTE*>(text), bytes, &ansi);
        if (hr == S_OK)
            hr = parseText(ansi, job, &events);
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    if (hr != S_OK)
        return hr;

    Exclusive lock(doc);
    hr = findMedia(doc, events, job);
    if (FAILED(hr))
        return hr;
    // One undoable action holds the whole import, the removal of the old
    // events included.  A document without a history imports unrecorded.
    const bool recording = doc->Undo.pHistory && SUCCEEDED(Undo_BeginAction(doc, kUndoImport));
    hr = removeAllEvents(doc, recording);
    for (size_t i = 0; SUCCEEDED(hr) && i < events.size(); ++i)
        hr = placeEvent(doc, events[i], recording);
    if (recording) {
        Undo_MarkChanged(doc);
        Undo_EndAction(doc, FALSE);
    }
    Project_UpdateLength(doc);
    refresh(doc, YQPR_EVENTLIST | YQPR_TRACKLIST | YQPR_LENGTH);
    progress(job, 100);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT Edl_Import(YQPROJECT* doc, HANDLE file, YQEDLJOB* job)
{
    if (!doc || !file || file == INVALID_HANDLE_VALUE)
        return E_INVALIDARG;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
        return YQ_E_READ;
    if (size.QuadPart == 0)
        return Edl_ImportText(doc, nullptr, 0, job);
    if ((ULONGLONG)size.QuadPart > kMaxText)
        return E_OUTOFMEMORY;
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping)
        return YQ_E_READ;
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, (SIZE_T)size.QuadPart);
    HRESULT hr = view ? Edl_ImportText(doc, view, (SIZE_T)size.QuadPart, job) : YQ_E_READ;
    if (view)
        UnmapViewOfFile(view);
    CloseHandle(mapping);
    return hr;
}
