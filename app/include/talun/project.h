/* talun/project.h - the project document, its reader/writer lock, tracks,
 * events, takes and event groups.
 *
 * Results: 0 success, 1 nothing changed or the request does not apply, a
 * negative HRESULT on failure.  Every change takes the document's exclusive
 * lock, ORs refresh bits (talun/records.h) into the word the document
 * designates and flags the tracks whose audio changed.
 */
#ifndef TALUN_PROJECT_H
#define TALUN_PROJECT_H

#include "talun/records.h"

/* ---- Lifetime and identity ---- */
YQPROJECT* Project_Create(void);
HRESULT    Project_Destroy(YQPROJECT* doc);
void       Project_PublishFilePath(YQPROJECT* doc);
DWORD      Project_SetLockFreeThread(YQPROJECT* doc, DWORD idThread);
/* ORs refresh bits into the word the document designates (the frame's
 * pending word for the current document), with InterlockedOr: any thread
 * may call it while the UI loop exchanges the word with 0. */
void       Project_AddRefresh(YQPROJECT* doc, DWORD bits);

/* ---- Locking ----
 * Exclusive mode is for the editing thread; shared mode for the engine's
 * threads.  A shared Lock answers S_OK when held (or from the lock-free
 * thread, which needs none), YQ_E_CANCELLED when it gave up: the caller
 * must then skip its read and must not call Unlock.  An exclusive Lock
 * waits until every reader has left. */
HRESULT Project_Lock(YQPROJECT* doc, BOOL fExclusive);
HRESULT Project_Unlock(YQPROJECT* doc, BOOL fExclusive);

/* ---- Lists and settings (plain reads and writes) ---- */
HYQLIST  Project_GetTrackList(YQPROJECT* doc);
HYQLIST  Project_GetMediaPool(YQPROJECT* doc);
HYQLIST  Project_GetGroupList(YQPROJECT* doc);
HYQLIST  Project_GetMarkerList(YQPROJECT* doc);
HYQLIST  Project_GetCommandList(YQPROJECT* doc);
HYQLIST  Project_GetKeyFrameList(YQPROJECT* doc);
YQTRACK* Project_GetVideoRulerTrack(YQPROJECT* doc);
BOOL     Project_GetVideoRulerFirstEvent(YQPROJECT* doc, YQTRACKEVENT** out);
NANOTIME Project_GetLength(YQPROJECT* doc);
void*    Project_GetTrimmerState(YQPROJECT* doc);
void*    Project_SetTrimmerState(YQPROJECT* doc, void* state);
HYQLIST  Project_GetVideoFilterCache(YQPROJECT* doc);
HYQLIST  Project_SetVideoFilterCache(YQPROJECT* doc, HYQLIST list);
DWORD    Project_GetVideoPreviewFlags(YQPROJECT* doc);
DWORD    Project_SetVideoPreviewFlags(YQPROJECT* doc, DWORD flags);
DWORD    Project_GetVideoQuality(YQPROJECT* doc, int kind);
LONG     Project_GetVideoOption(YQPROJECT* doc);
LONG     Project_SetVideoOption(YQPROJECT* doc, LONG value);

/* ---- Audio and time ---- */
void     Project_GetAudioSettings(YQPROJECT* doc, YQAUDIOSETTINGS* out);
void     Project_SetAudioSettings(YQPROJECT* doc, const YQAUDIOSETTINGS* in);
void     Project_SetRulerFrameRate(YQPROJECT* doc, double rate);
double   Project_GetTempo(YQPROJECT* doc);
double   Project_GetFrameRate(YQPROJECT* doc);
double   Project_GetOverrideFrameRate(YQPROJECT* doc);
void     Project_SetOverrideFrameRate(YQPROJECT* doc, BOOL on, double rate);
BOOL     Project_IsFrameRateOverridden(YQPROJECT* doc);

/* ---- Video format and outputs ---- */
double   Project_GetVideoFormat(YQPROJECT* doc, LONG* ept, YQVIDEOEXTENSION* vex, SIZE* size);
HRESULT  Project_SetVideoFormat(YQPROJECT* doc, LONG ept, const YQVIDEOEXTENSION* vex, const SIZE* size,
                                double frameRate);
