// registration.cpp - in-process server keys and filter mapper entries.
#include "registration.h"

#include <cwchar>
#include <uuids.h>

#include "classfactory.h"

namespace dshow {

namespace {

// "CLSID\{...}" of a class.
void classKeyName(REFCLSID clsid, wchar_t* out, size_t size)
{
    wchar_t text[40] = {};
    StringFromGUID2(clsid, text, 40);
    swprintf(out, size, L"CLSID\\%ls", text);
}

LONG setString(HKEY key, const wchar_t* name, const wchar_t* value)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          DWORD((wcslen(value) + 1) * sizeof(wchar_t)));
}

HRESULT registerServer(const wchar_t* module, const FactoryTemplate& t)
{
    wchar_t keyName[64];
    classKeyName(*t.clsid, keyName, 64);
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(rc);
    rc = setString(key, nullptr, t.name);
    HKEY server = nullptr;
    if (rc == ERROR_SUCCESS)
        rc = RegCreateKeyExW(key, L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &server, nullptr);
    if (rc == ERROR_SUCCESS) {
        rc = setString(server, nullptr, module);
        if (rc == ERROR_SUCCESS)
            rc = setString(server, L"ThreadingModel", L"Both");
        RegCloseKey(server);
    }
    RegCloseKey(key);
    return HRESULT_FROM_WIN32(rc);
}

HRESULT unregisterServer(const FactoryTemplate& t)
{
    wchar_t keyName[64];
    classKeyName(*t.clsid, keyName, 64);
    LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, keyName);
    if (rc == ERROR_FILE_NOT_FOUND)
        rc = ERROR_SUCCESS;
    return HRESULT_FROM_WIN32(rc);
}

}  // namespace

HRESULT registerFilter(const FilterSetup& setup, bool reg)
{
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr))
        return hr;
    if (reg) {
        REGFILTER2 rf = {};
        rf.dwVersion = 1;
        rf.dwMerit = setup.merit;
        rf.cPins = setup.pinCount;
        rf.rgPins = setup.pins;
        hr = mapper->RegisterFilter(*setup.clsid, setup.name, nullptr, &CLSID_LegacyAmFilterCategory,
                                    nullptr, &rf);
    } else {
        hr = mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, *setup.clsid);
        // A filter that is not registered is already removed.
        if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
            hr = S_OK;
    }
    mapper->Release();
    return hr;
}

HRESULT registerServers(HMODULE module, const FactoryTemplate* templates, int count, bool reg)
{
    wchar_t path[MAX_PATH] = {};
    DWORD len = GetModuleFileNameW(module, path, MAX_PATH);
    if (len == 0 || len >= MAX_PATH)
        return E_FAIL;
    HRESULT init = CoInitialize(nullptr);
    HRESULT result = S_OK;
    if (reg) {
        for (int i = 0; i < count && SUCCEEDED(result); ++i)
            result = registerServer(path, templates[i]);
        for (int i = 0; i < count && SUCCEEDED(result); ++i)
            if (templates[i].setup)
                result = registerFilter(*templates[i].setup, true);
    } else {
        for (int i = 0; i < count; ++i) {
            if (!templates[i].setup)
                continue;
            HRESULT hr = registerFilter(*templates[i].setup, false);
            if (SUCCEEDED(result) && FAILED(hr))
                result = hr;
        }
        for (int i = 0; i < count; ++i) {
            HRESULT hr = unregisterServer(templates[i]);
            if (SUCCEEDED(result) && FAILED(hr))
                result = hr;
        }
    }
    if (SUCCEEDED(init))
        CoUninitialize();
    return result;
}

}  // namespace dshow
