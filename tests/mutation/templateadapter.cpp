// templateadapter.cpp - stored render templates (".yqt" files) in the
// campaign: each mutant is read through the WAV filter's template store
// (a template file of the store's folder named by a registry value) and
// through its stream loading, then the loaded template is used as the
// template pages and the renderer use it.
#include "campaign.h"
#include "guardedstream.h"
#include "yqfileio.h"

namespace mutation {
namespace {

// Builds template streams of fixed-size texts plus an optional audio part, and loads each mutant
// twice: from a file found through the registry, then from a guarded stream. Each successful load
// goes on to useCurrent, which checks the texts and then copies and saves the template. Key,
// folder and filter interface are globals that setUp fills before the reads and tearDown removes
// after them.
const char kWaveId[] = "{80A33477-DD7A-11D2-8761-00C04F8EF35F}";
std::string g_key, g_folder;
IYqTemplateFilter* g_templates = nullptr;

void text(Bytes& b, const char* s)
{
    // A text takes 260 units, 520 bytes, whatever its length, with zeros after it. The audio flag
    // therefore lies at 8 + 2 * 520 = 1048 in every sample.
    WCHAR units[260] = {};
    MultiByteToWideChar(CP_ACP, 0, s, -1, units, 259);
    b.raw(units, sizeof(units));
}

// A template stream: texts, the audio part with its format and extra
// bytes, and the video flag; the fields the mutator aims at.
Sample templateSample(const char* name, const char* description, WORD tag, WORD channels, WORD extraFormat,
                      DWORD extraBytes, bool audio = true)
{
    Sample s{name, {}, {}, {}};
    Bytes b;
    b.u32(548).u32(0x00010000);
    s.fields.push_back({0, 4, "cbSize"});
    s.fields.push_back({4, 4, "version"});
    text(b, name);
    text(b, description);
    s.boundaries.push_back(b.size());
    s.fields.push_back({b.size(), 4, "audio"});
    b.u32(audio ? 1 : 0);
    if (audio) {
        // Two bytes per channel match the 16 bits written below: six channels give an align of 12
        // and 44100 * 12 = 529200 bytes a second.
        const DWORD rate = 44100, align = channels * 2u;
        // The 18-byte header is written in one go, so its fields are marked by offset: tag 0,
        // channels 2, align 12, cbSize 16.
        const size_t header = b.size();
        b.u16(tag).u16(channels).u32(rate).u32(rate * align).u16((uint16_t)align).u16(16).u16(extraFormat);
        s.fields.push_back({header, 2, "header.tag"});
        s.fields.push_back({header + 2, 2, "header.channels"});
        s.fields.push_back({header + 12, 2, "header.align"});
        s.fields.push_back({header + 16, 2, "header.cbSize"});
        s.fields.push_back({b.size(), 4, "outputs"});
        b.u32(2);
        // Tags 1 and 3 store the 16-byte format without a cbSize. Others add its 2 bytes and the
        // extra ones: tag 2 with 32 extra bytes gives 18 + 32 = 50.
        const DWORD n = (tag == 1 || tag == 3) ? 16 : 18u + extraFormat;
        s.fields.push_back({b.size(), 4, "N"});
        b.u32(n);
        const size_t format = b.size();
        b.u16(tag).u16(channels).u32(rate).u32(rate * align).u16((uint16_t)align).u16(16);
        if (n > 16) {
            s.fields.push_back({b.size(), 2, "format.cbSize"});
            b.u16(extraFormat);
            for (WORD i = 0; i < extraFormat; ++i)
                b.u8((uint8_t)(i * 3));
        }
        s.fields.push_back({format, 2, "format.tag"});
        s.boundaries.push_back(b.size());
        s.fields.push_back({b.size(), 4, "params.size"});
        // The size counts its own four bytes: 4 + 24 + 4 = 32.
        b.u32(32).zeros(24).u32(0x42F00000);
        s.fields.push_back({b.size(), 4, "M"});
        b.u32(extraBytes);
        for (DWORD i = 0; i < extraBytes; ++i)
            b.u8((uint8_t)(i + 1));
        s.boundaries.push_back(b.size());
    }
    // Written with or without an audio part; without one the stream is just 1048 + 4 + 4 = 1056
    // bytes.
    s.fields.push_back({b.size(), 4, "video"});
    b.u32(0);
    s.boundaries.push_back(b.size());
    s.bytes = b.v;
    return s;
}

std::vector<Sample> samples()
{
    return {
        templateSample("Stereo PCM", "A plain template", 1, 2, 0, 0),
        templateSample("Codec format", "Eighteen bytes and more", 2, 1, 32, 7),
        templateSample("Float, long texts", std::string(259, 'x').c_str(), 3, 6, 0, 300),
        templateSample("No audio part", "", 1, 2, 0, 0, false),
    };
}

// What the pages and the renderer do with a loaded template.
void useCurrent(Mutant& m)
{
    YQRENDERTEMPLATE* cur = nullptr;
    g_templates->GetCurrentTemplate(&cur);
    if (!cur) {
        m.fail("no current template after a load");
        return;
    }
    // strnlen stops at the array's size, so a result equal to it means that no zero was found,
    // without reading beyond the array.
    if (strnlen(cur->name, sizeof(cur->name)) >= sizeof(cur->name) ||
        strnlen(cur->description, sizeof(cur->description)) >= sizeof(cur->description))
        m.fail("a text of the template is not terminated");
    YQRENDERTEMPLATE* copy = nullptr;
    if (SUCCEEDED(g_templates->NewTemplate(&copy)) && copy) {
        g_templates->CopyTemplate(copy, cur);
        g_templates->FreeTemplate(&copy);
    }
    IStream* s = nullptr;
    if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &s))) {
        g_templates->Save(s, TRUE);
        s->Release();
    }
}

