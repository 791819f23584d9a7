// fieldview.cpp - the record inspectors: each copies a record, shows the
// copy with a constant table of field descriptors in the kernel's field
// dialog and, when the user confirms, copies back the fields its table
// shows (nothing else: lists, pointers and engine state stay as the
// record holds them by then) under the document's exclusive lock, then
// ORs its refresh bits.
//
// Threads: the UI thread.  The copy-back takes the exclusive document lock
// so that the engine's threads, which read under the shared lock, never see
// a half-copied record.
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <memory>
#include <vector>
#include "projectinternal.h"
#include "talun/fieldview.h"
#include "talun/project.h"
#include "talun/viewservices.h"
#include "talunk/msgbox.h"

namespace {

// ---- descriptor tables ----------------------------------------------------------------------

// A pointer field is shown in hexadecimal and never changed from the
// dialog: an edited address would point anywhere.
LRESULT YQAPI pointerField(LONG_PTR, LPSTR text, int length, void* value, LPARAM, UINT code)
{
    // Only the request for text is served. Every other code returns without writing to the value,
    // which is what keeps the field unchanged.
    if (code != YQVF_CODE_GET || !text || length <= 0)
        return 0;
    void* p = nullptr;
    memcpy(&p, value, sizeof p);
    // Widened to 64 bits so that one format fits both pointer sizes; snprintf cuts the text to the
    // buffer.
    snprintf(text, (size_t)length, "%llX", (unsigned long long)(ULONG_PTR)p);
    return 0;
}

// Offset and size come from the compiler, so a row follows its member when the record's layout
// changes. The member's path is also the label, dots included. The null pointer stands inside
// sizeof, which does not evaluate it.
#define ROW(rec, name, kind) {#name, (DWORD)offsetof(rec, name), (DWORD)sizeof(((rec*)nullptr)->name), kind, nullptr, 0}
// For rows whose label must differ from the member's path, as in COLOUR.
#define ROWAS(label, rec, member, kind) \
    {label, (DWORD)offsetof(rec, member), (DWORD)sizeof(((rec*)nullptr)->member), kind, nullptr, 0}
// The custom kind leaves the text to pointerField and also makes copyFields skip the row.
#define POINTER(rec, name) {#name, (DWORD)offsetof(rec, name), (DWORD)sizeof(void*), YQVF_CUSTOM, pointerField, 0}
// An empty row that copyFields skips. It still counts as a row, so it shifts the row numbers of
// what follows.
#define SEPARATOR {"", 0, 0, YQVF_READONLY, nullptr, 0}
// Expands to four rows, one for each component, which matters wherever rows are counted by hand.
#define COLOUR(rec, name)                                                        \
    ROWAS(#name ".r", rec, name.r, YQVF_REAL), ROWAS(#name ".g", rec, name.g, YQVF_REAL), \
        ROWAS(#name ".b", rec, name.b, YQVF_REAL), ROWAS(#name ".a", rec, name.a, YQVF_REAL)

constexpr WORD kText = YQVF_TEXT, kInt = YQVF_INT, kUint = YQVF_UINT, kHex = YQVF_HEX, kBool = YQVF_BOOL,
               kFloat = YQVF_REAL, kDouble = YQVF_REALD, kTime = YQVF_INT64;

// The length has to stay the last row, because kProjectLengthRow is worked out from the table's
// size.
const _yqviewfield kProject[] = {
    ROW(YQPROJECT, Video.cxRender, kInt), ROW(YQPROJECT, Video.cyRender, kInt), ROW(YQPROJECT, Video.eptRender, kInt),
    SEPARATOR,
    ROW(YQPROJECT, Video.cxPreviewFactor, kInt), ROW(YQPROJECT, Video.cyPreviewFactor, kInt),
    SEPARATOR,
    ROW(YQPROJECT, Video.fSubPixelSrc, kBool), ROW(YQPROJECT, Video.fSubPixelDst, kBool),
    ROW(YQPROJECT, Video.fSubPixelComposite, kBool), ROW(YQPROJECT, Video.fConservativeAlpha, kBool),
    SEPARATOR,
    ROW(YQPROJECT, Video.vex.fdwBits, kHex), ROW(YQPROJECT, Video.vex.eInterlace, kInt),
    ROW(YQPROJECT, Video.vex.dFPS, kDouble), ROW(YQPROJECT, Video.vex.dPixelAspect, kDouble),
    ROW(YQPROJECT, Video.vex.dGamma, kDouble),
    SEPARATOR,
    ROW(YQPROJECT, Video.eQualityBlend, kUint), ROW(YQPROJECT, Video.eQualityTrans, kUint),
    ROW(YQPROJECT, Video.eQualityEffect, kUint), ROW(YQPROJECT, Video.eQualityCopy, kUint),
    ROW(YQPROJECT, Video.eQualityFill, kUint),
    SEPARATOR, COLOUR(YQPROJECT, Video.pxlSurface),
    SEPARATOR, COLOUR(YQPROJECT, Video.pxlBackground),
    SEPARATOR, COLOUR(YQPROJECT, Video.pxlForeground),
    SEPARATOR, COLOUR(YQPROJECT, Video.pxlFadeTop),
    SEPARATOR, COLOUR(YQPROJECT, Video.pxlFadeBottom),
    SEPARATOR, COLOUR(YQPROJECT, Video.pxlErrFill),
    SEPARATOR, ROW(YQPROJECT, szFilePath, kText),
    SEPARATOR, ROW(YQPROJECT, ntLength, kTime),
};
// Rows added above the length need no change here; a row added after it would take over its
// special handling in projectBeginEdit.
constexpr int kProjectLengthRow = (int)(sizeof kProject / sizeof kProject[0]) - 1;

// Each track table reads ixIn and ixOut through the member of its own media type, so a table must
// only be used with a track of that type. This one has no ixColor row.
const _yqviewfield kTrackAudio[] = {
    ROW(YQTRACK, eMediaType, kInt), SEPARATOR, ROW(YQTRACK, fdwState, kHex), ROW(YQTRACK, cvSize, kInt), SEPARATOR,
    ROW(YQTRACK, Audio.ixIn, kInt), ROW(YQTRACK, Audio.ixOut, kInt),
};
const _yqviewfield kTrackVideo[] = {
    ROW(YQTRACK, eMediaType, kInt), SEPARATOR, ROW(YQTRACK, fdwState, kHex), ROW(YQTRACK, cvSize, kInt),
    ROW(YQTRACK, ixColor, kInt), SEPARATOR, ROW(YQTRACK, Video.ixIn, kInt), ROW(YQTRACK, Video.ixOut, kInt),
    SEPARATOR, ROW(YQTRACK, Video.fdwVideo, kHex),
};
const _yqviewfield kTrackMidi[] = {
    ROW(YQTRACK, eMediaType, kInt), SEPARATOR, ROW(YQTRACK, fdwState, kHex), ROW(YQTRACK, cvSize, kInt),
    ROW(YQTRACK, ixColor, kInt), SEPARATOR, ROW(YQTRACK, MIDI.ixIn, kInt), ROW(YQTRACK, MIDI.ixOut, kInt),
};
const _yqviewfield kTrackText[] = {
    ROW(YQTRACK, eMediaType, kInt), SEPARATOR, ROW(YQTRACK, fdwState, kHex), ROW(YQTRACK, cvSize, kInt),
    ROW(YQTRACK, ixColor, kInt), SEPARATOR, ROW(YQTRACK, Text.ixIn, kInt), ROW(YQTRACK, Text.ixOut, kInt),
};
// For types without a table of their own: only fields that do not depend on the media type.
const _yqviewfield kTrackOther[] = {
    ROW(YQTRACK, eMediaType, kInt), SEPARATOR, ROW(YQTRACK, fdwState, kHex), ROW(YQTRACK, cvSize, kInt),
    ROW(YQTRACK, ixColor, kInt),
};

// Shared by both event tables, so that a field added here appears for every type of event.
#define EVENT_FIRST                                                                                   \
    ROW(YQTRACKEVENT, fdwState, kHex), ROW(YQTRACKEVENT, ntLength, kTime), ROW(YQTRACKEVENT, ixLayer, kInt), \
        ROW(YQTRACKEVENT, dRate, kDouble)
// The crossfade curves and the normalize gain have no row here, so a confirmed edit leaves them as
// the record holds them.
#define EVENT_FADE                                                                                          \
    ROW(YQTRACKEVENT, Fade.fdwState, kHex), ROW(YQTRACKEVENT, Fade.dGain, kFloat), ROW(YQTRACKEVENT, Fade.ntIn, kTime), \
        ROW(YQTRACKEVENT, Fade.ntOut, kTime), ROW(YQTRACKEVENT, Fade.iCurveIn, kInt),                     \
        ROW(YQTRACKEVENT, Fade.iCurveOut, kInt)
const _yqviewfield kEvent[] = {EVENT_FIRST, SEPARATOR, EVENT_FADE};
const _yqviewfield kEventVideo[] = {
    EVENT_FIRST, SEPARATOR, ROW(YQTRACKEVENT, Video.fdwVideo, kHex), ROW(YQTRACKEVENT, Video.dZoomX, kDouble),
    ROW(YQTRACKEVENT, Video.dZoomY, kDouble), SEPARATOR, EVENT_FADE};

// Both values are written back as typed; nothing on this path fits them to the stream's length.
const _yqviewfield kTake[] = {ROW(YQREGION, ntStrmStart, kTime), ROW(YQREGION, ntStrmLength, kTime)};
const _yqviewfield kMedia[] = {ROW(YQMEDIA, szFilePath, kText)};

const _yqviewfield kStreamAudio[] = {
    ROW(YQMEDIASTREAM, ntLength, kTime), SEPARATOR, ROW(YQMEDIASTREAM, Audio.ccLength, kTime), SEPARATOR,
    POINTER(YQMEDIASTREAM, Audio.Format.pwfx)};
// Counted by hand from 0, separators included: ntLength, separator, ccLength, separator, then the
// format pointer. It must change together with the table.
constexpr int kStreamFormatRow = 4;
const _yqviewfield kStreamVideo[] = {
    ROW(YQMEDIASTREAM, ntLength, kTime), SEPARATOR, ROW(YQMEDIASTREAM, Video.cfStart, kTime),
    ROW(YQMEDIASTREAM, Video.cfLength, kTime), POINTER(YQMEDIASTREAM, Video.Format.pbi),
    ROW(YQMEDIASTREAM, Video.Format.vex.eSpace, kUint), ROW(YQMEDIASTREAM, Video.Format.vex.eInterlace, kInt),
    ROW(YQMEDIASTREAM, Video.Format.vex.dPixelAspect, kDouble), ROW(YQMEDIASTREAM, Video.Format.vex.dGamma, kDouble),
    ROW(YQMEDIASTREAM, Video.Format.vex.fdwBits, kHex), ROW(YQMEDIASTREAM, Video.Format.vex.dFPS, kDouble),
    ROW(YQMEDIASTREAM, Video.Format.vex.Alpha.eType, kUint),
    ROW(YQMEDIASTREAM, Video.Format.vex.Alpha.fInverted, kBool),
    COLOUR(YQMEDIASTREAM, Video.Format.vex.Alpha.Matte)};
// Also counted by hand: ntLength is row 0, a separator 1, cfStart 2, cfLength 3, the header
// pointer 4 and eSpace 5. A row put in before these moves both numbers.
constexpr int kStreamHeaderRow = 4, kStreamSpaceRow = 5;
const _yqviewfield kStreamMidi[] = {ROW(YQMEDIASTREAM, ntLength, kTime), SEPARATOR,
                                    ROW(YQMEDIASTREAM, MIDI.ctLength, kTime)};
const _yqviewfield kStreamText[] = {ROW(YQMEDIASTREAM, ntLength, kTime), SEPARATOR,
                                    POINTER(YQMEDIASTREAM, Text.Format.pText)};

// cbSize has no row on purpose. The inspector copies only the bytes before it, so every row here
// must end before that member.
const _yqviewfield kWaveFormat[] = {
    ROW(WAVEFORMATEX, wFormatTag, kUint),    ROW(WAVEFORMATEX, nChannels, kUint),
    ROW(WAVEFORMATEX, nSamplesPerSec, kUint), ROW(WAVEFORMATEX, nAvgBytesPerSec, kUint),
    ROW(WAVEFORMATEX, nBlockAlign, kUint),   ROW(WAVEFORMATEX, wBitsPerSample, kUint)};

// These rows take their offsets from constants instead of offsetof, and each field is four bytes
// wide, so the compiler does not tie them to the struct's members.
const _yqviewfield kAudioExtension[] = {
    {"ruvo.fdwRuvo", YQAEX_FDWRUVO, 4, kHex, nullptr, 0},
    {"ruvo.Binar.fdwBinar", YQAEX_FDWBINAR, 4, kHex, nullptr, 0},
    {"ruvo.dFineTune", YQAEX_FINETUNE, 4, kFloat, nullptr, 0},
    {"ruvo.cBeats", YQAEX_BEATS, 4, kUint, nullptr, 0},
    {"ruvo.TimeSignature.fdwTimeSig", YQAEX_TIMESIG, 4, kHex, nullptr, 0},
    {"ruvo.flTempo", YQAEX_TEMPO, 4, kFloat, nullptr, 0}};
// Stops the build if the struct is no longer 32 bytes or the tempo is no longer its last four
// bytes.
static_assert(sizeof(YQAUDIOEXTENSION) == 32 && YQAEX_TEMPO + 4 == 32, "the audio extension's fields");

const _yqviewfield kBitmapHeader[] = {
    ROW(BITMAPINFOHEADER, biSize, kUint),         ROW(BITMAPINFOHEADER, biWidth, kInt),
    ROW(BITMAPINFOHEADER, biHeight, kInt),        ROW(BITMAPINFOHEADER, biPlanes, kUint),
    ROW(BITMAPINFOHEADER, biBitCount, kUint),     ROW(BITMAPINFOHEADER, biCompression, kHex),
    ROW(BITMAPINFOHEADER, biSizeImage, kUint),    ROW(BITMAPINFOHEADER, biXPelsPerMeter, kInt),
    ROW(BITMAPINFOHEADER, biYPelsPerMeter, kInt), ROW(BITMAPINFOHEADER, biClrUsed, kUint),
    ROW(BITMAPINFOHEADER, biClrImportant, kUint)};

// Lists the same members as the rows from eSpace on in kStreamVideo, but with offsets from the
// extension itself, so that it can be edited on its own.
const _yqviewfield kVideoExtension[] = {
    ROW(YQVIDEOEXTENSION, eSpace, kUint),         ROW(YQVIDEOEXTENSION, eInterlace, kInt),
    ROW(YQVIDEOEXTENSION, dPixelAspect, kDouble), ROW(YQVIDEOEXTENSION, dGamma, kDouble),
    ROW(YQVIDEOEXTENSION, fdwBits, kHex),         ROW(YQVIDEOEXTENSION, dFPS, kDouble),
    ROW(YQVIDEOEXTENSION, Alpha.eType, kUint),    ROW(YQVIDEOEXTENSION, Alpha.fInverted, kBool),
    COLOUR(YQVIDEOEXTENSION, Alpha.Matte)};

// A table with its row count. Null rows mean that there is nothing to show, and inspect then
// returns -1.
struct Table {
    const _yqviewfield* rows;
    int count;
};

// Takes the count from the array's type, so it cannot drift from the table. The result points to
// the array, which must outlive it; the tables here are constants at namespace scope.
template <size_t N> constexpr Table tableOf(const _yqviewfield (&rows)[N]) { return Table{rows, (int)N}; }

Table trackTable(LONG type)
{
    switch (type) {
    case YQMT_AUDIO: return tableOf(kTrackAudio);
    case YQMT_VIDEO: return tableOf(kTrackVideo);
    case YQMT_MIDI: return tableOf(kTrackMidi);
    case YQMT_TEXT: return tableOf(kTrackText);
    default: return tableOf(kTrackOther);
    }
}

// Only video events have rows of their own; the other types share one table.
Table eventTable(LONG type) { return type == YQMT_VIDEO ? tableOf(kEventVideo) : tableOf(kEvent); }

// Unlike trackTable there is no general fallback: an unknown type gives null rows, and callers
// have to test for them.
Table streamTable(LONG type)
{
    switch (type) {
    case YQMT_AUDIO: return tableOf(kStreamAudio);
    case YQMT_VIDEO: return tableOf(kStreamVideo);
    case YQMT_MIDI: return tableOf(kStreamMidi);
    case YQMT_TEXT: return tableOf(kStreamText);
    default: return Table{nullptr, 0};
    }
}

// ---- showing and copying back ------------------------------------------------------------------

// The exclusive lock of a document for a scope; nothing without one.
class DocumentLock {
public:
    explicit DocumentLock(YQPROJECT* doc) : doc_(doc)
    {
        if (doc_)
            Project_Lock(doc_, TRUE);
    }
    ~DocumentLock()
    {
        if (doc_)
            Project_Unlock(doc_, TRUE);
    }
    // A copied lock would unlock the document twice.
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

private:
    YQPROJECT* doc_;
};

// Media, streams and format blocks pass null here, so their edits lock and refresh the current
// project.
YQPROJECT* currentOr(YQPROJECT* doc) { return doc ? doc : App_GetCurrentProject(); }

// Copies the table's fields (not its separators and pointer rows) from
// the edited copy into the record.
void copyFields(void* record, const void* copy, const Table& t)
{
    for (int i = 0; i < t.count; ++i) {
        const _yqviewfield& f = t.rows[i];
        // The kind sits in the low byte of the type, while the read-only flag is tested on the
        // whole value.
        const WORD kind = f.type & 0xFF;
        // Pointer rows must not be written back. The copy holds the address from when the dialog
        // opened, and the record may hold a newer one by now.
        if (kind == 0 || kind == YQVF_CUSTOM || (f.type & YQVF_READONLY) || !f.size)
            continue;
        memcpy(static_cast<BYTE*>(record) + f.offset, static_cast<const BYTE*>(copy) + f.offset, f.size);
    }
}

// The callback of one inspector's dialog: the record kind's own handling
// of the grid's notifications.
struct Inspection {
    void* record;       // the live record
    Table table;
    // May be null. The handlers return -1 for a row they deal with themselves and 0 for the rest,
    // and the grid gets that value as its answer.
    LRESULT (*onBeginEdit)(Inspection* self, HWND grid, DWORD row, void* copy);
};

// The last parameter is the Inspection that inspect handed to the dialog. Notifications other than
// the start of an edit are answered with 0.
LRESULT YQAPI inspectionNotify(const NMHDR* n, void* copy, const _yqviewfield*, int, LONG_PTR data)
{
    auto* in = reinterpret_cast<Inspection*>(data);
    if (!in || !n || n->code != SPN_BEGINEDIT || !in->onBeginEdit)
        return 0;
    // The larger struct begins with the NMHDR, so the cast is valid only for the grid's own
    // notifications; hence the test of the code above.
    const auto* sn = reinterpret_cast<const tSPREADNOTIFY*>(n);
    return in->onBeginEdit(in, n->hwndFrom, sn->row, copy);
}

// Shows a copy of the record (bytes of it) and copies the table's fields
// back on confirmation; bits are ORed into the document afterwards.
// check, when given, must accept the edited copy before it is copied back:
// a refused copy is shown again with the reason, until the user confirms
// an acceptable one or cancels.
INT_PTR inspect(HWND parent, void* record, size_t bytes, const char* title, const Table& t, YQPROJECT* doc,
                DWORD bits, Inspection* inspection = nullptr,
                const char* (*check)(const void* copy, const void* record) = nullptr)
{
    // Stands for a dialog that was never shown, which sets it apart from the button ids returned
    // later.
    if (!record || !t.rows)
        return -1;
    // The nothrow form gives null instead of an exception when memory runs out, and the test below
    // turns that into -1.
    std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[bytes]);
    if (!copy)
        return -1;
    // A shallow copy: pointers in it still lead to the live record's own data.
    memcpy(copy.get(), record, bytes);
    // The copy is made once, before the loop, so a refused edit comes back with the user's entries
    // still in it.
    for (;;) {
        const INT_PTR result =
            YqViewField_DialogBoxEx(parent, t.rows, t.count, copy.get(), nullptr, title,
                                    inspection ? inspectionNotify : nullptr, (LONG_PTR)inspection);
        // Any other button leaves the record as it is and sets no refresh bits.
        if (result != IDOK)
            return result;
        if (const char* refused = check ? check(copy.get(), record) : nullptr) {
            YqMessageBox(parent, refused, title, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        {
            // Taken for the copy alone and not while the dialog is open, so an open window does
            // not hold up the other threads. The inner scope releases it before the refresh.
            DocumentLock lock(doc);
            copyFields(record, copy.get(), t);
        }
        project::refresh(doc, bits);
        return result;
    }
}

// ---- the nested inspectors of a stream ----------------------------------------------------------

YQMEDIASTREAM* streamOf(Inspection* in) { return static_cast<YQMEDIASTREAM*>(in->record); }

// Opens the wave format's own dialog on the live block, not on the copy. What is confirmed there
// stays even if the stream's dialog is then cancelled. Without a format nothing opens, and the row
// still answers -1.
LRESULT audioStreamBeginEdit(Inspection* in, HWND, DWORD row, void*)
{
    if (row != (DWORD)kStreamFormatRow)
        return 0;
    if (streamOf(in)->Audio.Format.pwfx)
        FieldView_EditWaveFormat(GetAncestor(GetActiveWindow(), GA_ROOT), streamOf(in)->Audio.Format.pwfx);
    return -1;
}

// Two rows open dialogs of their own, the bitmap header and the video extension. Both edit the
// live stream, so a later cancel of this dialog does not undo them.
LRESULT videoStreamBeginEdit(Inspection* in, HWND grid, DWORD row, void* copy)
{
    YQMEDIASTREAM* live = streamOf(in);
    HWND owner = GetAncestor(grid, GA_ROOT);
    if (row == (DWORD)kStreamHeaderRow) {
        // The header lies behind a pointer and not inside the copied record, so the copy needs no
        // update after this edit.
        if (live->Video.Format.pbi)
            FieldView_EditBitmapHeader(owner, live->Video.Format.pbi);
        return -1;
    }
    if (row == (DWORD)kStreamSpaceRow) {
        // The extension edited there is shown here too: the copy takes it,
        // so that this dialog's confirmation does not put the old values back.
        if (FieldView_EditVideoExtension(owner, &live->Video.Format.vex) == IDOK) {
            memcpy(&static_cast<YQMEDIASTREAM*>(copy)->Video.Format.vex, &live->Video.Format.vex,
                   sizeof live->Video.Format.vex);
            // The copy changed without the grid taking part, so its visible cells have to be drawn
            // again.
            InvalidateRect(grid, nullptr, FALSE);
        }
        return -1;
    }
    return 0;
}

// Answers the length row with a message and -1, the value the nested inspectors use for rows they
// handle themselves. All other rows get 0.
LRESULT projectBeginEdit(Inspection*, HWND grid, DWORD row, void*)
{
    if (row != (DWORD)kProjectLengthRow)
        return 0;
    YqMessageBox(GetAncestor(grid, GA_ROOT), "YO!!!", nullptr, MB_OK);
    return -1;
}

// The format's block align, channel count and rate must not be 0, and its
// tag must keep the size of the block that holds it (16 bytes for PCM and
// float, more for the others, which carry cbSize).
bool shortTag(WORD tag) { return tag == WAVE_FORMAT_PCM || tag == 3 /* IEEE float */; }

// Returns null to accept the edit, or the text that inspect shows before it opens the dialog
// again. The texts are literals, so nobody has to free them.
const char* checkWaveFormat(const void* copy, const void* record)
{
    const auto* w = static_cast<const WAVEFORMATEX*>(copy);
    const auto* before = static_cast<const WAVEFORMATEX*>(record);
    if (!w->nBlockAlign || !w->nChannels || !w->nSamplesPerSec)
        return "The format needs a block align, a channel count and a sample rate above 0.";
    // Going from tag 1 to 3 passes, as both are short. Going from 1 to 2 is refused, because the
    // longer kind needs a cbSize that the existing block may not have.
    if (shortTag(w->wFormatTag) != shortTag(before->wFormatTag))
        return "The format tag cannot change between PCM or float and a tag of another size.";
    return nullptr;
}

}  // namespace

// Finds a table by the record's exact name, case included. The type matters only for tracks,
// events and streams. An unknown name gives null and a count of 0.
const _yqviewfield* FieldView_Table(const char* record, LONG type, int* count)
{
    // A null name returns before the count is written, so the caller's variable keeps its old
    // value.
    if (!record)
        return nullptr;
    Table t{nullptr, 0};
    if (!strcmp(record, "YQPROJECT"))
        t = tableOf(kProject);
    else if (!strcmp(record, "YQTRACK"))
        t = trackTable(type);
    else if (!strcmp(record, "YQTRACKEVENT"))
        t = eventTable(type);
    else if (!strcmp(record, "YQREGION"))
        t = tableOf(kTake);
    else if (!strcmp(record, "YQMEDIA"))
        t = tableOf(kMedia);
    else if (!strcmp(record, "YQMEDIASTREAM"))
        t = streamTable(type);
    else if (!strcmp(record, "WAVEFORMATEX"))
        t = tableOf(kWaveFormat);
    else if (!strcmp(record, "YQAUDIOEXTENSION"))
        t = tableOf(kAudioExtension);
    else if (!strcmp(record, "BITMAPINFOHEADER"))
        t = tableOf(kBitmapHeader);
    else if (!strcmp(record, "YQVIDEOEXTENSION"))
        t = tableOf(kVideoExtension);
    if (count)
        *count = t.count;
    return t.rows;
}

INT_PTR FieldView_EditProject(HWND parent, YQPROJECT* doc)
{
    if (!doc)
        return -1;
    // Lives on this stack frame while the dialog holds its address, which works because inspect
    // returns only once the dialog has closed.
    Inspection in{doc, tableOf(kProject), projectBeginEdit};
    const INT_PTR r = inspect(parent, doc, sizeof *doc, "YQPROJECT", in.table, doc, YQPR_SETTINGS, &in);
    // Only a confirmed edit can have changed the video settings. This runs after inspect has
    // released the document lock.
    if (r == IDOK)
        Project_RefreshVideoOutput(doc);
    return r;
}

INT_PTR FieldView_EditTrack(HWND parent, YQTRACK* track)
{
    if (!track)
        return -1;
    return inspect(parent, track, sizeof *track, "YQTRACK", trackTable(track->eMediaType),
                   currentOr(track->pProject), YQPR_SETTINGS);
}

// The two refresh bits cover what the table can change: the length, and the body with its fades.
// The document is found through the event, with the current project as the fallback.
INT_PTR FieldView_EditEvent(HWND parent, YQTRACKEVENT* event)
{
    if (!event)
        return -1;
    return inspect(parent, event, sizeof *event, "YQTRACKEVENT", eventTable(event->eMediaType),
                   currentOr(project::docOf(event)), YQPR_EVENTPOS | YQPR_EVENTBODY);
}

// A take is tied to its document through its event, so that is where the lock comes from.
INT_PTR FieldView_EditTake(HWND parent, YQREGION* take)
{
    if (!take)
        return -1;
    return inspect(parent, take, sizeof *take, "YQREGION", tableOf(kTake), currentOr(project::docOf(take->pEvent)),
                   YQPR_RECORDS);
}

INT_PTR FieldView_EditMedia(HWND parent, YQMEDIA* media)
{
    if (!media)
        return -1;
    return inspect(parent, media, sizeof *media, "YQMEDIA", tableOf(kMedia), currentOr(nullptr), YQPR_RECORDS);
}

INT_PTR FieldView_EditMediaStream(HWND parent, YQMEDIASTREAM* stream)
{
    if (!stream)
        return -1;
    const Table t = streamTable(stream->eType);
    // An unknown media type ends here, before a dialog is set up.
    if (!t.rows)
        return -1;
    // Only audio and video streams have rows with a dialog of their own. For the others the
    // handler is null, and inspectionNotify answers 0.
    Inspection in{stream, t, stream->eType == YQMT_AUDIO ? audioStreamBeginEdit
                             : stream->eType == YQMT_VIDEO ? videoStreamBeginEdit
                                                           : nullptr};
    return inspect(parent, stream, sizeof *stream, "YQMEDIASTREAM", t, currentOr(nullptr),
                   stream->eType == YQMT_AUDIO ? YQPR_RECORDS : YQPR_SETTINGS, &in);
}

// The one inspector with a check: a refused format is shown again until it is acceptable or the
// user cancels. It passes no refresh bits.
INT_PTR FieldView_EditWaveFormat(HWND parent, WAVEFORMATEX* format)
{
    if (!format)
        return -1;
    // Only the 16 bytes every format has: a PCM block holds no cbSize.
    return inspect(parent, format, offsetof(WAVEFORMATEX, cbSize), "WAVEFORMATEX", tableOf(kWaveFormat),
                   currentOr(nullptr), 0, nullptr, checkWaveFormat);
}

// Covers the fixed header alone; a colour table stored behind it is neither shown nor changed.
INT_PTR FieldView_EditBitmapHeader(HWND parent, BITMAPINFOHEADER* header)
{
    if (!header)
        return -1;
    return inspect(parent, header, sizeof *header, "BITMAPINFOHEADER", tableOf(kBitmapHeader), currentOr(nullptr), 0);
}

INT_PTR FieldView_EditAudioExtension(HWND parent, YQAUDIOEXTENSION* extension)
{
    if (!extension)
        return -1;
    return inspect(parent, extension, sizeof *extension, "YQAUDIOEXTENSION", tableOf(kAudioExtension),
                   currentOr(nullptr), YQPR_SETTINGS);
}

// IDOK means that the live extension has been written. videoStreamBeginEdit relies on this to
// decide whether to update its own copy.
INT_PTR FieldView_EditVideoExtension(HWND parent, YQVIDEOEXTENSION* extension)
{
    if (!extension)
        return -1;
    return inspect(parent, extension, sizeof *extension, "YQVIDEOEXTENSION", tableOf(kVideoExtension),
                   currentOr(nullptr), YQPR_SETTINGS);
}

// Ignores its arguments and answers as the other inspectors do when they have nothing to show.
INT_PTR FieldView_NoOp(HWND, void*) { return -1; }
