// The columns of the Edit Details list over a project's events, markers,
// regions and command markers: each column's text, the order of the rows
// by a column with each kind's tie-break, and the rows as tab-separated
// text.  interop/editdetailscopy_test.py sorts by every column of every
// kind's first view and judges the orders with python's sort, and reads
// the copied rows off the clipboard with xclip and python's csv.  A track
// number typed for selected events moves them as one undoable action.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "appfixture.h"
#include "editdetailscolumns.h"
#include "editdetailsedit.h"
#include "talun/undo.h"
#include "yqfileio/markers.h"
#include "talunk.h"

namespace {

constexpr NANOTIME kSecond = YQ_NT_SECOND;

// The program's default time format: hours, minutes, seconds and milliseconds.
_yqposfmt timeFormat() { return _yqposfmt{YQPOSFMT_TIME, 44100, 29.97, 120, 0, 4, 4, 960}; }

void addEntry(HYQLIST list, NANOTIME position, NANOTIME length, DWORD number, bool region, const char* name,
              const char* text)
{
    char record[YQMARKER_HEADER + 64] = {};
    _yqmarker* e = reinterpret_cast<_yqmarker*>(record);
    e->position = position;
    e->length = length;
    e->number = number;
    e->flags = region ? YQMARKER_REGION : 0;
    if (text) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
        e->comment = static_cast<LPSTR>(GlobalLock(block));
        strcpy(e->comment, text);
    }
    strcpy(e->name, name);
    YqList_AllocAndInsertItem(list, record, (LONG)(YQMARKER_HEADER + strlen(name) + 1), -1, nullptr);
}

// A project of three tracks and seven events, markers, regions and command markers.
class EditDetailsRows : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        const NANOTIME starts[7] = {5, 1, 9, 1, 3, 12, 7};
        const NANOTIME lengths[7] = {2, 4, 1, 3, 6, 2, 5};
        const int tracks[7] = {2, 0, 1, 0, 2, 1, 0};
        for (int i = 0; i < 3; ++i)
            addTrack(YQMT_AUDIO);
        for (int i = 0; i < 7; ++i) {
            YQTRACKEVENT* e = addEvent(trackAt(tracks[i]), starts[i] * kSecond, lengths[i] * kSecond);
            e->ntSnapOffset = (7 - i) * kSecond / 10;
            if (i % 3 == 0)
                e->fdwState |= 0x2;       // muted
            if (i == 4)
                e->fdwState |= 0x8;       // locked
        }
        addEntry(doc->hMarkers, 8 * kSecond, 0, 2, false, "bridge", nullptr);
        addEntry(doc->hMarkers, 2 * kSecond, 0, 0, false, "Intro", nullptr);
        addEntry(doc->hMarkers, 8 * kSecond, 0, 1, false, "Break", nullptr);
        addEntry(doc->hMarkers, 4 * kSecond, 3 * kSecond, 0, true, "Verse", nullptr);
        addEntry(doc->hMarkers, 4 * kSecond, 1 * kSecond, 3, true, "Chorus", nullptr);
        addEntry(doc->hMarkers, 1 * kSecond, 9 * kSecond, 5, true, "All", nullptr);
        addEntry(doc->hCommands, 6 * kSecond, 0, 0, false, "b", "Alpha:http://b");
        addEntry(doc->hCommands, 2 * kSecond, 0, 0, false, "a", "TEXT:hello");
        addEntry(doc->hCommands, 9 * kSecond, 0, 0, false, "c", "my\t:type:x:y");
        format = timeFormat();
    }
    // The rows of a kind, in their project order.
    HYQLIST rows(int kind)
    {
        HYQLIST list = nullptr;
        YqList_CreateExZ(&list, sizeof(void*), 0, 16, 0, nullptr, nullptr, nullptr);
        owned.push_back(list);
        if (kind == EDKIND_EVENTS) {
            Project_CollectEventsByState(doc, list, 0, 0, FALSE);
            return list;
        }
        HYQLIST source = kind == EDKIND_COMMANDS ? doc->hCommands : doc->hMarkers;
        for (LONG i = 0; i < source->count; ++i) {
            void* e = reinterpret_cast<void**>(source->storage)[i];
            const bool region = (static_cast<_yqmarker*>(e)->flags & YQMARKER_REGION) != 0;
            if (kind == EDKIND_COMMANDS || (kind == EDKIND_REGIONS) == region)
                YqList_InsertList(list, -1, &e, 1);
        }
        return list;
    }
    std::vector<std::string> column(HYQLIST list, int kind, WORD id)
    {
        std::vector<std::string> out;
        for (LONG i = 0; i < list->count; ++i) {
            char text[1100];
            EditDetails_CellText(kind, id, reinterpret_cast<void**>(list->storage)[i], &format, text, sizeof text);
            out.push_back(text);
        }
        return out;
    }
    void TearDown() override
    {
        for (HYQLIST l : owned)
            YqList_Destroy(l);
        AppDocument::TearDown();
    }
    std::vector<HYQLIST> owned;
    _yqposfmt format{};
};

