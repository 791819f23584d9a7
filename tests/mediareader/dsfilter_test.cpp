// dsfilter_test.cpp - the file library's DirectShow filter cache and its
// DirectShow media filter: YqFindFileTypes without the no-cache flag
// scans the system's filters into "DXFilterCacheIO", reads the cache back
// (as untrusted data) while the registrations are unchanged, and rescans
// when a filter is registered; a registered source filter then reads a
// file's audio through the media reader.  The interop half is judged by
// tests/mediareader/interop/dsfilter_test.py against ffmpeg's decode.
// The file library's header comes before DirectShow's, whose macros
// rename some of the kernel's operations.
#include "yqfileio.h"

#include "readerfixture.h"

#include <fstream>

#include "test_paths.h"

namespace {

const char kCache[] = "Software\\Halvorn Ostrel\\DXFilterCacheIO";
// The system's reader of Windows Media files, which reads any file its
// decoders know; registered here as a DirectShow source for the tests.
const CLSID kAsfReader = {0x187463A0, 0x5BB7, 0x11D3, {0xAC, 0xBE, 0x00, 0x80, 0xC7, 0x5E, 0x24, 0x6E}};
const char kAsfReaderKey[] = "Software\\Halvorn Ostrel\\DXFilterCacheIO\\{187463A0-5BB7-11D3-ACBE-0080C75E246E}";
const wchar_t kTestSourceName[] = L"Talun Test Media Source";

DWORD regDword(HKEY key, const char* name, DWORD* type)
{
    DWORD v = 0, size = sizeof v;
    *type = 0;
    RegQueryValueExA(key, name, nullptr, type, (BYTE*)&v, &size);
    return v;
}

// The word-by-word sum of the registered filter class ids, computed here
// from the registry on its own.
void expectedChecksum(DWORD sum[4])
{
    sum[0] = sum[1] = sum[2] = sum[3] = 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return;
    char name[64];
    for (DWORD i = 0;; ++i) {
        DWORD n = sizeof name;
        if (RegEnumKeyExA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        GUID g;
        if (FAILED(CLSIDFromString(widen(name).c_str(), &g)))
            continue;
        DWORD w[4];
        memcpy(w, &g, 16);
        for (int k = 0; k < 4; ++k)
            sum[k] += w[k];
    }
    RegCloseKey(key);
}

HRESULT registerTestSource(bool on)
{
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  (void**)&mapper);
    if (FAILED(hr))
        return hr;
    if (on) {
        REGPINTYPES type = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
        REGFILTERPINS2 pin = {};
        pin.dwFlags = REG_PINFLAG_B_OUTPUT;
        pin.cInstances = 1;
        pin.nMediaTypes = 1;
        pin.lpMediaType = &type;
        REGFILTER2 data = {};
        data.dwVersion = 2;
        data.dwMerit = 0x600000;
        data.cPins2 = 1;
        data.rgPins2 = &pin;
        hr = mapper->RegisterFilter(kAsfReader, kTestSourceName, nullptr, &CLSID_LegacyAmFilterCategory, nullptr,
                                    &data);
    } else {
        hr = mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, kAsfReader);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAsfReaderKey);
    }
    mapper->Release();
    return hr;
}

// The cookie of the file type of that name, or -1.
LONG cookieOf(const char* name)
{
    for (LONG c = 0;; ++c) {
        IYqFileFilter* f = nullptr;
        if (FAILED(YqFileIO_GetFilter(&f, c)) || !f)
            return -1;
        char text[260] = {};
        f->GetName(text, sizeof text);
        if (!strcmp(text, name))
            return c;
    }
}

LONG typeCount()
{
    LONG n = 0;
    IYqFileFilter* f = nullptr;
    while (SUCCEEDED(YqFileIO_GetFilter(&f, n)) && f)
        ++n;
    return n;
}

// The test source registered for a scope; the cache starts empty, so that
// the first list of the scope scans.
struct TestSource {
    TestSource()
    {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kCache);
        registered = SUCCEEDED(registerTestSource(true));
    }
    ~TestSource()
    {
        registerTestSource(false);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kCache);
    }
    bool registered;
};

}  // namespace

