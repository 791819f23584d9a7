// Tests of the audio track effect chain: plug-ins made by class id only
// when the plug-in catalogue lists them, the 32-entry limit, moves and
// bypass, and the state blob in the current and the older format, read
// back from damaged bytes without harm.  The test filters (testfilters.dll)
// are the plug-ins; their DllCanUnloadNow tells whether any object of
// theirs is still alive.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include <strmif.h>

#include "appfixture.h"
#include "talun/trackchain.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "testplugins.h"

#include "trackchainreach.h"
namespace {

// The tests take their offsets from the length of this text: 16 characters, so the wide name in a
// current blob takes 34 bytes with its terminator.
const char kFloatName[] = "Talun Test Float";

// Returns a copy of the saved bytes, or an empty vector when the save fails. TrackChain_SaveEntry
// hands over the global block, so it is freed here once it has been copied.
std::vector<BYTE> blobOf(const YQCHAINENTRY* entry)
{
    HGLOBAL block = nullptr;
    DWORD size = 0;
    std::vector<BYTE> bytes;
    if (SUCCEEDED(TrackChain_SaveEntry(entry, &block, &size)) && block) {
        const BYTE* p = static_cast<const BYTE*>(GlobalLock(block));
        bytes.assign(p, p + size);
        GlobalUnlock(block);
        GlobalFree(block);
    }
    return bytes;
}

// Reads through memcpy because fields need not be aligned: with a 16-character name the plug-in's
// size sits at offset 66. A read past the end gives 0, so the tests check the blob's length before
// they trust a field.
DWORD dwordAt(const std::vector<BYTE>& b, size_t at)
{
    DWORD v = 0;
    if (at + 4 <= b.size())
        memcpy(&v, b.data() + at, 4);
    return v;
}

void putDword(std::vector<BYTE>& b, DWORD v)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&v);
    b.insert(b.end(), p, p + 4);
}

// The same entry in the older layout, written here from its description:
// bytes that follow, flags, class id, 260 bytes of ANSI name, size, data.
std::vector<BYTE> olderBlob(DWORD flags, const CLSID& clsid, const char* name, const std::vector<BYTE>& data)
{
    // The name is copied without its terminator into 260 zero bytes, so it has to be shorter than
    // 260 characters to stay terminated.
    std::vector<BYTE> b;
    // Placeholder for the count, which is known once the rest has been appended.
    putDword(b, 0);
    putDword(b, flags);
    const BYTE* id = reinterpret_cast<const BYTE*>(&clsid);
    b.insert(b.end(), id, id + 16);
    std::vector<BYTE> text(260, 0);
    memcpy(text.data(), name, strlen(name));
    b.insert(b.end(), text.begin(), text.end());
    putDword(b, (DWORD)data.size());
    b.insert(b.end(), data.begin(), data.end());
    // The count leaves out its own 4 bytes. With 4 bytes of plug-in data the blob is 4 + 4 + 16 +
    // 260 + 4 + 4 = 292 bytes and the count is 288.
    DWORD follow = (DWORD)b.size() - 4;
    memcpy(b.data(), &follow, 4);
    return b;
}

// Gives each test a document with one audio track and, at the end, checks that no plug-in object
// is left alive. A test that fills an entry outside a chain has to clear it itself, or that last
// check fails.
class TrackChain : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        CoInitialize(nullptr);
        ASSERT_TRUE(filtersListed()) << "test filters not registered";
        PluginCatalogue_Reset();
        track = addTrack(YQMT_AUDIO);
        ASSERT_NE(track, nullptr);
    }
    void TearDown() override
    {
        // The base class goes first because the document's tracks still hold plug-ins; asked
        // before that, filtersIdle would report them as alive.
        AppDocument::TearDown();
        EXPECT_EQ(S_OK, filtersIdle()) << "a plug-in outlived its chain";
    }
    // Looks the record up again at each call, so after a move or a removal the index refers to the
    // new order.
    YQCHAINENTRY* entry(LONG i) { return TrackChain_GetEntryRecord(track, i); }

    YQTRACK* track = nullptr;
};

}  // namespace