using Texts = std::vector<std::string>;
using DISABLED_EditDetailsCopyFiles = EditDetailsRows;

}  // namespace

TEST_F(EditDetailsRows, CellTextsShowEachColumnsValue)
{
    HYQLIST events = rows(EDKIND_EVENTS);
    ASSERT_EQ(events->count, 7);
    // Events come track by track: the first track's two, then the second's.
    EXPECT_EQ(column(events, EDKIND_EVENTS, 1), (Texts{"1", "1", "1", "2", "2", "3", "3"}));
    EXPECT_EQ(column(events, EDKIND_EVENTS, 8)[0], "FALSE") << "flags read TRUE or FALSE";
    char start[64];
    YqNanoTimeToText(start, &format, 1 * kSecond, FALSE);
    EXPECT_EQ(column(events, EDKIND_EVENTS, 4)[0], start);
    char end[64];
    YqNanoTimeToText(end, &format, 1 * kSecond + 4 * kSecond, FALSE);
    EXPECT_EQ(column(events, EDKIND_EVENTS, 6)[0], end) << "the end is start + length";
    EXPECT_EQ(column(events, EDKIND_EVENTS, 24)[0], "0") << "no takes";
    EXPECT_EQ(column(events, EDKIND_EVENTS, 27)[0], "") << "no active take";
    EXPECT_EQ(column(events, EDKIND_EVENTS, 62)[0], "") << "a marker column shows nothing for events";
    HYQLIST commands = rows(EDKIND_COMMANDS);
    EXPECT_EQ(column(commands, EDKIND_COMMANDS, 63), (Texts{"Alpha", "TEXT", "my:type"}));
    EXPECT_EQ(column(commands, EDKIND_COMMANDS, 64), (Texts{"http://b", "hello", "x:y"}));
    EXPECT_EQ(column(commands, EDKIND_COMMANDS, 65), (Texts{"b", "a", "c"}));
    EXPECT_STREQ(EditDetails_ColumnName(27), "Active Take Name");
    EXPECT_STREQ(EditDetails_ColumnName(0), "");
}

