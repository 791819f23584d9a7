// Video effects: the effect records and their lists, their stream form,
// keyframes, applying effects and transitions to DIBs, and the list of
// installed video plug-ins with its menus.
#include "videohost_fixture.h"
#include "test_paths.h"
#include "temp_file.h"

using namespace vfx;

namespace {

// Drives the effect host through its exported calls and checks what comes back in records, lists,
// streams, pixels and menus. Records made by newRecord either join a list, which frees them when
// it is destroyed, or stay alone and end with UnInit followed by free. The stream cases compare
// saved bytes with layouts built by hand, so the helpers below fix the byte offsets of a record
// and its keyframes. The picture cases fill a source with a pattern, run an effect and recompute
// the expected colour bytes. This class id stands for a plug-in that is not registered.
const CLSID kUnknownClass = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};

// Builds a list that takes over the given records: afterwards they are freed through the list
// calls, not by the caller.
HYQLIST listOf(std::initializer_list<tYQVIDEOFILTERCACHE*> records)
{
    HYQLIST list = nullptr;
    EXPECT_EQ(YqVideoPlugin_CreateCacheList(&list), S_OK);
    for (tYQVIDEOFILTERCACHE* r : records) {
        // The cookie is worked out while the record is still outside the list, so it follows from
        // the records before it: three records get 17, 18 and 19.
        r->cookie = YqVideoFilterCache_CreateNewCookie(list);
        // The list stores the pointer itself, hence &r with a count of 1; index -1 appends, which
        // keeps the order of the initializer.
        YqList_InsertList(list, -1, &r, 1);
    }
    return list;
}

// The storage is a byte array holding record pointers. There is no range check here, so callers
// assert the count before they ask for an index.
tYQVIDEOFILTERCACHE* recordAt(HYQLIST list, LONG i) { return ((tYQVIDEOFILTERCACHE**)list->storage)[i]; }

// Returns the complete stream form. bytesOf sizes the result by Stat and rewinds first, so it does
// not matter where Persist leaves the stream position.
std::vector<BYTE> persisted(tYQVIDEOFILTERCACHE* r)
{
    IStream* s = memoryStream();
    EXPECT_EQ(YqVideoFilterCache_Persist(r, s, 0), S_OK);
    std::vector<BYTE> b = bytesOf(s);
    s->Release();
    return b;
}

// Overwrites four bytes in place, low byte first as on Windows. The copy allows any alignment, but
// at + 4 must not pass the end of the vector.
void put32(std::vector<BYTE>& b, size_t at, DWORD v) { memcpy(&b[at], &v, 4); }

// A record's stream form by hand: header, state, keyframes of 4 bytes each.
std::vector<BYTE> record(const CLSID& clsid, const std::vector<BYTE>& state, int keyframes)
{
    // The vector starts zeroed, so the header bytes from 28 to 39, which are not set below, read
    // as zero.
    std::vector<BYTE> b(40);
    put32(b, 0, 40);
    memcpy(&b[4], &clsid, 16);
    // The state length goes at byte 20 and the keyframe count at byte 24, the places where the
    // round-trip test finds them as words 5 and 6.
    put32(b, 20, (DWORD)state.size());
    put32(b, 24, (DWORD)keyframes);
    b.insert(b.end(), state.begin(), state.end());
    for (int i = 0; i < keyframes; ++i) {
        // Each keyframe is a 32-byte header and 4 bytes of data. The header has its own size at 0,
        // the low half of the time at 8 and the data length at 24; the data stays zero, an amount
        // of 0.0.
        std::vector<BYTE> k(36);
        put32(k, 0, 32);
        // Keyframes are 10 apart, so two of them stand at times 0 and 10.
        put32(k, 8, (DWORD)(i * 10));
        put32(k, 24, 4);
        b.insert(b.end(), k.begin(), k.end());
    }
    return b;
}

float blendAt(LONG curve, LONGLONG t)
{
    // The amounts run from 0 at time 0 to 1 at time 100, so the amount read back is the curve's
    // position itself: curve 2 at time 50 gives 0.25.
    tYQVIDEOFILTERCACHE* r = newRecord(CLSID_TalunTestInvert);
    // The curve under test sits on the earlier keyframe, because that one shapes the span up to
    // the next; the later one can stay at 0.
    keyAmount(r, 0, curve, 0.0f);
    keyAmount(r, 100, 0, 1.0f);
    IStream* s = memoryStream();
    // Times travel as a low and a high half. For -10 the halves are 0xFFFFFFF6 and -1, so the sign
    // survives the split.
    EXPECT_EQ(YqVideoKeyframe_GetValueAt(r, s, (DWORD)t, (LONG)(t >> 32)), S_OK);
    // amountOf gives -1 when the stream does not hold exactly 4 bytes, a value that no position
    // between 0 and 1 can be mistaken for.
    float v = amountOf(s);
    s->Release();
    // UnInit releases what the record holds but not its memory, which came from calloc, so free
    // has to follow in this order.
    YqVideoFilterCache_UnInit(r);
    free(r);
    return v;
}

