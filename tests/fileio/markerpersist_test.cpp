// The stream forms of marker and cart records, and the side text file read
// back into marker lists.
#include <gtest/gtest.h>
#include "summarylist.h"
#include "wavfixture.h"

namespace {

// Writes marker and cart records to memory streams, and marker lists to a text file, then reads
// them back and compares the results, for streams down to the single byte. Persist and Create
// share the stream's one seek position, so a test writes, copies the bytes out, rewinds and then
// reads the records in the order they were written. Damaged or hand-made input goes through the
// same readers to show what is refused, what is repaired and that a failed read adds nothing to
// the list.
std::vector<unsigned char> streamBytes(IStream* s)
{
    HGLOBAL g = nullptr;
    STATSTG st = {};
    // The handle still belongs to the stream, so it is unlocked below but not freed.
    GetHGlobalFromStream(s, &g);
    // The length comes from Stat because the memory block may be larger than the stream's content.
    s->Stat(&st, STATFLAG_NONAME);
    const unsigned char* p = (const unsigned char*)GlobalLock(g);
    std::vector<unsigned char> v(p, p + st.cbSize.QuadPart);
    GlobalUnlock(g);
    return v;
}

// After writing, the position stands at the end, where a read would find no data.
void rewind(IStream* s)
{
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
}

}  // namespace

