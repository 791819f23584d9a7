// Tests of the audio plug-in list and its registry cache: rebuilt by the
// RunDLL32 child, read back with bounded values, rebuilt when damaged or
// when the checksums no longer match, renamed and ignored entries; and the
// driver-class enumerator.
#include <gtest/gtest.h>
#include <string>

#include "pluginhost_fixture.h"

using namespace pluginhost;

namespace {

// Runs the plug-in list against the real registry: a test deletes or edits the cache key under
// HKEY_LOCAL_MACHINE, builds a List, then checks the nodes it returns or the subkeys left behind.
// A cache entry is a subkey named by a class id, while the checksum removed below is a value of
// the key itself. The cache outlives a test, so the plug-in tests delete or warm it first. The
// driver-class test is independent and works on its own key under HKEY_CURRENT_USER.
const char kCache[] = "Software\\Halvorn Ostrel\\DXCache";
const char kGain16Key[] = "{6B1E2F10-4C1D-4E8A-9A11-3D52701A1001}";

bool cacheHas(const char* sub)
{
    HKEY k = nullptr;
    std::string path = std::string(kCache) + "\\" + sub;
    bool ok = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS;
    if (k)
        RegCloseKey(k);
    return ok;
}

// Stores the name as the default value of the subkey. A null flags pointer leaves "Flags" missing,
// which is a different case from a stored zero.
void writeEntry(const char* sub, const char* name, const DWORD* flags)
{
    HKEY k = nullptr;
    std::string path = std::string(kCache) + "\\" + sub;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
    RegSetValueExA(k, nullptr, 0, REG_SZ, (const BYTE*)name, (DWORD)strlen(name) + 1);
    if (flags)
        RegSetValueExA(k, "Flags", 0, REG_DWORD, (const BYTE*)flags, 4);
    RegCloseKey(k);
}

// Owns the nodes for one scope: the destructor frees the whole chain, so a node from find() must
// not be used after its List is gone.
struct List {
    int count = 0;
    tPLUGINNODE* head;
    explicit List(DWORD flags) { head = YqPlugIn_CreateList(&count, flags); }
    ~List() { YqPlugIn_FreeList(head); }
    tPLUGINNODE* find(const CLSID& id) const { return YqPlugIn_FindNode(head, &id); }
};

}  // namespace

TEST(PluginList, TheChildRebuildsAMissingCache)
{
    NEED_TEST_FILTERS();
    YqRegDeleteKey(HKEY_LOCAL_MACHINE, kCache);
    List list(YQPLUGIN_DIRECTX);
    ASSERT_TRUE(list.find(CLSID_TalunTestGain16));
    tPLUGINNODE* f = list.find(CLSID_TalunTestFloat);
    ASSERT_TRUE(f);
    // The ASSERT on f has to come first, because a failed EXPECT would go on to dereference null
    // here.
    EXPECT_EQ(4, f->kind);
    EXPECT_EQ(3u, f->flags & 3u);
    EXPECT_FALSE(list.find(CLSID_TalunTestUnlisted)) << "registered for COM, not as a filter";
    EXPECT_TRUE(cacheHas(kGain16Key)) << "the child wrote the cache";
    int n = 0;
    // Walks the chain to its null end, so the sort order, the flags and the reported count are all
    // checked against the actual nodes. Equal names may be neighbours.
    for (tPLUGINNODE* p = list.head; p; p = p->next) {
        EXPECT_EQ(0u, p->flags & YQPLUGIN_IGNORED);
        if (p->next) {
            EXPECT_LE(lstrcmpiA(p->name, p->next->name), 0) << "sorted by name";
        }
        ++n;
    }
    EXPECT_EQ(list.count, n);
}

