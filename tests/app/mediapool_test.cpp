// mediapool_test.cpp - the media pool on WAV files written here: one record
// per path whatever its case, offline records, closing on removal, stream
// records of several layouts, the readers' counts, and files whose format
// changed on disk.
#include <algorithm>
#include "mediafixture.h"
#include "talun/engine.h"
#include "mediapoolreach.h"

namespace {

// Takes its argument by value, so the caller's path keeps its own case and only the copy changes.
std::string upper(std::string s)
{
    // The character passes as unsigned char because toupper is undefined for negative values other
    // than EOF, which a plain char above 127 would give.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)toupper(c); });
    return s;
}

// Asks for read and write access while sharing nothing, which Windows grants only when nobody else
// has the file open. The file itself stays in place, so the tests can call this before and after a
// removal.
bool canDelete(const std::string& path)
{
    // The pool's readers share the file for reading only: a delete fails while any is open.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // A missing file also ends here and gives false, so the file must still exist when this is
    // asked.
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // The handle shares nothing, so keeping it open would make the next open of the file fail, the
    // pool's as well as the fixture's.
    CloseHandle(h);
    return true;
}

}  // namespace

// Each test gets a fresh document and disk reader from MediaDocument::SetUp, so the pool starts
// empty and the counts and index 0 used below hold.
class MediaPool : public MediaDocument {};

TEST_F(MediaPool, SamePathInOtherCaseGivesTheFirstRecord)
{
    WavFile wav(scratchPath("case.wav"), waveFormat(1, 2, 44100, 16), rampBytes(4 * 1000));
    YQMEDIA* first = nullptr;
    // Passing no project puts the file into the current one, which SetUp set to doc. The add to
    // doc below then finds this very record.
    ASSERT_EQ(MediaPool_AddFile(nullptr, wav.path().c_str(), nullptr, &first), S_OK);
    ASSERT_NE(first, nullptr);
    YQMEDIA* second = nullptr;
    // The result 1 means the path was already there. It is a success code like S_OK, so only the
    // exact value tells an old record from a new one.
    EXPECT_EQ(MediaPool_AddFile(doc, upper(wav.path()).c_str(), "other", &second), 1);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->pszAltText, nullptr) << "a second add changes nothing";
    EXPECT_EQ(poolCount(), 1);
    YQMEDIA* found = nullptr;
    EXPECT_EQ(MediaPool_FindByPath(doc, upper(wav.path()).c_str(), &found), S_OK);
    EXPECT_EQ(found, first);
    EXPECT_EQ(MediaPool_FindByPath(doc, "C:\\nowhere.wav", &found), 1);
    // The variable still held the first record from the lookup before, so null here proves that a
    // failed lookup clears the caller's pointer.
    EXPECT_EQ(found, nullptr);
    // The current document's files enter the Trimmer's history once.
    EXPECT_EQ(appdoubles::shell().trimmerHistory.size(), 1u);
    EXPECT_NE(doc->fdwRefresh & YQPR_MEDIAPOOL, 0u);
}

TEST_F(MediaPool, SecondTextIsKept)
{
    WavFile wav(scratchPath("alt.wav"), waveFormat(1, 1, 8000, 16), rampBytes(200));
    YQMEDIA* m = nullptr;
    ASSERT_EQ(MediaPool_AddFile(doc, wav.path().c_str(), "Take 3 of the intro", &m), S_OK);
    ASSERT_NE(m->pszAltText, nullptr);
    EXPECT_STREQ(m->pszAltText, "Take 3 of the intro");
    EXPECT_EQ(m->pszAltText, reinterpret_cast<LPSTR>(m + 1)) << "stored behind the record";
    // A record made without room behind it gets a block of its own.
    YQMEDIA* bare = static_cast<YQMEDIA*>(calloc(1, sizeof(YQMEDIA)));
    // Media_Open fills a record the caller allocated, here a zeroed one of exactly the record's
    // size. There is no space behind it for the text, unlike the record MediaPool_AddFile made
    // above.
    ASSERT_EQ(Media_Open(doc, wav.path().c_str(), "a second text longer than nothing", bare), S_OK);
    EXPECT_STREQ(bare->pszAltText, "a second text longer than nothing");
    // This record did not come from MediaPool_AddFile, so the test frees it itself, before the
    // WavFile deletes the file at the end of the scope.
    Media_Free(bare);
}

