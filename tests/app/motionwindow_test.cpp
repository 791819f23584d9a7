// The pan/crop window as a user meets it: bound to a video event's record,
// its buttons switch the record's modes and options, drags in the selection
// area edit the keyframe at the current time (snapped to the grid, kept in
// the frame), a double-click on the strip adds a keyframe, and the header
// row gives way in a narrow window.  Screenshots through the capture
// helper.  The Windows half of interop/videowindows_test.py renders the
// event's frame and saves the edited project for python.
#include <gtest/gtest.h>
#include <windows.h>
#include <vfw.h>
#include <math.h>
#include <fstream>
#include "display_check.h"
#include "motioninternal.h"
#include "paletteframe.h"
#include "talun/motionedit.h"
#include "talun/motionwindow.h"
#include "talun/projfile.h"
#include "timelinedrop.h"
#include "videofixture.h"
#include "windowcapture.h"

#include "videomotionreach.h"
namespace {

NANOTIME at(double s) { return (NANOTIME)(s * YQ_NT_SECOND); }

// The strip's data area leaves this margin at its right.
const LONG MOTIONSTRIP_MARGIN_FOR_TEST = 16;

void pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

class MotionWindow : public VideoDocument {
protected:
    void SetUp() override
    {
        VideoDocument::SetUp();
        setFormat(640, 480, 25);
    }
    void TearDown() override
    {
        if (window)
            DestroyWindow(window);
        VideoDocument::TearDown();
    }
    // A ruler event of the length without media, its record made for a
    // 640 x 480 frame.
    YQTRACKEVENT* plainEvent(NANOTIME length)
    {
        YQTRACKEVENT* e = nullptr;
        EXPECT_EQ(S_OK, Event_CreateWithLength(&e, doc, Project_GetVideoRulerTrack(doc), 0, length));
        return e;
    }
    void open(void* owner, LONG kind = KEYFRAMETARGET_EVENT, LONG width = 480, LONG height = 410)
    {
        RECT r{40, 40, 40 + width, 40 + height};
        window = MotionWindow_Create(nullptr, WS_POPUP | WS_VISIBLE, &r);
        ASSERT_NE(nullptr, window);
        const tKEYFRAMETARGET target{kind, owner, 0, 0};
        ASSERT_EQ(S_OK, VideoMotion_EnsureData(&target));
        record = MotionTarget_GetData(&target);
        ASSERT_NE(nullptr, record);
        if (MotionEdit_FrameWidth(record) <= 0)
            VideoMotion_ScaleToFrame(record, SIZE{640, 480});
        ASSERT_TRUE(MotionWindow_SetTarget(window, &target));
        area = GetDlgItem(window, MOTIONID_AREA);
        strip = GetDlgItem(window, MOTIONID_STRIP);
        ASSERT_TRUE(area && strip);
        // The whole frame in view: half size, centred.
        RECT c;
        GetClientRect(area, &c);
        MotionView_Center(record, c.right, c.bottom, TRUE);
        record->zoom = 0.5f;
        MotionView_Center(record, c.right, c.bottom, FALSE);
        pump();
    }
    void mouse(HWND w, UINT msg, POINT p, WPARAM keys = 0)
    {
        SendMessageA(w, msg, keys, MAKELPARAM(p.x, p.y));
    }
    // A left-button drag in the selection area between two client points.
    void dragArea(POINT from, POINT to)
    {
        mouse(area, WM_LBUTTONDOWN, from, MK_LBUTTON);
        const POINT mid{(from.x + to.x) / 2, (from.y + to.y) / 2};
        mouse(area, WM_MOUSEMOVE, mid, MK_LBUTTON);
        mouse(area, WM_MOUSEMOVE, to, MK_LBUTTON);
        mouse(area, WM_LBUTTONUP, to);
        pump();
    }
    // The client pixel of the area nearest to a frame point from below.
    POINT pixelOf(float x, float y) { return MotionView_FrameToClient(record, x, y); }
    POINT pixelBelow(float x, float y)
    {
        POINT p = pixelOf(x, y);
        while (MotionView_ClientToFrame(record, p.x, p.y).x >= x)
            --p.x;
        return p;
    }
    tMOTIONSHAPE& key(LONG i) { return VideoMotion_Keyframe(record, i)->shape; }
    void command(int id) { SendMessageA(window, WM_COMMAND, id, 0); }