void read(Mutant& m)
{
    // Through the store: the mutant as a template file of the store's folder.
    const std::string file = g_folder + kWaveId + "\\mutant.yqt";
    CopyFileA(m.path().c_str(), file.c_str(), FALSE);
    HKEY k;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, (g_key + kWaveId).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                        nullptr) == ERROR_SUCCESS) {
        // The value's name is what DeleteTemplate is given later, and its data is the file's path;
        // the + 1 counts the terminating zero, which REG_SZ data should include.
        RegSetValueExA(k, "mutant", 0, REG_SZ, (const BYTE*)file.c_str(), (DWORD)file.size() + 1);
        RegCloseKey(k);
    }
    g_templates->SelectTemplate(1);
    LONG n = 0;
    g_templates->GetTemplateCount(&n);
    // The mutant is taken to be the last template, so the count has to be read after the registry
    // value is written: with 3 templates it is index 2.
    HRESULT hr = g_templates->SelectTemplate(n - 1);
    m.require(hr == S_OK, "the stored template does not load");
    if (hr == S_OK) {
        useCurrent(m);
        char d[300];
        g_templates->GetTemplateDescription(n - 1, d, sizeof(d));
    }
    // The entry goes before the stream load, so the second half does not depend on the stored
    // file.
    g_templates->DeleteTemplate("mutant");

    // Through the stream loading, from a guarded buffer.
    uint8_t* b = m.buffer(m.bytes().size());
    if (!b)
        return;
    memcpy(b, m.bytes().data(), m.bytes().size());
    GuardedStream s(b, m.bytes().size());
    hr = g_templates->Load(&s);
    m.require(hr == S_OK, "the stream does not load");
    if (hr == S_OK)
        useCurrent(m);
}

void setUp()
{
    YqFindFileTypes(0x101);
    // The process id in the key and in the folder name keeps campaigns running side by side from
    // overwriting each other's mutant file and value.
    g_key = "Software\\Talun Tests\\Mutants" + std::to_string(GetCurrentProcessId()) + "\\";
    YqTemplate_SetDefaultRegPath(g_key.c_str(), (int)g_key.size() + 1, 0);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    g_folder = std::string(temp) + "yqtm" + std::to_string(GetCurrentProcessId()) + "\\";
    // CreateDirectoryA makes one level at a time, so the parent must come before the folder named
    // by the id.
    CreateDirectoryA(g_folder.c_str(), nullptr);
    CreateDirectoryA((g_folder + kWaveId).c_str(), nullptr);
    YqTemplate_SetDefaultSavePath(g_folder.c_str());
    IYqFileFilter* f = nullptr;
    YqFileIO_GetFilter(&f, 0);
    // Asks the filter for its template interface; that reference is held in g_templates until
    // tearDown.
    if (f)
        f->QueryInterface(IID_IYqTemplateFilter, (void**)&g_templates);
}

void tearDown()
{
    // Released while the file types are still loaded; YqReleaseFileTypes comes last.
    if (g_templates)
        g_templates->Release();
    g_templates = nullptr;
    // RemoveDirectoryA takes only empty folders, hence the file first, then the inner folder, then
    // the outer one.
    DeleteFileA((g_folder + kWaveId + "\\mutant.yqt").c_str());
    RemoveDirectoryA((g_folder + kWaveId).c_str());
    RemoveDirectoryA(g_folder.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, g_key.c_str());
    const char def[] = "Software\\File Filters\\Templates\\";
    // Points the template store away from the key just deleted. sizeof counts the terminating
    // zero, as size() + 1 does in setUp.
    YqTemplate_SetDefaultRegPath(def, sizeof(def), 0);
    YqReleaseFileTypes();
}

}  // namespace

extern const Adapter templateAdapter = {".yqt", samples, read, setUp, tearDown};

}  // namespace mutation