TEST_F(MediaPool, MissingFileStaysOfflineAndLeavesThePoolFree)
{
    YQMEDIA* m = nullptr;
    const std::string path = scratchPath("missing.wav");
    // No file was ever written at this path. The add still gives a record and keeps the path in
    // it, with a result of its own that differs from S_OK.
    EXPECT_EQ(MediaPool_AddFile(doc, path.c_str(), nullptr, &m), YQ_S_MEDIAOFFLINE);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->szFilePath, path.c_str());
    EXPECT_EQ(m->dwTag, (DWORD)YQTAG_MEDIA);
    EXPECT_EQ(m->fdwMedia & YQMF_REPORTED, 0u) << "no report before a change check";
    EXPECT_EQ(poolCount(), 1);
    // A failed open must not leave the pool busy: removal still works.
    EXPECT_FALSE(MediaPool_IsBusy());
    // No event uses the offline record, so the purge takes it like any other unused one and the
    // count falls from 1 to 0.
    EXPECT_EQ(MediaPool_PurgeUnused(doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(poolCount(), 0);
}

TEST_F(MediaPool, EveryRemovalClosesTheFile)
{
    // One signature for all four ways of removal, so that the same checks run on each. The lambdas
    // capture nothing, which lets them convert to plain function pointers, and each ignores the
    // arguments it has no use for.
    struct Case {
        const char* name;
        HRESULT (*remove)(YQPROJECT*, const std::string&, YQMEDIA*);
    } cases[] = {
        {"by path in other case", [](YQPROJECT* d, const std::string& p, YQMEDIA*) {
             return MediaPool_RemoveFile(d, upper(p).c_str());
         }},
        {"by index", [](YQPROJECT* d, const std::string&, YQMEDIA*) { return MediaPool_RemoveAt(d, 0, TRUE); }},
        {"unused", [](YQPROJECT* d, const std::string&, YQMEDIA*) { return MediaPool_PurgeUnused(d, nullptr, nullptr); }},
        {"all", [](YQPROJECT* d, const std::string&, YQMEDIA*) { return MediaPool_RemoveAll(d); }},
    };
    // Each pass uses the same path and needs an empty pool: removal by index takes entry 0, and
    // the WavFile can delete its file at the end of a pass only if the reader is closed.
    for (const Case& c : cases) {
        WavFile wav(scratchPath("remove.wav"), waveFormat(1, 1, 8000, 16), rampBytes(2 * 5000));
        YQMEDIA* m = nullptr;
        ASSERT_EQ(MediaPool_AddFile(doc, wav.path().c_str(), nullptr, &m), S_OK) << c.name;
        YQMEDIASTREAM* s = Media_FindStream(m, YQMT_AUDIO);
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->pReader, nullptr) << "an audio stream's reader opens when the file is added";
        // Shows that the probe does fail while a reader is open; without this, the success after
        // the removal would prove nothing.
        EXPECT_FALSE(canDelete(wav.path())) << c.name << ": the reader holds the file";
        // From here on m and s are not touched again, because the removal may have ended the
        // records they point to.
        EXPECT_EQ(c.remove(doc, wav.path(), m), S_OK) << c.name;
        EXPECT_EQ(poolCount(), 0) << c.name;
        EXPECT_TRUE(canDelete(wav.path())) << c.name << ": the file is still open";
    }
}