    HWND window = nullptr, area = nullptr, strip = nullptr;
    tVIDEOMOTION* record = nullptr;
};

TEST_F(MotionWindow, SnappedCornerDragsLandOnTheGrid)
{
    NEED_DISPLAY();
    YQTRACKEVENT* e = plainEvent(at(4));
    ASSERT_NE(nullptr, e);
    open(e);
    command(MOTIONCMD_SNAP);
    ASSERT_EQ(1u, record->options & 1);
    struct Case {
        float toX;
        float want;
    } cases[] = {{619.9f, 600}, {620.5f, 640}, {585, 600}, {575, 560}};
    for (const Case& c : cases) {
        const POINT from = pixelOf(key(0).corner[2].x, key(0).corner[2].y);
        const POINT to = c.toX < 620 ? pixelBelow(c.toX, 480) : pixelOf(c.toX, 480);
        dragArea(from, POINT{to.x, from.y});
        EXPECT_FLOAT_EQ(c.want, key(0).corner[2].x) << "to " << c.toX;
        EXPECT_FLOAT_EQ(c.want, key(0).corner[1].x) << "to " << c.toX;
        EXPECT_FLOAT_EQ(480, key(0).corner[2].y) << "to " << c.toX;
    }
    EXPECT_EQ(1, VideoMotion_KeyframeCount(record)) << "the drag edits the keyframe at the current time";
    EXPECT_TRUE(doc->Undo.fForceModified) << "an edited box is saved with the project";
    EXPECT_EQ("", guitest::shoot(window, "motionwindow_snapped", {MOTIONID_AREA, MOTIONID_STRIP, MOTIONID_EDITBAR}));

    // Without snapping the corner stays where it was dropped.
    command(MOTIONCMD_SNAP);
    const POINT from = pixelOf(key(0).corner[2].x, key(0).corner[2].y);
    const POINT to = pixelOf(500, 480);
    dragArea(from, POINT{to.x, from.y});
    EXPECT_NEAR(500, key(0).corner[2].x, 2.0);
}

TEST_F(MotionWindow, MovesStopAtTheFrameAndCanBeHeldToOneAxis)
{
    NEED_DISPLAY();
    YQTRACKEVENT* e = plainEvent(at(4));
    ASSERT_NE(nullptr, e);
    open(e);
    MotionShape_FromRect(&key(0), 100, 100, 300, 200);
    pump();
    // A move far past the right edge stops with the right side on it.
    dragArea(pixelOf(200, 150), pixelOf(900, 150));
    EXPECT_FLOAT_EQ(640, key(0).corner[1].x);
    EXPECT_FLOAT_EQ(440, key(0).corner[0].x);
    // "X - Axis Edit": a diagonal move changes x only.
    command(MOTIONCMD_XAXIS);
    EXPECT_TRUE(record->flags & MOTION_XAXIS);
    const float y0 = key(0).corner[0].y;
    dragArea(pixelOf(540, 150), pixelOf(400, 250));
    EXPECT_FLOAT_EQ(y0, key(0).corner[0].y);
    EXPECT_NEAR(300, key(0).corner[0].x, 2.0);
    command(MOTIONCMD_FREE);
    EXPECT_FALSE(record->flags & (MOTION_XAXIS | MOTION_YAXIS));
}

TEST_F(MotionWindow, ATrackLevelRecordMovesFreely)
{
    NEED_DISPLAY();
    open(Project_GetVideoRulerTrack(doc), KEYFRAMETARGET_TRACK);
    ASSERT_TRUE(record->flags & MOTION_TRACKLEVEL);
    MotionShape_FromRect(&key(0), 100, 100, 300, 200);
    dragArea(pixelOf(200, 150), pixelOf(900, 150));
    EXPECT_NEAR(1000, key(0).corner[1].x, 2.0);
    // No thumbnail of an event: the area shows its pattern in the frame.
    EXPECT_EQ("", guitest::shoot(window, "motionwindow_track", {MOTIONID_AREA}));
}

TEST_F(MotionWindow, ModeButtonsAndZoomDrags)
{
    NEED_DISPLAY();
    YQTRACKEVENT* e = plainEvent(at(4));
    ASSERT_NE(nullptr, e);
    open(e);
    HWND modes = GetDlgItem(window, MOTIONID_MODEBAR);
    HWND edits = GetDlgItem(window, MOTIONID_EDITBAR);
    EXPECT_TRUE(SendMessageA(modes, TB_ISBUTTONCHECKED, MOTIONCMD_EDITMODE, 0));
    command(MOTIONCMD_ZOOMMODE);
    EXPECT_EQ(MOTION_MODE_ZOOM, MotionEdit_Mode(record));
    EXPECT_EQ((DWORD)MOTION_MODE_ZOOM << 10, record->flags & MOTION_MODECOPY);
    EXPECT_TRUE(SendMessageA(modes, TB_ISBUTTONCHECKED, MOTIONCMD_ZOOMMODE, 0));
    EXPECT_TRUE(SendMessageA(edits, TB_ISBUTTONINDETERMINATE, MOTIONCMD_SNAP, 0));
    // A click zooms in by 2 about the point; the box is not touched.
    const tMOTIONSHAPE before = key(0);
    const POINT p = pixelOf(320, 240);
    dragArea(p, p);
    EXPECT_FLOAT_EQ(1.0f, record->zoom);
    EXPECT_EQ(0, memcmp(&before, &key(0), sizeof(before)));
    command(MOTIONCMD_LOCKASPECT);
    command(MOTIONCMD_MIRROR);
    EXPECT_EQ(MOTION_LOCKASPECT | MOTION_MIRROREDIT, record->flags & (MOTION_LOCKASPECT | MOTION_MIRROREDIT));
    command(MOTIONCMD_EDITMODE);
    EXPECT_TRUE(SendMessageA(edits, TB_ISBUTTONCHECKED, MOTIONCMD_LOCKASPECT, 0));
    EXPECT_FALSE(SendMessageA(edits, TB_ISBUTTONINDETERMINATE, MOTIONCMD_SNAP, 0));
    // The corner box with Ctrl: zoom 1, the frame centred.
    record->zoom = 3;
    dragArea(POINT{8, 8}, POINT{8, 8});
    mouse(area, WM_LBUTTONDOWN, POINT{8, 8}, MK_LBUTTON);
    mouse(area, WM_LBUTTONUP, POINT{8, 8}, MK_CONTROL);
    EXPECT_FLOAT_EQ(1.0f, record->zoom);
}

TEST_F(MotionWindow, StripDoubleClicksAddAndFindKeyframes)
{
    NEED_DISPLAY();
    YQTRACKEVENT* e = plainEvent(at(4));
    ASSERT_NE(nullptr, e);
    open(e);
    RECT r;
    GetClientRect(strip, &r);
    const LONG width = r.right - MOTIONSTRIP_MARGIN_FOR_TEST;
    auto xOf = [&](double s) { return (LONG)(s / 4.0 * width); };
    const LONG y = r.bottom / 2;
    mouse(strip, WM_LBUTTONDOWN, POINT{xOf(1), y}, MK_LBUTTON);
    mouse(strip, WM_LBUTTONUP, POINT{xOf(1), y});
    EXPECT_NEAR((double)at(1), (double)record->currentTime, 4.0 * YQ_NT_SECOND / width + 1);
    mouse(strip, WM_LBUTTONDBLCLK, POINT{xOf(1), y}, MK_LBUTTON);
    ASSERT_EQ(2, VideoMotion_KeyframeCount(record));
    EXPECT_NEAR((double)at(1), (double)VideoMotion_Keyframe(record, 1)->time, 4.0 * YQ_NT_SECOND / width + 1);
    // 3 pixels beside it a double-click finds it; 10 pixels away adds one.
    mouse(strip, WM_LBUTTONDBLCLK, POINT{xOf(1) + 3, y}, MK_LBUTTON);
    EXPECT_EQ(2, VideoMotion_KeyframeCount(record));
    EXPECT_EQ(VideoMotion_Keyframe(record, 1)->time, record->currentTime);
    mouse(strip, WM_LBUTTONDBLCLK, POINT{xOf(1) + 10, y}, MK_LBUTTON);
    EXPECT_EQ(3, VideoMotion_KeyframeCount(record));
    // Add at a time with a keyframe changes nothing; delete removes it,
    // but never the first.
    command(MOTIONCMD_ADDKEY);
    EXPECT_EQ(3, VideoMotion_KeyframeCount(record));
    command(MOTIONCMD_DELETEKEY);
    EXPECT_EQ(2, VideoMotion_KeyframeCount(record));
    command(MOTIONCMD_PREVKEY);
    EXPECT_EQ(VideoMotion_Keyframe(record, 1)->time, record->currentTime);
    command(MOTIONCMD_PREVKEY);
    EXPECT_EQ(0, record->currentTime);
    command(MOTIONCMD_DELETEKEY);
    EXPECT_EQ(2, VideoMotion_KeyframeCount(record));
    // Dragging keyframe 1 far right stops at the event's length.
    const LONG kx = xOf((double)VideoMotion_Keyframe(record, 1)->time / YQ_NT_SECOND);
    mouse(strip, WM_LBUTTONDOWN, POINT{kx, y}, MK_LBUTTON);
    mouse(strip, WM_MOUSEMOVE, POINT{kx + 40, y}, MK_LBUTTON);
    mouse(strip, WM_MOUSEMOVE, POINT{width + 200, y}, MK_LBUTTON);
    mouse(strip, WM_LBUTTONUP, POINT{width + 200, y});
    EXPECT_EQ(at(4) - 1, VideoMotion_Keyframe(record, 1)->time);
    EXPECT_EQ("", guitest::shoot(window, "motionwindow_strip", {MOTIONID_STRIP}));
}

TEST_F(MotionWindow, BindingUnbindingAndANarrowWindow)
{
    NEED_DISPLAY();
    YQTRACKEVENT* e = plainEvent(at(4));
    YQTRACKEVENT* other = nullptr;
    ASSERT_EQ(S_OK, Event_CreateWithLength(&other, doc, Project_GetVideoRulerTrack(doc), at(5), at(1)));
    ASSERT_TRUE(e && other);
    open(e, KEYFRAMETARGET_EVENT, 200, 300);
    HWND box = GetDlgItem(window, MOTIONID_PRESETBOX);
    for (int i = 0; i < 3; ++i) {
        SendMessageA(window, MOTIONWND_UNBIND, 0, 0);
        EXPECT_FALSE(IsWindowEnabled(area));
        SendMessageA(window, MOTIONWND_BIND, 0, (LPARAM)record);
    }
    EXPECT_EQ(1, SendMessageA(box, CB_GETCOUNT, 0, 0));
    char text[32] = "";
    SendMessageA(box, CB_GETLBTEXT, 0, (LPARAM)text);
    EXPECT_STREQ("(Default)", text);
    // 200 pixels wide: the preset box has no room, its buttons stay.
    EXPECT_FALSE(IsWindowVisible(box));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, MOTIONID_PRESETBAR)));
    // Another event going leaves the window bound; its own owner unbinds it.
    SendMessageA(window, MOTIONWND_OWNERGONE, 0, (LPARAM)other);
    EXPECT_TRUE(IsWindowEnabled(area));
    SendMessageA(window, MOTIONWND_OWNERGONE, 0, (LPARAM)e);
    EXPECT_FALSE(IsWindowEnabled(area));
    command(MOTIONCMD_SNAP);  // nothing bound: nothing to change
    EXPECT_EQ(0u, record->options & 1);
}

