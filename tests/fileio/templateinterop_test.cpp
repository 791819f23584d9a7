// Windows half of interop/templates_test.py: stores a template in the
// default place (its registry value and ".yqt" file are read by the script
// with wine's reg and python), and renders WAV and AIFF files from every
// built-in template for python's wave and aifc, sox and ffprobe.
#include <gtest/gtest.h>
#include "templatefixture.h"
#include "test_paths.h"

// The stored template: the stereo built-in at 48,000 Hz under a new name,
// with an extra block; its fields go to template.txt.
TEST(DISABLED_TemplateInterop, StoreTemplate)
{
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FileTypes list;
    IYqTemplateFilter* t = listTemplates(0);
    ASSERT_TRUE(t);
    ASSERT_EQ(YqTemplate_SetDefaultSavePath((out + "\\store").c_str()), S_OK);
    WAVEFORMATEX project = projectFormat(2);
    t->SetProjectFormat(&project, 2, nullptr, nullptr, 0, nullptr, FALSE);
    ASSERT_EQ(t->SelectTemplate(2), S_OK);
    YQRENDERTEMPLATE* cur = nullptr;
    t->GetCurrentTemplate(&cur);
    lstrcpyA(cur->name, "Interop: stereo 48k");
    lstrcpyA(cur->description, "Stored for the tools, 48,000 Hz");
    WAVEFORMATEX f = projectFormat(2, 48000);
    memcpy(cur->audio->formatHeader, &f, 18);
    free(cur->audio->format);
    cur->audio->format = (WAVEFORMATEX*)calloc(1, sizeof(WAVEFORMATEX));
    memcpy(cur->audio->format, &f, 16);
    cur->audio->extraSize = 3;
    cur->audio->extra = GlobalAlloc(GMEM_MOVEABLE, 3);
    memcpy(GlobalLock(cur->audio->extra), "abc", 3);
    GlobalUnlock(cur->audio->extra);
    ASSERT_EQ(t->SaveCurrentTemplate(), S_OK);
    std::string params;
    for (int i = 0; i < 32; ++i)
        params += std::to_string(((BYTE*)&cur->audio->params)[i]) + (i < 31 ? "," : "");
    std::string text = std::string(cur->name) + "\n" + cur->description + "\n" + std::to_string(cur->audio->outputs) +
                       "\n" + params + "\n";
    ASSERT_TRUE(writeWholeFile(out + "\\template.txt", text.data(), text.size()));
    t->Release();
}

// tmpl_<ext>_<position>.<ext> from the 16-bit source src_<channels>.raw of
// the script, through the manager's file type objects.
TEST(DISABLED_TemplateInterop, RenderFromTemplates)
{
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    TemplateStoreScope store;
    ManagerTypes m;
    for (const char* ext : {"wav", "aif"}) {
        IYqFileTypeObject* o = m.byExtension(ext);
        ASSERT_TRUE(o) << ext;
        WAVEFORMATEX project = projectFormat(2);
        ASSERT_EQ(o->SetProjectFormat(&project, 2, nullptr, nullptr, 0, nullptr, FALSE), S_OK);
        LONG n = 0;
        o->GetTemplateCount(&n);
        for (LONG i = 0; i < n; ++i) {
            ASSERT_EQ(o->SelectTemplate(i), S_OK);
            LONG files = 0, streams = 0;
            void* video = nullptr;
            DWORD value = 0;
            YQVIDEOEXTENSION v;
            BYTE header[20];
            YQAUDIOEXTENSION params;
            ASSERT_EQ(o->GetRenderParams(&files, &video, &value, &v, (WAVEFORMATEX*)header, &streams, &params), S_OK);
            const WAVEFORMATEX* h = (const WAVEFORMATEX*)header;
            std::vector<unsigned char> pcm = readAll(out + "\\src_" + std::to_string(h->nChannels) + ".raw");
            ASSERT_FALSE(pcm.empty());
            IStream* source = memorySource(pcm);
            std::string path = out + "\\tmpl_" + ext + "_" + std::to_string(i) + "." + ext;
            HYQFILE file = nullptr;
            LPCSTR names[1] = {"Render"};
            ASSERT_EQ(o->CreateFromTemplate(&file, path.c_str(), 0, 0, nullptr, nullptr, 0, &source, names, 1), S_OK)
                << path;
            EXPECT_EQ(o->SaveTemplateFile(file, nullptr, nullptr), S_OK) << path;
            EXPECT_EQ(o->CloseTemplateFile(file), S_OK) << path;
            source->Release();
            EXPECT_EQ(o->CloseTemplateFile(nullptr), E_INVALIDARG);
        }
    }
}

