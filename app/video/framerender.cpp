// framerender.cpp - the picture of the video ruler track at a frame, and
// the render, fetch and release callbacks of a video output.
#include <math.h>
#include <string.h>
#include <vector>
#include "common/threadobject.h"
#include "talun/framerender.h"
#include "talun/project.h"
#include "talun/videomotion.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include <vfw.h>
#include "yqfileio.h"
#include "videointernal.h"
#include "videothumbs.h"

namespace {

// Draws the video ruler track's picture at a frame into a DIB and serves it to a video output. A
// frame number becomes a project time, the events there are found, the base event's media frame is
// read, turned bottom-up and placed, and the frame effects run last. Interlaced output does this
// twice at double rate and merges the fields. The render callback draws into the caller's buffer;
// the fetch callback hands out the reader's own locked frame, which the release callback must give
// back. Both use the slot's sequence number and last frame to tell when the caller's picture still
// stands.
constexpr DWORD kSubPixel = 0x1000000;
constexpr LONG kSequenceLast = 10;
constexpr UINT IDS_OVERLAY_FRAME = 22030;  // "Frame: %I64d (%I64d)%c  Total: %I64d"
constexpr UINT IDS_OVERLAY_TIME = 22031;   // "Time: %dms"

// The document lock, shared, for a scope; held() says whether it was got.
class Shared {
public:
    // A null document, or any answer but S_OK, leaves the lock not held, so the destructor undoes
    // only a lock that was got.
    explicit Shared(YQPROJECT* doc) : doc_(doc) { held_ = doc_ && Project_Lock(doc_, FALSE) == S_OK; }
    ~Shared()
    {
        if (held_)
            Project_Unlock(doc_, FALSE);
    }
    bool held() const { return held_; }
    // A copy would unlock the same document a second time.
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

private:
    YQPROJECT* doc_;
    bool held_ = false;
};

// The event's stream handle is the reader interface itself, seen through a cast. No reference is
// added, so code that hands the reader on must call AddRef.
IYqVideoDataStream* readerOf(YQTRACKEVENT* event)
{
    return event ? reinterpret_cast<IYqVideoDataStream*>(event->hVideoStream) : nullptr;
}

// Colour kind 1..5 of an event.
const YQRGBAFLOAT& eventColor(const YQTRACKEVENT* e, int kind) { return e->Video.aColors[kind - 1]; }

// Does nothing without a header or pixels, so error paths may call it before they have checked the
// destination.
void fill(const BITMAPINFOHEADER* dst, void* bits, const tYQDIBINFOEXT* ext, const YQRGBAFLOAT& c)
{
    if (dst && bits)
        YqDibFillRect(dst, bits, nullptr, ext, &c, 3);
}

LONG dibHeight(const BITMAPINFOHEADER* h) { return h->biHeight < 0 ? -h->biHeight : h->biHeight; }

// Counts 0 to 10 and then starts at 0 again; a negative number also leads to 0. The result is
// therefore never -1, the value callers pass when they hold no picture.
LONG nextSequence(LONG s) { return (s < 0 || s >= kSequenceLast) ? 0 : s + 1; }

// Null for a null event, an event without an active take, or a take whose stream is not video, so
// callers need only this one test.
YQMEDIASTREAM* videoStreamOf(YQTRACKEVENT* e)
{
    if (!e || !e->pActiveTake)
        return nullptr;
    YQMEDIASTREAM* s = Take_GetStream(e->pActiveTake, e->eMediaType);
    return s && s->eType == YQMT_VIDEO ? s : nullptr;
}

// The background of an output slot's project.
YQRGBAFLOAT slotColor(YQVIDEOOUTPUT* slot, int kind)
{
    // Black with alpha 1 is the answer when the slot or its project is null.
    YQRGBAFLOAT c{0, 0, 0, 1};
    if (slot && slot->pProject)
        Project_GetVideoColor(slot->pProject, kind, &c);
    return c;
}

// A buffer for the second field, of the destination's type and size.
BITMAPINFOHEADER* secondBuffer(BITMAPINFOHEADER** kept, const BITMAPINFOHEADER* like, void** bits)
{
    // The buffer lives on between frames in the caller's pointer and is made anew only when width,
    // row count or pixel type differ. The caller owns whatever the pointer holds on return.
    BITMAPINFOHEADER* b = *kept;
    const int type = YqGetPixelType(like);
    if (b && (b->biWidth != like->biWidth || dibHeight(b) != dibHeight(like) || YqGetPixelType(b) != type)) {
        YqDibFree(b, 0);
        b = nullptr;
    }
    // On failure the kept pointer becomes null, so it never points at the buffer freed above and
    // the next frame tries again.
    if (!b && FAILED(YqDibAlloc(&b, type, like->biWidth, dibHeight(like), nullptr, 0, 1)))
        b = nullptr;
    *kept = b;
    *bits = b ? Video_DibBits(b) : nullptr;
    return b;
}

// The image routines take bottom-up pictures: a top-down frame (as some
// readers hand them out) is given to them as a bottom-up copy, kept per
// thread for the next frame.
struct BottomUp {
    // The header together with the bit masks and colour table that follow it.
    std::vector<BYTE> header;
    std::vector<BYTE> bits;
};

// The part of an event's media frame that its pan/crop box shows at a
// project time: the box at the time from the event's start, taken from the
// record's frame to the media frame's pixels, as a source rectangle (rows
// from the top).  False when the event has no box, or its box holds the
// whole frame: the picture is placed whole.
bool panCropSource(YQTRACKEVENT* e, NANOTIME time, RECT* src)
{
    const tVIDEOMOTION* m = VideoMotion_Of(&e->Video.PanCrop);
    if (!m || !(m->flags & MOTION_VALID) || !m->keyframes || VideoMotion_KeyframeCount(m) == 0)
        return false;
    const YQMEDIASTREAM* stream = videoStreamOf(e);
    const BITMAPINFOHEADER* media = stream ? stream->Video.Format.pbi : nullptr;
    // The corners run round the frame: 0 to 1 gives its width, 0 to 3 its height. The tests below
    // are written as !(x > 0) so that a NaN size is refused as well.
    const double fw = fabs((double)m->frameShape.corner[1].x - m->frameShape.corner[0].x);
    const double fh = fabs((double)m->frameShape.corner[3].y - m->frameShape.corner[0].y);
    if (!media || media->biWidth <= 0 || media->biHeight == 0 || !(fw > 0) || !(fh > 0))
        return false;
    tMOTIONSHAPE shape;
    // Keyframe times count from the event's start, so the project time is made relative first.
    VideoMotion_ShapeAt(&shape, m->keyframes, time - e->ntStart);
    // Takes the upright box around all corners, so that a turned or mirrored shape still gives
    // left before right and top before bottom.
    double left = shape.corner[0].x, right = left, top = shape.corner[0].y, bottom = top;
    for (const tMOTIONPOINT& p : shape.corner) {
        left = fmin(left, p.x);
        right = fmax(right, p.x);
        top = fmin(top, p.y);
        bottom = fmax(bottom, p.y);
    }
    const LONG w = media->biWidth, h = labs(media->biHeight);
    // Scales from the record's frame to the media's pixels, rounds to the nearest and clamps to
    // the picture. With a record 720 wide and media 1440 wide, 100 becomes 200, while -30 becomes
    // 0.
    const auto pixel = [](double v, double scale, LONG limit) {
        const double p = floor(v * scale + 0.5);
        return (LONG)(p < 0 ? 0 : p > limit ? limit : p);
    };
    const RECT r{pixel(left, w / fw, w), pixel(top, h / fh, h), pixel(right, w / fw, w), pixel(bottom, h / fh, h)};
    // A box wholly outside the picture is clamped to an empty one and ends here too. The caller's
    // rectangle is written only when the answer is true.
    if (r.right <= r.left || r.bottom <= r.top || (r.left == 0 && r.top == 0 && r.right == w && r.bottom == h))
        return false;
    *src = r;
    return true;
}

// Returns a header and sets outBits to the pixels that go with it: the caller's own pair for a
// null or bottom-up picture, or when no copy can be made, else the thread's copy. The copy lasts
// until this thread next turns a top-down picture, so it must be used before then.
const BITMAPINFOHEADER* bottomUp(const BITMAPINFOHEADER* h, const void* bits, const void** outBits)
{
    *outBits = bits;
    if (!h || h->biHeight >= 0)
        return h;
    static talun::ThreadObject<BottomUp> copyOfThread;
    BottomUp* own = copyOfThread.get();
    if (!own)
        return h;
    BottomUp& copy = *own;
    const DWORD masks = h->biCompression == BI_BITFIELDS ? 12 : 0;
    const size_t headerBytes = h->biSize + masks + h->biClrUsed * sizeof(RGBQUAD);
    const LONG rows = -h->biHeight;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 16 bytes. The
    // 64-bit product keeps a wide picture from overflowing.
    const size_t pitch = (size_t)(((LONGLONG)h->biWidth * h->biBitCount + 31) / 32 * 4);
    // The vectors may throw when memory runs out; the picture is then passed on as it came, since
    // outBits still holds the caller's pixels.
    try {
        copy.header.assign(reinterpret_cast<const BYTE*>(h), reinterpret_cast<const BYTE*>(h) + headerBytes);
        copy.bits.resize(pitch * (size_t)rows);
    } catch (...) {
        return h;
    }
    BITMAPINFOHEADER* up = reinterpret_cast<BITMAPINFOHEADER*>(copy.header.data());
    // A positive height is what marks the copy as bottom-up; the rows are reversed below to match
    // it.
    up->biHeight = rows;
    const BYTE* src = static_cast<const BYTE*>(bits);
    // Of 480 rows, row 0 goes to 479 and row 479 to 0.
    for (LONG r = 0; r < rows; ++r)
        memcpy(copy.bits.data() + (size_t)(rows - 1 - r) * pitch, src + (size_t)r * pitch, pitch);
    *outBits = copy.bits.data();
    return up;
}

// The timing overlay of a slot: the frame, its distance from the frame
// shown before, whether it was drawn, the calls so far and the time spent,
// in two lines at the bottom of the picture.
void drawTimingOverlay(YQVIDEOOUTPUT* slot, LONGLONG frame, bool rendered, DWORD ms, const BITMAPINFOHEADER* dst,
                       void* dstBits, const tYQDIBINFOEXT* dstExt)
{
    auto& o = slot->Overlay;
    LONG_PTR& calls = slot->aFrameInfo[0][1];
    LONG_PTR& shownLast = slot->aFrameInfo[0][2];
    // The counters move on before the early return, so the call total and the distance stay right
    // even while there is no overlay bitmap to draw in.
    ++calls;
    const LONG_PTR previous = shownLast;
    shownLast = (LONG_PTR)frame;
    if (!o.hdc || !o.pBits || o.cyText <= 0)
        return;
    const LONG width = o.bmi.bmiHeader.biWidth;
    const LONG height = dibHeight(&o.bmi.bmiHeader);
    // The text height covers both lines: 32 gives two lines of 16. A height of 1 would halve to 0,
    // so it is used whole.
    const LONG line = o.cyText / 2 > 0 ? o.cyText / 2 : o.cyText;
    char format[96] = "Frame: %I64d (%I64d)%c  Total: %I64d";
    char timeFormat[48] = "Time: %dms";
    // The built-in texts serve when there is no language module.
    if (HYQLANG lang = App_GetLanguage()) {
        YqLoadString(lang, IDS_OVERLAY_FRAME, format, sizeof format);
        YqLoadString(lang, IDS_OVERLAY_TIME, timeFormat, sizeof timeFormat);
    }
    char text[256];
    // The distance is signed: frame 103 after 100 shows 3, and a step back shows a negative
    // number. A star marks a call that did not draw a new picture.
    const int n1 = wsprintfA(text, format, (LONGLONG)frame, (LONGLONG)(frame - (LONGLONG)previous),
                             rendered ? ' ' : '*', (LONGLONG)calls);
    RECT first{2, 0, width - 2, line};
    ExtTextOutA(o.hdc, 2, 0, ETO_OPAQUE | ETO_CLIPPED, &first, text, n1, nullptr);
    const int n2 = wsprintfA(text, timeFormat, (int)ms);
    RECT second{2, line, width - 2, 2 * line};
    ExtTextOutA(o.hdc, 2, line, ETO_OPAQUE | ETO_CLIPPED, &second, text, n2, nullptr);
    // GDI may hold the text calls back in a batch, and the copy below reads the bitmap's memory
    // directly, so they must be finished first.
    GdiFlush();
    const LONG H = dibHeight(dst);
    // The text is left out when the picture has no room for it with a margin of two rows.
    if (width <= 4 || dst->biWidth <= 4 || H < height + 2)
        return;
    const RECT from{2, 0, width - 2, height};
    // With 480 rows and an overlay of 32, the text takes rows 446 to 477 from the top.
    const RECT to{2, H - height - 2, dst->biWidth - 2, H - 2};
    YqDibCopy(dst, dstBits, &to, dstExt, &o.bmi.bmiHeader, o.pBits, &from, nullptr, 3);
}

}  // namespace

