// Markers, regions, information texts and the cart record of WAV files:
// what a created file carries, what an existing file gives back, the
// in-place marker update, and files whose metadata chunks are damaged.
#include <gtest/gtest.h>
#include "summarylist.h"
#include "test_paths.h"
#include <algorithm>
#include "createdwav.h"

namespace {

// Marker positions and lengths count units of 100 ns, so this is one second.
const LONGLONG kSecond = 10000000;

// A walk of the top-level chunks of a file: id and data offset and size.
struct ChunkAt {
    // A list's id also carries its type, as in "LIST/adtl". at points behind the 8-byte chunk
    // header, and size is the stated size without the pad byte.
    std::string id;
    size_t at;
    DWORD size;
};
std::vector<ChunkAt> topChunks(const std::vector<unsigned char>& b)
{
    std::vector<ChunkAt> out;
    // The first 12 bytes are "RIFF", the size and "WAVE"; chunks start right after them.
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        DWORD size;
        memcpy(&size, &b[pos + 4], 4);
        std::string id((const char*)&b[pos], 4);
        if (id == "LIST" && pos + 12 <= b.size())
            id += "/" + std::string((const char*)&b[pos + 8], 4);
        out.push_back({id, pos + 8, size});
        // Chunks start on even offsets, so an odd size is followed by one pad byte: size 7
        // advances by 8 + 7 + 1 = 16.
        pos += 8 + size + (size & 1);
    }
    return out;
}
// Returns the first match, or null when there is none. The pointer leads into the caller's vector
// and is valid only as long as that vector lives unchanged.
const ChunkAt* chunkNamed(const std::vector<ChunkAt>& chunks, const std::string& id)
{
    for (const ChunkAt& c : chunks)
        if (c.id == id)
            return &c;
    return nullptr;
}

WORD u16(const std::vector<unsigned char>& b, size_t at) { return (WORD)(b[at] | (b[at + 1] << 8)); }
DWORD u32(const std::vector<unsigned char>& b, size_t at)
{
    DWORD v;
    memcpy(&v, &b[at], 4);
    return v;
}

// Reads the markers and regions of a file through the library.
HRESULT readMarkers(const std::string& path, SummaryList& out)
{
    // The file is closed before the caller looks at the list, so the tests also rely on the items
    // outliving the handle. A failure code does not mean an empty list: markers read before the
    // failure can be in it.
    HYQFILE file = nullptr;
    HRESULT hr = YqOpenFile(&file, path.c_str(), 0);
    if (FAILED(hr))
        return hr;
    hr = YqGetSummaryInfo(file, out.list, YQSUMMARY_MARKERS);
    YqCloseFile(file);
    return hr;
}

void addText(HYQLIST texts, const char* id, const char* text)
{
    // id must have at least four characters, as they are packed into one code. A failed ASSERT in
    // this helper ends only the helper, not the calling test.
    _summaryitemtag item = {mmioFOURCC(id[0], id[1], id[2], id[3]), (LPSTR)text};
    ASSERT_EQ(YqList_AllocAndInsertItem(texts, &item, sizeof(item), -1, nullptr), S_OK);
}

}  // namespace