// Every colour byte of dst against f(src), within tol.
template <class F>
void expectPixels(const TestDib& dst, const TestDib& a, const TestDib* b, int tol, F f, const char* what)
{
    // The pictures compared must have the same format and at least the size of dst, since one byte
    // offset is used for each of them.
    const LONG bpp = dst.h->biBitCount / 8;
    int bad = 0;
    for (LONG y = 0; y < dst.h->biHeight; ++y)
        for (LONG x = 0; x < dst.h->biWidth; ++x)
            for (LONG c = 0; c < 3; ++c) {
                // The channel index stops at 2, so the fourth byte of a 32-bit pixel is not
                // compared.
                const LONG at = x * bpp + c;
                // Without a second picture f gets 0 as its second argument, which the one-input
                // effects ignore.
                const int want = f(a.row(y)[at], b ? b->row(y)[at] : 0);
                // The counter moves on for a byte outside the tolerance even when nothing is
                // printed: the first five are reported one by one, and the total decides at the
                // end.
                if (abs((int)dst.row(y)[at] - want) > tol && bad++ < 5)
                    ADD_FAILURE() << what << " at " << x << "," << y << " channel " << c << ": "
                                  << (int)dst.row(y)[at] << " for " << want;
            }
    EXPECT_EQ(bad, 0) << what;
}

}  // namespace