// ---- numbers ----

LONGLONG Video_FramesFromTime(NANOTIME time, double rate) { return (LONGLONG)((double)time * 1e-7 * rate + 1e-5); }

// Times are in units of 100 ns, rounded to the nearest. Frame 1 at 30 fps is 333333, which
// converts back to 0.999999 frames; the 1e-5 added in Video_FramesFromTime lifts that over 1, so
// the round trip keeps the frame number. A rate of 0 or less gives 0.
NANOTIME Video_TimeFromFrames(LONGLONG frames, double rate)
{
    return rate > 0 ? (NANOTIME)((double)frames / rate * 1e7 + 0.5) : 0;
}

void* Video_DibBits(const BITMAPINFOHEADER* dib)
{
    // The pixels of a packed DIB follow the header, the three DWORD masks of BI_BITFIELDS and the
    // colour table. For 8 bits or fewer, a colour count of 0 means a full table: 256 entries, or
    // 1024 bytes, at 8 bits. The header must not be null.
    const DWORD masks = dib->biCompression == BI_BITFIELDS ? 12 : 0;
    DWORD colours = dib->biClrUsed;
    if (!colours && dib->biBitCount <= 8)
        colours = 1u << dib->biBitCount;
    return (BYTE*)dib + dib->biSize + masks + colours * sizeof(RGBQUAD);
}

