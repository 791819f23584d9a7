// MP3 files written through the MP3 codec component, as a render writes
// them: the MP3 type of the filter manager, a built-in template, a source
// of 16-bit PCM; each file read back through the MP3 filter at the
// source's length (the "Info" frame's delay and padding), progress seen,
// a cancel leaves no file, and the codec's own reader agrees.
#include <gtest/gtest.h>
#include "templatefixture.h"
#include "mp3fixture.h"
#include <yqmp3codec.h>
#include <math.h>

namespace {

const LONG kMp3Cookie = 3;
// {376E8B24-8543-4232-8C00-B18EA881E76C}, IIDs as the header gives them.
const CLSID kCodec = {0x376E8B24, 0x8543, 0x4232, {0x8C, 0x00, 0xB1, 0x8E, 0xA8, 0x81, 0xE7, 0x6C}};
const IID kReader = {0xAE31B1FE, 0x28BD, 0x11D3, {0x8A, 0x32, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x56}};

// A chirp of frames frames, 16-bit, channels interleaved.
std::vector<unsigned char> chirp(int frames, int channels, double rate = 44100)
{
    std::vector<unsigned char> b((size_t)frames * channels * 2);
    short* s = (short*)b.data();
    for (int i = 0; i < frames; ++i) {
        const double t = i / rate;
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] = (short)(12000 * sin(2 * M_PI * (200 + 300 * c + 800 * t) * t));
    }
    return b;
}

struct Progress {
    static int CALLBACK callback(WRITE_STATUS* status, LONGLONG position)
    {
        Progress* p = (Progress*)(INT_PTR)status->value;
        ++p->calls;
        if (position < p->last || position > status->total)
            p->ordered = false;
        p->last = position;
        return p->cancelAfter && p->calls >= p->cancelAfter ? 0 : 1;
    }
    int calls = 0;
    LONGLONG last = 0;
    bool ordered = true;
    int cancelAfter = 0;
};

class Mp3Write : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(mp3CodecReady()) << "yqmp3codec.dll registers";
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        dir_ = std::string(temp) + "mp3w" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(dir_.c_str(), nullptr);
        type_ = types_.byExtension("mp3");
        ASSERT_TRUE(type_) << "the manager offers MP3 for writing";
        WAVEFORMATEX project = projectFormat(2);
        ASSERT_EQ(type_->SetProjectFormat(&project, 1, nullptr, nullptr, 0, nullptr, FALSE), S_OK);
    }
    void TearDown() override { TemplateStoreScope::removeFolder(dir_ + "\\"); }
    // Renders pcm through the template at position into name.
    HRESULT render(LONG position, const std::vector<unsigned char>& pcm, const std::string& name, Progress* p)
    {
        EXPECT_EQ(type_->SelectTemplate(position), S_OK);
        IStream* source = memorySource(pcm);
        HYQFILE file = nullptr;
        LPCSTR names[1] = {"Render"};
        HRESULT hr = type_->CreateFromTemplate(&file, (dir_ + "\\" + name).c_str(), 0, 0, nullptr, nullptr, 0,
                                               &source, names, 1);
        if (SUCCEEDED(hr)) {
            WRITE_STATUS status = {(LONGLONG)(INT_PTR)p, 100};
            hr = type_->SaveTemplateFile(file, &status, Progress::callback);
            type_->CloseTemplateFile(file);
        }
        source->Release();
        return hr;
    }
    TemplateStoreScope store_;
    ManagerTypes types_;
    IYqFileTypeObject* type_ = nullptr;
    std::string dir_;
};

}  // namespace

// Each template's bit rate and channels, read back at the source's length;
// the rates that MPEG-1 cannot carry at 44,100 Hz make a file of a lower
// rate of about the same duration.
TEST_F(Mp3Write, TemplatesWriteFilesThatReadBackAtTheirLength)
{
    struct Case {
        LONG position;
        WORD channels;  // of the template (and the source)
        bool fullRate;
    } cases[] = {{1, 2, true}, {2, 1, true}, {5, 2, true}, {7, 2, true}, {8, 1, false}, {9, 1, false}};
    const int frames = 44100 * 2 + 123;
    for (const Case& c : cases) {
        Progress p;
        const std::string name = "t" + std::to_string(c.position) + ".mp3";
        ASSERT_EQ(render(c.position, chirp(frames, c.channels), name, &p), S_OK) << name;
        EXPECT_GT(p.calls, 2) << name;
        EXPECT_TRUE(p.ordered) << name << ": positions rise within the status's total";
        EXPECT_EQ(p.last, 100) << name << ": the last position is the total";
        const Opened r = openWithMp3Filter(dir_ + "\\" + name);
        ASSERT_EQ(r.hr, S_OK) << name;
        EXPECT_EQ(r.channels, c.channels) << name;
        if (c.fullRate) {
            EXPECT_EQ(r.rate, 44100u) << name;
            EXPECT_EQ(r.length, frames) << name << ": the encoder's delay and padding are left out";
        } else {
            EXPECT_LT(r.rate, 44100u) << name;
            const double seconds = (double)r.length / r.rate;
            EXPECT_NEAR(seconds, (double)frames / 44100, 0.01) << name;
        }
    }
}