TEST(VideoFilterCache, RecordsAreMadeThroughTheKernelHost)
{
    // Ends the test at once if registration failed. The first test to get here does the
    // registering, and later ones reuse the stored result.
    NEED_VIDEO_PLUGINS();
    IDXTransform* t = nullptr;
    EXPECT_EQ(YqVideoPlugin_CreateTransform(nullptr, nullptr, &CLSID_TalunTestInvert), E_POINTER);
    EXPECT_EQ(YqVideoPlugin_CreateTransform(&t, nullptr, nullptr), E_POINTER);
    ASSERT_EQ(YqVideoPlugin_CreateTransform(&t, nullptr, &CLSID_TalunTestInvert), S_OK);
    ASSERT_NE(t, nullptr);
    // The pointer starts as 1 so that the check for null proves the failing call cleared it,
    // rather than left it alone.
    IUnknown* u = (IUnknown*)1;
    EXPECT_EQ(YqVideoPlugin_GetInterface(IID_IUnknown, (void**)&u, nullptr), E_INVALIDARG);
    EXPECT_EQ(u, nullptr);
    // The invert answers for the blending interface. The reference is separate from t, so both are
    // released.
    EXPECT_EQ(YqVideoPlugin_GetInterface(IID_IYqKeyframeBlend, (void**)&u, t), S_OK);
    u->Release();
    t->Release();

    tYQVIDEOFILTERCACHE r;
    // The fill pattern shows that Init does not need zeroed memory and that its failure path
    // clears the record itself.
    memset(&r, 0x5A, sizeof r);
    EXPECT_EQ(YqVideoFilterCache_Init(&r, &kUnknownClass, nullptr), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(r.transform, nullptr);
    EXPECT_EQ(r.cookie, 0) << "a failed record is left zeroed";
    ASSERT_EQ(YqVideoFilterCache_Init(&r, &CLSID_TalunTestInvert, nullptr), S_OK);
    EXPECT_NE(r.blend, nullptr);
    EXPECT_TRUE(IsEqualCLSID(r.clsid, CLSID_TalunTestInvert));
    // UnInit leaves the record fit for another Init, which the next lines do with a plug-in of the
    // other kind.
    YqVideoFilterCache_UnInit(&r);
    EXPECT_EQ(r.transform, nullptr);
    ASSERT_EQ(YqVideoFilterCache_Init(&r, &CLSID_TalunTestCrossFade, nullptr), S_OK);
    // A null blend pointer is normal in a good record, so code that works with keyframes has to
    // allow for it.
    EXPECT_EQ(r.blend, nullptr) << "the transition has no keyframes";
    YqVideoFilterCache_UnInit(&r);
}

TEST(VideoFilterCache, CookiesFollowTheLargestAbove16)
{
    NEED_VIDEO_PLUGINS();
    // The rule is one more than the larger of 16 and the largest cookie present; a null list
    // counts as an empty one.
    EXPECT_EQ(YqVideoFilterCache_CreateNewCookie(nullptr), 17);
    HYQLIST list = listOf({});
    EXPECT_EQ(YqVideoFilterCache_CreateNewCookie(list), 17);
    tYQVIDEOFILTERCACHE* a = newRecord(CLSID_TalunTestInvert);
    tYQVIDEOFILTERCACHE* b = newRecord(CLSID_TalunTestInvert);
    YqList_InsertList(list, -1, &a, 1);
    YqList_InsertList(list, -1, &b, 1);
    // The list holds pointers to these same records, so changing a cookie here changes what the
    // next call sees.
    a->cookie = 3;
    b->cookie = 9;
    EXPECT_EQ(YqVideoFilterCache_CreateNewCookie(list), 17) << "all below 16";
    b->cookie = 40;
    // With cookies 3 and 40 the result is 41; the position in the list plays no part.
    EXPECT_EQ(YqVideoFilterCache_CreateNewCookie(list), 41);
    YqVideoPlugin_DestroyCacheList(list);
}

TEST(VideoFilterCache, DestroyingAnElementRemovesTheRecordGiven)
{
    NEED_VIDEO_PLUGINS();
    // Two records of one class make the difference visible: a match by class id alone would take
    // out the first when the second is given.
    tYQVIDEOFILTERCACHE* first = newRecord(CLSID_TalunTestInvert);
    tYQVIDEOFILTERCACHE* second = newRecord(CLSID_TalunTestInvert);
    tYQVIDEOFILTERCACHE* fade = newRecord(CLSID_TalunTestCrossFade);
    HYQLIST list = listOf({first, second, fade});
    // The record given is freed by this call, so the pointer must not be used again; the remaining
    // entries move up.
    EXPECT_EQ(YqVideoPlugin_DestroyCacheElem(list, second), S_OK);
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(recordAt(list, 0), first) << "the other instance of the same plug-in stays";
    EXPECT_EQ(recordAt(list, 1), fade);
    CLSID key = CLSID_TalunTestCrossFade;
    EXPECT_EQ(YqVideoPlugin_DestroyCacheElem(list, &key), S_OK) << "a class id as the key";
    ASSERT_EQ(list->count, 1);
    EXPECT_EQ(recordAt(list, 0), first);
    // The class is already gone. The result 1 is a success code, so a caller testing with
    // SUCCEEDED cannot tell that nothing was removed.
    EXPECT_EQ(YqVideoPlugin_DestroyCacheElem(list, &key), (HRESULT)1);
    EXPECT_EQ(YqVideoPlugin_DestroyCacheElem(nullptr, &key), (HRESULT)1);
    YqVideoPlugin_DestroyCacheList(list);
    // Destroying a null list is accepted.
    YqVideoPlugin_DestroyCacheList(nullptr);
}

TEST(VideoFilterCache, PersistAndCreateRoundTripToTheSameBytes)
{
    NEED_VIDEO_PLUGINS();
    tYQVIDEOFILTERCACHE* r = newRecord(CLSID_TalunTestInvert);
    setAmount(r, 0.3f);
    keyAmount(r, 0, 2, 0.0f);
    keyAmount(r, 100, 3, 1.0f);
    // Inserted last but earliest in time, so its place in the stream shows whether the order is by
    // time or by insertion.
    keyAmount(r, -7, 1, 0.5f);
    const std::vector<BYTE> a = persisted(r);
    // The header takes 40 bytes, the state 4 and each of the three keyframes 32 + 4, which makes
    // 152.
    ASSERT_EQ(a.size(), 40u + 4 + 3 * (32 + 4));
    DWORD w[10];
    memcpy(w, a.data(), 40);
    EXPECT_EQ(w[0], 40u);
    EXPECT_EQ(w[5], 4u) << "the invert's state is its 4-byte amount";
    EXPECT_EQ(w[6], 3u);
    float stored;
    memcpy(&stored, &a[40], 4);
    EXPECT_FLOAT_EQ(stored, 0.3f);
    LONGLONG firstTime;
    // The first keyframe begins after header and state, at 44, and its 64-bit time lies 8 bytes
    // in, at byte 52.
    memcpy(&firstTime, &a[44 + 8], 8);
    EXPECT_EQ(firstTime, -7) << "keyframes in time order";

    IStream* s = streamOf(a);
    // Create makes a list when it is handed a null one. Later calls with the same variable append
    // to it.
    HYQLIST list = nullptr;
    ASSERT_EQ(YqVideoFilterCache_Create(s, 0, &list), S_OK);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 1);
    tYQVIDEOFILTERCACHE* back = recordAt(list, 0);
    EXPECT_EQ(back->cookie, 17);
    // Saving the record again and comparing the bytes covers state, times, curves and keyframe
    // data in one step.
    EXPECT_EQ(persisted(back), a);
    s->Release();

    // The caller's words are written but not read back.
    r->user1 = 5, r->user2 = 6, r->user3 = 7;
    IStream* withUsers = streamOf(persisted(r));
    ASSERT_EQ(YqVideoFilterCache_Create(withUsers, 0, &list), S_OK);
    // The second read went into the existing list, so its record is at index 1 and takes the next
    // cookie, 18.
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(recordAt(list, 1)->user1, 0u);
    EXPECT_EQ(recordAt(list, 1)->cookie, 18);
    withUsers->Release();
    YqVideoPlugin_DestroyCacheList(list);
    // r never joined a list, so destroying the list does not touch it and it is ended by hand.
    YqVideoFilterCache_UnInit(r);
    free(r);

    // A plug-in without a saved state and keyframes is its header alone.
    tYQVIDEOFILTERCACHE* fade = newRecord(CLSID_TalunTestCrossFade);
    EXPECT_EQ(persisted(fade).size(), 40u);
    YqVideoFilterCache_UnInit(fade);
    free(fade);
}

