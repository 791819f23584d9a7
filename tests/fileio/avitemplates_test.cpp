// Render templates of the Video for Windows AVI type: "Project Default"
// with and without the project's frame, its descriptions, the render
// parameters, the video part of the template stream (written, read back,
// and refused when damaged), the deep copy of the compressor's state, and
// a stored template listed and selected again.
#include <gtest/gtest.h>
#include "templatefixture.h"
#include <vfw.h>

namespace {

// The filter's index in the list, as passed to listTemplates.
const LONG kAviVfw = 1;

// The list's AVI filter with a project of the channels and outputs.
struct AviTemplates {
    // Declared before t, so the list exists when listTemplates runs. On the way out the destructor
    // body releases t before the list is destroyed.
    FileTypes list;
    IYqTemplateFilter* t = listTemplates(kAviVfw);
    ~AviTemplates()
    {
        // A test that stops at ASSERT_TRUE(a.t) still runs this destructor, with a null pointer.
        if (t)
            t->Release();
    }
    void project(WORD channels, DWORD outputs, const BITMAPINFOHEADER* frame = nullptr, DWORD value = 0,
                 const YQVIDEOEXTENSION* video = nullptr)
    {
        WAVEFORMATEX f = projectFormat(channels);
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_EQ(t->SetProjectFormat(&f, outputs, nullptr, frame, value, video, FALSE), S_OK);
        // Selected after the format is set, so that "Project Default" is made for this project and
        // not the one before.
        ASSERT_EQ(t->SelectTemplate(0), S_OK);
    }
    YQRENDERTEMPLATE* current()
    {
        // The pointer is the filter's and isn't freed by the tests. Loading or selecting can put
        // another template in its place, so it is fetched again after those calls.
        YQRENDERTEMPLATE* r = nullptr;
        t->GetCurrentTemplate(&r);
        return r;
    }
};

std::string descriptionOf(IYqTemplateFilter* t)
{
    char b[300] = {};
    // Index 0 is "Project Default", whichever template is current.
    t->GetTemplateDescription(0, b, sizeof(b));
    return b;
}

// The bytes Save writes for the current template.
std::vector<unsigned char> saved(IYqTemplateFilter* t, HRESULT* result = nullptr)
{
    IStream* s = nullptr;
    // TRUE ties the memory to the stream: it goes with the last Release, so the bytes are copied
    // out before that.
    CreateStreamOnHGlobal(nullptr, TRUE, &s);
    HRESULT hr = t->Save(s, TRUE);
    if (result)
        *result = hr;
    STATSTG st = {};
    // The size is the number of bytes Save wrote. STATFLAG_NONAME avoids a name string that would
    // have to be freed.
    s->Stat(&st, STATFLAG_NONAME);
    std::vector<unsigned char> bytes((size_t)st.cbSize.QuadPart);
    LARGE_INTEGER zero{};
    // Save leaves the position at the end, where a read would return nothing.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG got = 0;
    // An empty result is skipped, as there is no buffer to read into.
    if (!bytes.empty())
        s->Read(bytes.data(), (ULONG)bytes.size(), &got);
    s->Release();
    return bytes;
}

HRESULT loaded(IYqTemplateFilter* t, const std::vector<unsigned char>& bytes)
{
    // A fresh stream for each call, so Load starts at the first byte. The result is returned
    // unchecked because some tests expect a refusal.
    IStream* s = memorySource(bytes);
    HRESULT hr = t->Load(s);
    s->Release();
    return hr;
}

uint32_t word(const std::vector<unsigned char>& b, size_t at)
{
    uint32_t v = 0;
    // Copied bytewise because the offsets needn't be aligned: kVideoFlag is 1130, which 4 doesn't
    // divide. The caller has to keep at + 4 within the vector.
    memcpy(&v, b.data() + at, 4);
    return v;
}

// Overwrites four bytes in place and doesn't grow the vector, so the same bound applies as for
// word().
void putWord(std::vector<unsigned char>& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }

// The offset of the video flag in a stream whose audio part holds a
// 16-byte format and no extra block: sizes, texts, the audio part.
const size_t kVideoFlag = 8 + 1040 + 4 + 18 + 4 + 4 + 16 + 32 + 4;

// Gives the current template a compressor state and options of its own.
void giveState(YQRENDERTEMPLATE* r, const char* state)
{
    AVICOMPRESSOPTIONS* o = r->video->options;
    // Each value here differs from the defaults of a new template, so fields that were lost or
    // reset on the way are noticed.
    o->fccHandler = mmioFOURCC('c', 'v', 'i', 'd');
    o->dwKeyFrameEvery = 12;
    o->dwQuality = 7500;
    o->dwBytesPerSecond = 300000;
    // 15 sets all four flags: interleave, data rate, key frames and valid.
    o->dwFlags = 15;
    o->dwInterleaveEvery = 30;
    // The terminating zero isn't counted, so "state" gives five bytes and the tests compare with
    // an explicit length.
    const DWORD n = (DWORD)strlen(state);
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, n);
    // lpParms holds the pointer of a locked movable block. The handle isn't kept, as GlobalHandle
    // can find it from the pointer. A previous pointer is simply replaced, so this is meant for a
    // template without a state.
    o->lpParms = GlobalLock(g);
    memcpy(o->lpParms, state, n);
    o->cbParms = n;
}

}  // namespace

