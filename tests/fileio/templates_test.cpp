// Render templates of the WAV and AIFF types: the manager's writable types,
// the built-in templates' render parameters, the hidden entries, storing
// and loading user templates, the stream's refusals and the store's
// limits on what it deletes and reads.
#include <gtest/gtest.h>
#include "templatefixture.h"
#include "mp3fixture.h"

namespace {

// Checks the template objects without showing a dialog. ManagerTypes gives the file type objects a
// renderer would use, while listTemplates gives the template filter that edits, saves and loads
// records; both see the same store, so a template saved through the filter shows up in the type's
// list. Most tests set a project first, because its channels, outputs and single file flag decide
// which positions are visible and what they mean. This id names both the registry key and the
// folder of the stored WAV templates.
const char kWaveId[] = "{80A33477-DD7A-11D2-8761-00C04F8EF35F}";

// Fills the block with 0x40 to 0x5B, a pattern that can't be mistaken for the zeros and 120.0 of a
// built-in template. That way a test can tell whose block came back.
YQAUDIOEXTENSION projectParams()
{
    YQAUDIOEXTENSION p = {};
    p.size = sizeof(p);
    for (int i = 0; i < 28; ++i)
        p.reserved[i] = (BYTE)(0x40 + i);
    return p;
}

// Sets the project on which visibility and file counts depend, so it has to run before a position
// is selected. The assertion leaves only this helper: on failure the calling test is marked as
// failed but goes on.
void setProject(IYqFileTypeObject* o, WORD channels, DWORD outputs, BOOL singleFile = FALSE, DWORD rate = 44100)
{
    WAVEFORMATEX f = projectFormat(channels, rate);
    BYTE header[20] = {};
    // WAVEFORMATEX is packed to 18 bytes; the buffer has two spare zero bytes behind it.
    memcpy(header, &f, 18);
    YQAUDIOEXTENSION p = projectParams();
    ASSERT_EQ(o->SetProjectFormat((const WAVEFORMATEX*)header, outputs, &p, nullptr, 0, nullptr, singleFile), S_OK);
}

// The starting values are ones that no test expects, such as 1 for the video pointer and 77 for
// its value, so an output that GetRenderParams leaves unwritten is noticed.
struct RenderParams {
    HRESULT hr = E_FAIL;
    LONG files = -1, streams = -1;
    void* video = (void*)1;
    DWORD videoValue = 77;
    WAVEFORMATEX header = {};
    YQAUDIOEXTENSION params = {};
};

RenderParams renderParams(IYqFileTypeObject* o)
{
    RenderParams r;
    YQVIDEOEXTENSION v;
    BYTE header[20];
    // The filler makes a header field that the call does not write show up as 0xCCCC or the like,
    // where a zeroed buffer would hide it. The check that cbSize is 0 depends on this.
    memset(header, 0xCC, sizeof(header));
    r.hr = o->GetRenderParams(&r.files, &r.video, &r.videoValue, &v, (WAVEFORMATEX*)header, &r.streams, &r.params);
    memcpy(&r.header, header, 18);
    return r;
}

// The template a file type object has current, through the list's filter
// of the same type is not the same object: the records are compared by
// what the manager's object tells.
std::string description(IYqFileTypeObject* o, LONG position)
{
    char b[300] = {};
    EXPECT_EQ(o->GetTemplateDescription(position, b, sizeof(b)), S_OK);
    return b;
}

}  // namespace

TEST(TemplateManager, WritableTypesAreAiffMp3AviThenWavSortedByFilterString)
{
    ASSERT_TRUE(mp3CodecReady());
    ManagerTypes m;
    ASSERT_TRUE(m.manager);
    std::vector<std::string> names;
    for (IYqFileTypeObject* o : m.types) {
        char ext[16] = {}, filter[128] = {};
        EXPECT_EQ(o->GetDefaultExtension(ext, sizeof(ext)), S_OK);
        o->GetFilterString(filter, sizeof(filter));
        // Extension and filter string are joined, so the one comparison below checks both texts
        // and the order of the types.
        names.push_back(std::string(ext) + " " + filter);
        // Neither value is a valid answer here, so both have to be overwritten, the second one
        // with 0.
        DWORD kinds = 9, second = 9;
        EXPECT_EQ(o->GetStreamKinds(&kinds, &second), S_OK);
        EXPECT_EQ(kinds, !strcmp(ext, "avi") ? (DWORD)(YQSTREAM_AUDIO | YQSTREAM_VIDEO) : (DWORD)YQSTREAM_AUDIO) << ext;
        EXPECT_EQ(second, 0u);
        IPersistStream* ps = nullptr;
        ASSERT_EQ(o->QueryInterface(IID_IPersistStream, (void**)&ps), S_OK);
        CLSID id;
        EXPECT_EQ(ps->GetClassID(&id), S_OK);
        // Balances QueryInterface; the type object itself is not released by the test.
        ps->Release();
    }
    // The order follows the filter text and not the extension: "Video for Windows" comes after
    // "MP3 Audio", though "avi" would sort before "mp3".
    ASSERT_EQ(names, (std::vector<std::string>{"aif AIFF (*.aif)|*.aif|", "mp3 MP3 Audio (*.mp3)|*.mp3|",
                                               "avi Video for Windows (*.avi)|*.avi|",
                                               "wav Wave (Microsoft) (*.wav)|*.wav|"}));
    // Room for two characters and the terminator. A text that doesn't fit is shortened and the
    // call still gives S_OK, so a caller can't tell from the result.
    char small[3] = {};
    EXPECT_EQ(m.byExtension("wav")->GetDefaultExtension(small, sizeof(small)), S_OK);
    EXPECT_STREQ(small, "wa") << "cut to the buffer";
}