BOOL Video_DrawDib(HANDLE drawDib, HDC dc, const RECT& dest, const BITMAPINFOHEADER* dib, const void* bits,
                   HPALETTE palette)
{
    HDRAWDIB handle = static_cast<HDRAWDIB>(drawDib);
    if (!handle || !dc || !dib)
        return FALSE;
    BITMAPINFOHEADER* header = const_cast<BITMAPINFOHEADER*>(dib);
    const int w = dest.right - dest.left, h = dest.bottom - dest.top, height = abs(dib->biHeight);
    // Beginning again on another dc forgets the handle's palette, so the
    // palette is given after it.
    if (!DrawDibBegin(handle, dc, w, h, header, dib->biWidth, height, 0))
        return FALSE;
    if (palette)
        DrawDibSetPalette(handle, palette);
    // The flags let DrawDib reuse what DrawDibBegin has just set up, so the dc, sizes and header
    // here must be the ones given to it.
    return DrawDibDraw(handle, dc, dest.left, dest.top, w, h, header, const_cast<void*>(bits), 0, 0, dib->biWidth,
                       height, DDF_SAME_HDC | DDF_SAME_DRAW);
}

// The number of the picture last given out, to be compared with the one a caller holds; -1 without
// a slot.
LONG VideoSlot_GetSequence(const YQVIDEOOUTPUT* slot) { return slot ? slot->alState[0] : -1; }
LONGLONG VideoSlot_GetLastFrame(const YQVIDEOOUTPUT* slot) { return slot ? (LONGLONG)slot->aFrameInfo[0][0] : -1; }

