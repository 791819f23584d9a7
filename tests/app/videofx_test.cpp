// Video effect chains with the test plug-ins of videotestfx.dll: cookies,
// keyframe lanes of new effects, transitions dropped on overlaps, the
// keyframes mirrored into the lanes, what the effect pane is told, and
// effects for the Tracks window's selected events.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include <ocidl.h>
#include "talun/envelope.h"
#include "talun/fxchainpane.h"
#include "talun/projfile.h"
#include "talun/projstream.h"
#include "talun/tabcontrol.h"
#include "talun/undo.h"
#include "talun/videofx.h"
#include "jobframe.h"
#include "videofixture.h"
#include "videotestfx.h"
#include "vfxsetup.h"
#include "../../app/video/videothumbs.h"

#include "fxchainpanereach.h"
#include "projfilereach.h"
namespace {

// The kind passed here decides how an entry is treated, not the class id: the same invert is a
// filter with 1 and a compositor with VIDEOFX_KIND_COMPOSITOR.
tYQVIDEOPLUGINENTRY (*const entry)(const CLSID&, LONG) = testPluginEntry;

bool (*const pluginsReady)() = testVideoPluginsReady;

// Expected and stored times both go through this conversion, so the tests can compare for equality
// without a tolerance. The fractions used for times are quarters of a second, which a double holds
// exactly.
NANOTIME at(double s) { return (NANOTIME)(s * YQ_NT_SECOND); }

// Base of the tests below: events on the document's video ruler track. The track and its events
// belong to the document, so nothing of them is freed here.
class VideoFx : public VideoDocument {
protected:
    void SetUp() override
    {
        // The base part has to run first, since the ruler track is taken from the document it
        // creates.
        VideoDocument::SetUp();
        // A fatal failure in SetUp keeps gtest from running the test body, so a machine without
        // the plug-ins gives one clear message instead of a row of odd failures.
        ASSERT_TRUE(pluginsReady()) << "test video plug-ins not registered";
        ruler = Project_GetVideoRulerTrack(doc);
    }
    // Gives a test event on the ruler track, null if creation failed. Callers pass layers of 0 and
    // up, because carrierOf takes a negative layer as the mark of a transition's carrier.
    YQTRACKEVENT* event(NANOTIME start, NANOTIME length, LONG layer = 0)
    {
        YQTRACKEVENT* e = nullptr;
        EXPECT_EQ(S_OK, Event_CreateWithLength(&e, doc, ruler, start, length));
        if (e)
            e->ixLayer = layer;
        return e;
    }
    // Returns the first event with a negative layer, which is how a transition shows up on the
    // track, or null when there is none. Only the first is seen, so a test using it should have
    // one transition at a time.
    YQTRACKEVENT* carrierOf() const
    {
        for (LONG i = 0; i < ruler->hEvents->count; ++i) {
            YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(ruler->hEvents->storage)[i];
            if (e->ixLayer < 0)
                return e;
        }
        return nullptr;
    }
    YQTRACK* ruler = nullptr;
};

TEST_F(VideoFx, TwoFiltersGetCookies17And18AndTheirLanes)
{
    YQTRACKEVENT* e = event(0, at(4));
    const tYQVIDEOPLUGINENTRY invert = entry(CLSID_TalunTestInvert, 1);
    // The same entry is added twice on purpose: two effects of one plug-in can be told apart by
    // their cookies only.
    ASSERT_EQ(S_OK, VideoFx_AddEffectToEvent(e, &invert, 0));
    ASSERT_EQ(S_OK, VideoFx_AddEffectToEvent(e, &invert, 0));
    ASSERT_NE(nullptr, e->Video.hEffects);
    ASSERT_EQ(2, e->Video.hEffects->count);
    tYQVIDEOFILTERCACHE* first = VideoFxChain_FindByCookie(e->Video.hEffects, 17);
    tYQVIDEOFILTERCACHE* second = VideoFxChain_FindByCookie(e->Video.hEffects, 18);
    // Comparing the pointers shows that the search goes by the cookie and does not just return the
    // first effect in the chain.
    ASSERT_TRUE(first && second && first != second);
    EXPECT_EQ(nullptr, VideoFxChain_FindByCookie(e->Video.hEffects, 19));
    // Each has its first keyframe at 0 and a lane of type 6 keyed by its cookie.
    for (tYQVIDEOFILTERCACHE* fx : {first, second}) {
        ASSERT_NE(nullptr, fx->blend) << "the invert has keyframes";
        // The one keyframe was inserted by nobody here: adding the effect made it.
        EXPECT_EQ(1, VideoFx_GetKeyframeCount(fx));
        tENVELOPE* lane = EnvelopeSet_Find(&e->Envelopes, fx->cookie);
        ASSERT_NE(nullptr, lane) << fx->cookie;
        EXPECT_EQ(6u, lane->envType);
        EXPECT_EQ(fx, lane->effect);
    }
    // A keyframe inserted through the lane's owner shows as a lane point.
    const LONG index = VideoFx_InsertKeyframe(at(1), second, &e->Envelopes, TRUE, FALSE, FALSE, FALSE);
    // The new keyframe at 1 s sorts behind the one at 0, so its index is 1.
    EXPECT_EQ(1, index);
    tENVELOPE* lane = EnvelopeSet_Find(&e->Envelopes, second->cookie);
    ASSERT_EQ(2, lane->points->count);
    EXPECT_EQ(at(1), reinterpret_cast<tENVPOINT*>(lane->points->storage)[1].time);
    // Same time as before, with only the last argument changed to TRUE: the index of the existing
    // keyframe comes back and the count stays at 2.
    EXPECT_EQ(1, VideoFx_InsertKeyframe(at(1), second, &e->Envelopes, TRUE, FALSE, FALSE, TRUE))
        << "found, not added again";
    EXPECT_EQ(2, VideoFx_GetKeyframeCount(second));
    // The first keyframe is never deleted; the second goes with its point.
    VideoFx_DeleteKeyframe(0, second, &e->Envelopes, TRUE, FALSE, FALSE);
    // The first argument of the delete is a time, not an index. Time 0 names the first keyframe,
    // so both are still there, and the next call with 1 s takes the other.
    EXPECT_EQ(2, VideoFx_GetKeyframeCount(second));
    VideoFx_DeleteKeyframe(at(1), second, &e->Envelopes, TRUE, FALSE, FALSE);
    EXPECT_EQ(1, VideoFx_GetKeyframeCount(second));
    EXPECT_EQ(1, lane->points->count);
    // A compositor is not an event's effect.
    const tYQVIDEOPLUGINENTRY compositor = entry(CLSID_TalunTestInvert, VIDEOFX_KIND_COMPOSITOR);
    // The refusal is not an error: the call still returns S_OK, so only the unchanged count of 2
    // shows that nothing was added.
    EXPECT_EQ(S_OK, VideoFx_AddEffectToEvent(e, &compositor, 0));
    EXPECT_EQ(2, e->Video.hEffects->count);
}

TEST_F(VideoFx, ATransitionSpansExactlyTheOverlap)
{
    const tYQVIDEOPLUGINENTRY fade = entry(CLSID_TalunTestCrossFade, VIDEOFX_KIND_TRANSITION);
    const struct {
        // All values are seconds. The first five place the two events and the drop; start, length
        // and reversed are what the carrier must have. In the first row the events cover [0, 4)
        // and [3, 7), which share [3, 4): start 3, length 1.
        double baseStart, baseLength, overStart, overLength, drop;
        double start, length;
        bool reversed;
    } cases[] = {
        {0, 4, 3, 4, 3.5, 3, 1, false},  // the overlay starts later: forward over [3, 4)
        {2, 4, 0, 3, 2.5, 2, 1, true},   // the overlay starts first: reversed over [2, 3)
        {0, 4, 6, 2, 1.0, 1, 3, false},  // only the base event: to its end
        {10, 1, 20, 1, 15, 15, 5, false},  // empty timeline: 5 seconds
    };
    for (const auto& c : cases) {
        // Each row starts on an empty track. A carrier left from the row before would be the one
        // carrierOf finds, and old events would add overlaps of their own.
        Track_DeleteAllEvents(doc, ruler);
        YQTRACKEVENT* base = event(at(c.baseStart), at(c.baseLength), 0);
        YQTRACKEVENT* over = event(at(c.overStart), at(c.overLength), 1);
        ASSERT_TRUE(base && over);
        // The effect is given to the base event in each row, even where the drop lies outside it:
        // in the last row the base covers [10, 11) and the drop is at 15. The span therefore
        // follows from the drop time and the events around it. In the third row that gives 1 to
        // the base's end at 4, length 3.
        ASSERT_EQ(S_OK, VideoFx_AddEffectToEvent(base, &fade, at(c.drop))) << c.drop;
        YQTRACKEVENT* carrier = carrierOf();
        ASSERT_NE(nullptr, carrier) << c.drop;
        EXPECT_EQ(-1, carrier->ixLayer);
        EXPECT_EQ(at(c.start), carrier->ntStart) << c.drop;
        EXPECT_EQ(at(c.length), carrier->ntLength) << c.drop;
        EXPECT_EQ(c.reversed, (carrier->Video.fdwVideo & YQVF_REVERSE) != 0) << c.drop;
        ASSERT_NE(nullptr, carrier->Video.hEffects);
        EXPECT_EQ(1, carrier->Video.hEffects->count);
        // A filter on a carrier does nothing; another transition replaces the first.
        const tYQVIDEOPLUGINENTRY invert = entry(CLSID_TalunTestInvert, 1);
        // Kept as an address to compare with, not to be used: the effect behind it is replaced
        // further down.
        void* before = reinterpret_cast<void**>(carrier->Video.hEffects->storage)[0];
        EXPECT_EQ(S_OK, VideoFx_AddEffectToEvent(carrier, &invert, at(c.drop)));
        EXPECT_EQ(1, carrier->Video.hEffects->count);
        EXPECT_EQ(S_OK, VideoFx_AddEffectToEvent(carrier, &fade, at(c.drop)));
        EXPECT_EQ(1, carrier->Video.hEffects->count);
        EXPECT_NE(before, reinterpret_cast<void**>(carrier->Video.hEffects->storage)[0]);
    }
}

// The invert's property page, live in a hidden window: the user's amount
// goes in through its edit box and Apply, as a property frame applies it.
class InvertPage {
public:
    // Any step that fails leaves edit_ null, which ready() reports, so callers must check ready()
    // before apply(). The parent window has no WS_VISIBLE and is not shown, so nothing appears on
    // screen.
    explicit InvertPage(tYQVIDEOFILTERCACHE* effect)
    {
        parent_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
        if (FAILED(CoCreateInstance(CLSID_TalunTestInvertPage, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                    reinterpret_cast<void**>(&page_))) ||
            !page_)
            return;
        // The page works on the effect's live transform, not on a copy, so Apply changes the very
        // object whose changes the effect's sink hears. The object is set before Activate so that
        // the page has it when its controls are made.
        IUnknown* object = effect->transform;
        const RECT r{0, 0, 200, 44};
        if (FAILED(page_->SetObjects(1, &object)) || FAILED(page_->Activate(parent_, &r, FALSE)))
            return;
        // The page's dialog is the first child of the parent window and the edit box is a control
        // inside that dialog, hence the two lookups.
        edit_ = GetDlgItem(GetWindow(parent_, GW_CHILD), VIDEOTESTFX_ID_AMOUNT);
    }
    // Works for a half-built page too, as page_ may be null. SetObjects(0) makes the page drop its
    // reference to the transform before the page itself is released, and the parent goes last
    // because the page's window is its child. A page local to a test body is gone before TearDown
    // destroys the document.
    ~InvertPage()
    {
        if (page_) {
            page_->Deactivate();
            page_->SetObjects(0, nullptr);
            page_->Release();
        }
        DestroyWindow(parent_);
    }
    bool ready() const { return edit_ != nullptr; }
    HRESULT apply(const char* amount)
    {
        // Going through the edit box brings in the plug-in's own reading and range check of the
        // text, so a bad amount comes back as the result of Apply.
        SetWindowTextA(edit_, amount);
        return page_->Apply();
    }

private:
    HWND parent_ = nullptr, edit_ = nullptr;
    IPropertyPage* page_ = nullptr;
};

// Reads the amount out of a keyframe's data block. The index must be below the keyframe count. A
// block that is missing or not the size of a float gives -1, which is no amount the tests expect,
// so it shows as a mismatch.
float keyframeAmount(tYQVIDEOFILTERCACHE* fx, LONG index)
{
    // Keyframes lie by value in the list, so the address is the index times itemSize: index 2
    // starts two item sizes into the storage. Effect chains differ, as they hold pointers.
    const tYQVIDEOKEYFRAME* k =
        reinterpret_cast<tYQVIDEOKEYFRAME*>(fx->keyframes->storage + (size_t)index * fx->keyframes->itemSize);
    float f = -1;
    if (k->size == sizeof f && k->data)
        memcpy(&f, k->data, sizeof f);
    return f;
}

NANOTIME keyframeTime(tYQVIDEOFILTERCACHE* fx, LONG index)
{
    return reinterpret_cast<tYQVIDEOKEYFRAME*>(fx->keyframes->storage + (size_t)index * fx->keyframes->itemSize)->time;
}

// The effect keeps its current time as two 32-bit halves, the low one in user1 and the high one in
// user2. A time of 0x100000005 is stored as 5 and 1. The unsigned cast keeps the shift from
// dragging a sign bit along.
void setCurrentTime(tYQVIDEOFILTERCACHE* fx, NANOTIME t)
{
    fx->user1 = (DWORD)(t & 0xFFFFFFFF);
    fx->user2 = (DWORD)((ULONGLONG)t >> 32);
}

TEST_F(VideoFx, AChangeOnTheEffectsPageBecomesTheKeyframeAtItsCurrentTime)
{
    YQTRACKEVENT* e = event(0, at(4));
    const tYQVIDEOPLUGINENTRY invert = entry(CLSID_TalunTestInvert, 1);
    ASSERT_EQ(S_OK, VideoFx_AddEffectToEvent(e, &invert, 0));
    tYQVIDEOFILTERCACHE* fx = VideoFxChain_FindByCookie(e->Video.hEffects, 17);
    ASSERT_NE(nullptr, fx);
    ASSERT_NE(nullptr, fx->ownerSink) << "an effect with automation gets a change sink";
    tENVELOPE* lane = EnvelopeSet_Find(&e->Envelopes, fx->cookie);
    ASSERT_NE(nullptr, lane);
    // The page is opened once and stays open through all the steps, as it would while a user types
    // one amount after another.
    InvertPage page(fx);
    ASSERT_TRUE(page.ready());
    DWORD undoActions = 0, after = 0;
    // Taken after the effect was added, so that only what the steps below do could make a
    // difference to it.
    UndoHist_GetActionInfo(doc, 0, 0, &undoActions);

    // Rows: the effect's current time, the typed amount; then what the
    // effect's keyframes hold (time and amount) and the lane's points.
    const struct {
        double time;
        const char* typed;
        HRESULT applied;
        std::vector<std::pair<double, float>> keyframes;
    } steps[] = {
        {2, "0.25", S_OK, {{0, 1.0f}, {2, 0.25f}}},               // a new keyframe at 2 s
        {2, "0.5", S_OK, {{0, 1.0f}, {2, 0.5f}}},                 // the one at 2 s replaced
        {0, "0.75", S_OK, {{0, 0.75f}, {2, 0.5f}}},               // the first one replaced
        {1, "2", E_INVALIDARG, {{0, 0.75f}, {2, 0.5f}}},          // refused by the plug-in: nothing
        {3.5, "0", S_OK, {{0, 0.75f}, {2, 0.5f}, {3.5, 0.0f}}},  // another, after the rest
    };
    // The steps build on each other and their order matters: the first adds a keyframe at 2 s
    // beside the 1.0 the effect began with, the second replaces its 0.25 with 0.5, and the refused
    // one at 1 s must leave exactly what the third left.
    for (const auto& st : steps) {
        SCOPED_TRACE(testing::Message() << st.time << " s, " << st.typed);
        *doc->pfdwRefresh = 0;
        // Must come before Apply, because the keyframe is recorded at the effect's current time at
        // the moment the change is made.
        setCurrentTime(fx, at(st.time));
        EXPECT_EQ(st.applied, page.apply(st.typed));
        // Both counts are fatal checks, as the loop below indexes the keyframes and the lane's
        // points by the expected number.
        ASSERT_EQ((LONG)st.keyframes.size(), VideoFx_GetKeyframeCount(fx));
        ASSERT_EQ((LONG)st.keyframes.size(), lane->points->count) << "the lane mirrors the keyframes";
        for (size_t i = 0; i < st.keyframes.size(); ++i) {
            EXPECT_EQ(at(st.keyframes[i].first), keyframeTime(fx, (LONG)i)) << i;
            EXPECT_FLOAT_EQ(st.keyframes[i].second, keyframeAmount(fx, (LONG)i)) << i;
            EXPECT_EQ(at(st.keyframes[i].first), reinterpret_cast<tENVPOINT*>(lane->points->storage)[i].time) << i;
        }
        // The refused amount must not ask for a refresh either, so the flag follows the result of
        // Apply in both directions.
        EXPECT_EQ(st.applied == S_OK, (*doc->pfdwRefresh & YQPR_VIDEOFX) != 0);
    }
    UndoHist_GetActionInfo(doc, 0, 0, &after);
    EXPECT_EQ(undoActions, after) << "recording a change is no undo action";

    // The effect saved and read back, as a project load does, onto another
    // event: its lane comes back and its changes are recorded there.
    IStream* stream = nullptr;
    // TRUE ties the memory block to the stream, so the last Release frees both.
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    ASSERT_EQ(S_OK, YqVideoFilterCache_Persist(fx, stream, 0));
    const LARGE_INTEGER zero{};
    // Writing leaves the position at the end of the data; without going back to the start the read
    // would find nothing.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    YQTRACKEVENT* loaded = event(at(10), at(4));
    // The event has no chain yet, so the chain is created here with the effect read from the
    // stream as its only element.
    ASSERT_EQ(S_OK, YqVideoFilterCache_Create(stream, 0, &loaded->Video.hEffects));
    stream->Release();
    tYQVIDEOFILTERCACHE* back = reinterpret_cast<tYQVIDEOFILTERCACHE**>(loaded->Video.hEffects->storage)[0];
    // Ties the effect that was read to its new owner: the lane goes into this event's set. The
    // sink, the lane and the recording checked below all concern this event rather than the one
    // saved from.
    ASSERT_EQ(S_OK, VideoFx_RestoreKeyframeLane(&loaded->Envelopes, back, loaded, VIDEOFX_BIND_EVENT,
                                                loaded->ntLength));
    ASSERT_NE(nullptr, back->ownerSink);
    tENVELOPE* backLane = EnvelopeSet_Find(&loaded->Envelopes, back->cookie);
    ASSERT_NE(nullptr, backLane);
    // The points at 0, 2 and 3.5 s that the steps above left.
    EXPECT_EQ(3, backLane->points->count);
    InvertPage backPage(back);
    ASSERT_TRUE(backPage.ready());
    // 1 s lies between the keyframes at 0 and 2 s, so the new one must be sorted in at index 1,
    // not appended, making four in all.
    setCurrentTime(back, at(1));
    EXPECT_EQ(S_OK, backPage.apply("0.125"));
    ASSERT_EQ(4, VideoFx_GetKeyframeCount(back));
    EXPECT_EQ(at(1), keyframeTime(back, 1));
    EXPECT_FLOAT_EQ(0.125f, keyframeAmount(back, 1));
    EXPECT_EQ(4, backLane->points->count);
    EXPECT_EQ(3, VideoFx_GetKeyframeCount(fx)) << "the first event's effect is left alone";
}

TEST_F(VideoFx, EventEffectsFromAListAndTheChainsMenu)
{
    YQTRACKEVENT* e = event(0, at(4));
    YQTRACKEVENT* other = event(at(2), at(4), 1);
    const tYQVIDEOPLUGINENTRY invert = entry(CLSID_TalunTestInvert, 1);
    const tYQVIDEOPLUGINENTRY fade = entry(CLSID_TalunTestCrossFade, VIDEOFX_KIND_TRANSITION);
    HYQLIST items = nullptr;
    // The list holds pointers to entries, hence the item size. The entries are locals of the test
    // and must outlive every use of the list.
    ASSERT_EQ(S_OK, YqList_CreateExZ(&items, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr));
    // The null entry stands for a gap in the list. It is passed over without an error, so four
    // items give two filters and one transition.
    for (const tYQVIDEOPLUGINENTRY* p : {&invert, (const tYQVIDEOPLUGINENTRY*)nullptr, &invert, &fade})
        YqList_InsertList(items, -1, &p, 1);
    // A skipped event takes none.
    other->fdwState |= YQES_MUTED;
    EXPECT_EQ(S_OK, VideoFx_AddEventEffects(other, items, at(3), TRUE));
    EXPECT_EQ(nullptr, other->Video.hEffects);
    // The list holds a transition as well, and the time lies in the overlap, so a missing carrier
    // shows that the whole list was ignored, not only the filters.
    EXPECT_EQ(nullptr, carrierOf());
    other->fdwState &= ~YQES_MUTED;
    // Two filters on the event, the transition as a carrier over the overlap.
    EXPECT_EQ(S_OK, VideoFx_AddEventEffects(e, items, at(3), TRUE));
    ASSERT_NE(nullptr, e->Video.hEffects);
    EXPECT_EQ(2, e->Video.hEffects->count);
    YQTRACKEVENT* carrier = carrierOf();
    ASSERT_NE(nullptr, carrier);
    // The events cover [0, 4) and [2, 6), which share [2, 4): start 2, length 2.
    EXPECT_EQ(at(2), carrier->ntStart);
    EXPECT_EQ(at(2), carrier->ntLength);
    // The menus: the plug-ins' names as the kernel lists them, ids first + cookie.
    HYQLIST installed = nullptr;
    YqVideoPlugin_EnumeratePlugins(&installed);
    std::string invertName, fadeName;
    for (LONG i = 0; installed && i < installed->count; ++i) {
        // This list holds the entries themselves, so they are stepped through by itemSize, unlike
        // the pointer list above.
        const tYQVIDEOPLUGINENTRY* p =
            reinterpret_cast<const tYQVIDEOPLUGINENTRY*>(installed->storage + (size_t)i * installed->itemSize);
        if (IsEqualGUID(p->clsid, CLSID_TalunTestInvert))
            invertName = p->name;
        if (IsEqualGUID(p->clsid, CLSID_TalunTestCrossFade))
            fadeName = p->name;
    }
    // The names were copied into strings first, because the entries go with the list.
    if (installed)
        YqList_Destroy(installed);
    ASSERT_FALSE(invertName.empty()) << "the test invert is installed";
    HMENU menu = CreatePopupMenu();
    // An item's id is the first id plus the effect's cookie, and the last id is included: cookie
    // 17 gives 1017 and fits, while 18 would give 1018 and is left out.
    VideoFx_AppendEffectsToMenu(menu, e->Video.hEffects, 1000, 1017);
    ASSERT_EQ(1, GetMenuItemCount(menu)) << "cookie 18 lies past the last id";
    char text[300] = {};
    GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_EQ(invertName, text);
    EXPECT_EQ(1017u, GetMenuItemID(menu, 0));
    EXPECT_FALSE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED) << "the invert has automation";
    VideoFx_AppendEffectsToMenu(menu, e->Video.hEffects, 1000, 1100);
    // The call adds to what the menu already holds: the one item from before plus both effects
    // makes three, and cookie 18 is now at position 2 with id 1018.
    EXPECT_EQ(3, GetMenuItemCount(menu));
    EXPECT_EQ(1018u, GetMenuItemID(menu, 2));
    // The cross-fade has no automation: greyed, and said so.
    VideoFx_AppendEffectsToMenu(menu, carrier->Video.hEffects, 2000, 2100);
    ASSERT_EQ(4, GetMenuItemCount(menu));
    GetMenuStringA(menu, 3, text, sizeof text, MF_BYPOSITION);
    // The space at the end belongs to the menu text and has to match too.
    EXPECT_EQ(fadeName + " (No Automation Interface) ", text);
    EXPECT_TRUE(GetMenuState(menu, 3, MF_BYPOSITION) & MF_GRAYED);
    DestroyMenu(menu);
    YqList_Destroy(items);
}

