// projfilesave.cpp - saving the project file: the file's chunks and lists
// in their order, the media pool numbered by the takes that use it, and the
// save to a path through a temporary file that replaces the target only
// when the whole save succeeded.
#include <vector>
#include "projfileinternal.h"
#include "talun/mediapool.h"
#include "talun/viewservices.h"
#include "talunk/summary.h"
#include "yqfileio/markers.h"
#include "common/deadrunfiles.h"

using namespace project;

namespace {

// Writes a document as nested chunks and, for a save to a path, moves the finished file over the
// target. Both entry points go through save, which runs saveBody on a Saver; Saver's methods write
// the larger lists, and saveBody keeps their order and checks for cancelling between them. Media
// must be numbered, and copied if asked, before the pool is written, because the records hold the
// paths and their order gives the numbers. The list of replaced media paths is passed through all
// levels, so that a failure can put them back.
struct Saver {
    Out file;
    // The same stream as file.stream, kept for the persist calls that take the stream alone.
    IStream* s;
    YQPROJECT* doc;

    // Writes the list even when it is empty; callers check the list handle first.
    HRESULT fxList(const GUID& type, HYQLIST list)
    {
        return writeList(file, type, [&] {
            HRESULT hr = S_OK;
            for (LONG i = 0; SUCCEEDED(hr) && i < count(list); ++i)
                hr = writeChunk(file, kVideoFx, [&] { return VideoFx_Persist(at<void>(list, i), s, FALSE); });
            return hr;
        });
    }
    HRESULT panCrop(const GUID& type, YQPANCROP* block)
    {
        // Without keyframes no list is written, and the reader then finds nothing to apply.
        if (!VideoMotion_HasKeyframes(block))
            return S_OK;
        return writeList(file, type,
                         [&] { return writeChunk(file, kPanCrop, [&] { return VideoMotion_Write(block, s, FALSE); }); });
    }
    HRESULT envelopes(const GUID& type, tENVELOPESET* set)
    {
        // Envelopes of type 6 are not saved. If the set has no others the whole list is left out,
        // its set record included. This test and the one in the loop below must exclude the same
        // type.
        bool any = false;
        for (LONG i = 0; i < count(set->envelopes); ++i)
            any = any || at<tENVELOPE>(set->envelopes, i)->envType != 6;
        if (!any)
            return S_OK;
        return writeList(file, type, [&] {
            HRESULT hr = writeChunk(file, kEnvelopeSet, [&] { return EnvelopeSet_Persist(set, s, FALSE); });
            for (LONG i = 0; SUCCEEDED(hr) && i < count(set->envelopes); ++i) {
                tENVELOPE* e = at<tENVELOPE>(set->envelopes, i);
                if (e->envType != 6)
                    hr = writeChunk(file, kEnvelope, [&] { return Envelope_Persist(e, s); });
            }
            return hr;
        });
    }
    // Writes one event as a list: its record, the takes, the envelopes and, for video, the parts
    // that the reader accepts for video events alone.
    HRESULT event(YQTRACKEVENT* e)
    {
        return writeList(file, kEvent, [&] {
            HRESULT hr = writeChunk(file, kEventRecord, [&] { return Event_Persist(e, s, FALSE); });
            // The order of the takes is part of the data: the reader numbers them as they come to
            // find the active one.
            for (LONG i = 0; SUCCEEDED(hr) && i < Event_GetTakeCount(e); ++i)
                hr = writeChunk(file, kTake, [&] { return Take_PersistFileForm(Event_GetTake(e, i), s); });
            if (SUCCEEDED(hr))
                hr = envelopes(kEventEnvelopes, &e->Envelopes);
            if (SUCCEEDED(hr) && e->eMediaType == YQMT_VIDEO) {
                hr = writeList(file, kEventVideo, [&] {
                    return writeChunk(file, kEventVideoRecord, [&] { return EventVideo_Persist(e, s, FALSE); });
                });
                // A missing effect list writes nothing, while the video record above is written
                // for every video event.
                if (SUCCEEDED(hr) && e->Video.hEffects)
                    hr = fxList(kEventFx, e->Video.hEffects);
                if (SUCCEEDED(hr))
                    hr = panCrop(kEventPanCrop, &e->Video.PanCrop);
            }
            return hr;
        });
    }
    // Ruler is passed on to the track's record; the rest of the list is written alike for both
    // kinds of track.
    HRESULT track(YQTRACK* t, bool ruler)
    {
        return writeList(file, kTrack, [&] {
            HRESULT hr = writeChunk(file, kTrackRecord, [&] { return Track_Persist(t, s, FALSE, ruler); });
            // The events go into a list whose type is the record's own GUID; the reader tells the
            // two apart by the list flag. A track without events gets no such list.
            if (SUCCEEDED(hr) && count(t->hEvents) > 0)
                hr = writeList(file, kTrackRecord, [&] {
                    HRESULT r = S_OK;
                    for (LONG i = 0; SUCCEEDED(r) && i < count(t->hEvents); ++i)
                        r = event(at<YQTRACKEVENT>(t->hEvents, i));
                    return r;
                });
            if (SUCCEEDED(hr))
                hr = envelopes(kTrackEnvelopes, &t->Envelopes);
            if (SUCCEEDED(hr) && t->eMediaType == YQMT_AUDIO) {
                hr = writeList(file, kAudioPart, [&] {
                    return writeChunk(file, kAudioRecord, [&] { return TrackAudio_Persist(t, s, FALSE); });
                });
                if (SUCCEEDED(hr) && TrackChain_GetCount(t) > 0)
                    hr = writeList(file, kChain, [&] {
                        // The inner lambda keeps its own result, which writeList hands back to the
                        // outer one.
                        HRESULT r = S_OK;
                        for (LONG i = 0; SUCCEEDED(r) && i < TrackChain_GetCount(t); ++i)
                            r = writeChunk(file, kChainEntry,
                                           [&] { return ChainEntry_Persist(TrackChain_GetEntryRecord(t, i), s); });
                        return r;
                    });
            }
            if (SUCCEEDED(hr) && t->eMediaType == YQMT_VIDEO) {
                hr = writeList(file, kVideoPart, [&] {
                    return writeChunk(file, kVideoRecord, [&] { return TrackVideo_Persist(t, s, FALSE); });
                });
                if (SUCCEEDED(hr) && t->Video.hEffects[0])
                    hr = fxList(kTrackFx1, t->Video.hEffects[0]);
                // The two lists are independent: the second is written under its own type even
                // when the first is absent, so it returns to its own slot.
                if (SUCCEEDED(hr) && t->Video.hEffects[1])
                    hr = fxList(kTrackFx2, t->Video.hEffects[1]);
                if (SUCCEEDED(hr))
                    hr = panCrop(kTrackPanCrop, &t->Video.PanCrop);
            }
            return hr;
        });
    }
    // Serves markers, commands and key frames, which differ just in the list type. An empty list
    // is left out.
    HRESULT markers(const GUID& type, HYQLIST list)
    {
        if (count(list) == 0)
            return S_OK;
        return writeList(file, type, [&] {
            HRESULT hr = S_OK;
            for (LONG i = 0; SUCCEEDED(hr) && i < count(list); ++i)
                hr = writeChunk(file, kMarker, [&] { return at<_yqmarker>(list, i)->Persist(s, FALSE); });
            return hr;
        });
    }
    // Writes the records in save-number order, so that a record's position in the list is the
    // number by which the takes address it.
    HRESULT media(const std::vector<YQMEDIA*>& saved)
    {
        return writeList(file, kMediaPool, [&] {
            HRESULT hr = S_OK;
            for (size_t i = 0; SUCCEEDED(hr) && i < saved.size(); ++i) {
                YQMEDIA* m = saved[i];
                hr = writeChunk(file, kMedia, [&] {
                    MediaRecord r{};
                    r.cbRecord = sizeof(r);
                    r.ntEdit = m->ntEdit;
                    // The same byte count goes into the record and to the text writer, as the
                    // reader takes the path's length from the record.
                    r.cbPath = ProjStream_TextBytes(m->szFilePath);
                    ULONG put = 0;
                    HRESULT w = s->Write(&r, sizeof(r), &put);
                    // A write that succeeds but stores fewer bytes is a failure too.
                    if (SUCCEEDED(w) && put != sizeof(r))
                        w = YQ_E_WRITE;
                    return SUCCEEDED(w) ? ProjStream_WriteText(s, m->szFilePath, r.cbPath) : w;
                });
            }
            return hr;
        });
    }
};

// Numbers the media that takes use, in the order the tracks' events are
// walked (the ruler track's events last), and lists them by number.
std::vector<YQMEDIA*> numberMedia(YQPROJECT* doc)
{
    // Numbers of an earlier save are cleared, as -1 marks media not yet met in this walk.
    for (LONG i = 0; i < count(doc->hMediaPool); ++i)
        at<YQMEDIA>(doc->hMediaPool, i)->nSaveNumber = -1;
    std::vector<YQMEDIA*> saved;
    // The null test in the loop lets the walk be called for a project without a ruler track.
    auto walk = [&](YQTRACK* t) {
        for (LONG i = 0; t && i < count(t->hEvents); ++i) {
            YQTRACKEVENT* e = at<YQTRACKEVENT>(t->hEvents, i);
            for (LONG k = 0; k < Event_GetTakeCount(e); ++k) {
                YQMEDIA* m = Event_GetTake(e, k)->pMedia;
                // The first use gives the number: takes on A, B and A again give A 0 and B 1.
                // Media that no take uses are not listed and so not saved.
                if (m && m->nSaveNumber < 0) {
                    m->nSaveNumber = (LONG)saved.size();
                    saved.push_back(m);
                }
            }
        }
    };
    for (LONG i = 0; i < count(doc->hTracks); ++i)
        walk(at<YQTRACK>(doc->hTracks, i));
    // Every event of the ruler track is written, so each of its takes'
    // media gets its number (a take without one could not be read back).
    walk(doc->pVideoRuler);
    return saved;
}

void restorePaths(const std::vector<std::pair<YQMEDIA*, std::string>>& previous)
{
    // Goes backwards, so that media entered twice end with their earliest path: for "a" and then
    // "b", "b" is set first and "a" last.
    for (auto it = previous.rbegin(); it != previous.rend(); ++it)
        Media_SetPath(it->first, it->second.c_str());
}

// Writes the whole file content in order. It undoes nothing itself: a failure or a cancel is
// returned, and save restores the media paths.
HRESULT saveBody(Saver& w, YQPROJFILEJOB* job, std::vector<std::pair<YQMEDIA*, std::string>>* copied)
{
    const Out& file = w.file;
    YQPROJECT* doc = w.doc;
    // Copying media takes most of the time, so it gets the progress range from 4 to 96 and the
    // other steps share what is left.
    const bool copy = job && job->fCopyMedia;
    // The size is still 0 here; it is completed once all chunks are written.
    if (FAILED(riff64_WriteFileID(file.file, kForm, 0)))
        return YQ_E_WRITE;
    // The chunks go through the stream's write cache: one write to the
    // file a megabyte, where a project of 100,000 events made millions of
    // small writes and seeks.  It ends before the file's own size is
    // stored, which the kernel's call writes on the file.
    struct WriteCache {
        IStream* s;
        bool on;
        // If the cache cannot be turned on, the save goes on without it and end() has nothing to
        // do.
        explicit WriteCache(IStream* stream) : s(stream), on(SUCCEEDED(FileStream_SetWriteCache(stream, TRUE))) {}
        // Called openly at the end of the save, so that a failure to write the cached bytes is
        // seen. The destructor covers the early returns, and clearing the flag keeps the two from
        // ending the cache twice.
        HRESULT end()
        {
            const HRESULT hr = on ? FileStream_SetWriteCache(s, FALSE) : S_OK;
            on = false;
            return hr;
        }
        ~WriteCache() { end(); }
        WriteCache(const WriteCache&) = delete;
        WriteCache& operator=(const WriteCache&) = delete;
    } cache(w.s);
    HRESULT hr = writeChunk(file, kSettings, [&] { return ProjSettings_Persist(doc, w.s); });
    if (FAILED(hr))
        return hr;

    if (cancelled(job))
        return YQ_E_CANCELLED;
    progress(job, copy ? 2 : 9);
    if (doc->hVideoFilterCache && FAILED(hr = w.fxList(kProjectFx, doc->hVideoFilterCache)))
        return hr;

    if (cancelled(job))
        return YQ_E_CANCELLED;
    progress(job, copy ? 4 : 18);
    std::vector<YQMEDIA*> saved = numberMedia(doc);
    // Must come before the pool is written, as the records take their paths from the media at that
    // moment.
    if (copy && FAILED(hr = copyMediaIntoFolder(doc, job, copied)))
        return hr;
    if (!saved.empty() && FAILED(hr = w.media(saved)))
        return hr;

    if (cancelled(job))
        return YQ_E_CANCELLED;
    progress(job, copy ? 96 : 27);
    if (count(doc->hGroups) > 0) {
        hr = writeList(file, kGroups, [&] {
            HRESULT r = S_OK;
            for (LONG i = 0; SUCCEEDED(r) && i < count(doc->hGroups); ++i)
                r = writeChunk(file, kGroup,
                               [&] { return Group_Persist(doc, at<YQEVENTGROUP>(doc->hGroups, i), w.s, FALSE); });
            return r;
        });
        if (FAILED(hr))
            return hr;
    }

    if (cancelled(job))
        return YQ_E_CANCELLED;
    // When copying, the progress already stands at 96; reporting 36 here would move it back.
    if (!copy)
        progress(job, 36);
    YQTRACK* ruler = doc->pVideoRuler;
    // Events on the ruler track are enough to need the list, even in a project with no other
    // track.
    if (count(doc->hTracks) > 0 || (ruler && count(ruler->hEvents) > 0)) {
        hr = writeList(file, kTracks, [&] {
            HRESULT r = S_OK;
            for (LONG i = 0; SUCCEEDED(r) && i < count(doc->hTracks); ++i)
                r = w.track(at<YQTRACK>(doc->hTracks, i), false);
            // The ruler comes last, and it is written even without events when the list exists for
            // other tracks.
            if (SUCCEEDED(r) && ruler)
                r = w.track(ruler, true);
            return r;
        });
        if (FAILED(hr))
            return hr;
    }

    if (cancelled(job))
        return YQ_E_CANCELLED;
    progress(job, copy ? 97 : 45);
    if (doc->Summary.count > 0) {
        hr = writeList(file, kSummaryList,
                       [&] { return writeChunk(file, kSummary, [&] { return doc->Summary.Persist(w.s, FALSE); }); });
        if (FAILED(hr))
            return hr;
    }
    // Both the flag and the block are needed; a block without the flag is not saved.
    if (doc->fCartInfo && doc->pCartInfo) {
        hr = writeList(file, kCartList, [&] {
            return writeChunk(file, kCart, [&] {
                tVEREZ_CHUNK* cart = static_cast<tVEREZ_CHUNK*>(GlobalLock(doc->pCartInfo));
                HRESULT r = cart ? cart->Persist(w.s, 0) : E_OUTOFMEMORY;
                GlobalUnlock(doc->pCartInfo);
                return r;
            });
        });
        if (FAILED(hr))
            return hr;
    }

    if (cancelled(job))
        return YQ_E_CANCELLED;
    if (!copy)
        progress(job, 54);
    if (FAILED(hr = w.markers(kMarkers, doc->hMarkers)))
        return hr;
    if (!copy)
        progress(job, 63);
    if (FAILED(hr = w.markers(kCommands, doc->hCommands)))
        return hr;
    if (!copy)
        progress(job, 72);
    if (FAILED(hr = w.markers(kKeyFrames, doc->hKeyFrames)))
        return hr;

    if (cancelled(job))
        return YQ_E_CANCELLED;
    progress(job, copy ? 98 : 81);
    if (FAILED(hr = writeMixerList(file, doc)))
        return hr;

    if (cancelled(job))
        return YQ_E_CANCELLED;
    progress(job, copy ? 99 : 90);
    // The order matters: the cached chunks must be in the file before its size is completed
    // through the handle. If ending the cache fails, the size is not stored.
    if (FAILED(cache.end()) || FAILED(riff64_CompleteChunk(file.file, 0)))
        return YQ_E_WRITE;
    // Even now a cancel counts as a failure, so ProjFile_SaveAs discards the finished temporary
    // file and the target stays.
    if (cancelled(job))
        return YQ_E_CANCELLED;
    progress(job, 100);
    return S_OK;
}

// The system's error of the call that just failed as the result, so that its
// text is the reason shown; the fallback when the system gave none.
HRESULT systemFailure(HRESULT fallback)
{
    // Has to run directly after the failed call, since another system call in between could change
    // the error.
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : fallback;
}

// A new file "~name.n.tmp" in the folder, open for writing.
HANDLE createTemporary(const std::string& folder, const char* name, std::string* path)
{
    const DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            SetLastError(ERROR_PATH_NOT_FOUND);  // it is the folder that is missing
        return INVALID_HANDLE_VALUE;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_DIRECTORY);
        return INVALID_HANDLE_VALUE;
    }
    // For a target "song.x" in process 1234 the first try is "~song.x.1234-0.tmp", then "-1", up
    // to 100 names. The process number keeps two running programs from meeting on one name.
    for (int n = 0; n < 100; ++n) {
        *path = folder + "~" + name + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n) + ".tmp";
        // MAX_PATH counts the terminator, so a path of that length is already too long.
        if (path->size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        // CREATE_NEW refuses an existing file rather than emptying it, and the share mode of 0
        // keeps others out while the save is written.
        HANDLE h = CreateFileA(path->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        // Just a name already taken is worth another try. Other errors return at once, with the
        // system's error still set for systemFailure.
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return h;
    }
    return INVALID_HANDLE_VALUE;
}