TEST(TemplateManager, ProjectTypesAreListedButNotWritableForAudioAndVideo)
{
    ASSERT_TRUE(mp3CodecReady());
    // With every bit set in the first two arguments the project types "txt" and "tal" are listed
    // too. With 2 and 3, as below, these two drop out and four types are left.
    ManagerTypes all(0xFFFFFFFF, 0xFFFFFFFF, 0x101);
    std::vector<std::string> exts;
    for (IYqFileTypeObject* o : all.types) {
        char ext[16] = {};
        o->GetDefaultExtension(ext, sizeof(ext));
        exts.push_back(ext);
    }
    EXPECT_EQ(exts, (std::vector<std::string>{"aif", "mp3", "txt", "tal", "avi", "wav"}))
        << "Talun EDL before Talun Project";
    ManagerTypes writable(2, 3, 0x101);
    EXPECT_EQ(writable.types.size(), 4u);
    ManagerTypes exact(2, 3, 0x101);
    IYqEnumFileTypeFilters* e = nullptr;
    // The last argument asks for types whose streams are exactly the given kinds. AVI can hold
    // audio but also video, so it is left out.
    ASSERT_EQ(exact.manager->GetFilterEnum(&e, 2, YQSTREAM_AUDIO, TRUE), S_OK);
    IYqFileTypeObject* o[4] = {};
    ULONG got = 0;
    // Four are asked for and three exist, so Next fills what it has and reports S_FALSE. The
    // count, not the result, says how many pointers have to be released.
    EXPECT_EQ(e->Next(4, o, &got), S_FALSE);
    EXPECT_EQ(got, 3u) << "AIFF, MP3 and WAV hold audio alone";
    for (ULONG i = 0; i < got; ++i)
        o[i]->Release();
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(1), S_OK);
    // After Reset and one skipped entry two are left, so skipping three runs past the end.
    EXPECT_EQ(e->Skip(3), S_FALSE);
    IYqEnumFileTypeFilters* clone = nullptr;
    EXPECT_EQ(e->Clone(&clone), E_NOTIMPL);
    e->Release();
}

TEST(TemplateManager, SnapshotEnumeratorOutlivesTheManager)
{
    // Lives for the whole test, while the manager below is gone before the first call to Next. The
    // enumerator must therefore hold its own list of types.
    FileTypes list(0x101);
    IYqEnumFileTypeFilters* e = nullptr;
    {
        ManagerTypes m;
        ASSERT_EQ(YqGetFileTypeFilterEnum(&e, 2, 3), S_OK);
    }
    std::vector<std::string> exts;
    IYqFileTypeObject* o = nullptr;
    // With one object asked for, the count may be null. The loop ends at the first result other
    // than S_OK, when there is no object to release.
    while (e->Next(1, &o, nullptr) == S_OK) {
        char ext[16] = {}, filter[128] = {};
        o->GetDefaultExtension(ext, sizeof(ext));
        o->GetFilterString(filter, sizeof(filter));
        exts.push_back(ext);
        LONG n = 0;
        // Bitmaps and the DirectShow AVI writer have no render templates.
        const bool none = exts.back() == "bmp" || !strncmp(filter, "DX ", 3);
        EXPECT_EQ(o->GetTemplateCount(&n), none ? E_NOINTERFACE : S_OK) << filter;
        o->Release();
    }
    e->Release();
    // Two types use the extension "avi". The first is the DirectShow writer, placed by its "DX "
    // filter text, and the second is Video for Windows.
    EXPECT_EQ(exts, (std::vector<std::string>{"aif", "bmp", "avi", "mp3", "avi", "wav"}))
        << "DX before MP3 before Video for Windows";
}

