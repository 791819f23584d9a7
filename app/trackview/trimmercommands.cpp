// trimmercommands.cpp - what the Trimmer does: the two tables it installs
// in its track view (the host table plays the shown file through the
// transport's preview port, the owner table takes the view's commands,
// tooltips and notices), its command handler, adding markers and regions
// and saving them into the file, and starting the sound editor on the
// file with the selection.  UI thread only; the transport wrapper runs the
// audio.
#include <windows.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include "talun/trimmer.h"
#include "talun/engine.h"
#include "talun/job.h"
#include "talun/mediapool.h"
#include "talun/viewservices.h"
#include "talunk/language.h"
#include "talunk/list.h"
#include "talunk/msgbox.h"
#include "talunk/paths.h"
#include "yqfileio/fileapi.h"
#include "yqfileio/filefilter.h"
#include "yqfileio/markers.h"

namespace {

// Turns commands, edit messages and play requests of one track view into work on the media file it
// shows. Calls arrive through two callback tables: one starts, stops and repositions a preview,
// the other hands commands to a single switch that calls the play, marker, copy and editor
// functions. These share the view's selection, loop and flags; a selection or loop may have a
// negative length, so its start and length are put in order before use. Times count 100 ns units,
// 1e7 to the second, and become sample frames only for the sound editor.
const UINT kPeaksBuilding = 41658;  // "Cannot save the file while peaks are being built. ..."
const UINT kNoEditor = 20726;       // "There is no sound editor specified in Preferences"
const UINT kEditorFailed = 20727;   // "The specified sound editor can not be opened\r\n%s\r\n"
const UINT kMarkerName = 20472;     // "Marker %u"
const UINT kRegionName = 20473;     // "Region %u"
const int kSaveContext = 23;

// ownerData is an untyped pointer, so the signature is compared before the result is handed out. A
// null view, a null owner and an owner with another signature all give null, which callers take as
// nothing to do.
tTRIMMER* trimmerOf(tTRACKVIEW* v)
{
    tTRIMMER* t = v ? static_cast<tTRIMMER*>(v->ownerData) : nullptr;
    return t && t->signature == TRIMMER_SIGNATURE ? t : nullptr;
}

// The file's length in time units, from its sample count and rate: 132300 samples at 44100 per
// second give 3 s, which is 30000000. A rate of 0 gives 0 instead of a division by zero.
NANOTIME streamEnd(const tTRIMMER* t)
{
    if (!t->trimFormat.nSamplesPerSec)
        return 0;
    return (NANOTIME)llround((double)t->trimSampleCount / t->trimFormat.nSamplesPerSec * 1e7);
}

// Gives the loop with a length that is not negative. A loop at 50000000 with length -20000000
// comes out as start 30000000, length 20000000. An empty loop stands for the whole file, so
// looping works before any loop region has been set.
void loopRegion(tTRIMMER* t, NANOTIME* start, NANOTIME* length)
{
    *start = t->view.loopStart;
    *length = t->view.loopLength;
    if (*length < 0) {
        *start += *length;
        *length = -*length;
    }
    if (*length == 0) {
        *start = 0;
        *length = streamEnd(t);
    }
}

// The inverse of the scaling in streamEnd, rounded to the nearest frame: 5000000 units (half a
// second) at 48000 per second give 24000.
LONGLONG toFrames(const tTRIMMER* t, NANOTIME time)
{
    return (LONGLONG)llround((double)time * 1e-7 * t->trimFormat.nSamplesPerSec);
}

// The transport has one preview context, and another view may be the one using it. Comparing
// pPreviewView keeps this view from stopping or moving a preview that belongs to another view.
bool previewRunsFor(tTRACKVIEW* v)
{
    tTRANSPORTCONTEXT* c = TransportCtl_GetContext();
    return TransportCtl_IsPreviewing() && c && c->pPreviewView == v;
}

// A message of the program's texts, the detail (a path) its one argument,
// never part of the format.
void message(UINT id, LPCSTR fallback, UINT icon, LPCSTR detail, HWND owner = MainFrame_GetWindow())
{
    char format[256] = "";
    if (YqLoadString(App_GetLanguage(), id, format, sizeof(format)) <= 0)
        lstrcpynA(format, fallback, sizeof(format));
    YqMsgBox(owner, icon | MB_OK, format, detail ? detail : "");
}

// ---- host table ----

void hostRecue(tTRACKVIEW* v, NANOTIME time)
{
    tTRIMMER* t = trimmerOf(v);
    // Repositions only while this view's own preview is playing. During a selection drag nothing
    // is sent, since the range would still be changing under the mouse.
    if (!t || !t->trimMedia || !t->trimSampleCount || !(v->flags & TVF_PLAYMODE) || (v->flags & TVF_SELDRAG) ||
        !previewRunsFor(v))
        return;
    NANOTIME start = 0, end = 0;
    if (!Trimmer_PlayRange(t, FALSE, &start, &end))
        return;
    NANOTIME loopStart, loopLength;
    loopRegion(t, &loopStart, &loopLength);
    NANOTIME position = -1;
    if (time >= 0) {
        position = time;
        // A recue to exactly the end would leave nothing to hear, so it backs up 2 s (20000000
        // units), but not past the selection's start. With the end at 10 s and the selection
        // starting at 9 s, 8 s is too early and 9 s is used. A negative time skips this block and
        // is passed on as -1.
        if (time == end) {
            NANOTIME s0 = v->selLength < 0 ? v->selAnchor + v->selLength : v->selAnchor;
            position = end - 20000000 >= s0 ? end - 20000000 : s0;
        }
    }
    TransportCtl_UpdatePreview(position, end, loopStart, loopLength, (v->flags & TVF_LOOPON) ? TRUE : FALSE);
}

void hostPlayStateChanged(tTRACKVIEW*, int) {}

NANOTIME hostPlayPosition(tTRACKVIEW* v) { return (v->flags & TVF_PLAYMODE) ? v->playPosition : 0; }

// ---- owner table ----

LRESULT ownerCommand(tTRACKVIEW* v, WPARAM wParam, LPARAM)
{
    tTRIMMER* t = trimmerOf(v);
    return t ? Trimmer_OnCommand(t, LOWORD(wParam), HIWORD(wParam)) : 0;
}

LRESULT ownerNotify(tTRACKVIEW*, WPARAM, LPARAM) { return 0; }

LRESULT ownerEditMessage(tTRACKVIEW* v, UINT message, WPARAM wParam, LPARAM)
{
    // Copy, undo and the select message return 1 whether or not they had anything to act on; other
    // messages return 0. Undo is not done here: it is posted to the main frame as one of two
    // commands, chosen by wParam, and so runs after this handler has returned.
    if (message == WM_COPY) {
        if (tTRIMMER* t = trimmerOf(v))
            Trimmer_Copy(t);
        return 1;
    }
    if (message == WM_UNDO) {
        if (HWND frame = MainFrame_GetWindow())
            PostMessageA(frame, WM_COMMAND, wParam ? 40201 : 40200, 0);
        return 1;
    }
    // A nonzero wParam drops the selection and keeps the cursor at the anchor; zero selects from 0
    // to the project's length.
    if (message == 0x7F09) {
        if (wParam)
            TrackView_SetSelection(v, v->selAnchor, 0, 0);
        else
            TrackView_SetSelection(v, 0, v->projectLength, 1);
        return 1;
    }
    return 0;
}

void ownerSelectionChanged(tTRACKVIEW* v, DWORD) { TrackView_Invalidate(v, TVI_TIMEBOXES | TVI_NODATA); }

// Passes a loop switch on to a preview that is already playing. Position and end go as -1, so only
// the loop region and the loop switch carry new values in this call.
void ownerLoopChanged(tTRACKVIEW* v, int toggled)
{
    tTRIMMER* t = trimmerOf(v);
    if (!t || !toggled || !(v->flags & TVF_PLAYMODE) || (v->flags & TVF_SELDRAG) || !previewRunsFor(v))
        return;
    NANOTIME loopStart, loopLength;
    loopRegion(t, &loopStart, &loopLength);
    TransportCtl_UpdatePreview(-1, -1, loopStart, loopLength, (v->flags & TVF_LOOPON) ? TRUE : FALSE);
}

void ownerTimeToText(tTRACKVIEW* v, NANOTIME time, LPSTR text) { YqNanoTimeToText(text, &v->timeFormat, time, TRUE); }

}  // namespace

