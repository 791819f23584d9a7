/* talun/videomotion.h - the pan/crop record of video events and video
 * tracks: a moving shape on the source frame given by keyframes with linear
 * interpolation, the editor's view state, and the stream block in which the
 * project stores it (144-byte header, a keyframe count, 96 bytes per
 * keyframe, little-endian).
 *
 * The record lives in the owner's YQPANCROP block (talun/records.h).  It is
 * changed on the UI thread under the project's exclusive lock and read by
 * other threads under the shared lock.
 */
#ifndef TALUN_VIDEOMOTION_H
#define TALUN_VIDEOMOTION_H

#include "talun/records.h"

typedef struct tMOTIONPOINT {
    float x, y, z, w;
} tMOTIONPOINT;

typedef struct tMOTIONSHAPE {
    tMOTIONPOINT corner[4]; /* top-left, top-right, bottom-right, bottom-left as created */
    BYTE         reserved[24];
} tMOTIONSHAPE;

#pragma pack(push, 4)
typedef struct tMOTIONKEYFRAME {
    tMOTIONSHAPE shape;
    LONGLONG     time;      /* 100 ns from the owner's start */
} tMOTIONKEYFRAME;
#pragma pack(pop)

/* Flags of the record. */
#define MOTION_VALID       0x00000001
#define MOTION_INITBITS    0x0000000C
#define MOTION_EVENTLEVEL  0x00000010
#define MOTION_LOCKASPECT  0x00000020
#define MOTION_MIRROREDIT  0x00000040
#define MOTION_MODEMASK    0x00000380
#define MOTION_MODECOPY    0x00001C00
#define MOTION_YAXIS       0x00004000
#define MOTION_XAXIS       0x00008000
#define MOTION_TRACKLEVEL  0x00010000

/* The record, laid over the owner's 160-byte block.  The editor's guide
 * lines are kept by the editor, not here. */
typedef struct tVIDEOMOTION {
    DWORD        tag;          /* the block's tag (66); not stored */
    DWORD        flags;
    float        zoom;
    float        offsetX, offsetY;
    LONG         viewWidth, viewHeight;
    DWORD        options;      /* bit 0 snap to grid */
    float        gridFraction;
    tMOTIONSHAPE frameShape;
    DWORD        pad;
    double       reserved;     /* 1.0 when created */
    LONGLONG     currentTime;
    void*        owner;        /* the event or track */
    HYQLIST      keyframes;    /* tMOTIONKEYFRAME items */
} tVIDEOMOTION;

#define MOTION_HEADER_BYTES   144
#define MOTION_KEYFRAME_BYTES 96

/* The owner kinds of a keyframe target. */
#define KEYFRAMETARGET_EVENT 1
#define KEYFRAMETARGET_TRACK 2

typedef struct tKEYFRAMETARGET {
    LONG  kind;        /* 1 event, 2 track */
    void* owner;
    LONG  effectIndex;
    LONG  source;      /* 400 effect keyframes, 401 pan/crop keyframes */
} tKEYFRAMETARGET;

tVIDEOMOTION* VideoMotion_Of(YQPANCROP* block);
void    MotionShape_FromRect(tMOTIONSHAPE* shape, float left, float top, float right, float bottom);
HRESULT VideoMotion_InitData(tVIDEOMOTION* m, void* owner, int level, BOOL lock);
HRESULT VideoMotion_EnsureData(const tKEYFRAMETARGET* target);
tVIDEOMOTION* MotionTarget_GetData(const tKEYFRAMETARGET* target);
HRESULT VideoMotion_Free(tVIDEOMOTION* m, BOOL lock);
NANOTIME VideoMotion_GetDuration(const tVIDEOMOTION* m);
void    VideoMotion_ShapeAt(tMOTIONSHAPE* out, HYQLIST keyframes, NANOTIME time);
LONG    VideoMotion_FindPrevKeyframe(HYQLIST keyframes, NANOTIME time);
LONG    VideoMotion_FindNextKeyframe(HYQLIST keyframes, NANOTIME time);
HRESULT VideoMotion_AddKeyframeAt(const tKEYFRAMETARGET* target, NANOTIME time);
HRESULT VideoMotion_MoveKeyframe(const tKEYFRAMETARGET* target, LONG index, NANOTIME time);
HRESULT VideoMotion_DeleteKeyframe(const tKEYFRAMETARGET* target, LONG index);
HRESULT VideoMotion_WriteRecord(const tVIDEOMOTION* m, IStream* stream);
HRESULT VideoMotion_ReadRecord(IStream* stream, tVIDEOMOTION* m, void* owner);
LONG    VideoMotion_KeyframeCount(const tVIDEOMOTION* m);
tMOTIONKEYFRAME* VideoMotion_Keyframe(const tVIDEOMOTION* m, LONG index);

#ifdef __cplusplus
static_assert(sizeof(tMOTIONPOINT) == 16, "a motion point is 16 bytes");
static_assert(sizeof(tMOTIONSHAPE) == 88, "a motion shape is 88 bytes");
static_assert(sizeof(tMOTIONKEYFRAME) == 96, "a motion keyframe is 96 bytes");
static_assert(sizeof(tVIDEOMOTION) == sizeof(YQPANCROP), "the pan/crop record fills its owner's block");
#endif

#endif