// ---- events ----

LONGLONG VideoEvent_MediaFrameAt(LONGLONG f, double rate, YQTRACKEVENT* e)
{
    // The answer -1 means that there is no frame to show: a bad argument, a frame outside the
    // event, or no usable video stream.
    if (!e || rate <= 0)
        return -1;
    const LONGLONG s = Video_FramesFromTime(e->ntStart, rate);
    LONGLONG n = Video_FramesFromTime(e->ntLength, rate);
    // An event shorter than one project frame still covers one.
    if (n <= 1)
        n = 1;
    // An event without a take on layer 0 or above has no media to map to: its frames simply count
    // from its start.
    if (!e->pActiveTake && e->ixLayer >= 0)
        return (f >= s && f < s + n) ? f - s : -1;
    YQMEDIASTREAM* stream = videoStreamOf(e);
    if (!stream)
        return -1;
    const double fps = stream->Video.Format.vex.dFPS;
    if (fps <= 0 || f < s || f >= s + n)
        return -1;
    const LONGLONG rel = f - s;
    // Goes through time, because project and media may run at different rates: 30 frames into the
    // event at 30 fps is one second, which is frame 15 of media at 15 fps.
    const LONGLONG m = Video_FramesFromTime(Video_TimeFromFrames(rel, rate), fps);
    const LONGLONG off = Video_FramesFromTime(e->pActiveTake->ntStrmStart, fps);
    LONGLONG len = Video_FramesFromTime(e->pActiveTake->ntStrmLength, fps);
    if (len <= 0)
        len = 1;
    // An event longer than its take loops it. With a take of 10 frames, frame 23 becomes 3, and
    // played backwards 10 - 3 - 1 = 6.
    LONGLONG r = m % len;
    if (e->fdwState & YQES_BACKWARDS)
        r = len - r - 1;
    LONGLONG result = off + r;
    // Rounding and the take's offset can lead past the media's ends, so the result is held between
    // cfStart and cfLength - 1.
    if (result < stream->Video.cfStart)
        result = stream->Video.cfStart;
    if (result > stream->Video.cfLength - 1)
        result = stream->Video.cfLength - 1;
    return result;
}

// Sorts the events near a time into three roles and keeps the first of each in the track's order.
// A video event on a layer below 0 is the carrier, one on a layer above 0 the overlay, and the
// rest are base. Any output may be null; a role without an event gives null, and the answer is
// S_OK even without a track.
HRESULT VideoTrack_FindEventsAt(YQPROJECT* doc, YQTRACK* track, NANOTIME time, NANOTIME tolerance,
                                YQTRACKEVENT** base, YQTRACKEVENT** overlay, YQTRACKEVENT** carrier)
{
    YQTRACKEVENT* found[3] = {};
    for (LONG i = 0; track && doc;) {
        YQLLREGION range{};
        const LONG hit = Track_FindEventInRange(doc, track, i, time, tolerance, &range);
        if (hit < 0)
            break;
        // Moves past the hit before any continue, or a skipped event would be found again for
        // ever.
        i = hit + 1;
        YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[hit];
        // Muted events, and those whose range is empty, take no role and leave it open for a later
        // event.
        if (range.length < 1 || (e->fdwState & YQES_MUTED))
            continue;
        if (e->eMediaType == YQMT_VIDEO && e->ixLayer < 0) {
            if (!found[2])
                found[2] = e;
        } else if (e->ixLayer <= 0) {
            if (!found[0])
                found[0] = e;
        } else if (!found[1]) {
            found[1] = e;
        }
        if (found[0] && found[1] && found[2])
            break;
    }
    if (base)
        *base = found[0];
    if (overlay)
        *overlay = found[1];
    if (carrier)
        *carrier = found[2];
    return S_OK;
}

// ---- placing ----

