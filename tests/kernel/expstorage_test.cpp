// The explorer's file-system storage on a scratch tree under drive C: of
// the Wine prefix: listing, dates and types, new folders, renaming inside
// the folder only, comparing, columns, favourites; and the network levels
// through a fake enumeration table.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <map>
#include <string>
#include <vector>
#include "fakenet.h"
#include "scratchtree.h"
#include "talunk.h"

namespace {

// SetUp deletes this tree and makes it afresh, and TearDown deletes it again, so nothing worth
// keeping may be stored there. The tests also pass the folder's name as a literal "ex_storage" to
// list(), so the two have to change together.
const char kRoot[] = "C:\\ex_storage";

using scratchtree::exists;
using scratchtree::makeFile;
using scratchtree::removeTree;

// Makes an empty list of row pointers that owns its items. The caller has to destroy it, through
// drop() when the rows carry info records made by the storage.
HYQLIST rows()
{
    HYQLIST l = nullptr;
    YqList_CreateExZ(&l, sizeof(void*), 16, 16, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
    return l;
}

// The list stores pointers, not rows side by side, hence the double indirection. The index isn't
// checked and must lie in 0 to count - 1.
EXPROW* row(HYQLIST l, int i) { return reinterpret_cast<EXPROW**>(l->storage)[i]; }

// Gives column n, counted from 0, of the tab-separated display text. For "a\tb\tc" and n = 1 the
// loop cuts "a\t", and the text up to the next tab is "b". A row with too few columns gives an
// empty string.
std::string col(const EXPROW* r, int n)
{
    std::string s = EXPROW_DISPLAY(r);
    for (; n > 0; --n) {
        const size_t t = s.find('\t');
        if (t == std::string::npos)
            return "";
        s.erase(0, t + 1);
    }
    // In the last column find() returns npos, and substr(0, npos) then keeps the whole rest.
    return s.substr(0, s.find('\t'));
}

// A list of one parent row whose info record is the caller's (taken back
// before the list goes: row(list, 0)->info = nullptr).
HYQLIST parentRow(EXPROWINFO* info, DWORD flags)
{
    HYQLIST parent = rows();
    EXPROW r{};
    r.flags = flags;
    r.cbFirst = 2;
    YqList_AllocAndInsertItem(parent, &r, sizeof(r), 0, nullptr);
    // Set on the row inside the list, since r is just the local template it was inserted from.
    row(parent, 0)->info = info;
    return parent;
}

// Frees every row's info record and the list.
void drop(IExpStorage* s, HYQLIST l)
{
    // The info records are freed by the storage, so this has to run before the list is destroyed
    // and while the storage is still alive. The index rises on each pass, which relies on
    // EXPMSG_FREEROW leaving the row in the list. A null list is accepted and does nothing.
    for (int i = 0; l && i < l->count; ++i) {
        EXPMSG m{};
        m.code = EXPMSG_FREEROW;
        m.list = l;
        m.index = i;
        s->ProcessMessage(&m);
    }
    if (l)
        YqList_Destroy(l);
}

// A storage with its first reference and a parent list holding one drive
// row (kind 7), the parent of the scratch folder's listings.
struct ExplorerStorage : ::testing::Test {
    // A failed ASSERT here skips the test body, but TearDown still runs, so it has to cope with a
    // half-finished setup.
    void SetUp() override
    {
        // A tree left behind by an aborted run would make CreateDirectoryA fail.
        removeTree(kRoot);
        ASSERT_TRUE(CreateDirectoryA(kRoot, nullptr));
        storage = GetCExpStorageFS(nullptr, 0);
        ASSERT_NE(storage, nullptr);
        // A new storage has a count of 0, so this reference is the one TearDown gives back.
        storage->AddRef();
        // The Desktop listing sets the names the paths use.
        HYQLIST top = rows();
        EXPMSG m{};
        // With no parent list set, the message lists the level above the root. The list that
        // receives the rows travels as a pointer in value.
        m.code = EXPMSG_ENUMCHILDREN;
        m.value = reinterpret_cast<LONG_PTR>(top);
        m.text = const_cast<LPSTR>("");
        ASSERT_EQ(storage->ProcessMessage(&m), 0);
        HYQLIST desk = rows();
        EXPMSG d{};
        d.code = EXPMSG_ENUMCHILDREN;
        // A parent is named by its list and row index, so top has to stay alive until this call is
        // done.
        d.list = top;
        d.index = 0;
        d.value = reinterpret_cast<LONG_PTR>(desk);
        d.text = const_cast<LPSTR>("Desktop");
        ASSERT_EQ(storage->ProcessMessage(&d), 0);
        drop(storage, desk);
        drop(storage, top);
        char computer[MAX_PATH] = "";
        EXPMSG c{};
        c.code = EXPMSG_GETMYCOMPUTERPATH;
        // The path comes back in the buffer text2 points to. It starts empty, so computerPath is
        // empty if nothing is written.
        c.text2 = computer;
        storage->ProcessMessage(&c);
        computerPath = computer;
    }
    void TearDown() override
    {
        // The pointer is null when SetUp stopped before creating the storage. A count other than 0
        // after Release means that a test left a reference behind or released one too many.
        if (storage) {
            EXPECT_EQ(storage->Release(), 0u);
        }
        removeTree(kRoot);
    }
    // Lists the folder at a tree path below My Computer ("C:\ex_storage").
    HYQLIST list(const std::string& below, HRESULT* result = nullptr)
    {
        // This record lives on the stack and is only lent to the parent row. The returned list
        // belongs to the caller, who has to drop() it, even when the listing failed.
        EXPROWINFO info{EXPKIND_FSENTRY, 0, 0, 0};
        HYQLIST parent = parentRow(&info, 0x10010);
        HYQLIST out = rows();
        // For "ex_storage" this gives the My Computer path followed by "\C:\ex_storage". The
        // string is a named local because m.text points into it during the call.
        const std::string tp = computerPath + "\\C:\\" + below;
        EXPMSG m{};
        m.code = EXPMSG_ENUMCHILDREN;
        m.list = parent;
        m.index = 0;
        m.value = reinterpret_cast<LONG_PTR>(out);
        m.text = const_cast<LPSTR>(tp.c_str());
        const HRESULT hr = storage->ProcessMessage(&m);
        if (result)
            *result = hr;
        // Detaches the stack record, so that destroying the list can't touch it.
        row(parent, 0)->info = nullptr;
        YqList_Destroy(parent);
        return out;
    }
    // Compares the row's whole stored text, with case, and returns -1 when no row matches.
    int find(HYQLIST l, const std::string& name)
    {
        for (int i = 0; i < l->count; ++i)
            if (row(l, i)->texts == name)
                return i;
        return -1;
    }
    IExpStorage* storage = nullptr;
    std::string computerPath;
};

}  // namespace

TEST(ExplorerStorageObject, OnlyItsOwnInterfaceAndACountStartingAtZero)
{
    IExpStorage* s = GetCExpStorageFS(nullptr, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->AddRef(), 1u) << "a new storage has a count of 0";
    // A non-null start value, so the null check below proves that a refused query clears the
    // pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(s->QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(s->QueryInterface(IID_IExpStorage, &out), S_OK);
    EXPECT_EQ(out, s);
    // The successful query added a second reference, so this Release leaves 1 and the last one in
    // the test gives 0.
    EXPECT_EQ(s->Release(), 1u);
    // Above the root: one Desktop row at index 0, the index field left alone.
    HYQLIST top = rows();
    EXPMSG m{};
    m.code = EXPMSG_ENUMCHILDREN;
    // Listing can write a column set number into index, as the network test sees with 2. The 77
    // would reveal such a write here.
    m.index = 77;
    m.value = reinterpret_cast<LONG_PTR>(top);
    EXPECT_EQ(s->ProcessMessage(&m), 0);
    ASSERT_EQ(top->count, 1);
    EXPECT_STREQ(row(top, 0)->texts, "Desktop");
    EXPECT_EQ(row(top, 0)->info->kind, (DWORD)EXPKIND_DESKTOP);
    EXPECT_EQ(m.index, 77);
    drop(s, top);
    // Unhandled messages and the column sets.
    EXPMSG u{};
    u.code = 0x40B;
    EXPECT_EQ(s->ProcessMessage(&u), EXPERR_NOTIMPL);
    char untouched[] = "keep";
    EXPMSG c{};
    c.code = EXPMSG_GETCOLUMNS;
    // There is no column set for index 3, yet the call succeeds. EXPECT_EQ on char pointers
    // compares addresses, so the check below is that text2 still points to the same buffer.
    c.index = 3;
    c.text2 = untouched;
    EXPECT_EQ(s->ProcessMessage(&c), 0);
    EXPECT_EQ(c.text2, untouched);
    c.index = 0;
    EXPECT_EQ(s->ProcessMessage(&c), 0);
    EXPECT_STREQ(c.text2, "\rName\tSize\t\rType\t\rModified");
    c.index = 2;
    s->ProcessMessage(&c);
    EXPECT_STREQ(c.text2, "\rName\t\rComment");
    EXPECT_EQ(s->Release(), 0u);
}

TEST_F(ExplorerStorage, ListsFoldersBeforeFilesWithTypesDatesAndExpandButtons)
{
    const std::string r = kRoot;
    CreateDirectoryA((r + "\\Beta").c_str(), nullptr);
    CreateDirectoryA((r + "\\Alpha").c_str(), nullptr);
    // Alpha's only child is hidden and Beta stays empty, which separates "has any subfolder" from
    // "has a visible one" in the flag checks below.
    CreateDirectoryA((r + "\\Alpha\\hid").c_str(), nullptr);
    SetFileAttributesA((r + "\\Alpha\\hid").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    CreateDirectoryA((r + "\\Secret").c_str(), nullptr);
    SetFileAttributesA((r + "\\Secret").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    makeFile(r + "\\zz.wav", 2048);
    makeFile(r + "\\README");
    makeFile(r + "\\ghost.txt");
    SetFileAttributesA((r + "\\ghost.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    // Written at 12:30 and at 00:05 local time.
    struct When {
        const char* name;
        WORD hour, minute;
        const char* shown;
    } when[] = {{"noon.wav", 12, 30, "12:30 PM"}, {"night.wav", 0, 5, "12:05 AM"}, {"late.wav", 23, 59, "11:59 PM"}};
    for (const When& w : when) {
        const std::string p = r + "\\" + w.name;
        makeFile(p);
        // The fields are year, month, weekday, day, so this is 7 March 2024. The weekday of 0
        // doesn't matter, as SystemTimeToFileTime ignores it.
        SYSTEMTIME st{2024, 3, 0, 7, w.hour, w.minute, 0, 0};
        FILETIME local, utc;
        SystemTimeToFileTime(&st, &local);
        // File times are stored in UTC. Converting from local time first lets the expected text
        // hold in whatever time zone the test runs.
        LocalFileTimeToFileTime(&local, &utc);
        HANDLE h = CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        SetFileTime(h, nullptr, nullptr, &utc);
        CloseHandle(h);
    }
    HRESULT hr = -1;
    HYQLIST l = list("ex_storage", &hr);
    ASSERT_EQ(hr, 0);
    ASSERT_EQ(find(l, "Secret"), -1) << "hidden folders are left out";
    ASSERT_GE(find(l, "ghost.txt"), 0) << "hidden files are listed";
    // Beta was created before Alpha, so these indexes can't come from creation order.
    EXPECT_EQ(find(l, "Alpha"), 0);
    EXPECT_EQ(find(l, "Beta"), 1);
    const EXPROW* alpha = row(l, 0);
    EXPECT_EQ(alpha->flags & (EXPROW_CONTAINER | EXPROW_HASCHILDREN), (DWORD)(EXPROW_CONTAINER | EXPROW_HASCHILDREN))
        << "a folder with only a hidden folder still gets the expand button";
    EXPECT_FALSE(row(l, 1)->flags & EXPROW_HASCHILDREN);
    for (const When& w : when) {
        const int i = find(l, w.name);
        ASSERT_GE(i, 0) << w.name;
        // Columns follow set 0: name, size, type, modified. Month and day have no leading zero,
        // and hour 0 is shown as 12 AM.
        EXPECT_EQ(col(row(l, i), 3), std::string("3/7/2024 ") + w.shown) << w.name;
        EXPECT_EQ(row(l, i)->info->kind, (DWORD)EXPKIND_FSENTRY);
    }
    const EXPROW* readme = row(l, find(l, "README"));
    EXPECT_EQ(col(readme, 2), "File") << "no extension and no shell type";
    const EXPROW* zz = row(l, find(l, "zz.wav"));
    EXPECT_EQ(zz->info->size, 2048u);
    EXPECT_FALSE(col(zz, 2).empty());
    // Files follow the folders in name order.
    for (int i = 3; i + 1 < l->count; ++i)
        EXPECT_LT(CompareStringA(LOCALE_USER_DEFAULT, 0, col(row(l, i), 0).c_str(), -1, col(row(l, i + 1), 0).c_str(),
                                 -1),
                  CSTR_GREATER_THAN)
            << i;
    drop(storage, l);
    // list() returns a list even when the folder can't be opened, so it still has to be dropped.
    HYQLIST missing = list("ex_storage\\nothere", &hr);
    EXPECT_EQ(hr, 3) << "a folder that cannot be opened";
    drop(storage, missing);
}

TEST_F(ExplorerStorage, NewFoldersAreNumberedAndRenamesStayInTheirFolder)
{
    const std::string r = kRoot;
    HYQLIST l = list("ex_storage");
    EXPMSG m{};
    m.code = EXPMSG_NEWFOLDER;
    m.list = l;
    m.index = -1;
    // This is a plain file-system path, unlike the tree path that list() sends.
    m.text = const_cast<LPSTR>(kRoot);
    // Each pass depends on the folders made by the earlier ones: with "New Folder" and "New Folder
    // (1)" on disk, the next is "New Folder (2)". The new row is read at the end of the list.
    for (const char* want : {"New Folder", "New Folder (1)", "New Folder (2)"}) {
        ASSERT_EQ(storage->ProcessMessage(&m), 0) << want;
        EXPECT_STREQ(row(l, l->count - 1)->texts, want);
        EXPECT_EQ(row(l, l->count - 1)->flags, 0x10010u);
        EXPECT_TRUE(exists(r + "\\" + want)) << want;
    }
    drop(storage, l);

    makeFile(r + "\\Take.wav");
    makeFile(r + "\\keep.wav");
    // The folder has to exist, so that a rename to "sub\Take.wav" is refused for its name and not
    // because the target folder is missing.
    CreateDirectoryA((r + "\\sub").c_str(), nullptr);
    l = list("ex_storage");
    // A name with path characters (or one naming another folder) is refused.
    const char* refused[] = {"..\\Take.wav", "sub\\Take.wav", "a/b.wav", "x:y.wav", "what?.wav", "", ".."};
    for (const char* name : refused) {
        const int i = find(l, "Take.wav");
        ASSERT_GE(i, 0);
        // The bad name is joined to the folder as it stands: "" gives a path ending in a
        // backslash, and ".." names the parent folder.
        const std::string from = r + "\\Take.wav", to = r + "\\" + name;
        char newPath[MAX_PATH];
        lstrcpynA(newPath, to.c_str(), sizeof(newPath));
        EXPMSG rn{};
        rn.code = EXPMSG_RENAME;
        rn.list = l;
        rn.index = i;
        rn.text = const_cast<LPSTR>(from.c_str());
        rn.text2 = newPath;
        EXPECT_NE(storage->ProcessMessage(&rn), 0) << "renaming to '" << name << "'";
        EXPECT_TRUE(exists(from)) << name;
    }
    // A refused rename must not have moved the file either, so both places the path-like names
    // point to are checked. The second is outside the scratch tree.
    EXPECT_FALSE(exists(r + "\\sub\\Take.wav"));
    EXPECT_FALSE(exists(r + "\\..\\Take.wav"));
    // Without an extension the old one is kept.
    const int i = find(l, "Take.wav");
    const std::string from = r + "\\Take.wav";
    char to[MAX_PATH];
    lstrcpynA(to, (r + "\\Take2").c_str(), sizeof(to));
    EXPMSG rn{};
    rn.code = EXPMSG_RENAME;
    rn.list = l;
    rn.index = i;
    rn.text = const_cast<LPSTR>(from.c_str());
    rn.text2 = to;
    ASSERT_EQ(storage->ProcessMessage(&rn), 0);
    EXPECT_TRUE(exists(r + "\\Take2.wav"));
    EXPECT_FALSE(exists(from));
    // The rename changes the row in place, so i is still its index. The row is fetched again and
    // not kept as a pointer across the call.
    EXPECT_STREQ(row(l, i)->texts, "Take2.wav");
    EXPECT_EQ(row(l, i)->info->kind, (DWORD)EXPKIND_FSENTRY) << "the row keeps its info record";
    drop(storage, l);
}

TEST_F(ExplorerStorage, ComparesBySizeAndNameBothWays)
{
    const std::string r = kRoot;
    makeFile(r + "\\b.wav", 300);
    makeFile(r + "\\a.wav", 100);
    makeFile(r + "\\c.wav", 200);
    CreateDirectoryA((r + "\\dir").c_str(), nullptr);
    HYQLIST l = list("ex_storage");
    // The two rows travel as pointers in text and text2. The value field carries the sort key in
    // and the result out, and only its sign is compared.
    auto cmp = [&](const char* x, const char* y, int key) {
        EXPMSG m{};
        m.code = EXPMSG_COMPARE;
        m.text = reinterpret_cast<LPSTR>(row(l, find(l, x)));
        m.text2 = reinterpret_cast<LPSTR>(row(l, find(l, y)));
        m.value = key;
        EXPECT_EQ(storage->ProcessMessage(&m), 0);
        return m.value < 0 ? -1 : m.value > 0 ? 1 : 0;
    };
    // Key 1 is name and key 2 is size, and a minus sign reverses the order. With b at 300 bytes
    // and c at 200, key 2 gives 1 where the names alone would give -1. The folder sorts before a
    // file under key 2 and after it under -2, and the unknown key 9 treats rows as equal.
    struct Case {
        const char *x, *y;
        int key, sign;
    } cases[] = {
        {"a.wav", "c.wav", 2, -1}, {"a.wav", "c.wav", -2, 1}, {"b.wav", "c.wav", 2, 1},  {"a.wav", "b.wav", 1, -1},
        {"a.wav", "b.wav", -1, 1}, {"dir", "a.wav", 2, -1},   {"dir", "a.wav", -2, 1},   {"a.wav", "a.wav", 2, 0},
        {"a.wav", "b.wav", 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cmp(c.x, c.y, c.key), c.sign) << c.x << " " << c.y << " key " << c.key;
    drop(storage, l);
}

TEST_F(ExplorerStorage, FavouritesGetUniqueNamesAndComeBackInOrder)
{
    const std::string data = std::string(kRoot) + "\\DATA";
    CreateDirectoryA(data.c_str(), nullptr);
    char tree[2 * MAX_PATH] = "";
    // Adding the same folder twice forces the second favourite to take a numbered name.
    for (int i = 0; i < 2; ++i) {
        EXPMSG m{};
        m.code = EXPMSG_ADDFAVORITE;
        m.value = 1;
        m.text = const_cast<LPSTR>(data.c_str());
        m.text2 = tree;
        ASSERT_EQ(storage->ProcessMessage(&m), 0);
    }
    EXPECT_STREQ(tree, "Desktop\\*My Favorites*");
    EXPMSG refused{};
    refused.code = EXPMSG_ADDFAVORITE;
    refused.value = 0;
    refused.text = const_cast<LPSTR>(data.c_str());
    EXPECT_EQ(storage->ProcessMessage(&refused), EXPERR_NOTIMPL);
    HYQLIST got = rows();
    EXPMSG g{};
    g.code = EXPMSG_GETFAVORITES;
    g.list = got;
    ASSERT_EQ(storage->ProcessMessage(&g), 0);
    // The refused message added nothing. The count also relies on there being no favourites before
    // the test.
    ASSERT_EQ(got->count, 2);
    const EXPFAVORITE* f0 = reinterpret_cast<EXPFAVORITE**>(got->storage)[0];
    const EXPFAVORITE* f1 = reinterpret_cast<EXPFAVORITE**>(got->storage)[1];
    // Two strings lie in texts: the path between asterisks, in its original case, and at offset
    // cbFirst the shown name, where "DATA" has become "Data".
    EXPECT_EQ(std::string(f0->texts), "*" + data + "*");
    EXPECT_STREQ(f0->texts + f0->cbFirst, "Data");
    EXPECT_STREQ(f1->texts + f1->cbFirst, "Data (1)");
    YqList_Destroy(got);
}

// ---- the network through a fake enumeration ----

namespace {

using fakenet::FakeNet;

// Puts the fake enumeration in place for each test and checks its handles afterwards. A test that
// makes a storage has to release it itself.
struct ExplorerNetwork : ::testing::Test {
    void SetUp() override { fakenet::install(net); }
    void TearDown() override
    {
        fakenet::remove();
        // Equal counts alone could hide one handle closed twice and another left open, so the set
        // of open handles is checked as well.
        EXPECT_EQ(net.opened, net.closed) << "every enumeration handle is closed";
        EXPECT_TRUE(net.open.empty());
    }
    std::vector<std::string> names(HYQLIST l)
    {
        std::vector<std::string> out;
        for (int i = 0; i < l->count; ++i)
            out.push_back(row(l, i)->texts);
        return out;
    }
    FakeNet net;
};

}  // namespace

// Calls the enumeration functions directly, one level at a time. The provider call returns 0
// although it adds a row, while the others return the number of rows added. A row's text is the
// name, a tab and the comment, and the tab stays when the comment is empty.
TEST_F(ExplorerNetwork, ListsProvidersDomainsServersAndShares)
{
    HYQLIST l = rows();
    EXPECT_EQ(ExpStorage_EnumNetworkProviders(100, l), 0);
    EXPECT_EQ(names(l), (std::vector<std::string>{"Fake Net\t"}));
    EXPECT_EQ(row(l, 0)->info->kind, (DWORD)EXPKIND_PROVIDER);
    EXPECT_EQ(row(l, 0)->icon, 104);
    EXPECT_EQ(row(l, 0)->flags, 0x1F0000u);
    YqList_Destroy(l);

    l = rows();
    // The lower-case path shows that providers are matched without regard to case. The calls below
    // do the same with a domain and a server.
    EXPECT_EQ(ExpStorage_EnumNetworkDomains(100, l, "fake net"), 2);
    EXPECT_EQ(names(l), (std::vector<std::string>{"Workgroup\t", "Studio\tThe studio"}))
        << "a name in capitals is shown with only its first letter in capitals";
    EXPECT_EQ(row(l, 1)->icon, 105);
    YqList_Destroy(l);

    l = rows();
    EXPECT_EQ(ExpStorage_EnumNetworkServers(100, l, "Fake Net\\workgroup"), 1);
    EXPECT_EQ(names(l), (std::vector<std::string>{"MixRoom\t"})) << "a mixed-case name stays";
    EXPECT_EQ(row(l, 0)->info->kind, (DWORD)EXPKIND_SERVER);
    YqList_Destroy(l);

    l = rows();
    EXPECT_EQ(ExpStorage_EnumNetworkShares(100, l, "Fake Net\\Studio\\tapevault"), 2);
    // The rows come in enumeration order here; sorting happens only when the storage does the
    // listing.
    EXPECT_EQ(names(l), (std::vector<std::string>{"Masters\tFinal mixes", "dailies\t"}));
    // The expand-button bit is masked out, so the check passes with or without it.
    EXPECT_EQ(row(l, 0)->flags & ~(DWORD)EXPROW_HASCHILDREN, 0x190000u);
    EXPECT_EQ(row(l, 0)->icon, 110);
    EXPECT_EQ(row(l, 0)->info->kind, (DWORD)EXPKIND_SHARE);
    YqList_Destroy(l);

    l = rows();
    EXPECT_EQ(ExpStorage_EnumNetworkServers(100, l, "Fake Net\\Nowhere"), 0) << "a domain that is not found";
    YqList_Destroy(l);
}

TEST_F(ExplorerNetwork, FindsTheDomainOfAServerWhateverItsCase)
{
    struct Case {
        const char *server, *where;
    } cases[] = {{"tapevault", "Fake Net\\Studio"}, {"MIXROOM", "Fake Net\\WORKGROUP"}, {"ghost", ""}};
    for (const Case& c : cases) {
        // The buffer starts with junk, so the "ghost" case proves that a server not found clears
        // it.
        char where[MAX_PATH] = "junk";
        ExpStorage_FindServerLocation(c.server, where, sizeof(where));
        EXPECT_STREQ(where, c.where) << c.server;
    }
    char el[64];
    // Elements count from 0, so 1 is "bb". Index 7 is past the end and falls back to the last
    // element.
    Explorer_GetPathElement("a\\bb\\ccc", 1, el, sizeof(el));
    EXPECT_STREQ(el, "bb");
    Explorer_GetPathElement("a\\bb\\ccc", 7, el, sizeof(el));
    EXPECT_STREQ(el, "ccc") << "fewer elements give the last";
}

TEST_F(ExplorerNetwork, TheStorageAsksTheEnumerationForItsNetworkFolders)
{
    IExpStorage* s = GetCExpStorageFS(nullptr, 0);
    ASSERT_NE(s, nullptr);
    s->AddRef();
    // An Entire Network row, and the provider row below it.
    EXPROWINFO info{EXPKIND_ENTIRENET, 0, 0, 0};
    HYQLIST parent = parentRow(&info, 0x1F0000);
    HYQLIST out = rows();
    EXPMSG m{};
    m.code = EXPMSG_ENUMCHILDREN;
    m.list = parent;
    m.index = 0;
    m.value = reinterpret_cast<LONG_PTR>(out);
    m.text = const_cast<LPSTR>("Desktop\\Network Neighborhood\\Entire Network");
    ASSERT_EQ(s->ProcessMessage(&m), 0);
    EXPECT_EQ(m.index, 2) << "the network column set";
    EXPECT_EQ(names(out), (std::vector<std::string>{"Fake Net\t"}));
    drop(s, out);
    // The parent row points at this same record, so changing it here turns the row into a server
    // row without building a new list.
    info.kind = EXPKIND_SERVER;
    // The previous call left 2 in index, but the parent list has a single row, so it has to be set
    // back to 0.
    m.index = 0;
    out = rows();
    m.value = reinterpret_cast<LONG_PTR>(out);
    m.text = const_cast<LPSTR>("Desktop\\Network Neighborhood\\Entire Network\\Fake Net\\Studio\\TAPEVAULT");
    ASSERT_EQ(s->ProcessMessage(&m), 0);
    EXPECT_EQ(names(out), (std::vector<std::string>{"dailies\t", "Masters\tFinal mixes"})) << "sorted by name";
    drop(s, out);
    char where[MAX_PATH] = "";
    EXPMSG f{};
    f.code = EXPMSG_FINDCOMPUTER;
    f.text = const_cast<LPSTR>("TapeVault");
    f.text2 = where;
    EXPECT_EQ(s->ProcessMessage(&f), 0);
    EXPECT_STREQ(where, "Fake Net\\Studio");
    // The record is a local of this test and has to be detached before the list goes.
    row(parent, 0)->info = nullptr;
    YqList_Destroy(parent);
    EXPECT_EQ(s->Release(), 0u);
}