TEST(AviTemplates, ProjectDefaultWithoutAProjectFrameIs320x240Rgb24)
{
    TemplateStoreScope store;
    AviTemplates a;
    ASSERT_TRUE(a.t);
    a.project(2, 2);
    // Starting values that can't be right answers, so the checks show that the calls wrote
    // something.
    LONG count = -1, builtIns = -1;
    EXPECT_EQ(a.t->GetTemplateCount(&count), S_OK);
    EXPECT_EQ(count, 1) << "only Project Default";
    EXPECT_EQ(a.t->GetBuiltInCount(&builtIns), S_OK);
    EXPECT_EQ(builtIns, 0);
    char name[64] = {};
    EXPECT_EQ(a.t->GetTemplateName(0, name, sizeof(name)), S_OK);
    EXPECT_STREQ(name, "Project Default");
    LONG files = 0, streams = 0;
    void* frame = nullptr;
    DWORD value = 9;
    YQVIDEOEXTENSION video = {};
    // Room for a WAVEFORMATEX, which takes 18 bytes; a PCM format has no extra bytes after it.
    BYTE header[20] = {};
    ASSERT_EQ(a.t->GetRenderParams(&files, &frame, &value, &video, (WAVEFORMATEX*)header, &streams, nullptr), S_OK);
    EXPECT_EQ(files, 1);
    EXPECT_EQ(streams, 1);
    ASSERT_TRUE(frame);
    const BITMAPINFOHEADER* dib = (const BITMAPINFOHEADER*)frame;
    EXPECT_EQ(dib->biWidth, 320);
    EXPECT_EQ(dib->biHeight, 240);
    EXPECT_EQ(YqGetPixelType(dib), 27);
    // A pointer of its own is what allows the caller to free the DIB in the next line without
    // touching the template.
    EXPECT_NE(frame, (void*)a.current()->video->outputFormat) << "a DIB of the caller's";
    YqDibFree((BITMAPINFOHEADER*)frame, 0);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(video.cbSize, 64u);
    EXPECT_GT(video.dFPS, 0.0) << "a usable frame rate without the project's";
    const WAVEFORMATEX* h = (const WAVEFORMATEX*)header;
    EXPECT_EQ(h->nChannels, 2);
    EXPECT_EQ(h->nSamplesPerSec, 44100u);
    const AVICOMPRESSOPTIONS* o = a.current()->video->options;
    ASSERT_TRUE(o);
    EXPECT_EQ(o->fccType, streamtypeVIDEO);
    EXPECT_EQ(o->fccHandler, mmioFOURCC('D', 'I', 'B', ' '));
    // 9 is interleave (1) plus valid (8); no data rate or key frame flag is set, although those
    // fields hold values.
    EXPECT_EQ(o->dwFlags, 9u);
    EXPECT_EQ(o->dwQuality, 5000u);
    EXPECT_EQ(o->dwBytesPerSecond, 128000u);
    EXPECT_EQ(o->dwKeyFrameEvery, 1u);
    // The cast drops the fraction: 29.97 fps gives 14.985 and so 14 frames.
    EXPECT_EQ(o->dwInterleaveEvery, (DWORD)(video.dFPS * 0.5)) << "half a second of frames";
}