TEST_F(VideoFx, ATransitionsBoxSaysItsWayAndPlugIn)
{
    YQTRACKEVENT* a = event(0, at(4));
    YQTRACKEVENT* b = event(at(2), at(4), 1);
    ASSERT_TRUE(a && b);
    const tYQVIDEOPLUGINENTRY fade = entry(CLSID_TalunTestCrossFade, VIDEOFX_KIND_TRANSITION);
    // Here the transition is placed by track and time alone, with no event given; 3 s lies in the
    // overlap [2, 4).
    ASSERT_EQ(S_OK, VideoFx_AddTransitionAt(doc, ruler, at(3), &fade));
    YQTRACKEVENT* carrier = carrierOf();
    ASSERT_NE(nullptr, carrier);
    HYQLIST installed = nullptr;
    YqVideoPlugin_EnumeratePlugins(&installed);
    std::string name;
    for (LONG i = 0; installed && i < installed->count; ++i) {
        const tYQVIDEOPLUGINENTRY* p =
            reinterpret_cast<const tYQVIDEOPLUGINENTRY*>(installed->storage + (size_t)i * installed->itemSize);
        if (IsEqualGUID(p->clsid, CLSID_TalunTestCrossFade))
            name = p->name;
    }
    if (installed)
        YqList_Destroy(installed);
    ASSERT_FALSE(name.empty());
    char text[300];
    VideoThumbStrip_TransitionText(carrier, text, sizeof text);
    EXPECT_EQ("AtoB / " + name, std::string(text));
    // The flag is set by hand to show that the direction is read from the event on each call,
    // while the plug-in's name stays the same.
    carrier->Video.fdwVideo |= YQVF_REVERSE;
    VideoThumbStrip_TransitionText(carrier, text, sizeof text);
    EXPECT_EQ("BtoA / " + name, std::string(text));
    // The buffer still holds the carrier's text from the call before, so an empty string here
    // means it was written, not left alone.
    VideoThumbStrip_TransitionText(a, text, sizeof text);
    EXPECT_STREQ("", text) << "no transition, no text";
}