TEST_F(MotionWindow, DrawsWithTheProgramsPaletteAndPassesItsPaletteMessages)
{
    NEED_DISPLAY();
    PaletteFrame frame;
    YQTRACKEVENT* e = plainEvent(at(4));
    ASSERT_NE(nullptr, e);
    open(e);
    MotionHost* host = reinterpret_cast<MotionHost*>(GetWindowLongPtrA(window, 0));
    HDRAWDIB drawDib = static_cast<HDRAWDIB>(MotionHost_DrawDib(host));
    ASSERT_NE(nullptr, drawDib) << "the window draws its frame image with DrawDib";
    EXPECT_EQ(PaletteFrame::palette, DrawDibGetPalette(drawDib)) << "given the program's palette";
    // The event's frame drawn into the selection area keeps it.
    ASSERT_NE(nullptr, MotionHost_FrameImage(host)) << "a rendered frame to draw";
    RedrawWindow(area, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(PaletteFrame::palette, DrawDibGetPalette(drawDib)) << "the frame image is drawn with it";
    // (Showing the window has the system send it palette messages of its own.)
    PaletteFrame::calls.clear();
    for (UINT message : kPaletteMessages)
        EXPECT_EQ(PaletteFrame::kRealised, SendMessageA(window, message, 0, 0)) << message;
    ASSERT_EQ(3u, PaletteFrame::calls.size());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(window, PaletteFrame::calls[i].window);
        EXPECT_EQ(kPaletteMessages[i], PaletteFrame::calls[i].message);
    }
    // The window goes before the palette it draws with.
    DestroyWindow(window);
    window = nullptr;
}

