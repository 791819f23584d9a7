// shellsettingsadapter.cpp - the program's readers of its own settings in
// the campaign: the preferences record, the keyboard shortcut records, the
// recent-files entries and the favourites value, each read from a scratch
// store holding a damaged image of what the program writes.
#include <string.h>
#include "storeimage.h"
#include "talun/fileopen.h"
#include "talun/prefs.h"
#include "talun/shortcuts.h"

#include "../shell/shortcutsreach.h"
#include "recentfiles.h"
#include "favourites.h"
namespace mutation {
namespace {

std::vector<uint8_t> le32(DWORD v) { return {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)}; }
std::vector<uint8_t> le64(LONGLONG v)
{
    std::vector<uint8_t> b(8);
    memcpy(b.data(), &v, 8);
    return b;
}
// The terminator is part of the value, so that damage can hit it and leave a string without an
// end.
std::vector<uint8_t> text(const char* t) { return std::vector<uint8_t>(t, t + strlen(t) + 1); }

// ---- preferences ----

std::vector<Sample> prefsSamples()
{
    // A row holds the kind of value, its number in the store, the registry type and the bytes. The
    // 5 under 10134 and the font name under 10066 are what prefsRead() looks for in the undamaged
    // image, so they have to be changed together with that check.
    std::vector<StoreValue> v = {
        {YQMETRIC_DWORD, 10000, REG_DWORD, le32(100)},
        {YQMETRIC_DWORD, 10134, REG_DWORD, le32(5)},
        {YQMETRIC_DWORD, 10072, REG_DWORD, le32(0x800000)},
        {YQMETRIC_DWORD, 10070, REG_DWORD, le32(9)},
        {YQMETRIC_DWORD, 10151, REG_DWORD, le32(20)},
        {YQMETRIC_DWORD, 10150, REG_DWORD, le32(10)},
        {YQMETRIC_BINARY, 10014, REG_BINARY, std::vector<uint8_t>(8, 0x40)},
        {YQMETRIC_BINARY, 10250, REG_BINARY, le64(5000000)},
        {YQMETRIC_BINARY, 10081, REG_BINARY, le64(3000000)},
        {YQMETRIC_BINARY, 10234, REG_BINARY, std::vector<uint8_t>(80, 7)},
        {YQMETRIC_STRING, 10066, REG_SZ, text("Courier New")},
        {YQMETRIC_STRING, 10006, REG_SZ, text("C:\\projects\\last.tal")},
        {YQMETRIC_STRING, 10252, REG_SZ, text("aif")},
    };
    return {storeSample("preferences", v)};
}

void prefsRead(Mutant& m)
{
    // Values left by an earlier mutant would be read along with this one's and make the result
    // depend on the order of the runs.
    clearScratch();
    applyStoreImage(m.bytes());
    tPREFS* p = reinterpret_cast<tPREFS*>(m.buffer(sizeof(tPREFS)));
    Prefs_ReadStore(scratchStore(), p);
    // Checked before Prefs_ValidateRanges(), so that it sees what was loaded and not a value the
    // validation put in its place.
    if (m.pristine() && (p->SkinID0To9 != 5 || strcmp(p->FontForTimeDisplay, "Courier New") != 0))
        m.fail("the undamaged values did not load");
    // Damaged numbers may come out of the store as they are; the limits below hold only after this
    // call, so it has to stand before the checks.
    Prefs_ValidateRanges(p);
    // The low byte of a field's type tells its kind. Each text setting must have a terminator
    // within its own size, or a later string function would run on into the next setting.
    for (const YQPREFFIELD& f : g_PrefFields)
        if (f.size && (f.type & 0xFF) == YQPF_TEXT &&
            !memchr(reinterpret_cast<const BYTE*>(p) + f.offset, 0, f.size))
            m.fail("text setting %ld is not terminated", (long)f.setting);
    if (p->SkinID0To9 < 0 || p->SkinID0To9 > 9)
        m.fail("skin %ld out of range", (long)p->SkinID0To9);
    if (p->MaximumRecentFilesInMenu < 1 || p->MaximumRecentFilesInMenu > 9)
        m.fail("recent-files maximum %ld out of range", (long)p->MaximumRecentFilesInMenu);
    // Three limits in one check: at least one bus for a new project, no more than the maximum, and
    // a maximum of no more than 256. The sample's 20 and 10 keep within them.
    if (p->NewProjectBusCount < 1 || p->NewProjectBusCount > p->MaxBusCount || p->MaxBusCount > 256)
        m.fail("10150/10151 out of range");
    if (p->MeterRange != 0x8000 && p->MeterRange != 0x800000)
        m.fail("meter range 0x%lX", (unsigned long)p->MeterRange);
    if (p->PlaybackBuffering < 100000 || p->PlaybackBuffering > p->PlaybackBufferingCopy)
        m.fail("playback buffering out of range");
    clearScratch();
}

// ---- keyboard shortcut records ----

std::vector<Sample> keysSamples()
{
    // A record is 10 bytes: a two-byte entry index, low byte first, and four pairs of flags and
    // key. The third record fills all four pairs, the first two leave pairs at zero.
    std::vector<uint8_t> records = {
        26, 0, 0x09, 'G', 0x01, 0x78, 0, 0, 0, 0,   // the snap entry: Ctrl+G and F9
        41, 0, 0x11, 'H', 0, 0, 0, 0, 0, 0,         // the about entry: Alt+H
        9, 0, 0x4B, 'Z', 0x09, 'U', 0x05, 'W', 0x01, 0x2E,
    };
    // The second value holds just the first of the three records.
    std::vector<StoreValue> v = {{YQMETRIC_BINARY, 1200, REG_BINARY, records},
                                 {YQMETRIC_BINARY, 1203, REG_BINARY, std::vector<uint8_t>(records.begin(), records.begin() + 10)}};
    Sample s = storeSample("key records", v);
    // The records' own fields inside the first value.
    for (size_t r = 0; r < 3; ++r) {
        // The first value's data starts 16 bytes into the image, behind what storeSample() puts in
        // front. The third record's index is therefore at 36 and its first flags are at 38.
        s.fields.push_back({16 + 10 * r, 2, "entry index"});
        s.fields.push_back({18 + 10 * r, 1, "key flags"});
    }
    return {s};
}

void keysRead(Mutant& m)
{
    clearScratch();
    applyStoreImage(m.bytes());
    // The shortcuts are global state, so the table is reset before the damaged records are
    // applied; otherwise keys from an earlier mutant would remain.
    Keys_Reset();
    Keys_Load(scratchStore());
    const YQKEYENTRY* table = Keys_GetTable(-1);
    // Entry 26 is the index in the sample's first record, whose first key is G.
    if (m.pristine() && table[26].keys[0].key != 'G')
        m.fail("the undamaged records did not load");
    // The table ends at the first entry without a command, or at its full length if there is none.
    int entries = 0;
    while (entries < YQKEY_MAXENTRIES && table[entries].command)
        ++entries;
    // Records may change the keys of an entry but must not add or remove one. The number has to
    // follow when the Main table gets a new command.
    if (entries != 42)
        m.fail("the Main table has %d entries", entries);
    for (int c = 1; c < YQKEY_CONTEXTS; ++c)
        if (Keys_GetTable(c)[0].command)
            m.fail("context %d gained entries", c);
    // Turns the damaged keys into accelerator tables for every context, including the empty ones.
    // The tables last until Keys_SaveTo() further down.
    for (int c = 0; c < YQKEY_CONTEXTS; ++c)
        Keys_BuildAccelerators(c);
    YQKEYRECORD* records = reinterpret_cast<YQKEYRECORD*>(m.buffer(YQKEY_MAXENTRIES * sizeof(YQKEYRECORD)));
    // Room is given for the largest table, but no more records may come back than there are
    // entries.
    if (Keys_CollectRecords(YQKEYCTX_MAIN, records, YQKEY_MAXENTRIES) > entries)
        m.fail("more records than entries");
    Keys_Reset();
    Keys_SaveTo(nullptr);  // destroys the accelerator tables
    clearScratch();
}

// ---- recent files ----

std::vector<Sample> recentSamples()
{
    std::vector<StoreValue> v;
    // Each file takes two numbers: the path an even one and its binary value the odd one after it.
    // Song 3 is stored under 1006 and 1007.
    for (int i = 0; i < 8; ++i) {
        const std::string path = "C:\\projects\\song" + std::to_string(i) + ".tal";
        v.push_back({YQMETRIC_STRING, 1000 + 2 * i, REG_SZ, text(path.c_str())});
        v.push_back({YQMETRIC_BINARY, 1001 + 2 * i, REG_BINARY, le32(400)});
    }
    return {storeSample("recent files", v)};
}

void recentRead(Mutant& m)
{
    clearScratch();
    applyStoreImage(m.bytes());
    // Loading works on the program's current store and on g_Prefs, so both are saved here and put
    // back before returning. An early return in between would leave the scratch store in use.
    HYQMETRIC saved = Settings_GetStore();
    Settings_SetStore(scratchStore());
    const tPREFS prefs = g_Prefs;
    g_Prefs.EnableRecentFilesMenu = TRUE;
    // Less than the eight files in the sample, so the undamaged list must be cut to exactly six.
    g_Prefs.MaximumRecentFilesInMenu = 6;
    YQRECENTFILES recent{};
    RecentFiles_Load(nullptr, &recent);
    if (m.pristine() && recent.cEntries != 6)
        m.fail("the undamaged list loaded %ld entries", (long)recent.cEntries);
    if (recent.cEntries < 0 || recent.cEntries > 6)
        m.fail("%ld entries for a maximum of 6", (long)recent.cEntries);
    // Each entry that was kept needs a path that is neither empty nor without a terminator within
    // MAX_PATH.
    for (LONG i = 0; i < recent.cEntries; ++i)
        if (!memchr(recent.pEntries[i].szPath, 0, MAX_PATH) || !recent.pEntries[i].szPath[0])
            m.fail("entry %ld is empty or not terminated", (long)i);
    // Saving writes back into the scratch store only.
    RecentFiles_Save(&recent);
    g_Prefs = prefs;
    Settings_SetStore(saved);
    clearScratch();
    // Removes by number whatever RecentFiles_Save() may have stored, each number with the kind it
    // is written with, so that no entry reaches the next mutant.
    for (int i = 0; i < YQRECENT_MAXSTORED; ++i) {
        YqDeleteMetric(scratchStore(), 1000 + 2 * i, YQMETRIC_STRING);
        YqDeleteMetric(scratchStore(), 1001 + 2 * i, YQMETRIC_BINARY);
    }
}

// ---- favourites ----

std::vector<Sample> favouriteSamples()
{
    // The value is a row of terminated strings, a name and then its folder, closed by one more
    // zero. The boundaries lie behind the terminators: 6 after "Music" and 16 after its folder.
    Sample s{"favourites", {}, {}, {}};
    const char* texts[] = {"Music", "C:\\Music\\", "Loops", "D:\\Sounds\\Loops\\", "Projects", "C:\\Projects\\"};
    for (const char* t : texts) {
        s.bytes.insert(s.bytes.end(), t, t + strlen(t) + 1);
        s.boundaries.push_back(s.bytes.size());
    }
    s.bytes.push_back(0);
    return {s};
}

void favouriteRead(Mutant& m)
{
    const std::vector<uint8_t>& bytes = m.bytes();
    // The parser gets a copy of exactly the value's length, so reading past the last byte, for
    // instance when the closing zero is damaged, touches guard bytes.
    uint8_t* data = m.buffer(bytes.size());
    memcpy(data, bytes.data(), bytes.size());
    HYQLIST list = nullptr;
    YqList_CreateExZ(&list, sizeof(void*), 0, 0, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
    Favorites_Parse(list, data, (DWORD)bytes.size());
    if (m.pristine() && list->count != 3)
        m.fail("the undamaged value gave %ld pairs", (long)list->count);
    for (LONG i = 0; i < list->count; ++i) {
        const YQFAVORITE* f = reinterpret_cast<YQFAVORITE**>(list->storage)[i];
        // Both lengths count the terminator, and the second text follows the first directly. For
        // lengths of 6 and 10 the zeros must be at 5 and 15. The test for zero comes first, since
        // a length of 0 would put the index before the text.
        if (!f->cbFirst || !f->cbSecond || f->texts[f->cbFirst - 1] || f->texts[f->cbFirst + f->cbSecond - 1])
            m.fail("pair %ld has wrong lengths", (long)i);
    }
    // Writes the parsed pairs back out, which makes the serialiser work on lengths that came from
    // damaged data. Its result may not exceed the buffer it was given.
    uint8_t* out = m.buffer(YQFAVORITES_MAXBYTES);
    const DWORD n = Favorites_Serialize(list, out, YQFAVORITES_MAXBYTES);
    if (n > YQFAVORITES_MAXBYTES)
        m.fail("%lu bytes saved", (unsigned long)n);
    YqList_Destroy(list);
}

}  // namespace

// Three of the samples are images of a whole store and share the extension; the favourites are the
// bytes of a single value and go to the parser without a store.
extern const Adapter prefsStoreAdapter = {".store", prefsSamples, prefsRead, nullptr, nullptr};
extern const Adapter keysStoreAdapter = {".store", keysSamples, keysRead, nullptr, nullptr};
extern const Adapter recentStoreAdapter = {".store", recentSamples, recentRead, nullptr, nullptr};
extern const Adapter favouritesAdapter = {".fav", favouriteSamples, favouriteRead, nullptr, nullptr};

}  // namespace mutation