// The effects of a chain with their keyframe times, read from the owner:
// each effect's lane is found by its cookie, bound to it, and has one point
// per keyframe at the keyframe's time; no lane is left without its effect.
std::vector<std::vector<NANOTIME>> lanesOf(tENVELOPESET* set, std::initializer_list<HYQLIST> chains)
{
    // One row of times per effect, in the order of the chains given. The set's lanes are counted
    // as a whole at the end, so the caller must pass all the owner's chains, or the lanes of the
    // one left out would count as too many.
    std::vector<std::vector<NANOTIME>> out;
    std::vector<LONG> cookies;
    LONG effects = 0;
    for (HYQLIST chain : chains) {
        for (LONG i = 0; chain && i < chain->count; ++i) {
            tYQVIDEOFILTERCACHE* fx = reinterpret_cast<tYQVIDEOFILTERCACHE**>(chain->storage)[i];
            ++effects;
            // The check runs across the chains, not within one only: a track's filters and its
            // compositor share one lane set, where the cookie is the only key.
            for (LONG c : cookies)
                EXPECT_NE(c, fx->cookie) << "the owner's effects have cookies of their own";
            cookies.push_back(fx->cookie);
            const tENVELOPE* lane = EnvelopeSet_Find(set, fx->cookie);
            if (!lane) {
                ADD_FAILURE() << "no lane for cookie " << fx->cookie;
                // An empty row keeps the effects that follow at their right place in the result.
                out.push_back({});
                continue;
            }
            EXPECT_EQ(6u, lane->envType);
            EXPECT_EQ((void*)fx, lane->effect) << "the lane of cookie " << fx->cookie;
            std::vector<NANOTIME> times;
            for (LONG k = 0; k < VideoFx_GetKeyframeCount(fx); ++k)
                times.push_back(keyframeTime(fx, k));
            std::vector<NANOTIME> points;
            for (LONG k = 0; k < lane->points->count; ++k)
                points.push_back(reinterpret_cast<tENVPOINT*>(lane->points->storage)[k].time);
            EXPECT_EQ(times, points) << "the lane of cookie " << fx->cookie;
            out.push_back(times);
        }
    }
    LONG lanes = 0;
    // Only lanes of type 6 belong to effects; other envelopes of the owner are passed over.
    for (LONG i = 0; set->envelopes && i < set->envelopes->count; ++i)
        lanes += reinterpret_cast<tENVELOPE**>(set->envelopes->storage)[i]->envType == 6 ? 1 : 0;
    // The loop above finds a missing lane, but only this count finds a leftover one: two effects
    // with three lanes would mean that a deleted effect's lane stayed behind.
    EXPECT_EQ(effects, lanes) << "one lane per effect";
    return out;
}