// ---- The Windows half of interop/videowindows_test.py ------------------------------------

void writePicture(const guitest::Shot& shot, const RECT& r, const std::string& path)
{
    std::ofstream f(path, std::ios::binary);
    const int32_t size[2] = {r.right - r.left, r.bottom - r.top};
    f.write(reinterpret_cast<const char*>(size), sizeof(size));
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) {
            const uint32_t p = shot.at(x, y);
            f.write(reinterpret_cast<const char*>(&p), 4);
        }
}

class DISABLED_VideoWindowsInterop : public MotionWindow {};

TEST_F(DISABLED_VideoWindowsInterop, CropStripAndRulerDrop)
{
    NEED_DISPLAY();
    const std::string out = videoOutDir();
    ASSERT_FALSE(out.empty());
    YQMEDIA* m = addMedia(out + "first.avi");
    ASSERT_NE(nullptr, m);
    YQTRACKEVENT* e = addRulerEvent(m, 0, at(4), 0, at(4));
    ASSERT_NE(nullptr, e);
    std::ofstream facts(out + "facts.txt");
    facts << "ruler_state " << e->fdwState << "\n";
    open(e);
    // The frame the area shows at 2 s (frame 50), cut out of the area's picture.
    RECT r;
    GetClientRect(strip, &r);
    const LONG x2 = (LONG)(2.0 / 4.0 * (r.right - MOTIONSTRIP_MARGIN_FOR_TEST));
    mouse(strip, WM_LBUTTONDOWN, POINT{x2, r.bottom / 2}, MK_LBUTTON);
    mouse(strip, WM_LBUTTONUP, POINT{x2, r.bottom / 2});
    pump();
    const LONGLONG frame = (LONGLONG)trunc(record->currentTime * 1e-7 * 25 + 1e-5);
    const guitest::Shot shot = guitest::capture(area);
    ASSERT_FALSE(shot.empty());
    const POINT a = pixelOf(0, 0), b = pixelOf(640, 480);
    writePicture(shot, RECT{a.x + 1, a.y + 1, b.x, b.y}, out + "area.pic");
    facts << "frame " << frame << "\nrect " << b.x - a.x - 1 << " " << b.y - a.y - 1 << "\n";
    EXPECT_EQ("", guitest::shoot(window, "motionwindow_frame", {MOTIONID_AREA, MOTIONID_STRIP}));

    // A snapped drag of corner 2 to x = 619.9, then a strip double-click at 1 s.
    command(MOTIONCMD_PREVKEY);
    command(MOTIONCMD_SNAP);
    // At zoom 8 a pixel is 1/8 of a frame unit: the frame's corner 2 is
    // brought to the area's middle.
    RECT c;
    GetClientRect(area, &c);
    record->zoom = 8;
    record->offsetX = (float)((c.right / 2 - 21) / 8.0 - 630);
    record->offsetY = (float)((c.bottom / 2 - 21) / 8.0 - 470);
    const POINT from = pixelOf(640, 480), to = pixelBelow(619.9f, 480);
    dragArea(from, POINT{to.x, from.y});
    facts << "dropped_x " << MotionView_ClientToFrame(record, to.x, to.y).x << "\n";
    const LONG x1 = (LONG)(1.0 / 4.0 * (r.right - MOTIONSTRIP_MARGIN_FOR_TEST));
    mouse(strip, WM_LBUTTONDBLCLK, POINT{x1, r.bottom / 2}, MK_LBUTTON);
    pump();
    facts << "strip_width " << r.right - MOTIONSTRIP_MARGIN_FOR_TEST << "\n";
    ASSERT_EQ(S_OK, ProjFile_SaveAs(doc, (out + "cropped.tal").c_str(), 0, nullptr));

    // "Replace Current Event" on the ruler: the second file takes the first's place.
    HYQLIST requests = nullptr;
    ASSERT_EQ(S_OK, FileOpen_AddFile(&requests, (out + "second.avi").c_str(), 0, -1, 0, nullptr));
    tDROPTARGET target{};
    target.pane = TLDROP_PANE_VIDEORULER;
    target.hitCode = TLDROP_HIT_EVENT;
    target.hitEvent = e;
    target.time = at(1.5);
    SendMessageA(window, MOTIONWND_UNBIND, 0, 0);
    EXPECT_EQ(S_OK, TimelineDrop_Drop(doc, requests, TLDROP_CMD_REPLACE, 0, &target));
    FileOpen_FreeList(requests);
    YQTRACK* ruler = Project_GetVideoRulerTrack(doc);
    ASSERT_EQ(1, ruler->hEvents->count);
    YQTRACKEVENT* v = reinterpret_cast<YQTRACKEVENT**>(ruler->hEvents->storage)[0];
    facts << "replaced " << (v != e ? 1 : 0) << " start " << v->ntStart << " length " << v->ntLength << " state "
          << v->fdwState << " media " << (v->pActiveTake && v->pActiveTake->pMedia ? v->pActiveTake->pMedia->szFilePath
                                                                                    : "")
          << "\n";
    facts << "end\n";
}