TEST(WavMetadata, CreatedFileCarriesMarkersTextsAndCart)
{
    FileTypes types;
    TempPath path;
    const WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    CreatedWav w(path.c_str(), f, 66150);  // 1.5 s
    SummaryList markers, texts, cart, commands;
    // The markers are deliberately not in time order: the region starts at about 0.25 s but is
    // added after the marker at 0.5 s. The last one has an empty name, which must survive as an
    // empty string.
    markers.marker(kSecond / 2, 0, 0, "One");
    markers.marker(kSecond / 4 + 1234, kSecond / 2, YQMARKER_REGION, "Region, two");
    markers.marker(kSecond, 0, 0, "");
    addText(texts.list, "ICMT", "a comment");
    addText(texts.list, "INAM", "Name");
    std::vector<BYTE> record(424, 0);
    memcpy(&record[335], "5 ", 2);
    ASSERT_EQ(YqList_AllocAndInsertItem(cart.list, record.data(), 424, -1, nullptr), S_OK);
    // The heads and words differ in case and separator, yet both are expected to be recognised. If
    // the third command were not ignored, the end of message would move from 1 s to 3 s.
    commands.commented(kSecond, "", "verez:eom");
    commands.commented(125 * kSecond / 100, "", "VEREZ Cue In");
    commands.commented(3 * kSecond, "", "other:EOM");  // another head: ignored
    ASSERT_EQ(YqSetSummaryInfo(w.file, markers.list, YQSUMMARY_MARKERS), S_OK);
    ASSERT_EQ(YqSetSummaryInfo(w.file, texts.list, YQSUMMARY_TEXTS), S_OK);
    ASSERT_EQ(YqSetSummaryInfo(w.file, commands.list, YQSUMMARY_COMMANDS), S_OK);
    ASSERT_EQ(YqSetSummaryInfo(w.file, cart.list, YQSUMMARY_CART), S_OK);
    EXPECT_EQ(YqSetSummaryInfo(w.file, cart.list, YQSUMMARY_KIND4), E_NOTIMPL);
    ASSERT_EQ(w.save(), S_OK);

    const std::vector<unsigned char> b = readAll(path.str());
    const std::vector<ChunkAt> chunks = topChunks(b);
    std::string order;
    for (const ChunkAt& c : chunks)
        order += c.id + " ";
    // The cart record goes before the samples, while markers and texts follow them.
    EXPECT_EQ(order, "fmt  scot data cue  LIST/adtl LIST/INFO ");
    ASSERT_NE(chunkNamed(chunks, "data"), nullptr);
    // The "scot" id sits at 60, so its 8-byte header and 436 bytes end at 504, and the data header
    // brings the samples to 512.
    EXPECT_EQ(chunkNamed(chunks, "data")->at, 512u);
    // The RIFF size leaves out its own 8-byte header.
    EXPECT_EQ(u32(b, 4), b.size() - 8);
    EXPECT_TRUE(std::equal(w.samples.begin(), w.samples.end(), b.begin() + 512));

    // The cart record's derived fields.
    const size_t cartAt = chunkNamed(chunks, "scot")->at;
    EXPECT_EQ(chunkNamed(chunks, "scot")->size, 436u);
    // The length text shows whole seconds only, so 1.5 s becomes 1.
    EXPECT_EQ(std::string((const char*)&b[cartAt + 52], 5), "  :01");
    EXPECT_EQ(u16(b, cartAt + 57), 1);   // cue-in seconds
    EXPECT_EQ(u16(b, cartAt + 59), 25);  // and hundredths
    // The file's length of 1.5 s, split the same way into 1 second and 50 hundredths.
    EXPECT_EQ(u16(b, cartAt + 61), 1);
    EXPECT_EQ(u16(b, cartAt + 63), 50);
    // The rate is held in hundreds: 44100 / 100 = 441.
    EXPECT_EQ(u16(b, cartAt + 80), 441);
    EXPECT_EQ(b[cartAt + 82], 'S');
    EXPECT_EQ(b[cartAt + 83], 10);
    EXPECT_EQ(u32(b, cartAt + 84), 10u);  // end of message, tenths
    // What remains after the end of message, in hundredths: 1.5 s - 1 s = 0.5 s, so 50.
    EXPECT_EQ(u16(b, cartAt + 88), 50);
    // The record was handed over with "5 " here and must come out as two digits with a leading
    // zero.
    EXPECT_EQ(std::string((const char*)&b[cartAt + 335], 2), "05");
    EXPECT_EQ(u16(b, cartAt + 350), 1411);
    EXPECT_EQ(b[cartAt + 1] & 2, 0);

    // Read back: numbered in file order, positions on whole samples.
    SummaryList back;
    ASSERT_EQ(readMarkers(path.str(), back), S_OK);
    ASSERT_EQ(back.list->count, 3);
    struct Want {
        LONGLONG position, length;
        DWORD flags;
        const char* name;
    } want[] = {
        {kSecond / 2, 0, 0, "One"},
        {(LONGLONG)(11030 / 44100.0 * kSecond + 0.5), (LONGLONG)(22050 / 44100.0 * kSecond + 0.5), YQMARKER_REGION,
         "Region, two"},
        {kSecond, 0, 0, ""},
    };
    for (LONG i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const _yqmarker* m = back.at(i);
        // Numbers follow the order in which the markers were added, not their time, so the region
        // stays number 2 although it starts first.
        EXPECT_EQ(m->number, (DWORD)i + 1);
        EXPECT_EQ(m->position, want[i].position);
        EXPECT_EQ(m->length, want[i].length);
        EXPECT_EQ(m->flags, want[i].flags);
        EXPECT_STREQ(m->name, want[i].name);
        EXPECT_EQ(m->comment, nullptr);
        // An item is exactly its header, the name and the terminating zero; "One" takes 4 bytes
        // after the header.
        EXPECT_EQ(YqList_AllocSize(back.list, i), YQMARKER_HEADER + strlen(want[i].name) + 1);
    }

    // The cart record comes back as one 424-byte item.
    SummaryList cartBack;
    HYQFILE file = nullptr;
    ASSERT_EQ(YqOpenFile(&file, path.c_str(), 0), S_OK);
    EXPECT_EQ(YqGetSummaryInfo(file, cartBack.list, YQSUMMARY_CART), S_OK);
    // Texts can be written through YqSetSummaryInfo but not read back.
    EXPECT_EQ(YqGetSummaryInfo(file, cartBack.list, YQSUMMARY_TEXTS), E_NOTIMPL);
    YqCloseFile(file);
    ASSERT_EQ(cartBack.list->count, 1);
    ASSERT_NE(cartBack.list->storage, nullptr);
    // The list's storage begins with a pointer to the first item. Only the first 424 of the
    // chunk's 436 bytes belong to the record.
    EXPECT_EQ(memcmp(*(BYTE**)cartBack.list->storage, &b[cartAt], 424), 0);
}