// Every built-in template: its name, and what it gives the renderer.
TEST(Templates, BuiltInsGiveTheirRenderParameters)
{
    TemplateStoreScope store;
    ManagerTypes m;
    // The outputs are the template's own; those of the project are set in the loop.
    struct Case { const char* ext; LONG position; const char* name; WORD channels; DWORD rate; WORD outputs; };
    const Case cases[] = {
        {"wav", 1, "Mono, 44,100 Hz, 16 bit PCM", 1, 44100, 1},
        {"wav", 2, "Stereo, 44,100 Hz, 16 bit PCM", 2, 44100, 1},
        {"wav", 3, "Multiple Mono, 44,100 Hz, 16 bit PCM", 1, 44100, 2},
        {"wav", 4, "Multiple Stereo, 44,100 Hz, 16 bit PCM", 2, 44100, 2},
        {"aif", 1, "Stereo, 44.1 kHz, 16 bit PCM", 2, 44100, 1},
        {"aif", 2, "Stereo, 48 kHz, 16 bit PCM", 2, 48000, 1},
    };
    // Project outputs 3 of 4 channels: nothing is hidden, and the file
    // counts follow the rules for one-channel and other templates.
    for (const Case& c : cases) {
        IYqFileTypeObject* o = m.byExtension(c.ext);
        ASSERT_TRUE(o);
        setProject(o, 4, 3);
        EXPECT_EQ(templateName(o, c.position), c.name);
        ASSERT_EQ(o->SelectTemplate(c.position), S_OK) << c.name;
        RenderParams r = renderParams(o);
        ASSERT_EQ(r.hr, S_OK);
        const WAVEFORMATEX want = waveFormat(WAVE_FORMAT_PCM, c.channels, c.rate, 16);
        // Compares the 16 bytes that all wave formats share; cbSize follows them and is checked by
        // itself.
        EXPECT_EQ(memcmp(&r.header, &want, 16), 0) << c.name;
        EXPECT_EQ(r.header.cbSize, 0) << c.name;
        const LONG b = c.outputs, p = 3;
        // b is the template's outputs and p the project's. Mono with one output gives 1 file, and
        // mono with two gives the 4 project channels times 3, so 12. Stereo with one output gives
        // 1, and with two the larger of 2 and 3, so 3.
        const LONG files = c.channels == 1 ? (b == 1 ? 1 : 4 * p) : (b < 2 ? b : (b > p ? b : p));
        EXPECT_EQ(r.files, files) << c.name;
        EXPECT_EQ(r.streams, 1);
        EXPECT_EQ(r.video, nullptr);
        EXPECT_EQ(r.videoValue, 0u);
        YQAUDIOEXTENSION params = {};
        const float tempo = 120.0f;
        // The tempo takes the last four of the 32 bytes, and everything before it stays zero.
        memcpy((BYTE*)&params + 28, &tempo, 4);
        EXPECT_EQ(memcmp(&r.params, &params, 32), 0) << c.name << ": zeros and 120.0";
        EXPECT_FALSE(description(o, c.position).empty());
    }
    // "Project Default" hands back the project's own format and block.
    IYqFileTypeObject* wav = m.byExtension("wav");
    setProject(wav, 2, 1);
    ASSERT_EQ(wav->SelectTemplate(0), S_OK);
    RenderParams r = renderParams(wav);
    const WAVEFORMATEX stereo = projectFormat(2);
    EXPECT_EQ(memcmp(&r.header, &stereo, 16), 0);
    YQAUDIOEXTENSION p = projectParams();
    // The 0x40 pattern comes back, so position 0 passes on the project's block instead of the
    // zeros and 120.0 of the built-ins.
    EXPECT_EQ(memcmp(&r.params, &p, 32), 0);
    EXPECT_EQ(r.files, 1);
    EXPECT_EQ(templateName(wav, 0), "Project Default");
}

TEST(Templates, FileCountsOfTheRenderRules)
{
    TemplateStoreScope store;
    ManagerTypes m;
    IYqFileTypeObject* wav = m.byExtension("wav");
    ASSERT_TRUE(wav);
    // The first two fields describe the project, the position picks the template, and the last is
    // the number of files expected from both.
    struct Case { WORD channels; DWORD outputs; LONG position; LONG files; };
    const Case cases[] = {
        {2, 1, 3, 2},   // a stereo project rendered as multiple mono: 2 channels x 1
        {6, 2, 3, 12},  // multiple mono: channels x outputs
        {2, 2, 4, 2},   // multiple stereo: the larger of 2 and 2
        {6, 3, 4, 3},   // the larger of 2 and 3
        {6, 3, 2, 1},   // one output: the smaller
    };
    for (const Case& c : cases) {
        // With one output "Multiple Stereo" is hidden, but it sits at position 4, so position 3
        // still means "Multiple Mono" in the first case.
        setProject(wav, c.channels, c.outputs);
        LONG n = 0;
        ASSERT_EQ(wav->GetTemplateCount(&n), S_OK);
        // Position 3 is "Multiple Mono" while nothing is hidden.
        ASSERT_EQ(wav->SelectTemplate(c.position), S_OK);
        EXPECT_EQ(renderParams(wav).files, c.files) << c.channels << " channels, outputs " << c.outputs;
    }
}

// The description of position 0 is made from the project and not stored. Two channels read "Single
// Stereo" even with two outputs, six channels on one output are interleaved in one file, and six
// on three outputs become "Multiple (3) Stereo".
TEST(Templates, ProjectDefaultDescriptions)
{
    TemplateStoreScope store;
    ManagerTypes m;
    struct Case { const char* ext; WORD channels; DWORD outputs; const char* start; };
    const Case cases[] = {
        {"wav", 1, 1, "Single Mono"},
        {"wav", 2, 2, "Single Stereo"},
        {"wav", 6, 1, "6 Channel Interleaved"},
        {"wav", 6, 3, "Multiple (3) Stereo"},
        {"aif", 2, 1, "Single Stereo"},
        {"aif", 4, 2, "Multiple (2) Stereo"},
    };
    for (const Case& c : cases) {
        IYqFileTypeObject* o = m.byExtension(c.ext);
        setProject(o, c.channels, c.outputs);
        ASSERT_EQ(o->SelectTemplate(0), S_OK);
        const std::string d = description(o, 0);
        // rfind with position 0 only tries the start of the text, so this means "begins with".
        EXPECT_EQ(d.rfind(c.start, 0), 0u) << d;
        EXPECT_NE(d.find("44,100 Hz"), std::string::npos) << d;
        EXPECT_NE(d.find(std::string("16 bit PCM ") + (!strcmp(c.ext, "wav") ? "wave" : "aiff")),
                  std::string::npos)
            << d;
    }
}

