// videomotion.cpp - the pan/crop record: creation from the owner's frame
// size, keyframes (find, insert, move, delete), interpolation, rescaling,
// and its stream block.
#include <math.h>
#include <string.h>
#include "talun/motionedit.h"
#include "talun/project.h"
#include "talun/videomotion.h"
#include "talunk.h"
#include "yqfileio.h"
#include "motioninternal.h"
#include "videointernal.h"

namespace {

// Null when the record has no owner yet, as after clearRecord; Exclusive then takes no lock and
// VideoMotion_Changed does nothing.
YQPROJECT* projectOf(const tVIDEOMOTION* m) { return VideoMotion_ProjectOf(m); }

// The project lock for a scope, when asked and when there is a project.
class Exclusive {
public:
    Exclusive(YQPROJECT* doc, BOOL take) : doc_(take ? doc : nullptr)
    {
        if (doc_)
            Project_Lock(doc_, TRUE);
    }
    ~Exclusive()
    {
        if (doc_)
            Project_Unlock(doc_, TRUE);
    }
    // A copy would unlock the project a second time when it went out of scope.
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;

private:
    YQPROJECT* doc_;
};

HRESULT createKeyframeList(HYQLIST* out)
{
    return YqList_CreateExZ(out, sizeof(tMOTIONKEYFRAME), 0, 8, YQLIST_OPT_FREETHREADED | YQLIST_OPT_FIXEDSIZE,
                            nullptr, nullptr, nullptr);
}

// Does no bounds check, so callers test the index against countOf first. The pointer leads into
// the list's own storage: writing through it, as VideoMotion_MoveKeyframe does, changes the
// keyframe in place.
tMOTIONKEYFRAME* keyAt(HYQLIST list, LONG i)
{
    return reinterpret_cast<tMOTIONKEYFRAME*>(list->storage + (size_t)i * sizeof(tMOTIONKEYFRAME));
}

// A record without keyframes may have no list at all, so null counts as zero here and callers need
// no test of their own.
LONG countOf(HYQLIST list) { return list ? list->count : 0; }

// Blends the four corners as one run of 16 floats, so x, y, z and w are all treated alike. The two
// times must differ, since their distance is the divisor. With a at 0, b at 200 and t at 50, f is
// 0.25, and an x going from 10 to 30 becomes 15.
void interpolate(tMOTIONSHAPE* out, const tMOTIONKEYFRAME& a, const tMOTIONKEYFRAME& b, NANOTIME t)
{
    const double f = (double)(t - a.time) / (double)(b.time - a.time);
    const float* pa = &a.shape.corner[0].x;
    const float* pb = &b.shape.corner[0].x;
    float* po = &out->corner[0].x;
    for (int i = 0; i < 16; ++i)
        po[i] = (float)(pa[i] + (pb[i] - pa[i]) * f);
}

// One read or write of exactly size bytes: a short one is YQ_E_READ or
// YQ_E_WRITE, a failing one its own code.
HRESULT transfer(IStream* stream, void* data, ULONG size, bool write)
{
    ULONG moved = 0;
    const HRESULT hr = write ? stream->Write(data, size, &moved) : stream->Read(data, size, &moved);
    if (FAILED(hr) || moved == size)
        return hr;
    return write ? YQ_E_WRITE : YQ_E_READ;
}

// The const_cast only serves the shared signature: with write set, transfer passes the data to
// Write and stores nothing in it.
HRESULT writeAll(IStream* stream, const void* data, ULONG size)
{
    return transfer(stream, const_cast<void*>(data), size, true);
}

HRESULT readAll(IStream* stream, void* data, ULONG size) { return transfer(stream, data, size, false); }

bool finite(float v) { return isfinite(v) != 0; }

bool shapeFinite(const tMOTIONSHAPE& s)
{
    for (const tMOTIONPOINT& p : s.corner)
        if (!finite(p.x) || !finite(p.y) || !finite(p.z) || !finite(p.w))
            return false;
    return true;
}

// A stored record must keep the record's rules: a valid record has a first
// keyframe at 0, strictly increasing times, finite corners, and a view
// scale and grid step the editor can divide by.
bool keepsRules(const tVIDEOMOTION* m)
{
    // A record that is not valid passes unchecked, whatever else it holds: one written without
    // MOTION_VALID has an all-zero body, whose zoom of 0 would fail the tests below.
    if (!(m->flags & MOTION_VALID))
        return true;
    const LONG n = countOf(m->keyframes);
    if (n < 1 || keyAt(m->keyframes, 0)->time != 0)
        return false;
    for (LONG i = 0; i < n; ++i) {
        if (!shapeFinite(keyAt(m->keyframes, i)->shape))
            return false;
        // Equal times are refused too, because interpolate divides by the distance between
        // neighbours: 0, 100, 200 passes and 0, 100, 100 does not.
        if (i > 0 && keyAt(m->keyframes, i)->time <= keyAt(m->keyframes, i - 1)->time)
            return false;
    }
    // The comparison with 0 alone would let infinity through, so finite is asked as well.
    return finite(m->zoom) && m->zoom > 0 && finite(m->gridFraction) && m->gridFraction > 0 && finite(m->offsetX) &&
           finite(m->offsetY) && shapeFinite(m->frameShape);
}

// Zeroes everything but the tag, the keyframe list's pointer included, without destroying the
// list. A caller whose record may hold a list must destroy it first, as VideoMotion_Free and
// VideoMotion_ReadRecord do.
void clearRecord(tVIDEOMOTION* m)
{
    VideoMotion_ForgetGuides(m);
    const DWORD tag = m->tag;
    memset(m, 0, sizeof(*m));
    m->tag = tag;
}

}  // namespace