bool VideoRender_PlacementRect(const YQTRACKEVENT* event, const BITMAPINFOHEADER* dst, const YQVIDEOEXTENSION* out,
                               const BITMAPINFOHEADER* src, const RECT* srcRect, const YQVIDEOEXTENSION* media,
                               DWORD copyFlags, RECT* placed)
{
    // False means no rectangle was worked out, and the caller copies over the whole destination.
    if (!event || !dst || !src || !placed || !out || !(event->Video.fdwVideo & YQVF_PLACE))
        return false;
    // Under this flag rectangles count in 1/16384 of a pixel. Source sizes are divided by the
    // unit, the result is multiplied by it.
    const LONG u = (copyFlags & kSubPixel) ? 16384 : 1;
    const double W = dst->biWidth, H = dibHeight(dst);
    double sw = srcRect ? (double)(srcRect->right - srcRect->left) / u : src->biWidth;
    double sh = srcRect ? (double)(srcRect->bottom - srcRect->top) / u : dibHeight(src);
    const double outAspect = out->dPixelAspect > 0 ? out->dPixelAspect : 1.0;
    const double mediaAspect = media && media->dPixelAspect > 0 ? media->dPixelAspect : 1.0;
    // Turns the source width into output pixels: 720 pixels of aspect 2 become 1440 on an output
    // of aspect 1.
    if (outAspect != mediaAspect)
        sw = sw * mediaAspect / outAspect;
    // The width the picture takes at full output height. For 640 x 480 on 1280 x 720 it is 960,
    // which fits and leaves 160 at each side. With the crop flag the width is filled instead: 1280
    // x 960.
    const double t = sh != 0 ? sw * H / sh : 0;
    double pw = t, ph = H;
    const bool crop = (event->Video.fdwVideo & YQVF_CROP) != 0;
    if ((t > W && !crop) || (t < W && crop)) {
        pw = W;
        ph = sw != 0 ? sh * W / sw : 0;
    }
    const LONGLONG E = (LONGLONG)(pw * event->Video.dZoomX * u), D = (LONGLONG)(ph * event->Video.dZoomY * u);
    const LONGLONG Wi = (LONGLONG)(W * u), Hi = (LONGLONG)(H * u);
    // Centres the picture. Left or top is negative when it is larger than the output, as with 960
    // rows on 720, where top is -120.
    const LONGLONG left = (Wi - E) / 2, top = (Hi - D) / 2;
    *placed = RECT{(LONG)left, (LONG)top, (LONG)(left + E), (LONG)(top + D)};
    return true;
}

// Fills the bars around the placed picture first and then copies the picture. Interlaced media
// gives only one of its fields, chosen by the field mode.
HRESULT VideoRender_PlaceMediaFrame(YQPROJECT*, YQTRACKEVENT* event, const BITMAPINFOHEADER* dst, void* dstBits,
                                    const tYQDIBINFOEXT* dstExt, const YQVIDEOEXTENSION* out,
                                    const BITMAPINFOHEADER* src, const void* srcBits, const RECT* srcRect,
                                    const YQVIDEOEXTENSION* media, int fieldMode, DWORD copyFlags)
{
    if (!event || !dst || !dstBits || !src || !srcBits)
        return E_INVALIDARG;
    const LONG g = media ? media->eInterlace : 0;
    const bool interlaced = g == 1 || g == 2;
    // The mode -1 asks for the field that comes first in the media's own order: 0 for interlace 1,
    // and 1 for interlace 2.
    if (interlaced && fieldMode == -1)
        fieldMode = g == 1 ? 0 : 1;
    RECT placed{};
    const RECT* destRect = nullptr;
    if (VideoRender_PlacementRect(event, dst, out, src, srcRect, media, copyFlags, &placed)) {
        const LONG u = (copyFlags & kSubPixel) ? 16384 : 1;
        const LONGLONG Wi = (LONGLONG)dst->biWidth * u, Hi = (LONGLONG)dibHeight(dst) * u;
        const LONGLONG E = (LONGLONG)placed.right - placed.left, D = (LONGLONG)placed.bottom - placed.top;
        destRect = &placed;
        YQRGBAFLOAT bar = eventColor(event, 1);
        // The colour is multiplied by its alpha before the fill.
        bar.b *= bar.a;
        bar.g *= bar.a;
        bar.r *= bar.a;
        RECT bars[4];
        int count = 0;
        // The side bars are only as high as the picture, and the bars above and below run the full
        // width, so the corners are filled once.
        if (E < Wi && D > 0) {
            if (placed.left > 0)
                bars[count++] = RECT{0, placed.top, placed.left, placed.bottom};
            if (placed.right < Wi)
                bars[count++] = RECT{placed.right, placed.top, (LONG)Wi, placed.bottom};
        }
        if (D < Hi && Wi > 0) {
            if (placed.top > 0)
                bars[count++] = RECT{0, 0, (LONG)Wi, placed.top};
            if (placed.bottom < Hi)
                bars[count++] = RECT{0, placed.bottom, (LONG)Wi, (LONG)Hi};
        }
        for (int i = 0; i < count; ++i) {
            RECT r = bars[i];
            // The fill takes whole pixels, so the bar is widened to cover the ones it only partly
            // reaches: an edge at 1.5 pixels, 24576 units, becomes 2 on the right and 1 on the
            // left.
            if (u > 1) {
                r.left = r.left / u;
                r.top = r.top / u;
                r.right = (LONG)(((LONGLONG)r.right + u - 1) / u);
                r.bottom = (LONG)(((LONGLONG)r.bottom + u - 1) / u);
            }
            YqDibFillRect(dst, dstBits, &r, dstExt, &bar, 3);
        }
    }
    // A placed picture may reach past the frame (cropped, zoomed): the
    // copy cuts the source with it only when it is given a source rectangle.
    RECT whole{};
    if (destRect && !srcRect) {
        const LONG u = (copyFlags & kSubPixel) ? 16384 : 1;
        // Must be in the units that the copy flags announce: a width of 640 is 10485760 under the
        // sub-pixel flag.
        whole = RECT{0, 0, src->biWidth * u, dibHeight(src) * u};
        srcRect = &whole;
    }
    if (interlaced)
        return YqDibCopyInterlace(dst, dstBits, destRect, dstExt, src, srcBits, srcRect, nullptr,
                                  fieldMode == 0 ? YQFIELD_FIRST : YQFIELD_SECOND, copyFlags);
    return YqDibCopy(dst, dstBits, destRect, dstExt, src, srcBits, srcRect, nullptr, copyFlags);
}

