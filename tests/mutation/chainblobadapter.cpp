// chainblobadapter.cpp - the state blobs of track effect chain entries in
// the campaign, as project files, undo files and the clipboard hand them
// to TrackChain_LoadEntry: a blob of the current format and one of the
// older format, both naming the test float filter (registered and listed
// by the set-up the graph images' adapter shares), so that damaged data also reaches a real plug-in's Load.
#include <string.h>
#include "campaign.h"
#include "talunk.h"
#include "talun/trackchain.h"

namespace mutation {
namespace {

const CLSID kFloat = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x10, 0x02}};

void put(std::vector<uint8_t>& b, const void* data, size_t bytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    b.insert(b.end(), p, p + bytes);
}

void putDword(std::vector<uint8_t>& b, DWORD v) { put(b, &v, 4); }

std::vector<Sample> samples()
{
    std::vector<Sample> all;
    const char name[] = "Talun Test Float";
    const DWORD n = (DWORD)strlen(name);
    const float gain = 0.25f;

    Sample current{"current format", {}, {}, {}};
    std::vector<uint8_t>& c = current.bytes;
    putDword(c, 0);
    putDword(c, 0);
    putDword(c, 0x2);
    put(c, &kFloat, 16);
    putDword(c, n);
    for (DWORD i = 0; i <= n; ++i) {
        const WCHAR w = (WCHAR)(i < n ? name[i] : 0);
        put(c, &w, 2);
    }
    putDword(c, 4);
    put(c, &gain, 4);
    const DWORD follow = (DWORD)c.size() - 8;
    memcpy(c.data() + 4, &follow, 4);
    current.fields = {{0, 4, "format"}, {4, 4, "follow"}, {8, 4, "flags"}, {12, 4, "clsid"},
                      {28, 4, "nameLength"}, {34 + 2 * n, 4, "size"}, {38 + 2 * n, 4, "gain"}};
    current.boundaries = {8, 28, 32, 34 + 2 * n, 38 + 2 * n};
    all.push_back(current);

    Sample older{"older format", {}, {}, {}};
    std::vector<uint8_t>& o = older.bytes;
    putDword(o, 0);
    putDword(o, 0);
    put(o, &kFloat, 16);
    std::vector<uint8_t> text(260, 0);
    memcpy(text.data(), name, n);
    put(o, text.data(), text.size());
    putDword(o, 4);
    put(o, &gain, 4);
    const DWORD olderFollow = (DWORD)o.size() - 4;
    memcpy(o.data(), &olderFollow, 4);
    older.fields = {{0, 4, "follow"}, {4, 4, "flags"}, {8, 4, "clsid"}, {284, 4, "size"}, {288, 4, "gain"}};
    older.boundaries = {4, 24, 284, 288};
    all.push_back(older);
    return all;
}

void read(Mutant& m)
{
    const std::vector<uint8_t>& bytes = m.bytes();
    uint8_t* blob = m.buffer(bytes.size());
    memcpy(blob, bytes.data(), bytes.size());
    char* name = reinterpret_cast<char*>(m.buffer(32));
    YQCHAINENTRY entry{};
    HRESULT hr = TrackChain_LoadEntry(&entry, blob, (DWORD)bytes.size(), name, 32, FALSE);
    m.require(hr == S_OK && entry.pProcess, "pristine blob");
    if (SUCCEEDED(hr) != (entry.pProcess != nullptr))
        m.fail("LoadEntry gave 0x%08lX with plug-in %p", (unsigned long)hr, (void*)entry.pProcess);
    if (!memchr(name, 0, 32))
        m.fail("the name is not terminated");
    if (entry.pProcess) {
        // A loaded entry saves again, and that blob loads into its own plug-in.
        HGLOBAL again = nullptr;
        DWORD size = 0;
        if (SUCCEEDED(TrackChain_SaveEntry(&entry, &again, &size)) && again) {
            const void* p = GlobalLock(again);
            HRESULT back = TrackChain_LoadEntry(&entry, p, size, name, 32, TRUE);
            if (FAILED(back))
                m.fail("the entry's own blob gave 0x%08lX", (unsigned long)back);
            GlobalUnlock(again);
            GlobalFree(again);
        }
    }
    TrackChain_ClearEntry(&entry);
}

}  // namespace

void setUpTestFilters();  // graphimageadapter.cpp
extern const Adapter chainBlobAdapter = {".yqfx", samples, read, setUpTestFilters, nullptr};

}  // namespace mutation