TEST_F(MediaPool, UsedMediaSurvivePurgeAndHeldOnesToo)
{
    WavFile a(scratchPath("used.wav"), waveFormat(1, 1, 8000, 16), rampBytes(2 * 8000));
    WavFile b(scratchPath("deleted.wav"), waveFormat(1, 1, 8000, 16), rampBytes(2 * 8000, 3));
    WavFile c(scratchPath("unused.wav"), waveFormat(1, 1, 8000, 16), rampBytes(2 * 8000, 5));
    WavFile h(scratchPath("held.wav"), waveFormat(1, 1, 8000, 16), rampBytes(2 * 8000, 9));
    YQMEDIA *ma = nullptr, *mb = nullptr, *mc = nullptr, *mh = nullptr;
    ASSERT_EQ(MediaPool_AddFile(doc, a.path().c_str(), nullptr, &ma), S_OK);
    ASSERT_EQ(MediaPool_AddFile(doc, b.path().c_str(), nullptr, &mb), S_OK);
    ASSERT_EQ(MediaPool_AddFile(doc, c.path().c_str(), nullptr, &mc), S_OK);
    ASSERT_EQ(MediaPool_AddFile(doc, h.path().c_str(), nullptr, &mh), S_OK);
    // No event uses this file, so the flag alone has to carry it through the purge.
    mh->fdwMedia |= YQMF_HELD;
    YQTRACK* t1 = nullptr;
    YQTRACK* t2 = nullptr;
    ASSERT_EQ(Project_AddTrack(&t1, doc, YQMT_AUDIO, -1, nullptr), S_OK);
    ASSERT_EQ(Project_AddTrack(&t2, doc, YQMT_AUDIO, -1, nullptr), S_OK);
    YQTRACKEVENT *e1 = nullptr, *e2 = nullptr;
    ASSERT_EQ(Event_CreateWithLength(&e1, doc, t1, 0, YQ_NT_SECOND), S_OK);
    ASSERT_EQ(Event_CreateWithLength(&e2, doc, t2, 0, YQ_NT_SECOND), S_OK);
    YQREGION templ{};
    // One second is the whole file: 8000 frames at 8000 frames a second.
    templ.ntStrmLength = YQ_NT_SECOND;
    // Adding the take is what ties the event to the media, and it shows up as a use count of 1
    // below.
    ASSERT_EQ(Event_CreateAndAddTake(doc, e1, ma, &templ, 0, TRUE, TRUE), S_OK);
    ASSERT_EQ(Event_CreateAndAddTake(doc, e2, mb, &templ, 0, TRUE, TRUE), S_OK);
    // A media file used only by a deleted track stays.
    ASSERT_EQ(Project_DeleteTrack(doc, t2, FALSE), S_OK);
    ASSERT_EQ(MediaPool_PurgeUnused(doc, nullptr, nullptr), S_OK);
    // Of four records one goes: the first stays for its event, the second for the event on the
    // deleted track, and the held one for its flag.
    EXPECT_EQ(poolCount(), 3);
    YQMEDIA* found = nullptr;
    EXPECT_EQ(MediaPool_FindByPath(doc, c.path().c_str(), &found), 1) << "the unused file was not removed";
    EXPECT_EQ(MediaPool_FindByPath(doc, a.path().c_str(), &found), S_OK);
    EXPECT_EQ(MediaPool_FindByPath(doc, b.path().c_str(), &found), S_OK);
    EXPECT_EQ(MediaPool_FindByPath(doc, h.path().c_str(), &found), S_OK);
    EXPECT_EQ(ma->cUses, 1);
    // Deleting the track did not lower the count, which is why the purge left this file alone.
    EXPECT_EQ(mb->cUses, 1);
    EXPECT_TRUE(canDelete(c.path()));
}