// The first cached sink (input pins, no output pin) with a name: its key
// and its name.
bool cachedSink(std::string* key, std::string* name)
{
    HKEY cache;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCache, 0, KEY_READ, &cache) != ERROR_SUCCESS)
        return false;
    for (DWORD i = 0; key->empty(); ++i) {
        char sub[64];
        DWORD n = sizeof sub, type = 0;
        if (RegEnumKeyExA(cache, i, sub, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY k;
        if (RegOpenKeyExA(cache, sub, 0, KEY_READ, &k) != ERROR_SUCCESS)
            continue;
        WCHAR wide[128] = {};
        DWORD bytes = sizeof wide;
        const bool sink = regDword(k, "OutPins", &type) == 0 && regDword(k, "InPins", &type) > 0 &&
                          regDword(k, "Source", &type) == 0 &&
                          RegQueryValueExA(k, "Name", nullptr, &type, (BYTE*)wide, &bytes) == ERROR_SUCCESS &&
                          type == REG_BINARY && bytes == sizeof wide;
        if (sink && wide[0]) {
            *key = std::string(kCache) + "\\" + sub;
            char text[128];
            WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
            *name = text;
        }
        RegCloseKey(k);
    }
    RegCloseKey(cache);
    return !key->empty();
}

TEST(FileLibraryDirectShow, TheFilterCacheIsWrittenAndReadBackAsUntrustedData)
{
    ComScope com;
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kCache);
    ASSERT_EQ(YqFindFileTypes(0x100), S_OK);
    const LONG scanned = typeCount();
    EXPECT_EQ(YqReleaseFileTypes(), S_OK);

    // The cache: version 90, the checksum of the registrations, and a key
    // per filter the scan described.
    HKEY cache;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCache, 0, KEY_READ, &cache), ERROR_SUCCESS);
    DWORD type = 0;
    EXPECT_EQ(regDword(cache, "Version", &type), 90u);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    DWORD stored[4] = {}, want[4];
    DWORD size = sizeof stored;
    EXPECT_EQ(RegQueryValueExA(cache, "CheckSumDX5", nullptr, &type, (BYTE*)stored, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    expectedChecksum(want);
    EXPECT_EQ(memcmp(stored, want, 16), 0);
    RegCloseKey(cache);
    // A sink of the system (a renderer) is cached under its registered
    // name and offered for writing.
    std::string sinkKey, sinkName;
    ASSERT_TRUE(cachedSink(&sinkKey, &sinkName)) << "no named sink in the cache";
    ASSERT_EQ(YqFindFileTypes(0x100), S_OK);
    EXPECT_EQ(typeCount(), scanned);
    const LONG sinkCookie = cookieOf(sinkName.c_str());
    ASSERT_GE(sinkCookie, 0) << sinkName;
    IYqFileFilter* filter = nullptr;
    ASSERT_EQ(YqFileIO_GetFilter(&filter, sinkCookie), S_OK);
    DWORD caps = 0;
    filter->GetCaps(&caps);
    EXPECT_EQ(caps, (DWORD)YQFILECAPS_WRITE);
    char text[300];
    filter->GetFilterString(text, sizeof text);
    EXPECT_EQ(std::string(text), sinkName + "|*.*|");
    EXPECT_EQ(YqReleaseFileTypes(), S_OK);

    // Read back: a name changed in the cache is what the library shows, so
    // the cache was read and not rescanned.
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, sinkKey.c_str(), 0, KEY_READ | KEY_WRITE, &key), ERROR_SUCCESS);
    WCHAR renamed[128] = L"Cached Writer";
    ASSERT_EQ(RegSetValueExA(key, "Name", 0, REG_BINARY, (const BYTE*)renamed, sizeof renamed), ERROR_SUCCESS);
    ASSERT_EQ(YqFindFileTypes(0x100), S_OK);
    EXPECT_EQ(typeCount(), scanned);
    EXPECT_EQ(cookieOf("Cached Writer"), sinkCookie);
    EXPECT_EQ(YqReleaseFileTypes(), S_OK);

    // Damaged values: a name without its end, a count past the five
    // formats, and a short format block, which leaves the key out.
    BYTE longName[256];
    memset(longName, 'A', sizeof longName);
    RegSetValueExA(key, "Name", 0, REG_BINARY, longName, sizeof longName);
    const DWORD many = 1000000;
    RegSetValueExA(key, "NumFormats", 0, REG_DWORD, (const BYTE*)&many, 4);
    RegSetValueExA(key, "Formats", 0, REG_BINARY, longName, 7);
    ASSERT_EQ(YqFindFileTypes(0x100), S_OK);
    EXPECT_EQ(typeCount(), scanned - 1);
    EXPECT_EQ(YqReleaseFileTypes(), S_OK);
    DWORD formats[5] = {1, 2, 0, 0, 0};
    RegSetValueExA(key, "Formats", 0, REG_BINARY, (const BYTE*)formats, sizeof formats);
    RegCloseKey(key);
    ASSERT_EQ(YqFindFileTypes(0x100), S_OK);
    EXPECT_EQ(typeCount(), scanned);
    // The name is cut to the record's 127 characters and terminated, and
    // the format count is bounded by the five the record holds.
    ASSERT_EQ(YqFileIO_GetFilter(&filter, sinkCookie), S_OK);
    char name[300] = {};
    filter->GetName(name, sizeof name);
    EXPECT_LT(strlen(name), 128u);
    LONG count = 0;
    EXPECT_EQ(filter->BuildFormatList(&count), S_OK);
    EXPECT_EQ(count, 5);
    YQFILEFORMATINFO format;
    EXPECT_EQ(filter->GetFormatInfo(0, &format), S_OK);
    EXPECT_EQ(format.streamKind, (DWORD)YQSTREAM_AUDIO);
    EXPECT_STREQ(format.name, "PCM");
    EXPECT_EQ(filter->GetFormatInfo(5, &format), E_INVALIDARG);
    DWORD kinds = 0;
    filter->GetStreamKinds(&kinds);
    EXPECT_EQ(kinds, (DWORD)(YQSTREAM_AUDIO | YQSTREAM_VIDEO));
    EXPECT_EQ(YqReleaseFileTypes(), S_OK);
    // The program's flags leave the cache's filters out.
    ASSERT_EQ(YqFindFileTypes(0x101), S_OK);
    EXPECT_LT(typeCount(), scanned);
    EXPECT_EQ(YqReleaseFileTypes(), S_OK);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kCache);
}