// A progress callback that answers 0 stops the encoder: the cancel comes
// back and no file is left.
TEST_F(Mp3Write, CancelLeavesNoFile)
{
    Progress p;
    p.cancelAfter = 3;
    EXPECT_EQ(render(5, chirp(44100 * 3, 2), "cancel.mp3", &p), YQ_E_CANCELLED);
    EXPECT_EQ(p.calls, 3);
    EXPECT_EQ(GetFileAttributesA((dir_ + "\\cancel.mp3").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A source the encoder does not take (more than two channels) fails with
// the clear error and leaves no file.
TEST_F(Mp3Write, UnsupportedSourceFailsAndLeavesNoFile)
{
    IYqFileFilter* filter = nullptr;
    ASSERT_EQ(YqFileIO_GetFilter(&filter, kMp3Cookie), S_OK);
    const std::string path = dir_ + "\\six.mp3";
    YQFILTERFILE f = 0;
    ASSERT_EQ(filter->Create(path.c_str(), 0, &f, nullptr, 0), S_OK);
    std::vector<unsigned char> pcm(6 * 2 * 4410);
    IStream* source = memorySource(pcm);
    WAVEFORMATEX six = waveFormat(WAVE_FORMAT_PCM, 6, 44100, 16);
    YQSTREAMINFO si = {};
    si.kind = YQSTREAM_AUDIO;
    ASSERT_EQ(filter->AddStream(f, 0, source, &six, &si), S_OK);
    EXPECT_EQ(filter->SaveData(f, nullptr, nullptr), YQ_E_UNSUPPORTED);
    EXPECT_EQ(filter->Close(f), S_OK);
    source->Release();
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    si.kind = YQSTREAM_VIDEO;
    ASSERT_EQ(filter->Create(path.c_str(), 0, &f, nullptr, 0), S_OK);
    EXPECT_EQ(filter->AddStream(f, 0, source, &six, &si), E_INVALIDARG) << "audio streams only";
    EXPECT_EQ(filter->SaveData(f, nullptr, nullptr), E_OUTOFMEMORY) << "no stream";
    EXPECT_EQ(filter->Close(f), S_OK);
}

// The codec's reader interface describes and decodes the written file as
// the filter does: the same length, format and samples.
TEST_F(Mp3Write, CodecReaderReadsWhatTheFilterReads)
{
    Progress p;
    const int frames = 44100 + 77;
    ASSERT_EQ(render(3, chirp(frames, 2), "reader.mp3", &p), S_OK);
    const std::string path = dir_ + "\\reader.mp3";
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    IYqMp3Reader* reader = nullptr;
    ASSERT_EQ(CoCreateInstance(kCodec, nullptr, CLSCTX_INPROC_SERVER, kReader, (void**)&reader), S_OK);
    YQMP3INFO info;
    ASSERT_EQ(reader->GetInfo(wide, &info), S_OK);
    EXPECT_EQ(info.rate, 44100u);
    EXPECT_EQ(info.channels, 2u);
    EXPECT_EQ(info.bits, 16u);
    EXPECT_EQ(info.lengthLow, (DWORD)frames);
    EXPECT_EQ(info.lengthHigh, 0u);
    EXPECT_EQ(info.bitrate, 160000u);
    EXPECT_EQ(reader->Read(nullptr, 4, nullptr), E_POINTER);
    EXPECT_EQ(reader->Seek(0), E_UNEXPECTED) << "not open";
    ASSERT_EQ(reader->Open(wide, 0), S_OK);
    std::vector<short> all((size_t)frames * 2 + 64);
    DWORD got = 0, total = 0;
    while (SUCCEEDED(reader->Read((BYTE*)all.data() + total, (DWORD)(all.size() * 2 - total), &got)) && got)
        total += got;
    EXPECT_EQ(total, (DWORD)frames * 4) << "whole frames to the end";
    ASSERT_EQ(reader->Seek(22050), S_OK);
    std::vector<short> after(2 * 1000);
    ASSERT_EQ(reader->Read(after.data(), (DWORD)after.size() * 2, &got), S_OK);
    EXPECT_EQ(got, 4000u);
    // A decode started again after a seek follows the decode from the
    // start closely (the decoder's state before the seek is not there).
    double both = 0, differ = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        const double a = all[2 * 22050 + i], b = after[i];
        both += a * a;
        differ += (a - b) * (a - b);
    }
    EXPECT_LT(differ, both * 0.01) << "a seek lands on its frame";
    EXPECT_EQ(reader->Close(), S_OK);
    EXPECT_EQ(reader->Open(L"C:\\no such folder\\x.mp3", 0), YQ_E_CANTOPEN);
    reader->Release();
    // The filter's decode of the same file gives the same samples.
    IYqFileFilter* filter = nullptr;
    ASSERT_EQ(YqFileIO_GetFilter(&filter, kMp3Cookie), S_OK);
    YQFILTERFILE file = 0;
    ASSERT_EQ(filter->Open(path.c_str(), 0, &file), S_OK);
    YQFILTERSTREAM stream = 0;
    ASSERT_EQ(filter->OpenStream(file, 0, 0, nullptr, &stream), S_OK);
    std::vector<short> viaFilter((size_t)frames * 2);
    LONG n = 0;
    ASSERT_EQ(filter->Read(stream, viaFilter.data(), frames, &n), S_OK);
    EXPECT_EQ(n, frames);
    EXPECT_TRUE(std::equal(viaFilter.begin(), viaFilter.end(), all.begin()));
    filter->CloseStream(stream);
    filter->Close(file);
}
