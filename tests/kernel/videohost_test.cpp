// The video plug-in host: the transform factory host with its surface
// factory and task manager, the DIB surfaces and their pixel pointers.
#include "videohost_fixture.h"

namespace {

// Checks the plug-in host as a plug-in would meet it: through COM interfaces for transforms,
// surfaces, tasks and pixel pointers. The helpers take one path, from the host to its surface
// factory, to a surface and to a locked pointer, and each step hands the caller a reference of its
// own. The pixel tests release one pointer before locking the surface again through another
// interface, which shows the conversion between bytes and floats. Failing calls are often given an
// output pointer preset to 1, so that a null afterwards proves it was cleared. The references are
// dropped at the end of each test, the host last.
IDXTransformFactory* newHost()
{
    IDXTransformFactory* host = nullptr;
    // The class gives the host for this interface id, while a request for IID_IDXTransformFactory
    // is refused. A failed EXPECT does not stop the test, so callers check the pointer for null.
    EXPECT_EQ(CoCreateInstance(CLSID_YqKernel, nullptr, CLSCTX_INPROC_SERVER, IID_IYqVideoPluginHost, (void**)&host),
              S_OK);
    return host;
}

IDXSurface* newSurface(IDXSurfaceFactory* f, const GUID& format, LONG w, LONG h)
{
    DXBNDS b = {};
    // The discrete type selects the integer bounds in u.D. The minimums stay 0 from the
    // initializer, so each maximum is also the extent.
    b.eType = DXBT_DISCRETE;
    b.u.D[0].Max = w;
    b.u.D[1].Max = h;
    // Depth and time need an extent of 1 as well; left at 0, the bounds would be empty.
    b.u.D[2].Max = 1;
    b.u.D[3].Max = 1;
    IDXSurface* s = nullptr;
    EXPECT_EQ(f->CreateSurface(nullptr, nullptr, &format, &b, 1, nullptr, IID_IDXSurface, (void**)&s), S_OK);
    return s;
}

IDXSurfaceFactory* surfacesOf(IDXTransformFactory* host)
{
    IDXSurfaceFactory* f = nullptr;
    // Each call gives a factory of its own, which the caller has to release.
    EXPECT_EQ(host->QueryInterface(IID_IDXSurfaceFactory, (void**)&f), S_OK);
    return f;
}

template <class P>
P* lock(IDXSurface* s, REFIID riid)
{
    // P and riid must name the same interface, since the cast to void** hides a mismatch. Null
    // bounds lock the full surface.
    P* p = nullptr;
    EXPECT_EQ(s->LockSurface(nullptr, INFINITE, 0, riid, (void**)&p, nullptr), S_OK);
    return p;
}

// Leaves the id of the thread it runs on. As an id is not 0, the same word also tells whether the
// task ran at all.
void CALLBACK countTask(void* data, BOOL* keepGoing)
{
    *(DWORD*)data = GetCurrentThreadId();
    EXPECT_TRUE(*keepGoing);
}

}  // namespace