TEST(FileLibraryDirectShow, ARegisteredSourceIsFoundByANewScanAndRefusesAFileItCannotParse)
{
    ComScope com;
    TestSource source;
    ASSERT_TRUE(source.registered);
    ASSERT_EQ(YqFindFileTypes(0x100), S_OK);
    const LONG cookie = cookieOf("Talun Test Media Source");
    ASSERT_GE(cookie, 0) << "the checksum changed, so the scan ran again and found the source";
    IYqFileFilter* filter = nullptr;
    ASSERT_EQ(YqFileIO_GetFilter(&filter, cookie), S_OK);
    DWORD caps = 0;
    filter->GetCaps(&caps);
    EXPECT_EQ(caps, (DWORD)YQFILECAPS_OPEN);
    EXPECT_FALSE(filter->Sniff(INVALID_HANDLE_VALUE, "x.avi"));
    // A file no decoder reads: the reader's error, within the time-outs.
    std::vector<unsigned char> garbage(5000, 0x5A);
    TempFileBytes bad(garbage);
    const DWORD start = GetTickCount();
    YQFILTERFILE file = 0;
    EXPECT_TRUE(FAILED(filter->Open(bad.path().c_str(), DARVIX_OPEN_READ, &file)));
    EXPECT_EQ(file, 0u);
    EXPECT_EQ(filter->GetStreamCountFromPath(bad.path().c_str()), 0);
    EXPECT_LT(GetTickCount() - start, 10000u);
    EXPECT_EQ(filter->Open("x", DARVIX_OPEN_READ | DARVIX_OPEN_WRITE, &file), E_INVALIDARG);
    EXPECT_EQ(YqReleaseFileTypes(), S_OK);
}