// Both tables are filled by position, so an entry must stay in the slot its structure declares;
// null marks a slot this view does not fill.
const tTVHOSTCALLBACKS Trimmer_HostCallbacks = {
    Trimmer_Play, Trimmer_Stop, hostRecue, nullptr, nullptr, hostPlayStateChanged, hostPlayPosition, nullptr,
};

const tTVOWNEROPS Trimmer_OwnerOps = {
    nullptr, ownerCommand, ownerNotify, ownerEditMessage, nullptr, nullptr, nullptr, ownerSelectionChanged,
    ownerLoopChanged, ownerTimeToText, nullptr, nullptr,
};

// Works out what a play command covers: from the cursor, or from 0 with fromStart, up to the
// selection's end or the file's end when nothing is selected. It returns FALSE and leaves both
// outputs untouched when there is no media or no samples, so callers must test the result.
BOOL Trimmer_PlayRange(tTRIMMER* t, BOOL fromStart, NANOTIME* start, NANOTIME* end)
{
    tTRACKVIEW* v = &t->view;
    if (!t->trimMedia || t->trimSampleCount <= 0)
        return FALSE;
    NANOTIME s0 = v->selLength < 0 ? v->selAnchor + v->selLength : v->selAnchor;
    const NANOTIME length = v->selLength < 0 ? -v->selLength : v->selLength;
    NANOTIME from = fromStart ? 0 : v->selAnchor;
    NANOTIME to = length ? s0 + length : streamEnd(t);
    if (v->flags & TVF_LOOPON) {
        NANOTIME loopStart, loopLength;
        loopRegion(t, &loopStart, &loopLength);
        // A start at or behind the loop's end could not enter the loop. With a loop from 2 s to 4
        // s and the cursor at 6 s, play begins at 0.
        if (from >= loopStart + loopLength)
            from = 0;
    }
    // A selection made from right to left has its anchor at the end. With the anchor at 5 s and
    // length -3 s, from and to are both 5 s, so play moves to the selection's start at 2 s.
    if (from >= to)
        from = s0;
    *start = from;
    *end = to;
    return TRUE;
}