TEST_F(VideoFx, ChainsReadBackKeepEachLaneWithItsEffect)
{
    const tYQVIDEOPLUGINENTRY invert = entry(CLSID_TalunTestInvert, 1);
    const tYQVIDEOPLUGINENTRY compositor = entry(CLSID_TalunTestInvert, VIDEOFX_KIND_COMPOSITOR);
    YQTRACKEVENT* e = event(0, at(8));
    ASSERT_NE(nullptr, e);
    HYQLIST items = nullptr;
    ASSERT_EQ(S_OK, YqList_CreateExZ(&items, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr));
    for (const tYQVIDEOPLUGINENTRY* p : {&invert, &invert, &invert, &compositor})
        YqList_InsertList(items, -1, &p, 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(S_OK, VideoFx_AddEffectToEvent(e, &invert, 0));
    // One list fills two chains of the track: the three filters go to hEffects[0] and the
    // compositor to hEffects[1].
    ASSERT_EQ(S_OK, VideoFx_AddTrackEffects(ruler, items, 0, TRUE));
    YqList_Destroy(items);
    // Effect i of a chain gets i + 1 keyframes more, at times of its own;
    // the compositor gets two.
    auto keyframes = [](HYQLIST chain, tENVELOPESET* set, double base) {
        // The third effect with base 0 gets 2.25, 2.5 and 2.75 on top of its first keyframe at 0.
        // As counts and times differ from effect to effect, a lane tied to the wrong effect cannot
        // pass unnoticed.
        for (LONG i = 0; i < chain->count; ++i)
            for (LONG k = 0; k <= i; ++k)
                VideoFx_InsertKeyframe(at(base + i + 0.25 * (k + 1)),
                                       reinterpret_cast<tYQVIDEOFILTERCACHE**>(chain->storage)[i], set, TRUE, FALSE,
                                       FALSE, FALSE);
    };
    keyframes(e->Video.hEffects, &e->Envelopes, 0);
    keyframes(ruler->Video.hEffects[0], &ruler->Envelopes, 10);
    tYQVIDEOFILTERCACHE* comp = reinterpret_cast<tYQVIDEOFILTERCACHE**>(ruler->Video.hEffects[1]->storage)[0];
    VideoFx_InsertKeyframe(at(20.5), comp, &ruler->Envelopes, TRUE, FALSE, FALSE, FALSE);
    VideoFx_InsertKeyframe(at(21), comp, &ruler->Envelopes, TRUE, FALSE, FALSE, FALSE);
    // The middle effects deleted as the effect pane deletes them: the lane
    // with the effect.
    for (auto owner : {std::make_pair(e->Video.hEffects, &e->Envelopes),
                       std::make_pair(ruler->Video.hEffects[0], &ruler->Envelopes)}) {
        // Taking out the middle effect leaves a hole in the cookies, so an effect's place in the
        // chain no longer tells its cookie. Code that mixes up the two would now pair the wrong
        // lanes.
        tYQVIDEOFILTERCACHE* middle = reinterpret_cast<tYQVIDEOFILTERCACHE**>(owner.first->storage)[1];
        // Here -1 is not a time but asks for the lane itself to go. It has to come before the
        // effect is destroyed, since the lane points to the effect and the call needs it alive.
        VideoFx_DeleteKeyframe(-1, middle, owner.second, TRUE, FALSE, FALSE);
        ASSERT_EQ(S_OK, YqVideoPlugin_DestroyCacheElem(owner.first, middle));
    }
    // Effects 0 and 2 of each chain remain, with one and three added keyframes. The track's third
    // row is the compositor.
    const std::vector<std::vector<NANOTIME>> eventWant{{0, at(0.25)}, {0, at(2.25), at(2.5), at(2.75)}},
        trackWant{{0, at(10.25)}, {0, at(12.25), at(12.5), at(12.75)}, {0, at(20.5), at(21)}};
    ASSERT_EQ(eventWant, lanesOf(&e->Envelopes, {e->Video.hEffects}));
    ASSERT_EQ(trackWant, lanesOf(&ruler->Envelopes, {ruler->Video.hEffects[0], ruler->Video.hEffects[1]}));

    // Saved and opened again.
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // The process id keeps test runs going on at the same time from using each other's file.
    const std::string path = std::string(dir) + "talun_vfxlanes_" + std::to_string(GetCurrentProcessId()) + ".tal";
    ASSERT_EQ(S_OK, ProjFile_SaveAs(doc, path.c_str(), 0, nullptr));
    YQPROJFILEJOB job{};
    lstrcpynA(job.szPath, path.c_str(), MAX_PATH);
    YQPROJECT* back = nullptr;
    ASSERT_EQ(S_OK, ProjFile_OpenPath(&job, &back)) << job.szDetails;
    ProjFile_FreeJobResults(&job);
    // The project has been read in full by now, and the checks that follow look only at memory.
    DeleteFileA(path.c_str());
    ASSERT_NE(nullptr, back);
    YQTRACK* ruler2 = Project_GetVideoRulerTrack(back);
    // The event made at the top is the only one on the track, as no transition was added, so index
    // 0 is the one wanted.
    YQTRACKEVENT* e2 = reinterpret_cast<YQTRACKEVENT**>(ruler2->hEvents->storage)[0];
    EXPECT_EQ(eventWant, lanesOf(&e2->Envelopes, {e2->Video.hEffects})) << "reopened";
    EXPECT_EQ(trackWant, lanesOf(&ruler2->Envelopes, {ruler2->Video.hEffects[0], ruler2->Video.hEffects[1]}))
        << "reopened";
    // TearDown destroys only the fixture's own document, so the reopened one has to be destroyed
    // here.
    Project_Destroy(back);

    // The video parts read back in place, on their own: the chains read
    // replace the owners' own, and so do their lanes.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (auto part : {std::make_pair((void*)e, (LONG)YQTAG_EVENTVIDEO),
                          std::make_pair((void*)ruler, (LONG)YQTAG_TRACKVIDEO)}) {
            IStream* s = nullptr;
            ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &s));
            void* parent = part.second == YQTAG_EVENTVIDEO ? (void*)e : (void*)ruler;
            // Each part is written from its owner and read back into the same owner, so the right
            // outcome is no visible change at all.
            ASSERT_EQ(S_OK, ProjStream_Write(part.first, part.second, parent, s, TRUE, nullptr));
            const LARGE_INTEGER zero{};
            s->Seek(zero, STREAM_SEEK_SET, nullptr);
            ASSERT_EQ(S_OK, ProjStream_Read(part.second, doc, parent, 0, s, TRUE, nullptr));
            s->Release();
        }
        // The event and track pointers stay good because the read is in place, but the chains are
        // replaced. lanesOf is therefore given the chains afresh from the owners, and no effect
        // pointer from before is used.
        EXPECT_EQ(eventWant, lanesOf(&e->Envelopes, {e->Video.hEffects})) << "read in place";
        EXPECT_EQ(trackWant, lanesOf(&ruler->Envelopes, {ruler->Video.hEffects[0], ruler->Video.hEffects[1]}))
            << "read in place";
    }
}

