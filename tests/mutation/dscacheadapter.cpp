// dscacheadapter.cpp - the file library's DirectShow filter cache read
// back from damaged values: one cached filter's values are written from
// the mutant's bytes (pin counts, source flag, format count, the five
// formats and the name, each cut where the bytes end), then the library
// builds its file types from the cache and every type of it is described.
#include "campaign.h"
#include "yqfileio.h"

#include <objbase.h>

namespace mutation {
namespace {

const char kCache[] = "Software\\Halvorn Ostrel\\DXFilterCacheIO";
const char kKey[] = "Software\\Halvorn Ostrel\\DXFilterCacheIO\\{5A1E0060-0131-4C0D-9D4A-7A1E00000060}";

// The number of types the library has without the cache's filters.
LONG g_builtInTypes = 0;

std::vector<Sample> samples()
{
    std::vector<Sample> all;
    for (uint32_t source : {1u, 0u}) {
        Bytes b;
        b.u32(source ? 2 : 0).u32(source ? 0 : 1).u32(source).u32(2).u32(1).u32(2).u32(0).u32(0).u32(0);
        WCHAR name[128] = L"Mutated Media Filter";
        b.raw(name, sizeof name);
        Sample s{source ? "a source" : "a sink", b.v, {}, {}};
        const char* names[] = {"OutPins", "InPins", "Source", "NumFormats", "Formats[0]", "Formats[1]"};
        for (size_t i = 0; i < 6; ++i)
            s.fields.push_back({i * 4, 4, names[i]});
        s.fields.push_back({36, 256, "Name"});
        s.boundaries = {4, 8, 12, 16, 36, 292};
        all.push_back(s);
    }
    return all;
}

// Writes a value of the bytes from offset, at most size of them.
void setValue(HKEY key, const char* name, DWORD type, const std::vector<uint8_t>& bytes, size_t offset, size_t size)
{
    if (offset >= bytes.size()) {
        RegDeleteValueA(key, name);
        return;
    }
    const size_t n = bytes.size() - offset < size ? bytes.size() - offset : size;
    RegSetValueExA(key, name, 0, type, bytes.data() + offset, (DWORD)n);
}

void read(Mutant& m)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        m.fail("the cache key cannot be written");
        return;
    }
    const std::vector<uint8_t>& b = m.bytes();
    setValue(key, "OutPins", REG_DWORD, b, 0, 4);
    setValue(key, "InPins", REG_DWORD, b, 4, 4);
    setValue(key, "Source", REG_DWORD, b, 8, 4);
    setValue(key, "NumFormats", REG_DWORD, b, 12, 4);
    setValue(key, "Formats", REG_BINARY, b, 16, 20);
    // The name takes whatever follows, longer than its 256 bytes too.
    setValue(key, "Name", REG_BINARY, b, 36, 4096);
    RegCloseKey(key);

    YqFindFileTypes(0x100);
    bool found = false;
    for (LONG c = 0;; ++c) {
        IYqFileFilter* f = nullptr;
        if (FAILED(YqFileIO_GetFilter(&f, c)) || !f)
            break;
        char* name = (char*)m.buffer(260);
        f->GetName(name, 260);
        if (!memchr(name, 0, 260))
            m.fail("the name of type %ld is not terminated", (long)c);
        found = found || !strcmp(name, "Mutated Media Filter");
        LONG count = 0;
        f->BuildFormatList(&count);
        // The cache's filters follow the built-in types; a cached filter
        // has at most five formats.
        if (c >= g_builtInTypes && (count < 0 || count > 5))
            m.fail("type %ld lists %ld formats", (long)c, (long)count);
        for (LONG i = 0; i <= count; ++i) {
            YQFILEFORMATINFO* format = (YQFILEFORMATINFO*)m.buffer(sizeof(YQFILEFORMATINFO));
            const HRESULT hr = f->GetFormatInfo(i, format);
            if (i == count && hr != E_INVALIDARG && c >= g_builtInTypes)
                m.fail("format %ld past the count of %ld is answered", (long)i, (long)count);
        }
        DWORD kinds = 0, caps = 0;
        f->GetStreamKinds(&kinds);
        f->GetCaps(&caps);
        char* filterString = (char*)m.buffer(64);
        f->GetFilterString(filterString, 64);
        if (!memchr(filterString, 0, 64))
            m.fail("the filter string of type %ld is not terminated", (long)c);
    }
    if (m.pristine())
        m.require(found, "the cached filter is not among the file types");
    YqReleaseFileTypes();
}

void setUp()
{
    CoInitialize(nullptr);
    YqFindFileTypes(0x101);
    IYqFileFilter* f = nullptr;
    while (SUCCEEDED(YqFileIO_GetFilter(&f, g_builtInTypes)) && f)
        ++g_builtInTypes;
    YqReleaseFileTypes();
    // A cache that is valid for this system, so that it is read back.
    YqFindFileTypes(0x100);
    YqReleaseFileTypes();
}

void tearDown()
{
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
    CoUninitialize();
}

}  // namespace

extern const Adapter dsCacheAdapter = {".bin", samples, read, setUp, tearDown};

}  // namespace mutation