// Restarts the preview: the view's own running one is stopped first, then the range is computed
// afresh from the current selection. The scrolling preference is read on each start, so a change
// to it takes effect at the next play.
void Trimmer_Play(tTRACKVIEW* v, int fromStart)
{
    tTRIMMER* t = trimmerOf(v);
    if (!t)
        return;
    if (previewRunsFor(v))
        TransportCtl_StopPreview(TRUE);
    if (Prefs_Long(TRIMMER_PREF_SMOOTHSCROLL, 1))
        v->flags |= TVF_CENTREFOLLOW;
    else
        v->flags &= ~TVF_CENTREFOLLOW;
    NANOTIME start = 0, end = 0;
    if (!Trimmer_PlayRange(t, fromStart, &start, &end))
        return;
    NANOTIME loopStart, loopLength;
    loopRegion(t, &loopStart, &loopLength);
    // A copy of the Trimmer's take is altered, which leaves trimTake itself unchanged. The name is
    // cleared because the preview needs none; the media and range are those just worked out.
    YQREGION take = t->trimTake;
    take.dwTag = 16;
    take.ntStrmStart = start;
    take.ntStrmLength = end - start;
    take.pMedia = t->trimMedia;
    take.pszName = nullptr;
    TransportCtl_StartPreview(&take, v, loopStart, loopLength, (v->flags & TVF_LOOPON) ? TRUE : FALSE,
                              TransportCtl_GetPlayRate());
}