TEST(Templates, SingleFileAndOneOutputHideTheirEntries)
{
    TemplateStoreScope store;
    FileTypes list;
    ManagerTypes m;
    IYqFileTypeObject* wav = m.byExtension("wav");
    IYqTemplateFilter* t = listTemplates(0);
    ASSERT_TRUE(wav && t);
    // A stored template of several mono outputs, behind the built-ins.
    WAVEFORMATEX f = projectFormat(2);
    // The filter has a project of its own, apart from that of wav. With two outputs and no single
    // file nothing is hidden, so position 3 below is "Multiple Mono" and its copy inherits several
    // outputs.
    t->SetProjectFormat(&f, 2, nullptr, nullptr, 0, nullptr, FALSE);
    ASSERT_EQ(t->SelectTemplate(3), S_OK);
    YQRENDERTEMPLATE* cur = nullptr;
    // The pointer leads to the current record itself, so a name written through it is the one
    // SaveCurrentTemplate stores under.
    t->GetCurrentTemplate(&cur);
    lstrcpyA(cur->name, "Mine, several");
    ASSERT_EQ(t->SaveCurrentTemplate(), S_OK);
    ASSERT_EQ(t->SelectTemplate(2), S_OK);
    // Fetched again, because selecting another position changes the current template and the old
    // pointer may no longer be it.
    t->GetCurrentTemplate(&cur);
    lstrcpyA(cur->name, "Mine, stereo");
    ASSERT_EQ(t->SaveCurrentTemplate(), S_OK);
    t->Release();

    const std::vector<std::string> all = {"Project Default", "Mono, 44,100 Hz, 16 bit PCM",
                                          "Stereo, 44,100 Hz, 16 bit PCM", "Multiple Mono, 44,100 Hz, 16 bit PCM",
                                          "Multiple Stereo, 44,100 Hz, 16 bit PCM", "Mine, several",
                                          "Mine, stereo"};
    setProject(wav, 2, 2);
    EXPECT_EQ(templateNames(wav), all);
    setProject(wav, 2, 2, TRUE);
    // Four entries are left: both multiple built-ins are hidden and so is "Mine, several". A
    // stored template is judged by its own outputs, just like a built-in.
    EXPECT_EQ(templateNames(wav), (std::vector<std::string>{all[0], all[1], all[2], all[6]}));
    // Visible positions skip the hidden ones: position 3 is the stored stereo one.
    ASSERT_EQ(wav->SelectTemplate(3), S_OK);
    EXPECT_EQ(renderParams(wav).header.nChannels, 2);
    // Only positions 0 to 3 are visible now, so 4 is past the end although seven templates exist.
    EXPECT_EQ(wav->SelectTemplate(4), S_FALSE);
    // One project output hides only the stereo multiple outputs.
    setProject(wav, 2, 1);
    // "Multiple Mono" and "Mine, several" stay, since a stereo project with one output can still
    // be split into one file per channel. Only all[4] is missing.
    EXPECT_EQ(templateNames(wav), (std::vector<std::string>{all[0], all[1], all[2], all[3], all[5], all[6]}));
}

// The count follows the current project, so code that uses it to find the first stored template
// has to ask again after SetProjectFormat. "Project Default" is not part of it.
TEST(Templates, BuiltInCountLeavesOutHiddenBuiltIns)
{
    TemplateStoreScope store;
    FileTypes list;
    IYqTemplateFilter* t = listTemplates(0);
    ASSERT_TRUE(t);
    WAVEFORMATEX f = projectFormat(2);
    struct Case { DWORD outputs; BOOL single; LONG builtIns; };
    // Two outputs show all four built-ins, a single file leaves the two with one output, and one
    // project output hides only "Multiple Stereo".
    for (const Case& c : {Case{2, FALSE, 4}, Case{2, TRUE, 2}, Case{1, FALSE, 3}}) {
        t->SetProjectFormat(&f, c.outputs, nullptr, nullptr, 0, nullptr, c.single);
        LONG n = -1;
        EXPECT_EQ(t->GetBuiltInCount(&n), S_OK);
        EXPECT_EQ(n, c.builtIns) << "outputs " << c.outputs << " single " << c.single;
        // The built-ins are the positions right after "Project Default".
        for (LONG i = 1; i <= n; ++i) {
            char name[300] = {};
            t->GetTemplateName(i, name, sizeof(name));
            EXPECT_NE(strstr(name, "44,100 Hz, 16 bit PCM"), nullptr) << name;
        }
    }
    IYqTemplateFilter* aiff = listTemplates(2);
    ASSERT_TRUE(aiff);
    LONG n = 0;
    // Neither AIFF built-in writes several files, so the single file flag that cuts the WAV count
    // to 2 removes nothing here.
    aiff->SetProjectFormat(&f, 1, nullptr, nullptr, 0, nullptr, TRUE);
    EXPECT_EQ(aiff->GetBuiltInCount(&n), S_OK);
    EXPECT_EQ(n, 2);
    YQTEMPLATEFORMATENTRY* e = nullptr;
    ASSERT_EQ(aiff->GetFormatEntry(0, &e), S_OK);
    EXPECT_STREQ(e->name, "PCM");
    EXPECT_EQ(e->formatTag, 1u);
    // There is one format entry, so index 1 is already out of range. This is an error, unlike a
    // template position past the end, which gives S_FALSE.
    EXPECT_EQ(aiff->GetFormatEntry(1, &e), E_INVALIDARG);
    aiff->Release();
    t->Release();
}