TEST_F(TrackChain, ABlobRoundTripsInTheCurrentAndTheOlderFormat)
{
    ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, track, CLSID_TalunTestFloat));
    setGain(entry(0), 0.25f);
    // Set by hand so that the save has a bit to drop; the bypass bit set next is the one that has
    // to survive.
    entry(0)->fdwEntry |= YQFX_PREPARED;
    ASSERT_EQ(S_OK, TrackChain_SetBypass(track, 0, TRUE));

    std::vector<BYTE> current = blobOf(entry(0));
    const size_t n = strlen(kFloatName);
    // With n = 16 this is 38 + 32 + 4 = 74 bytes. The 38 are 32 bytes up to the name, 2 for its
    // terminator and 4 for the size dword.
    ASSERT_EQ(38 + 2 * n + 4, current.size()) << "header, name, size dword, the plug-in's 4 bytes";
    EXPECT_EQ(0u, dwordAt(current, 0));
    // Counts what follows the first two dwords, here 74 - 8 = 66. The leading zero sets this
    // layout apart from the older one, which starts with a count that is not zero.
    EXPECT_EQ(current.size() - 8, dwordAt(current, 4));
    EXPECT_EQ((DWORD)YQFX_BYPASSED, dwordAt(current, 8)) << "the prepared bit is not stored";
    EXPECT_EQ(0, memcmp(current.data() + 12, &CLSID_TalunTestFloat, 16));
    EXPECT_EQ(n, dwordAt(current, 28));
    std::wstring stored(reinterpret_cast<const wchar_t*>(current.data() + 32), n);
    EXPECT_EQ(std::wstring(L"Talun Test Float"), stored);
    // Or-ing the two bytes gives 0 only if both are 0, which is one wide terminator.
    EXPECT_EQ(0, current[32 + 2 * n] | current[33 + 2 * n]) << "terminated name";
    EXPECT_EQ(4u, dwordAt(current, 34 + 2 * n)) << "the plug-in's size";
    const std::vector<BYTE> data(current.begin() + 38 + 2 * n, current.end());
    // The prepared bit goes into the older blob on purpose: the flags expected after loading hold
    // the bypass bit alone, so the loader has to mask it too.
    const std::vector<BYTE> older = olderBlob(YQFX_BYPASSED | YQFX_PREPARED, CLSID_TalunTestFloat, kFloatName, data);

    struct Case {
        const char* what;
        const std::vector<BYTE>* blob;
    } cases[] = {{"current", &current}, {"older", &older}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YQCHAINENTRY loaded{};
        char name[64];
        // Filled with a character other than zero, so the string comparison below can succeed only
        // if LoadEntry writes the terminator itself.
        memset(name, 'x', sizeof(name));
        // With FALSE as the last argument LoadEntry creates a new plug-in for the entry; the reuse
        // test passes TRUE and keeps the one that is there.
        ASSERT_EQ(S_OK, TrackChain_LoadEntry(&loaded, c.blob->data(), (DWORD)c.blob->size(), name, sizeof(name),
                                             FALSE));
        EXPECT_STREQ(kFloatName, name);
        EXPECT_TRUE(IsEqualCLSID(CLSID_TalunTestFloat, loaded.clsid));
        EXPECT_EQ((DWORD)YQFX_BYPASSED, loaded.fdwEntry);
        ASSERT_NE(loaded.pProcess, nullptr);
        EXPECT_NE(loaded.pProcess, entry(0)->pProcess) << "a plug-in of its own";
        EXPECT_FLOAT_EQ(0.25f, gainValue(&loaded));
        // Saved again, the loaded entry gives the same bytes.
        EXPECT_EQ(current, blobOf(&loaded));
        // This entry belongs to no chain, so the end of the document would not release its
        // plug-in. Without this call the check in TearDown fails.
        TrackChain_ClearEntry(&loaded);
    }
}