// The owner is an untyped pointer, and MOTION_TRACKLEVEL alone decides whether it is read as a
// track or as an event. Flag and owner must therefore be set as a pair. An event that is on no
// track has no project.
YQPROJECT* VideoMotion_ProjectOf(const tVIDEOMOTION* m)
{
    if (!m || !m->owner)
        return nullptr;
    if (m->flags & MOTION_TRACKLEVEL)
        return static_cast<YQTRACK*>(m->owner)->pProject;
    YQTRACKEVENT* e = static_cast<YQTRACKEVENT*>(m->owner);
    return e->pTrack ? e->pTrack->pProject : nullptr;
}

// The block and the record are the same memory under two types, so a change made through one shows
// in the other.
tVIDEOMOTION* VideoMotion_Of(YQPANCROP* block) { return reinterpret_cast<tVIDEOMOTION*>(block); }

// Corners run top left, top right, bottom right, bottom left. VideoMotion_ScaleToFrame relies on
// this order when it takes the width from corners 0 and 1 and the height from corners 0 and 3.
void MotionShape_FromRect(tMOTIONSHAPE* s, float left, float top, float right, float bottom)
{
    memset(s, 0, sizeof(*s));
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i) {
        s->corner[i].x = xs[i];
        s->corner[i].y = ys[i];
        s->corner[i].z = 0;
        s->corner[i].w = 1;
    }
}

LONG VideoMotion_KeyframeCount(const tVIDEOMOTION* m) { return m ? countOf(m->keyframes) : 0; }

tMOTIONKEYFRAME* VideoMotion_Keyframe(const tVIDEOMOTION* m, LONG index)
{
    if (!m || index < 0 || index >= countOf(m->keyframes))
        return nullptr;
    return keyAt(m->keyframes, index);
}