// Stream records of hand-written files: the format the record keeps, the
// lengths, and the samples the reader hands out.
TEST_F(MediaPool, StreamRecordsDescribeEachLayout)
{
    // The fmt bytes go into the file as they are; the fields after them are what the record must
    // say. For the extensible layouts the two differ: the file carries the extensible tag, while
    // the record is expected to hold the plain one, 1 or 3.
    struct Case {
        const char* name;
        std::vector<unsigned char> fmt;
        WORD tag, channels, bits;
        DWORD rate;
        LONGLONG frames;
    };
    // Keeps the first 16 bytes of the structure, which leaves out cbSize, the last field, as in
    // the short form of a WAV format chunk.
    auto plain = [](WORD tag, WORD ch, DWORD rate, WORD bits) {
        WAVEFORMATEX f = waveFormat(tag, ch, rate, bits);
        const BYTE* p = (const BYTE*)&f;
        return std::vector<unsigned char>(p, p + 16);
    };
    const Case cases[] = {
        {"8-bit mono", plain(1, 1, 11025, 8), 1, 1, 8, 11025, 3001},
        {"16-bit stereo", plain(1, 2, 44100, 16), 1, 2, 16, 44100, 44100},
        {"24-bit 6 channels extensible", extensibleFormat(1, 6, 48000, 24), 1, 6, 24, 48000, 4801},
        {"float 3 channels", plain(3, 3, 96000, 32), 3, 3, 32, 96000, 9601},
        {"float 4 channels extensible", extensibleFormat(3, 4, 32000, 32), 3, 4, 32, 32000, 777},
    };
    // Carried across the passes, so a serial number must not come back even though the record that
    // had it was removed.
    DWORD lastSerial = 0;
    for (const Case& c : cases) {
        // Bytes per frame, multiplied before dividing: 6 channels of 24 bits give 6 * 24 / 8 = 18,
        // and 4801 such frames make 86418 bytes of data.
        const size_t align = c.channels * c.bits / 8;
        const std::vector<unsigned char> data = rampBytes((size_t)c.frames * align, c.channels);
        // Built by hand because WavFile takes a WAVEFORMATEX, which has no room for the extensible
        // fields. The test therefore deletes the file itself at the end of the pass.
        WavBuilder b;
        b.fmtBytes(c.fmt.data(), c.fmt.size()).chunk("data", data);
        const std::string path = scratchPath("layout.wav");
        const std::vector<unsigned char> bytes = b.bytes();
        ASSERT_TRUE(writeWholeFile(path, bytes.data(), bytes.size()));
        YQMEDIA* m = nullptr;
        ASSERT_EQ(MediaPool_AddFile(doc, path.c_str(), nullptr, &m), S_OK) << c.name;
        ASSERT_EQ(m->hStreams->count, 1) << c.name;
        YQMEDIASTREAM* s = Media_FindStream(m, YQMT_AUDIO);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->dwTag, (DWORD)YQTAG_MEDIASTREAM);
        EXPECT_EQ(s->pMedia, m);
        EXPECT_GT(s->nSerial, lastSerial) << c.name << ": serial numbers grow";
        lastSerial = s->nSerial;
        const WAVEFORMATEX* f = s->Audio.Format.pwfx;
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->wFormatTag, c.tag) << c.name;
        EXPECT_EQ(f->nChannels, c.channels) << c.name;
        EXPECT_EQ(f->nSamplesPerSec, c.rate) << c.name;
        EXPECT_EQ(f->wBitsPerSample, c.bits) << c.name;
        EXPECT_EQ(f->nBlockAlign, align) << c.name;
        EXPECT_EQ(s->Audio.ccLength, c.frames) << c.name;
        // Stream time runs at 10000000 units a second. 3001 frames at 11025 Hz come to 2721995.46
        // units, so the tolerance of one unit accepts rounding either way.
        EXPECT_NEAR((double)s->ntLength, c.frames * 1e7 / c.rate, 1.0) << c.name;
        EXPECT_EQ(s->Audio.aex.size, 32u);
        // The reader hands out the file's samples in that format.
        IUnknown* r = MediaStream_GetAudioReader(s);
        ASSERT_NE(r, nullptr);
        // Getting the reader counts one user; the release below returns the number left, which is
        // 0.
        EXPECT_EQ(s->Audio.cReaderUsers, 1);
        std::vector<unsigned char> got(data.size());
        LONG read = 0;
        // Position and length are in frames, not bytes, while the buffer has to hold frames times
        // the block size.
        EXPECT_EQ(static_cast<IYqAudioDataStream*>(r)->ReadAt(0, got.data(), (LONG)c.frames, &read), S_OK);
        EXPECT_EQ(read, c.frames);
        EXPECT_TRUE(got == data) << c.name << ": samples differ";
        EXPECT_EQ(MediaStream_ReleaseAudioReader(s, r), 0);
        EXPECT_NE(s->pReader, nullptr) << "the audio reader stays open after its last user";
        // Readers of another type are refused.
        EXPECT_EQ(MediaStream_GetVideoReader(s), nullptr);
        HRESULT hr = S_OK;
        EXPECT_EQ(MediaStream_GetAudioReaderEx(nullptr, &hr), nullptr);
        // The removal has to come before the delete: the reader stays open after its last user and
        // would keep the file from being deleted, and the next pass writes to the same path.
        EXPECT_EQ(MediaPool_RemoveFile(doc, path.c_str()), S_OK);
        DeleteFileA(path.c_str());
    }
}