TEST_F(TrackChain, ReuseGivesTheStateToTheEntrysOwnPlugin)
{
    ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, track, CLSID_TalunTestFloat));
    setGain(entry(0), 0.5f);
    std::vector<BYTE> half = blobOf(entry(0));
    // Moves the gain away from the saved 0.5, so a load that leaves the plug-in untouched shows up
    // as 2.0.
    setGain(entry(0), 2.0f);
    IYqFloatProcess* before = entry(0)->pProcess;
    // Room for 7 characters and the terminator, which cuts the 16-character name to "Talun T".
    char name[8];
    ASSERT_EQ(S_OK, TrackChain_LoadEntry(entry(0), half.data(), (DWORD)half.size(), name, sizeof(name), TRUE));
    EXPECT_EQ(before, entry(0)->pProcess);
    EXPECT_FLOAT_EQ(0.5f, gainValue(entry(0)));
    EXPECT_STREQ("Talun T", name) << "cut to the buffer and terminated";

    // A blob of another class is not loaded into the entry's plug-in.
    std::vector<BYTE> other = half;
    // Offset 12 is the first byte of the class id. Sizes and name stay valid, so the class is the
    // one thing that can cause the refusal.
    other[12] ^= 0xFF;
    EXPECT_EQ(YQ_E_READ, TrackChain_LoadEntry(entry(0), other.data(), (DWORD)other.size(), name, sizeof(name),
                                                    TRUE));
    EXPECT_EQ(before, entry(0)->pProcess);
}

TEST_F(TrackChain, AFullChainRefusesEveryInsertAndKeepsNothing)
{
    for (int i = 0; i < YQ_CHAIN_MAX; ++i)
        ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, track, CLSID_TalunTestFloat)) << i;
    EXPECT_FALSE(TrackChain_HasRoom(track));
    // Both ways in are tried, at the end and in the middle, since an insert at index 3 also needs
    // a free slot.
    EXPECT_EQ(YQ_E_CHAINFULL, TrackChain_InsertPlugin(doc, track, CLSID_TalunTestFloat));
    EXPECT_EQ(YQ_E_CHAINFULL, TrackChain_InsertPluginAt(doc, track, CLSID_TalunTestFloat, 3));

    IUnknown* object = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TalunTestFloat, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(&object)));
    // Release returns the new count, so an AddRef and Release pair reads it without changing it.
    // The same pair after the refused append must give the same number; a reference kept by the
    // chain would make it one higher.
    object->AddRef();
    const ULONG refs = object->Release();
    EXPECT_EQ(YQ_E_CHAINFULL, TrackChain_AppendPlugin(doc, track, object, CLSID_TalunTestFloat, FALSE));
    object->AddRef();
    EXPECT_EQ(refs, object->Release()) << "the refused object keeps no reference of the chain";
    // Drops the reference from CoCreateInstance, which stayed with the test because the append was
    // refused.
    object->Release();

    // An entry that LoadEntry filled is released when the chain is full.
    std::vector<BYTE> blob = blobOf(entry(0));
    YQCHAINENTRY loaded{};
    ASSERT_EQ(S_OK, TrackChain_LoadEntry(&loaded, blob.data(), (DWORD)blob.size(), nullptr, 0, FALSE));
    // AppendEntry takes the entry over even when it fails: it releases the plug-in and clears
    // pProcess, so no TrackChain_ClearEntry follows here.
    EXPECT_EQ(YQ_E_CHAINFULL, TrackChain_AppendEntry(doc, track, &loaded));
    EXPECT_EQ(nullptr, loaded.pProcess);

    EXPECT_EQ(YQ_CHAIN_MAX, TrackChain_GetCount(track));
    // The raw resource text is compared, with its %s not yet filled in.
    char text[256] = "";
    YqLoadString(App_GetLanguage(), IDS_CHAIN_FULL, text, sizeof(text));
    EXPECT_STREQ("Plug-in: '%s' failed to load because the track can take no more plug-ins.", text);
    EXPECT_EQ(S_OK, TrackChain_FreeChain(track));
    EXPECT_EQ(1, TrackChain_FreeChain(track)) << "no chain any more";
    // Asked while the document is still open, so it is TrackChain_FreeChain that has to have
    // released the plug-ins and not the teardown.
    EXPECT_EQ(S_OK, filtersIdle()) << "32 plug-ins released with the chain";
}