void     Project_GetVideoColor(YQPROJECT* doc, int kind, YQRGBAFLOAT* out);
YQVIDEOOUTPUT* Project_GetVideoOutput(YQPROJECT* doc, LONG index, LONG* lastValid);
LONG     Project_GetSelectedVideoOutput(YQPROJECT* doc, BOOL fInput);
HRESULT  Project_SelectVideoOutput(YQPROJECT* doc, LONG index, BOOL fInput);
HRESULT  Project_InitVideoOutput(YQPROJECT* doc, const YQVIDEOOUTFORMAT* format, LONG index);
HRESULT  Project_ReleaseVideoOutput(YQPROJECT* doc, LONG index);
HRESULT  Project_RefreshVideoOutput(YQPROJECT* doc);

/* ---- Queries over tracks ---- */
HRESULT  Project_CollectEventsByState(YQPROJECT* doc, HYQLIST hOut, DWORD mask, DWORD value, BOOL fSkipVideo);

/* ---- Length, numbering and audibility ---- */
HRESULT  Project_UpdateLength(YQPROJECT* doc);
void     Project_RenumberTracks(YQPROJECT* doc);
HRESULT  Project_UpdateTrackAudibility(YQPROJECT* doc);
HRESULT  Project_SetSoloMediaType(YQPROJECT* doc, LONG eMediaType);
LONG     Project_GetSoloMediaType(void);

/* ---- Memory streams ---- */
HRESULT  Stream_CreateOnHGlobal(HGLOBAL block, BOOL fDeleteOnRelease, IStream** out);

/* ---- Tracks ---- */
HRESULT  Project_InsertTrack(YQTRACK** out, YQPROJECT* doc, LONG eMediaType, HYQLIST list, LONG index,
                             LPCSTR name);
HRESULT  Project_AddTrack(YQTRACK** out, YQPROJECT* doc, LONG eMediaType, LONG index, LPCSTR name);
HRESULT  Track_Create(YQTRACK** out, YQPROJECT* doc, LONG eMediaType, HYQLIST list, LONG index, LPCSTR name);
HRESULT  Project_CreateTrack(YQTRACK** out, YQPROJECT* doc, LONG eMediaType, LONG index, LPCSTR name);
HRESULT  Track_PrepareMediaPart(YQTRACK* track);
HRESULT  Project_DeleteTrack(YQPROJECT* doc, YQTRACK* track, BOOL fFree);
HRESULT  Project_AddDeletedTrack(YQPROJECT* doc, YQTRACK* track);
HRESULT  Project_PurgeDeletedTracks(YQPROJECT* doc);
HRESULT  Track_Free(YQPROJECT* doc, YQTRACK* track);
HRESULT  Project_DuplicateTrack(YQPROJECT* doc, YQTRACK* track, YQTRACK** out, LONG index);

HRESULT  Track_SetName(YQPROJECT* doc, YQTRACK* track, LPCSTR name);
LPCSTR   Track_GetDisplayName(YQTRACK* track);
LONG     Project_GetTrackIndex(YQPROJECT* doc, YQTRACK* track);
HRESULT  Track_SetMediaType(YQTRACK* track, LONG eMediaType);
/* The document's change of state bits: under the exclusive lock, raising
 * the refresh bits the change calls for; 1 when nothing changed. */
HRESULT  Track_SetStateBits(YQTRACK* track, DWORD value, DWORD mask);
/* The views' own marks in the state word (selection, arming, minimised
 * rows, passing marks of a command): the bits of the mask take the value's,
 * nothing else happens (no lock, no refresh bits); the new word (0
 * without a track). */
DWORD    Track_MarkStateBits(YQTRACK* track, DWORD value, DWORD mask);
/* Flags the track for a rebuild of its render segments: state bit
 * YQTS_REBUILD and refresh bit YQPR_REBUILD. */
void     Track_FlagRebuild(YQTRACK* track);
HRESULT  Track_SetVideoSwitch(YQPROJECT* doc, YQTRACK* track, int kind, BOOL on);
HRESULT  Track_SetVideoColor(YQPROJECT* doc, YQTRACK* track, int kind, const YQRGBAFLOAT* color);
/* The caller's mix record: words 0, 1, 2, (3 unused), 4, 5. */
HRESULT  Track_SetMixSettings(YQTRACK* track, const DWORD* in);
HRESULT  Track_GetMixSettings(YQTRACK* track, DWORD* out);