// The end of message keeps 32 bits; a long file sets the length flag and
// shows 99:59; with no end of message the remaining field holds the length.
TEST(WavMetadata, CartFieldsOfLongAndPlainFiles)
{
    FileTypes types;
    struct Case {
        const char* eomCommand;
        DWORD rate;
        size_t frames;
        DWORD wantEom;
        const char* wantLength;
        WORD wantRemaining;
        BYTE wantFlag;
    } cases[] = {
        {"VEREZ:EOM", 8000, 8000 * 5, 40000, "  :05", (WORD)(LONG)((5 - 4000.0) * 100), 0},
        {nullptr, 8000, 8000 * 7 + 4000, 0, "  :07", 750, 0},
        {nullptr, 100, 100 * 6001, 0, "99:59", (WORD)600100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        TempPath path;
        CreatedWav w(path.c_str(), waveFormat(WAVE_FORMAT_PCM, 1, c.rate, 8), c.frames);
        SummaryList cart, commands;
        std::vector<BYTE> record(424, 0);
        ASSERT_EQ(YqList_AllocAndInsertItem(cart.list, record.data(), 424, -1, nullptr), S_OK);
        if (c.eomCommand)
            commands.commented(4000 * kSecond, "", c.eomCommand);
        ASSERT_EQ(YqSetSummaryInfo(w.file, commands.list, YQSUMMARY_COMMANDS), S_OK);
        ASSERT_EQ(YqSetSummaryInfo(w.file, cart.list, YQSUMMARY_CART), S_OK);
        ASSERT_EQ(w.save(), S_OK);
        const std::vector<unsigned char> b = readAll(path.str());
        // The data of "scot" starts 8 bytes after its id at 60; the next line checks that the id
        // is really there before the offsets are used.
        const size_t at = 68;
        ASSERT_EQ(std::string((const char*)&b[60], 4), "scot");
        EXPECT_EQ(u32(b, at + 84), c.wantEom);
        EXPECT_EQ(std::string((const char*)&b[at + 52], 5), c.wantLength);
        EXPECT_EQ(u16(b, at + 88), c.wantRemaining);
        EXPECT_EQ(b[at + 1] & 2, c.wantFlag);
        EXPECT_EQ(b[at + 82], 'M');
        EXPECT_EQ(std::string((const char*)&b[at + 335], 2), "00");
    }
}

// A cart record that arrives after samples were written can't move them:
// the file keeps its data at 44 and is written without "scot".
TEST(WavMetadata, LateCartRecordKeepsTheSamplesInPlace)
{
    FileTypes types;
    TempPath path;
    CreatedWav w(path.c_str(), waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16), 1000);
    // This save puts the samples in the file before the cart record is known, which is what makes
    // the record late.
    ASSERT_EQ(YqSaveData(w.file, nullptr, nullptr), S_OK);
    SummaryList cart;
    std::vector<BYTE> record(424, 7);
    ASSERT_EQ(YqList_AllocAndInsertItem(cart.list, record.data(), 424, -1, nullptr), S_OK);
    // The call still reports success, so a caller learns only from the file that the record was
    // left out.
    EXPECT_EQ(YqSetSummaryInfo(w.file, cart.list, YQSUMMARY_CART), S_OK);
    ASSERT_EQ(YqCloseFile(w.file), S_OK);
    // The file is already closed, so w must not keep the old handle.
    w.file = nullptr;
    const std::vector<unsigned char> b = readAll(path.str());
    const std::vector<ChunkAt> chunks = topChunks(b);
    EXPECT_EQ(chunkNamed(chunks, "scot"), nullptr);
    ASSERT_NE(chunkNamed(chunks, "data"), nullptr);
    // Without "scot" the header is 12 bytes, a 24-byte "fmt " chunk and the 8-byte data header, 44
    // in all.
    EXPECT_EQ(chunkNamed(chunks, "data")->at, 44u);
    EXPECT_TRUE(std::equal(w.samples.begin(), w.samples.end(), b.begin() + 44));
}