// Builds the record anew with one keyframe at time 0 that shows the whole frame. A list the record
// already holds is not destroyed, so this is for records without one. MOTION_VALID and the owner
// are set last, and a failure while making the list leaves the record cleared.
HRESULT VideoMotion_InitData(tVIDEOMOTION* m, void* owner, int level, BOOL lock)
{
    if (!m)
        return E_INVALIDARG;
    YQPROJECT* doc = nullptr;
    // The project comes from the owner argument, as the record's own owner is not set until the
    // end and VideoMotion_ProjectOf could not find it yet.
    if (owner)
        doc = level == 1 ? static_cast<YQTRACK*>(owner)->pProject
                         : (static_cast<YQTRACKEVENT*>(owner)->pTrack
                                ? static_cast<YQTRACKEVENT*>(owner)->pTrack->pProject
                                : nullptr);
    Exclusive guard(doc, lock);
    if (!owner)
        return E_INVALIDARG;
    // Stays 0 by 0 for a track without a project; the record is still made, and
    // VideoMotion_ScaleToFrame later gives its keyframes the real frame.
    SIZE size{};
    if (level == 1) {
        YQTRACK* t = static_cast<YQTRACK*>(owner);
        if (t->eMediaType != YQMT_VIDEO)
            return E_INVALIDARG;
        if (doc)
            Project_GetVideoFormat(doc, nullptr, nullptr, &size);
    } else {
        YQTRACKEVENT* e = static_cast<YQTRACKEVENT*>(owner);
        if (e->eMediaType != YQMT_VIDEO)
            return E_INVALIDARG;
        Event_GetVideoFrameFormat(doc, e, nullptr, nullptr, &size);
    }
    clearRecord(m);
    m->flags = MOTION_INITBITS | (level == 1 ? MOTION_TRACKLEVEL : MOTION_EVENTLEVEL);
    MotionShape_FromRect(&m->frameShape, 0, 0, (float)size.cx, (float)size.cy);
    HYQLIST list = nullptr;
    const HRESULT hr = createKeyframeList(&list);
    if (FAILED(hr)) {
        clearRecord(m);
        return hr;
    }
    tMOTIONKEYFRAME first{};
    first.shape = m->frameShape;
    first.time = 0;
    const HRESULT added = YqList_InsertList(list, -1, &first, 1);
    if (FAILED(added)) {
        // The list is not in the record yet, so clearRecord could not reach it and it has to be
        // destroyed here.
        YqList_Destroy(list);
        clearRecord(m);
        return added;
    }
    m->keyframes = list;
    m->currentTime = 0;
    m->reserved = 1.0;
    m->zoom = 1.0f;
    m->viewWidth = 320;
    m->viewHeight = 240;
    // Puts the centre of the frame at the centre of the 320 by 240 view. A 720 by 480 frame gives
    // offsets of -200 and -120.
    m->offsetX = (float)(160 - size.cx * 0.5);
    m->offsetY = (float)(120 - size.cy * 0.5);
    m->gridFraction = 0.0625f;
    m->flags |= MOTION_VALID;
    m->owner = owner;
    return hr;
}

HRESULT VideoMotion_InitEventData(tVIDEOMOTION* m, YQTRACKEVENT* event, BOOL lock)
{
    return VideoMotion_InitData(m, event, 0, lock);
}

HRESULT VideoMotion_InitTrackData(tVIDEOMOTION* m, YQTRACK* track, BOOL lock)
{
    return VideoMotion_InitData(m, track, 1, lock);
}

// Returns the record inside the event or track itself, so it lives only as long as its owner. Null
// for a missing owner or another kind, which the editing functions below turn into E_INVALIDARG
// or, when deleting, S_FALSE.
tVIDEOMOTION* MotionTarget_GetData(const tKEYFRAMETARGET* target)
{
    if (!target || !target->owner)
        return nullptr;
    if (target->kind == KEYFRAMETARGET_EVENT)
        return VideoMotion_Of(&static_cast<YQTRACKEVENT*>(target->owner)->Video.PanCrop);
    if (target->kind == KEYFRAMETARGET_TRACK)
        return VideoMotion_Of(&static_cast<YQTRACK*>(target->owner)->Video.PanCrop);
    return nullptr;
}

// Can be called repeatedly: a record that is already valid keeps its keyframes, and only one that
// is not is built, under the project lock.
HRESULT VideoMotion_EnsureData(const tKEYFRAMETARGET* target)
{
    tVIDEOMOTION* m = MotionTarget_GetData(target);
    if (!m)
        return E_INVALIDARG;
    if (m->flags & MOTION_VALID)
        return S_OK;
    return VideoMotion_InitData(m, target->owner, target->kind == KEYFRAMETARGET_TRACK ? 1 : 0, TRUE);
}