// A template stored under a name with characters file names can't hold,
// loaded back equal from the list, and deleted with its file.
TEST(Templates, StoredTemplateLoadsBackEqual)
{
    TemplateStoreScope store;
    FileTypes list;
    IYqTemplateFilter* t = listTemplates(0);
    ASSERT_TRUE(t);
    WAVEFORMATEX f = projectFormat(2);
    t->SetProjectFormat(&f, 2, nullptr, nullptr, 0, nullptr, FALSE);
    ASSERT_EQ(t->SelectTemplate(2), S_OK);
    YQRENDERTEMPLATE* cur = nullptr;
    ASSERT_EQ(t->GetCurrentTemplate(&cur), S_OK);
    std::string name = "Voice: take <2>?";
    // The longest text the description field takes: 259 characters and the terminator fill its 260
    // bytes.
    std::string longText(259, 'd');
    lstrcpyA(cur->name, name.c_str());
    lstrcpyA(cur->description, longText.c_str());
    cur->descriptionId = 0;
    cur->audio->outputs = 2;
    cur->audio->params.reserved[5] = 0x5A;
    cur->audio->extraSize = 5;
    // The extra bytes live in a movable global block, so they have to be locked before use, and
    // extraSize has to state their length. The test hands the block to the record and does not
    // free it itself.
    cur->audio->extra = GlobalAlloc(GMEM_MOVEABLE, 5);
    memcpy(GlobalLock(cur->audio->extra), "\x01\x02\x03\x04\x05", 5);
    GlobalUnlock(cur->audio->extra);
    // A copy of the edited record, made before the current template is replaced further down. The
    // loaded one is compared with this copy, which the test owns and frees at the end.
    YQRENDERTEMPLATE* saved = nullptr;
    t->NewTemplate(&saved);
    t->CopyTemplate(saved, cur);
    ASSERT_EQ(t->SaveCurrentTemplate(), S_OK);

    // The value holds the file's path; the file's name has the characters replaced.
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, store.formatKey(kWaveId).c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    char path[MAX_PATH] = {};
    DWORD type = 0, size = sizeof(path);
    ASSERT_EQ(RegQueryValueExA(k, name.c_str(), nullptr, &type, (BYTE*)path, &size), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(type, (DWORD)REG_SZ);
    // The registry value keeps the name as typed, while in the file name each of the four
    // characters ":", "<", ">" and "?" became "_". That turns "Voice: take <2>?" into "Voice_ take
    // _2__".
    EXPECT_EQ(std::string(path), store.folder() + kWaveId + "\\Voice_ take _2__.yqt");
    std::vector<unsigned char> bytes = readAll(path);
    ASSERT_GT(bytes.size(), 1024u);
    DWORD word;
    memcpy(&word, bytes.data(), 4);
    // The same first number that the hand-made streams of the damaged stream test begin with.
    EXPECT_EQ(word, 548u);

    // Position 5: the first stored template after the four built-ins.
    LONG n = 0;
    t->GetTemplateCount(&n);
    // "Project Default", four built-ins and the stored one.
    EXPECT_EQ(n, 6);
    char listed[300] = {};
    EXPECT_EQ(t->GetTemplateName(5, listed, sizeof(listed)), S_OK);
    EXPECT_EQ(std::string(listed), name);
    // Moves away from the edited record first, so that selecting 5 has to bring the template back
    // from its file.
    ASSERT_EQ(t->SelectTemplate(0), S_OK);
    ASSERT_EQ(t->SelectTemplate(5), S_OK);
    YQRENDERTEMPLATE* back = nullptr;
    t->GetCurrentTemplate(&back);
    EXPECT_STREQ(back->name, saved->name);
    EXPECT_STREQ(back->description, saved->description);
    EXPECT_EQ(memcmp(back->audio->formatHeader, saved->audio->formatHeader, 18), 0);
    EXPECT_EQ(back->audio->outputs, 2u);
    ASSERT_TRUE(back->audio->format);
    EXPECT_EQ(memcmp(back->audio->format, saved->audio->format, 16), 0);
    EXPECT_EQ(memcmp(&back->audio->params, &saved->audio->params, 32), 0);
    ASSERT_EQ(back->audio->extraSize, 5u);
    // The size is asserted just before, so the comparison stays inside the block.
    EXPECT_EQ(memcmp(GlobalLock(back->audio->extra), "\x01\x02\x03\x04\x05", 5), 0);
    GlobalUnlock(back->audio->extra);
    LONG index = -1;
    EXPECT_EQ(t->GetCurrentIndex(&index), S_OK);
    EXPECT_EQ(index, 5);
    char d[300] = {};
    EXPECT_EQ(t->GetTemplateDescription(5, d, sizeof(d)), S_OK);
    EXPECT_EQ(std::string(d), longText);

    EXPECT_EQ(t->DeleteTemplate(name.c_str()), S_OK);
    EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES) << "the file goes with its value";
    t->GetTemplateCount(&n);
    EXPECT_EQ(n, 5);
    // Deleting a name that isn't stored counts as success, so a caller can't use the result to
    // learn whether the template existed.
    EXPECT_EQ(t->DeleteTemplate("never stored"), S_OK);
    t->FreeTemplate(&saved);
    t->Release();
}

TEST(Templates, LongTextsAreCutToTheirFields)
{
    TemplateStoreScope store;
    FileTypes list;
    IYqTemplateFilter* t = listTemplates(2);
    ASSERT_TRUE(t);
    YQRENDERTEMPLATE* r = nullptr;
    ASSERT_EQ(t->NewTemplate(&r), S_OK);
    ASSERT_EQ(t->SelectTemplate(1), S_OK);
    YQRENDERTEMPLATE* cur = nullptr;
    t->GetCurrentTemplate(&cur);
    // Saving must not run on past the field when the terminator is missing. After the round trip
    // the name has 259 characters, because the last byte is needed for the terminator.
    memset(cur->name, 'n', sizeof(cur->name));  // 260 characters and no terminator
    memset(cur->description, 'e', sizeof(cur->description) - 1);
    IStream* s = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &s);
    // S_FALSE is a success code, so the stream has been written and can be loaded below.
    EXPECT_EQ(t->Save(s, TRUE), S_FALSE);
    LARGE_INTEGER zero{};
    // Saving leaves the stream positioned behind the data; without going back Load would start
    // reading at the end.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(t->Load(s), S_OK);
    s->Release();
    // Load has put a new template in place, so the pointer is fetched again before its texts are
    // measured.
    t->GetCurrentTemplate(&cur);
    EXPECT_EQ(strlen(cur->name), 259u);
    EXPECT_EQ(strlen(cur->description), 259u);
    t->FreeTemplate(&r);
    t->Release();
}