TEST_F(MediaPool, SetAudioFormatReplacesOnlyDifferingFormats)
{
    WavFile wav(scratchPath("setformat.wav"), waveFormat(1, 2, 44100, 16), rampBytes(4 * 100));
    YQMEDIA* m = nullptr;
    ASSERT_EQ(MediaPool_AddFile(doc, wav.path().c_str(), nullptr, &m), S_OK);
    WAVEFORMATEX same = waveFormat(1, 2, 44100, 16);
    // An equal format gives 1 and counts as nothing to do; a differing one gives S_OK and shows in
    // the stream's record.
    EXPECT_EQ(Media_SetAudioFormat(m, &same), 1);
    WAVEFORMATEX other = waveFormat(1, 1, 22050, 8);
    EXPECT_EQ(Media_SetAudioFormat(m, &other), S_OK);
    EXPECT_EQ(Media_FindStream(m, YQMT_AUDIO)->Audio.Format.pwfx->nSamplesPerSec, 22050u);
    EXPECT_EQ(Media_SetAudioFormat(nullptr, &other), E_FAIL);
}

TEST_F(MediaPool, SummaryTextFallsBackToTheFileName)
{
    WavFile wav(scratchPath("Summary Name.wav"), waveFormat(1, 1, 8000, 16), rampBytes(200));
    YQMEDIA* m = nullptr;
    ASSERT_EQ(MediaPool_AddFile(doc, wav.path().c_str(), nullptr, &m), S_OK);
    char text[MAX_PATH];
    EXPECT_EQ(Media_GetSummaryText(m, 0, 0, text, sizeof(text)), S_OK);
    // The expected text is the name scratchPath builds, without its folder and without the
    // extension.
    const std::string expected = "talun_media_" + std::to_string(GetCurrentProcessId()) + "_Summary Name";
    EXPECT_EQ(std::string(text), expected);
    EXPECT_EQ(Media_GetSummaryText(m, 5, 5, text, sizeof(text)), S_OK);
    EXPECT_EQ(std::string(text), expected) << "no region of that range";
}

// A file whose format changed on disk gets its record renewed; no reader
// ever hands out samples in another format than the record describes.
TEST_F(MediaPool, FormatChangedOnDiskRenewsTheRecord)
{
    WavFile wav(scratchPath("changed.wav"), waveFormat(1, 2, 44100, 16), rampBytes(4 * 20000, 1));
    YQMEDIA* m = nullptr;
    ASSERT_EQ(MediaPool_AddFile(doc, wav.path().c_str(), nullptr, &m), S_OK);
    YQMEDIASTREAM* s = Media_FindStream(m, YQMT_AUDIO);
    const DWORD oldSerial = s->nSerial;
    const std::vector<unsigned char> before = block(s, YQDISK_RENDER, 1000, 50);
    // 50 frames of 4 bytes each. The same 50 frames are asked for again after the change, when
    // they must come to 150 bytes.
    ASSERT_EQ(before.size(), 200u);

    // The program lets its readers go while it is inactive; the file changes meanwhile.
    ASSERT_EQ(MediaPool_ReleaseAllReaders(doc), S_OK);
    EXPECT_EQ(s->pStream, nullptr);
    const std::vector<unsigned char> now = rampBytes(3 * 30000, 2);
    // Rewriting works only after the release above, since an open reader shares the file for
    // reading only.
    wav.write(waveFormat(1, 1, 48000, 24), now);
    // Moves the write time well ahead, so it differs from the first one even when both writes fall
    // close together.
    wav.touch(30);

    // A reader opened against the stale record is refused.
    EXPECT_EQ(MediaStream_OpenAudioReader(s), YQ_E_CANTOPEN);
    EXPECT_EQ(s->pReader, nullptr);

    ASSERT_EQ(MediaPool_CheckChangedFiles(doc), S_OK);
    // The record is renewed in place: the pointer stays good for whoever holds it, and only the
    // serial number tells the old contents from the new.
    ASSERT_EQ(Media_FindStream(m, YQMT_AUDIO), s);
    EXPECT_NE(s->nSerial, oldSerial) << "a renewed record has a new identity";
    EXPECT_EQ(s->Audio.Format.pwfx->nChannels, 1);
    EXPECT_EQ(s->Audio.Format.pwfx->wBitsPerSample, 24);
    EXPECT_EQ(s->Audio.Format.pwfx->nSamplesPerSec, 48000u);
    // 90000 bytes of data at 3 bytes a frame.
    EXPECT_EQ(s->Audio.ccLength, 30000);
    EXPECT_EQ(m->fdwMedia & YQMF_FORMATCHANGED, 0u);
    // Frame 1000 was already read in the old format, so a block kept from then would show here by
    // its size or its bytes. Each way of reading is tried, as they need not share a path.
    for (int mode : {YQDISK_RENDER, YQDISK_PLAYING, YQDISK_IDLE}) {
        const std::vector<unsigned char> after = block(s, mode, 1000, 50);
        ASSERT_EQ(after.size(), 150u) << mode;
        // Frame 1000 starts at byte 3000, at 3 bytes a frame.
        EXPECT_TRUE(std::equal(after.begin(), after.end(), now.begin() + 3000)) << "mode " << mode;
    }
}