// Returns whether the view was in play mode, and FALSE at once when the preview is not this
// view's. With park set, the cursor is left where playback was.
BOOL Trimmer_Stop(tTRACKVIEW* v, int park)
{
    if (!previewRunsFor(v))
        return FALSE;
    // The play flag and play position are read before the preview is stopped, because stopping may
    // change them.
    const BOOL playing = (v->flags & TVF_PLAYMODE) ? TRUE : FALSE;
    if (park && playing)
        TrackView_SetCursor(v, v->playPosition, 0);
    TransportCtl_StopPreview(TRUE);
    return playing;
}

// The one entry point for Trimmer commands, used by the owner table and by the wave pane's context
// menu. It returns 1 for a command it knows, even if that command found nothing to do, and 0 for
// others.
LRESULT Trimmer_OnCommand(tTRIMMER* t, UINT command, UINT code)
{
    tTRACKVIEW* v = &t->view;
    switch (command) {
    case TRIMMER_CMD_SAVEMARKERS:
        Trimmer_SaveMarkers(t);
        return 1;
    case TRIMMER_CMD_PLAY:
        Trimmer_Play(v, 0);
        return 1;
    case TRIMMER_CMD_STOP:
        Trimmer_Stop(v, 0);
        return 1;
    case TRIMMER_CMD_PAUSE:
        Trimmer_Stop(v, 1);
        return 1;
    case TRIMMER_CMD_SKIPBACK:
    case TRIMMER_CMD_SKIPFWD:
        if (code == 3)
            TrackView_StepCursor(v, 0, FALSE, TRUE);
        else
            TrackView_StepCursor(v, command == TRIMMER_CMD_SKIPBACK ? -50 : 50, FALSE, FALSE);
        return 1;
    case TRIMMER_CMD_GOSTART:
        TrackView_SetCursor(v, 0, 1);
        TrackView_ScrollToCursor(v, 15);
        return 1;
    case TRIMMER_CMD_GOEND:
        TrackView_SetCursor(v, v->projectLength, 1);
        TrackView_ScrollToCursor(v, 15);
        return 1;
    case TRIMMER_CMD_PLAYSTART:
        Trimmer_Play(v, 1);
        return 1;
    case TRIMMER_CMD_PLAYLOOP:
        // The loop is switched on before playing, because Trimmer_Play hands the loop flag over
        // when it starts the preview. A preview of this view that already runs is not restarted.
        if (!(v->flags & TVF_LOOPON))
            TrackView_ToggleLoop(v);
        if (!previewRunsFor(v))
            Trimmer_Play(v, 0);
        return 1;
    case TRIMMER_CMD_LOOP:
        TrackView_ToggleLoop(v);
        return 1;
    case TRIMMER_CMD_MARKER:
    case TRIMMER_CMD_REGION:
        Trimmer_AddMarker(t, command == TRIMMER_CMD_REGION);
        return 1;
    case TRIMMER_CMD_COPY:
        Trimmer_Copy(t);
        return 1;
    case TRIMMER_CMD_THUMBREADY:
        TrackView_Invalidate(v, 0x8002);
        return 1;
    case TRIMMER_CMD_EDITOR:
        Trimmer_OpenInEditor(t);
        return 1;
    case TRIMMER_CMD_ZOOMSEL: {
        const NANOTIME length = v->selLength < 0 ? -v->selLength : v->selLength;
        // The command works as a toggle: if the selection already fills the view exactly, it steps
        // the zoom instead of centring the selection again.
        if (length == v->viewSpan)
            TrackView_ZoomStep(v, (LONG)0x80000001, (LONG)0x80000001);
        else
            TrackView_CenterSelection(v);
        TrackView_Invalidate(v, TVI_ALL);
        return 1;
    }
    default:
        return 0;
    }
}

