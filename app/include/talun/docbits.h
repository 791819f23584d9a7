/* talun/docbits.h - the bits of the project document: the refresh word's
 * bits, the track state word's and the event state word's, the fade block's,
 * the media record's and the video switch word's.
 *
 * One spelling for every bit: the project, the playback side and every view
 * use these names.  A view changes a state word only through the project's
 * calls (talun/project.h): Track_SetStateBits and Event_SetStateBits for a
 * change of the document (they take the exclusive lock and raise the refresh
 * bits), Track_MarkStateBits and Event_MarkStateBits for the views' own
 * marks kept in the word (selection, arming, minimised rows), which raise
 * nothing, and Track_FlagRebuild for a track whose render segments must be
 * built again.
 */
#ifndef TALUN_DOCBITS_H
#define TALUN_DOCBITS_H

/* ------------------------------------------------------------------ */
/* Refresh bits: ORed into the word a document designates. */
#define YQPR_SETTINGS       0x00000001 /* video format, project fields */
#define YQPR_LENGTH         0x00000002 /* ntLength changed */
#define YQPR_TRACKLIST      0x00000004 /* tracks added, deleted, renumbered */
#define YQPR_TRACKSTATE     0x00000008 /* a track's state bits, video switch or effect chain */
#define YQPR_TRACKNAME      0x00000010
#define YQPR_TRACKSELECT    0x00000020 /* the track selection changed */
#define YQPR_FOCUSTRACK     0x00000040 /* the focus track changed */
#define YQPR_EVENTLIST      0x00000080 /* an event created, split or removed */
#define YQPR_EVENTPOS       0x00000100 /* an event moved or was resized */
#define YQPR_EVENTSTATE     0x00000200 /* an event's gain or state bits */
#define YQPR_EVENTBODY      0x00000400 /* takes, fades, name or take offsets */
#define YQPR_TAKESGROWN     0x00000800 /* recorded takes grew */
#define YQPR_AUDIBILITY     0x00001000 /* mute, solo, solo media type, a track created */
#define YQPR_VIDEORULER     0x00002000 /* the video thumbnail ruler */
#define YQPR_MARKERS        0x00004000 /* markers, regions or commands: snap points */
#define YQPR_RECORDS        0x00008000 /* a take, media or stream record edited */
#define YQPR_MEDIAPOOL      0x00010000
#define YQPR_PEAKS          0x00020000
#define YQPR_VIDEOFX        0x00040000 /* a video effect's keyframes changed */
#define YQPR_REBUILD        0x00080000 /* a track was flagged for its render segments */
#define YQPR_AUDIOSETTINGS  0x00100000 /* the Audio block changed: the mixer's strips are rebuilt */
#define YQPR_MIXERSTATE     0x00200000 /* a bus's state or effect chain: the mixer's strips are re-read */
#define YQPR_TOOLBAR        0x00400000 /* toolbar, transport buttons and menu states */
#define YQPR_TIMESETTINGS   0x00800000
#define YQPR_TITLE          0x01000000
#define YQPR_GROUPS         0x02000000
#define YQPR_DELETEDTRACK   0x04000000
#define YQPR_CURSORMOVED    0x08000000
#define YQPR_EVENTORDER     0x10000000

/* ------------------------------------------------------------------ */
/* Track state bits (YQTRACK.fdwState). */
#define YQTS_SOLO           0x00000001
#define YQTS_MUTE           0x00000002
#define YQTS_MUTESOLO       0x00000003 /* the mute-solo field: 0 normal, 1 solo, 2 mute */
#define YQTS_NOTNUMBERED    0x00000004 /* not numbered: hidden from the numbering */
#define YQTS_KEPT           0x00000008
#define YQTS_SELECTED       0x00000010 /* the track headers' selection */
#define YQTS_ARMED          0x00000080 /* armed for recording */
#define YQTS_VIDEORULERREF  0x00000200 /* its events' changes also OR YQPR_VIDEORULER */
#define YQTS_MINIMISED      0x00010000 /* its row shown at its smallest height */
#define YQTS_SILENCED       0x00020000
#define YQTS_EXPANDED       0x00040000 /* a video track's expanded state */
#define YQTS_MARKED         0x00080000 /* a passing mark of the edit commands over many tracks */
#define YQTS_REBUILD        0x00100000 /* render segments must be rebuilt (with YQPR_REBUILD) */
#define YQTS_DELETED        0x00200000

/* ------------------------------------------------------------------ */
/* Event state bits (YQTRACKEVENT.fdwState). */
#define YQES_MUTED          0x00000002 /* muted (video: left out of the search of events); kept by splits */
#define YQES_HIDDEN         0x00000004
#define YQES_LOCKED         0x00000008 /* locked: left alone by moves, deletes and recording */
#define YQES_SELECTED       0x00000010
#define YQES_BACKWARDS      0x00000020 /* the take plays backwards; kept by splits */
#define YQES_NOFRAMEWRAP    0x00000040
#define YQES_LOOP           0x00000100
#define YQES_NORMALIZE      0x00000200
#define YQES_VIDEORULER     0x00000400
#define YQES_QUICKFADES     0x00010000
#define YQES_BANDSAVED      0x00020000 /* the selected bit kept during a rubber band */
#define YQES_MARKED         0x00080000 /* a passing mark of the clipboard's items */
#define YQES_RECORDED       0x00100000 /* its take was recorded: kept by deletes */
#define YQES_RECORDING      0x00200000 /* it receives the take being recorded */
#define YQES_STORED         0x0000FFFF /* the bits the project stream keeps */
/* The bits whose change flags the track for its render segments: bit 0x1
 * (no meaning of its own), muted and loop. */
#define YQES_SEGMENTBITS    (0x00000001 | YQES_MUTED | YQES_LOOP)

/* ------------------------------------------------------------------ */
/* Fade state bits (YQFADE.fdwState). */
#define YQFS_AUTOXFADE      0x00000001 /* an automatic crossfade replaced the fade-in */
#define YQFS_SAVEDIN        0x00000002 /* the fade-in is saved in ntSavedIn */
#define YQFS_TRANSIENT      0x00000004 /* cleared by the segment build when quick fades are on */
#define YQFS_NOAUTOXFADE    0x00000008 /* no automatic crossfade with the event before */
#define YQFS_NEWRIGHT       0x00000010
#define YQFS_NEWLEFT        0x00000020

/* ------------------------------------------------------------------ */
/* Media record bits (YQMEDIA.fdwMedia). */
#define YQMF_HELD           0x00000001 /* counted as used, never tested for changes */
#define YQMF_REPORTED       0x00000002 /* reported as missing or unreadable */
#define YQMF_FORMATCHANGED  0x00000004 /* the file's format changed on disk beyond its record: offline */
#define YQMF_RECORDING      0x00000100 /* the take file is being recorded */
#define YQMF_RECORDED       0x00000200 /* recorded in the last recording session */

/* ------------------------------------------------------------------ */
/* Video switch bits (YQTRACKEVENT.Video.fdwVideo; REVERSE also in YQTRACK.Video.fdwVideo). */
#define YQVF_PLACE          0x00000001 /* keep the pixel aspect: bars, zoom; from the preference at creation */
#define YQVF_REVERSE        0x00000020 /* a transition runs from the overlay back to the base */
#define YQVF_CROP           0x00000040 /* fill the frame and crop instead of bars */
#define YQVF_KEPTBYINIT     0x0000008A /* bits 1, 3 and 7: kept when a video event is set up */

#endif