HRESULT  Track_SortEvents(YQTRACK* track);
LONG     Track_FindEventInsertIndex(YQTRACK* track, YQTRACKEVENT* event);
LONG     Track_FindEventAtTime(YQTRACK* track, NANOTIME time);
HRESULT  Track_ShiftEvents(YQPROJECT* doc, YQTRACK* track, LONG index, NANOTIME delta);
HRESULT  Track_DeleteAllEvents(YQPROJECT* doc, YQTRACK* track);
LONG     Track_FindEventInRange(YQPROJECT* doc, YQTRACK* track, LONG index, NANOTIME start, NANOTIME length,
                                YQLLREGION* range);

HRESULT  Project_SetObjectsStateBits(YQPROJECT* doc, HYQLIST list, DWORD value, DWORD mask);
HRESULT  Project_DeleteObjects(YQPROJECT* doc, HYQLIST list);

/* ---- Events ---- */
HRESULT  Event_Create(YQTRACKEVENT** out, YQPROJECT* doc, YQTRACK* track, LONG eMediaType, NANOTIME start,
                      LPCSTR name);
HRESULT  Event_CreateWithLength(YQTRACKEVENT** out, YQPROJECT* doc, YQTRACK* track, NANOTIME start,
                                NANOTIME length);
HRESULT  Event_Delete(YQPROJECT* doc, YQTRACKEVENT* event, BOOL fFree);
HRESULT  Track_DeleteEventAt(YQPROJECT* doc, YQTRACK* track, LONG index, BOOL fFree);
HRESULT  Event_Detach(YQPROJECT* doc, YQTRACKEVENT* event, BOOL fFree);
HRESULT  Track_RemoveEventAt(YQPROJECT* doc, YQTRACK* track, LONG index, BOOL fFree);
HRESULT  Event_MoveToTrack(YQPROJECT* doc, YQTRACK* track, YQTRACKEVENT* event, NANOTIME start, BOOL fFree);
HRESULT  Event_Duplicate(YQTRACKEVENT* event, YQTRACKEVENT** out, YQTRACK* track, NANOTIME start);
void     Event_Free(YQPROJECT* doc, YQTRACK* track, YQTRACKEVENT* event);

HRESULT  Event_SetStart(YQPROJECT* doc, YQTRACKEVENT* event, NANOTIME start, LONG* outIndex);
/* Take flags of Event_SetPositionAndLength. */
#define YQ_TAKE_MOVESTART  0x1
#define YQ_TAKE_SETLENGTH  0x2
HRESULT  Event_SetPositionAndLength(YQTRACKEVENT* event, NANOTIME* start, NANOTIME* length, DWORD takeFlags,
                                    LONG* outIndex);
HRESULT  Event_TrimStart(YQPROJECT* doc, YQTRACKEVENT* event, NANOTIME time);
HRESULT  Event_TrimEnd(YQPROJECT* doc, YQTRACKEVENT* event, NANOTIME time);
HRESULT  Event_Split(YQPROJECT* doc, YQTRACKEVENT* event, NANOTIME time, NANOTIME shift, BOOL fRipple,
                     YQTRACKEVENT** out);
void     Event_SetPlayRate(YQTRACKEVENT* event, double rate);
LONG     Event_GetIndex(YQPROJECT* doc, YQTRACKEVENT* event);
LONG     Event_GetMediaType(YQTRACKEVENT* event);

HRESULT  Event_SetFades(YQTRACKEVENT* event, const YQFADE* fade);
HRESULT  Event_SetFadeCurves(YQTRACKEVENT* event, const YQFADE* fade);
HRESULT  Event_SetGain(YQTRACKEVENT* event, BOOL on, double gain);
void     Event_UpdateEdgeFades(YQTRACKEVENT* event, DWORD sides);
/* The gain that raises the take's loudest peak to the normalise level; 0 without peaks. */
double   Event_GetNormalizeGain(YQTRACKEVENT* event);
#define YQ_EDGE_START 0x1
#define YQ_EDGE_END   0x2