TEST(AviTemplates, ProjectDefaultTakesTheProjectFrameAndDescribesIt)
{
    AviTemplates a;
    ASSERT_TRUE(a.t);
    BITMAPINFOHEADER* frame = nullptr;
    // Pixel type and size both differ from the defaults 27 and 320x240, so the checks show that
    // the project's frame was used.
    ASSERT_EQ(YqDibAlloc(&frame, 28, 640, 480, nullptr, 0, 1), S_OK);
    YQVIDEOEXTENSION v = {};
    v.cbSize = 64;
    v.dFPS = 25.0;
    a.project(2, 1, frame, 0x1234, &v);
    // Freed before the template is described and rendered, which therefore can't depend on the
    // caller's frame.
    YqDibFree(frame, 0);
    EXPECT_EQ(descriptionOf(a.t), "Render 640x480 video with 44,100 Hz, 16 bit, Stereo PCM wave file");
    void* dib = nullptr;
    DWORD value = 0;
    YQVIDEOEXTENSION got = {};
    ASSERT_EQ(a.t->GetRenderParams(nullptr, &dib, &value, &got, nullptr, nullptr, nullptr), S_OK);
    ASSERT_TRUE(dib);
    EXPECT_EQ(((BITMAPINFOHEADER*)dib)->biWidth, 640);
    EXPECT_EQ(YqGetPixelType((BITMAPINFOHEADER*)dib), 28);
    YqDibFree((BITMAPINFOHEADER*)dib, 0);
    EXPECT_EQ(value, 0x1234u) << "the program's value comes back";
    EXPECT_EQ(got.dFPS, 25.0);
    // 25 x 0.5 = 12.5, cut to 12.
    EXPECT_EQ(a.current()->video->options->dwInterleaveEvery, 12u) << "half a second at 25 fps";

    // The descriptions by the project's channels and outputs.
    struct { WORD channels; DWORD outputs; const char* text; } cases[] = {
        {1, 1, "Render 320x240 video with 44,100 Hz, 16 bit, Mono PCM wave file"},
        {6, 1, "Render 320x240 video with 44,100 Hz, 16 bit, 6 channel interleaved PCM wave file"},
        {6, 3, "Render 320x240 video with 3 44,100 Hz, 16 bit stereo PCM wave file"},
    };
    // These cases pass no frame, so the size returns to 320x240. With several outputs the channels
    // are shared out: six channels over three outputs make three stereo files.
    for (const auto& c : cases) {
        a.project(c.channels, c.outputs);
        EXPECT_EQ(descriptionOf(a.t), c.text) << c.channels << " channels, " << c.outputs << " outputs";
    }
}

TEST(AviTemplates, StreamCarriesTheVideoPartAndTheCompressorState)
{
    AviTemplates a;
    ASSERT_TRUE(a.t);
    a.project(2, 1);
    HRESULT hr = E_FAIL;
    const std::vector<unsigned char> plain = saved(a.t, &hr);
    EXPECT_EQ(hr, S_FALSE) << "1 without a compressor state";
    // Flag, two DIBs of 40 bytes with their values and blocks, the options.
    const size_t videoBytes = 4 + (4 + 40 + 4 + 64) * 2 + 4 + 44;
    // The video part takes 4 + 2 x 112 + 4 + 44 = 276 bytes, so the whole stream is 1130 + 276 =
    // 1406 bytes long.
    ASSERT_EQ(plain.size(), kVideoFlag + videoBytes);
    EXPECT_EQ(word(plain, kVideoFlag), 1u);
    EXPECT_EQ(word(plain, kVideoFlag + 4), 40u) << "S1";
    // The header follows the flag and its size word, at kVideoFlag + 8; the width comes after the
    // four bytes of biSize.
    EXPECT_EQ(word(plain, kVideoFlag + 8 + 4), 320u) << "the source width";
    const size_t options = kVideoFlag + 4 + (4 + 40 + 4 + 64) * 2;
    // A size word at 1358, with the options themselves from 1362 on. This is why the field offsets
    // below start at options + 4.
    EXPECT_EQ(word(plain, options), 44u);
    EXPECT_EQ(word(plain, options + 4), streamtypeVIDEO);
    // lpFormat is the seventh of the eleven four-byte fields, hence 6 * 4. An address would mean
    // nothing to a later reader of the stream.
    EXPECT_EQ(word(plain, options + 4 + 6 * 4), 0u) << "no format pointer in the stream";

    YQRENDERTEMPLATE* cur = a.current();
    giveState(cur, "state");
    const std::vector<unsigned char> withState = saved(a.t, &hr);
    EXPECT_EQ(hr, S_FALSE);
    // The state adds its five bytes and nothing else, with no length of its own: cbParms in the
    // options gives it.
    ASSERT_EQ(withState.size(), plain.size() + 5);
    EXPECT_EQ(word(withState, options + 4 + 9 * 4), 5u) << "cbParms";
    EXPECT_EQ(std::string(withState.end() - 5, withState.end()), "state");

    // Read back: equal fields, a state block of its own.
    const void* firstState = cur->video->options->lpParms;
    // Load replaces the current template, so cur isn't used after this line.
    ASSERT_EQ(loaded(a.t, withState), S_OK);
    YQRENDERTEMPLATE* back = a.current();
    ASSERT_TRUE(back && back->video && back->video->options);
    const AVICOMPRESSOPTIONS* o = back->video->options;
    EXPECT_EQ(o->fccHandler, mmioFOURCC('c', 'v', 'i', 'd'));
    EXPECT_EQ(o->dwKeyFrameEvery, 12u);
    EXPECT_EQ(o->dwQuality, 7500u);
    EXPECT_EQ(o->dwBytesPerSecond, 300000u);
    EXPECT_EQ(o->dwFlags, 15u);
    EXPECT_EQ(o->dwInterleaveEvery, 30u);
    EXPECT_EQ(o->lpFormat, nullptr);
    EXPECT_EQ(o->cbFormat, 0u);
    ASSERT_EQ(o->cbParms, 5u);
    EXPECT_EQ(std::string((const char*)o->lpParms, 5), "state");
    EXPECT_NE(o->lpParms, firstState);
    EXPECT_EQ(back->video->outputFormat->biWidth, 320);
    EXPECT_EQ(back->video->optionsSize, 44u);
    // Comparing the whole stream also covers the fields that weren't checked one by one above.
    EXPECT_EQ(saved(a.t), withState) << "written again byte for byte";
}