// The records take 42, 80 and 54 bytes, so they start at offsets 0, 42 and 122. Each has a header
// of ten DWORDs, in which [0] is the header's own size, [7] the flags, and [8] and [9] the byte
// sizes of name and comment.
TEST(MarkerStream, RecordsRoundTripInTheirByteLayout)
{
    SummaryList in;
    in.marker(0, 0, 0, "");
    // A negative position and, in the next record, one wider than 32 bits check that the full
    // signed 64-bit value survives.
    in.commented(-5, "Caf\xe9 name", "a comment");
    in.marker(0x123456789ALL, 77, 0x70001, "region");
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    for (LONG i = 0; i < 3; ++i)
        ASSERT_EQ(in.at(i)->Persist(s, 0), S_OK);
    const std::vector<unsigned char> b = streamBytes(s);
    // An empty name without a comment takes the header and a terminator.
    DWORD head[10];
    memcpy(head, b.data(), 40);
    EXPECT_EQ(head[0], 40u);
    EXPECT_EQ(head[8], 2u);
    EXPECT_EQ(head[9], 0u);
    EXPECT_EQ(b[40] | b[41], 0);
    // The second: UTF-16 name (9 characters and a terminator), then the comment.
    memcpy(head, b.data() + 42, 40);
    EXPECT_EQ(head[8], 20u);
    EXPECT_EQ(head[9], 20u);
    // The fourth character lies 6 bytes into the name. The check needs an ANSI code page that maps
    // 0xE9 to U+00E9, as 1252 does.
    EXPECT_EQ(b[42 + 40 + 6] | (b[42 + 40 + 7] << 8), 0xE9);
    // Only the low 16 bits of the flags are kept.
    memcpy(head, b.data() + 42 + 80, 40);
    EXPECT_EQ(b.size(), 42u + 80 + 40 + 14);
    EXPECT_EQ(head[7], 1u);

    rewind(s);
    SummaryList out;
    out.markersWithComments = true;
    for (LONG i = 0; i < 3; ++i) {
        // An index of -1 appends and receives the new item's place. No seek is needed between
        // rounds, as each read ends where the next header starts.
        LONG index = -1;
        ASSERT_EQ(_yqmarker::Create(s, 0, out.list, &index), S_OK);
        EXPECT_EQ(index, i);
    }
    EXPECT_STREQ(out.at(0)->name, "");
    // A comment size of 0 comes back as a null pointer, not as an empty string.
    EXPECT_EQ(out.at(0)->comment, nullptr);
    EXPECT_EQ(out.at(1)->position, -5);
    EXPECT_STREQ(out.at(1)->name, "Caf\xe9 name");
    ASSERT_NE(out.at(1)->comment, nullptr);
    EXPECT_STREQ(out.at(1)->comment, "a comment");
    EXPECT_EQ(out.at(2)->position, 0x123456789ALL);
    EXPECT_EQ(out.at(2)->length, 77);
    EXPECT_EQ(out.at(2)->flags, 1u);
    // In the list the name is stored in single bytes: 6 for the text and 1 for the terminator,
    // with nothing added for the absent comment.
    EXPECT_EQ(YqList_AllocSize(out.list, 2), (SIZE_T)YQMARKER_HEADER + 7);

    // Read into item 1 of a list of 3: replaced, the list keeps its length.
    LARGE_INTEGER third;
    third.QuadPart = 42 + 80;
    s->Seek(third, STREAM_SEEK_SET, nullptr);
    LONG index = 1;
    ASSERT_EQ(_yqmarker::Create(s, 0, out.list, &index), S_OK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(out.list->count, 3);
    EXPECT_STREQ(out.at(1)->name, "region");
    // The replaced item had a comment, which must not outlive it.
    EXPECT_EQ(out.at(1)->comment, nullptr);
    // At the end of the stream: a short header.
    index = -1;
    EXPECT_EQ(_yqmarker::Create(s, 0, out.list, &index), YQ_E_READ);
    EXPECT_EQ(out.list->count, 3);
    s->Release();
}

// Damaged stream forms: sizes beyond the stream, odd sizes, texts without
// their terminator.
TEST(MarkerStream, DamagedRecordsAreRefusedOrTerminated)
{
    const WCHAR hi[] = L"hi", ok[] = L"ok!";
    // Builds just the header. The sizes are what the record claims, and each case appends the
    // bytes that are really there.
    auto header = [](DWORD nameBytes, DWORD commentBytes) {
        Bytes b;
        b.u32(40).u32(0).u32(1).u32(0).u32(0).u32(0).u32(3).u32(0).u32(nameBytes).u32(commentBytes);
        return b;
    };
    // A null text means the read must fail and leave the list empty. Sizes are in bytes, so the
    // odd size 5 covers "ok" and half of the third character, which is dropped.
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        HRESULT result;
        const char* text;
    } cases[] = {
        {"a name size beyond the stream", header(0xFFFFFFF0, 0).raw(hi, 2).v, YQ_E_READ, nullptr},
        {"a comment size beyond the stream", header(2, 0x7FFFFFFF).fill(2).v, YQ_E_READ, nullptr},
        {"a name without its terminator", header(4, 0).raw(hi, 4).v, S_OK, "hi"},
        {"an odd name size", header(5, 0).raw(ok, 5).v, S_OK, "ok"},
        {"a header cut short", Bytes().u32(40).u32(0).u32(7).v, YQ_E_READ, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IStream* s = memorySource(c.bytes);
        SummaryList out;
        out.markersWithComments = true;
        LONG index = -1;
        EXPECT_EQ(_yqmarker::Create(s, 0, out.list, &index), c.result);
        if (c.text) {
            ASSERT_EQ(out.list->count, 1);
            EXPECT_STREQ(out.at(0)->name, c.text);
        } else {
            EXPECT_EQ(out.list->count, 0);
        }
        s->Release();
    }
}

TEST(MarkerStream, CartRecordForm)
{
    tVEREZ_CHUNK cart;
    // Neighbouring bytes always differ by 7 (modulo 256), so data shifted by even one byte would
    // fail the comparison.
    for (int i = 0; i < 424; ++i)
        cart.bytes[i] = (BYTE)(i * 7);
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    ASSERT_EQ(cart.Persist(s, 0), S_OK);
    const std::vector<unsigned char> b = streamBytes(s);
    ASSERT_EQ(b.size(), 428u);
    // The leading DWORD counts itself: 4 + 424 = 428.
    EXPECT_EQ(b[0] | (b[1] << 8), 428);
    EXPECT_EQ(memcmp(b.data() + 4, cart.bytes, 424), 0);
    rewind(s);
    tVEREZ_CHUNK* back = nullptr;
    BOOL read = FALSE;
    // The null argument is refused before anything is read, since the next call succeeds without a
    // rewind.
    EXPECT_EQ(tVEREZ_CHUNK::Create(s, 0, nullptr, &read), E_INVALIDARG);
    // With a null record pointer Create allocates the record, and the caller releases it with
    // GlobalFree.
    ASSERT_EQ(tVEREZ_CHUNK::Create(s, 0, &back, &read), S_OK);
    EXPECT_TRUE(read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(memcmp(back->bytes, cart.bytes, 424), 0);
    GlobalFree(back);
    s->Release();

    // A size other than 428 is refused and the stream stays where it was.
    std::vector<unsigned char> wrong = b;
    // 428 is 0x01AC, so this low byte makes the size 427.
    wrong[0] = 0xAB;
    IStream* w = memorySource(wrong);
    read = FALSE;
    tVEREZ_CHUNK into;
    // A pointer that is not null offers the caller's own record to be filled.
    tVEREZ_CHUNK* p = &into;
    EXPECT_EQ(tVEREZ_CHUNK::Create(w, 0, &p, &read), YQ_E_BADCHUNK);
    EXPECT_FALSE(read);
    LARGE_INTEGER zero{};
    ULARGE_INTEGER here{};
    // Moving by 0 from the current place just reports the position.
    w->Seek(zero, STREAM_SEEK_CUR, &here);
    EXPECT_EQ(here.QuadPart, 0u);
    w->Release();
}

// What the writer puts into the side text file, the reader gives back.
TEST(SideTextReader, ReadsBackWhatTheWriterWrote)
{
    for (BOOL wide = FALSE; wide <= TRUE; ++wide) {
        SCOPED_TRACE(wide);
        TempFile file;
        HANDLE h = file.open();
        SummaryList markers, commands;
        markers.marker(0, 0, 0, "Intro");
        // The name holds both a quote and a comma, the characters that delimit fields. The flag
        // value 4 is not carried by the text: it is expected back as 0.
        markers.marker(15000000, 0, 4, "Say \"hi\", twice");
        markers.marker(20000000, 32500000, YQMARKER_REGION, "Verse, 2");
        commands.command(610010000, "VEREZ", "EOM", "the end");
        // The same list is saved twice, once for each kind. Each pass must skip the other kind's
        // items, or more than four records would come back.
        ASSERT_EQ(YqSaveSummaryToFile(h, markers.list, YQSUMMARY_MARKERS, wide), S_OK);
        ASSERT_EQ(YqSaveSummaryToFile(h, markers.list, YQSUMMARY_REGIONS, wide), S_OK);
        ASSERT_EQ(YqSaveSummaryToFile(h, commands.list, YQSUMMARY_COMMANDS, wide), S_OK);

        SummaryList back;
        back.markersWithComments = true;
        EXPECT_EQ(YqReadSummaryFromFile(h, YQSUMMARY_REGIONS | YQSUMMARY_MARKERS | YQSUMMARY_COMMANDS, back.list), S_OK);
        ASSERT_EQ(back.list->count, 4);
        // Numbers restart at 1 for each kind, so the region and the command are both 1 after
        // markers 1 and 2. A command returns with its text as the name and its type and parameter
        // joined as "VEREZ:EOM".
        struct Want {
            LONGLONG position, length;
            DWORD number, flags;
            const char* name;
            const char* comment;
        } want[] = {
            {0, 0, 1, 0, "Intro", nullptr},
            {15000000, 0, 2, 0, "Say \"hi\", twice", nullptr},
            {20000000, 32500000, 1, YQMARKER_REGION, "Verse, 2", nullptr},
            {610010000, 0, 1, 0, "the end", "VEREZ:EOM"},
        };
        for (LONG i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const _yqmarker* m = back.at(i);
            EXPECT_EQ(m->position, want[i].position);
            EXPECT_EQ(m->length, want[i].length);
            EXPECT_EQ(m->number, want[i].number);
            EXPECT_EQ(m->flags, want[i].flags);
            EXPECT_STREQ(m->name, want[i].name);
            if (want[i].comment)
                EXPECT_STREQ(m->comment, want[i].comment);
            else
                EXPECT_EQ(m->comment, nullptr);
        }
        SummaryList none;
        EXPECT_EQ(YqReadSummaryFromFile(h, YQSUMMARY_TEXTS, none.list), E_NOTIMPL);
        // A null list is accepted as nothing to do, not reported as an error.
        EXPECT_EQ(YqReadSummaryFromFile(h, YQSUMMARY_MARKERS, nullptr), S_OK);
        file.close();
    }
}

// Hand-written files: empty fields, missing sections, a file with none.
TEST(SideTextReader, ToleratesOtherLayouts)
{
    // Every case expects S_OK, because a missing or incomplete table just yields no items. The
    // names list gives what must be found, in order. An unclosed quote runs to the end of its line
    // and keeps the line break.
    struct Case {
        const char* name;
        std::string text;
        DWORD kinds;
        std::vector<std::string> names;
    } cases[] = {
        {"an empty field between commas", "begin_marker_table\n00:00:01.000,,\t0,\t\"a\"\nend_marker_table\n",
         YQSUMMARY_MARKERS, {"a"}},
        {"a region missing its end word", "begin_region_table\n0:0:1.000, 0:0:2.000, 1, \"r\"\n", YQSUMMARY_REGIONS,
         {}},
        {"only regions asked", "begin_marker_table\n00:00:01.000,\t0,\t\"m\"\nend_marker_table\n",
         YQSUMMARY_REGIONS, {}},
        {"an empty file", "", YQSUMMARY_MARKERS, {}},
        {"an unclosed quote", "begin_marker_table\n00:00:01.000,\t0,\t\"open\nend_marker_table\n", YQSUMMARY_MARKERS,
         {"open\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(std::vector<unsigned char>(c.text.begin(), c.text.end()));
        // Read access is enough for the reader.
        HANDLE h = file.open(GENERIC_READ);
        SummaryList back;
        EXPECT_EQ(YqReadSummaryFromFile(h, c.kinds, back.list), S_OK);
        // Must stop the test on a mismatch, because the loop below indexes the expected names by
        // the list's count.
        ASSERT_EQ(back.list->count, (LONG)c.names.size());
        for (LONG i = 0; i < back.list->count; ++i)
            EXPECT_EQ(back.at(i)->name, c.names[i]);
        file.close();
    }
}