// A window in the effect pane's place: it notes the pane's messages and
// answers "about to be replaced" as a pane showing the owner would.
struct PaneNote {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Lets EXPECT_EQ compare whole lists of notes, so order, number and arguments are checked in
    // one go.
    bool operator==(const PaneNote& o) const
    {
        return message == o.message && wParam == o.wParam && lParam == o.lParam;
    }
};
// Global because a window procedure has no way to reach the fixture. SetUp empties it and puts the
// answer below back to 1 for each test.
std::vector<PaneNote> g_paneNotes;
// What the noting window answers to FXPANE_OWNERGONE: nonzero says that it was showing the owner,
// zero that it was not.
LRESULT g_paneShows = 1;

LRESULT CALLBACK notingPane(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the pane's own message range is noted; what the system sends, such as the messages of
    // window creation, goes to the default procedure and cannot disturb the comparisons.
    if (message >= FXPANE_SHOWEVENT && message <= 1647) {
        g_paneNotes.push_back({message, wParam, lParam});
        return message == FXPANE_OWNERGONE ? g_paneShows : 0;
    }
    return DefWindowProcA(w, message, wParam, lParam);
}

// Puts a noting window in the effect pane's place, so a test can check which messages a chain
// change sends and in what order.
class VideoFxPaneNotes : public VideoFx {
protected:
    void SetUp() override
    {
        VideoFx::SetUp();
        window = createMessageWindow("Talun.Test.NotingPane", notingPane);
        ASSERT_NE(nullptr, window);
        previous = VideoFxPane_SetWindow(window);
        g_paneNotes.clear();
        g_paneShows = 1;
    }
    void TearDown() override
    {
        // The old pane window is put back before this one is destroyed, so that nothing is sent to
        // a dead window, including while the base class takes the document down.
        VideoFxPane_SetWindow(previous);
        if (window)
            DestroyWindow(window);
        VideoFx::TearDown();
    }
    // A chooser list of entries.
    HYQLIST list(std::initializer_list<const tYQVIDEOPLUGINENTRY*> entries)
    {
        HYQLIST l = nullptr;
        EXPECT_EQ(S_OK, YqList_CreateExZ(&l, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr));
        for (const tYQVIDEOPLUGINENTRY* e : entries)
            YqList_InsertList(l, -1, &e, 1);
        lists.push_back(l);
        return l;
    }
    ~VideoFxPaneNotes() override
    {
        for (HYQLIST l : lists)
            YqList_Destroy(l);
    }
    // This previous is the pane window replaced in SetUp. It hides the base class's member of the
    // same name, which holds the video services and is still the one the base TearDown restores.
    HWND window = nullptr, previous = nullptr;
    std::vector<HYQLIST> lists;
};