TEST(VideoFilterCache, DamagedRecordsAreRefusedAndSkipped)
{
    NEED_VIDEO_PLUGINS();
    HYQLIST list = nullptr;
    ASSERT_EQ(YqVideoPlugin_CreateCacheList(&list), S_OK);
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        HRESULT result;
        // Where the stream position must be afterwards; 0 means that it is not checked.
        size_t consumed;
    };
    std::vector<BYTE> size36 = record(CLSID_TalunTestInvert, {}, 0);
    // The size field says 36 although 40 bytes follow. The record is refused, with the 40 header
    // bytes already consumed.
    put32(size36, 0, 36);
    std::vector<BYTE> cut = record(CLSID_TalunTestInvert, {}, 0);
    // The size and the class id are complete in 20 bytes, but the state length and the rest of the
    // header are missing.
    cut.resize(20);
    std::vector<BYTE> longState = record(CLSID_TalunTestInvert, {0, 0, 0, 0}, 0);
    // The header promises far more state than the 4 bytes present. The position stays at 40,
    // directly behind the header.
    put32(longState, 20, 0x7FFFFFF0);
    // The four state bytes are the float 1.0 with the low byte first, a valid amount, so the
    // damage lies in the keyframe alone.
    std::vector<BYTE> badKey = record(CLSID_TalunTestInvert, {0, 0, 0x80, 0x3F}, 1);
    // With 4 bytes of state the keyframe header begins at 44; its size field now says 31 where 32
    // is expected.
    put32(badKey, 44, 31);
    std::vector<BYTE> longKey = record(CLSID_TalunTestInvert, {0, 0, 0x80, 0x3F}, 1);
    // The data length of the keyframe is at 44 + 24 = 68 and now claims 1000 bytes where 4 follow.
    put32(longKey, 44 + 24, 1000);
    // This record is well formed, 40 + 4 + 2 * 36 = 116 bytes, so the reader can step over it even
    // though no plug-in exists for it.
    const std::vector<BYTE> unknown = record(kUnknownClass, {1, 2, 3, 4}, 2);
    const Case cases[] = {
        {"a header size of 36", size36, E_NOTIMPL, 40},
        {"an empty stream", {}, E_NOTIMPL, 0},
        {"a header cut after 20 bytes", cut, YQ_E_VFX_SHORT, 20},
        {"a state longer than the stream", longState, YQ_E_VFX_SHORT, 40},
        {"a keyframe header of 31 bytes", badKey, YQ_E_VFX_SHORT, 0},
        {"keyframe data longer than the stream", longKey, YQ_E_VFX_SHORT, 0},
        {"a class that is not installed, skipped whole", unknown, YQ_E_VFX_NOPLUGIN, unknown.size()},
    };
    for (const Case& c : cases) {
        IStream* s = streamOf(c.bytes);
        EXPECT_EQ(YqVideoFilterCache_Create(s, 0, &list), c.result) << c.what;
        LARGE_INTEGER zero = {};
        ULARGE_INTEGER pos = {};
        // A seek by zero from the current position moves nothing and reports where the reader
        // stopped.
        s->Seek(zero, STREAM_SEEK_CUR, &pos);
        if (c.consumed) {
            EXPECT_EQ(pos.QuadPart, c.consumed) << c.what;
        }
        // The cases share one list, so a record left behind by a refused stream would show up
        // here.
        EXPECT_EQ(list->count, 0) << c.what;
        s->Release();
    }
    // The record after a skipped one reads.
    std::vector<BYTE> two = unknown;
    const std::vector<BYTE> good = record(CLSID_TalunTestInvert, {0, 0, 0x80, 0x3F}, 1);
    two.insert(two.end(), good.begin(), good.end());
    IStream* s = streamOf(two);
    // The first call returns the missing plug-in as an error but leaves the stream at byte 116,
    // where the second call finds the good header.
    EXPECT_EQ(YqVideoFilterCache_Create(s, 0, &list), YQ_E_VFX_NOPLUGIN);
    EXPECT_EQ(YqVideoFilterCache_Create(s, 0, &list), S_OK);
    ASSERT_EQ(list->count, 1);
    EXPECT_EQ(recordAt(list, 0)->keyframes->count, 1);
    s->Release();
    YqVideoPlugin_DestroyCacheList(list);
}

TEST(VideoKeyframes, CurvesGiveTheirPositionsHalfWay)
{
    NEED_VIDEO_PLUGINS();
    const struct {
        LONG curve;
        // Half way, curve 1 holds the first value, 2 squares the position (0.5 * 0.5 = 0.25), 3
        // mirrors that (1 - 0.25 = 0.75), 0 is linear, and the unknown 7 is treated as linear.
        float at50;
    } cases[] = {{1, 0.0f}, {2, 0.25f}, {3, 0.75f}, {0, 0.5f}, {7, 0.5f}};
    for (const auto& c : cases)
        EXPECT_NEAR(blendAt(c.curve, 50), c.at50, 1e-6) << "curve " << c.curve;
    // Outside the keyframes the nearest one applies unchanged; nothing is extrapolated.
    EXPECT_FLOAT_EQ(blendAt(2, -10), 0.0f) << "before the first keyframe: its state";
    EXPECT_FLOAT_EQ(blendAt(2, 500), 1.0f) << "after the last keyframe: its state";
    EXPECT_FLOAT_EQ(blendAt(2, 100), 1.0f) << "at a keyframe: its state";
    // Curve 3 is 1 - (1 - p)², so a quarter of the way gives 1 - 0.5625 = 0.4375.
    EXPECT_NEAR(YqVideoKeyframe_CurvePosition(3, 0.25), 0.4375, 1e-12);
}