TEST(VideoHost, TheKernelClassGivesTheHostByItsIdOnly)
{
    NEED_VIDEO_PLUGINS();
    IUnknown* direct = nullptr;
    IClassFactory* cf = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_YqKernel, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, (void**)&cf), S_OK);
    // The class factory refuses the transform factory interface although the host can be used
    // through it; the host's own id is the way in.
    EXPECT_EQ(cf->CreateInstance(nullptr, IID_IDXTransformFactory, (void**)&direct), E_NOINTERFACE);
    EXPECT_EQ(direct, nullptr);
    cf->Release();

    IDXTransformFactory* host = newHost();
    ASSERT_NE(host, nullptr);
    IDXTaskManager* t1 = nullptr;
    IDXTaskManager* t2 = nullptr;
    EXPECT_EQ(host->QueryService(GUID_NULL, IID_IDXTaskManager, (void**)&t1), S_OK);
    EXPECT_EQ(host->QueryService(GUID_NULL, IID_IDXTaskManager, (void**)&t2), S_OK);
    // The pointers are equal, but each request added a reference, so both are released at the end.
    EXPECT_EQ(t1, t2) << "one task manager per host";
    IDXSurfaceFactory* f1 = surfacesOf(host);
    IDXSurfaceFactory* f2 = surfacesOf(host);
    EXPECT_NE(f1, f2) << "each request gives a new surface factory";
    IUnknown* other = (IUnknown*)1;
    EXPECT_EQ(host->QueryService(GUID_NULL, IID_IPersist, (void**)&other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    IDXTransformFactory* again = nullptr;
    EXPECT_EQ(host->QueryService(GUID_NULL, IID_IYqVideoPluginHost, (void**)&again), S_OK);
    // The service query can hand back the host itself. That is a second reference to one object,
    // and it is released separately.
    EXPECT_EQ(again, host);

    // A plug-in is created with the host as its site.
    IDXTransform* t = nullptr;
    ASSERT_EQ(host->CreateTransform(nullptr, 0, nullptr, 0, nullptr, nullptr, CLSID_TalunTestInvert, IID_IDXTransform,
                                    (void**)&t), S_OK);
    IObjectWithSite* ows = nullptr;
    ASSERT_EQ(t->QueryInterface(IID_IObjectWithSite, (void**)&ows), S_OK);
    IDXTransformFactory* site = nullptr;
    // The site was set by CreateTransform, with no call from the test. GetSite adds a reference to
    // the host, which the test has to give back.
    EXPECT_EQ(ows->GetSite(IID_IDXTransformFactory, (void**)&site), S_OK);
    EXPECT_EQ(site, host);
    if (site)
        site->Release();
    ows->Release();
    t->Release();
    IUnknown* none = (IUnknown*)1;
    // The class exists and can be created, so the failure comes from the missing transform
    // interface and not from the lookup.
    EXPECT_EQ(host->CreateTransform(nullptr, 0, nullptr, 0, nullptr, nullptr, CLSID_YqKernel, IID_IDXTransform,
                                    (void**)&none), E_NOINTERFACE) << "the kernel's class is no transform";
    EXPECT_EQ(none, nullptr);
    // The element type is spelled out because the pointers have different types, from which no
    // common list type could be deduced.
    for (IUnknown* u : std::initializer_list<IUnknown*>{t1, t2, f1, f2, again, host})
        u->Release();
}

TEST(VideoHost, TheTaskManagerRunsOneTaskOnTheCallingThread)
{
    NEED_VIDEO_PLUGINS();
    IDXTransformFactory* host = newHost();
    ASSERT_NE(host, nullptr);
    IDXTaskManager* tm = nullptr;
    ASSERT_EQ(host->QueryService(GUID_NULL, IID_IDXTaskManager, (void**)&tm), S_OK);
    DWORD ran[2] = {0, 0};
    DXTMTASKINFO tasks[2] = {{countTask, &ran[0], nullptr, 0, nullptr}, {countTask, &ran[1], nullptr, 0, nullptr}};
    // Two tasks at once are refused, and so is a single task with a finite timeout in the next
    // call.
    EXPECT_EQ(tm->ScheduleTasks(tasks, nullptr, nullptr, 2, INFINITE), E_NOTIMPL);
    EXPECT_EQ(tm->ScheduleTasks(tasks, nullptr, nullptr, 1, 1000), E_NOTIMPL);
    EXPECT_EQ(ran[0], 0u) << "nothing ran";
    // The task has run by the time the call returns, so its result can be read without waiting.
    EXPECT_EQ(tm->ScheduleTasks(tasks, nullptr, nullptr, 1, INFINITE), S_OK);
    EXPECT_EQ(ran[0], GetCurrentThreadId());
    ULONG n = 0;
    EXPECT_EQ(tm->QueryNumProcessors(&n), S_OK);
    // One processor matches the limit of one task per call.
    EXPECT_EQ(n, 1u);
    tm->Release();
    host->Release();
}

TEST(VideoHost, TheSurfaceFactoryMakesDibSurfaces)
{
    NEED_VIDEO_PLUGINS();
    IDXTransformFactory* host = newHost();
    ASSERT_NE(host, nullptr);
    IDXSurfaceFactory* f = surfacesOf(host);
    IDXSurface* s = newSurface(f, YQ_PIXELFORMAT_ARGB32, 16, 8);
    ASSERT_NE(s, nullptr);
    DXBNDS b = {};
    EXPECT_EQ(s->GetBounds(&b), S_OK);
    // The size is the difference of the bounds, so the check does not depend on where they start.
    EXPECT_EQ(b.u.D[0].Max - b.u.D[0].Min, 16);
    EXPECT_EQ(b.u.D[1].Max - b.u.D[1].Min, 8);
    GUID id = GUID_NULL;
    DXSAMPLEFORMATENUM sf = 0;
    EXPECT_EQ(s->GetPixelFormat(&id, &sf), S_OK);
    EXPECT_TRUE(IsEqualGUID(id, YQ_PIXELFORMAT_ARGB32));
    // The byte format reports this sample format value, while the float format below reports 0.
    EXPECT_EQ(sf, 0x70002u);
    IUnknown* p = (IUnknown*)1;
    EXPECT_EQ(s->LockSurface(nullptr, 0, 0, IID_IPersist, (void**)&p, nullptr), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    p = (IUnknown*)1;
    EXPECT_EQ(s->GetDirectDrawSurface(IID_IUnknown, (void**)&p), E_NOTIMPL);
    EXPECT_EQ(p, nullptr);
    IDXSurface* fl = newSurface(f, YQ_PIXELFORMAT_ARGBFLOAT, 4, 4);
    ASSERT_NE(fl, nullptr);
    EXPECT_EQ(fl->GetPixelFormat(&id, &sf), S_OK);
    EXPECT_TRUE(IsEqualGUID(id, YQ_PIXELFORMAT_ARGBFLOAT));
    EXPECT_EQ(sf, 0u);

    // Keeps the 16 by 8 bounds for the failing calls.
    DXBNDS b4 = b;
    IDXSurface* none = (IDXSurface*)1;
    // An unknown pixel format gives E_NOTIMPL. A known format with an interface that surfaces lack
    // gives E_NOINTERFACE in the call after it.
    EXPECT_EQ(f->CreateSurface(nullptr, nullptr, &IID_IPersist, &b4, 1, nullptr, IID_IDXSurface, (void**)&none),
              E_NOTIMPL);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(f->CreateSurface(nullptr, nullptr, &YQ_PIXELFORMAT_ARGB32, &b4, 1, nullptr, IID_IPersist, (void**)&none),
              E_NOINTERFACE);
    // What the host does not provide says so and gives nothing.
    none = (IDXSurface*)1;
    EXPECT_EQ(f->CreateFromDDSurface(nullptr, nullptr, 0, nullptr, IID_IDXSurface, (void**)&none), E_NOTIMPL);
    EXPECT_EQ(none, nullptr);
    none = (IDXSurface*)1;
    EXPECT_EQ(f->CopySurfaceToNewFormat(s, nullptr, nullptr, &YQ_PIXELFORMAT_ARGB32, &none), E_NOTIMPL);
    EXPECT_EQ(none, nullptr);

    // The placeholder image: 220 by 220, its top-left quarter differing
    // from the rest only in green.
    WCHAR name[] = L"C:\\no such file.bmp";
    IDXSurface* img = nullptr;
    // A missing file is no failure here: the call succeeds and gives the placeholder, so success
    // does not mean that the picture was found.
    ASSERT_EQ(f->LoadImage(name, nullptr, nullptr, &YQ_PIXELFORMAT_ARGB32, IID_IDXSurface, (void**)&img), S_OK);
    EXPECT_EQ(img->GetBounds(&b), S_OK);
    EXPECT_EQ(b.u.D[0].Max, 220);
    EXPECT_EQ(b.u.D[1].Max, 220);
    IDXARGBReadPtr* r = lock<IDXARGBReadPtr>(img, IID_IDXARGBReadPtr);
    ASSERT_NE(r, nullptr);
    // Must hold the 220 samples that Unpack writes in one go.
    std::vector<DXSAMPLE> row(220);
    r->MoveToRow(0);
    r->Unpack(row.data(), 220, FALSE);
    // Both come from row 0: its left end lies inside the quarter and its right end outside.
    const DXSAMPLE inner = row[0], outer = row[219];
    r->MoveToRow(219);
    r->Unpack(row.data(), 220, FALSE);
    EXPECT_EQ(row[0].Green, outer.Green) << "the bottom row is outside the quarter";
    EXPECT_EQ(inner.Red, outer.Red);
    EXPECT_EQ(inner.Blue, outer.Blue);
    EXPECT_EQ(inner.Alpha, 255);
    EXPECT_NEAR(inner.Red, 128, 1);
    r->Release();
    for (IUnknown* u : std::initializer_list<IUnknown*>{img, fl, s, f, host})
        u->Release();
}

TEST(DibSurfacePointers, BytesAndFloatsConvertBothWays)
{
    NEED_VIDEO_PLUGINS();
    IDXTransformFactory* host = newHost();
    ASSERT_NE(host, nullptr);
    IDXSurfaceFactory* f = surfacesOf(host);
    IDXSurface* fs = newSurface(f, YQ_PIXELFORMAT_ARGBFLOAT, 2, 2);
    IDXSurface* bs = newSurface(f, YQ_PIXELFORMAT_ARGB32, 2, 2);
    ASSERT_TRUE(fs && bs);
    // Floats into the float surface read as bytes: clamped and truncated.
    IYqFloatReadWritePtr* fw = lock<IYqFloatReadWritePtr>(fs, IID_IYqFloatReadWritePtr);
    // The members run blue, green, red, alpha, as the checks below show. Two of them lie outside 0
    // to 1 on purpose.
    YQRGBAFLOAT in = {1.5f, -0.25f, 0.5f, 1.0f};
    fw->MoveToXY(0, 0);
    fw->PackAndMove(&in, 1);
    fw->Release();
    IDXARGBReadPtr* br = lock<IDXARGBReadPtr>(fs, IID_IDXARGBReadPtr);
    DXSAMPLE got = {};
    br->MoveToXY(0, 1);  // the ARGB pointers count rows from the top: the float row 0 is the bottom one
    br->Unpack(&got, 1, FALSE);
    EXPECT_EQ(got.Blue, 255);
    EXPECT_EQ(got.Green, 0);
    // 0.5 * 255 is 127.5 and the fraction is dropped; rounding would give 128. The 1.5 and the
    // -0.25 are clamped to 255 and 0.
    EXPECT_EQ(got.Red, 127);
    EXPECT_EQ(got.Alpha, 255);
    br->Release();
    // Bytes into the byte surface read as floats: value / 255.
    IDXARGBReadWritePtr* bw = lock<IDXARGBReadWritePtr>(bs, IID_IDXARGBReadWritePtr);
    DXSAMPLE px = {255, 128, 0, 255};
    // Row 1 counted from the top is the bottom row of this two-row surface, the same one that the
    // float pointer calls row 0.
    bw->MoveToRow(1);
    bw->PackAndMove(&px, 1);
    bw->Release();
    IYqFloatReadPtr* fr = lock<IYqFloatReadPtr>(bs, IID_IYqFloatReadPtr);
    YQRGBAFLOAT v = {};
    fr->MoveToRow(0);
    fr->Unpack(&v, 1, FALSE);
    EXPECT_FLOAT_EQ(v.b, 1.0f);
    // The expected value is built with the reciprocal, as a direct division could differ in the
    // last bit.
    EXPECT_FLOAT_EQ(v.g, 128.0f * (1.0f / 255.0f));
    EXPECT_FLOAT_EQ(v.r, 0.0f);
    EXPECT_FLOAT_EQ(v.a, 1.0f);
    const DXRUNINFO* run = nullptr;
    // The method returns a count as ULONG, so the error code arrives in that type and needs the
    // cast.
    EXPECT_EQ(fr->MoveAndGetRunInfo(0, nullptr), (ULONG)E_POINTER);
    // A result of 0 is no failure here, since the run pointer is still filled in.
    EXPECT_EQ(fr->MoveAndGetRunInfo(0, &run), 0u);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->Bitfields, 7u) << "one sample of unknown kind";
    fr->Release();
    IDXARGBReadPtr* runs = lock<IDXARGBReadPtr>(bs, IID_IDXARGBReadPtr);
    EXPECT_EQ(runs->MoveAndGetRunInfo(1, &run), 2u) << "one run entry per pixel";
    EXPECT_EQ(run[0].Bitfields, 6u);
    runs->Release();
    for (IUnknown* u : std::initializer_list<IUnknown*>{fs, bs, f, host})
        u->Release();
}

TEST(DibSurfacePointers, OverArrayBlendsByTheSourceAlpha)
{
    NEED_VIDEO_PLUGINS();
    IDXTransformFactory* host = newHost();
    ASSERT_NE(host, nullptr);
    IDXSurfaceFactory* f = surfacesOf(host);
    IDXSurface* s = newSurface(f, YQ_PIXELFORMAT_ARGB32, 2, 1);
    IDXARGBReadWritePtr* w = lock<IDXARGBReadWritePtr>(s, IID_IDXARGBReadWritePtr);
    // The samples are given as blue, green, red, alpha. The destination alpha of 40 differs from
    // both source alphas, so a change to it would show.
    DXSAMPLE base[2] = {{100, 100, 100, 40}, {100, 100, 100, 40}};
    w->MoveToRow(0);
    w->PackAndMove(base, 2);
    DXSAMPLE over[2] = {{200, 0, 255, 0}, {200, 0, 255, 255}};
    // PackAndMove has moved the pointer past both pixels, so it goes back to the row start before
    // blending, and once more before reading.
    w->MoveToRow(0);
    w->OverArrayAndMove(nullptr, over, 2);
    DXSAMPLE got[2] = {};
    w->MoveToRow(0);
    w->Unpack(got, 2, FALSE);
    EXPECT_EQ(got[0].Blue, 100);
    EXPECT_EQ(got[0].Red, 100) << "alpha 0 keeps the destination";
    // The division is by 256 and truncates, so an alpha of 255 does not quite reach the source:
    // 100 + 99 = 199, not 200.
    EXPECT_EQ(got[1].Blue, 100 + 100 * 255 / 256);
    // The difference is truncated before it is subtracted, which gives 100 - 99 = 1 here and 100 +
    // 154 = 254 for red below.
    EXPECT_EQ(got[1].Green, 100 - 100 * 255 / 256);
    EXPECT_EQ(got[1].Red, 100 + 155 * 255 / 256);
    EXPECT_EQ(got[1].Alpha, 40) << "alpha unchanged";
    w->Release();
    for (IUnknown* u : std::initializer_list<IUnknown*>{s, f, host})
        u->Release();
}

TEST(DibSurfacePointers, TheFrameDescriptionResetsAndCopiesAtMost120Bytes)
{
    NEED_VIDEO_PLUGINS();
    IDXTransformFactory* host = newHost();
    ASSERT_NE(host, nullptr);
    IDXSurfaceFactory* f = surfacesOf(host);
    IDXSurface* s = newSurface(f, YQ_PIXELFORMAT_ARGB32, 2, 1);
    IYqDibSurface* d = nullptr;
    ASSERT_EQ(s->QueryInterface(IID_IYqDibSurface, (void**)&d), S_OK);
    BYTE src[200];
    memset(src, 0x11, sizeof src);
    // A source longer than the description is accepted, and the bytes beyond the first 120 are
    // ignored.
    EXPECT_EQ(d->SetDescription(src, sizeof src), S_OK);
    BYTE out[200];
    // A different fill value marks the bytes that GetDescription leaves alone, from index 120 on.
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(d->GetDescription(out, sizeof out), S_OK);
    EXPECT_EQ(memcmp(out, src, 120), 0);
    EXPECT_EQ(out[120], 0xEE) << "no more than the description";
    EXPECT_EQ(d->GetDescription(nullptr, 8), E_POINTER);
    // A null source means a reset and not an error, unlike the null destination in the line
    // before.
    EXPECT_EQ(d->SetDescription(nullptr, 0), S_OK);
    tYQVIDEOFRAMEDESC desc;
    EXPECT_EQ(d->GetDescription(&desc, sizeof desc), S_OK);
    // The description was filled with 0x11 before, so these values can come only from the reset:
    // opaque alpha, zero time and a square pixel.
    EXPECT_EQ(desc.pixelAspect, 1.0);
    EXPECT_EQ(desc.alphaType, 1);
    EXPECT_EQ(desc.matte[3], 1.0);
    EXPECT_EQ(desc.color[3], 1.0);
    EXPECT_EQ(desc.matte[0], 0.0);
    EXPECT_EQ(desc.time, 0);
    d->Release();
    for (IUnknown* u : std::initializer_list<IUnknown*>{s, f, host})
        u->Release();
}