// Hand-made streams: a version the library doesn't know, sizes that claim
// more than the stream holds, and format sizes below their own rule.
TEST(Templates, DamagedStreamsAreRefusedAndKeepTheCurrentTemplate)
{
    FileTypes list;
    IYqTemplateFilter* t = listTemplates(0);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->SelectTemplate(1), S_OK);
    // Builds a stream by hand: 8 bytes of start and version, 1040 for the names part, then a flag,
    // an 18 byte header, another flag and the format size n at offset 1074. The format starts at
    // 1078, followed by 32 bytes of parameters, the extra size m, the extra bytes and the video
    // flag. n and m are written as given and need not match the bytes that follow.
    auto stream = [](DWORD version, DWORD n, const std::vector<BYTE>& format, DWORD m, size_t extraBytes) {
        Bytes b;
        b.u32(548).u32(version);
        b.v.insert(b.v.end(), 1040, 0);
        b.u32(1);
        b.v.insert(b.v.end(), 18, 0);
        b.u32(1).u32(n);
        b.v.insert(b.v.end(), format.begin(), format.end());
        b.v.insert(b.v.end(), 32, 0);
        b.u32(m);
        b.v.insert(b.v.end(), extraBytes, 7);
        b.u32(0);
        return b.v;
    };
    auto cut = [](std::vector<BYTE> v, size_t n) {
        v.resize(n);
        return v;
    };
    WAVEFORMATEX pcm = projectFormat(2);
    std::vector<BYTE> pcm16((BYTE*)&pcm, (BYTE*)&pcm + 16);
    WAVEFORMATEX adpcm = pcm;
    adpcm.wFormatTag = 2;
    // Claims 32 bytes behind the 18 byte header, so the format would need 50 while the stream
    // gives it 18.
    adpcm.cbSize = 32;
    std::vector<BYTE> adpcmShort((BYTE*)&adpcm, (BYTE*)&adpcm + 18);
    struct Case { const char* what; std::vector<BYTE> bytes; HRESULT hr; };
    // With a 16 byte format and no extra bytes the whole stream is 1134 long. Cutting at 300 ends
    // in the names, 1080 leaves 2 of the 16 format bytes, and 1130 drops just the final flag.
    // Running out in a fixed part gives YQ_E_READ; a size that can't be right gives E_UNEXPECTED.
    // The 0xFFFFFFF0 case would also wrap round in a 32-bit sum.
    const Case cases[] = {
        {"a sound stream", stream(0x00010000, 16, pcm16, 0, 0), S_OK},
        {"version 2", stream(0x00020000, 16, pcm16, 0, 0), YQ_E_UNSUPPORTED},
        {"no format", stream(0x00010000, 0, {}, 0, 0), E_UNEXPECTED},
        {"format past the end", stream(0x00010000, 0x7FFFFFF0, pcm16, 0, 0), E_UNEXPECTED},
        {"format shorter than its extra size", stream(0x00010000, 18, adpcmShort, 0, 0), E_UNEXPECTED},
        {"extra past the end", stream(0x00010000, 16, pcm16, 0xFFFFFFF0, 3), E_UNEXPECTED},
        {"cut in the names", cut(stream(0x00010000, 16, pcm16, 0, 0), 300), YQ_E_READ},
        {"cut in the format", cut(stream(0x00010000, 16, pcm16, 0, 0), 1080), E_UNEXPECTED},
        {"cut before the video flag", cut(stream(0x00010000, 16, pcm16, 0, 0), 1130), YQ_E_READ},
    };
    for (const Case& c : cases) {
        // Selected anew for every case, because the first stream loads and replaces the current
        // template.
        ASSERT_EQ(t->SelectTemplate(2), S_OK);
        YQRENDERTEMPLATE* before = nullptr;
        t->GetCurrentTemplate(&before);
        // Copied as a string, since the record behind the pointer may be gone after Load.
        std::string name = before->name;
        IStream* s = memorySource(c.bytes);
        HRESULT hr = t->Load(s);
        s->Release();
        EXPECT_EQ(hr, c.hr) << c.what;
        YQRENDERTEMPLATE* after = nullptr;
        t->GetCurrentTemplate(&after);
        if (FAILED(c.hr)) {
            EXPECT_EQ(std::string(after->name), name) << c.what << ": the current template stays";
        }
    }
    t->Release();
}