// Adds a marker at the cursor or a region over the selection. A region needs a selection; without
// one the result is S_FALSE and the list stays as it was. Both ways of adding set markersChanged,
// which Trimmer_SaveMarkers clears after a successful save.
HRESULT Trimmer_AddMarker(tTRIMMER* t, BOOL region)
{
    tTRACKVIEW* v = &t->view;
    if (!t->trimMedia || !t->markerList)
        return E_FAIL;
    NANOTIME start = v->selLength < 0 ? v->selAnchor + v->selLength : v->selAnchor;
    const NANOTIME length = v->selLength < 0 ? -v->selLength : v->selLength;
    if (region && length == 0)
        return S_FALSE;
    // With the Tracks window the markers bar inserts the entry (into the
    // same list) as it does on the timeline.
    if (MarkerBar_RunCommand(v, region ? TRIMMER_CMD_REGION : TRIMMER_CMD_MARKER)) {
        t->markersChanged = 1;
        return S_OK;
    }
    if (!region)
        start = v->selAnchor;
    // The next free number among the markers (regions count apart).
    DWORD number = 1;
    // Tries 1, 2, 3 and so on, scanning the whole list for each candidate, because the entries
    // need not be in number order. Markers numbered 1, 2 and 4 make the next one 3; a region
    // numbered 3 does not count against it.
    for (bool taken = true; taken; ) {
        taken = false;
        for (LONG i = 0; i < t->markerList->count && !taken; ++i) {
            const _yqmarker* m = reinterpret_cast<_yqmarker**>(t->markerList->storage)[i];
            taken = m->number == number && ((m->flags & YQMARKER_REGION) != 0) == (region != FALSE);
        }
        if (taken)
            ++number;
    }
    char format[64] = "";
    if (YqLoadString(App_GetLanguage(), region ? kRegionName : kMarkerName, format, sizeof(format)) <= 0)
        lstrcpynA(format, region ? "Region %u" : "Marker %u", sizeof(format));
    char name[80];
    _snprintf(name, sizeof(name), format, (unsigned)number);
    // _snprintf writes no terminator when the text fills the buffer, and strlen on the next line
    // needs one.
    name[sizeof(name) - 1] = 0;
    // The entry ends in its name, so its size is the fixed header plus the text and its
    // terminating zero. The name copied below must not be longer than what is counted here.
    const LONG size = YQMARKER_HEADER + (LONG)strlen(name) + 1;
    LONG index = -1;
    HRESULT hr = YqList_AllocAndInsertItem(t->markerList, nullptr, size, -1, &index);
    if (FAILED(hr) || index < 0)
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    _yqmarker* m = reinterpret_cast<_yqmarker**>(t->markerList->storage)[index];
    m->position = start;
    m->length = region ? length : 0;
    m->number = number;
    m->flags = region ? YQMARKER_REGION : 0;
    m->comment = nullptr;
    memcpy(m->name, name, strlen(name) + 1);
    t->markersChanged = 1;
    TrackView_Invalidate(v, TVI_ALL);
    return S_OK;
}

