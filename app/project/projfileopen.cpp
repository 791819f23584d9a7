// projfileopen.cpp - opening a project file into a new document: the file
// recognised by its form GUID, the settings chunk first, then every
// top-level list dispatched by its type; unknown chunks and lists are
// skipped at every level.  The media pool's records are relinked when the
// project moved.
#include <stdio.h>
#include <vector>
#include "projfileinternal.h"
#include "mediainternal.h"
#include "projstreaminternal.h"
#include "talun/mediapool.h"
#include "talun/viewservices.h"
#include "talunk/printf.h"
#include "talunk/errorhandler.h"
#include "talunk/summary.h"
#include "yqfileio/markers.h"

using namespace project;

namespace project {

// Rebuilds a document from the chunk tree of a project file. ProjFile_OpenPath opens the file and
// creates the document; ProjFile_Open checks the form, reads the settings and hands the top-level
// lists to Reader, whose methods walk nested lists with Walkers of their own and pass record
// chunks to the stream readers. They share one OpenContext, so damage noted at any depth decides
// the final result. The settings must be read before the media pool, because relinking needs the
// path they hold. Messages and the missing and damaged flags go to the job, if there is one.
bool Walker::next(Chunk* out)
{
    // Reaching the end exactly is the normal finish and notes no damage.
    if (pos_ >= end_)
        return false;
    // Damage also moves the position to the end, so that a further call returns false too instead
    // of reading the same bad header again.
    auto damaged = [&] {
        ctx_.damaged = true;
        pos_ = end_;
        return false;
    };
    if (end_ - pos_ < kHeader)
        return damaged();
    tYQRIFF64CHUNKHEADER h{};
    ULONG got = 0;
    // A short read that reports success is damage as well: the header would be partly zeros.
    if (FAILED(FileStream_ReadAt(ctx_.stream, pos_, &h, sizeof(h), &got)) || got != sizeof(h))
        return damaged();
    // A size below the header's own is damage.  One beyond the container
    // (a file cut short) is damage too; a list cut so still gives what it
    // holds whole, while a cut record chunk is not read.
    static const GUID kList = YQRIFF64_GUID_LIST_INIT;
    const bool list = IsEqualGUID(h.id, kList) != FALSE;
    // The size counts the header itself. Without this check a size of 0 would leave the position
    // where it is and the walk would not end.
    if (h.size < kHeader)
        return damaged();
    ULONGLONG size = h.size;
    // Compared with what is left rather than by adding to the position, which a huge size could
    // overflow. A list that claims 1000 bytes with 600 left is walked as 600.
    if (size > end_ - pos_) {
        if (!list)
            return damaged();
        ctx_.damaged = true;
        size = end_ - pos_;
    }
    Chunk c{};
    c.id = h.id;
    c.list = list;
    c.data = pos_ + kHeader;
    c.dataEnd = pos_ + size;
    if (c.list) {
        // A list's data begins with its type GUID. It is read here and stepped over below, so that
        // a nested Walker starts at the first member.
        if (size < kHeader + sizeof(GUID) ||
            FAILED(FileStream_ReadAt(ctx_.stream, pos_ + kHeader, &c.type, sizeof(GUID), &got)) ||
            got != sizeof(GUID))
            return damaged();
        c.data += sizeof(GUID);
    }
    // Chunks start at multiples of 8 from one another: a size of 45 advances by 48. The step is
    // held to the container's end, as a last chunk may lack its padding; dataEnd keeps the
    // unpadded size.
    const ULONGLONG padded = (size + 7) & ~7ull;
    pos_ += padded < end_ - pos_ ? padded : end_ - pos_;
    *out = c;
    return true;
}

// A line of what the open met: into the open job's details, which its
// completion on the user interface thread shows (the error details belong
// to one thread), or straight into the error details without a job.
void addDetail(YQPROJFILEJOB* job, HRESULT hr, LPCSTR line)
{
    if (!job) {
        YqErrorHandler_DetailsAddText(hr, line);
        return;
    }
    const size_t used = strlen(job->szDetails);
    // The 3 covers the line break and the terminator. A line that does not fit is dropped whole,
    // while a shorter one after it may still be added.
    if (used + strlen(line) + 3 < sizeof(job->szDetails)) {
        strcat(job->szDetails, line);
        strcat(job->szDetails, "\r\n");
    }
}

}  // namespace project