HRESULT VideoMotion_Free(tVIDEOMOTION* m, BOOL lock)
{
    if (!m)
        return S_OK;
    // The guard keeps its own project pointer, taken before clearRecord wipes the owner, so the
    // unlock at the end still finds the project.
    Exclusive guard(projectOf(m), lock);
    if (m->keyframes)
        YqList_Destroy(m->keyframes);
    clearRecord(m);
    return S_OK;
}

// A track's record spans the whole project and gets at least 1, even when the project is empty or
// absent. An event's length is returned as it is.
NANOTIME VideoMotion_GetDuration(const tVIDEOMOTION* m)
{
    if (!m || !m->owner)
        return 1;
    if (m->flags & MOTION_TRACKLEVEL) {
        YQPROJECT* doc = projectOf(m);
        const NANOTIME end = doc ? Project_GetLength(doc) : 0;
        return end > 1 ? end : 1;
    }
    return static_cast<YQTRACKEVENT*>(m->owner)->ntLength;
}

// Looks for the first pair whose later keyframe is at or after t and blends the two. With
// keyframes at 0, 100 and 200, a t of 150 skips the first pair and mixes the second half and half.
// Past the last keyframe, or with a single one, that keyframe's shape holds. With an empty list
// out is left untouched, so the caller must have set it.
void VideoMotion_ShapeAt(tMOTIONSHAPE* out, HYQLIST list, NANOTIME t)
{
    const LONG n = countOf(list);
    if (!out || n == 0)
        return;
    for (LONG i = 0;; ++i) {
        if (i == n - 1) {
            *out = keyAt(list, i)->shape;
            return;
        }
        const tMOTIONKEYFRAME& a = *keyAt(list, i);
        const tMOTIONKEYFRAME& b = *keyAt(list, i + 1);
        if (b.time >= t) {
            interpolate(out, a, b, t);
            return;
        }
    }
}

// Takes no lock and does not mark the document changed; both are left to the caller.
void VideoMotion_ScaleToFrame(tVIDEOMOTION* m, SIZE size)
{
    if (!m || !(m->flags & MOTION_VALID))
        return;
    // The old size must be measured before frameShape is overwritten just below, or the factors
    // would always be 1.
    const float oldW = fabsf(m->frameShape.corner[1].x - m->frameShape.corner[0].x);
    const float oldH = fabsf(m->frameShape.corner[3].y - m->frameShape.corner[0].y);
    MotionShape_FromRect(&m->frameShape, 0, 0, (float)size.cx, (float)size.cy);
    for (tMOTIONPOINT& p : m->frameShape.corner)
        p.w = 0;
    const LONG n = countOf(m->keyframes);
    if (oldW <= 0 || oldH <= 0) {
        // A record made without a frame size has nothing to scale from:
        // its keyframes take the new frame.
        for (LONG i = 0; i < n; ++i) {
            tMOTIONKEYFRAME* k = keyAt(m->keyframes, i);
            MotionShape_FromRect(&k->shape, 0, 0, (float)size.cx, (float)size.cy);
        }
        return;
    }
    // Going from 720 by 480 to 1440 by 960 makes both factors 2, so a corner at x 100 moves to
    // 200. Only x and y are scaled; z, w and the times stay.
    const float fx = (float)size.cx / oldW, fy = (float)size.cy / oldH;
    for (LONG i = 0; i < n; ++i)
        for (tMOTIONPOINT& p : keyAt(m->keyframes, i)->shape.corner) {
            p.x *= fx;
            p.y *= fy;
        }
}

// A t exactly on a keyframe gives the one before it. With keyframes at 0, 100 and 200, 100 gives
// index 0, 150 gives 1 and 250 gives 2. Lists of fewer than two keyframes give 0, even an empty
// one, so the result alone does not prove that a keyframe exists.
LONG VideoMotion_FindPrevKeyframe(HYQLIST list, NANOTIME t)
{
    const LONG n = countOf(list);
    if (n < 2)
        return 0;
    for (LONG i = 0; i <= n - 2; ++i)
        if (keyAt(list, i + 1)->time >= t)
            return i;
    return n - 1;
}