// Writes the marker list into the media file itself. Audio whose peaks are absent or still being
// built is refused with a message and S_FALSE, before anything is stopped.
HRESULT Trimmer_SaveMarkers(tTRIMMER* t)
{
    YQMEDIASTREAM* audio = t->trimMedia ? Media_FindStream(t->trimMedia, 2) : nullptr;
    if (!audio)
        return E_FAIL;
    if (audio->Audio.pPeakJob || !audio->Audio.pPeaks) {
        message(kPeaksBuilding, "Cannot save the file while peaks are being built.", MB_ICONEXCLAMATION, nullptr);
        return S_FALSE;
    }
    // Playback, this view's preview and the media's readers must let go before the file is opened
    // for writing. The reopen and resume at the end run after a failed write too; returning early
    // in between would leave the transport suspended.
    TransportCtl_SuspendAll();
    TransportCtl_StopPreviewOf(&t->view);
    Media_ReleaseReaders(t->trimMedia);
    HYQFILE file = nullptr;
    HRESULT hr = YqOpenFile(&file, t->trimMedia->szFilePath, YQOPEN_READWRITE);
    if (SUCCEEDED(hr) && file) {
        hr = YqSetSummaryInfo(file, t->markerList, YQSUMMARY_UPDATE | YQSUMMARY_MARKERS);
        YqCloseFile(file);
    }
    if (FAILED(hr))
        MainFrame_ErrorBox(MB_ICONEXCLAMATION, kSaveContext, hr, t->trimMedia->szFilePath);
    else
        t->markersChanged = 0;
    Media_Reopen(t->trimMedia);
    TransportCtl_ResumeAll(FALSE);
    return hr;
}

HRESULT Trimmer_OpenInEditor(tTRIMMER* t)
{
    if (!t->trimMedia)
        return E_FAIL;
    tTRACKVIEW* v = &t->view;
    const NANOTIME s0 = v->selLength < 0 ? v->selAnchor + v->selLength : v->selAnchor;
    const NANOTIME length = v->selLength < 0 ? -v->selLength : v->selLength;
    // With a selection the editor gets its start and length in frames; without one it gets 0 and
    // -1, and a length that is not positive makes SoundEditor_FormatArguments leave the region
    // out.
    if (length > 0)
        return SoundEditor_OpenFile(t->trimMedia->szFilePath, toFrames(t, s0), toFrames(t, length), 0);
    return SoundEditor_OpenFile(t->trimMedia->szFilePath, 0, -1, 0);
}

// Builds the part of the command line after the program. The path C:\a.wav with start 44100,
// length 22050 and value 0 gives "C:\a.wav" /Region:44100,22050,0, the last number in hexadecimal.
// The path is quoted but not checked here; SoundEditor_OpenFile does that first.
void SoundEditor_FormatArguments(LPSTR out, int size, LPCSTR path, LONGLONG start, LONGLONG length, DWORD value)
{
    if (!out || size <= 0)
        return;
    if (length > 0)
        _snprintf(out, (size_t)size, "\"%s\" /Region:%I64d,%I64d,%lx", path, start, length, (unsigned long)value);
    else
        _snprintf(out, (size_t)size, "\"%s\"", path);
    out[size - 1] = 0;
}

// Compares just the file name after the last backslash, without regard to case, so the folder does
// not matter. Null or an unlisted name gives 0.
int SoundEditor_KindOfPath(LPCSTR path)
{
    if (!path)
        return 0;
    const char* name = strrchr(path, '\\');
    name = name ? name + 1 : path;
    if (!lstrcmpiA(name, "WAVREL32.EXE") || !lstrcmpiA(name, "WAVREL.EXE"))
        return 1;
    if (!lstrcmpiA(name, "WAVLUM32.EXE"))
        return 2;
    return 0;
}

namespace {
// A path that stays one argument inside double quotes: no quote and no
// control character (a line break or tab would end or split it for the
// editor's own parsing).
bool quotable(LPCSTR text)
{
    // Bytes are read as unsigned so that letters above 0x7F do not turn negative and fail the
    // control character test. Empty text passes, which is why the caller tests for it separately.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
        if (*c == '"' || *c < 0x20 || *c == 0x7F)
            return false;
    return true;
}
}  // namespace