// Guides belong to the record: a guide pulled from the ruler stays with its
// event when the window shows another one and when the window is made
// anew; a record written and read back, or made anew, has none.
TEST_F(MotionWindow, GuidesStayWithTheirRecord)
{
    YQTRACKEVENT* a = plainEvent(at(4));
    YQTRACKEVENT* b = plainEvent(at(4));
    open(a);
    tVIDEOMOTION* first = record;
    dragArea(POINT{MOTION_RULER_SIZE + 1, 200}, POINT{60, 200});
    tMOTIONGUIDES g = VideoMotion_GetGuides(first);
    ASSERT_EQ(1, g.count) << "a vertical guide pulled from the ruler";
    EXPECT_EQ((DWORD)MOTIONGUIDE_VERTICAL, g.items[0].flags);
    EXPECT_FLOAT_EQ(MotionView_ClientToFrame(first, 60, 200).x, g.items[0].position);
    const float placed = g.items[0].position;
    // Another event's record shows none.
    DestroyWindow(window);
    window = nullptr;
    open(b);
    EXPECT_EQ(0, VideoMotion_GetGuides(record).count);
    // Back on the first event in a new window: the guide is there to drag.
    DestroyWindow(window);
    window = nullptr;
    open(a);
    ASSERT_EQ(first, record);
    const POINT on = MotionView_FrameToClient(record, placed, placed);
    dragArea(POINT{on.x, 300}, POINT{on.x + 40, 300});
    g = VideoMotion_GetGuides(record);
    ASSERT_EQ(1, g.count) << "the drag moved the guide, it made no other";
    EXPECT_FLOAT_EQ(placed + (MotionView_ClientToFrame(record, on.x + 40, 300).x -
                              MotionView_ClientToFrame(record, on.x, 300).x),
                    g.items[0].position);
    // Never stored: read back, the record has none.
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    ASSERT_EQ(S_OK, VideoMotion_WriteRecord(record, stream));
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(S_OK, VideoMotion_ReadRecord(stream, record, a));
    stream->Release();
    EXPECT_EQ(0, VideoMotion_GetGuides(record).count);
    // A guide of a record made anew goes with it.
    ASSERT_LE(0, VideoMotion_AddGuide(record, 0, 10.0f));
    ASSERT_EQ(S_OK, VideoMotion_InitEventData(record, a, TRUE));
    EXPECT_EQ(0, VideoMotion_GetGuides(record).count);
    tVIDEOMOTION invalid{};
    EXPECT_EQ(-1, VideoMotion_AddGuide(&invalid, 0, 1.0f)) << "a record not made takes no guide";
}

}  // namespace