// Reads the event's media frame and draws it into the destination, placed by the event's settings
// or, without place, over the whole of it. When there is no frame to draw, the picture is filled
// with the event's colour 5, so the destination never keeps stale pixels after such a failure.
HRESULT VideoRender_GetEventFrame(YQPROJECT* doc, YQTRACKEVENT* e, LONGLONG frame, double rate,
                                  const BITMAPINFOHEADER* dst, void* dstBits, const tYQDIBINFOEXT* dstExt,
                                  const RECT* srcRect, const YQVIDEOEXTENSION* out, int fieldMode, DWORD copyFlags,
                                  BOOL place)
{
    if (!e || !dst || !dstBits)
        return E_INVALIDARG;
    // Without a rate the number is already a media frame and is not mapped through the event.
    const LONGLONG m = rate > 0 ? VideoEvent_MediaFrameAt(frame, rate, e) : frame;
    if (m < 0) {
        fill(dst, dstBits, dstExt, eventColor(e, 5));
        return E_FAIL;
    }
    // An event with no take has no reader; its colour 2 is its picture, and that counts as
    // success.
    if (!e->pActiveTake && e->ixLayer >= 0) {
        fill(dst, dstBits, dstExt, eventColor(e, 2));
        return S_OK;
    }
    IYqVideoDataStream* reader = readerOf(e);
    if (!reader) {
        fill(dst, dstBits, dstExt, eventColor(e, 5));
        return E_FAIL;
    }
    BITMAPINFOHEADER* header = nullptr;
    YQVIDEOEXTENSION* vex = nullptr;
    HRESULT hr = reader->GetFormat(&header, &vex);
    if (SUCCEEDED(hr) && !header)
        hr = E_FAIL;
    void* bits = nullptr;
    if (SUCCEEDED(hr))
        hr = reader->ReadFrameAt(m, &bits, nullptr, 1);
    if (FAILED(hr) || !bits) {
        fill(dst, dstBits, dstExt, eventColor(e, 5));
        return FAILED(hr) ? hr : E_FAIL;
    }
    const void* upBits = nullptr;
    const BITMAPINFOHEADER* up = bottomUp(header, bits, &upBits);
    if (place) {
        VideoThumbs_Store(doc, e, m, up, upBits, 0);
        // The stream's own format, when there is one, goes before what the reader reports for
        // aspect and field order.
        YQMEDIASTREAM* stream = videoStreamOf(e);
        VideoRender_PlaceMediaFrame(doc, e, dst, dstBits, dstExt, out, up, upBits, srcRect,
                                    stream ? &stream->Video.Format.vex : vex, fieldMode, copyFlags);
    } else {
        YqDibCopy(dst, dstBits, nullptr, dstExt, up, upBits, srcRect, nullptr, copyFlags);
    }
    // Pairs with the successful read and comes last, since the pixels used above may lie in the
    // reader's own frame.
    reader->UnlockFrame(1);
    return hr;
}

HRESULT VideoRender_RenderProjectFrameAt(YQPROJECT* doc, const YQRGBAFLOAT* background, double rate, LONGLONG frame,
                                         const BITMAPINFOHEADER* dst, void* dstBits, const tYQDIBINFOEXT* dstExt,
                                         const YQVIDEOEXTENSION* out, DWORD copyFlags)
{
    if (!doc || !dst || !dstBits || rate <= 0)
        return E_INVALIDARG;
    const NANOTIME time = Video_TimeFromFrames(frame, rate);
    // Two thirds of a frame, so that rounding does not lose an event at its edge: 222222 units,
    // about 22 ms, at 30 fps.
    const NANOTIME tolerance = Video_TimeFromFrames(2, rate) / 3;
    YQTRACK* track = Project_GetVideoRulerTrack(doc);
    YQTRACKEVENT *base = nullptr, *overlay = nullptr, *carrier = nullptr;
    VideoTrack_FindEventsAt(doc, track, time, tolerance, &base, &overlay, &carrier);
    // Without a base event the background, or black when none is given, becomes the picture. The
    // effects below still run on it.
    if (!base) {
        const YQRGBAFLOAT black{0, 0, 0, 1};
        fill(dst, dstBits, dstExt, background ? *background : black);
    } else {
        // The event's pan/crop box picks the part of its frame shown.
        RECT crop;
        const bool cropped = panCropSource(base, time, &crop);
        // The result is not needed: a frame that cannot be read has already left its colour in the
        // picture.
        VideoRender_GetEventFrame(doc, base, frame, rate, dst, dstBits, dstExt, cropped ? &crop : nullptr, out, 0,
                                  copyFlags, TRUE);
    }
    // A failing effect leaves the picture as far as it got: the frame is
    // still shown.
    VideoRender_ApplyFrameEffects(doc, track, base, overlay, carrier, frame, rate, dst, dstBits, dstExt, out,
                                  copyFlags);
    // Past the argument check the answer is S_OK, which the render callback needs to count the
    // frame as shown.
    return S_OK;
}

