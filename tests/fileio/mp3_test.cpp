// The MP3 filter on files built frame by frame: frames of silence (a
// Layer III frame whose side information is all zero decodes to silence),
// damaged and hostile files, its operations' answers, and its render
// templates.
#include <gtest/gtest.h>
#include "temp_file.h"
#include "templatefixture.h"
#include "mp3fixture.h"
#include <functional>
#include <stdlib.h>

namespace {

// The filter's index, counted from zero. YqGetOpenFileInfo reports it as type.filterIndex, and
// openWithMp3Filter passes it as a literal 3, so the two have to change together.
const LONG kMp3Cookie = 3;

// One MPEG-1 Layer III header, 44,100 Hz, no CRC, of a bit rate index.
std::vector<BYTE> header(int bitrateIndex = 9, bool mono = false, bool padding = false)
{
    // The third byte holds the bit rate index in its upper four bits, then sample rate index 0
    // (44,100 Hz), then the padding bit: index 9 (128 kbps) without padding gives 0x90. The top
    // two bits of the fourth byte are the channel mode, where 0xC0 is mono and 0x40 joint stereo,
    // still two channels. Index 0 means free format.
    return {0xFF, 0xFB, (BYTE)((bitrateIndex << 4) | (padding ? 2 : 0)), (BYTE)(mono ? 0xC0 : 0x40)};
}

// Bytes of a whole frame, header included. The division drops its remainder as the format does:
// 144 * 128 * 1000 / 44100 is 417.96, so a 128 kbps frame has 417 bytes, or 418 with padding.
int frameBytes(int kbps, bool padding = false) { return 144 * kbps * 1000 / 44100 + (padding ? 1 : 0); }

// n silent frames of 128 kbps.
std::vector<BYTE> silentFrames(int n, bool mono = false)
{
    std::vector<BYTE> out;
    for (int i = 0; i < n; ++i) {
        std::vector<BYTE> f = header(9, mono);
        f.resize((size_t)frameBytes(128), 0);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

// An "Info" frame (after side information of 32 bytes, or 17 for mono)
// with a frame count and an encoder extension of delay and padding.
std::vector<BYTE> infoFrame(uint32_t frames, int delay, int padding, bool mono = false)
{
    std::vector<BYTE> f = header(9, mono);
    f.resize((size_t)frameBytes(128), 0);
    // The tag starts right behind the header and side information: at byte 36 for stereo, at 21
    // for mono.
    size_t p = 4 + (mono ? 17 : 32);
    memcpy(&f[p], "Info", 4);
    // Flags and count are big-endian 32-bit values. As the count is the one optional field
    // flagged, the encoder extension follows 12 bytes after the tag's start: name, flags and count
    // of 4 bytes each.
    f[p + 7] = 1;  // flags: frame count
    f[p + 8] = (BYTE)(frames >> 24);
    f[p + 9] = (BYTE)(frames >> 16);
    f[p + 10] = (BYTE)(frames >> 8);
    f[p + 11] = (BYTE)frames;
    p += 12;
    memcpy(&f[p], "ENCODER10", 9);
    // Delay and padding share three bytes, twelve bits each, so neither may exceed 4095; a larger
    // padding would run into the delay. A delay of 576 (0x240) and a padding of 1000 (0x3E8) give
    // 0x2403E8, stored as 24 03 E8.
    const uint32_t v = ((uint32_t)delay << 12) | (uint32_t)padding;
    f[p + 21] = (BYTE)(v >> 16);
    f[p + 22] = (BYTE)(v >> 8);
    f[p + 23] = (BYTE)v;
    return f;
}

// Makes the ten-byte header of an ID3v2.4 tag without its body; the caller joins the announced
// bytes, or leaves them out. The size is syncsafe, seven bits to a byte: 200 becomes 0, 0, 1, 72,
// as 1 * 128 + 72 = 200.
std::vector<BYTE> id3(uint32_t size, bool badSyncsafe = false)
{
    std::vector<BYTE> t = {'I', 'D', '3', 4, 0, 0, (BYTE)((size >> 21) & 0x7F), (BYTE)((size >> 14) & 0x7F),
                           (BYTE)((size >> 7) & 0x7F), (BYTE)(size & 0x7F)};
    if (badSyncsafe)
        t[8] |= 0x80;
    return t;
}

std::vector<BYTE> join(std::initializer_list<std::vector<BYTE>> parts)
{
    std::vector<BYTE> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A fresh folder of the test's own, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // GetTempPathA ends its answer with a backslash, so the name follows directly. Process ids
        // are used again, so what an earlier run may have left is removed before the folder is
        // made.
        path_ = std::string(temp) + "mp3t" + std::to_string(GetCurrentProcessId());
        TemplateStoreScope::removeFolder(path_ + "\\");
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~ScratchFolder() { TemplateStoreScope::removeFolder(path_ + "\\"); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class Mp3Filter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(YqFileIO_GetFilter(&filter_, kMp3Cookie), S_OK);
        ASSERT_TRUE(filter_);
    }
    std::string write(const std::vector<BYTE>& bytes, const char* ext = ".mp3")
    {
        std::string path = dir_.path() + "\\f" + std::to_string(++n_) + ext;
        EXPECT_TRUE(writeWholeFile(path, bytes.data(), bytes.size()));
        return path;
    }
    FileTypes types_;
    ScratchFolder dir_;
    IYqFileFilter* filter_ = nullptr;
    int n_ = 0;
};

}  // namespace

TEST_F(Mp3Filter, IsTheFourthFilterAndOffersOpeningAndWriting)
{
    char name[128] = {};
    filter_->GetName(name, sizeof(name));
    EXPECT_STREQ(name, "MP3 Audio (MP3)");
    filter_->GetFilterString(name, sizeof(name));
    EXPECT_STREQ(name, "MP3 Audio (*.mp3)|*.mp3|");
    DWORD caps = 0, kinds = 0;
    filter_->GetCaps(&caps);
    filter_->GetStreamKinds(&kinds);
    EXPECT_EQ(caps, (DWORD)(YQFILECAPS_OPEN | YQFILECAPS_WRITE)) << "written through the codec component";
    EXPECT_EQ(kinds, (DWORD)YQSTREAM_AUDIO);
    ASSERT_TRUE(mp3CodecReady());
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    YQFILTERFILE f = 1234;
    ASSERT_EQ(filter_->Create((dir_.path() + "\\out.mp3").c_str(), 0, &f, nullptr, 0), S_OK);
    EXPECT_NE(f, 0u);
    YQFILTERSTREAM s = 1;
    EXPECT_EQ(filter_->OpenStream(f, 0, 0, nullptr, &s), E_NOTIMPL) << "a created file has no stream to read";
    EXPECT_EQ(filter_->Close(f), S_OK);
    EXPECT_EQ(GetFileAttributesA((dir_.path() + "\\out.mp3").c_str()), INVALID_FILE_ATTRIBUTES)
        << "no file made before its data is saved";
    // A file opened for reading is not written.
    const std::string path = write(join({infoFrame(4, 576, 100), silentFrames(4)}));
    ASSERT_EQ(filter_->Open(path.c_str(), 0, &f), S_OK);
    EXPECT_EQ(filter_->SaveData(f, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(filter_->Close(f), S_OK);
}

// What a file holds, as the filter reads it: the clear error for what is
// no readable Layer III audio, else the length in sample frames.
TEST_F(Mp3Filter, DamagedAndHostileFiles)
{
    const int spf = 1152;
    // These bytes hold no sync by chance. Each is 37 more than the last, modulo 256, so 0xFF
    // (once, at index 228) is followed by 0x24, whose top three bits are clear, while a sync needs
    // eleven set bits. The last byte is 0x42, so none arises at a join either.
    std::vector<BYTE> junk(300);
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = (BYTE)(i * 37 + 11);
    // Five frames make 2085 bytes; without the last 100 the fifth has 317 of its 417, and the case
    // expects it not to count.
    std::vector<BYTE> cut = silentFrames(5);
    cut.resize(cut.size() - 100);
    std::vector<BYTE> freeFormat = header(0);
    freeFormat.resize(400, 0);
    std::vector<BYTE> farStart(5000, 0);
    std::vector<BYTE> mpeg25 = {0xFF, 0xE3, 0x90, 0x40};  // MPEG-2.5 frames among MPEG-1 ones
    mpeg25.resize(72 * 128000 / 11025, 0);
    // length counts sample frames; -1 is what Opened keeps when the open fails. An Info frame adds
    // no audio itself: 8 frames with delay 576 and padding 700 give 9216 - 1276 = 7940. Where its
    // numbers can't be true, the frames present decide: a count of 0xFFFFFFFF before three frames
    // gives 3456, and 4095 + 4095 to trim from 2304 trims nothing.
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        HRESULT hr;
        LONGLONG length;
    } cases[] = {
        {"an empty file", {}, YQ_E_UNSUPPORTED, -1},
        {"bytes with no sync", junk, YQ_E_UNSUPPORTED, -1},
        {"ten clean frames", silentFrames(10), S_OK, 10 * spf},
        {"a single frame", silentFrames(1), S_OK, spf},
        {"a cut last frame", cut, S_OK, 4 * spf},
        {"junk between frames", join({silentFrames(3), junk, silentFrames(4)}), S_OK, 7 * spf},
        {"other-stream frames between frames", join({silentFrames(3), mpeg25, mpeg25, silentFrames(2)}), S_OK,
         5 * spf},
        {"a leading ID3v2 tag", join({id3(200), std::vector<BYTE>(200, 0), silentFrames(6)}), S_OK, 6 * spf},
        {"an ID3v2 tag larger than the file", join({id3(0x0FFFFFFF), silentFrames(6)}), YQ_E_UNSUPPORTED, -1},
        {"an ID3v2 size that is not syncsafe", join({id3(10, true), silentFrames(6)}), YQ_E_UNSUPPORTED, -1},
        {"the first frame far from the start", join({farStart, silentFrames(4)}), YQ_E_UNSUPPORTED, -1},
        {"free-format frames", join({freeFormat, freeFormat, freeFormat}), YQ_E_UNSUPPORTED, -1},
        {"an ID3v1 tag at the end", join({silentFrames(4), {'T', 'A', 'G'}, std::vector<BYTE>(125, 0xFF)}), S_OK,
         4 * spf},
        {"an Info frame with delay and padding", join({infoFrame(8, 576, 700), silentFrames(8)}), S_OK,
         8 * spf - 576 - 700},
        {"an Info frame whose count is far too large", join({infoFrame(0xFFFFFFFFu, 0, 0), silentFrames(3)}), S_OK,
         3 * spf},
        {"an Info frame whose delay and padding exceed the audio", join({infoFrame(2, 4095, 4095), silentFrames(2)}),
         S_OK, 2 * spf},
        {"an Info frame alone", infoFrame(100, 576, 0), YQ_E_UNSUPPORTED, -1},
    };
    for (const Case& c : cases) {
        const std::string path = write(c.bytes);
        Opened o = openWithMp3Filter(path);
        EXPECT_EQ(o.hr, c.hr) << c.what;
        EXPECT_EQ(o.length, c.length) << c.what;
        if (SUCCEEDED(o.hr)) {
            EXPECT_EQ(o.channels, 2) << c.what;
            EXPECT_EQ(o.rate, 44100u) << c.what;
        }
        // Sniff is given just the path, with no open handle, and has to agree with the open in
        // each case. Comparing with FALSE makes its BOOL a bool.
        EXPECT_EQ(filter_->Sniff(INVALID_HANDLE_VALUE, path.c_str()) != FALSE, c.hr == S_OK) << c.what;
    }
}

// Every frame of a file of silence reads as silence, to the exact length,
// however the reads are cut and wherever a seek lands.
TEST_F(Mp3Filter, ReadsAndSeeksToTheExactLength)
{
    // Mono makes a sample frame one short, so the buffer sizes below equal frame counts. The
    // length comes to 46080 - 1576 = 44504.
    const std::string path = write(join({infoFrame(40, 576, 1000, true), silentFrames(40, true)}));
    YQFILTERFILE file = 0;
    ASSERT_EQ(filter_->Open(path.c_str(), 0, &file), S_OK);
    YQFILTERSTREAM s = 0;
    ASSERT_EQ(filter_->OpenStream(file, 0, 0, nullptr, &s), S_OK);
    LONGLONG length = 0;
    ASSERT_EQ(filter_->GetLength(s, &length), S_OK);
    EXPECT_EQ(length, 40 * 1152 - 576 - 1000);
    YQSTREAMINFO si;
    ASSERT_EQ(filter_->GetStreamInfo(s, &si, 0), S_OK);
    const WAVEFORMATEX* f = (const WAVEFORMATEX*)si.format;
    EXPECT_EQ(f->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f->nChannels, 1);
    EXPECT_EQ(f->wBitsPerSample, 16);
    EXPECT_EQ(f->nBlockAlign, 2);
    // The record's length is in units of 100 ns, rounded to the nearest: 44504 / 44100 s is
    // 10091609.98 units, so 10091610.
    EXPECT_EQ(si.length, (LONGLONG)(length / 44100.0 * 1e7 + 0.5));
    EXPECT_EQ(filter_->FreeStreamInfo(&si), S_OK);
    EXPECT_NE(si.format, nullptr) << "the filter leaves the format to the record's free call";
    YqFreeStreamInfo(&si);

    // The fill of 77 lies outside the tolerance of 2, so a Read that counts frames without writing
    // them fails the silence check.
    std::vector<short> buffer(5000, 77);
    LONGLONG total = 0;
    // The chunks take a single sample, part of an MP3 frame, a frame's worth from an uneven start,
    // and several frames at once. They leave the position at 6485.
    for (LONG chunk : {1, 333, 1152, 4999}) {
        LONG got = 0;
        ASSERT_EQ(filter_->Read(s, buffer.data(), chunk, &got), S_OK);
        EXPECT_EQ(got, chunk);
        // Silence, within the decoder's dither of two steps.
        for (LONG i = 0; i < got; ++i)
            ASSERT_LE(abs(buffer[(size_t)i]), 2) << "silence at " << total + i;
        total += got;
    }
    // The end of the stream is S_OK with a count of 0, not an error. got starts at -1 so that a 0
    // has to come from Read itself.
    for (;;) {
        LONG got = -1;
        ASSERT_EQ(filter_->Read(s, buffer.data(), 5000, &got), S_OK);
        if (got == 0)
            break;
        total += got;
    }
    EXPECT_EQ(total, length) << "reading ends at the length";

    // The -5 has to survive the refused and the successful calls of Seek alike, while SeekReport
    // below stores the position reached.
    LONGLONG out = -5;
    EXPECT_EQ(filter_->Seek(s, 10, YQSEEK_CUR, &out), E_NOTIMPL);
    EXPECT_EQ(filter_->Seek(s, 10, YQSEEK_END, &out), E_NOTIMPL);
    EXPECT_EQ(filter_->Seek(0, 10, YQSEEK_SET, &out), E_INVALIDARG);
    // The targets jump both ways through the file. At length - 10 the read is cut short to 10
    // frames; the other three have more than 5000 left and get the full count.
    for (LONGLONG target : {length - 10, 0LL, 20000LL, 1LL}) {
        ASSERT_EQ(filter_->Seek(s, target, YQSEEK_SET, &out), S_OK);
        LONG got = 0;
        ASSERT_EQ(filter_->Read(s, buffer.data(), 5000, &got), S_OK);
        EXPECT_EQ(got, (LONG)std::min<LONGLONG>(5000, length - target)) << "after a seek to " << target;
    }
    EXPECT_EQ(out, -5) << "the out argument is not written";
    EXPECT_EQ(filter_->Seek(s, 5, YQSEEK_SET, nullptr), S_OK);
    EXPECT_EQ(filter_->SeekReport(s, 7, YQSEEK_SET, &out), S_OK);
    EXPECT_EQ(out, 7);
    double seconds = 0;
    EXPECT_EQ(filter_->GetDuration(s, &seconds), E_NOTIMPL);
    EXPECT_EQ(filter_->GetDuration(0, &seconds), E_INVALIDARG);
    EXPECT_EQ(filter_->CloseStream(s), S_OK);
    EXPECT_EQ(filter_->Close(file), S_OK);
}

// The flat file calls find the MP3 filter by extension and by content.
TEST_F(Mp3Filter, FlatCallsOpenMp3Files)
{
    // The tag announces 20 bytes and has them, so the first frame is at byte 30. The .bin name
    // leaves just the content to go by.
    const std::vector<BYTE> bytes = join({id3(20), std::vector<BYTE>(20, 0), silentFrames(12)});
    for (const char* ext : {".mp3", ".bin"}) {
        const std::string path = write(bytes, ext);
        HYQFILE file = nullptr;
        ASSERT_EQ(YqOpenFile(&file, path.c_str(), 0), S_OK) << ext;
        YQFILEINFO fi;
        ASSERT_EQ(YqGetOpenFileInfo(file, &fi), S_OK) << ext;
        EXPECT_EQ(fi.type.filterIndex, kMp3Cookie) << ext;
        EXPECT_STREQ(fi.type.name, "MP3 Audio (MP3)") << ext;
        ASSERT_EQ(fi.streamCount, 1) << ext;
        EXPECT_EQ(fi.streams[0].sampleCount, 12 * 1152) << ext;
        YqFreeFileInfo(&fi);
        YqCloseFile(file);
    }
    // A long path is sniffed whole.
    std::string deep = dir_.path();
    // CreateDirectoryA makes one level at a time, so each is created as the path grows. A level
    // adds 26 characters, so a path that starts below 150 ends at 175 at most, within MAX_PATH
    // even with the file name.
    for (int i = 0; deep.size() < 150; ++i) {
        deep += "\\folder_with_a_long_name_" + std::to_string(i);
        CreateDirectoryA(deep.c_str(), nullptr);
    }
    const std::string path = deep + "\\song.bin";
    ASSERT_TRUE(writeWholeFile(path, bytes.data(), bytes.size()));
    EXPECT_TRUE(filter_->Sniff(INVALID_HANDLE_VALUE, path.c_str()));
}

namespace {

class Mp3Templates : public ::testing::Test {
protected:
    void SetUp() override
    {
        IYqFileFilter* f = nullptr;
        ASSERT_EQ(YqFileIO_GetFilter(&f, kMp3Cookie), S_OK);
        // QueryInterface adds a reference, which TearDown gives back. TearDown also runs when
        // SetUp has failed, hence its test for null.
        ASSERT_EQ(f->QueryInterface(IID_IYqTemplateFilter, (void**)&t_), S_OK);
        ASSERT_EQ(t_->PrepareTemplates(), S_OK);
    }
    void TearDown() override
    {
        if (t_)
            t_->Release();
    }
    void project(WORD channels, DWORD rate, WORD bits, DWORD outputs)
    {
        WAVEFORMATEX p = waveFormat(WAVE_FORMAT_PCM, channels, rate, bits);
        ASSERT_EQ(t_->SetProjectFormat(&p, outputs, nullptr, nullptr, 0, nullptr, FALSE), S_OK);
    }
    // Copies the current template's codec parameters, 19 DWORDs or 76 bytes, out of their global
    // memory block, so the lock ends with the call. Without a template, or with a smaller block,
    // the result is empty, so callers check for size 19 before they index it.
    std::vector<DWORD> words()
    {
        YQRENDERTEMPLATE* r = nullptr;
        t_->GetCurrentTemplate(&r);
        if (!r || !r->audio || !r->audio->extra || r->audio->extraSize < 76)
            return {};
        const DWORD* w = (const DWORD*)GlobalLock(r->audio->extra);
        std::vector<DWORD> v(w, w + 19);
        GlobalUnlock(r->audio->extra);
        return v;
    }
    TemplateStoreScope store_;
    FileTypes types_;
    IYqTemplateFilter* t_ = nullptr;
};

}  // namespace

TEST_F(Mp3Templates, BuiltInsCarryTheirBitRates)
{
    project(2, 44100, 16, 1);
    LONG count = 0, builtIns = 0;
    ASSERT_EQ(t_->GetTemplateCount(&count), S_OK);
    ASSERT_EQ(t_->GetBuiltInCount(&builtIns), S_OK);
    // Position 0 is "Project Default", which counts as a template but not as a built-in; hence 10
    // against 9, and row i - 1 for position i.
    EXPECT_EQ(count, 10);
    EXPECT_EQ(builtIns, 9);
    struct Row {
        const char* name;
        WORD channels;
        DWORD bitrate, mono;
    } rows[] = {{"320 kbps Stereo", 2, 320000, 0}, {"160 kbps Mono", 1, 160000, 1}, {"160 kbps Stereo", 2, 160000, 0},
                {"128 kbps Mono", 1, 128000, 1},   {"128 kbps Stereo", 2, 128000, 0}, {"64 kbps Mono", 1, 64000, 1},
                {"64 kbps Stereo", 2, 64000, 0},   {"16 kbps Mono", 1, 16000, 1},   {"8 kbps Mono", 1, 8000, 1}};
    for (LONG i = 1; i <= 9; ++i) {
        const Row& r = rows[i - 1];
        char name[260] = {};
        ASSERT_EQ(t_->GetTemplateName(i, name, sizeof(name)), S_OK);
        EXPECT_STREQ(name, r.name);
        ASSERT_EQ(t_->SelectTemplate(i), S_OK);
        std::vector<DWORD> w = words();
        ASSERT_EQ(w.size(), 19u) << r.name;
        EXPECT_EQ(w[0], r.bitrate) << r.name;
        EXPECT_EQ(w[1], 5u) << r.name;
        EXPECT_EQ(w[11], 1u) << r.name;
        EXPECT_EQ(w[16], r.mono) << r.name;
        // Together with words 0, 1, 11 and 16 this covers all 19, so a stray parameter shows up.
        // Word 1 is the quality, and word 16 is 1 for mono.
        for (int k : {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 17, 18})
            EXPECT_EQ(w[(size_t)k], 0u) << r.name << " word " << k;
        BYTE header[20];
        LONG files = 0, streams = 0;
        ASSERT_EQ(t_->GetRenderParams(&files, nullptr, nullptr, nullptr, (WAVEFORMATEX*)header, &streams, nullptr),
                  S_OK);
        const WAVEFORMATEX* h = (const WAVEFORMATEX*)header;
        EXPECT_EQ(h->nChannels, r.channels) << r.name;
        EXPECT_EQ(h->nSamplesPerSec, 44100u) << r.name;
        EXPECT_EQ(h->wBitsPerSample, 16) << r.name;
        EXPECT_EQ(streams, 1);
        char description[300] = {};
        t_->GetTemplateDescription(i, description, sizeof(description));
        EXPECT_EQ(std::string(description), std::string("Create a ") + (r.mono ? "mono " : "stereo ") +
                                                std::to_string(r.bitrate / 1000) + " kbps MP3 file");
    }
    EXPECT_EQ(t_->SelectTemplate(10), S_FALSE) << "past the end";
    YQRENDERTEMPLATE* fresh = nullptr;
    ASSERT_EQ(t_->NewTemplate(&fresh), S_OK);
    EXPECT_EQ(fresh->audio->extraSize, 76u);
    t_->FreeTemplate(&fresh);
}

// "Project Default" is 16-bit 44,100 Hz PCM of the project's channel count
// at 128 kbps, whatever the project's own rate and depth.
TEST_F(Mp3Templates, ProjectDefaultFollowsTheChannelCount)
{
    struct Case {
        WORD channels;
        DWORD rate;
        WORD bits;
        DWORD mono;
        const char* description;
    } cases[] = {{1, 48000, 24, 1, "Create a mono 128 kbps MP3 file"},
                 {2, 96000, 32, 0, "Create a stereo 128 kbps MP3 file"},
                 {6, 22050, 8, 0, "Create a stereo 128 kbps MP3 file"}};
    for (const Case& c : cases) {
        // Project Default is worked out from the project format, so that is set before the
        // selection. Six channels count as stereo for the codec, yet the PCM format keeps all six:
        // 12 bytes a block, 529,200 a second.
        project(c.channels, c.rate, c.bits, 1);
        ASSERT_EQ(t_->SelectTemplate(0), S_OK);
        char text[300] = {};
        t_->GetTemplateName(0, text, sizeof(text));
        EXPECT_STREQ(text, "Project Default");
        t_->GetTemplateDescription(0, text, sizeof(text));
        EXPECT_STREQ(text, c.description) << c.channels;
        YQRENDERTEMPLATE* r = nullptr;
        t_->GetCurrentTemplate(&r);
        ASSERT_TRUE(r && r->audio && r->audio->format);
        const WAVEFORMATEX* f = r->audio->format;
        EXPECT_EQ(f->wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f->nChannels, c.channels);
        EXPECT_EQ(f->nSamplesPerSec, 44100u);
        EXPECT_EQ(f->wBitsPerSample, 16);
        EXPECT_EQ(f->nBlockAlign, 2 * c.channels);
        EXPECT_EQ(f->nAvgBytesPerSec, 88200u * c.channels);
        std::vector<DWORD> w = words();
        ASSERT_EQ(w.size(), 19u);
        EXPECT_EQ(w[0], 128000u);
        EXPECT_EQ(w[16], c.mono);
    }
}

TEST_F(Mp3Templates, RenderFileCounts)
{
    // A stored stereo template of two outputs, for the rows that need one.
    project(2, 44100, 16, 1);
    ASSERT_EQ(t_->SelectTemplate(3), S_OK);
    YQRENDERTEMPLATE* current = nullptr;
    // The pointer leads to the filter's live template: the outputs and name changed through it are
    // what SaveCurrentTemplate stores. The new template goes behind the ten others, at position
    // 10.
    t_->GetCurrentTemplate(&current);
    current->audio->outputs = 2;
    strcpy(current->name, "Two outputs");
    ASSERT_EQ(t_->SaveCurrentTemplate(), S_OK);
    LONG count = 0;
    t_->GetTemplateCount(&count);
    ASSERT_EQ(count, 11);
    // A template of one output makes one file, whatever the project has. One of two outputs makes
    // a file for each project output, but no fewer than its own two: 3 gives 3, 2 gives 2, 1 gives
    // 2.
    struct Case {
        LONG position;   // 4: "128 kbps Mono", 10: the stored stereo one of two outputs
        WORD channels;
        DWORD outputs;
        LONG files;
    } cases[] = {{4, 6, 1, 1}, {4, 6, 3, 1}, {10, 2, 3, 3}, {10, 2, 2, 2}, {10, 2, 1, 2}, {5, 2, 4, 1}};
    for (const Case& c : cases) {
        project(c.channels, 44100, 16, c.outputs);
        ASSERT_EQ(t_->SelectTemplate(c.position), S_OK);
        LONG files = 0;
        ASSERT_EQ(t_->GetRenderParams(&files, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
        EXPECT_EQ(files, c.files) << "position " << c.position << ", " << c.channels << " channels, " << c.outputs
                                  << " outputs";
    }
    t_->DeleteTemplate("Two outputs");
}