/* As Track_SetStateBits and Track_MarkStateBits for an event. */
HRESULT  Event_SetStateBits(YQTRACKEVENT* event, DWORD value, DWORD mask);
DWORD    Event_MarkStateBits(YQTRACKEVENT* event, DWORD value, DWORD mask);
HRESULT  Event_SetName(YQPROJECT* doc, YQTRACK* track, YQTRACKEVENT* event, LPCSTR name);
HRESULT  Event_SetVideoSwitch(YQPROJECT* doc, YQTRACKEVENT* event, int kind, BOOL on);
HRESULT  Event_SetVideoColor(YQPROJECT* doc, YQTRACKEVENT* event, int kind, const YQRGBAFLOAT* color);
double   Event_GetVideoFrameFormat(YQPROJECT* doc, YQTRACKEVENT* event, LONG* ept, YQVIDEOEXTENSION* vex,
                                   SIZE* size);
LONGLONG Event_TimeToTakeFrame(YQPROJECT* doc, YQTRACKEVENT* event, NANOTIME time);

/* ---- Fades ---- */
void     Fade_Clamp(YQFADE* fade, NANOTIME length);
void     Fade_Split(YQFADE* left, YQFADE* right, NANOTIME total, NANOTIME offset);
/* The level of a fade curve from L0 at T0 to L1 at T1, at time T. */
double   Fade_GetLevel(LONG curve, double l0, NANOTIME t0, double l1, NANOTIME t1, NANOTIME t);

/* ---- Takes ---- */
LONG     Event_GetTakeCount(YQTRACKEVENT* event);
YQREGION* Event_GetTake(YQTRACKEVENT* event, LONG index);
LONG     Event_GetActiveTakeIndex(YQTRACKEVENT* event);
HRESULT  Take_Create(YQTRACKEVENT* event, YQMEDIA* media, const YQREGION* templ, LONG ixStream, YQREGION** out);
HRESULT  Take_SetName(YQREGION* take, LPCSTR name);
void     Take_Free(YQREGION* take);
HRESULT  Event_AddTake(YQPROJECT* doc, YQTRACKEVENT* event, YQREGION* take, BOOL fAppend, BOOL fActivate);
HRESULT  Event_CreateAndAddTake(YQPROJECT* doc, YQTRACKEVENT* event, YQMEDIA* media, const YQREGION* templ,
                                LONG ixStream, BOOL fAppend, BOOL fActivate);
HRESULT  Event_SelectTake(YQPROJECT* doc, YQTRACKEVENT* event, LONG index);
HRESULT  Event_DeleteTake(YQPROJECT* doc, YQTRACKEVENT* event, YQREGION* take);
HRESULT  Event_GetTakeRange(YQPROJECT* doc, YQTRACKEVENT* event, NANOTIME* start, NANOTIME* length, BOOL fStream);
HRESULT  Event_SetTakeOffset(YQTRACKEVENT* event, NANOTIME* start, NANOTIME* length);
YQMEDIASTREAM* Take_GetStream(YQREGION* take, LONG eType);

/* ---- Event groups ---- */
HRESULT  Group_Create(YQEVENTGROUP** out, YQPROJECT* doc, HYQLIST list, LONG index, LPCSTR name);
HRESULT  Group_AddEvent(YQPROJECT* doc, YQEVENTGROUP* group, YQTRACKEVENT* event);
HRESULT  Group_RemoveEvent(YQPROJECT* doc, YQTRACKEVENT* event, BOOL fFree, BOOL fPrune);
HRESULT  Project_CreateGroup(YQEVENTGROUP** out, YQPROJECT* doc, HYQLIST objects);
LONG     Project_FindGroup(YQPROJECT* doc, YQEVENTGROUP* group);
HRESULT  Project_DeleteGroup(YQPROJECT* doc, LONG index, BOOL fFree);
HRESULT  Project_DeleteGroupByPtr(YQPROJECT* doc, YQEVENTGROUP* group, BOOL fFree);
HRESULT  Group_DeleteIfSmall(YQPROJECT* doc, YQEVENTGROUP* group);
HRESULT  Project_RemoveSmallGroups(YQPROJECT* doc);

#endif