HRESULT VideoRender_RenderFrameAt(YQVIDEOOUTPUT* slot, double rate, LONGLONG frame, const BITMAPINFOHEADER* dst,
                                  void* dstBits, const tYQDIBINFOEXT* dstExt, const YQVIDEOEXTENSION* out,
                                  DWORD copyFlags)
{
    if (!slot)
        return E_INVALIDARG;
    const YQRGBAFLOAT background = slotColor(slot, 1);
    return VideoRender_RenderProjectFrameAt(slot->pProject, &background, rate, frame, dst, dstBits, dstExt, out,
                                            copyFlags);
}

HRESULT VideoRender_RenderOutputFrame(YQPROJECT* doc, const YQRGBAFLOAT* background, const YQVIDEOEXTENSION* out,
                                      BOOL progressiveOnly, LONGLONG frame, const BITMAPINFOHEADER* dst, void* dstBits,
                                      const tYQDIBINFOEXT* dstExt, BITMAPINFOHEADER** second, DWORD copyFlags)
{
    // The second buffer belongs to the caller, who must store the pointer back after the call, as
    // it may have been replaced.
    if (!out || !second)
        return E_INVALIDARG;
    const LONG g = out->eInterlace;
    if (progressiveOnly || (g != 1 && g != 2))
        return VideoRender_RenderProjectFrameAt(doc, background, out->dFPS, frame, dst, dstBits, dstExt, out,
                                                copyFlags);
    // Interlaced: the two fields are two frames at twice the rate, merged.
    const double rate2 = 2 * out->dFPS;
    const bool upper = g == 1;
    void* secondBits = nullptr;
    BITMAPINFOHEADER* buffer = secondBuffer(second, dst, &secondBits);
    // Frame 100 at 25 fps becomes frames 200 and 201 at 50, which are the times 4.00 s and 4.02 s.
    // The earlier one is drawn straight into the destination.
    HRESULT hr = VideoRender_RenderProjectFrameAt(doc, background, rate2, 2 * frame, dst, dstBits, dstExt, out,
                                                  copyFlags);
    const HRESULT hr2 = buffer ? VideoRender_RenderProjectFrameAt(doc, background, rate2, 2 * frame + 1, buffer,
                                                                  secondBits, nullptr, out, copyFlags)
                               : E_OUTOFMEMORY;
    if (SUCCEEDED(hr) && SUCCEEDED(hr2)) {
        const LONG isolate = Prefs_Long(YQPREF_ISOLATEFIELD, 0);
        const YQRGBAFLOAT black{0, 0, 0, 1};
        // Preference 1 keeps the upper field and 2 the lower, with black in the other's rows. The
        // upper field is in the destination when it comes first, else in the second buffer, which
        // is why the order takes part in the test.
        if (isolate == 1 || isolate == 2) {
            if ((isolate == 1) == upper)
                fill(buffer, secondBits, nullptr, black);
            else
                fill(dst, dstBits, dstExt, black);
        }
        // The second frame gives the lower field (rows 1, 3, ... from the
        // top) when the upper field comes first, else the upper one; the
        // merge counts the rows of a bottom-up picture in memory order.
        const LONG fromTop = upper ? 1 : 0;
        // With 480 rows and the upper field first this is 478 % 2 = 0: memory row 0 is row 479
        // from the top, one of the odd rows wanted. With 481 rows it is 1.
        const int field = (int)((dibHeight(dst) - 1 - fromTop) % 2);
        YqDibMergeFields(dst, dstBits, dstExt, buffer, secondBits, nullptr, field, copyFlags);
    }
    // The first frame's failure goes before the second's.
    return SUCCEEDED(hr) && FAILED(hr2) ? hr2 : hr;
}

// ---- the callbacks ----