TEST_F(VideoFxPaneNotes, ChainChangesAreToldToTheEffectPane)
{
    const tYQVIDEOPLUGINENTRY invert = entry(CLSID_TalunTestInvert, 1);
    const tYQVIDEOPLUGINENTRY fade = entry(CLSID_TalunTestCrossFade, VIDEOFX_KIND_TRANSITION);
    const tYQVIDEOPLUGINENTRY compositor = entry(CLSID_TalunTestInvert, VIDEOFX_KIND_COMPOSITOR);
    YQTRACKEVENT* e = event(0, at(4));
    // Overlaps the first event over [3, 4), which gives the transition dropped at 3.5 s a place to
    // go.
    event(at(3), at(4), 1);
    // A filter on an event: its chain changed.
    ASSERT_EQ(S_OK, VideoFx_AddEffectToEvent(e, &invert, 0));
    EXPECT_EQ((std::vector<PaneNote>{{FXPANE_CHAINCHANGED, 0, (LPARAM)e}}), g_paneNotes);
    // A carrier's transition replaced: about to go, then shown again when
    // the pane showed it; not shown again when it did not.
    ASSERT_EQ(S_OK, VideoFx_AddEffectToEvent(e, &fade, at(3.5)));
    YQTRACKEVENT* carrier = carrierOf();
    ASSERT_NE(nullptr, carrier);
    // The answer to the first notice decides about the second: with 1 the carrier is shown again,
    // with 0 only the FXPANE_OWNERGONE notice is sent.
    for (LRESULT shows : {1, 0}) {
        g_paneNotes.clear();
        g_paneShows = shows;
        ASSERT_EQ(S_OK, VideoFx_AddEffectToEvent(carrier, &fade, at(3.5)));
        // The first argument is 0 for an event here and 1 for the track further down.
        std::vector<PaneNote> want{{FXPANE_OWNERGONE, 0, (LPARAM)carrier}};
        if (shows)
            want.push_back({FXPANE_SHOWEVENT, 0, (LPARAM)carrier});
        EXPECT_EQ(want, g_paneNotes) << "the pane answered " << shows;
    }
    // The track: a compositor replaced (its chain shown again), then a
    // filter; the last notice says whether the last item was a compositor.
    g_paneShows = 1;
    // Both orders hold the same two kinds, so only the last notice may differ. It goes by the last
    // item: 1 for invert then compositor, 0 the other way round.
    const struct {
        HYQLIST items;
        WPARAM lastWasCompositor;
    } orders[] = {{list({&invert, &compositor}), 1}, {list({&compositor, &invert}), 0}};
    for (const auto& o : orders) {
        g_paneNotes.clear();
        ASSERT_EQ(S_OK, VideoFx_AddTrackEffects(ruler, o.items, 0, TRUE));
        // The chain change is told once for the whole list, not once per item.
        EXPECT_EQ((std::vector<PaneNote>{{FXPANE_OWNERGONE, 1, (LPARAM)ruler},
                                         {FXPANE_SHOWTRACK, 0, (LPARAM)ruler},
                                         {FXPANE_CHAINCHANGED, o.lastWasCompositor, (LPARAM)ruler}}),
                  g_paneNotes);
    }
    // The output's effects: lParam 1.
    g_paneNotes.clear();
    ASSERT_EQ(S_OK, VideoFx_AddOutputEffects(doc, list({&invert})));
    EXPECT_EQ((std::vector<PaneNote>{{FXPANE_CHAINCHANGED, 0, 1}}), g_paneNotes);
}

