// driverclasses.cpp - the driver-class enumerator over the class ids read
// from HKCU "Software\Halvorn Ostrel\Drivers".
#include <string.h>
#include <stdlib.h>
#include "common/comobject.h"
#include "talunk/driverclasses.h"

namespace talunk::plugins {

namespace {

// At most this many driver classes are read from the registry.
constexpr DWORD kMaxDriverClasses = 64;

// Serves a snapshot of class ids through the COM enumerator calls. load() walks the registry once
// and fills ids_; Next() and Reset() then only move position_ over that array, so later registry
// changes show up only after another load(). A list that was not loaded, or whose load found
// nothing, has count_ 0, and Next() answers S_FALSE. The object owns ids_, of which the first
// count_ entries are valid, and position_ stays at or below count_.
class DriverClassList final : public talun::ComObject<IYqEnumDriverClasses> {
public:
    REFIID interfaceId() const override { return IID_IEnumDriverClasses; }
    ~DriverClassList() override
    {
        if (key_)
            RegCloseKey(key_);
        free(ids_);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, CLSID* out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        // Above one element, the caller's fetched count on entry (when set)
        // caps the copy as well.
        ULONG limit = count;
        if (count > 1 && fetched && *fetched && *fetched < limit)
            limit = *fetched;
        ULONG n = 0;
        while (n < limit && position_ < count_)
            out[n++] = ids_[position_++];
        if (fetched)
            *fetched = n;
        // With 5 ids left, two calls for 3 give 3 with S_OK, then 2 with S_FALSE. A request for
        // zero elements is S_FALSE too.
        return n && n == limit ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        position_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IYqEnumDriverClasses**) override { return E_NOTIMPL; }

    // A class is kept when its "Type" value shares a bit with the mask: mask 3 takes types 1 and 2
    // but not 4, and mask 0 takes none. The old list is dropped first, so a failed load leaves an
    // empty list.
    DWORD load(DWORD mask)
    {
        free(ids_);
        ids_ = nullptr;
        count_ = position_ = 0;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvorn Ostrel\\Drivers", 0, KEY_READ, &key_) !=
            ERROR_SUCCESS) {
            key_ = nullptr;
            return 0;
        }
        DWORD subKeys = 0;
        if (RegQueryInfoKeyA(key_, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr) != ERROR_SUCCESS || !subKeys)
            subKeys = 0;
        if (subKeys > kMaxDriverClasses)
            subKeys = kMaxDriverClasses;
        ids_ = subKeys ? (CLSID*)calloc(subKeys, sizeof(CLSID)) : nullptr;
        // When the allocation fails the room is 0, the loop body is not entered and the load
        // reports 0 classes.
        DWORD room = ids_ ? subKeys : 0;
        // Keys added while walking are not read past the room allocated.
        for (DWORD i = 0; count_ < room; ++i) {
            char name[260];
            DWORD len = sizeof name;
            LONG r = RegEnumKeyExA(key_, i, name, &len, nullptr, nullptr, nullptr, nullptr);
            if (r == ERROR_NO_MORE_ITEMS)
                break;
            if (r != ERROR_SUCCESS)
                continue;
            WCHAR wide[128];
            CLSID id;
            // The subkey's name is itself the class id in text form; a name that does not parse as
            // one is passed over.
            if (!MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 128) || FAILED(CLSIDFromString(wide, &id)))
                continue;
            HKEY sub = nullptr;
            if (RegOpenKeyExA(key_, name, 0, KEY_READ, &sub) != ERROR_SUCCESS)
                continue;
            DWORD type = 0, size = sizeof type, kind = 0;
            if (RegQueryValueExA(sub, "Type", nullptr, &kind, (BYTE*)&type, &size) == ERROR_SUCCESS &&
                kind == REG_DWORD && size == 4 && (type & mask))
                ids_[count_++] = id;
            RegCloseKey(sub);
        }
        RegCloseKey(key_);
        // Cleared so that the destructor does not close the handle a second time.
        key_ = nullptr;
        return count_;
    }

private:
    HKEY key_ = nullptr;
    DWORD count_ = 0;
    DWORD position_ = 0;
    CLSID* ids_ = nullptr;
};

}  // namespace

}  // namespace talunk::plugins

using talunk::plugins::DriverClassList;

YQEXPORT HRESULT YQAPI DriverClassList_Init(IYqEnumDriverClasses** list)
{
    if (!list)
        return E_POINTER;
    DriverClassList* made = new (std::nothrow) DriverClassList();
    if (made)
        made->AddRef();
    *list = made;
    return made ? S_OK : E_OUTOFMEMORY;
}

YQEXPORT DWORD YQAPI DriverClassList_Load(IYqEnumDriverClasses* list, DWORD mask)
{
    // The cast holds only for a list made by DriverClassList_Init; no other implementation of the
    // interface may be passed.
    return list ? static_cast<DriverClassList*>(list)->load(mask) : 0;
}
