// mediapool.cpp - the document's list of media records: adding a file once
// (paths compared ignoring case), finding, removing, counting uses, peaks
// of the whole pool and the test for files that changed on disk.
#include "mediainternal.h"
#include "common/pathtext.h"
#include "talun/diskreader.h"
#include "talun/engine.h"
#include "talun/envelope.h"
#include "talun/viewservices.h"

using namespace project;

namespace {

// A null document stands for the current project. There may be none, so callers test the result
// before use.
YQPROJECT* resolve(YQPROJECT* doc) { return doc ? doc : App_GetCurrentProject(); }

YQMEDIA* mediaAt(YQPROJECT* doc, LONG i) { return at<YQMEDIA>(doc->hMediaPool, i); }

// Removes the record at the index from the pool (exclusive lock held).
HRESULT removeAt(YQPROJECT* doc, LONG index, BOOL fFree)
{
    // An empty slot gives E_FAIL and stays in the list. Callers skip the result and go on.
    YQMEDIA* m = mediaAt(doc, index);
    if (!m)
        return E_FAIL;
    // Peaks go first: a build may still be reading through the audio that the next call closes.
    Media_DiscardPeaks(m, FALSE);
    Media_CloseAudio(m);
    HRESULT hr = deleteAt(doc->hMediaPool, index);
    // With fFree FALSE the record is only taken off the list, and the caller then owns it.
    if (fFree)
        Media_Free(m);
    return hr;
}

// Calls f once for each take that exists, so an event without takes is never seen and a media used
// by several takes is met several times. A null track is accepted, which lets callers pass
// optional or empty slots unchecked.
template <typename F> void forTakes(YQTRACK* track, F f)
{
    if (!track)
        return;
    for (LONG e = 0; e < count(track->hEvents); ++e) {
        YQTRACKEVENT* ev = at<YQTRACKEVENT>(track->hEvents, e);
        if (!ev)
            continue;
        const LONG takes = Event_GetTakeCount(ev);
        for (LONG t = 0; t < takes; ++t) {
            YQREGION* take = Event_GetTake(ev, t);
            if (take)
                f(ev, take);
        }
    }
}

// Counts takes, not events: one event with three takes of the same media adds 3.
void countTrack(YQTRACK* track)
{
    forTakes(track, [](YQTRACKEVENT*, YQREGION* take) {
        if (take->pMedia)
            ++take->pMedia->cUses;
    });
}

}  // namespace

// Not found is 1, also a success code, so callers must compare with S_OK rather than use
// SUCCEEDED. The record handed out still belongs to the pool.
HRESULT MediaPool_FindByPath(YQPROJECT* doc, LPCSTR path, YQMEDIA** out)
{
    if (out)
        *out = nullptr;
    doc = resolve(doc);
    if (!doc || !path)
        return E_INVALIDARG;
    // addMediaFile calls this with the exclusive lock already held, so a shared lock must be
    // allowed inside it on the same thread.
    Shared lock(doc);
    for (LONG i = 0; i < count(doc->hMediaPool); ++i) {
        YQMEDIA* m = mediaAt(doc, i);
        if (m && talun::SamePathText(m->szFilePath, path)) {
            if (out)
                *out = m;
            return S_OK;
        }
    }
    return 1;
}

HRESULT MediaPool_AddFile(YQPROJECT* doc, LPCSTR path, LPCSTR altText, YQMEDIA** out)
{
    return addMediaFile(doc, path, altText, out, WriteTime{});
}

// Gives 1 when the path was already in the pool and YQ_S_MEDIAOFFLINE when the record was added
// but its file did not open. Both are successes and both set out; real errors leave it null.
HRESULT project::addMediaFile(YQPROJECT* doc, LPCSTR path, LPCSTR altText, YQMEDIA** out, const WriteTime& written)
{
    if (out)
        *out = nullptr;
    doc = resolve(doc);
    if (!doc || !path || !*path)
        return E_INVALIDARG;
    YQMEDIA* media = nullptr;
    HRESULT hr;
    {
        // The search and the insert share one exclusive lock. With two locks, two callers could
        // both miss the path and add it twice.
        Exclusive lock(doc);
        if (MediaPool_FindByPath(doc, path, &media) == S_OK) {
            if (out)
                *out = media;
            return 1;
        }
        // Room for the text sits behind the record in the same block: "abc" adds 4 bytes with its
        // terminator, null adds none.
        const size_t alt = altText ? strlen(altText) + 1 : 0;
        media = static_cast<YQMEDIA*>(allocZero(sizeof(YQMEDIA) + alt));
        if (!media)
            return E_OUTOFMEMORY;
        media->dwTag = YQTAG_MEDIA;
        media->nSaveNumber = -1;
        // The insert comes before the file is opened, so a failure here has only the bare block to
        // free.
        hr = insertPtr(doc->hMediaPool, -1, media);
        if (FAILED(hr)) {
            free(media);
            return hr;
        }
        // A file that cannot be opened keeps its record, offline.
        HRESULT opened = openMedia(doc, path, altText, media, written);
        // The path is stored here so that MediaPool_CheckChangedFiles can look for the file again
        // later. The reason for the failure is not passed on.
        if (FAILED(opened)) {
            lstrcpynA(media->szFilePath, path, MAX_PATH);
            hr = YQ_S_MEDIAOFFLINE;
        }
        refresh(doc, YQPR_MEDIAPOOL);
    }
    // Reached only for a new record, after the pool lock is released: a path already in the pool
    // returned above.
    if (doc == App_GetCurrentProject() && TrimmerHistory_IsEligible(media))
        TrimmerHistory_Add(doc, media->szFilePath, 0, 0, 0, 0, 0);
    if (out)
        *out = media;
    return hr;
}