namespace {

// The list flag is part of both tests because one GUID can serve in both roles: kTrackRecord is
// the id of a track's record and the type of the list of its events.
bool is(const Chunk& c, const GUID& id) { return !c.list && IsEqualGUID(c.id, id); }
bool isList(const Chunk& c, const GUID& type) { return c.list && IsEqualGUID(c.type, type); }

// Reads the lists of one open. It keeps a reference to the context, which must outlive it. Its
// methods return a failure to stop the whole open; chunks they do not know are passed over.
class Reader {
public:
    explicit Reader(OpenContext& ctx) : ctx_(ctx), doc_(ctx.doc), s_(ctx.stream) {}

    template <typename F> HRESULT record(const Chunk& c, F&& f) { return readRecordChunk(ctx_, c, f); }

    // A list whose members are all chunks of one id, each read by f.
    template <typename F> HRESULT members(const Chunk& list, const GUID& id, F&& f)
    {
        Walker w(ctx_, list);
        Chunk m;
        while (w.next(&m)) {
            // Damage ends the walk but is no failure: the members read so far stay and the result
            // is S_OK, with the damage left in the context.
            if (!is(m, id))
                continue;
            HRESULT hr = record(m, [&] { return f(m); });
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    // Fills one envelope set from its own record and from the envelope chunks, in file order. The
    // saver puts the set's record first. Tracks and events share this method, each passing itself
    // as the owner.
    HRESULT envelopes(const Chunk& list, tENVELOPESET* set, void* owner)
    {
        Walker w(ctx_, list);
        Chunk m;
        while (w.next(&m)) {
            HRESULT hr = S_OK;
            if (is(m, kEnvelopeSet))
                hr = record(m, [&] { return ProjStream_ReadEnvelopeSet(set, owner, s_, FALSE); });
            else if (is(m, kEnvelope))
                hr = record(m, [&] { return ProjStream_ReadEnvelope(set, -1, s_); });
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    HRESULT event(const Chunk& list, YQTRACK* track)
    {
        YQTRACKEVENT* e = nullptr;
        LONG active = -1;
        // The record creates the event that the takes and envelopes below are attached to, so it
        // is looked up before the other members are walked. It also gives the number of the active
        // take.
        HRESULT hr = first(list, kEventRecord, [&] {
            return ProjStream_ReadEvent(doc_, track, count(track->hEvents), s_, FALSE, &e, &active);
        });
        // S_FALSE, from a list cut before its record, is no failure to the caller, so the track
        // goes on with its next event.
        if (hr != S_OK || !e)
            return hr;
        // A second walk from the start of the list; the event record matches no branch here and is
        // passed over.
        Walker w(ctx_, list);
        Chunk m;
        LONG take = 0;
        while (w.next(&m)) {
            if (is(m, kTake)) {
                // Takes are numbered by their order in the list, and the one whose number equals
                // active is read as the active take: with active 1 it is the second. Saving must
                // therefore keep the take order.
                const LONG ordinal = take++;
                hr = record(m, [&] { return ProjStream_ReadTake(doc_, e, s_, ordinal == active, nullptr); });
            } else if (isList(m, kEventEnvelopes)) {
                hr = envelopes(m, &e->Envelopes, e);
            } else if (isList(m, kEventVideo) && e->eMediaType == YQMT_VIDEO) {
                hr = members(m, kEventVideoRecord, [&](const Chunk&) { return ProjStream_ReadEventVideo(e, s_, FALSE); });
            } else if (isList(m, kEventFx) && e->eMediaType == YQMT_VIDEO) {
                hr = members(m, kVideoFx, [&](const Chunk&) { return ProjStream_ReadVideoFx(e, YQKIND_VIDEOFX, s_, FALSE); });
            } else if (isList(m, kEventPanCrop) && e->eMediaType == YQMT_VIDEO) {
                hr = members(m, kPanCrop, [&](const Chunk&) { return VideoMotion_Read(s_, FALSE, &e->Video.PanCrop, e); });
            }
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    HRESULT chainEntry(YQTRACK* track)
    {
        char name[MAX_PATH] = "";
        // The name starts as an empty string, so that the message below has a valid one even when
        // the reader stores nothing.
        HRESULT hr = ProjStream_ReadChainEntry(track, -1, s_, name, sizeof(name));
        // Success and other failures go back unchanged. The two plug-in results end in S_OK after
        // the report, so one plug-in does not stop the open.
        if (hr != YQ_E_PLUGINNOTCREATED && hr != YQ_S_PLUGINNOSTATE)
            return hr;
        // A plug-in that does not load is left out of the chain; one that
        // did not take its preset stays.  Both are reported by name and
        // track number.
        char format[512], line[1024];
        project::loadText(hr == YQ_E_PLUGINNOTCREATED ? IDS_PROJ_PLUGINMISSING : IDS_PROJ_PRESETMISSING, format,
                       sizeof(format));
        // Cutting the name keeps the message inside line: at most 511 characters of format, 160 of
        // name and a few digits, against 1024.
        name[160] = 0;
        YqPrintF(line, format, name, (int)(findPtr(doc_->hTracks, track) + 1));
        addDetail(ctx_.job, hr, line);
        return S_OK;
    }

    HRESULT track(const Chunk& list)
    {
        YQTRACK* t = nullptr;
        // The record comes first because the track's media type decides which of the lists below
        // apply; audio lists on a video track, and the reverse, are passed over.
        HRESULT hr = first(list, kTrackRecord, [&] { return ProjStream_ReadTrack(doc_, FALSE, -1, s_, FALSE, &t); });
        if (hr != S_OK || !t)
            return hr;
        // Done before the walk, so it also takes place when the file has no chain list for the
        // track.
        if (t->eMediaType == YQMT_AUDIO) {
            // The file's chain list is the track's whole chain.
            TrackChain_FreeChain(t);
            TrackChain_EnsureChain(t);
        }
        Walker w(ctx_, list);
        Chunk m;
        while (w.next(&m)) {
            // As a list, this GUID holds the track's events. An event result of S_FALSE does not
            // end the loop, a failure does, and the check after the branches returns it.
            if (isList(m, kTrackRecord)) {
                Walker events(ctx_, m);
                Chunk ev;
                while (SUCCEEDED(hr) && events.next(&ev))
                    if (isList(ev, kEvent))
                        hr = event(ev, t);
            } else if (isList(m, kTrackEnvelopes)) {
                hr = envelopes(m, &t->Envelopes, t);
            } else if (t->eMediaType == YQMT_AUDIO && isList(m, kAudioPart)) {
                hr = members(m, kAudioRecord, [&](const Chunk&) { return ProjStream_ReadTrackAudio(t, s_, FALSE); });
            } else if (t->eMediaType == YQMT_AUDIO && isList(m, kChain)) {
                hr = members(m, kChainEntry, [&](const Chunk&) { return chainEntry(t); });
            } else if (t->eMediaType == YQMT_VIDEO && isList(m, kVideoPart)) {
                hr = members(m, kVideoRecord, [&](const Chunk&) { return ProjStream_ReadTrackVideo(t, s_, FALSE); });
            } else if (t->eMediaType == YQMT_VIDEO && (isList(m, kTrackFx1) || isList(m, kTrackFx2))) {
                // The two effect lists share one record format, so the list type alone tells them
                // apart. The saver writes hEffects[0] as kTrackFx1 and hEffects[1] as kTrackFx2.
                const LONG kind = isList(m, kTrackFx2) ? YQKIND_VIDEOFX2 : YQKIND_VIDEOFX;
                hr = members(m, kVideoFx, [&](const Chunk&) { return ProjStream_ReadVideoFx(t, kind, s_, FALSE); });
            } else if (t->eMediaType == YQMT_VIDEO && isList(m, kTrackPanCrop)) {
                hr = members(m, kPanCrop, [&](const Chunk&) { return VideoMotion_Read(s_, FALSE, &t->Video.PanCrop, t); });
            }
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    // Reads one media record, finds its file and adds it to the pool. The ordinal is the pool
    // index the entry must get, and missing is set when the media could not be brought online.
    HRESULT mediaRecord(LONG ordinal, const std::string& oldBase, const std::string& newBase, bool* missing)
    {
        // Two record lengths are accepted, and cb tells which one was read.
        static const DWORD kLengths[] = {sizeof(MediaRecord), sizeof(MediaRecordOld)};
        MediaRecord r{};
        DWORD cb = 0;
        HRESULT hr = project::readRecord(s_, &r, kLengths, 2, &cb);
        if (FAILED(hr))
            return hr;
        // The older record was read into r as raw bytes. It is copied out before r is cleared, and
        // its path length alone is carried over; ntEdit is then not applied below.
        if (cb == sizeof(MediaRecordOld)) {
            MediaRecordOld old;
            memcpy(&old, &r, sizeof(old));
            r = MediaRecord{};
            r.cbPath = old.cbPath;
        }
        char path[MAX_PATH];
        hr = ProjStream_ReadText(s_, path, MAX_PATH, r.cbPath);
        if (FAILED(hr))
            return hr;
        if (!path[0])
            return YQ_E_READ;
        // With a job, the search starts from the path being opened; without one, from the path the
        // settings put in the document.
        const char* here = ctx_.job && ctx_.job->szPath[0] ? ctx_.job->szPath : doc_->szFilePath;
        DWORD ignored = 0;
        // The check that the file found opens reads its last-write time for
        // the media's open as well.
        WriteTime written;
        project::locateMediaFile(here, path, oldBase.empty() ? nullptr : oldBase.c_str(),
                                 newBase.empty() ? nullptr : newBase.c_str(), nullptr, &ignored, &written);
        // Every media record of the file gets its own pool entry, so that the
        // takes' save numbers keep addressing the right ones.
        YQMEDIA* same = nullptr;
        // The suffix makes the path unique, and its asterisk cannot occur in a Windows file name.
        // Number 26 gives "* [0000001a]", 12 characters, so the path is first cut to 260 - 1 - 12
        // = 247.
        if (MediaPool_FindByPath(doc_, path, &same) == S_OK) {
            char suffix[32];
            snprintf(suffix, sizeof(suffix), "* [%.8lx]", (unsigned long)nextDuplicateNumber());
            const size_t room = MAX_PATH - 1 - strlen(suffix);
            if (strlen(path) > room)
                path[room] = 0;
            strcat(path, suffix);
            // The time belonged to the path without the suffix, so it is cleared before the entry
            // is added.
            written = WriteTime{};
        }
        YQMEDIA* m = nullptr;
        hr = project::addMediaFile(doc_, path, nullptr, &m, written);
        if (FAILED(hr))
            return hr;
        // Takes address media by number. An entry at another index would shift the numbers after
        // it and link takes to the wrong files, so the open fails instead.
        if (!m || findPtr(doc_->hMediaPool, m) != ordinal)
            return YQ_E_READ;
        // Offline media is a success code: the entry stays in the pool to hold its number, and is
        // marked as reported while the job gets one flag for all of them.
        if (hr == YQ_S_MEDIAOFFLINE || !m->hStreams) {
            m->fdwMedia |= YQMF_REPORTED;
            *missing = true;
        }
        if (cb == sizeof(MediaRecord))
            m->ntEdit = r.ntEdit;
        return S_OK;
    }

    HRESULT mediaPool(const Chunk& list)
    {
        std::string oldBase, newBase;
        const char* opened = ctx_.job ? ctx_.job->szPath : "";
        // Bases are derived only when the project lies at another path than the one stored in it,
        // compared without case. Otherwise both stay empty and are passed on as null.
        if (opened[0] && storedPath_[0] && lstrcmpiA(storedPath_, opened) != 0)
            deriveBases(storedPath_, opened, &oldBase, &newBase);
        bool missing = false;
        // Counting starts at the pool's present size, so the check in mediaRecord also holds for a
        // pool that is not empty.
        LONG ordinal = count(doc_->hMediaPool);
        HRESULT hr = members(list, kMedia, [&](const Chunk&) { return mediaRecord(ordinal++, oldBase, newBase, &missing); });
        if (missing && ctx_.job)
            ctx_.job->fMediaMissing = TRUE;
        return hr;
    }

    HRESULT cart()
    {
        tVEREZ_CHUNK* read = nullptr;
        BOOL got = FALSE;
        // Create hands back a block that is freed at the end of this method. A failure, or no
        // chunk, leaves the document's present cart block as it was.
        HRESULT hr = tVEREZ_CHUNK::Create(s_, 0, &read, &got);
        if (FAILED(hr) || !read)
            return hr;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, YQCART_BYTES);
        void* p = block ? GlobalLock(block) : nullptr;
        if (p) {
            memcpy(p, read, YQCART_BYTES);
            GlobalUnlock(block);
            // A later cart chunk replaces an earlier one, whose block must be freed first.
            if (doc_->pCartInfo)
                GlobalFree(doc_->pCartInfo);
            doc_->pCartInfo = block;
            doc_->fCartInfo = 1;
        } else if (block) {
            GlobalFree(block);
        }
        GlobalFree(read);
        // After the unlock p is no longer dereferenced; it just tells whether the copy was made.
        return p ? S_OK : E_OUTOFMEMORY;
    }

    // Picks the reader by the list's type. An unknown type falls through to S_OK, so the open goes
    // on past it.
    HRESULT topList(const Chunk& c)
    {
        if (IsEqualGUID(c.type, kProjectFx))
            return members(c, kVideoFx, [&](const Chunk&) { return VideoFx_Create(s_, FALSE, &doc_->hVideoFilterCache); });
        if (IsEqualGUID(c.type, kSummaryList))
            return members(c, kSummary, [&](const Chunk&) { return _summarylisttag::Create(s_, 0, &doc_->Summary); });
        if (IsEqualGUID(c.type, kMarkers) || IsEqualGUID(c.type, kCommands) || IsEqualGUID(c.type, kKeyFrames)) {
            // Markers, commands and key frames share one record format; the list type chooses the
            // document list they go into.
            HYQLIST list = IsEqualGUID(c.type, kMarkers)    ? doc_->hMarkers
                           : IsEqualGUID(c.type, kCommands) ? doc_->hCommands
                                                            : doc_->hKeyFrames;
            return members(c, kMarker, [&](const Chunk&) {
                LONG at = -1;
                return _yqmarker::Create(s_, 0, list, &at);
            });
        }
        if (IsEqualGUID(c.type, kCartList))
            return members(c, kCart, [&](const Chunk&) { return cart(); });
        if (IsEqualGUID(c.type, kMixer))
            return readMixerList(ctx_, c);
        if (IsEqualGUID(c.type, kMediaPool))
            return mediaPool(c);
        if (IsEqualGUID(c.type, kGroups))
            return members(c, kGroup, [&](const Chunk&) { return ProjStream_ReadGroup(doc_, -1, s_, FALSE, nullptr); });
        if (IsEqualGUID(c.type, kTracks)) {
            // The members here are lists themselves, which members() would pass over, so this list
            // gets a walk of its own.
            Walker w(ctx_, c);
            Chunk t;
            while (w.next(&t)) {
                if (!isList(t, kTrack))
                    continue;
                HRESULT hr = track(t);
                if (FAILED(hr))
                    return hr;
            }
        }
        return S_OK;
    }

    // Must be called after the settings are read and before the media pool list, which compares
    // this path with the opened one.
    void setStoredPath(LPCSTR path) { lstrcpynA(storedPath_, path, MAX_PATH); }

private:
    // Reads the first chunk of the id among the list's members: S_OK, the
    // reader's failure, or YQ_E_READ when the list has none (S_FALSE when
    // the list ended early: the damage is already noted).
    template <typename F> HRESULT first(const Chunk& list, const GUID& id, F&& f)
    {
        Walker w(ctx_, list);
        Chunk m;
        while (w.next(&m))
            if (is(m, id))
                return record(m, f);
        // The flag covers the whole open so far, so a record missing after damage noted elsewhere
        // gives S_FALSE too.
        return ctx_.damaged ? S_FALSE : YQ_E_READ;
    }

    OpenContext& ctx_;
    YQPROJECT* doc_;
    IStream* s_;
    char storedPath_[MAX_PATH] = "";
};

}  // namespace

// Rewinds the handle itself, so it may be called at any file position. The size is the one the
// header states, and is 0 whenever the answer is FALSE.
BOOL ProjFile_IsProjectFile(HANDLE file, ULONGLONG* size)
{
    if (size)
        *size = 0;
    if (!file || file == INVALID_HANDLE_VALUE)
        return FALSE;
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN))
        return FALSE;
    GUID form{};
    ULONGLONG content = 0;
    if (riff64_ReadFileID(file, &content, &form) != S_OK || !IsEqualGUID(form, kForm))
        return FALSE;
    if (size)
        *size = content;
    return TRUE;
}

// Reads into a document the caller owns. On failure that document may be partly filled, and the
// caller has to discard it, as ProjFile_OpenPath does.
HRESULT ProjFile_Open(HANDLE file, IStream* stream, YQPROJECT* doc, DWORD reserved, YQPROJFILEJOB* job)
{
    (void)reserved;
    if (!doc || !stream)
        return E_INVALIDARG;
    ULONGLONG content = 0;
    if (!ProjFile_IsProjectFile(file, &content))
        return YQ_E_READ;
    progress(job, 0);
    LARGE_INTEGER fileSize{};
    if (!GetFileSizeEx(file, &fileSize))
        return YQ_E_READ;
    const ULONGLONG size = (ULONGLONG)fileSize.QuadPart;
    OpenContext ctx{file, stream, doc, job};
    // The open only reads: its records come through the stream's read
    // cache (a project of 100,000 events holds millions of small reads).
    struct ReadCache {
        // Ties the cache to the scope, so that each return below turns it off. Copying is deleted
        // because a copy's destructor would turn it off early.
        IStream* s;
        explicit ReadCache(IStream* stream) : s(stream) { FileStream_SetReadCache(s, TRUE); }
        ~ReadCache() { FileStream_SetReadCache(s, FALSE); }
        ReadCache(const ReadCache&) = delete;
        ReadCache& operator=(const ReadCache&) = delete;
    } cache(stream);
    // The header's size bounds the walk; a file shorter than it says ends early.
    const ULONGLONG start = 40;
    // With 1000 bytes stated, a file of 1040 ends at 1040 and is whole; one of 900 ends at 900,
    // short of 1040, and is noted as damaged.
    ULONGLONG end = content <= size - start ? start + content : size;
    if (end < start + content)
        ctx.damaged = true;
    Reader reader(ctx);
    Exclusive lock(doc);

    // The settings come first: the media records are relinked against the path they hold.
    HRESULT hr = YQ_E_NOTFOUND;
    {
        // A walk of its own that stops at the first settings chunk. If none is found, the result
        // stays YQ_E_NOTFOUND and the file is not opened.
        Walker w(ctx, start, end);
        Chunk c;
        while (w.next(&c))
            if (is(c, kSettings)) {
                hr = reader.record(c, [&] { return ProjSettings_Read(doc, stream); });
                break;
            }
    }
    if (FAILED(hr))
        return hr;
    // Kept apart in the reader, since the document's own path is replaced by the opened one later.
    reader.setStoredPath(doc->szFilePath);
    Walker w(ctx, start, end);
    Chunk c;
    while (w.next(&c)) {
        // Chunks that are not lists, the settings among them, are passed over in this second walk.
        if (c.list && FAILED(hr = reader.topList(c)))
            return hr;
        if (cancelled(job))
            return YQ_E_CANCELLED;
        // The position counts from the start of the file: 512 of 2048 bytes shows 25.
        progress(job, size ? (LONG)(w.position() * 100 / size) : 100);
    }
    progress(job, 100);
    if (!ctx.damaged)
        return S_OK;
    // What was read stays open; the next save asks for a new name, so the
    // damaged file is not replaced by the part of it that could be read.
    char format[256], line[MAX_PATH + 256];
    loadText(IDS_PROJ_DAMAGED, format, sizeof(format));
    YqPrintF(line, format, job && job->szPath[0] ? job->szPath : doc->szFilePath);
    addDetail(job, YQ_S_PROJECTDAMAGED, line);
    if (job)
        job->fDamaged = TRUE;
    doc->fUntitled = 1;
    // A success code, so ProjFile_OpenPath hands the document out instead of destroying it.
    return YQ_S_PROJECTDAMAGED;
}

// Owns the handle, the stream and the document until the end; the document passes to the caller on
// success, and out stays null on failure.
HRESULT ProjFile_OpenPath(YQPROJFILEJOB* job, YQPROJECT** out)
{
    if (!out || !job)
        return E_INVALIDARG;
    *out = nullptr;
    // Sharing for reading alone makes the open fail while another program holds the file open for
    // writing.
    HANDLE file = CreateFileA(job->szPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return YQ_E_CANTOPEN;
    YQPROJECT* doc = Project_Create();
    IStream* stream = nullptr;
    HRESULT hr = doc ? FileStream_Init(&stream, file) : E_OUTOFMEMORY;
    if (SUCCEEDED(hr))
        hr = ProjFile_Open(file, stream, doc, 0, job);
    // The stream works on the handle, so it ends before the handle is closed.
    FileStream_Uninit(stream);
    CloseHandle(file);
    if (FAILED(hr)) {
        Project_Destroy(doc);
        return hr;
    }
    // The settings chunk put the path of the last save here. It is replaced after the read, as
    // relinking the media needed the stored one.
    lstrcpynA(doc->szFilePath, job->szPath, MAX_PATH);
    // A damaged project keeps the untitled mark that ProjFile_Open set.
    if (hr == S_OK)
        doc->fUntitled = 0;
    *out = doc;
    return hr;
}

// Frees the mixer results that were kept in the job. The handles and counts are reset, so a second
// call finds nothing to free.
void ProjFile_FreeJobResults(YQPROJFILEJOB* job)
{
    if (!job)
        return;
    if (job->hBusTable)
        GlobalFree(job->hBusTable);
    job->hBusTable = nullptr;
    job->cbBusTable = 0;
    if (job->hChains) {
        tASSIGNABLEFXRECORD* chains = static_cast<tASSIGNABLEFXRECORD*>(GlobalLock(job->hChains));
        // Stops at cChains, the records unpacked in full, not at the array's capacity. What the
        // records hold is freed before the array itself.
        for (LONG i = 0; chains && i < job->cChains; ++i)
            AssignableFx_FreeRecord(&chains[i]);
        GlobalUnlock(job->hChains);
        GlobalFree(job->hChains);
    }
    job->hChains = nullptr;
    job->cChains = 0;
}