// tmpl_avi_0.avi from the AVI type's "Project Default" (stereo 44,100 Hz,
// 320 x 240 frames), and from two templates read back from the store:
// tmpl_avi_1.avi with IMA ADPCM sound of the script's sine (src_sine_2.raw)
// and tmpl_avi_2.avi (mono 22,050 Hz, 160 x 120 frames at 15 fps); each
// with an audio source of the script's samples and a video source of its
// frames (video_<width>.raw, bottom-up 24-bit rows).
TEST(DISABLED_TemplateInterop, RenderAviFromTemplates)
{
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    TemplateStoreScope store;
    FileTypes list;
    IYqTemplateFilter* t = listTemplates(1);
    ASSERT_TRUE(t);
    WAVEFORMATEX project = projectFormat(2);
    ASSERT_EQ(t->SetProjectFormat(&project, 1, nullptr, nullptr, 0, nullptr, FALSE), S_OK);
    ASSERT_EQ(t->SelectTemplate(0), S_OK);
    YQRENDERTEMPLATE* cur = nullptr;
    t->GetCurrentTemplate(&cur);
    ASSERT_TRUE(cur && cur->video);
    lstrcpyA(cur->name, "Interop AVI small");
    WAVEFORMATEX mono = projectFormat(1, 22050);
    memcpy(cur->audio->formatHeader, &mono, 18);
    memcpy(cur->audio->format, &mono, 16);
    BITMAPINFOHEADER* small = nullptr;
    ASSERT_EQ(YqDibAlloc(&small, 27, 160, 120, nullptr, 0, 1), S_OK);
    YqDibFree(cur->video->outputFormat, 0);
    cur->video->outputFormat = small;
    cur->video->sourceInfo.dFPS = cur->video->outputInfo.dFPS = 15.0;
    ASSERT_EQ(t->SaveCurrentTemplate(), S_OK);
    // A third with IMA ADPCM sound, as the audio page stores a codec's
    // format: stereo 44,100 Hz from the PCM shape of the project.
    ASSERT_EQ(t->SelectTemplate(0), S_OK);
    t->GetCurrentTemplate(&cur);
    ASSERT_TRUE(cur && cur->audio);
    lstrcpyA(cur->name, "Interop AVI ima");
    struct {
        WAVEFORMATEX f;
        WORD samplesPerBlock;
    } ima = {};
    ima.f = waveFormat(0x11, 2, 44100, 4);
    ima.f.nBlockAlign = 2048;
    ima.f.cbSize = 2;
    ima.samplesPerBlock = 2041;
    ima.f.nAvgBytesPerSec = 44100 * 2048 / 2041;
    free(cur->audio->format);
    cur->audio->format = (WAVEFORMATEX*)calloc(1, sizeof(ima));
    memcpy(cur->audio->format, &ima, sizeof(ima));
    ASSERT_EQ(t->SaveCurrentTemplate(), S_OK);
    t->Release();

    ManagerTypes m;
    IYqFileTypeObject* o = m.byExtension("avi");
    ASSERT_TRUE(o);
    ASSERT_EQ(o->SetProjectFormat(&project, 1, nullptr, nullptr, 0, nullptr, FALSE), S_OK);
    LONG n = 0;
    o->GetTemplateCount(&n);
    ASSERT_EQ(n, 3) << "Project Default and the stored templates";
    EXPECT_EQ(templateName(o, 1), "Interop AVI ima");
    EXPECT_EQ(templateName(o, 2), "Interop AVI small");
    for (LONG i = 0; i < n; ++i) {
        ASSERT_EQ(o->SelectTemplate(i), S_OK);
        void* frame = nullptr;
        BYTE header[20] = {};
        YQVIDEOEXTENSION video = {};
        ASSERT_EQ(o->GetRenderParams(nullptr, &frame, nullptr, &video, (WAVEFORMATEX*)header, nullptr, nullptr), S_OK);
        ASSERT_TRUE(frame);
        const LONG width = ((BITMAPINFOHEADER*)frame)->biWidth;
        YqDibFree((BITMAPINFOHEADER*)frame, 0);
        const WAVEFORMATEX* h = (const WAVEFORMATEX*)header;
        // The coded template takes a sine, which ADPCM keeps close.
        const bool coded = templateName(o, i) == "Interop AVI ima";
        std::vector<unsigned char> pcm =
            readAll(out + (coded ? "\\src_sine_2.raw" : "\\src_" + std::to_string(h->nChannels) + ".raw"));
        std::vector<unsigned char> frames = readAll(out + "\\video_" + std::to_string(width) + ".raw");
        ASSERT_FALSE(pcm.empty());
        ASSERT_FALSE(frames.empty()) << width;
        IStream* audio = memorySource(pcm);
        IStream* pictures = memorySource(frames);
        const LONGLONG length = (LONGLONG)(pcm.size() / h->nBlockAlign) * 10000000 / h->nSamplesPerSec;
        std::string path = out + "\\tmpl_avi_" + std::to_string(i) + ".avi";
        HYQFILE file = nullptr;
        LPCSTR names[1] = {"Render"};
        ASSERT_EQ(o->CreateFromTemplate(&file, path.c_str(), 0, length, &pictures, nullptr, 1, &audio, names, 1), S_OK)
            << path;
        EXPECT_EQ(o->SaveTemplateFile(file, nullptr, nullptr), S_OK) << path;
        EXPECT_EQ(o->CloseTemplateFile(file), S_OK) << path;
        audio->Release();
        pictures->Release();
        std::string fps = std::to_string(video.dFPS) + "\n";
        ASSERT_TRUE(writeWholeFile(out + "\\tmpl_avi_" + std::to_string(i) + ".txt", fps.data(), fps.size()));
    }
}