// Names that would write to a device or lose their trailing characters, and
// values that point outside the store.
TEST(Templates, StoreNamesAndPathsAreSafe)
{
    TemplateStoreScope store;
    FileTypes list;
    IYqTemplateFilter* t = listTemplates(0);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->SelectTemplate(1), S_OK);
    YQRENDERTEMPLATE* cur = nullptr;
    t->GetCurrentTemplate(&cur);
    const std::string dir = store.folder() + kWaveId + "\\";
    struct Case { const char* name; const char* file; };
    // Windows takes "CON", "nul" and "lpt1" for devices in any letter case and even with an
    // extension, so these get a leading "_". "COM10" is not such a name and stays. Trailing dots
    // and spaces are removed, because Windows drops them from file names anyway.
    for (const Case& c : {Case{"CON", "_CON.yqt"}, Case{"lpt1.x", "_lpt1.x.yqt"}, Case{"Trailing. . ", "Trailing.yqt"},
                          Case{"nul", "_nul.yqt"}, Case{"COM10", "COM10.yqt"}}) {
        lstrcpyA(cur->name, c.name);
        EXPECT_EQ(t->SaveCurrentTemplate(), S_OK) << c.name;
        EXPECT_NE(GetFileAttributesA((dir + c.file).c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
    }
    // Nothing is left of these once dots and spaces are stripped from the end, so there is no file
    // name to store under.
    for (const char* refused : {"", "...", " . "}) {
        lstrcpyA(cur->name, refused);
        EXPECT_EQ(t->SaveCurrentTemplate(), E_INVALIDARG) << "'" << refused << "'";
    }

    // Values that name files outside the folder, or not ".yqt", are never
    // deleted or read.
    TempPath outside(".yqt");
    // The folder and the registry key exist only because the saves above created them, which is
    // why this part comes after them. The two files have to exist too, or the checks that they
    // survive would prove nothing.
    std::string inFolderText = dir + "notes.txt";
    ASSERT_TRUE(writeWholeFile(outside.str(), "x", 1));
    ASSERT_TRUE(writeWholeFile(inFolderText, "x", 1));
    // Begins with the folder's text but leads out of it again: once ".." is resolved, it is a
    // neighbour of the folder whose name is the folder's own plus "x.yqt". Comparing only the
    // beginning of the text would accept it.
    std::string dotted = dir + "..\\" + std::string(kWaveId) + "x.yqt";
    const std::string outsidePath = outside.str();
    const std::vector<std::string> badPaths = {outsidePath, inFolderText, dotted};
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, store.formatKey(kWaveId).c_str(), 0, KEY_WRITE, &k), ERROR_SUCCESS);
    // Each path serves as both the value's name and its data, so a listed name tells which bad
    // path it stands for.
    for (const std::string& p : badPaths)
        RegSetValueExA(k, p.c_str(), 0, REG_SZ, (const BYTE*)p.c_str(), (DWORD)p.size() + 1);
    RegSetValueExA(k, "a number", 0, REG_DWORD, (const BYTE*)"\1\0\0\0", 4);
    RegCloseKey(k);
    LONG n = 0;
    t->GetTemplateCount(&n);
    // The five fixed entries, the five names saved above and the four values written by hand.
    // Values are listed whatever they hold; they are checked when they are selected.
    ASSERT_EQ(n, 5 + 5 + 4);
    int refused = 0;
    for (LONG i = 5; i < n; ++i) {
        char name[300] = {};
        t->GetTemplateName(i, name, sizeof(name));
        const bool bad = name == outside.str() || name == inFolderText || name == dotted ||
                         !strcmp(name, "a number");
        // Goes back to the mono built-in each time, so that after a refused selection the current
        // name is known.
        ASSERT_EQ(t->SelectTemplate(1), S_OK);
        HRESULT hr = t->SelectTemplate(i);
        YQRENDERTEMPLATE* still = nullptr;
        t->GetCurrentTemplate(&still);
        if (bad) {
            ++refused;
            EXPECT_TRUE(hr == YQ_E_CANTOPEN || hr == YQ_E_UNSUPPORTED) << name << ": " << hexCode(hr);
            EXPECT_STREQ(still->name, "Mono, 44,100 Hz, 16 bit PCM") << name;
        } else {
            EXPECT_EQ(hr, S_OK) << name;
        }
    }
    // Makes sure the loop really met all four bad values, as a missing one would otherwise go
    // unnoticed.
    EXPECT_EQ(refused, 4);
    for (const std::string& p : badPaths)
        EXPECT_EQ(t->DeleteTemplate(p.c_str()), S_OK);
    EXPECT_NE(GetFileAttributesA(outside.c_str()), INVALID_FILE_ATTRIBUTES) << "a file outside stays";
    EXPECT_NE(GetFileAttributesA(inFolderText.c_str()), INVALID_FILE_ATTRIBUTES) << "a .txt file stays";
    t->GetTemplateCount(&n);
    // Only "a number" remains of the four, since it is not among the deleted paths.
    EXPECT_EQ(n, 5 + 5 + 1) << "the values are gone";
    t->Release();
}

TEST(Templates, PendingTemplateAndPositionsPastTheEnd)
{
    TemplateStoreScope store;
    FileTypes list;
    IYqTemplateFilter* t = listTemplates(0);
    ASSERT_TRUE(t);
    LONG n = 0;
    t->GetTemplateCount(&n);
    ASSERT_EQ(n, 5);
    char b[16] = "unchanged";
    EXPECT_EQ(t->GetTemplateName(5, b, sizeof(b)), S_FALSE);
    EXPECT_EQ(t->GetTemplateDescription(5, b, sizeof(b)), S_FALSE);
    // S_FALSE leaves the caller's buffer as it was, so it must not be read as a name without
    // looking at the result.
    EXPECT_STREQ(b, "unchanged");
    EXPECT_EQ(t->SelectTemplate(5), S_FALSE);
    EXPECT_EQ(t->DiscardPendingTemplate(), S_FALSE);
    YQRENDERTEMPLATE* p = nullptr;
    // The pending template is listed behind the last stored one, at position 5 here, without being
    // saved. The returned pointer is the listed record, so a name written through it appears in
    // the list at once.
    ASSERT_EQ(t->NewPendingTemplate(&p), S_OK);
    lstrcpyA(p->name, "Waiting");
    t->GetTemplateCount(&n);
    EXPECT_EQ(n, 6);
    char name[300] = {};
    EXPECT_EQ(t->GetTemplateName(5, name, sizeof(name)), S_OK);
    EXPECT_STREQ(name, "Waiting");
    EXPECT_EQ(t->SelectTemplate(5), S_OK);
    YQRENDERTEMPLATE* cur = nullptr;
    t->GetCurrentTemplate(&cur);
    EXPECT_STREQ(cur->name, "Waiting");
    EXPECT_NE(cur, p) << "the selection is a copy";
    // The current template is a copy, so it outlives the pending one that is dropped here.
    EXPECT_EQ(t->DiscardPendingTemplate(), S_OK);
    t->GetTemplateCount(&n);
    EXPECT_EQ(n, 5);
    // Without a current template there is nothing to save.
    YQRENDERTEMPLATE* own = nullptr;
    t->GetCurrentTemplate(&own);
    // Frees the filter's current template through the pointer it handed out. The filter then
    // reports null, and cur above must not be used any more.
    t->FreeTemplate(&own);
    t->GetCurrentTemplate(&own);
    EXPECT_EQ(own, nullptr);
    EXPECT_EQ(t->SaveCurrentTemplate(), E_UNEXPECTED);
    IStream* s = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &s);
    // The two ways of saving report the missing template differently: E_UNEXPECTED from the store
    // and STG_E_CANTSAVE from the stream.
    EXPECT_EQ(t->Save(s, TRUE), STG_E_CANTSAVE);
    s->Release();
    t->Release();
}