TEST_F(TrackChain, OnlyClassesTheCatalogueListsAreCreated)
{
    // Registered for COM but not as an audio plug-in: not listed.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, TrackChain_InsertPlugin(doc, track, CLSID_TalunTestUnlisted));
    // A class id that is not registered at all gets the same error as the registered but unlisted
    // one above.
    const CLSID unknown = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(REGDB_E_CLASSNOTREG, TrackChain_InsertPluginAt(doc, track, unknown, 0));
    EXPECT_EQ(0, TrackChain_GetCount(track));
    // Checked before the next insert creates a plug-in, so an object made and left behind by the
    // refused calls would show.
    EXPECT_EQ(S_OK, filtersIdle());

    // A blob naming an unlisted class makes nothing either.
    ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, track, CLSID_TalunTestFloat));
    std::vector<BYTE> blob = blobOf(entry(0));
    // Replaces the 16 bytes of the class id and nothing else. The blob stays well formed, and the
    // result is the catalogue's refusal instead of YQ_E_READ.
    memcpy(blob.data() + 12, &CLSID_TalunTestUnlisted, 16);
    YQCHAINENTRY loaded{};
    EXPECT_EQ(REGDB_E_CLASSNOTREG, TrackChain_LoadEntry(&loaded, blob.data(), (DWORD)blob.size(), nullptr, 0, FALSE));
    EXPECT_EQ(nullptr, loaded.pProcess);
}

TEST_F(TrackChain, MovesBypassAndLookups)
{
    // The plug-ins are all of one class, so a different gain marks each entry and shows where it
    // went. These values are exact in binary.
    const float gains[] = {0.125f, 0.25f, 0.5f};
    for (float g : gains) {
        ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, track, CLSID_TalunTestFloat));
        // InsertPlugin appends, so the new entry is the last one.
        setGain(entry(TrackChain_GetCount(track) - 1), g);
    }
    ASSERT_EQ(S_OK, TrackChain_InsertPluginAt(doc, track, CLSID_TalunTestFloat, 0));
    setGain(entry(0), 4.0f);  // 4, 0.125, 0.25, 0.5

    // TRUE means towards index 0. The two ends are refused here, and MoveEntry then returns 1 and
    // leaves the order alone.
    EXPECT_FALSE(TrackChain_CanMoveEntry(track, 0, TRUE));
    EXPECT_FALSE(TrackChain_CanMoveEntry(track, 3, FALSE));
    EXPECT_EQ(1, TrackChain_MoveEntry(track, 0, TRUE)) << "the first entry does not move up";
    EXPECT_EQ(1, TrackChain_MoveEntry(track, 3, FALSE)) << "the last entry does not move down";
    EXPECT_EQ(S_OK, TrackChain_MoveEntry(track, 1, TRUE));   // 0.125, 4, 0.25, 0.5
    // Takes the entry at 3 out and puts it at 0; the ones between shift down by one place and keep
    // their order.
    EXPECT_EQ(S_OK, TrackChain_MoveRange(track, 3, 0));      // 0.5, 0.125, 4, 0.25
    const float order[] = {0.5f, 0.125f, 4.0f, 0.25f};
    for (LONG i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(order[i], gainValue(entry(i))) << i;

    // GetEntry returns a counted reference that the caller releases, unlike the plain record
    // pointer from entry().
    IUnknown* filter = TrackChain_GetEntry(track, 2);
    ASSERT_NE(filter, nullptr);
    IBaseFilter* base = nullptr;
    EXPECT_EQ(S_OK, filter->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&base)));
    if (base)
        base->Release();
    filter->Release();
    EXPECT_EQ(nullptr, TrackChain_GetEntry(track, 4));
    EXPECT_EQ(nullptr, TrackChain_GetEntry(track, -1));

    // GetBypass also hands back the index of the last entry: 3 for a chain of four.
    LONG last = 0;
    // The chain counts as active as long as some entry is not bypassed, so the answer turns to
    // FALSE once the loop below has reached all four.
    EXPECT_TRUE(TrackChain_IsActive(track));
    for (LONG i = 0; i < 4; ++i)
        TrackChain_SetBypass(track, i, TRUE);
    EXPECT_TRUE(TrackChain_GetBypass(track, 1, &last));
    EXPECT_EQ(3, last);
    EXPECT_FALSE(TrackChain_GetBypass(track, 9, &last));
    EXPECT_FALSE(TrackChain_IsActive(track)) << "every entry bypassed";
    EXPECT_EQ(1, TrackChain_SetBypass(track, 9, FALSE));

    // Index 4 is one past the end of four entries, so nothing is removed. Removing index 0 then
    // takes out the 0.5 and moves 0.125 to the front.
    EXPECT_EQ(1, TrackChain_RemoveEntry(doc, track, 4));
    EXPECT_EQ(S_OK, TrackChain_RemoveEntry(doc, track, 0));
    EXPECT_EQ(3, TrackChain_GetCount(track));
    EXPECT_FLOAT_EQ(0.125f, gainValue(entry(0)));
}

