// recordtrack.cpp - the record states of the audio tracks and what the
// record callback and the transport wrapper hand to them: the port in use,
// the port's format, the input buffers and the flush at a stop, the opening
// of the take files before recording and their close after it.
#include <windows.h>
#include <shlobj.h>
#include <new>
#include <string.h>
#include <vector>
#include <map>
#include "recordinternal.h"
#include "playprefs.h"
#include "talun/engine.h"
#include "talun/mediapool.h"
#include "talun/playengine.h"
#include "talun/project.h"
#include "talun/viewservices.h"
#include "talun/envelope.h"
#include "talunk/audioformat.h"
#include "transportinternal.h"

namespace playback {

namespace {

// Every record state, for the worker's walk by port.
std::vector<RecordFile*>& states()
{
    static std::vector<RecordFile*> all;
    return all;
}

// The last format each port reported, for the tracks armed afterwards.
std::map<LONG, WAVEFORMATEX>& formats()
{
    static std::map<LONG, WAVEFORMATEX> all;
    return all;
}

volatile LONG g_takesGrown = 0;

bool isAudio(YQTRACK* track) { return track && track->dwTag == YQTAG_TRACK && track->eMediaType == YQMT_AUDIO; }

std::vector<YQTRACK*> audioTracks(YQPROJECT* project)
{
    std::vector<YQTRACK*> out;
    HYQLIST tracks = project ? Project_GetTrackList(project) : nullptr;
    for (LONG i = 0; tracks && i < tracks->count; ++i) {
        YQTRACK* t = reinterpret_cast<YQTRACK**>(tracks->storage)[i];
        if (isAudio(t))
            out.push_back(t);
    }
    return out;
}

YQMEDIASTREAM* audioStream(YQMEDIA* media) { return media ? Media_FindStream(media, YQMT_AUDIO) : nullptr; }

// The take's audio stream takes the live peak object in place of peaks of its own.
void attachLivePeaks(RecordFile& rf)
{
    YQMEDIASTREAM* s = audioStream(rf.media);
    if (!s || s->Audio.pPeakJob)
        return;
    IAudioPeak* live = createLivePeaks(&rf);
    if (!live)
        return;
    if (s->Audio.pPeaks)
        s->Audio.pPeaks->Release();
    s->Audio.pPeaks = live;
    live->AddRef();
    rf.live = live;
}

// The stream loses the live peak object.
void releaseLivePeaks(RecordFile& rf)
{
    if (!rf.live)
        return;
    detachLivePeaks(rf.live);
    YQMEDIASTREAM* s = audioStream(rf.media);
    if (s && s->Audio.pPeaks == rf.live) {
        s->Audio.pPeaks = nullptr;
        rf.live->Release();
    }
    rf.live->Release();
    rf.live = nullptr;
}

void setStreamFormat(RecordFile& rf)
{
    if (!rf.media || !rf.hasFormat)
        return;
    const WAVEFORMATEX take = takeFormat(rf);
    Media_SetAudioFormat(rf.media, &take);
}

// Removes the take file of a state from the pool and the disk.
void dropTakeFile(YQPROJECT* project, RecordFile& rf)
{
    releaseLivePeaks(rf);
    if (rf.media)
        MediaPool_RemoveFile(project, rf.path);
    rf.media = nullptr;
    DeleteFileA(rf.path);
}

// Moves a kept take to the name the user gave it in the record folder,
// with its peak file; the old name stays when the move fails.
void renameTake(RecordFile& rf)
{
    char folder[MAX_PATH];
    lstrcpynA(folder, rf.path, MAX_PATH);
    char* slash = strrchr(folder, '\\');
    if (!slash)
        return;
    slash[1] = 0;
    char to[MAX_PATH];
    if (strlen(folder) + strlen(rf.newName) >= MAX_PATH)
        return;
    lstrcpyA(to, folder);
    lstrcatA(to, rf.newName);
    if (!MoveFileA(rf.path, to))
        return;
    char oldPeaks[MAX_PATH], newPeaks[MAX_PATH];
    lstrcpynA(oldPeaks, rf.path, MAX_PATH);
    lstrcpynA(newPeaks, to, MAX_PATH);
    char* a = strrchr(oldPeaks, '.');
    char* b = strrchr(newPeaks, '.');
    if (a && b && (b - newPeaks) + 5 < MAX_PATH) {
        lstrcpyA(a, ".yqk");
        lstrcpyA(b, ".yqk");
        MoveFileExA(oldPeaks, newPeaks, MOVEFILE_REPLACE_EXISTING);
    }
    lstrcpynA(rf.path, to, MAX_PATH);
    if (rf.media)
        Media_SetPath(rf.media, to);
}

// The input format without extra bytes: an extensible format becomes its
// sub-format's tag (a take header cannot carry the tag 0xFFFE without its
// extension), and the mixer's own PCM tag 0xFE00 plain PCM.
WAVEFORMATEX plainFormat(const WAVEFORMATEX* format)
{
    WAVEFORMATEX f = *format;
    if (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        WORD tag = WAVE_FORMAT_PCM;
        if (format->cbSize >= 22) {
            const WAVEFORMATEXTENSIBLE* x = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
            tag = (WORD)x->SubFormat.Data1;
        }
        f.wFormatTag = tag;
    } else if (f.wFormatTag == 0xFE00) {
        f.wFormatTag = WAVE_FORMAT_PCM;
    }
    f.cbSize = 0;
    return f;
}

// Stereo PCM at the project's rate and bits.
WAVEFORMATEX projectFormat(YQPROJECT* project)
{
    YQAUDIOSETTINGS a{};
    Project_GetAudioSettings(project, &a);
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = a.nSampleRate >= 2000 && a.nSampleRate <= 192000 ? a.nSampleRate : 44100;
    f.wBitsPerSample = (WORD)(a.nBitsPerSample == 8 || a.nBitsPerSample == 24 || a.nBitsPerSample == 32
                                  ? a.nBitsPerSample
                                  : 16);
    f.nBlockAlign = (WORD)(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

}  // namespace

talun::CriticalSection& recordLock()
{
    static talun::CriticalSection cs;
    return cs;
}

RecordFile* stateOf(YQTRACK* track)
{
    return isAudio(track) ? static_cast<RecordFile*>(track->Audio.pRecordState) : nullptr;
}

RecordFile* ensureState(YQTRACK* track)
{
    if (!isAudio(track))
        return nullptr;
    if (RecordFile* rf = stateOf(track))
        return rf;
    RecordFile* rf = new (std::nothrow) RecordFile;
    if (!rf)
        return nullptr;
    rf->track = track;
    talun::Lock l(recordLock());
    WAVEFORMATEX f{};
    if (portFormat(track->Audio.ixIn, &f)) {
        rf->input = f;
        rf->hasFormat = true;
    }
    states().push_back(rf);
    track->Audio.pRecordState = rf;
    return rf;
}

bool portFormat(LONG port, WAVEFORMATEX* out)
{
    talun::Lock l(recordLock());
    auto it = formats().find(port);
    if (it == formats().end())
        return false;
    *out = it->second;
    return true;
}

}  // namespace playback

using namespace playback;

// ---- Arming and settings of a track ----

HRESULT RecordTrack_Arm(YQTRACK* track, BOOL fArm)
{
    if (!isAudio(track))
        return E_INVALIDARG;
    RecordFile* rf = fArm ? ensureState(track) : stateOf(track);
    if (!rf)
        return fArm ? E_OUTOFMEMORY : 1;
    if (rf->armed == (fArm != FALSE))
        return 1;
    talun::Lock l(recordLock());
    rf->armed = fArm != FALSE;
    return S_OK;
}

BOOL RecordTrack_IsArmed(YQTRACK* track)
{
    RecordFile* rf = stateOf(track);
    return rf && rf->armed;
}

HRESULT RecordTrack_SetChannelMode(YQTRACK* track, LONG mode)
{
    if (mode < YQRCM_INPUT || mode > YQRCM_MIX)
        return E_INVALIDARG;
    RecordFile* rf = ensureState(track);
    if (!rf)
        return E_INVALIDARG;
    talun::Lock l(recordLock());
    if (rf->open)
        return YQ_E_REFUSED;  // the take being recorded keeps its format
    rf->channelMode = mode;
    return S_OK;
}

LONG RecordTrack_GetChannelMode(YQTRACK* track)
{
    RecordFile* rf = stateOf(track);
    return rf ? rf->channelMode : YQRCM_INPUT;
}

HRESULT RecordTrack_SetTakePerPass(YQTRACK* track, BOOL fOn)
{
    RecordFile* rf = ensureState(track);
    if (!rf)
        return E_INVALIDARG;
    rf->takePerPass = fOn != FALSE;
    return S_OK;
}

void RecordTrack_ReleaseEvents(YQTRACK* track)
{
    RecordFile* rf = stateOf(track);
    if (!rf)
        return;
    talun::Lock l(recordLock());
    rf->growing = nullptr;
    rf->created = nullptr;
}

NANOTIME RecordTrack_AdoptRecordingEvent(YQTRACK* track, YQTRACKEVENT* event)
{
    RecordFile* rf = stateOf(track);
    if (!rf || !event)
        return -1;
    talun::Lock l(recordLock());
    if (!rf->open)
        return -1;
    // The stored event keeps only the low half of its state: the take it
    // plays tells the event being recorded as well.
    const bool playsTake = event->pActiveTake && rf->media && event->pActiveTake->pMedia == rf->media;
    if (!(event->fdwState & YQES_RECORDING) && !playsTake)
        return -1;
    Event_MarkStateBits(event, YQES_RECORDING, YQES_RECORDING);
    const WAVEFORMATEX take = takeFormat(*rf);
    const LONGLONG frames = takeFrames(*rf);
    const NANOTIME length =
        take.nSamplesPerSec ? (NANOTIME)((double)frames * YQ_NT_SECOND / take.nSamplesPerSec + 0.5) : 0;
    if (rf->growing || rf->rangeLength < 0)
        rf->growing = event;
    rf->created = event;
    event->ntLength = length > 0 ? length : event->ntLength;
    return length;
}

LPCSTR RecordTrack_GetFilePath(YQTRACK* track)
{
    RecordFile* rf = stateOf(track);
    return rf ? rf->path : "";
}

HRESULT RecordFile_FreeBuffers(YQTRACK* track)
{
    RecordFile* rf = stateOf(track);
    if (!rf)
        return S_FALSE;
    talun::Lock l(recordLock());
    if (rf->open || rf->closing)
        return YQ_E_REFUSED;
    return freeBuffers(*rf);
}

void RecordTrack_FreeState(YQTRACK* track)
{
    RecordFile* rf = stateOf(track);
    if (!rf)
        return;
    if (rf->open)
        RecordTrack_CloseFile(track);
    {
        talun::Lock l(recordLock());
        auto& all = states();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (*it == rf) {
                all.erase(it);
                break;
            }
        freeBuffers(*rf);
        track->Audio.pRecordState = nullptr;
    }
    if (rf->live) {
        detachLivePeaks(rf->live);
        rf->live->Release();
    }
    delete rf;
}

// ---- Take files ----

HRESULT RecordTrack_OpenFile(YQTRACK* track)
{
    RecordFile* rf = ensureState(track);
    if (!rf || !track->pProject)
        return E_INVALIDARG;
    YQPROJECT* project = track->pProject;
    if (rf->open)
        RecordTrack_CloseFile(track);
    {
        talun::Lock l(recordLock());
        // Before its port reported a format the take is in the project's
        // format; the port's format replaces it while the take is empty.
        if (!rf->hasFormat) {
            rf->input = projectFormat(project);
            rf->hasFormat = true;
        }
        if (!rf->buffers[0]) {
            HRESULT hr = allocBuffers(*rf);
            if (FAILED(hr))
                return hr;
        }
    }
    char path[MAX_PATH];
    HRESULT hr = makeTakeName(project->szRecordFolder, Track_GetDisplayName(track), path, MAX_PATH);
    if (FAILED(hr))
        return YQ_E_TAKEOPEN;
    const WAVEFORMATEX take = takeFormat(*rf);
    hr = createTakeFile(path, take);
    if (FAILED(hr))
        return hr;
    YQMEDIA* media = nullptr;
    hr = MediaPool_AddFile(project, path, "Record", &media);
    if (FAILED(hr) || !media) {
        DeleteFileA(path);
        return YQ_E_TAKEOPEN;
    }
    lstrcpynA(rf->path, path, MAX_PATH);
    rf->media = media;
    rf->newName[0] = 0;
    rf->discard = false;
    setStreamFormat(*rf);
    attachLivePeaks(*rf);
    media->fdwMedia |= YQMF_RECORDING;
    Media_ReleaseReaders(media);
    {
        talun::Lock l(recordLock());
        hr = openForWriting(*rf);
        if (SUCCEEDED(hr))
            rf->open = true;
    }
    if (FAILED(hr)) {
        dropTakeFile(project, *rf);
        rf->path[0] = 0;
    }
    return hr;
}

// Closes the take file of the state and gives the media the final format;
// an empty take leaves no file and no media entry.
static HRESULT closeFile(YQPROJECT* project, RecordFile& rf)
{
    {
        talun::Lock l(recordLock());
        if (!rf.open)
            return S_FALSE;
        rf.open = false;
        rf.closing = true;
        rf.growing = nullptr;
    }
    HRESULT hr = closeTakeFile(rf);
    {
        talun::Lock l(recordLock());
        rf.closing = false;
    }
    if (hr == S_FALSE) {
        dropTakeFile(project, rf);
        rf.path[0] = 0;
        return S_FALSE;
    }
    setStreamFormat(rf);
    return hr;
}

HRESULT RecordTrack_CloseFile(YQTRACK* track)
{
    RecordFile* rf = stateOf(track);
    if (!rf)
        return S_FALSE;
    HRESULT hr = closeFile(track->pProject, *rf);
    if (hr != S_FALSE && rf->media) {
        releaseLivePeaks(*rf);
        rf->media->fdwMedia &= ~YQMF_RECORDING;
        Media_Reopen(rf->media);
    }
    talun::Lock l(recordLock());
    freeBuffers(*rf);
    return hr;
}

// ---- What the record callback hands over ----

BOOL RecordTrack_IsPortUsed(YQPROJECT* project, LONG port)
{
    for (YQTRACK* t : audioTracks(project))
        if (t->Audio.ixIn == port && RecordTrack_IsArmed(t))
            return TRUE;
    return FALSE;
}

void RecordTrack_SetFormat(LONG port, const WAVEFORMATEX* format)
{
    if (!format || !format->nBlockAlign || !format->nSamplesPerSec)
        return;
    WAVEFORMATEX f = plainFormat(format);
    talun::Lock l(recordLock());
    formats()[port] = f;
    for (RecordFile* rf : states()) {
        if (!rf->track || rf->track->Audio.ixIn != port || rf->closing)
            continue;
        const bool same = rf->hasFormat && memcmp(&rf->input, &f, sizeof(f)) == 0;
        if (same && rf->buffers[0])
            continue;
        if (rf->open && rf->received > (LONGLONG)kHeader) {
            // Frames of another format cannot join the take: it ends with
            // what it holds, and the recording reports the failure.
            flush(*rf);
            rf->failed = true;
            PlayEngine_SetRecordFailed();
            continue;
        }
        rf->input = f;
        rf->hasFormat = true;
        allocBuffers(*rf);
        // An empty take takes the format (its header and media stream get it when it closes).
        if (rf->open)
            YqAudioPeak_InitMinMaxArray(YqAudio_GetSampleType(&rf->input), takeFormat(*rf).nChannels, rf->minmax);
    }
}

void RecordTrack_Append(LONG port, const void* buffer, DWORD bytes, LONGLONG position)
{
    if (!buffer || !bytes)
        return;
    talun::Lock l(recordLock());
    for (RecordFile* rf : states()) {
        if (!rf->armed || !rf->track || rf->track->Audio.ixIn != port || (rf->track->fdwState & YQTS_DELETED))
            continue;
        if (rf->firstPosition < 0)
            rf->firstPosition = position;
        if (!rf->open)
            continue;
        // Input that does not match the take's header is not written into it.
        if (bytes % rf->input.nBlockAlign)
            continue;
        const LONGLONG before = rf->written;
        if (FAILED(append(*rf, static_cast<const BYTE*>(buffer), bytes)))
            PlayEngine_SetRecordFailed();
        else if (rf->growing && rf->written != before)
            InterlockedExchange(&g_takesGrown, 1);
    }
}

void RecordTrack_Flush(LONG port)
{
    talun::Lock l(recordLock());
    for (RecordFile* rf : states()) {
        if (!rf->armed || !rf->open || !rf->track || rf->track->Audio.ixIn != port)
            continue;
        if (rf->received <= (LONGLONG)kHeader)
            continue;
        if (FAILED(flush(*rf)))
            PlayEngine_SetRecordFailed();
    }
}

BOOL RecordFile_TakeGrownFlag(void) { return InterlockedExchange(&g_takesGrown, 0) != 0; }

// ---- Before and after recording ----

HRESULT RecordTrack_OpenAll(YQPROJECT* project, NANOTIME start, NANOTIME end, DWORD value)
{
    if (!project)
        return E_INVALIDARG;
    HRESULT result = S_OK;
    Project_Lock(project, TRUE);
    for (YQTRACK* t : audioTracks(project)) {
        RecordFile* rf = stateOf(t);
        if (!rf || !rf->armed)
            continue;
        {
            talun::Lock l(recordLock());
            rf->rangeStart = start;
            rf->rangeLength = end < 0 ? -1 : end - start;
            rf->rangeValue = value;
            rf->firstPosition = -1;
        }
        // A file made for another name of the track is replaced.
        const LPCSTR name = Track_GetDisplayName(t);
        if (rf->open && name && *name && !strstr(rf->path, name))
            RecordTrack_CloseFile(t);
        if (!rf->open) {
            HRESULT hr = RecordTrack_OpenFile(t);
            if (FAILED(hr)) {
                PlayEngine_SetRecordFailed();
                result = hr;
            }
        }
    }
    HRESULT hr = createTakeEvents(project);
    Project_Unlock(project, TRUE);
    return FAILED(result) ? result : hr;
}

HRESULT RecordTrack_CloseAll(YQPROJECT* project, BOOL fReopen, DWORD notice)
{
    if (!project)
        return E_INVALIDARG;
    std::vector<RecordFile*> recorded;
    Project_Lock(project, TRUE);
    HYQLIST pool = Project_GetMediaPool(project);
    for (LONG i = 0; pool && i < pool->count; ++i) {
        YQMEDIA* m = reinterpret_cast<YQMEDIA**>(pool->storage)[i];
        if (m)
            m->fdwMedia &= ~YQMF_RECORDED;
    }
    for (YQTRACK* t : audioTracks(project)) {
        RecordFile* rf = stateOf(t);
        if (rf && rf->armed && rf->open && rf->media) {
            rf->media->fdwMedia |= YQMF_RECORDED;
            recorded.push_back(rf);
        }
    }
    Project_Unlock(project, TRUE);
    if (!recorded.empty() && Prefs_Dword(YQPREF_POSTRECORDDIALOG, 1) && !notice &&
        !playback::g_chase)
        RecordedFiles_Show(MainFrame_GetWindow(), project);
    HRESULT result = S_OK;
    bool kept = false;
    Project_Lock(project, TRUE);
    for (RecordFile* rf : recorded) {
        if (!rf->takePerPass && rf->rangeLength > 0 && rf->input.nSamplesPerSec) {
            talun::Lock l(recordLock());
            const LONGLONG cap = playback::timeToFrames(rf->rangeLength, rf->input.nSamplesPerSec) *
                                     rf->input.nBlockAlign + kHeader;
            if (rf->received > cap)
                rf->received = cap;
        }
        HRESULT hr = closeFile(project, *rf);
        if (FAILED(hr))
            result = hr;
        if (hr == S_FALSE || !rf->media) {
            // Nothing was recorded: the take's events lose their marks.
            discardTake(project, *rf);
        } else if (rf->discard) {
            discardTake(project, *rf);
            char peaks[MAX_PATH];
            lstrcpynA(peaks, rf->path, MAX_PATH);
            char* dot = strrchr(peaks, '.');
            if (dot)
                lstrcpyA(dot, ".yqk");
            dropTakeFile(project, *rf);
            DeleteFileA(peaks);
            rf->path[0] = 0;
        } else {
            if (rf->newName[0])
                renameTake(*rf);
            if (TrimmerHistory_IsEligible(rf->media))
                TrimmerHistory_Add(project, rf->media->szFilePath, 0, 0, 0, 0, 0);
            hr = makeTakes(project, *rf, notice);
            if (FAILED(hr))
                result = hr;
            releaseLivePeaks(*rf);
            rf->media->fdwMedia &= ~YQMF_RECORDING;
            Media_Reopen(rf->media);
            kept = true;
        }
        if (fReopen && rf->armed) {
            HRESULT again = RecordTrack_OpenFile(rf->track);
            if (FAILED(again))
                PlayEngine_SetRecordFailed();
        }
    }
    if (project->pfdwRefresh)
        InterlockedAnd(reinterpret_cast<volatile LONG*>(project->pfdwRefresh), ~(LONG)YQPR_TAKESGROWN);
    Project_Unlock(project, TRUE);
    if (!recorded.empty())
        Timeline_OnEventSelectionChanged();
    // The folder's windows (the program's explorer among them) show the new files.
    if (kept)
        SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, project->szRecordFolder, nullptr);
    return result;
}