TEST(Templates, RegistryAndSavePathExports)
{
    char b[MAX_PATH] = {};
    // A null buffer gives E_INVALIDARG here but E_POINTER from the two save path functions.
    EXPECT_EQ(YqTemplate_GetDefaultRegPath(nullptr, 10), E_INVALIDARG);
    EXPECT_EQ(YqTemplate_SetDefaultSavePath(nullptr), E_POINTER);
    EXPECT_EQ(YqTemplate_GetDefaultSavePath(nullptr, 10), E_POINTER);
    ASSERT_EQ(YqTemplate_GetDefaultRegPath(b, sizeof(b)), S_OK);
    EXPECT_STREQ(b, "Software\\File Filters\\Templates\\");
    // Exactly "Software" and its terminator. The registry path is cut to fit, while the save path
    // below is refused with S_FALSE when the buffer is too small.
    char small[9] = {};
    YqTemplate_GetDefaultRegPath(small, sizeof(small));
    EXPECT_STREQ(small, "Software");
    {
        TemplateStoreScope store(false);
        EXPECT_EQ(YqTemplate_GetDefaultSavePath(b, sizeof(b)), S_FALSE) << "no DefLocation yet";
        SetEnvironmentVariableA("YQT_TEST_DIR", "C:\\expanded");
        ASSERT_EQ(YqTemplate_SetDefaultSavePath("%YQT_TEST_DIR%\\here"), S_OK);
        EXPECT_EQ(YqTemplate_GetDefaultSavePath(b, sizeof(b)), S_OK);
        // The variable is given unexpanded and read back expanded, so callers get a path they can
        // use directly.
        EXPECT_STREQ(b, "C:\\expanded\\here");
        EXPECT_EQ(YqTemplate_GetDefaultSavePath(b, 5), S_FALSE) << "does not fit";
    }
    // Read again after the scope has ended, to show that the default path is the same as before
    // it.
    ASSERT_EQ(YqTemplate_GetDefaultRegPath(b, sizeof(b)), S_OK);
    EXPECT_STREQ(b, "Software\\File Filters\\Templates\\");
}

// With no save folder set, the first stored template makes "File Templates"
// beside the program and records it.
TEST(Templates, FirstStoreChoosesTheFolderBesideTheProgram)
{
    TemplateStoreScope store(false);
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    *strrchr(exe, '\\') = 0;
    const std::string folder = std::string(exe) + "\\File Templates\\";
    FileTypes list;
    IYqTemplateFilter* t = listTemplates(0);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->SelectTemplate(1), S_OK);
    // Stored under the built-in's own name: SaveCurrentTemplate accepts it, so the refusal of such
    // names belongs to the sheet and not to the store.
    ASSERT_EQ(t->SaveCurrentTemplate(), S_OK);
    char b[MAX_PATH] = {};
    ASSERT_EQ(YqTemplate_GetDefaultSavePath(b, sizeof(b)), S_OK);
    EXPECT_EQ(std::string(b), folder);
    const std::string file = folder + kWaveId + "\\Mono, 44,100 Hz, 16 bit PCM.yqt";
    EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << file;
    t->Release();
    // This folder lies beside the program, so the test removes it itself.
    TemplateStoreScope::removeFolder(folder);
}

// Deleting or reading a stored value never chooses a save folder: without
// one no file belongs to the store, and none is touched.
TEST(Templates, CheckingPathsChoosesNoFolder)
{
    TemplateStoreScope store(false);
    FileTypes list;
    IYqTemplateFilter* t = listTemplates(0);
    ASSERT_TRUE(t);
    TempPath file(".yqt");
    ASSERT_TRUE(writeWholeFile(file.str(), "x", 1));
    HKEY k;
    // The key is created here because nothing has been stored yet in this test that would have
    // made it.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, store.formatKey(kWaveId).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, "elsewhere", 0, REG_SZ, (const BYTE*)file.c_str(), (DWORD)file.str().size() + 1);
    RegCloseKey(k);
    // The value is listed at position 5, but without a save folder its file can't belong to the
    // store, so it is not read even though it exists and ends in ".yqt".
    EXPECT_EQ(t->SelectTemplate(5), YQ_E_CANTOPEN);
    EXPECT_EQ(t->DeleteTemplate("elsewhere"), S_OK);
    EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
    char b[MAX_PATH];
    // Selecting and deleting both had to check a path by now. Had either one picked a folder the
    // way a first save does, this would give S_OK.
    EXPECT_EQ(YqTemplate_GetDefaultSavePath(b, sizeof(b)), S_FALSE) << "still no save folder";
    t->Release();
}