TEST_F(VideoFxPaneNotes, APaneShowingTheTrackEffectsKeepsThemWhenItsCompositorIsReplaced)
{
    TabControl_Register(GetModuleHandleA(nullptr));
    HWND body = FxChainPane_Create(nullptr, WS_POPUP, nullptr);
    ASSERT_NE(nullptr, body);
    // A real pane takes the noting window's place, so its answers come from what it shows, not
    // from g_paneShows.
    VideoFxPane_SetWindow(body);
    const tYQVIDEOPLUGINENTRY invert = entry(CLSID_TalunTestInvert, 1);
    const tYQVIDEOPLUGINENTRY compositor = entry(CLSID_TalunTestInvert, VIDEOFX_KIND_COMPOSITOR);
    ASSERT_EQ(S_OK, VideoFx_AddTrackEffects(ruler, list({&invert}), 0, TRUE));
    const tKEYFRAMETARGET effects{FXPANE_KIND_TRACK, ruler, 0, 400};
    ASSERT_TRUE(FxChainPane_SetTarget(body, &effects));
    // Replacing the compositor sends a notice that names the track as owner. The pane shows the
    // same track but its other chain, so the owner alone must not make it change over.
    ASSERT_EQ(S_OK, VideoFx_AddTrackEffects(ruler, list({&compositor}), 0, TRUE));
    tKEYFRAMETARGET shown = FxChainPane_GetTarget(body);
    EXPECT_EQ(FXPANE_KIND_TRACK, shown.kind);
    EXPECT_EQ(ruler, shown.owner) << "the effect chain stays shown";
    // Showing the compositor, its replacement drops it and shows the new one.
    const tKEYFRAMETARGET comp{FXPANE_KIND_COMPOSITOR, ruler, 0, 400};
    ASSERT_TRUE(FxChainPane_SetTarget(body, &comp));
    ASSERT_EQ(S_OK, VideoFx_AddTrackEffects(ruler, list({&compositor}), 0, TRUE));
    shown = FxChainPane_GetTarget(body);
    EXPECT_EQ(FXPANE_KIND_COMPOSITOR, shown.kind);
    EXPECT_EQ(ruler, shown.owner);
    // Besides the same kind and owner, the pane must hold the new effect, since the compositor it
    // showed before has been replaced.
    EXPECT_EQ(reinterpret_cast<void**>(ruler->Video.hEffects[1]->storage)[0], FxChainPane_GetCurrentEffect(body));
    // The noting window goes back in before the pane is destroyed, which is also the state
    // TearDown starts from.
    VideoFxPane_SetWindow(window);
    DestroyWindow(body);
}

