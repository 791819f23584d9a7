// The AVI file filter through Video for Windows: its type answers, reading
// files it wrote itself (uncompressed video and PCM), a save that the
// progress callback cancels, and the Windows half of interop/avi_test.py,
// which reads the files the tools made and writes files for the tools.
#include <gtest/gtest.h>
#include "test_paths.h"
#include "summarylist.h"
#include "wavfixture.h"
#include <vfw.h>
#include <algorithm>
#include <fstream>
#include <math.h>

namespace {

// Selects the AVI filter when fetching it and when creating a file, and is the answer expected
// when a written AVI is identified.
const LONG kAviCookie = 1;
// The top bit is clear, so SUCCEEDED accepts this value just like S_OK. Only a comparison with the
// exact code shows that the video cannot be decoded.
const HRESULT kNoVideoDecoder = (HRESULT)0x0004E006L;

// Returns null if the library hands no filter back, which is why some tests check the result
// before using it.
IYqFileFilter* aviFilter()
{
    IYqFileFilter* f = nullptr;
    YqFileIO_GetFilter(&f, kAviCookie);
    return f;
}

// Describes uncompressed 24-bit pictures; a positive height means the rows run bottom-up. Rows are
// padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, and (120 + 31) / 32 * 4 gives 16.
BITMAPINFOHEADER dib24(LONG w, LONG h)
{
    BITMAPINFOHEADER b = {};
    b.biSize = sizeof(b);
    b.biWidth = w;
    b.biHeight = h;
    b.biPlanes = 1;
    b.biBitCount = 24;
    b.biSizeImage = (DWORD)(((w * 24 + 31) / 32) * 4 * h);
    return b;
}

// An AVI made by the filter: video frames and audio samples from memory.
struct WrittenAvi {
    // Kept after the file is written, so that tests can compare what they read with exactly what
    // went in.
    std::vector<unsigned char> frames, samples;
    BITMAPINFOHEADER bih;
    WAVEFORMATEX pcm;
    // Stays a failure if the file cannot even be created, so a test that asserts on saved stops
    // before reading.
    HRESULT saved = E_FAIL;