TEST_F(MediaPool, UnchangedFilesKeepTheirRecords)
{
    WavFile wav(scratchPath("unchanged.wav"), waveFormat(1, 2, 44100, 16), rampBytes(4 * 2000));
    YQMEDIA* m = nullptr;
    ASSERT_EQ(MediaPool_AddFile(doc, wav.path().c_str(), nullptr, &m), S_OK);
    YQMEDIASTREAM* s = Media_FindStream(m, YQMT_AUDIO);
    const DWORD serial = s->nSerial;
    // Remembered to compare the pointer itself: a reader closed and opened again could pass a mere
    // check for null.
    IUnknown* reader = s->pReader;
    ASSERT_EQ(MediaPool_CheckChangedFiles(doc), S_OK);
    EXPECT_EQ(s->nSerial, serial);
    EXPECT_EQ(s->pReader, reader) << "an unchanged file keeps its open reader";
    // After the readers were let go they reopen in place.
    ASSERT_EQ(MediaPool_ReleaseAllReaders(doc), S_OK);
    // The change test is also what opens the readers again after a release. The serial number
    // staying the same shows that the record was not renewed on the way.
    ASSERT_EQ(MediaPool_CheckChangedFiles(doc), S_OK);
    EXPECT_NE(s->pReader, nullptr);
    EXPECT_EQ(s->nSerial, serial);
}

// The stream the preview plays keeps its reader and its media.
TEST_F(MediaPool, PreviewMediaStaysOpenAndInThePool)
{
    WavFile played(scratchPath("previewed.wav"), waveFormat(1, 2, 44100, 16), rampBytes(4 * 1000));
    WavFile other(scratchPath("notpreviewed.wav"), waveFormat(1, 2, 44100, 16), rampBytes(4 * 1000, 3));
    YQMEDIA *mp = nullptr, *mo = nullptr;
    ASSERT_EQ(MediaPool_AddFile(doc, played.path().c_str(), nullptr, &mp), S_OK);
    ASSERT_EQ(MediaPool_AddFile(doc, other.path().c_str(), nullptr, &mo), S_OK);
    YQMEDIASTREAM* sp = Media_FindStream(mp, YQMT_AUDIO);
    YQMEDIASTREAM* so = Media_FindStream(mo, YQMT_AUDIO);
    tMIXUSERVALUE* user = Engine_GetUserValue();
    ASSERT_NE(user, nullptr);
    // Nothing is played; setting the pointer is enough to make the pool treat this stream as the
    // preview's.
    user->pPreviewStream = sp;
    ASSERT_EQ(MediaPool_ReleaseAllReaders(doc), S_OK);
    EXPECT_NE(sp->pReader, nullptr) << "the preview's reader was released";
    EXPECT_EQ(so->pReader, nullptr);
    // Neither file is used by an event, so the preview pointer is the only thing that sets them
    // apart and one record remains.
    ASSERT_EQ(MediaPool_PurgeUnused(doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(poolCount(), 1);
    YQMEDIA* found = nullptr;
    EXPECT_EQ(MediaPool_FindByPath(doc, played.path().c_str(), &found), S_OK);
    // Cleared before TearDown destroys the document, as the engine's value would otherwise keep
    // pointing to a stream that is gone.
    user->pPreviewStream = nullptr;
}