TEST(VideoKeyframes, EntriesSortByTimeAndKeepTheirOrder)
{
    NEED_VIDEO_PLUGINS();
    tYQVIDEOFILTERCACHE* r = newRecord(CLSID_TalunTestInvert);
    EXPECT_EQ(YqVideoKeyframe_Find(r, nullptr, 0, 0), -1) << "no list yet";
    // Both start at 5 so that a result of -1 must have been written by the call.
    LONG before = 5, after = 5;
    EXPECT_EQ(YqVideoKeyframe_FindNeighbors(r, &before, &after, 0, 0), S_OK);
    EXPECT_EQ(before, -1);
    EXPECT_EQ(after, -1);
    EXPECT_EQ(keyAmount(r, 100, 3, 0.1f), 0);
    EXPECT_EQ(keyAmount(r, 0, 2, 0.2f), 0);
    EXPECT_EQ(keyAmount(r, -5, 0, 0.3f), 0) << "a negative time sorts first";
    // The times are now -5, 0, 100, 100, and the new entry lands behind its equal at index 3.
    EXPECT_EQ(keyAmount(r, 100, 5, 0.4f), 3) << "an equal time goes after the earlier entry";
    tYQVIDEOKEYFRAME* e = nullptr;
    // Of the two entries at 100, the search returns the first, index 2.
    EXPECT_EQ(YqVideoKeyframe_Find(r, &e, 100, 0), 2);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(*(float*)e->data, 0.1f) << "the earlier inserted";
    // Entries are found by stepping itemSize bytes through the storage, since the list is not a
    // typed array.
    const tYQVIDEOKEYFRAME* last = (const tYQVIDEOKEYFRAME*)(r->keyframes->storage + 3 * r->keyframes->itemSize);
    EXPECT_EQ(last->curve, 3) << "curve 5 takes the curve of the keyframe before";
    // Time -9 goes to the front and moves the other entries up by one: -9, -5, 0, 100, 100.
    EXPECT_EQ(keyAmount(r, -9, 5, 0.0f), 0);
    EXPECT_EQ(((const tYQVIDEOKEYFRAME*)r->keyframes->storage)->curve, 0) << "curve 5 first: linear";
    EXPECT_EQ(YqVideoKeyframe_FindNeighbors(r, &before, &after, 100, 0), S_OK);
    // The entry before may lie at the time asked for, and with equal times it is the last of them;
    // nothing comes later, hence -1.
    EXPECT_EQ(before, 4);
    EXPECT_EQ(after, -1);
    EXPECT_EQ(YqVideoKeyframe_FindNeighbors(r, &before, &after, 50, 0), S_OK);
    // Time 50 falls between the entry at 0, index 2, and the first one at 100, index 3.
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 3);
    YqVideoFilterCache_UnInit(r);
    free(r);
}

TEST(VideoKeyframes, InsertSmartStoresTheParametersOnce)
{
    NEED_VIDEO_PLUGINS();
    tYQVIDEOFILTERCACHE* r = newRecord(CLSID_TalunTestInvert);
    setAmount(r, 0.6f);
    // With no keyframes yet, the plug-in's current amount is stored, on curve 0.
    EXPECT_EQ(YqVideoKeyframe_InsertSmart(r, 0, 0), 0);
    ASSERT_EQ(r->keyframes->count, 1);
    // This pointer goes into the list's storage, so it is read before the next insert and the
    // address is worked out anew further down.
    const tYQVIDEOKEYFRAME* k = (const tYQVIDEOKEYFRAME*)r->keyframes->storage;
    EXPECT_EQ(k->curve, 0);
    EXPECT_EQ(k->size, 4u);
    EXPECT_FLOAT_EQ(*(float*)k->data, 0.6f);
    // -1 means that nothing was inserted. The same value comes back below for a plug-in without
    // blending.
    EXPECT_EQ(YqVideoKeyframe_InsertSmart(r, 0, 0), -1) << "one exists at that time";
    keyAmount(r, 100, 0, 1.0f);
    // Between 0.6 at time 0 and 1.0 at time 100, the linear middle is 0.8, and that is what the
    // new keyframe holds.
    EXPECT_EQ(YqVideoKeyframe_InsertSmart(r, 50, 0), 1);
    EXPECT_FLOAT_EQ(*(float*)((const tYQVIDEOKEYFRAME*)(r->keyframes->storage + r->keyframes->itemSize))->data, 0.8f)
        << "the blended parameters at that time";
    YqVideoFilterCache_UnInit(r);
    free(r);
    tYQVIDEOFILTERCACHE* fade = newRecord(CLSID_TalunTestCrossFade);
    EXPECT_EQ(YqVideoKeyframe_InsertSmart(fade, 0, 0), -1) << "no keyframe blending";
    YqVideoFilterCache_UnInit(fade);
    free(fade);
}