HRESULT VideoPreview_RenderFrame(LONGLONG frame, YQVIDEOOUTPUT* slot, const BITMAPINFOHEADER* dst, void* dstBits,
                                 const YQVIDEOEXTENSION* out, const tYQDIBINFOEXT* dstExt, LONG* sequence,
                                 DWORD copyFlags)
{
    if (!slot || !slot->fOpened || !slot->pProject || !out) {
        const YQRGBAFLOAT red{0, 0, 1.0f, 1.0f};
        fill(dst, dstBits, dstExt, red);
        return E_FAIL;
    }
    if (!dst || !dstBits)
        return E_INVALIDARG;
    // Held until the return, so the events and effects stay as they are through the whole render.
    Shared lock(slot->pProject);
    if (!lock.held())
        return E_FAIL;
    const bool burnIn = Prefs_Long(YQPREF_VIDEOBURNIN, 0) != 0;
    const DWORD started = burnIn ? GetTickCount() : 0;
    // The caller passes the number of the picture it holds. When both number and frame match, its
    // buffer is still right and 1 is returned without drawing; -1 always draws.
    if (sequence && *sequence != -1 && *sequence == slot->alState[0] && frame == (LONGLONG)slot->aFrameInfo[0][0]) {
        if (burnIn)
            drawTimingOverlay(slot, frame, false, GetTickCount() - started, dst, dstBits, dstExt);
        return 1;
    }
    const YQRGBAFLOAT background = slotColor(slot, 1);
    BITMAPINFOHEADER* second = static_cast<BITMAPINFOHEADER*>(slot->apFrames[0]);
    const HRESULT hr = VideoRender_RenderOutputFrame(slot->pProject, &background, out,
                                                     (slot->Format.fdwFlags & YQVO_PROGRESSIVE) != 0, frame, dst,
                                                     dstBits, dstExt, &second, copyFlags);
    // Stored whatever the result, since the render may have freed the old buffer and made another.
    slot->apFrames[0] = second;
    // Only a drawn picture gets a new number, so after a failure the same frame is tried again.
    if (hr == S_OK) {
        slot->alState[0] = nextSequence(slot->alState[0]);
        slot->aFrameInfo[0][0] = (LONG_PTR)frame;
        if (sequence)
            *sequence = slot->alState[0];
    }
    if (burnIn)
        drawTimingOverlay(slot, frame, hr == S_OK, GetTickCount() - started, dst, dstBits, dstExt);
    return hr;
}

// Hands out the reader's frame without copying or placing it. A success with a reader must be
// answered by VideoPreview_ReleaseFrame. With no picture to give, the colour tells what to show:
// kind 5 after a failure, kind 1 when no event has a reader there.
HRESULT VideoPreview_FetchFrame(LONGLONG frame, YQVIDEOOUTPUT* slot, const BITMAPINFOHEADER** header,
                                const YQVIDEOEXTENSION* out, const void** bits, LONG* sequence, IUnknown** reader,
                                YQRGBAFLOAT* color)
{
    // Cleared before anything can fail, so the caller never finds old pointers after an early
    // return.
    if (header)
        *header = nullptr;
    if (bits)
        *bits = nullptr;
    if (reader)
        *reader = nullptr;
    if (!slot || !slot->fOpened || !slot->pProject || !out || out->dFPS <= 0) {
        if (color)
            *color = slotColor(slot, 5);
        return E_FAIL;
    }
    Shared lock(slot->pProject);
    if (!lock.held())
        return E_FAIL;
    const double rate = out->dFPS;
    HRESULT result = 1;
    if (!(sequence && *sequence != -1 && *sequence == slot->alState[0] &&
          frame == (LONGLONG)slot->aFrameInfo[0][0])) {
        slot->alState[0] = nextSequence(slot->alState[0]);
        slot->aFrameInfo[0][0] = (LONG_PTR)frame;
        if (sequence)
            *sequence = slot->alState[0];
        YQTRACKEVENT* base = nullptr;
        VideoTrack_FindEventsAt(slot->pProject, Project_GetVideoRulerTrack(slot->pProject),
                                Video_TimeFromFrames(frame, rate), Video_TimeFromFrames(2, rate) / 3, &base, nullptr,
                                nullptr);
        IYqVideoDataStream* r = readerOf(base);
        if (r) {
            // The same mapping as the render: loops and reversed takes agree.
            const LONGLONG m = VideoEvent_MediaFrameAt(frame, rate, base);
            BITMAPINFOHEADER* h = nullptr;
            YQVIDEOEXTENSION* vex = nullptr;
            void* b = nullptr;
            HRESULT hr = m < 0 ? E_FAIL : r->GetFormat(&h, &vex);
            if (SUCCEEDED(hr) && !h)
                hr = E_FAIL;
            if (SUCCEEDED(hr))
                hr = r->ReadFrameAt(m, &b, nullptr, 1);
            if (FAILED(hr) || !b) {
                if (color)
                    *color = slotColor(slot, 5);
                return FAILED(hr) ? hr : E_FAIL;
            }
            const void* upBits = nullptr;
            const BITMAPINFOHEADER* up = bottomUp(h, b, &upBits);
            // The thumbnail takes the bottom-up picture, while the caller below gets the reader's
            // own header and pixels, which may be top-down.
            VideoThumbs_Store(slot->pProject, base, m, up, upBits, 1000);
            // Keeps the reader alive while the caller uses its frame; the frame also stays locked
            // until the release.
            r->AddRef();
            if (header)
                *header = h;
            if (bits)
                *bits = b;
            // A caller that takes no reader could not release it, so the frame is given back at
            // once.
            if (reader)
                *reader = r;
            else
                VideoPreview_ReleaseFrame(h, b, r);
            if (hr != 1)
                return hr;
        }
    }
    if (color)
        *color = slotColor(slot, 1);
    return result;
}

// Undoes one fetch. The pointer must be the reader that the fetch gave; a null one is ignored.
HRESULT VideoPreview_ReleaseFrame(const BITMAPINFOHEADER*, const void*, IUnknown* reader)
{
    if (reader) {
        // Unlocked before the reference goes, since that may be the last one and end the reader.
        reinterpret_cast<IYqVideoDataStream*>(reader)->UnlockFrame(1);
        reader->Release();
    }
    return S_OK;
}