// The warm list must come first: it leaves checksums that match, so the entries planted afterwards
// are read as part of a valid cache.
TEST(PluginList, ADamagedCacheIsReadSafelyAndRebuilt)
{
    NEED_TEST_FILTERS();
    { List warm(YQPLUGIN_DIRECTX); }
    // Entries a damaged cache may hold: no flags, flags without bits 0 and 1,
    // a name far too long, a key that is no class id.
    DWORD noBits = 0x80;
    writeEntry("{6B1E2F10-4C1D-4E8A-9A11-3D52701A1040}", "No flags", nullptr);
    // 0x80 has bits 0 and 1 clear, so this entry must be left out of the list, while the one
    // without flags is read as 3.
    writeEntry("{6B1E2F10-4C1D-4E8A-9A11-3D52701A1041}", "Dropped", &noBits);
    writeEntry("{6B1E2F10-4C1D-4E8A-9A11-3D52701A1042}", std::string(500, 'x').c_str(), nullptr);
    writeEntry("not a class id", "Junk", nullptr);
    {
        List read(YQPLUGIN_DIRECTX | YQPLUGIN_INPROCESS);
        // The binary form of the planted key ending in 1040: the last eight bytes of the text
        // become Data4, so 0x40 is its final byte.
        const CLSID noFlags = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x10, 0x40}};
        const CLSID dropped = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x10, 0x41}};
        tPLUGINNODE* p = read.find(noFlags);
        ASSERT_TRUE(p) << "read while the checksums still match";
        EXPECT_EQ(3u, p->flags);
        EXPECT_FALSE(read.find(dropped));
    }
    // Without the partner checksum the cache is stale: the next list rescans.
    HKEY k = nullptr;
    // KEY_WRITE includes the right to set values, which deleting a value needs as well.
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCache, 0, KEY_WRITE, &k);
    RegDeleteValueA(k, "CheckSumAM1Track");
    RegCloseKey(k);
    // Building this list is what triggers the rescan, so it must precede the two cacheHas checks.
    List fresh(YQPLUGIN_DIRECTX);
    EXPECT_TRUE(fresh.find(CLSID_TalunTestGain16));
    EXPECT_FALSE(cacheHas("{6B1E2F10-4C1D-4E8A-9A11-3D52701A1040}")) << "the rebuilt cache holds only real plug-ins";
    EXPECT_FALSE(cacheHas("not a class id"));
}

TEST(PluginList, RenameAndIgnoreWriteTheCache)
{
    NEED_TEST_FILTERS();
    { List warm(YQPLUGIN_DIRECTX); }
    std::string longName(100, 'n');
    ASSERT_EQ(S_OK, YqPlugIn_Rename(YQPLUGIN_DIRECTX, &CLSID_TalunTestGain16, longName.c_str()));
    {
        List renamed(YQPLUGIN_DIRECTX);
        tPLUGINNODE* p = renamed.find(CLSID_TalunTestGain16);
        ASSERT_TRUE(p);
        // 100 characters go in and 63 come back, which with the terminator makes 64 bytes.
        EXPECT_EQ(std::string(63, 'n'), p->name);
    }
    // Differs from the registered test classes in its last byte, so Rename finds no plug-in to
    // change.
    const CLSID unknown = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x10, 0x97}};
    EXPECT_EQ(E_INVALIDARG, YqPlugIn_Rename(YQPLUGIN_DIRECTX, &unknown, "x"));
    ASSERT_EQ(S_OK, YqPlugIn_Ignore(YQPLUGIN_DIRECTX, &CLSID_TalunTestFloat, TRUE));
    {
        List hidden(YQPLUGIN_DIRECTX);
        EXPECT_FALSE(hidden.find(CLSID_TalunTestFloat));
    }
    // A rescan of an emptied cache lists every plug-in again under its own name.
    YqRegDeleteKey(HKEY_LOCAL_MACHINE, kCache);
    // The new name and the ignore mark live in the cache, so deleting it also undoes both for
    // whatever test runs next.
    List again(YQPLUGIN_DIRECTX);
    tPLUGINNODE* p = again.find(CLSID_TalunTestGain16);
    ASSERT_TRUE(p);
    EXPECT_STREQ("Talun Test Gain 16", p->name);
    EXPECT_TRUE(again.find(CLSID_TalunTestFloat));
}