// The in-place update replaces the markers and leaves every sample byte
// where it was, whether the old chunks lay before or after the samples.
TEST(WavMetadata, InPlaceUpdateNeverMovesTheSamples)
{
    FileTypes types;
    const WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 1, 8000, 8);
    // One cue point with id 9, the id that the label below refers to.
    std::vector<unsigned char> cue = Bytes().u32(1).u32(9).fourcc("data").u32(0).u32(0).u32(400).v;
    // An odd label: its pad byte must go with it.
    std::vector<unsigned char> adtl = Bytes().fourcc("adtl").fourcc("labl").u32(7).u32(9).v;
    // The label's size of 7 is its 4-byte id and these 3 letters. The list is then 19 bytes long,
    // and WavBuilder::chunk adds the pad byte.
    adtl.insert(adtl.end(), {'a', 'b', 'c'});
    // An odd count, so the data chunk needs a pad byte too, and the update has to respect it when
    // it places chunks behind the samples.
    const std::vector<unsigned char> samples = rampBytes(301, 9);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"after the data",
         WavBuilder().fmt(f).chunk("data", samples).chunk("cue ", cue).chunk("LIST", adtl).chunk("afte", {1, 2, 3})
             .bytes()},
        {"before the data",
         WavBuilder().fmt(f).chunk("cue ", cue).chunk("LIST", adtl).chunk("data", samples).bytes()},
        {"no markers yet", WavBuilder().fmt(f).chunk("data", samples).bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempPath path;
        ASSERT_TRUE(writeWholeFile(path.str(), c.bytes.data(), c.bytes.size()));
        // The temporary vector lives until the end of this statement, so at is copied out before
        // the pointer becomes invalid.
        const size_t dataAt = chunkNamed(topChunks(c.bytes), "data")->at;
        HYQFILE file = nullptr;
        ASSERT_EQ(YqOpenFile(&file, path.c_str(), YQOPEN_READWRITE), S_OK);
        SummaryList markers;
        // At 8000 Hz these times fall on whole samples, 80 and 160, so the values read back can be
        // compared exactly.
        markers.marker(kSecond / 100, 0, 0, "new one");
        markers.marker(kSecond / 50, kSecond / 100, YQMARKER_REGION, "span");
        EXPECT_EQ(YqSetSummaryInfo(file, markers.list, YQSUMMARY_MARKERS | YQSUMMARY_UPDATE), S_OK);
        // Only markers can be updated in place; the same request for texts is turned down.
        EXPECT_EQ(YqSetSummaryInfo(file, markers.list, YQSUMMARY_TEXTS | YQSUMMARY_UPDATE), E_NOTIMPL);
        YqCloseFile(file);

        const std::vector<unsigned char> b = readAll(path.str());
        const std::vector<ChunkAt> chunks = topChunks(b);
        ASSERT_NE(chunkNamed(chunks, "data"), nullptr);
        EXPECT_EQ(chunkNamed(chunks, "data")->at, dataAt);
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), b.begin() + dataAt));
        EXPECT_EQ(u32(b, 4), b.size() - 8);
        int cues = 0, lists = 0;
        size_t end = 12;
        for (const ChunkAt& ch : chunks) {
            cues += ch.id == "cue ";
            lists += ch.id == "LIST/adtl";
            end = ch.at + ch.size + (ch.size & 1);
        }
        // One of each means that the old chunks no longer count as markers and that the new ones
        // were not merely added beside them.
        EXPECT_EQ(cues, 1);
        EXPECT_EQ(lists, 1);
        EXPECT_EQ(end, b.size());  // the walk ends exactly at the end: every pad in place
        SummaryList back;
        ASSERT_EQ(readMarkers(path.str(), back), S_OK);
        ASSERT_EQ(back.list->count, 2);
        EXPECT_STREQ(back.at(0)->name, "new one");
        EXPECT_EQ(back.at(0)->position, kSecond / 100);
        EXPECT_STREQ(back.at(1)->name, "span");
        EXPECT_EQ(back.at(1)->length, kSecond / 100);
    }
}