// Raises no refresh, unlike the other removals here, so the caller has to do it.
HRESULT MediaPool_RemoveAt(YQPROJECT* doc, LONG index, BOOL fFree)
{
    doc = resolve(doc);
    if (!doc)
        return E_FAIL;
    Exclusive lock(doc);
    return removeAt(doc, index, fFree);
}

HRESULT MediaPool_RemoveAll(YQPROJECT* doc)
{
    doc = resolve(doc);
    if (!doc)
        return E_FAIL;
    Exclusive lock(doc);
    // Goes backwards because each deletion moves the later entries down; counting up would skip
    // some.
    for (LONG i = count(doc->hMediaPool) - 1; i >= 0; --i)
        removeAt(doc, i, TRUE);
    Playback_DiskReaderCancelAll();
    refresh(doc, YQPR_MEDIAPOOL);
    return S_OK;
}

// Builds every count anew. For example, a held media with one peak job running and two takes ends
// at 1 + 1 + 2 = 4.
HRESULT MediaPool_CountUses(YQPROJECT* doc)
{
    doc = resolve(doc);
    if (!doc)
        return E_FAIL;
    Exclusive lock(doc);
    for (LONG i = 0; i < count(doc->hMediaPool); ++i) {
        YQMEDIA* m = mediaAt(doc, i);
        if (!m)
            continue;
        // This assignment also clears the old count, so the whole loop must finish before any take
        // is added.
        m->cUses = (m->fdwMedia & YQMF_HELD) ? 1 : 0;
        for (LONG s = 0; s < count(m->hStreams); ++s) {
            YQMEDIASTREAM* st = at<YQMEDIASTREAM>(m->hStreams, s);
            // A running build counts as a use, which keeps MediaPool_PurgeUnused from removing the
            // media under it.
            if (st && st->eType == YQMT_AUDIO && st->Audio.pPeakJob)
                ++m->cUses;
        }
    }
    for (LONG t = 0; t < count(doc->hTracks); ++t)
        countTrack(at<YQTRACK>(doc->hTracks, t));
    countTrack(doc->pVideoRuler);
    // Media used only by deleted tracks still count as used, so a purge leaves them in the pool.
    for (LONG t = 0; t < count(doc->hDeletedTracks); ++t)
        countTrack(at<YQTRACK>(doc->hDeletedTracks, t));
    // The media the preview plays.
    const tMIXUSERVALUE* user = Engine_GetUserValue();
    // The preview may play a media that is not in this document's pool; that one is left alone.
    if (user && user->pPreviewStream && user->pPreviewStream->pMedia &&
        findPtr(doc->hMediaPool, user->pPreviewStream->pMedia) >= 0)
        ++user->pPreviewStream->pMedia->cUses;
    return S_OK;
}

// Returns 1 with nothing touched while the pool is busy. The two keep arguments spare records that
// have no uses yet; either may be null.
HRESULT MediaPool_PurgeUnused(YQPROJECT* doc, YQMEDIA* keep1, YQMEDIA* keep2)
{
    if (MediaPool_IsBusy())
        return 1;
    doc = resolve(doc);
    if (!doc)
        return E_FAIL;
    Exclusive lock(doc);
    // Counted under the same exclusive lock as the removal, so no use can be added between the
    // two.
    MediaPool_CountUses(doc);
    bool removed = false;
    for (LONG i = count(doc->hMediaPool) - 1; i >= 0; --i) {
        YQMEDIA* m = mediaAt(doc, i);
        if (m && m->cUses == 0 && m != keep1 && m != keep2) {
            removeAt(doc, i, TRUE);
            removed = true;
        }
    }
    if (removed)
        refresh(doc, YQPR_MEDIAPOOL);
    return S_OK;
}