    // Writes and closes the whole file, so the object is ready for comparison once built. A null
    // target stores the audio in its source format. When sound is given it replaces the generated
    // ramp, and sampleFrames is then ignored.
    WrittenAvi(const std::string& path, LONG w, LONG h, int frameCount, double fps, const WAVEFORMATEX& audio,
               size_t sampleFrames, const WAVEFORMATEX* target = nullptr, YQWRITEPROGRESS progress = nullptr,
               HYQLIST markers = nullptr, const std::vector<unsigned char>* sound = nullptr)
        : bih(dib24(w, h)), pcm(audio)
    {
        // One picture after another without gaps: 32 by 16 pixels are 96 * 16 = 1536 bytes, so 12
        // frames take 18432.
        frames = rampBytes((size_t)bih.biSizeImage * frameCount, 5);
        samples = sound ? *sound : rampBytes(sampleFrames * audio.nBlockAlign, 9);
        IStream* vsrc = memorySource(frames);
        IStream* asrc = memorySource(samples);
        YQSTREAMINFO v = {}, a = {};
        v.kind = YQSTREAM_VIDEO;
        // The formats point at members or at the caller's data, not at blocks made for the
        // library, so v and a are never passed to YqFreeStreamInfo.
        v.format = &bih;
        v.frameRate = fps;
        lstrcpyA(v.name, "Pictures");
        a.kind = YQSTREAM_AUDIO;
        // This is the format stored in the file. The source keeps its own format in formats[1],
        // and where the two differ the save has to convert.
        a.format = (void*)(target ? target : &pcm);
        a.filterIndex = kAviCookie;
        lstrcpyA(a.name, "Sound");
        // The three arrays run in parallel: entry 0 is the video and entry 1 the audio. The
        // reading tests rely on this order when they open stream 0 for pictures and stream 1 for
        // sound.
        YQSTREAMINFO* streams[2] = {&v, &a};
        IStream* sources[2] = {vsrc, asrc};
        void* formats[2] = {nullptr, &pcm};
        YQCREATEINFO ci = {};
        ci.type.filterIndex = kAviCookie;
        ci.streamCount = 2;
        ci.sources = sources;
        ci.sourceFormats = formats;
        ci.streams = streams;
        HYQFILE file = nullptr;
        HRESULT hr = YqCreateFile(&file, path.c_str(), &ci);
        EXPECT_EQ(hr, S_OK);
        if (SUCCEEDED(hr)) {
            // Markers are handed over between creating and saving, straight to the filter behind
            // the library's file handle.
            if (markers) {
                EXPECT_EQ(file->filter->SetSummaryInfo(file->file, markers, YQSUMMARY_MARKERS), S_OK);
            }
            WRITE_STATUS status = {0, 1000};
            // Only this result is kept. The file is closed whether or not the save worked, so a
            // cancelled save leaves no open handle behind.
            saved = YqSaveData(file, &status, progress);
            YqCloseFile(file);
        }
        // Released only after the file is closed, and also when creating it failed.
        vsrc->Release();
        asrc->Release();
    }
};

// Everything one stream of an open file delivers.
struct StreamDump {
    DWORD kind = 0;
    std::vector<unsigned char> format;  // delivered format (with colours)
    std::vector<unsigned char> data;    // samples, or frame bits one after another
    LONGLONG length = 0;
    // The two results start out differently: opened counts as failed until OpenStream has
    // answered, while read stays S_OK unless a read reports an error.
    HRESULT opened = E_FAIL;
    HRESULT read = S_OK;
};

// Opens one stream, reads it to its end in the way its kind needs, and closes it. If it does not
// open, the result has only opened set and no data, so callers can pass streams they expect to
// fail.
StreamDump dumpStream(IYqFileFilter* f, YQFILTERFILE file, LONG index)
{
    StreamDump d;
    YQFILTERSTREAM s = 0;
    d.opened = f->OpenStream(file, index, 0, nullptr, &s);
    if (FAILED(d.opened))
        return d;
    YQSTREAMINFO info = {};
    EXPECT_EQ(f->GetStreamInfo(s, &info, 0), S_OK);
    d.kind = info.kind;
    f->GetLength(s, &d.length);
    if (info.kind == YQSTREAM_AUDIO && info.format) {
        const WAVEFORMATEX* wfx = (const WAVEFORMATEX*)info.format;
        // 16 bytes are the fields up to wBitsPerSample; cbSize and any codec data after it are
        // left out.
        d.format.assign((const BYTE*)wfx, (const BYTE*)wfx + 16);
        // Reads 3001 sample frames at a time. For 22050 frames that makes seven full reads and a
        // last one of 1043, so the cut at the end is exercised too.
        std::vector<BYTE> buf((size_t)wfx->nBlockAlign * 3001);
        for (;;) {
            LONG got = 0;
            HRESULT hr = f->Read(s, buf.data(), 3001, &got);
            if (hr == YQ_E_ENDOFDATA || got == 0)
                break;
            if (FAILED(hr)) {
                d.read = hr;
                break;
            }
            // got counts sample frames, so it is scaled by the block size; a short read adds only
            // what arrived.
            d.data.insert(d.data.end(), buf.begin(), buf.begin() + (size_t)got * wfx->nBlockAlign);
        }
    } else if (info.kind == YQSTREAM_VIDEO && info.format) {
        const BITMAPINFOHEADER* bih = (const BITMAPINFOHEADER*)info.format;
        // A biClrUsed of 0 means a full colour table at 8 bits or fewer, so 8-bit pictures get 256
        // entries. At 24 bits it means none.
        DWORD colours = bih->biClrUsed;
        if (!colours && bih->biBitCount <= 8)
            colours = 1u << bih->biBitCount;
        // Takes biSize from the header rather than the size of the struct, so longer header
        // versions are kept whole. Each colour entry is 4 bytes.
        d.format.assign((const BYTE*)bih, (const BYTE*)bih + bih->biSize + colours * 4);
        const DWORD row = (DWORD)(((bih->biWidth * bih->biBitCount + 31) / 32) * 4);
        // A negative height marks a top-down picture; its size needs the absolute value.
        const DWORD image = row * (DWORD)(bih->biHeight < 0 ? -bih->biHeight : bih->biHeight);
        for (;;) {
            void* bits = nullptr;
            HRESULT hr = f->ReadFrame(s, &bits, nullptr);
            if (hr == YQ_E_ENDOFDATA)
                break;
            if (FAILED(hr) || !bits) {
                d.read = hr;
                break;
            }
            // Copied at once, because the loop asks for the next frame right away and keeps no
            // earlier pointer.
            d.data.insert(d.data.end(), (const BYTE*)bits, (const BYTE*)bits + image);
        }
    }
    // Must come after the loops, since wfx and bih point into the format that info holds.
    f->FreeStreamInfo(&info);
    EXPECT_EQ(f->CloseStream(s), S_OK);
    return d;
}

// Binary mode matters: in text mode Windows would write each byte 0x0A as 0x0D 0x0A and shift
// everything after it.
void writeBytes(const std::string& path, const std::vector<unsigned char>& v)
{
    std::ofstream o(path, std::ios::binary);
    o.write((const char*)v.data(), (std::streamsize)v.size());
}

}  // namespace