TEST_F(EditDetailsRows, SortingUsesTheColumnThenTheKindsTieBreak)
{
    struct Case {
        int kind;
        WORD column;
        BOOL ascending;
        WORD shown;   // the column whose texts are compared
        Texts expected;
    };
    const Case cases[] = {
        // Markers by position: the two at 8 s by their numbers 1, 2.
        {EDKIND_MARKERS, 57, TRUE, 62, {"Intro", "Break", "bridge"}},
        // Descending: the tie-break turns with it.
        {EDKIND_MARKERS, 57, FALSE, 62, {"bridge", "Break", "Intro"}},
        // Names compare case-sensitively: capitals first.
        {EDKIND_MARKERS, 62, TRUE, 62, {"Break", "Intro", "bridge"}},
        // Regions at 4 s: number 3 before number 0 (0 goes last).
        {EDKIND_REGIONS, 58, TRUE, 62, {"All", "Chorus", "Verse"}},
        {EDKIND_REGIONS, 59, TRUE, 62, {"Chorus", "Verse", "All"}},
        // Command markers by their decoded type.
        {EDKIND_COMMANDS, 63, TRUE, 65, {"b", "a", "c"}},
        {EDKIND_COMMANDS, 57, TRUE, 65, {"a", "b", "c"}},
        // Events by start: equal starts by track, then the longer first.
        {EDKIND_EVENTS, 4, TRUE, 1, {"1", "1", "3", "3", "1", "2", "2"}},
        // Mute: TRUE before FALSE, each in the events' own order.
        {EDKIND_EVENTS, 8, TRUE, 8, {"TRUE", "TRUE", "TRUE", "FALSE", "FALSE", "FALSE", "FALSE"}},
    };
    for (const Case& c : cases) {
        HYQLIST list = rows(c.kind);
        EditDetails_SortRows(list, c.kind, c.column, c.ascending, doc);
        EXPECT_EQ(column(list, c.kind, c.shown), c.expected) << "kind " << c.kind << " column " << c.column;
    }
    // The Track column of events is their own order: track, start, longer first.
    HYQLIST list = rows(EDKIND_EVENTS);
    EditDetails_SortRows(list, EDKIND_EVENTS, 1, TRUE, doc);
    Texts starts = column(list, EDKIND_EVENTS, 4), lengths = column(list, EDKIND_EVENTS, 5);
    char one[64], four[64], three[64];
    YqNanoTimeToText(one, &format, kSecond, FALSE);
    YqNanoTimeToText(four, &format, 4 * kSecond, FALSE);
    YqNanoTimeToText(three, &format, 3 * kSecond, FALSE);
    EXPECT_EQ(starts[0], one);
    EXPECT_EQ(starts[1], one);
    EXPECT_EQ(lengths[0], four) << "the longer of the two at 1 s first";
    EXPECT_EQ(lengths[1], three);
}

TEST_F(EditDetailsRows, TheRowsAsTextAreTabSeparatedLinesOfTheShownColumns)
{
    int count = 0;
    tEDVIEW view{};
    const tEDVIEWTEMPLATE* t = EditDetails_BuiltInViews(EDKIND_REGIONS, &count);
    view.count = t[0].count;
    memcpy(view.columns, t[0].columns, sizeof(tEDCOLUMN) * (size_t)t[0].count);
    view.columns[1].width = 0;   // Length hidden
    HYQLIST list = rows(EDKIND_REGIONS);
    HGLOBAL block = EditDetails_RenderText(EDKIND_REGIONS, &view, list, &format, TRUE);
    ASSERT_NE(block, nullptr);
    const std::string text = static_cast<const char*>(GlobalLock(block));
    GlobalUnlock(block);
    GlobalFree(block);
    char s[64], e[64];
    YqNanoTimeToText(s, &format, 4 * kSecond, FALSE);
    YqNanoTimeToText(e, &format, 7 * kSecond, FALSE);
    const std::string first = std::string("Start\tEnd\tName\r\n") + s + "\t" + e + "\tVerse\r\n";
    EXPECT_EQ(text.substr(0, first.size()), first);
    size_t lines = 0;
    for (char ch : text)
        lines += ch == '\n';
    EXPECT_EQ(lines, 4u) << "a header and three rows";
}