TEST(WavMetadata, UpdateNeedsAFileOpenedForWriting)
{
    FileTypes types;
    TempPath path;
    const std::vector<unsigned char> bytes =
        WavBuilder().fmt(waveFormat(WAVE_FORMAT_PCM, 1, 8000, 8)).chunk("data", rampBytes(100)).bytes();
    ASSERT_TRUE(writeWholeFile(path.str(), bytes.data(), bytes.size()));
    HYQFILE file = nullptr;
    ASSERT_EQ(YqOpenFile(&file, path.c_str(), 0), S_OK);
    SummaryList markers;
    markers.marker(0, 0, 0, "x");
    // Without write access both forms are refused, with and without the update flag, and the final
    // comparison shows that neither attempt changed a byte.
    EXPECT_EQ(YqSetSummaryInfo(file, markers.list, YQSUMMARY_MARKERS | YQSUMMARY_UPDATE), E_ACCESSDENIED);
    EXPECT_EQ(YqSetSummaryInfo(file, markers.list, YQSUMMARY_MARKERS), E_ACCESSDENIED);
    YqCloseFile(file);
    EXPECT_EQ(readAll(path.str()), bytes);
}

// Metadata chunks of other writers, damaged or unusual: every count and
// size is bounded by what the file holds.
TEST(WavMetadata, DamagedMarkerChunksReadWhatIsValid)
{
    FileTypes types;
    const WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 1, 1000, 8);
    // The count is given apart from the ids, so that a chunk can claim more points than it holds.
    // Each point takes 24 bytes.
    auto cuePoints = [](DWORD count, std::vector<DWORD> ids) {
        Bytes b;
        b.u32(count);
        for (DWORD id : ids)
            b.u32(id).u32(0).fourcc("data").u32(0).u32(0).u32(id * 100);
        return b.v;
    };
    // A claimed size of 0 means the true one, 4 bytes of id plus the text. Any other value is
    // written as it stands, while the bytes that follow stay the same.
    auto labl = [](DWORD id, const std::string& text, DWORD claimed = 0) {
        Bytes b;
        b.fourcc("labl").u32(claimed ? claimed : (DWORD)(4 + text.size())).u32(id);
        b.v.insert(b.v.end(), text.begin(), text.end());
        if (b.v.size() & 1)
            b.v.push_back(0);
        return b.v;
    };
    auto list = [](std::vector<std::vector<unsigned char>> parts) {
        std::vector<unsigned char> v = Bytes().fourcc("adtl").v;
        for (auto& p : parts)
            v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    // This note belongs to cue point 2, as one of the labels does, and its text "nn" must not
    // replace that marker's name.
    std::vector<unsigned char> note = Bytes().fourcc("note").u32(6).u32(2).v;
    note.insert(note.end(), {'n', 'n'});
    // This ltxt ends after the id and the value 50. The point is expected to stay a plain marker
    // with flags 0 instead of becoming a region.
    const std::vector<unsigned char> shortLtxt = Bytes().fourcc("ltxt").u32(8).u32(2).u32(50).v;
    struct Case {
        const char* name;
        std::vector<unsigned char> cue, adtl;
        HRESULT result;
        std::vector<std::string> names;
        std::vector<DWORD> flags;
    } cases[] = {
        {"other ids, a note, an unterminated label", cuePoints(2, {7, 2}),
         list({note, labl(2, std::string("two\0", 4)), labl(7, "seven")}), S_OK, {"seven", "two"}, {0, 0}},
        {"a count beyond the points held", cuePoints(1000000, {1, 2}), list({labl(1, "a")}), YQ_E_READ, {"a", ""},
         {0, 0}},
        {"a label longer than 1,024 bytes", cuePoints(1, {1}), list({labl(1, std::string(1100, 'x'))}), S_OK, {""},
         {0}},
        {"a label size beyond the list", cuePoints(1, {1}), list({labl(1, "abc", 0x7FFFFFF0)}), S_OK, {"abc"}, {0}},
        {"an ltxt too short to hold a length", cuePoints(1, {2}), list({shortLtxt, labl(2, "b")}), S_OK, {"b"}, {0}},
        {"no associated data", cuePoints(2, {1, 3}), {}, S_OK, {"", ""}, {0, 0}},
        {"a count of 0", cuePoints(0, {}), list({labl(1, "a")}), S_OK, {}, {}},
        {"a cue chunk cut short", Bytes().u32(3).u32(1).v, {}, YQ_E_READ, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavBuilder w;
        w.fmt(f).chunk("data", rampBytes(1000)).chunk("cue ", c.cue);
        // An empty adtl means no LIST chunk at all, not one of size 0.
        if (!c.adtl.empty())
            w.chunk("LIST", c.adtl);
        TempFile file(w.bytes());
        SummaryList back;
        EXPECT_EQ(readMarkers(file.path(), back), c.result);
        // This has to stop the test on a mismatch, because the loop uses the list's count to index
        // the expected names and flags.
        ASSERT_EQ(back.list->count, (LONG)c.names.size());
        for (LONG i = 0; i < back.list->count; ++i) {
            EXPECT_EQ(back.at(i)->name, c.names[i]);
            EXPECT_EQ(back.at(i)->flags, c.flags[i]);
            EXPECT_EQ(back.at(i)->number, (DWORD)i + 1);
        }
    }
}

// A file without "scot" gives one zero-filled record.
TEST(WavMetadata, CartOfAFileWithoutOne)
{
    FileTypes types;
    TempFile file(WavBuilder().fmt(waveFormat(WAVE_FORMAT_PCM, 1, 1000, 8)).chunk("data", rampBytes(10)).bytes());
    HYQFILE h = nullptr;
    ASSERT_EQ(YqOpenFile(&h, file.path().c_str(), 0), S_OK);
    SummaryList cart;
    // A missing record is not an error: the caller gets S_OK and an item of the usual size.
    EXPECT_EQ(YqGetSummaryInfo(h, cart.list, YQSUMMARY_CART), S_OK);
    YqCloseFile(h);
    ASSERT_EQ(cart.list->count, 1);
    const BYTE* p = *(BYTE**)cart.list->storage;
    EXPECT_EQ(YqList_AllocSize(cart.list, 0), 424u);
    // All 424 bytes must be 0, so no field is filled in from the file's format or length.
    EXPECT_EQ(std::count(p, p + 424, 0), 424);
}