// Removes the record even when takes still use it: unlike the purge, it does not look at cUses. No
// match is still S_OK.
HRESULT MediaPool_RemoveFile(YQPROJECT* doc, LPCSTR path)
{
    if (MediaPool_IsBusy())
        return 1;
    doc = resolve(doc);
    if (!doc || !path)
        return E_INVALIDARG;
    Exclusive lock(doc);
    // Paths compare ignoring case, as the pool keeps them.
    for (LONG i = count(doc->hMediaPool) - 1; i >= 0; --i) {
        YQMEDIA* m = mediaAt(doc, i);
        if (m && talun::SamePathText(m->szFilePath, path))
            removeAt(doc, i, TRUE);
    }
    refresh(doc, YQPR_MEDIAPOOL);
    return S_OK;
}

// Lets MediaStream_CreatePeaks try again where it had given up, by clearing fNoPeaks. Existing
// peaks go only with fDiscard; without it they stay and no new build starts. A null media means
// the whole pool.
HRESULT MediaPool_ResetPeaks(YQPROJECT* doc, YQMEDIA* media, BOOL fDiscard)
{
    doc = resolve(doc);
    if (!doc)
        return E_FAIL;
    Exclusive lock(doc);
    for (LONG i = 0; i < count(doc->hMediaPool); ++i) {
        YQMEDIA* m = mediaAt(doc, i);
        if (!m || (media && m != media))
            continue;
        for (LONG s = 0; s < count(m->hStreams); ++s) {
            YQMEDIASTREAM* st = at<YQMEDIASTREAM>(m->hStreams, s);
            // A stream whose build is running is left as it is; the job's completion sets its
            // peaks or its flag.
            if (!st || st->eType != YQMT_AUDIO || st->Audio.pPeakJob)
                continue;
            if (fDiscard)
                releasePeaks(st);
            st->Audio.fNoPeaks = 0;
        }
    }
    refresh(doc, YQPR_PEAKS);
    return S_OK;
}

HRESULT MediaPool_ReleaseAllReaders(YQPROJECT* doc)
{
    doc = resolve(doc);
    if (!doc)
        return E_FAIL;
    {
        Exclusive lock(doc);
        for (LONG i = 0; i < count(doc->hMediaPool); ++i)
            Media_ReleaseReaders(mediaAt(doc, i));
    }
    Playback_DiskReaderCancelAll();
    return S_OK;
}

// One bad file does not stop the check. The result is the last failure met, or S_OK when there was
// none.
HRESULT MediaPool_CheckChangedFiles(YQPROJECT* doc)
{
    doc = resolve(doc);
    if (!doc)
        return E_FAIL;
    HRESULT result = S_OK;
    {
        Exclusive lock(doc);
        for (LONG i = count(doc->hMediaPool) - 1; i >= 0; --i) {
            YQMEDIA* m = mediaAt(doc, i);
            if (!m || (m->fdwMedia & YQMF_HELD))
                continue;
            FILETIME now{};
            HRESULT hr = lastWriteTime(m->szFilePath, &now);
            if (FAILED(hr)) {
                reportUnreadable(m, hr);
                result = hr;
                continue;
            }
            // Tests for any difference, not for a newer time: an older copy put in the file's
            // place counts as changed too.
            if (CompareFileTime(&now, &m->ftLastWrite) != 0) {
                // Readers opened before the change describe the old file.
                Media_DiscardPeaks(m, FALSE);
                Media_CloseAudio(m);
                // Stored before the reopen, so the same change is not found again at the next
                // check even if the reopen fails.
                m->ftLastWrite = now;
                refresh(doc, YQPR_PEAKS | YQPR_MEDIAPOOL);
            }
            // Also called when the time is unchanged.
            hr = reopen(m);
            if (FAILED(hr))
                result = hr;
        }
        // Every event's owner refreshes: its media may have changed.
        for (LONG t = 0; t < count(doc->hTracks); ++t) {
            YQTRACK* track = at<YQTRACK>(doc->hTracks, t);
            bool audio = false;
            forTakes(track, [&](YQTRACKEVENT* ev, YQREGION*) {
                if (ev->pExtension)
                    static_cast<YQEVENTEXTHEAD*>(ev->pExtension)->fdwFlags |= YQ_EVENTEXT_MEDIACHANGED;
                // Set by any take at all; the track's own type below decides whether it is flagged
                // as audio.
                audio = true;
            });
            if (audio && track->eMediaType == YQMT_AUDIO)
                flagTrack(track);
        }
    }
    // The message boxes come after the lock is released, so the pool is not held while the user
    // reads them.
    showReports();
    return result;
}