HRESULT SoundEditor_OpenFile(LPCSTR path, LONGLONG start, LONGLONG length, DWORD value)
{
    char editor[MAX_PATH] = "";
    Prefs_Read(TRIMMER_PREF_EDITOR, editor, sizeof(editor));
    editor[sizeof(editor) - 1] = 0;
    if (!editor[0]) {
        message(kNoEditor, "There is no sound editor specified in Preferences", MB_ICONINFORMATION, nullptr, nullptr);
        return S_FALSE;
    }
    // Only an existing program file runs, by its own name: a path with spaces
    // cannot start another program, and the file's path is one quoted argument.
    const size_t n = strlen(editor);
    const DWORD attributes = GetFileAttributesA(editor);
    // The length test comes first because editor + n - 4 would point before the buffer for a
    // shorter text; it also demands at least one character ahead of the extension.
    const bool program = n > 4 && lstrcmpiA(editor + n - 4, ".exe") == 0 && attributes != INVALID_FILE_ATTRIBUTES &&
                         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!program || !quotable(editor) || !path || !path[0] || !quotable(path)) {
        message(kEditorFailed, "The specified sound editor can not be opened\r\n%s\r\n", MB_ICONINFORMATION, editor);
        return E_FAIL;
    }
    // The editor gets the file to itself unless something reads it now:
    // playback, or a job (a render, an undo, the peaks being built) whose
    // readers would fail under it.
    if (!TransportCtl_IsPlayingOrPreviewing() && !Job_IsBusy())
        MediaPool_ReleaseAllReaders(App_GetCurrentProject());
    char line[2 * MAX_PATH + 120];
    _snprintf(line, sizeof(line), "\"%s\" ", editor);
    line[sizeof(line) - 1] = 0;
    const size_t used = strlen(line);
    SoundEditor_FormatArguments(line + used, (int)(sizeof(line) - used), path, start, length, value);
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(editor, line, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si, &pi)) {
        message(kEditorFailed, "The specified sound editor can not be opened\r\n%s\r\n", MB_ICONINFORMATION, editor);
        return HRESULT_FROM_WIN32(GetLastError());
    }
    // Waits up to 10 s for the editor to be ready for input, and the UI thread is blocked
    // meanwhile. Closing the two handles afterwards does not end the editor; it only gives up this
    // program's references.
    WaitForInputIdle(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return S_OK;
}

// Puts the selected range on the clipboard as a take of the shown file. An empty selection is not
// an error: it gives S_FALSE and leaves the clipboard alone.
HRESULT Trimmer_Copy(tTRIMMER* t)
{
    tTRACKVIEW* v = &t->view;
    const NANOTIME s0 = v->selLength < 0 ? v->selAnchor + v->selLength : v->selAnchor;
    const NANOTIME length = v->selLength < 0 ? -v->selLength : v->selLength;
    if (!t->trimMedia || t->trimSampleCount <= 0 || length == 0)
        return S_FALSE;
    // Named after the region the selection is exactly, else after the file.
    char name[MAX_PATH] = "";
    for (LONG i = 0; t->markerList && i < t->markerList->count && !name[0]; ++i) {
        const _yqmarker* m = reinterpret_cast<_yqmarker**>(t->markerList->storage)[i];
        // Both start and length must match to the unit. A matching region without a name leaves
        // the buffer empty, so the search goes on and may end with the file name.
        if ((m->flags & YQMARKER_REGION) && m->position == s0 && m->length == length)
            lstrcpynA(name, m->name, 260);
    }
    if (!name[0]) {
        lstrcpynA(name, YqGetFileNamePtr(t->trimMedia->szFilePath), sizeof(name));
        // Cuts at the last dot only, so take.1.wav becomes take.1.
        if (char* dot = strrchr(name, '.'))
            *dot = 0;
    }
    YQREGION take = t->trimTake;
    take.dwTag = 16;
    take.pEvent = nullptr;
    take.ntStrmStart = s0;
    take.ntStrmLength = length;
    take.pMedia = t->trimMedia;
    // The name is a local buffer, so the pointer is good only until this function returns.
    take.pszName = name;
    return Timeline_PutClipboard(&take, nullptr);
}
