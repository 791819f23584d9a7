// recentnames.cpp - most-recently-used name lists in the settings store.
//
// Every list is the sub-key of its name under the settings of "Talun" 1.0:
// DWORD 100 holds the length n, strings 1000 .. 1000+n-1 the names (most
// recent first; an empty or missing entry ends the list), binary 2500+k and
// DWORD 3000+k optional data of position k and its size.  Data belongs to
// its position: it stays where it is when names move.
#include <windows.h>
#include <string.h>
#include <string>
#include <vector>
#include "talunk.h"

namespace talunk {
namespace {

constexpr LONG kLengthMetric = 100;
constexpr LONG kFirstName = 1000;
constexpr LONG kFirstData = 2500;
constexpr LONG kFirstDataSize = 3000;
constexpr int kMaxLength = 300;
constexpr int kDefaultLength = 15;
constexpr int kNameLength = 258;

class ListSettings {
public:
    explicit ListSettings(const char* listName)
    {
        if (listName && FAILED(YqMetric_Open(&metric_, "Talun", TALUNK_VERSION, listName)))
            metric_ = nullptr;
    }
    ~ListSettings() { YqMetric_Close(metric_); }
    ListSettings(const ListSettings&) = delete;
    ListSettings& operator=(const ListSettings&) = delete;

    explicit operator bool() const { return metric_ != nullptr; }
    HYQMETRIC get() const { return metric_; }
    int length() const { return YqGetMetricEx(metric_, kLengthMetric, 0, kMaxLength, kDefaultLength); }
    std::string name(int k) const
    {
        char buffer[kNameLength + 1];
        YqGetMetricStringEx(metric_, kFirstName + k, buffer, sizeof(buffer), "", TRUE);
        return buffer;
    }
    // The names up to the first empty one, at most the list length.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        const int n = length();
        for (int k = 0; k < n; ++k) {
            std::string s = name(k);
            if (s.empty())
                break;
            out.push_back(s);
        }
        return out;
    }
    // Position of the name (without case) before the first empty place; -1.
    int find(const char* wanted) const
    {
        if (!wanted)
            return -1;
        std::vector<std::string> all = names();
        for (size_t k = 0; k < all.size(); ++k)
            if (lstrcmpiA(all[k].c_str(), wanted) == 0)
                return (int)k;
        return -1;
    }

private:
    HYQMETRIC metric_ = nullptr;
};

std::string cutName(const char* name)
{
    std::string s(name ? name : "");
    if (s.size() > (size_t)kNameLength) {
        // Cut at a whole character.
        size_t n = 0;
        for (const char* p = s.c_str(); *p;) {
            const char* next = CharNextA(p);
            if ((size_t)(next - s.c_str()) > (size_t)kNameLength)
                break;
            p = next;
            n = (size_t)(p - s.c_str());
        }
        s.resize(n);
    }
    return s;
}

}  // namespace
}  // namespace talunk

using namespace talunk;

YQEXPORT HRESULT YQAPI YqSetMRUNum(LPCSTR listName, int n)
{
    HYQMETRIC metric = nullptr;
    HRESULT hr = YqMetric_Open(&metric, "Talun", TALUNK_VERSION, listName);
    if (FAILED(hr))
        return hr;
    hr = YqSetMetric(metric, kLengthMetric, (DWORD)n);
    YqMetric_Close(metric);
    return hr;
}

YQEXPORT int YQAPI YqGetMRUNum(LPCSTR listName)
{
    ListSettings list(listName);
    return list ? list.length() : 0;
}

YQEXPORT int YQAPI YqLoadMRUNames(LPCSTR listName, LPSTR* names, int maxNames)
{
    if (!names || maxNames <= 0)
        return 0;
    ListSettings list(listName);
    if (!list)
        return 0;
    int count = 0;
    for (const std::string& s : list.names()) {
        if (count >= maxNames)
            break;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, s.size() + 1);
        char* p = block ? (char*)GlobalLock(block) : nullptr;
        if (!p) {
            if (block)
                GlobalFree(block);
            break;
        }
        memcpy(p, s.c_str(), s.size() + 1);
        names[count++] = p;
    }
    return count;
}

YQEXPORT int YQAPI YqAddMRUNames(LPCSTR listName, LPCSTR name)
{
    ListSettings list(listName);
    if (!list)
        return 0;
    const int n = list.length();
    if (n <= 0 || !name || !*name)
        return 1;
    const std::string first = cutName(name);
    std::vector<std::string> all = list.names();
    int found = -1;
    for (size_t k = 0; k < all.size(); ++k)
        if (lstrcmpiA(all[k].c_str(), first.c_str()) == 0) {
            found = (int)k;
            break;
        }
    // Places 0 .. last are rewritten: up to the place that held the name,
    // or up to the first empty place (a name beyond the length is dropped).
    const int last = found >= 0 ? found : std::min((int)all.size(), n - 1);
    for (int k = last; k > 0; --k)
        YqSetMetricString(list.get(), kFirstName + k, all[(size_t)k - 1].c_str());
    YqSetMetricString(list.get(), kFirstName, first.c_str());
    return 1;
}

YQEXPORT HRESULT YQAPI YqSetMRUNamesData(LPCSTR listName, LPCSTR name, const void* data, int size)
{
    ListSettings list(listName);
    if (!list)
        return E_FAIL;
    const int k = list.find(name);
    if (k < 0)
        return YQ_S_NOTHINGDONE;
    if (size < 0 || (size > 0 && !data))
        return E_INVALIDARG;
    HRESULT hr = YqSetMetricBinary(list.get(), kFirstData + k, data, (DWORD)size);
    if (SUCCEEDED(hr))
        hr = YqSetMetric(list.get(), kFirstDataSize + k, (DWORD)size);
    return hr;
}

YQEXPORT HRESULT YQAPI YqGetMRUNamesDataSize(LPCSTR listName, LPCSTR name, int* size)
{
    if (!size)
        return E_POINTER;
    *size = 0;
    ListSettings list(listName);
    if (!list)
        return E_FAIL;
    const int k = list.find(name);
    if (k >= 0)
        *size = (int)YqGetMetric(list.get(), kFirstDataSize + k);
    return S_OK;
}

YQEXPORT int YQAPI YqGetMRUNamesData(LPCSTR listName, LPCSTR name, void* buffer, int bufferSize)
{
    ListSettings list(listName);
    if (!list || !buffer || bufferSize <= 0)
        return 0;
    const int k = list.find(name);
    if (k < 0)
        return 0;
    return (int)YqGetMetricBinary(list.get(), kFirstData + k, buffer, (DWORD)bufferSize);
}