TEST(AviTemplates, DamagedVideoPartsAreRefusedAndTheCurrentTemplateStays)
{
    AviTemplates a;
    ASSERT_TRUE(a.t);
    a.project(2, 1);
    giveState(a.current(), "abc");
    const std::vector<unsigned char> good = saved(a.t);
    // The size words of the source DIB, the output DIB and the options: 1134, 1246 and 1358. In
    // the table, + 4 steps over a size word, so s1 + 8 is biWidth, s2 + 12 is biHeight and s1 + 4
    // + 14 is biBitCount.
    const size_t s1 = kVideoFlag + 4, s2 = s1 + 4 + 40 + 4 + 64, options = s2 + 4 + 40 + 4 + 64;
    struct Damage { const char* what; size_t at; uint32_t value; size_t cut; } damages[] = {
        {"S1 of 0", s1, 0, 0},
        {"S1 beyond the stream", s1, 0x7FFFFFF0, 0},
        {"S2 of 0", s2, 0, 0},
        {"a source width of 0", s1 + 8, 0, 0},
        {"an output height of 5000", s2 + 12, 5000, 0},
        {"an unknown pixel layout", s1 + 4 + 14, 7, 0},
        {"options of 43 bytes", options, 43, 0},
        {"options beyond the stream", options, 0x10000, 0},
        {"a state beyond the stream", options + 4 + 9 * 4, 0x100000, 0},
        {"the state cut short", 0, 0, 2},
        {"the options cut short", 0, 0, 3 + 20},
    };
    for (const Damage& d : damages) {
        std::vector<unsigned char> b = good;
        // A cut takes bytes off the end and ignores the offset and value. The last entry removes
        // the three bytes of "abc" and 20 of the 44 bytes of options.
        if (d.cut)
            b.resize(b.size() - d.cut);
        else if (d.at + 4 <= b.size())
            putWord(b, d.at, d.value);
        // Compared by address below: a refused stream must not put even an equal template in place
        // of this one.
        YQRENDERTEMPLATE* before = a.current();
        EXPECT_TRUE(FAILED(loaded(a.t, b))) << d.what;
        EXPECT_EQ(a.current(), before) << d.what << ": the previous template stays current";
    }
    // Shows that the refusals came from the damage and that the filter still loads after all of
    // them.
    EXPECT_EQ(loaded(a.t, good), S_OK) << "the undamaged stream reads";
}

