/* talun/projstream.h - the project stream: one binary record per persistent
 * object of the project document, written to and read from a COM IStream.
 *
 * The undo history, the project file, the timeline's clipboard and the
 * duplication of events and tracks all use these records.  Every fixed
 * record begins with its own length (u32); readers choose the layout by the
 * length they find, so records written by older versions, which are
 * shorter, still read.  Texts follow the fixed record as UTF-16LE with their
 * terminator, announced by a byte count in the record (0: no text).  A
 * record written deep is followed by its children; shallow, it is the fixed
 * record and its texts only.  The kind is never written: the reader knows
 * which kind comes next.
 *
 * Results: 0 success, 1 nothing done (an envelope whose key the set already
 * holds), a negative HRESULT on failure: YQ_E_READ (0x8004E008) for a short
 * read, a count or size beyond the stream's data, or a value no object can
 * hold; YQ_E_BADCHUNK (0x8004E083) for a record length of no known layout;
 * YQ_E_PLUGINNOTCREATED (0x8004E084) for an effect chain entry whose plug-in
 * cannot be rebuilt; E_INVALIDARG for an unknown kind or a wrong parent.
 */
#ifndef TALUN_PROJSTREAM_H
#define TALUN_PROJSTREAM_H

#include "talun/records.h"
#include "talunk/base.h"
#include "talunk/plugingraph.h"
#include "talun/trackchain.h"

/* Kinds of the project stream beside the object tags of talun/records.h. */
#define YQKIND_SETTINGS     1
#define YQKIND_MIXERSTATE   2
#define YQKIND_ASSIGNABLEFX 3
#define YQKIND_NODE         4
#define YQKIND_NODEGRAPH    5
#define YQKIND_NODEPERSIST  6
#define YQKIND_MARKER       9
#define YQKIND_VIDEOFX      67
#define YQKIND_VIDEOFX2     68
#define YQKIND_SUMMARY      69

/* Record lengths, current and older. */
#define YQREC_SETTINGS      80
#define YQREC_SETTINGS_OLD  72
#define YQREC_VIDEOSET      184
#define YQREC_VIDEOSET_176  176
#define YQREC_VIDEOSET_168  168
#define YQREC_TRACK         28
#define YQREC_TRACK_OLD     24
#define YQREC_TRACKAUDIO    504
#define YQREC_TRACKAUDIO_OLD 500
#define YQREC_TRACKVIDEO    100
#define YQREC_EVENT         128
#define YQREC_EVENT_OLD     112
#define YQREC_EVENTVIDEO    112
#define YQREC_TAKE          48
#define YQREC_TAKE_FILE     40
#define YQREC_GROUP         8
#define YQREC_FXENTRY       8
#define YQREC_ENVELOPESET   64
#define YQREC_ENVELOPE      48

/* The format version of the settings record. */
#define YQ_FORMAT_VERSION   0x00010000

/* ---- Entry points ----
 * ProjStream_Write writes the object's record of the kind at the stream's
 * current position; *written (optional) gets the bytes added.  Parents:
 * kind 33 needs its track; kinds 3 to 6 the mixer's object they name.
 * ProjStream_Read reads one record of the kind and rebuilds the object into
 * the project: kinds 16 and 39 need an event (tag 37); 33, 34, 37 and 43 a
 * track (tag 32); 64 an envelope set (tag 65); 65, 66 and 67 a track or an
 * event; 68 a track; 9 a pointer to the marker list handle; 32 takes null
 * or a pointer to a word that, non-zero, restores the track at the index in
 * place.  The index says where the object goes: the place in its list, or
 * for a take, the make-active test against the event's active take. */
HRESULT ProjStream_Write(void* object, LONG kind, void* parent, IStream* stream, BOOL fDeep, ULONG* written);
HRESULT ProjStream_Read(LONG kind, YQPROJECT* doc, void* parent, LONG index, IStream* stream, BOOL fDeep,
                        ULONG* read);

/* ---- Per-kind writers and readers ---- */
/* Kind 1: the settings record, its two texts and the video settings record. */
HRESULT ProjSettings_Persist(YQPROJECT* doc, IStream* stream);
HRESULT ProjSettings_Read(YQPROJECT* doc, IStream* stream);
/* Kind 32.  fRuler is the ruler flag written (the project file writes 1 for
 * the video ruler track).  The reader restores in place when fInPlace. */
