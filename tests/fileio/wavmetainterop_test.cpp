// Windows half of interop/wavmeta_test.py: reads the markers of WAV files
// that sox, ffmpeg and python made, and writes a WAV file with markers,
// regions, texts and a cart record, then updates a copy's markers in place.
#include <gtest/gtest.h>
#include "createdwav.h"
#include "summarylist.h"
#include "test_paths.h"

namespace {

// ASSERT_EQ leaves the function it stands in, so this helper must return void, and a failed insert
// ends the helper but not the test that called it.
void addText(HYQLIST texts, FOURCC id, const char* text)
{
    _summaryitemtag item = {id, (LPSTR)text};
    ASSERT_EQ(YqList_AllocAndInsertItem(texts, &item, sizeof(item), -1, nullptr), S_OK);
}

// Gives one line per marker with five fields split by tabs: number, position, length, flags, name.
// Names go in unescaped, so a tab or line break in a name would shift the fields for whoever
// parses the text.
std::string describe(const SummaryList& l)
{
    std::string out;
    for (LONG i = 0; i < l.list->count; ++i) {
        const _yqmarker* m = l.at(i);
        out += std::to_string(m->number) + "\t" + std::to_string(m->position) + "\t" + std::to_string(m->length) +
               "\t" + std::to_string(m->flags) + "\t" + m->name + "\n";
    }
    return out;
}

}  // namespace

// The DISABLED_ prefix keeps googletest from running this unless disabled tests are asked for,
// since it needs a folder that other tools have filled.
TEST(DISABLED_WavMetaInterop, ReadToolFiles)
{
    const std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FileTypes types;
    for (const std::string& name : filesMatching(out, "in_*.wav")) {
        HYQFILE file = nullptr;
        ASSERT_EQ(YqOpenFile(&file, (out + "\\" + name).c_str(), 0), S_OK) << name;
        SummaryList markers;
        // EXPECT rather than ASSERT, so that a failure still reaches YqCloseFile and the marker
        // text is still written.
        EXPECT_EQ(YqGetSummaryInfo(file, markers.list, YQSUMMARY_MARKERS), S_OK) << name;
        YqCloseFile(file);
        const std::string text = describe(markers);
        ASSERT_TRUE(writeWholeFile(out + "\\" + name + ".markers", text.data(), text.size()));
    }
}

TEST(DISABLED_WavMetaInterop, WriteAndUpdate)
{
    const std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FileTypes types;
    const LONGLONG second = 10000000;
    for (int withCart = 0; withCart < 2; ++withCart) {
        const std::string path = out + (withCart ? "\\out_meta_cart.wav" : "\\out_meta.wav");
        CreatedWav w(path.c_str(), waveFormat(WAVE_FORMAT_PCM, 2, 48000, 16), 48000 * 2 + 7);
        SummaryList markers, texts, cart;
        markers.marker(0, 0, 0, "Start");
        // The integer division gives 3333333 units of 100 ns, which at 48000 Hz is 15999.998
        // frames, so sample 16000 comes out by rounding, not by truncation.
        markers.marker(second / 3, 0, 0, "Third");                     // 16000.0 samples
        markers.marker(7 * second / 10 + 104, second, YQMARKER_REGION, "Odd");  // rounds up
        // A region at 1.5 s, frame 72000, lasting 0.25 s or 12000 frames, with an empty name.
        markers.marker(3 * second / 2, second / 4, YQMARKER_REGION, "");
        markers.marker(19 * second / 10, 0, 0, "");
        addText(texts.list, mmioFOURCC('I', 'C', 'M', 'T'), "Written by the file library");
        addText(texts.list, mmioFOURCC('I', 'N', 'A', 'M'), "Even");
        // One list carries both the plain markers, whose length is 0, and the regions.
        ASSERT_EQ(YqSetSummaryInfo(w.file, markers.list, YQSUMMARY_REGIONS), S_OK);
        ASSERT_EQ(YqSetSummaryInfo(w.file, texts.list, YQSUMMARY_TEXTS), S_OK);
        if (withCart) {
            // The record stays zero apart from the ten title bytes at offset 2, which are copied
            // without a terminator.
            std::vector<BYTE> record(424, 0);
            memcpy(record.data() + 2, "Cart title", 10);
            ASSERT_EQ(YqList_AllocAndInsertItem(cart.list, record.data(), 424, -1, nullptr), S_OK);
            ASSERT_EQ(YqSetSummaryInfo(w.file, cart.list, YQSUMMARY_CART), S_OK);
        }
        ASSERT_EQ(w.save(), S_OK);
    }
    // The update of a copy of each.
    for (const char* name : {"out_meta", "out_meta_cart"}) {
        const std::string from = out + "\\" + name + ".wav", to = out + "\\" + name + "_updated.wav";
        // FALSE lets the copy replace one left by an earlier run, and the file written above stays
        // as it was for comparison.
        ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE));
        HYQFILE file = nullptr;
        ASSERT_EQ(YqOpenFile(&file, to.c_str(), YQOPEN_READWRITE), S_OK);
        SummaryList markers;
        markers.marker(second / 4, 0, 0, "New marker");
        markers.marker(second, second / 2, YQMARKER_REGION, "New region");
        // The file holds five markers and regions from the first part, and the update hands over
        // two: frame 12000, and frame 48000 with 24000 frames.
        EXPECT_EQ(YqSetSummaryInfo(file, markers.list, YQSUMMARY_MARKERS | YQSUMMARY_UPDATE), S_OK);
        YqCloseFile(file);
    }
}