// Strictly later than t: with keyframes at 0, 100 and 200, 100 gives index 2 and 200 gives -1.
LONG VideoMotion_FindNextKeyframe(HYQLIST list, NANOTIME t)
{
    const LONG n = countOf(list);
    if (n < 2)
        return -1;
    for (LONG i = 1; i < n; ++i)
        if (keyAt(list, i)->time > t)
            return i;
    return -1;
}

HRESULT VideoMotion_AddKeyframeAt(const tKEYFRAMETARGET* target, NANOTIME t)
{
    tVIDEOMOTION* m = MotionTarget_GetData(target);
    if (!m || !(m->flags & MOTION_VALID) || !m->keyframes)
        return E_INVALIDARG;
    Exclusive guard(projectOf(m), TRUE);
    const LONG n = countOf(m->keyframes);
    const LONG p = VideoMotion_FindPrevKeyframe(m->keyframes, t);
    const LONG q = VideoMotion_FindNextKeyframe(m->keyframes, t);
    tMOTIONKEYFRAME k{};
    k.time = t;
    HRESULT hr;
    // Nothing lies after t, so there is nothing to blend towards: the new keyframe repeats the
    // last shape and goes to the end, leaving the picture as it was.
    if (q == -1) {
        k.shape = keyAt(m->keyframes, n - 1)->shape;
        hr = YqList_InsertList(m->keyframes, n, &k, 1);
    } else {
        interpolate(&k.shape, *keyAt(m->keyframes, p), *keyAt(m->keyframes, q), t);
        // Inserting at q, the first later keyframe, keeps the list in order of time, which the
        // searches and VideoMotion_ShapeAt depend on.
        hr = YqList_InsertList(m->keyframes, q, &k, 1);
    }
    if (SUCCEEDED(hr))
        VideoMotion_Changed(projectOf(m));
    return hr;
}

HRESULT VideoMotion_MoveKeyframe(const tKEYFRAMETARGET* target, LONG index, NANOTIME t)
{
    tVIDEOMOTION* m = MotionTarget_GetData(target);
    const LONG n = m ? countOf(m->keyframes) : 0;
    if (!m || index < 0 || index >= n)
        return E_INVALIDARG;
    const NANOTIME low = index == 0 ? 1 : keyAt(m->keyframes, index - 1)->time + 1;
    // The limits stay one unit clear of both neighbours, so the times remain strictly increasing.
    // Between keyframes at 0 and 200 a move to 500 ends at 199. The last keyframe is held below
    // the duration: with its predecessor at 80 and an event cut to 50, low is 81 and high 49, and
    // nothing moves.
    const NANOTIME high = (index == n - 1 ? VideoMotion_GetDuration(m) : keyAt(m->keyframes, index + 1)->time) - 1;
    // Neighbours with no room between them leave the keyframe where it is.
    if (low > high)
        return S_FALSE;
    const NANOTIME time = t < low ? low : (t > high ? high : t);
    {
        Exclusive guard(projectOf(m), TRUE);
        keyAt(m->keyframes, index)->time = time;
    }
    VideoMotion_Changed(projectOf(m));
    return S_OK;
}

HRESULT VideoMotion_DeleteKeyframe(const tKEYFRAMETARGET* target, LONG index)
{
    tVIDEOMOTION* m = MotionTarget_GetData(target);
    const LONG n = m ? countOf(m->keyframes) : 0;
    // Index 0 is refused, so a record always keeps its first keyframe, without which keepsRules
    // would reject it when it is read back.
    if (!m || index < 1 || index >= n)
        return S_FALSE;
    {
        Exclusive guard(projectOf(m), TRUE);
        YqList_DeleteList(m->keyframes, index, 1, FALSE);
    }
    VideoMotion_Changed(projectOf(m));
    return S_OK;
}

