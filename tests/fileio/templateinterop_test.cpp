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