TEST_F(EditDetailsRows, ATrackTypedForThreeEventsMovesThemAsOneAction)
{
    HYQLIST all = rows(EDKIND_EVENTS);
    HYQLIST chosen = nullptr;
    ASSERT_EQ(YqList_CreateExZ(&chosen, sizeof(void*), 0, 4, 0, nullptr, nullptr, nullptr), S_OK);
    owned.push_back(chosen);
    // One event of each track.
    for (LONG i : {0, 3, 5})
        YqList_InsertList(chosen, -1, &reinterpret_cast<void**>(all->storage)[i], 1);
    auto undoCount = [&] {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    };
    auto trackOf = [&](LONG i) {
        return Project_GetTrackIndex(doc, reinterpret_cast<YQTRACKEVENT**>(chosen->storage)[i]->pTrack);
    };
    const LONG before = undoCount();
    EXPECT_EQ(EditDetails_SetTrack(doc, chosen, "3"), S_OK);
    for (LONG i = 0; i < 3; ++i)
        EXPECT_EQ(trackOf(i), 2) << i;
    EXPECT_EQ(undoCount(), before + 1) << "one action for the three";
    tUNDOACTIONHEADER h{};
    ASSERT_EQ(UndoHist_GetActionInfo(doc, 1, -1, &h), S_OK);
    EXPECT_STREQ(h.szName, "Move Events");
    DWORD bits = 0;
    ASSERT_EQ(UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits), S_OK);
    HYQLIST back = rows(EDKIND_EVENTS);
    EXPECT_EQ(column(back, EDKIND_EVENTS, 1), (Texts{"1", "1", "1", "2", "2", "3", "3"})) << "undo puts them back";

    // Nothing for 0 or text that is no number; a number past the new track is refused.
    HYQLIST one = nullptr;
    ASSERT_EQ(YqList_CreateExZ(&one, sizeof(void*), 0, 4, 0, nullptr, nullptr, nullptr), S_OK);
    owned.push_back(one);
    YqList_InsertList(one, -1, back->storage, 1);
    for (const char* text : {"0", "abc", ""})
        EXPECT_EQ(EditDetails_SetTrack(doc, one, text), S_FALSE) << text;
    EXPECT_EQ(EditDetails_SetTrack(doc, one, "5"), E_INVALIDARG);
    EXPECT_EQ(doc->hTracks->count, 3);
    // One past the last track makes a new track; one row is "Move Event".
    EXPECT_EQ(EditDetails_SetTrack(doc, one, "4"), S_OK);
    EXPECT_EQ(doc->hTracks->count, 4);
    EXPECT_EQ(Project_GetTrackIndex(doc, reinterpret_cast<YQTRACKEVENT**>(one->storage)[0]->pTrack), 3);
    ASSERT_EQ(UndoHist_GetActionInfo(doc, 1, -1, &h), S_OK);
    EXPECT_STREQ(h.szName, "Move Event");
}

// The Windows half of interop/editdetailscopy_test.py: for each kind's
// first view and each of its columns, the rows sorted by it (ascending)
// as text with the header go to "sorted-<kind>-<column>.txt"; then the
// events as text are put on the clipboard (CF_TEXT) and written to
// "copied.txt", "ready" is written, and the program waits for the script's
// "done" (a minute at most) before it ends, while the clipboard is its.
TEST_F(DISABLED_EditDetailsCopyFiles, WritesTheSortedRowsAndCopiesTheEvents)
{
    const char* out = getenv("TALUN_OUT");
    ASSERT_NE(out, nullptr);
    const std::string base = std::string(out) + "\\";
    auto write = [&](const std::string& name, HGLOBAL block) {
        FILE* f = fopen((base + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs(static_cast<const char*>(GlobalLock(block)), f);
        GlobalUnlock(block);
        fclose(f);
    };
    for (int kind : {EDKIND_EVENTS, EDKIND_MARKERS, EDKIND_REGIONS, EDKIND_COMMANDS}) {
        int count = 0;
        const tEDVIEWTEMPLATE* t = EditDetails_BuiltInViews(kind, &count);
        tEDVIEW view{};
        view.count = t[0].count;
        memcpy(view.columns, t[0].columns, sizeof(tEDCOLUMN) * (size_t)t[0].count);
        for (int c = 0; c < view.count; ++c) {
            HYQLIST list = rows(kind);
            EditDetails_SortRows(list, kind, view.columns[c].id, TRUE, doc);
            HGLOBAL block = EditDetails_RenderText(kind, &view, list, &format, TRUE);
            ASSERT_NE(block, nullptr);
            write("sorted-" + std::to_string(kind) + "-" + std::to_string(view.columns[c].id) + ".txt", block);
            GlobalFree(block);
        }
    }
    int count = 0;
    const tEDVIEWTEMPLATE* t = EditDetails_BuiltInViews(EDKIND_EVENTS, &count);
    tEDVIEW view{};
    view.count = t[0].count;
    memcpy(view.columns, t[0].columns, sizeof(tEDCOLUMN) * (size_t)t[0].count);
    HGLOBAL block = EditDetails_RenderText(EDKIND_EVENTS, &view, rows(EDKIND_EVENTS), &format, TRUE);
    ASSERT_NE(block, nullptr);
    write("copied.txt", block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_TEXT, block), nullptr);
    CloseClipboard();
    FILE* f = fopen((base + "ready").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < 60000;) {
        if (FILE* done = fopen((base + "done").c_str(), "r")) {
            fclose(done);
            break;
        }
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(50);
    }
}