TEST(AviFilter, TypeAnswers)
{
    FileTypes list;
    IYqFileFilter* f = aviFilter();
    ASSERT_NE(f, nullptr);
    char text[256];
    f->GetName(text, sizeof(text));
    EXPECT_STREQ(text, "Video for Windows (AVI)");
    f->GetDescription(text, sizeof(text));
    EXPECT_STREQ(text, "Video for Windows (AVI) may contain video and audio data");
    f->GetFilterString(text, sizeof(text));
    EXPECT_STREQ(text, "Video for Windows (*.avi)|*.avi|");
    LONG count = 0;
    // Builds the list that GetFormatInfo then indexes, and gives its length. Valid indexes run
    // from 0 to count - 1, so asking for count itself is refused below.
    ASSERT_EQ(f->BuildFormatList(&count), S_OK);
    ASSERT_GE(count, 1);
    EXPECT_LE(count, 100);
    YQFILEFORMATINFO fi = {};
    ASSERT_EQ(f->GetFormatInfo(0, &fi), S_OK);
    EXPECT_STREQ(fi.name, "PCM");
    EXPECT_EQ(fi.streamKind, (DWORD)YQSTREAM_AUDIO);
    // Only the PCM entry is required; the second and third are checked if the list is long enough
    // to have them.
    if (count > 1) {
        ASSERT_EQ(f->GetFormatInfo(1, &fi), S_OK);
        EXPECT_STREQ(fi.name, "Uncompressed Video");
        EXPECT_EQ(fi.streamKind, (DWORD)YQSTREAM_VIDEO);
    }
    if (count > 2) {
        ASSERT_EQ(f->GetFormatInfo(2, &fi), S_OK);
        EXPECT_STREQ(fi.name, "");
        EXPECT_EQ(fi.streamKind, 0u);
    }
    EXPECT_EQ(f->GetFormatInfo(count, &fi), E_INVALIDARG);
    DWORD caps = 0, kinds = 0;
    f->GetCaps(&caps);
    f->GetStreamKinds(&kinds);
    EXPECT_EQ(caps, (DWORD)(YQFILECAPS_OPEN | YQFILECAPS_WRITE)) << "written through its render templates";
    IYqTemplateFilter* templates = nullptr;
    EXPECT_EQ(f->QueryInterface(IID_IYqTemplateFilter, (void**)&templates), S_OK);
    if (templates) {
        CLSID id = {};
        EXPECT_EQ(templates->GetClassID(&id), S_OK);
        EXPECT_TRUE(IsEqualCLSID(id, CLSID_YqAviTemplates));
        templates->Release();
    }
    EXPECT_EQ(kinds, 3u);
    // 0 is the value the tests use for no file, and closing it is refused.
    EXPECT_EQ(f->Close(0), E_INVALIDARG);

    // Content, not the name, decides: a WAVE form named .avi is no AVI.
    TempPath wav(".avi");
    WavBuilder b;
    // Twenty zero bytes make ten frames of 16-bit mono, a small but complete WAVE file.
    b.fmt(waveFormat(1, 1, 8000, 16)).chunk("data", std::vector<unsigned char>(20, 0));
    std::vector<unsigned char> bytes = b.bytes();
    ASSERT_TRUE(writeWholeFile(wav.str(), bytes.data(), bytes.size()));
    HANDLE h = CreateFileA(wav.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(f->Sniff(h, wav.c_str()));
    // An invalid handle gives a plain no, even though the path names an existing file.
    EXPECT_FALSE(f->Sniff(INVALID_HANDLE_VALUE, wav.c_str()));
    CloseHandle(h);
    // Starts at -1 because 0 is the expected answer; a call that wrote nothing would otherwise
    // pass.
    LONG cookie = -1;
    EXPECT_EQ(YqGetFileInfoCookie(nullptr, wav.c_str(), &cookie), S_OK);
    EXPECT_EQ(cookie, 0) << "the WAV filter reads it";
}

TEST(AviFilter, WrittenFileReadsBack)
{
    FileTypes list;
    TempPath path(".avi");
    const WAVEFORMATEX pcm = waveFormat(1, 2, 22050, 16);
    // 12 frames at 10 per second last 1.2 s and 22050 samples at 22050 Hz last 1 s, so the file's
    // duration shows which stream decided it.
    WrittenAvi w(path.str(), 32, 16, 12, 10.0, pcm, 22050);
    ASSERT_EQ(w.saved, S_OK);

    LONG cookie = -1;
    ASSERT_EQ(YqGetFileInfoCookie(nullptr, path.c_str(), &cookie), S_OK);
    EXPECT_EQ(cookie, kAviCookie);
    IYqFileFilter* f = aviFilter();
    EXPECT_EQ(f->GetStreamCountFromPath(path.c_str()), 2);
    YQFILTERFILE file = 0;
    ASSERT_EQ(f->Open(path.c_str(), 0, &file), S_OK);
    YQFILEINFO fi = {};
    ASSERT_EQ(f->GetFileInfo(file, &fi, 0), S_OK);
    EXPECT_EQ(fi.streamCount, 2);
    EXPECT_EQ(fi.streamKindMask, (DWORD)(YQSTREAM_AUDIO | YQSTREAM_VIDEO));
    // Durations count units of 100 ns: 1.2e7 is 1.2 s, and the tolerance of 1e4 is 1 ms.
    EXPECT_NEAR((double)fi.duration, 1.2e7, 1e4) << "the video's 12 frames at 10 fps are the longest";
    StreamDump v = dumpStream(f, file, 0), a = dumpStream(f, file, 1);
    ASSERT_EQ(v.kind, (DWORD)YQSTREAM_VIDEO);
    ASSERT_EQ(a.kind, (DWORD)YQSTREAM_AUDIO);
    EXPECT_EQ(v.length, 12);
    EXPECT_EQ(a.length, 22050);
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes instead of thousands of
    // bytes.
    EXPECT_TRUE(v.data == w.frames) << v.data.size() << " of " << w.frames.size() << " frame bytes";
    EXPECT_TRUE(a.data == w.samples) << a.data.size() << " of " << w.samples.size() << " sample bytes";

    // Seeks and the end of the stream.
    YQFILTERSTREAM s = 0;
    ASSERT_EQ(f->OpenStream(file, 1, 0, nullptr, &s), S_OK);
    LONGLONG at = -1;
    // With 2 as the third argument the offset counts back from the end: 100 leads to 21950. The
    // value 3 is refused further down.
    EXPECT_EQ(f->Seek(s, 100, 2, &at), S_OK);
    EXPECT_EQ(at, 22050 - 100);
    // Room for 500 frames of 16-bit stereo at 4 bytes each.
    std::vector<BYTE> buf(4 * 500);
    LONG got = 0;
    EXPECT_EQ(f->Read(s, buf.data(), 500, &got), S_OK);
    EXPECT_EQ(got, 100) << "the count is cut to what remains";
    // Frame 21950 starts at byte 87800 of the source, and the 100 frames left are 400 bytes.
    EXPECT_EQ(0, memcmp(buf.data(), w.samples.data() + (22050 - 100) * 4, 400));
    EXPECT_EQ(f->Read(s, buf.data(), 500, &got), YQ_E_ENDOFDATA);
    EXPECT_EQ(f->Seek(s, 0, 3, &at), E_INVALIDARG);
    void* bits = nullptr;
    EXPECT_EQ(f->ReadFrame(s, &bits, nullptr), E_INVALIDARG) << "frames come from video streams only";
    EXPECT_EQ(f->CloseStream(s), S_OK);
    // The file has streams 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(f->OpenStream(file, 2, 0, nullptr, &s), E_INVALIDARG);
    EXPECT_EQ(f->Close(file), S_OK);
}

TEST(AviFilter, MarkersAtCloseAndAtOnce)
{
    FileTypes list;
    TempPath path(".avi");
    // Swaps the four characters of ".avi" for the side file's extension; the TempPath must
    // therefore end in exactly that.
    const std::string side = path.str().substr(0, path.str().size() - 4) + ".YQL";
    // Put there beforehand, so that its absence after writing proves that it was deleted.
    ASSERT_TRUE(writeWholeFile(side, "x", 1));
    SummaryList marks;
    // Deliberately not in time order: 0.5 s comes before 0.25 s, and the file has to give the
    // markers back in the order they were added.
    marks.marker(5000000, 0, 0, "odd");                    // 0.5 s
    marks.marker(2500000, 4000000, YQMARKER_REGION, "");  // 0.25 s for 0.4 s
    WrittenAvi w(path.str(), 16, 16, 10, 10.0, waveFormat(1, 1, 8000, 16), 8000, nullptr, nullptr, marks.list);
    ASSERT_EQ(w.saved, S_OK);
    EXPECT_EQ(GetFileAttributesA(side.c_str()), INVALID_FILE_ATTRIBUTES) << "closing deletes the side file";

    IYqFileFilter* f = aviFilter();
    YQFILTERFILE file = 0;
    ASSERT_EQ(f->Open(path.c_str(), 0, &file), S_OK);
    SummaryList got;
    // The call reports the missing side file and still fills the list from the AVI, so a caller
    // must not take this code to mean that there are no markers.
    EXPECT_EQ(f->GetSummaryInfo(file, got.list, YQSUMMARY_MARKERS), YQ_E_CANTOPEN) << "no side file";
    ASSERT_EQ(got.list->count, 2);
    EXPECT_EQ(got.at(0)->position, 5000000);
    EXPECT_STREQ(got.at(0)->name, "odd");
    EXPECT_EQ(got.at(1)->position, 2500000);
    EXPECT_EQ(got.at(1)->length, 4000000);
    // Masked, because only the region bit is promised; other flags may be set.
    EXPECT_EQ(got.at(1)->flags & YQMARKER_REGION, (DWORD)YQMARKER_REGION);
    EXPECT_EQ(f->GetSummaryInfo(file, got.list, YQSUMMARY_TEXTS), E_NOTIMPL);

    // Writing at once replaces what the file held.
    SummaryList now;
    now.marker(1250000, 0, 0, "one");
    // With the update flag the markers go into the open file right away, with no save or close.
    // The same handle is then used to read them back.
    ASSERT_EQ(f->SetSummaryInfo(file, now.list, YQSUMMARY_UPDATE | YQSUMMARY_MARKERS), S_OK);
    SummaryList again;
    f->GetSummaryInfo(file, again.list, YQSUMMARY_MARKERS);
    // One marker, not three: the new list replaces the two saved earlier instead of adding to
    // them.
    ASSERT_EQ(again.list->count, 1);
    EXPECT_EQ(again.at(0)->position, 1250000);
    EXPECT_STREQ(again.at(0)->name, "one");
    // The file still reads.
    StreamDump a = dumpStream(f, file, 1);
    // Rewriting the markers must leave the sample data as it was.
    EXPECT_TRUE(a.data == w.samples);
    EXPECT_EQ(f->Close(file), S_OK);
}

TEST(AviFilter, ShortAudioSourceGivesSilence)
{
    FileTypes list;
    TempPath path(".avi");
    // The audio source holds 1000 frames; the video lasts 2 seconds.
    WrittenAvi w(path.str(), 16, 16, 20, 10.0, waveFormat(1, 1, 8000, 16), 1000);
    ASSERT_EQ(w.saved, S_OK);
    IYqFileFilter* f = aviFilter();
    YQFILTERFILE file = 0;
    ASSERT_EQ(f->Open(path.c_str(), 0, &file), S_OK);
    StreamDump a = dumpStream(f, file, 1);
    // The source has 2000 bytes, while two seconds would need 32000. Only a lower limit is
    // asserted, and it has to hold before std::equal walks a.data for the source's full length.
    ASSERT_GE(a.data.size(), w.samples.size());
    EXPECT_TRUE(std::equal(w.samples.begin(), w.samples.end(), a.data.begin()));
    for (size_t i = w.samples.size(); i < a.data.size(); ++i)
        ASSERT_EQ(a.data[i], 0) << "byte " << i;
    f->Close(file);
}

TEST(AviFilter, CancelledSave)
{
    FileTypes list;
    TempPath path(".avi");
    // Returning FALSE tells the save to stop. The lambda captures nothing, which is what lets it
    // convert to a plain function pointer.
    YQWRITEPROGRESS stop = [](WRITE_STATUS*, LONGLONG) -> int { return FALSE; };
    WrittenAvi w(path.str(), 16, 16, 40, 10.0, waveFormat(1, 1, 8000, 16), 32000, nullptr, stop);
    // Cancelling gives its own failure code, so a caller can tell it from a write error.
    EXPECT_EQ(w.saved, (HRESULT)0x8004E00CL);
}

TEST(AviFilter, DamagedFilesFail)
{
    FileTypes list;
    IYqFileFilter* f = aviFilter();
    YQFILTERFILE file = 0;
    EXPECT_NE(f->Open("Z:\\no\\such\\folder\\x.avi", 0, &file), S_OK);
    // A failed open leaves the handle at 0.
    EXPECT_EQ(file, 0u);
    // A file cut short anywhere is refused before the system reads it.
    TempPath cut(".avi");
    WrittenAvi w(cut.str(), 8, 6, 4, 10.0, waveFormat(1, 1, 8000, 16), 800);
    ASSERT_EQ(w.saved, S_OK);
    std::vector<unsigned char> whole;
    {
        // The block closes the input before the same path is overwritten with damaged versions.
        std::ifstream in(cut.str(), std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Each version is cut from the intact copy, so the damage does not add up. Byte 12 is just
    // after the RIFF size and form type; the last cut loses 30 bytes off the end.
    for (size_t at : {(size_t)12, (size_t)100, (size_t)320, whole.size() / 2, whole.size() - 30}) {
        ASSERT_TRUE(writeWholeFile(cut.str(), whole.data(), at));
        EXPECT_EQ(f->Open(cut.c_str(), 0, &file), YQ_E_READ) << "cut at " << at;
        EXPECT_EQ(f->GetStreamCountFromPath(cut.c_str()), 0);
    }
    // A chunk of the "movi" list or an index entry naming the stream one
    // past the last (the system's library would take it as a stream).
    for (const char* where : {"movi", "idx1"}) {
        std::vector<unsigned char> bad = whole;
        const auto at = std::search(bad.begin(), bad.end(), where, where + 4);
        ASSERT_NE(at, bad.end()) << where;
        // The first chunk id follows "movi" directly, at 4 bytes. "idx1" is followed by its 4-byte
        // size, so the first entry's id is at 8.
        const size_t id = (size_t)(at - bad.begin()) + (where[0] == 'm' ? 4 : 8);
        // The first two characters of such an id are the stream number in digits. The file has
        // streams 00 and 01, so 02 names one that does not exist; the two type characters stay.
        bad[id] = '0';
        bad[id + 1] = '2';
        ASSERT_TRUE(writeWholeFile(cut.str(), bad.data(), bad.size()));
        EXPECT_EQ(f->Open(cut.c_str(), 0, &file), YQ_E_READ) << where;
        EXPECT_EQ(f->GetStreamCountFromPath(cut.c_str()), 0) << where;
    }
    // The main header declares an index the file does not have.
    std::vector<unsigned char> noIndex = whole;
    const char* idx1 = "idx1";
    // Changing the first letter hides the index under an unknown id while its size field stays, so
    // the chunks still follow one another correctly.
    const auto index = std::search(noIndex.begin(), noIndex.end(), idx1, idx1 + 4);
    ASSERT_NE(index, noIndex.end());
    *index = 'k';
    ASSERT_TRUE(writeWholeFile(cut.str(), noIndex.data(), noIndex.size()));
    EXPECT_EQ(f->Open(cut.c_str(), 0, &file), YQ_E_READ);
    TempPath path(".avi");
    Bytes b;
    // Only 24 bytes are written, yet the list claims nearly 4 GB and the RIFF form 100 bytes.
    b.fourcc("RIFF").u32(100).fourcc("AVI ").fourcc("LIST").u32(0xFFFFFF00).fourcc("hdrl");
    ASSERT_TRUE(writeWholeFile(path.str(), b.v.data(), b.v.size()));
    HRESULT hr = f->Open(path.c_str(), 0, &file);
    // Both outcomes are accepted. If the file does open, each stream has to be read and closed
    // without the test hanging or crashing.
    if (SUCCEEDED(hr)) {
        // Whatever the system made of it, reading ends cleanly.
        YQFILEINFO fi = {};
        f->GetFileInfo(file, &fi, 0);
        for (LONG i = 0; i < fi.streamCount; ++i)
            dumpStream(f, file, i);
        EXPECT_EQ(f->Close(file), S_OK);
    }
}

// A file whose video codec is not installed opens with the success code
// 0x0004E006: its audio reads as written, its video stream does not open.
TEST(AviFilter, VideoCodecNotInstalledOpensForItsAudio)
{
    FileTypes list;
    IYqFileFilter* f = aviFilter();
    TempPath path(".avi");
    WrittenAvi w(path.str(), 8, 6, 4, 10.0, waveFormat(1, 2, 11025, 16), 2000);
    ASSERT_EQ(w.saved, S_OK);
    std::vector<unsigned char> bytes;
    {
        std::ifstream in(path.str(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The video stream's handler and its format's compression become a
    // codec nobody installed.
    const char* vids = "vids";
    // The stream type is the first field of the stream header and the handler the next one, so the
    // handler starts 4 bytes on.
    const auto header = std::search(bytes.begin(), bytes.end(), vids, vids + 4);
    ASSERT_NE(header, bytes.end());
    memcpy(&*header + 4, "QQQQ", 4);
    const char* strf = "strf";
    // Searching from the video's header finds the video's own format chunk, as the video is stream
    // 0. The 8 bytes skipped are the chunk's id and size; the 16 after them are biSize, width,
    // height, planes and bit count.
    const auto format = std::search(header, bytes.end(), strf, strf + 4);
    ASSERT_NE(format, bytes.end());
    memcpy(&*format + 8 + 16, "QQQQ", 4);  // biCompression of the BITMAPINFOHEADER
    ASSERT_TRUE(writeWholeFile(path.str(), bytes.data(), bytes.size()));

    YQFILTERFILE file = 0;
    // The result is not S_OK, yet the file is open: the handle is valid and has to be closed like
    // any other.
    ASSERT_EQ(f->Open(path.c_str(), 0, &file), kNoVideoDecoder);
    ASSERT_NE(file, 0u);
    YQFILEINFO fi = {};
    EXPECT_EQ(f->GetFileInfo(file, &fi, 0), S_OK);
    // The video still counts as a stream, so the audio keeps index 1.
    EXPECT_EQ(fi.streamCount, 2);
    const StreamDump video = dumpStream(f, file, 0);
    EXPECT_EQ(video.opened, YQ_E_READ);
    const StreamDump audio = dumpStream(f, file, 1);
    EXPECT_EQ(audio.opened, S_OK);
    EXPECT_EQ(audio.kind, (DWORD)YQSTREAM_AUDIO);
    EXPECT_TRUE(audio.data == w.samples) << audio.data.size() << " bytes of " << w.samples.size();
    EXPECT_EQ(f->Close(file), S_OK);
    // Through the library's open as well, which hands the code on.
    HYQFILE opened = nullptr;
    EXPECT_EQ(YqOpenFile(&opened, path.c_str(), 0), kNoVideoDecoder);
    // The library's handle is valid too, although the code differs from S_OK, so it needs its own
    // close.
    ASSERT_NE(opened, nullptr);
    YqCloseFile(opened);
}

// Reads every in_*.avi of the scratch folder: per stream, its delivered
// format (.fmt) and everything it delivers (.dat); the report lists the
// open result, and per stream the kind, the open result and the length.
TEST(DISABLED_AviInterop, ReadToolFiles)
{
    const std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FileTypes list;
    IYqFileFilter* f = aviFilter();
    ASSERT_NE(f, nullptr);
    std::string report;
    for (const std::string& name : filesMatching(out, "in_*.avi")) {
        const std::string path = out + "\\" + name;
        YQFILTERFILE file = 0;
        HRESULT hr = f->Open(path.c_str(), 0, &file);
        char line[160];
        // Written before the result is checked, so files that do not open appear in the report as
        // well.
        wsprintfA(line, "%s %08lx %d\n", name.c_str(), (unsigned long)hr, f->GetStreamCountFromPath(path.c_str()));
        report += line;
        if (FAILED(hr))
            continue;
        YQFILEINFO fi = {};
        f->GetFileInfo(file, &fi, 0);
        for (LONG i = 0; i < fi.streamCount; ++i) {
            StreamDump d = dumpStream(f, file, i);
            // A stream that failed to open still gets its line, with kind and length 0. The 64-bit
            // length is narrowed to fit %ld.
            wsprintfA(line, "%s %ld %lu %08lx %08lx %ld\n", name.c_str(), i, d.kind, (unsigned long)d.opened,
                      (unsigned long)d.read, (long)d.length);
            report += line;
            // Stream 0 of in_x.avi gives in_x.avi.0.fmt and in_x.avi.0.dat; for a stream that did
            // not open both are empty.
            const std::string stem = out + "\\" + name + "." + std::to_string(i);
            writeBytes(stem + ".fmt", d.format);
            writeBytes(stem + ".dat", d.data);
        }
        EXPECT_EQ(f->Close(file), S_OK);
    }
    writeBytes(out + "\\read_report.txt", std::vector<unsigned char>(report.begin(), report.end()));
}

// Writes uncompressed video with PCM audio and markers and with IMA ADPCM
// audio, and keeps the sources for the tools; a further file gets its
// markers written at once.
TEST(DISABLED_AviInterop, WriteFiles)
{
    const std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FileTypes list;
    const WAVEFORMATEX pcm = waveFormat(1, 2, 22050, 16);
    SummaryList marks;
    marks.marker(10000000, 0, 0, "Start of song");
    marks.marker(5000000, 2000000, YQMARKER_REGION, "Intro");
    // Both streams last 2 s: 25 frames at 12.5 per second and 44100 samples at 22050 Hz.
    WrittenAvi a(out + "\\out_pcm.avi", 48, 32, 25, 12.5, pcm, 44100, nullptr, nullptr, marks.list);
    ASSERT_EQ(a.saved, S_OK);
    // A second file whose markers are written into it at once, twice.
    WrittenAvi b(out + "\\out_now.avi", 16, 16, 5, 10.0, pcm, 11025);
    ASSERT_EQ(b.saved, S_OK);
    IYqFileFilter* f = aviFilter();
    YQFILTERFILE file = 0;
    ASSERT_EQ(f->Open((out + "\\out_now.avi").c_str(), 0, &file), S_OK);
    SummaryList first, second;
    first.marker(20000000, 0, 0, "gone");
    second.marker(2000000, 0, 0, "abc");
    second.marker(3000000, 1000000, YQMARKER_REGION, "zone");
    EXPECT_EQ(f->SetSummaryInfo(file, first.list, 0x10001), S_OK);
    // The second list is longer than the first, so the rewrite has to make room and not just
    // overwrite in place. The marker "gone" must not survive it.
    EXPECT_EQ(f->SetSummaryInfo(file, second.list, 0x10001), S_OK);
    EXPECT_EQ(f->Close(file), S_OK);
    writeBytes(out + "\\out_pcm.video", a.frames);
    writeBytes(out + "\\out_pcm.audio", a.samples);

    // IMA ADPCM of a smooth signal (a ramp of bytes would be noise).
    struct { WAVEFORMATEX f; WORD samplesPerBlock; } ima = {};
    // An IMA ADPCM block of 256 bytes starts with a 4-byte header holding the first sample; the
    // other 252 bytes carry two samples each, so 252 * 2 + 1 = 505. cbSize is 2 for the
    // samplesPerBlock field behind the structure. The byte rate comes to 5588, rounded down.
    ima.f = waveFormat(0x11, 1, 11025, 4);
    ima.f.nBlockAlign = 256;
    ima.f.cbSize = 2;
    ima.samplesPerBlock = 505;
    ima.f.nAvgBytesPerSec = 11025 * 256 / 505;
    const WAVEFORMATEX mono = waveFormat(1, 1, 11025, 16);
    // Two seconds of sound, as long as the 20 video frames at 10 per second.
    std::vector<short> sine(11025 * 2);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (short)(12000 * sin(2 * 3.14159265358979 * 440 * (double)i / 11025));
    // Views the samples as bytes in memory order, which is the little-endian order of PCM data.
    std::vector<unsigned char> bytes((const BYTE*)sine.data(), (const BYTE*)(sine.data() + sine.size()));
    writeBytes(out + "\\out_ima.audio", bytes);

    // The sample count is 0 because the sine bytes are passed as sound. mono describes these
    // bytes, and the ADPCM target makes the save encode them.
    WrittenAvi coded(out + "\\out_ima.avi", 32, 32, 20, 10.0, mono, 0, &ima.f, nullptr, nullptr, &bytes);
    EXPECT_EQ(coded.saved, S_OK);
    writeBytes(out + "\\out_ima.video", coded.frames);
}