TEST(VideoApply, InvertOn24And32BitDibs)
{
    NEED_VIDEO_PLUGINS();
    for (int type : {YQPIXEL_RGB24, YQPIXEL_RGB32}) {
        TestDib src(type, 37, 11), dst(type, 37, 11);
        fillPattern(src, 1);
        // Null rectangles and null extensions stand for the full pictures as their headers
        // describe them.
        ASSERT_EQ(YqVideoPlugin_ApplyFilter(dst.h, dst.bits(), nullptr, nullptr, 0, 0, src.h, src.bits(), nullptr,
                                            nullptr, 0, 0, nullptr, nullptr, 0.0, &CLSID_TalunTestInvert, FALSE, 0),
                  S_OK) << type;
        expectPixels(dst, src, nullptr, 0, [](int a, int) { return 255 - a; }, type == 27 ? "24-bit" : "32-bit");
        if (type == YQPIXEL_RGB32) {
            // Byte 3 of pixel 5 in row 3 is looked at by itself, because expectPixels skips the
            // fourth byte.
            EXPECT_EQ(dst.row(3)[4 * 5 + 3], src.row(3)[4 * 5 + 3]) << "alpha kept";
        }
    }
    // A rectangle outside the source is refused; the destination stays.
    TestDib src(YQPIXEL_RGB32, 8, 8), dst(YQPIXEL_RGB32, 8, 8);
    // The right edge at 12 passes the width of 8, while the other edges are within the picture.
    RECT outside = {4, 4, 12, 8};
    EXPECT_EQ(YqVideoPlugin_ApplyFilter(dst.h, dst.bits(), nullptr, nullptr, 0, 0, src.h, src.bits(), &outside,
                                        nullptr, 0, 0, nullptr, nullptr, 0.0, &CLSID_TalunTestInvert, FALSE, 0),
              E_INVALIDARG);
    EXPECT_EQ(dst.row(0)[0], 0);
    // A missing plug-in gives the same result here as when a record or transform is made.
    EXPECT_EQ(YqVideoPlugin_ApplyFilter(dst.h, dst.bits(), nullptr, nullptr, 0, 0, src.h, src.bits(), nullptr,
                                        nullptr, 0, 0, nullptr, nullptr, 0.0, &kUnknownClass, FALSE, 0),
              REGDB_E_CLASSNOTREG);
}

TEST(VideoApply, PicturesWithTheirInfoExtensions)
{
    NEED_VIDEO_PLUGINS();
    // Extensions carrying each picture's own pitch: a 24-bit picture is
    // worked on in a copy of another pitch, which its extension must not
    // describe.
    for (int type : {YQPIXEL_RGB24, YQPIXEL_RGB32}) {
        TestDib src(type, 37, 11), dst(type, 37, 11);
        fillPattern(src, 5);
        tYQDIBINFOEXT se{}, de{};
        ASSERT_EQ(YqInitDibInfoExtension(&se, src.h, 7, 0), S_OK);
        ASSERT_EQ(YqInitDibInfoExtension(&de, dst.h, 7, 0), S_OK);
        // Guards the purpose of the test: without a pitch in the extension, there would be nothing
        // that could disagree with the working copy.
        ASSERT_GT(se.lPitch, 0);
        ASSERT_EQ(YqVideoPlugin_ApplyFilter(dst.h, dst.bits(), nullptr, &de, 0, 0, src.h, src.bits(), nullptr, &se, 0,
                                            0, nullptr, nullptr, 0.0, &CLSID_TalunTestInvert, FALSE, 0),
                  S_OK) << type;
        expectPixels(dst, src, nullptr, 0, [](int a, int) { return 255 - a; }, type == 27 ? "24-bit" : "32-bit");
    }
}

TEST(VideoApply, ASourceRectangleIsTheInputPicture)
{
    NEED_VIDEO_PLUGINS();
    // 10..110 by 20..70 of a 200 by 100 picture: addressed in place for
    // 32 bits, copied for 24; either way the input is that part.
    for (int type : {YQPIXEL_RGB32, YQPIXEL_RGB24}) {
        TestDib src(type, 200, 100), dst(type, 100, 50);
        fillPattern(src, 4);
        // The part is 100 by 50, exactly the size of dst, so no scaling is involved.
        RECT part = {10, 20, 110, 70};
        ASSERT_EQ(YqVideoPlugin_ApplyFilter(dst.h, dst.bits(), nullptr, nullptr, 0, 0, src.h, src.bits(), &part,
                                            nullptr, 0, 0, nullptr, nullptr, 0.0, &CLSID_TalunTestInvert, FALSE, 0),
                  S_OK);
        const LONG bpp = src.h->biBitCount / 8;
        int bad = 0;
        for (LONG y = 0; y < 50; ++y)
            for (LONG x = 0; x < 100; ++x)
                for (LONG c = 0; c < 3; ++c)
                    bad += dst.row(y)[x * bpp + c] != 255 - src.row(y + 20)[(x + 10) * bpp + c];
        EXPECT_EQ(bad, 0) << type;
    }
}

TEST(VideoApply, CrossFadeAtAQuarter)
{
    NEED_VIDEO_PLUGINS();
    for (int type : {YQPIXEL_RGB24, YQPIXEL_RGB32}) {
        TestDib a(type, 29, 13), b(type, 29, 13), dst(type, 29, 13);
        fillPattern(a, 2);
        fillPattern(b, 7);
        // The progress of 0.25 weighs the first picture with 0.75 and the second with 0.25: bytes
        // 100 and 200 give 125.
        ASSERT_EQ(YqVideoPlugin_ApplyTransition(dst.h, dst.bits(), nullptr, nullptr, 0, 0, a.h, a.bits(), nullptr,
                                                nullptr, 0, 0, b.h, b.bits(), nullptr, nullptr, 0, 0, nullptr, nullptr,
                                                0.25, &CLSID_TalunTestCrossFade, 0),
                  S_OK);
        // A tolerance of 1 leaves room for the plug-in rounding differently from the + 0.5 used
        // here.
        expectPixels(dst, a, &b, 1, [](int x, int y) { return (int)(x * 0.75 + y * 0.25 + 0.5); }, "cross-fade");
    }
}