TEST(DISABLED_FileLibraryDirectShowInterop, ReadsAnAvisAudioThroughTheMediaFilter)
{
    ASSERT_FALSE(interopOutDir().empty());
    ComScope com;
    TestSource source;
    ASSERT_TRUE(source.registered);
    ASSERT_EQ(YqFindFileTypes(0x100), S_OK);
    const LONG cookie = cookieOf("Talun Test Media Source");
    ASSERT_GE(cookie, 0);
    IYqFileFilter* filter = nullptr;
    ASSERT_EQ(YqFileIO_GetFilter(&filter, cookie), S_OK);
    const std::string path = interopOutDir() + "\\in.avi";
    YQFILTERFILE file = 0;
    ASSERT_EQ(filter->Open(path.c_str(), DARVIX_OPEN_READ, &file), S_OK);
    YQFILEINFO info = {};
    EXPECT_EQ(filter->GetFileInfo(file, &info, 0), S_OK);
    EXPECT_EQ(info.streamKindMask, (DWORD)(YQSTREAM_AUDIO | YQSTREAM_VIDEO));
    LONG audioIndex = -1;
    for (LONG i = 0; i < info.streamCount; ++i)
        if (info.streams && info.streams[i].kind == YQSTREAM_AUDIO)
            audioIndex = i;
    ASSERT_GE(audioIndex, 0);
    std::ofstream t(interopOutDir() + "\\filter_audio.txt");
    const WAVEFORMATEX* w = (const WAVEFORMATEX*)info.streams[audioIndex].format;
    t << w->nChannels << " " << w->nSamplesPerSec << " " << w->wBitsPerSample << " "
      << info.streams[audioIndex].sampleCount << "\n";
    for (LONG i = 0; i < info.streamCount; ++i)
        filter->FreeStreamInfo(&info.streams[i]);
    YqFreeFileInfo(&info);

    // The whole stream, then on a stream opened again a seek to sample
    // frame 44100 while it plays, and a seek to where the stream is, which
    // asks nothing of the reader.
    YQFILTERSTREAM stream = 0;
    ASSERT_EQ(filter->OpenStream(file, audioIndex, 0, nullptr, &stream), S_OK);
    std::vector<BYTE> all, buffer(4096 * 4);
    LONG got = 0;
    for (;;) {
        got = 0;
        EXPECT_EQ(filter->Read(stream, buffer.data(), 4096, &got), S_OK);
        if (got <= 0)
            break;
        all.insert(all.end(), buffer.begin(), buffer.begin() + got * 4);
    }
    std::ofstream(interopOutDir() + "\\filter_audio.raw", std::ios::binary).write((const char*)all.data(), all.size());
    EXPECT_EQ(filter->CloseStream(stream), S_OK);
    ASSERT_EQ(filter->OpenStream(file, audioIndex, 0, nullptr, &stream), S_OK);
    EXPECT_EQ(filter->Read(stream, buffer.data(), 1000, &got), S_OK);
    LONGLONG at = 0;
    EXPECT_EQ(filter->Seek(stream, 44100, YQSEEK_SET, &at), S_OK);
    EXPECT_EQ(at, 44100);
    EXPECT_EQ(filter->Seek(stream, 0, YQSEEK_CUR, &at), S_OK);
    EXPECT_EQ(at, 44100);
    EXPECT_EQ(filter->Read(stream, buffer.data(), 4096, &got), S_OK);
    std::ofstream(interopOutDir() + "\\filter_seek.raw", std::ios::binary).write((const char*)buffer.data(), got * 4);
    EXPECT_EQ(filter->CloseStream(stream), S_OK);
    EXPECT_EQ(filter->Close(file), S_OK);
    EXPECT_EQ(YqReleaseFileTypes(), S_OK);
}