// Writes a header of fixed size, a 4-byte count and then the keyframes. The byte offsets are the
// stored format and must match those in VideoMotion_ReadRecord. The owner is a pointer and is not
// stored.
HRESULT VideoMotion_WriteRecord(const tVIDEOMOTION* m, IStream* stream)
{
    if (!m || !stream)
        return E_POINTER;
    BYTE header[MOTION_HEADER_BYTES] = {};
    const DWORD size = MOTION_HEADER_BYTES;
    memcpy(header, &size, 4);
    // For a record that is not valid only the size field is filled and the rest of the header
    // stays zero, so it reads back as not valid.
    if (m->flags & MOTION_VALID) {
        memcpy(header + 4, &m->flags, 4);
        memcpy(header + 8, &m->zoom, 4);
        memcpy(header + 12, &m->offsetX, 4);
        memcpy(header + 16, &m->offsetY, 4);
        memcpy(header + 20, &m->viewWidth, 4);
        memcpy(header + 24, &m->viewHeight, 4);
        memcpy(header + 28, &m->options, 4);
        memcpy(header + 32, &m->gridFraction, 4);
        memcpy(header + 40, &m->frameShape, sizeof(tMOTIONSHAPE));
        memcpy(header + 128, &m->reserved, 8);
        memcpy(header + 136, &m->currentTime, 8);
    }
    HRESULT hr = writeAll(stream, header, sizeof(header));
    if (FAILED(hr))
        return hr;
    const LONG n = countOf(m->keyframes);
    hr = writeAll(stream, &n, 4);
    for (LONG i = 0; i < n && SUCCEEDED(hr); ++i) {
        BYTE item[MOTION_KEYFRAME_BYTES];
        const tMOTIONKEYFRAME* k = keyAt(m->keyframes, i);
        memcpy(item, &k->shape, sizeof(tMOTIONSHAPE));
        memcpy(item + 88, &k->time, 8);
        hr = writeAll(stream, item, sizeof(item));
    }
    return hr;
}

HRESULT VideoMotion_ReadRecord(IStream* stream, tVIDEOMOTION* m, void* owner)
{
    if (!m || !stream)
        return E_POINTER;
    // Has to come before clearRecord, which would zero the only pointer to the old list.
    if (m->keyframes)
        YqList_Destroy(m->keyframes);
    clearRecord(m);
    BYTE header[MOTION_HEADER_BYTES];
    HRESULT hr = readAll(stream, header, sizeof(header));
    if (FAILED(hr))
        return hr;
    memcpy(&m->flags, header + 4, 4);
    memcpy(&m->zoom, header + 8, 4);
    memcpy(&m->offsetX, header + 12, 4);
    memcpy(&m->offsetY, header + 16, 4);
    memcpy(&m->viewWidth, header + 20, 4);
    memcpy(&m->viewHeight, header + 24, 4);
    memcpy(&m->options, header + 28, 4);
    memcpy(&m->gridFraction, header + 32, 4);
    memcpy(&m->frameShape, header + 40, sizeof(tMOTIONSHAPE));
    memcpy(&m->reserved, header + 128, 8);
    memcpy(&m->currentTime, header + 136, 8);
    m->owner = owner;
    LONG n = 0;
    hr = readAll(stream, &n, 4);
    if (FAILED(hr))
        return hr;
    for (LONG i = 0; i < n; ++i) {
        BYTE item[MOTION_KEYFRAME_BYTES];
        hr = readAll(stream, item, sizeof(item));
        if (FAILED(hr))
            return hr;
        // The list is made with the first keyframe, so a stored count of 0 leaves the pointer
        // null, which countOf takes as empty.
        if (!m->keyframes && FAILED(hr = createKeyframeList(&m->keyframes)))
            return hr;
        tMOTIONKEYFRAME k;
        memcpy(&k.shape, item, sizeof(tMOTIONSHAPE));
        memcpy(&k.time, item + 88, 8);
        if (FAILED(hr = YqList_InsertList(m->keyframes, -1, &k, 1)))
            return hr;
    }
    // Checked only once everything is read, since the rules concern the header and the keyframes
    // together.
    if (!keepsRules(m))
        return YQ_E_UNSUPPORTED;
    return hr;
}