TEST(VideoApply, KeyframedEffectsRenderTheirStateAtTheFrame)
{
    NEED_VIDEO_PLUGINS();
    tYQVIDEOFILTERCACHE* r = newRecord(CLSID_TalunTestInvert);
    setAmount(r, 0.5f);
    TestDib src(YQPIXEL_RGB32, 16, 9), dst(YQPIXEL_RGB32, 16, 9);
    fillPattern(src, 3);
    // Without keyframes: the plug-in's own amount.
    ASSERT_EQ(YqVideoPlugin_ApplyFilterAuto(dst.h, dst.bits(), nullptr, nullptr, 150, 0, src.h, src.bits(), nullptr,
                                            nullptr, 150, 0, r, nullptr, 0.0, FALSE, 100, 0, 0),
              S_OK);
    // At 0.5 a byte and its inverse meet in the middle, so the expected value is 128 whatever the
    // source byte is.
    expectPixels(dst, src, nullptr, 1, [](int a, int) { return (int)(a + (255 - 2 * a) * 0.5 + 0.5); }, "amount 0.5");
    // Keyframes at 0 and 100 of the effect with a slow start: at 150 of
    // the timeline, 50 into an effect starting at 100, the amount is 0.25.
    keyAmount(r, 0, 2, 0.0f);
    // The end keyframe has curve 0; the slow start belongs to the one at 0.
    keyAmount(r, 100, 0, 1.0f);
    ASSERT_EQ(YqVideoPlugin_ApplyFilterAuto(dst.h, dst.bits(), nullptr, nullptr, 150, 0, src.h, src.bits(), nullptr,
                                            nullptr, 150, 0, r, nullptr, 0.0, FALSE, 100, 0, 0),
              S_OK);
    // The position is (150 - 100) / 100 = 0.5, squared 0.25. A source byte of 100 becomes 100 + 55
    // * 0.25, rounded to 114.
    expectPixels(dst, src, nullptr, 1, [](int a, int) { return (int)(a + (255 - 2 * a) * 0.25 + 0.5); },
                 "keyframed 0.25");
    // Without a record there is no plug-in to run, and the call refuses instead of copying the
    // source.
    EXPECT_EQ(YqVideoPlugin_ApplyFilterAuto(dst.h, dst.bits(), nullptr, nullptr, 0, 0, src.h, src.bits(), nullptr,
                                            nullptr, 0, 0, nullptr, nullptr, 0.0, FALSE, 0, 0, 0),
              E_POINTER);
    YqVideoFilterCache_UnInit(r);
    free(r);
}

// Windows half of interop/videoapply_test.py: the invert on 24- and 32-bit
// pictures and the cross-fade at 0.25, each as raw bytes for numpy.
TEST(DISABLED_VideoApplyInterop, WritePictures)
{
    // The DISABLED_ prefix keeps googletest from running this unless disabled tests are asked for,
    // as it writes files for another program.
    NEED_VIDEO_PLUGINS();
    const std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    auto save = [&](const std::string& name, const TestDib& d) {
        // A failed ASSERT returns from the lambda and not from the test, so the remaining pictures
        // are still written.
        ASSERT_TRUE(writeWholeFile(out + "\\" + name, d.bits(), d.size())) << name;
    };
    for (int type : {YQPIXEL_RGB24, YQPIXEL_RGB32}) {
        TestDib src(type, 41, 17), dst(type, 41, 17);
        fillPattern(src, 5);
        ASSERT_EQ(YqVideoPlugin_ApplyFilter(dst.h, dst.bits(), nullptr, nullptr, 0, 0, src.h, src.bits(), nullptr,
                                            nullptr, 0, 0, nullptr, nullptr, 0.0, &CLSID_TalunTestInvert, FALSE, 0),
                  S_OK);
        // The bit count becomes part of the name, giving invert24.src and invert32.src, so that
        // the two formats do not overwrite each other.
        const std::string bits = std::to_string(src.h->biBitCount);
        save("invert" + bits + ".src", src);
        save("invert" + bits + ".dst", dst);
    }
    // The raw files carry no header, so a reader has to know the 41 by 17 size and the 32 bits
    // itself.
    TestDib a(YQPIXEL_RGB32, 41, 17), b(YQPIXEL_RGB32, 41, 17), dst(YQPIXEL_RGB32, 41, 17);
    fillPattern(a, 2);
    fillPattern(b, 9);
    ASSERT_EQ(YqVideoPlugin_ApplyTransition(dst.h, dst.bits(), nullptr, nullptr, 0, 0, a.h, a.bits(), nullptr, nullptr,
                                            0, 0, b.h, b.bits(), nullptr, nullptr, 0, 0, nullptr, nullptr, 0.25,
                                            &CLSID_TalunTestCrossFade, 0),
              S_OK);
    save("fade.a", a);
    save("fade.b", b);
    save("fade.dst", dst);
}