TEST_F(TrackChain, DamagedBlobsAreRefusedWithoutHarm)
{
    ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, track, CLSID_TalunTestFloat));
    const std::vector<BYTE> good = blobOf(entry(0));
    const size_t n = strlen(kFloatName);
    std::vector<BYTE> data(good.begin() + 38 + 2 * n, good.end());
    const std::vector<BYTE> older = olderBlob(0, CLSID_TalunTestFloat, kFloatName, data);

    // Both helpers take the blob by value, so good and older stay intact for the other cases. The
    // offset has to leave room for 4 bytes.
    auto with = [](std::vector<BYTE> b, size_t at, DWORD v) {
        memcpy(b.data() + at, &v, 4);
        return b;
    };
    auto cut = [](std::vector<BYTE> b, size_t size) {
        b.resize(size);
        return b;
    };
    // With good at 74 bytes, 66 follow the header, so announcing 74 is 8 too many. 0xFFFFFFF9 + 8
    // wraps to 1 in 32 bits and would pass a check that adds first. A name of 18 characters would
    // still leave the size dword ending at 74; 19 pushes its end to 76. The older blob cut to 100
    // bytes announces a matching 96, so only a check against its 288 bytes of fixed fields can
    // refuse it.
    struct Case {
        const char* what;
        std::vector<BYTE> blob;
    } cases[] = {
        {"empty", {}},
        {"three bytes", cut(good, 3)},
        {"header only", cut(good, 8)},
        {"cut inside the name", cut(good, 40)},
        {"more bytes announced than given", with(good, 4, (DWORD)good.size())},
        {"announced size wraps", with(good, 4, 0xFFFFFFF9u)},
        {"name longer than the blob", with(good, 28, 0x7FFFFFFFu)},
        {"name one character too long", with(good, 28, (DWORD)(n + 3))},
        {"older: cut before the data", cut(older, 200)},
        {"older: more bytes announced than given", with(older, 0, (DWORD)older.size())},
        {"older: too short to hold its fields", with(cut(older, 100), 0, 96)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YQCHAINENTRY e{};
        char name[32] = "unchanged";
        EXPECT_EQ(YQ_E_READ, TrackChain_LoadEntry(&e, c.blob.data(), (DWORD)c.blob.size(), name, sizeof(name),
                                                        FALSE));
        EXPECT_EQ(nullptr, e.pProcess);
        // The buffer must still hold a terminated string after a refusal; whether its text changed
        // is left open.
        EXPECT_EQ(0, memchr(name, 0, sizeof(name)) == nullptr);
    }

    // A state the plug-in does not take: the entry keeps its plug-in.
    std::vector<BYTE> refused = good;
    // Written over the last 4 bytes, which are the plug-in's own data, so the blob itself is still
    // sound and the refusal comes from the plug-in.
    const float tooLoud = 100.0f;
    memcpy(refused.data() + refused.size() - 4, &tooLoud, 4);
    YQCHAINENTRY e{};
    EXPECT_EQ(YQ_S_PLUGINNOSTATE, TrackChain_LoadEntry(&e, refused.data(), (DWORD)refused.size(), nullptr, 0, FALSE));
    EXPECT_NE(nullptr, e.pProcess);
    EXPECT_FLOAT_EQ(1.0f, gainValue(&e)) << "the plug-in's own default";
    // The result is not an error and the entry does hold a plug-in, so it has to be cleared before
    // e is used again.
    TrackChain_ClearEntry(&e);
    // No data at all is refused by the plug-in the same way.
    std::vector<BYTE> noData = with(cut(good, good.size() - 4), 4, (DWORD)(good.size() - 12));
    // The blob is now 70 bytes and announces 62, which agree. The missing data therefore does not
    // count as a damaged blob, and the entry again gets a plug-in.
    EXPECT_EQ(YQ_S_PLUGINNOSTATE, TrackChain_LoadEntry(&e, noData.data(), (DWORD)noData.size(), nullptr, 0, FALSE));
    TrackChain_ClearEntry(&e);
}