// The Windows half of interop/pluginlist_test.py: the cache rebuilt by the child.
TEST(DISABLED_PluginListChild, RebuildsTheCache)
{
    // The DISABLED_ prefix keeps gtest from running this unless disabled tests are asked for.
    // Missing test filters are a failure here.
    ASSERT_TRUE(testFiltersReady());
    YqRegDeleteKey(HKEY_LOCAL_MACHINE, kCache);
    List list(YQPLUGIN_DIRECTX);
    EXPECT_TRUE(list.find(CLSID_TalunTestGain16));
}

TEST(DriverClasses, EnumeratesTheRegisteredClassesOfAKind)
{
    const char root[] = "Software\\Halvorn Ostrel\\Drivers";
    // Entries left by an earlier run would change the counts below.
    RegDeleteTreeA(HKEY_CURRENT_USER, root);
    struct Entry {
        const char* id;
        // Types 1 and 5 share bit 0 and are the two expected for audio; 2 lacks it. Type 7 has it
        // too, so only its malformed id keeps that entry out.
        DWORD type;
    } entries[] = {{"{6B1E2F10-4C1D-4E8A-9A11-3D52701A1050}", 1},
                   {"{6B1E2F10-4C1D-4E8A-9A11-3D52701A1051}", 2},
                   {"{6B1E2F10-4C1D-4E8A-9A11-3D52701A1052}", 5},
                   {"not an id", 7}};
    for (const Entry& e : entries) {
        HKEY k = nullptr;
        std::string path = std::string(root) + "\\" + e.id;
        RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
        RegSetValueExA(k, "Type", 0, REG_DWORD, (const BYTE*)&e.type, 4);
        RegCloseKey(k);
    }
    IYqEnumDriverClasses* list = nullptr;
    ASSERT_EQ(S_OK, DriverClassList_Init(&list));
    CLSID id;
    // Starts at 9 so that the zero expected below must have been written by Next.
    ULONG fetched = 9;
    EXPECT_EQ(S_FALSE, list->Next(1, &id, &fetched)) << "an empty list";
    EXPECT_EQ(0u, fetched);
    EXPECT_EQ(2u, DriverClassList_Load(list, YQDRIVER_AUDIO));
    int seen = 0;
    while (list->Next(1, &id, &fetched) == S_OK) {
        EXPECT_EQ(1u, fetched);
        // The last id byte tells the entries apart: 0x51, the type 2 entry, must not appear.
        EXPECT_TRUE(id.Data4[7] == 0x50 || id.Data4[7] == 0x52);
        ++seen;
    }
    EXPECT_EQ(2, seen);
    ASSERT_EQ(S_OK, list->Reset());
    // A null fetched pointer is allowed when a single element is asked for.
    EXPECT_EQ(S_OK, list->Next(1, &id, nullptr)) << "the first again after Reset";
    EXPECT_EQ(E_NOTIMPL, list->Skip(1));
    IYqEnumDriverClasses* clone = nullptr;
    EXPECT_EQ(E_NOTIMPL, list->Clone(&clone));
    // A non-null start value shows that a refused QueryInterface clears the pointer.
    IUnknown* other = (IUnknown*)1;
    EXPECT_EQ(E_NOINTERFACE, list->QueryInterface(IID_IStream, (void**)&other));
    EXPECT_EQ(nullptr, other);
    // Loading again on the same object returns the matches of this call, not a total with the
    // audio ones.
    EXPECT_EQ(1u, DriverClassList_Load(list, YQDRIVER_MIDI));
    list->Release();
    RegDeleteTreeA(HKEY_CURRENT_USER, root);
}
