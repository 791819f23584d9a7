// explorerstateadapter.cpp - the Explorer window's state record (setting
// 1102, 912 bytes) and its file patterns (setting 1104) in the campaign:
// read from a scratch store holding a damaged image, the record has no
// pointer, every value inside its range and a terminated start path, or it
// is the layout of a first start; the patterns are terminated texts.
#include <string.h>
#include "storeimage.h"
#include "talun/explorerwnd.h"
#include "talun/prefs.h"

namespace mutation {
namespace {

// Writes an Explorer state record and a pattern list into a scratch settings store, damaged by the
// campaign, and reads both back through the window's own loaders. The samples are built with
// Explorer_StateToBytes, so they follow the program's stored layout. The loaders read whatever
// store is current, so read puts the scratch store in its place for the two loads and then checks
// the results. This height is passed to the state loader and fixes the split expected of a refused
// record.
constexpr int kHeight = 400;

std::vector<uint8_t> record()
{
    // Zeroed first, so the pointer members and the rest of the start path are stored as zeros.
    EXPLORERSTATE s{};
    s.flags = EXPSF_TREE | EXPSF_REGIONS | EXPSF_SUMMARY | EXPSF_DETAILS;
    s.focusPane = 4;
    s.treeWidth = 220;
    s.regionSplit = 180;
    s.previewDelay = 750;
    for (int g = 0; g < 8; ++g) {
        for (int i = 0; i < 8; ++i)
            s.columns[g][i] = 60 + 10 * i;
        // The ninth value of a group is its sort key: a column number from 1, negative in the odd
        // groups. Groups 0 to 3 give 1, -2, 3, -4, and groups 4 to 7 repeat them.
        s.columns[g][8] = g % 2 ? -(g % 4 + 1) : g % 4 + 1;
    }
    for (int i = 0; i < 8; ++i)
        s.regionDirs[i] = i % 2 ? -1 : 1;
    s.regionSort = 2;
    for (int i = 0; i < 4; ++i)
        s.regionWidths[i] = 90 + i;
    strcpy(s.startPath, "Desktop\\My Computer\\C:\\takes");
    std::vector<uint8_t> bytes(EXPSTATE_BYTES);
    Explorer_StateToBytes(&s, bytes.data());
    return bytes;
}

std::vector<uint8_t> patterns()
{
    const char texts[] = "*.wav\0*.aif\0take?.*\0";
    // sizeof counts the literal's implicit terminator as well, so the list ends with two zeros: 6
    // + 6 + 8 + 1 = 21 bytes.
    return std::vector<uint8_t>(texts, texts + sizeof(texts));
}

std::vector<Sample> samples()
{
    Sample s = storeSample("explorer settings", {{YQMETRIC_BINARY, EXPLORER_STATE_SETTING, REG_BINARY, record()},
                                                 {YQMETRIC_BINARY, EXPLORER_PATTERNS_SETTING, REG_BINARY, patterns()}});
    // The record's fields inside the store image (its value starts at 16).
    const struct {
        // Offsets are relative to the record. An array is marked at its first element: widths
        // start at 24 and the group's sort key follows eight of them, at 24 + 8 * 4 = 56.
        size_t at;
        const char* name;
    } fields[] = {{0, "flags"},         {4, "storage"},          {8, "focus pane"},    {12, "tree width"},
                  {16, "region split"}, {20, "preview delay"},   {24, "width"},        {56, "sort key"},
                  {312, "direction"},   {344, "region sort"},    {348, "region width"}, {380, "start path"},
                  {900, "filter value"}, {904, "filter"},        {908, "patterns"}};
    for (const auto& f : fields)
        s.fields.push_back({16 + f.at, 4, f.name});
    // The end of the state record's value in the image, 16 + 912 = 928.
    s.boundaries.push_back(16 + EXPSTATE_BYTES);
    return {s};
}

void read(Mutant& m)
{
    // Cleared here and again at the end, so that no value of one mutant is still in the store when
    // another is read.
    clearScratch();
    applyStoreImage(m.bytes());
    HYQMETRIC saved = Settings_GetStore();
    Settings_SetStore(scratchStore());
    EXPLORERSTATE* s = reinterpret_cast<EXPLORERSTATE*>(m.buffer(sizeof(EXPLORERSTATE)));
    const BOOL taken = ExplorerWnd_LoadState(s, kHeight);
    HYQLIST list = ExplorerWnd_LoadPatterns();
    // The program's own store is put back before the first check, so a failed check cannot leave
    // the scratch store in use.
    Settings_SetStore(saved);
    if (m.pristine() && (!taken || s->treeWidth != 220 || strcmp(s->startPath, "Desktop\\My Computer\\C:\\takes")))
        m.fail("the undamaged record did not load");
    // The stored record has slots at the places of these pointers, and damage can fill them. The
    // loader must leave them null whether it takes the record or refuses it.
    if (s->storage || s->filter || s->filterValue || s->patterns)
        m.fail("a pointer came from the setting");
    if (!memchr(s->startPath, 0, sizeof(s->startPath)))
        m.fail("the start path is not terminated");
    if (taken) {
        if (s->previewDelay < 1 || s->previewDelay > 60000)
            m.fail("preview delay %d", s->previewDelay);
        if (s->focusPane < 0 || s->focusPane > 6)
            m.fail("focus pane %d", s->focusPane);
        for (int g = 0; g < 8; ++g) {
            for (int i = 0; i < 8; ++i)
                if (s->columns[g][i] <= 0 || s->columns[g][i] > 32767)
                    m.fail("column width %d", s->columns[g][i]);
            // The sign carries the direction, so 0 would name no column and is refused along with
            // anything beyond the eight columns.
            if (!s->columns[g][8] || s->columns[g][8] < -8 || s->columns[g][8] > 8)
                m.fail("sort key %d", s->columns[g][8]);
        }
        for (int d : s->regionDirs)
            if (d != 1 && d != -1)
                m.fail("region direction %d", d);
        if (s->regionSort < 0 || s->regionSort > 4)
            m.fail("region sort %d", s->regionSort);
        for (int w : s->regionWidths)
            if (w <= 0 || w > 32767)
                m.fail("region width %d", w);
        // Flags above the low six bits must have been masked off or the record refused.
        if (s->flags & ~0x3Fu)
            m.fail("flags 0x%lX", (unsigned long)s->flags);
    } else if (s->flags != (EXPSF_KNOWNONLY | EXPSF_TREE | EXPSF_SUMMARY) || s->regionSplit != kHeight / 2 ||
               s->treeWidth <= 0) {
        // The loader fills the state even when it returns FALSE; with a height of 400 the split
        // must then be 200.
        m.fail("a refused record did not give the first start's layout");
    }
    size_t total = 0;
    for (int i = 0; list && i < list->count; ++i) {
        const char* p = reinterpret_cast<const char**>(list->storage)[i];
        // The search stops at 2048 bytes, so a result of 2048 means that no terminator was found
        // in that range.
        const size_t n = strnlen(p, 2048);
        if (!n || n >= 2048)
            m.fail("pattern %d of length %u", i, (unsigned)n);
        // Each terminator counts towards the limit; the undamaged patterns come to 6 + 6 + 8 = 20.
        total += n + 1;
    }
    if (total > 2048)
        m.fail("patterns of %u bytes", (unsigned)total);
    if (m.pristine() && (!list || list->count != 3))
        m.fail("the undamaged patterns did not load");
    // The loaded list belongs to the caller. It may be null for a damaged setting, which is
    // accepted.
    if (list)
        YqList_Destroy(list);
    clearScratch();
}

}  // namespace

extern const Adapter explorerStateAdapter = {".store", samples, read, nullptr, nullptr};

}  // namespace mutation