HRESULT Track_Persist(YQTRACK* track, IStream* stream, BOOL fDeep, BOOL fRuler);
HRESULT ProjStream_ReadTrack(YQPROJECT* doc, BOOL fInPlace, LONG index, IStream* stream, BOOL fDeep,
                             YQTRACK** out);
/* Kinds 33 and 43: the audio part (deep: its effect chain) and one entry. */
HRESULT TrackAudio_Persist(YQTRACK* track, IStream* stream, BOOL fDeep);
HRESULT ProjStream_ReadTrackAudio(YQTRACK* track, IStream* stream, BOOL fDeep);
HRESULT ChainEntry_Persist(const YQCHAINENTRY* entry, IStream* stream);
/* Reads one entry: into the entry at the index when there is one (its
 * plug-in reused), else a new entry inserted there (-1 appends).  name
 * (optional) receives the plug-in's stored name. */
HRESULT ProjStream_ReadChainEntry(YQTRACK* track, LONG index, IStream* stream, LPSTR name, DWORD cbName);
/* Kinds 34 and 39: the video parts (deep: effect lists and pan/crop). */
HRESULT TrackVideo_Persist(YQTRACK* track, IStream* stream, BOOL fDeep);
HRESULT ProjStream_ReadTrackVideo(YQTRACK* track, IStream* stream, BOOL fDeep);
HRESULT EventVideo_Persist(YQTRACKEVENT* event, IStream* stream, BOOL fDeep);
HRESULT ProjStream_ReadEventVideo(YQTRACKEVENT* event, IStream* stream, BOOL fDeep);
/* Kind 37.  *storedActive (optional) gets the record's active take index. */
HRESULT Event_Persist(YQTRACKEVENT* event, IStream* stream, BOOL fDeep);
HRESULT ProjStream_ReadEvent(YQPROJECT* doc, YQTRACK* track, LONG index, IStream* stream, BOOL fDeep,
                             YQTRACKEVENT** out, LONG* storedActive);
/* Kind 16, and the project file's 40-byte form that names its media by
 * save number.  The reader reads both: the file form takes its media from
 * the pool index that the save number gives. */
HRESULT Take_Persist(YQREGION* take, IStream* stream, BOOL fDeep);
HRESULT Take_PersistFileForm(YQREGION* take, IStream* stream);
HRESULT ProjStream_ReadTake(YQPROJECT* doc, YQTRACKEVENT* event, IStream* stream, BOOL fActivate,
                            YQREGION** out);
/* Kind 42: the group record; deep, its members with their events. */
HRESULT Group_Persist(YQPROJECT* doc, YQEVENTGROUP* group, IStream* stream, BOOL fDeep);
HRESULT ProjStream_ReadGroup(YQPROJECT* doc, LONG index, IStream* stream, BOOL fDeep, YQEVENTGROUP** out);
/* Kinds 65 and 64. */
HRESULT EnvelopeSet_Persist(tENVELOPESET* set, IStream* stream, BOOL fDeep);
HRESULT ProjStream_ReadEnvelopeSet(tENVELOPESET* set, void* owner, IStream* stream, BOOL fDeep);
HRESULT Envelope_Persist(tENVELOPE* envelope, IStream* stream);
HRESULT ProjStream_ReadEnvelope(tENVELOPESET* set, LONG index, IStream* stream);
/* Kinds 67 and 68 into a list of a track or an event: the effect is
 * appended, then its keyframe lane rebuilt in the owner's envelope set. */
HRESULT ProjStream_ReadVideoFx(void* owner, LONG kind, IStream* stream, BOOL fDeep);

/* ---- Text helpers ---- */
/* The byte count of a text: 2 x (its length + 1), 0 for none or empty. */
DWORD   ProjStream_TextBytes(LPCSTR text);
/* Writes the text as UTF-16LE with its terminator in exactly cb bytes. */
HRESULT ProjStream_WriteText(IStream* stream, LPCSTR text, DWORD cb);
/* Reads cb bytes of text into dest (ANSI, cut to cbDest - 1 characters and
 * terminated); the rest of the text is skipped. */
HRESULT ProjStream_ReadText(IStream* stream, LPSTR dest, DWORD cbDest, DWORD cb);

/* The media stream a take plays among its media's streams of the type. */
YQMEDIASTREAM* MediaStream_FindByType(YQREGION* take, LONG eType);

#endif