// The "Insert Effect" preferences are texts of 40 characters holding a class
// id in braces, as the settings store keeps them.
TEST_F(TrackChain, NewAudioTracksTakeTheInsertEffectPreferences)
{
    // The stored size includes the terminator, hence the + 1.
    auto text = [](LONG setting, const std::string& value) {
        appdoubles::setPref(setting, value.c_str(), (DWORD)value.size() + 1);
    };
    const std::string testFloat = "{6B1E2F10-4C1D-4E8A-9A11-3D52701A1002}";
    text(10135, testFloat);
    text(10136, "{00000000-0000-0000-0000-000000000000}");
    text(10137, "{6b1e2f10-4c1d-4e8a-9a11-3d52701a1003}");  // the unlisted test class
    text(10138, "{6b1e2f10-4c1d-4e8a-9a11-3d52701a1002}");  // lower case names the same class
    // Of the four settings the first and the last name the listed class. Both are inserted, so the
    // same plug-in may stand in a chain twice.
    YQTRACK* t = addTrack(YQMT_AUDIO);
    EXPECT_EQ(2, TrackChain_GetCount(t)) << "the null id and the unlisted class are left out";

    // Texts that are no class id name no plug-in, and nothing else goes wrong.
    const char* const refused[] = {"", "6B1E2F10-4C1D-4E8A-9A11-3D52701A1002", "{6B1E2F10-4C1D-4E8A-9A11-3D52701A100}",
                                   "{6B1E2F10-4C1D-4E8A-9A11-3D52701A1002", "{6B1E2F10_4C1D-4E8A-9A11-3D52701A1002}",
                                   "{6B1E2F10-4C1D-4E8A-9A11-3D52701A10G2}", "{6B1E2F10-4C1D-4E8A-9A11-3D52701A1002}x"};
    // In order: empty, no braces, one digit short, no closing brace, an underscore for a dash, a G
    // among the hex digits, and a character after the brace.
    for (const char* bad : refused) {
        SCOPED_TRACE(bad);
        appdoubles::clearPrefs();
        text(10135, bad);
        // The good text comes after the bad one, so a count of 1 shows both that the bad one is
        // refused and that it does not stop the later setting.
        text(10136, testFloat);
        EXPECT_EQ(1, TrackChain_GetCount(addTrack(YQMT_AUDIO))) << "only the well-formed setting";
    }
    // The sixteen bytes of a binary class id are no text of the setting.
    appdoubles::clearPrefs();
    appdoubles::setPref(10135, CLSID_TalunTestFloat);
    EXPECT_EQ(0, TrackChain_GetCount(addTrack(YQMT_AUDIO)));
    appdoubles::clearPrefs();
    YQTRACK* plain = addTrack(YQMT_AUDIO);
    EXPECT_EQ(0, TrackChain_GetCount(plain));
    // The document's end releases the plug-ins of its tracks (TearDown checks).
}