TEST(AviTemplates, CopyTemplateDuplicatesFramesAndState)
{
    AviTemplates a;
    ASSERT_TRUE(a.t);
    a.project(2, 1);
    YQRENDERTEMPLATE* source = a.current();
    giveState(source, "abcd");
    YQRENDERTEMPLATE* copy = nullptr;
    // The new template already has a video part with default options, checked here before
    // CopyTemplate overwrites them.
    ASSERT_EQ(a.t->NewTemplate(&copy), S_OK);
    ASSERT_TRUE(copy->video && copy->video->options);
    EXPECT_EQ(copy->video->options->fccHandler, mmioFOURCC('D', 'I', 'B', ' '));
    EXPECT_EQ(copy->video->options->dwFlags, 9u);
    EXPECT_EQ(copy->video->optionsSize, 44u);
    ASSERT_EQ(a.t->CopyTemplate(copy, source), S_OK);
    const AVICOMPRESSOPTIONS* o = copy->video->options;
    ASSERT_EQ(o->cbParms, 4u);
    EXPECT_NE(o->lpParms, source->video->options->lpParms);
    // Changing the source after the copy shows that the bytes are separate, which goes further
    // than comparing the two addresses.
    memcpy(source->video->options->lpParms, "wxyz", 4);
    EXPECT_EQ(std::string((const char*)o->lpParms, 4), "abcd") << "the copy's state is its own";
    ASSERT_TRUE(copy->video->outputFormat);
    EXPECT_NE(copy->video->outputFormat, source->video->outputFormat);
    EXPECT_EQ(copy->video->outputFormat->biWidth, 320);
    EXPECT_EQ(YqGetPixelType(copy->video->outputFormat), 27);
    EXPECT_EQ(copy->video->sourceInfo.dFPS, source->video->sourceInfo.dFPS);
    // Takes the address of the pointer and sets it to null, so the freed template can't be used
    // through it.
    EXPECT_EQ(a.t->FreeTemplate(&copy), S_OK);
    EXPECT_EQ(copy, nullptr);
}

TEST(AviTemplates, StoredTemplateIsListedAndSelectedWithItsVideoPart)
{
    // Declared before the filter, so the store scope ends after the filter has been released.
    TemplateStoreScope store;
    AviTemplates a;
    ASSERT_TRUE(a.t);
    a.project(2, 1);
    YQRENDERTEMPLATE* cur = a.current();
    lstrcpyA(cur->name, "Small frames");
    BITMAPINFOHEADER* small = nullptr;
    ASSERT_EQ(YqDibAlloc(&small, 27, 160, 120, nullptr, 0, 1), S_OK);
    // The old frame is freed before its pointer is overwritten. From then on the new one belongs
    // to the template, which is why small isn't freed here.
    YqDibFree(cur->video->outputFormat, 0);
    cur->video->outputFormat = small;
    cur->video->sourceInfo.dFPS = cur->video->outputInfo.dFPS = 15.0;
    giveState(cur, "kept");
    ASSERT_EQ(a.t->SaveCurrentTemplate(), S_OK);
    LONG count = 0;
    a.t->GetTemplateCount(&count);
    // "Project Default" and the template just saved.
    ASSERT_EQ(count, 2);
    char name[64] = {};
    a.t->GetTemplateName(1, name, sizeof(name));
    EXPECT_STREQ(name, "Small frames");
    // Moving to "Project Default" first drops the edited template, so selecting 1 has to bring the
    // values back from the store.
    ASSERT_EQ(a.t->SelectTemplate(0), S_OK);
    ASSERT_EQ(a.t->SelectTemplate(1), S_OK);
    YQRENDERTEMPLATE* back = a.current();
    ASSERT_TRUE(back && back->video);
    EXPECT_STREQ(back->name, "Small frames");
    EXPECT_EQ(back->video->outputFormat->biWidth, 160);
    EXPECT_EQ(back->video->outputFormat->biHeight, 120);
    EXPECT_EQ(back->video->sourceInfo.dFPS, 15.0);
    ASSERT_EQ(back->video->options->cbParms, 4u);
    EXPECT_EQ(std::string((const char*)back->video->options->lpParms, 4), "kept");
    void* dib = nullptr;
    ASSERT_EQ(a.t->GetRenderParams(nullptr, &dib, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(((BITMAPINFOHEADER*)dib)->biWidth, 160) << "renders at the output size";
    YqDibFree((BITMAPINFOHEADER*)dib, 0);
    // Deleted by name, the one given to the template before it was saved.
    EXPECT_EQ(a.t->DeleteTemplate("Small frames"), S_OK);
}