TEST(VideoPluginList, KindsAreFoundCachedAndListed)
{
    NEED_VIDEO_PLUGINS();
    // Clears the stored entries first, so that the following call has to look for the plug-ins
    // itself.
    YqMetric_DeleteAll("DXImageTransCache", 1);
    HYQLIST list = nullptr;
    // The result is 1 for success, not an HRESULT.
    ASSERT_EQ(YqVideoPlugin_EnumeratePlugins(&list), 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->itemSize, 304);
    const tYQVIDEOPLUGINENTRY* invert = nullptr;
    const tYQVIDEOPLUGINENTRY* fade = nullptr;
    for (LONG i = 0; i < list->count; ++i) {
        const tYQVIDEOPLUGINENTRY* e = (const tYQVIDEOPLUGINENTRY*)(list->storage + i * 304);
        if (IsEqualCLSID(e->clsid, CLSID_TalunTestInvert))
            invert = e;
        if (IsEqualCLSID(e->clsid, CLSID_TalunTestCrossFade))
            fade = e;
    }
    ASSERT_NE(invert, nullptr);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(invert->kind, 2);
    EXPECT_EQ(invert->inputs1, 1);
    EXPECT_STREQ(invert->name, "Talun Test Invert");
    EXPECT_EQ(fade->kind, 5);
    EXPECT_EQ(fade->inputs2, 2);
    EXPECT_STREQ(fade->name, "Talun Test Cross-Fade");
    // Copied by value because fade points into the list's storage, which goes away with the list
    // below.
    const tYQVIDEOPLUGINENTRY fadeEntry = *fade;

    // The cache holds the entries byte for byte, and the next call reads it.
    HYQMETRIC m = nullptr;
    ASSERT_EQ(YqMetric_Open(&m, "DXImageTransCache", 1, "Plug-In Description"), S_OK);
    // Item 2 holds the number of entries, and the entries themselves start at item 3.
    EXPECT_EQ(YqGetMetric(m, 2), (DWORD)list->count);
    BYTE stored[304];
    EXPECT_EQ(YqGetMetricBinary(m, 3, stored, sizeof stored), 304u);
    EXPECT_EQ(memcmp(stored, list->storage, 304), 0);
    // A full copy of the scan result, kept to compare later lists after this one is destroyed.
    std::vector<BYTE> first(list->storage, list->storage + list->count * 304);
    YqList_Destroy(list);
    // Marked in the cache only: a rescan would not give it.
    BYTE marked[304];
    memcpy(marked, stored, 304);
    strcpy((char*)marked + 40, "From the cache");
    // Replaces the first stored entry at its full size of 304 bytes, so the change passes as a
    // valid entry.
    YqSetMetricBinary(m, 3, marked, 304);
    ASSERT_EQ(YqVideoPlugin_EnumeratePlugins(&list), 1);
    ASSERT_EQ(list->count * 304, (LONG)first.size());
    EXPECT_STREQ((const char*)list->storage + 40, "From the cache");
    YqList_Destroy(list);
    // A damaged entry makes it enumerate again.
    YqSetMetricBinary(m, 3, marked, 10);
    ASSERT_EQ(YqVideoPlugin_EnumeratePlugins(&list), 1);
    ASSERT_EQ(list->count * 304, (LONG)first.size());
    EXPECT_EQ(memcmp(list->storage, first.data(), first.size()), 0) << "rescanned";
    // The rescan also wrote the cache anew, so the entry has its full size again.
    EXPECT_EQ(YqGetMetricBinary(m, 3, stored, sizeof stored), 304u);
    YqMetric_Close(m);

    // The menus: effects at the position, transitions behind them.
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, "Open");
    AppendMenuA(menu, MF_STRING, 2, "Close");
    // Inserting at position 1 gives Open, the two submenus and Close, four items in all.
    EXPECT_TRUE(YqVideoPlugin_UpdateMenu(menu, 1, 5000, list));
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    char text[64];
    GetMenuStringA(menu, 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Video Fi&lters");
    GetMenuStringA(menu, 2, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Video &Transitions");
    HMENU effects = GetSubMenu(menu, 1), transitions = GetSubMenu(menu, 2);
    for (LONG i = 0; i < list->count; ++i) {
        const tYQVIDEOPLUGINENTRY* e = (const tYQVIDEOPLUGINENTRY*)(list->storage + i * 304);
        HMENU in = e->kind == 5 ? transitions : effects;
        // A command id is the base plus the index in the list, whatever the kind, so the index is
        // recovered as id - 5000. The length is 0 when the submenu lacks that id.
        EXPECT_GT(GetMenuStringA(in, 5000 + i, text, sizeof text, MF_BYCOMMAND), 0) << e->name;
        EXPECT_STREQ(text, e->name);
    }
    // DestroyMenu also destroys the submenus, so they need no call of their own.
    DestroyMenu(menu);

    // Transitions only: their submenu at position + 1 and no effects menu.
    HYQLIST only = nullptr;
    ASSERT_EQ(YqList_CreateExZ(&only, 304, 0, 0, 4, nullptr, nullptr, nullptr), S_OK);
    // The entry goes in by value, from the copy saved before the first list was destroyed.
    YqList_InsertList(only, 0, &fadeEntry, 1);
    menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, "Open");
    EXPECT_TRUE(YqVideoPlugin_UpdateMenu(menu, 0, 100, only));
    // Position 0 would be the place of the effects submenu. As there is none, Open stays first and
    // the transitions follow it at index 1.
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    GetMenuStringA(menu, 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Video &Transitions");
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 1), 0), 100u);
    DestroyMenu(menu);
    YqList_Destroy(only);
    YqList_Destroy(list);
}