// The Tracks window's selection, as its services give it.
HYQLIST g_selected = nullptr;

TEST_F(VideoFxPaneNotes, EffectsGoToEverySelectedVideoEvent)
{
    YQTRACKEVENT* a = event(0, at(2));
    YQTRACKEVENT* b = event(at(3), at(2));
    YQTRACKEVENT* skipped = event(at(6), at(2));
    YQTRACKEVENT* unselected = event(at(9), at(2));
    skipped->fdwState |= YQES_MUTED;
    // Starts empty and then takes event pointers, not entries; the fixture destroys it with the
    // others.
    g_selected = list({});
    for (YQTRACKEVENT* e : {a, b, skipped})
        YqList_InsertList(g_selected, -1, &e, 1);
    const tYQVIDEOPLUGINENTRY invert = entry(CLSID_TalunTestInvert, 1);
    HYQLIST two = list({&invert, &invert});
    // Without the Tracks window nothing is selected.
    EXPECT_EQ(S_OK, VideoFx_AddEffectsToEventList(two, 0, TRUE));
    // The call still succeeds with no selection to work on; the notes checked at the end show that
    // it told the pane nothing either.
    EXPECT_EQ(nullptr, a->Video.hEffects);
    TIMELINESERVICES tracks{};
    // The other services stay null from the zero initialization, so this is the only one that code
    // under test can use here.
    tracks.SelectedEvents = []() -> HYQLIST { return g_selected; };
    const TIMELINESERVICES* old = Timeline_RegisterServices(&tracks);
    EXPECT_EQ(S_OK, VideoFx_AddEffectsToEventList(two, 0, TRUE));
    // The table is a local of this test, so the old one must be back before the test ends.
    Timeline_RegisterServices(old);
    for (YQTRACKEVENT* e : {a, b}) {
        ASSERT_NE(nullptr, e->Video.hEffects);
        EXPECT_EQ(2, e->Video.hEffects->count);
        // Cookies are counted per event: both events have 17 and 18, although four effects were
        // added in all.
        EXPECT_NE(nullptr, VideoFxChain_FindByCookie(e->Video.hEffects, 18));
        EXPECT_NE(nullptr, EnvelopeSet_Find(&e->Envelopes, 17)) << "each effect has its lane";
    }
    EXPECT_EQ(nullptr, skipped->Video.hEffects) << "a skipped event takes none";
    EXPECT_EQ(nullptr, unselected->Video.hEffects);
    // One notice per effect, not per event, and the events come in the order of the selection:
    // both for the first, then both for the second.
    EXPECT_EQ((std::vector<PaneNote>{{FXPANE_CHAINCHANGED, 0, (LPARAM)a},
                                     {FXPANE_CHAINCHANGED, 0, (LPARAM)a},
                                     {FXPANE_CHAINCHANGED, 0, (LPARAM)b},
                                     {FXPANE_CHAINCHANGED, 0, (LPARAM)b}}),
              g_paneNotes);
}

}  // namespace