HRESULT save(HANDLE file, IStream* stream, YQPROJECT* doc, LONG mode, YQPROJFILEJOB* job,
             std::vector<std::pair<YQMEDIA*, std::string>>* copied)
{
    if (!doc || !stream || !file || file == INVALID_HANDLE_VALUE)
        return E_INVALIDARG;
    progress(job, 0);
    if (mode < 0 || mode > 2)
        return E_INVALIDARG;
    Saver w{Out{file, stream}, stream, doc};
    HRESULT hr = saveBody(w, job, copied);
    // A save that did not complete leaves the media where they were.
    if (FAILED(hr)) {
        restorePaths(*copied);
        // Cleared so that ProjFile_SaveAs, which restores from the same list when anything fails,
        // does not do it a second time.
        copied->clear();
    }
    return hr;
}

}  // namespace

// Saves to a handle and stream that stay the caller's. After success the media keep their copied
// paths; after a failure save has already put the old ones back.
HRESULT ProjFile_Save(HANDLE file, IStream* stream, YQPROJECT* doc, LONG mode, YQPROJFILEJOB* job)
{
    std::vector<std::pair<YQMEDIA*, std::string>> copied;
    return save(file, stream, doc, mode, job, &copied);
}

// Saves to a path. The document's path changes before the save, because the settings are written
// from it, and is put back on any failure after that point.
HRESULT ProjFile_SaveAs(YQPROJECT* doc, LPCSTR path, LONG mode, YQPROJFILEJOB* job)
{
    if (!doc || !path || !*path)
        return E_INVALIDARG;
    char full[MAX_PATH];
    // For a buffer that is too small the call returns the size needed, so a result of MAX_PATH or
    // more is a failure as well as 0.
    DWORD n = GetFullPathNameA(path, MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH)
        return YQ_E_CANTCREATE;
    // The temporary file lies in the target's folder, so that replacing
    // the target is a rename on the same volume.
    const std::string folder = folderOf(full);
    // What saves and renders of runs killed since left in the folder goes.
    talun::removeDeadRunFiles(folder);
    std::string temp;
    // A target marked read-only is not replaced, as the system would refuse
    // to; what the system says of a failure is the reason given.
    const DWORD target = GetFileAttributesA(full);
    // A missing target reads as INVALID_FILE_ATTRIBUTES, which has every bit set and would pass
    // for read-only without the first test.
    if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_READONLY))
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    // The folder string keeps its trailing separator: what follows it in the full path is the bare
    // file name, and the temporary name is appended to it directly.
    HANDLE file = createTemporary(folder, full + folder.size(), &temp);
    if (file == INVALID_HANDLE_VALUE)
        return systemFailure(YQ_E_CANTCREATE);
    char oldPath[MAX_PATH];
    lstrcpynA(oldPath, doc->szFilePath, MAX_PATH);
    lstrcpynA(doc->szFilePath, full, MAX_PATH);  // the settings chunk holds the new path
    IStream* stream = nullptr;
    std::vector<std::pair<YQMEDIA*, std::string>> copied;
    HRESULT hr = FileStream_Init(&stream, file);
    if (SUCCEEDED(hr))
        hr = save(file, stream, doc, mode, job, &copied);
    FileStream_Uninit(stream);
    // Flushed before the rename, so that the old file is not replaced while the new content is
    // still in the system's cache.
    if (SUCCEEDED(hr) && !FlushFileBuffers(file))
        hr = YQ_E_WRITE;
    // The handle shares nothing, so the rename would be refused while it is open.
    CloseHandle(file);
    if (SUCCEEDED(hr) && !MoveFileExA(temp.c_str(), full, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        hr = systemFailure(YQ_E_CANTCREATE);
    if (FAILED(hr)) {
        DeleteFileA(temp.c_str());
        // Needed for a failed flush or rename, where save had succeeded and left the list filled.
        restorePaths(copied);
        lstrcpynA(doc->szFilePath, oldPath, MAX_PATH);
        return hr;
    }
    // Reached after the target has been replaced, so the title and the published path change for a
    // completed save alone.
    doc->fUntitled = 0;
    refresh(doc, YQPR_TITLE);
    Project_PublishFilePath(doc);
    return hr;
}
