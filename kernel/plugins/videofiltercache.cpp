// videofiltercache.cpp - video effect instances: creating transforms through
// a transform factory, the records that keep one instance with its keyframes
// and page, their lists and cookies, and their stream form.
#include <stdlib.h>
#include <string.h>
#include <stdio.h>
#include "videohost.h"

namespace talunk::plugins {

namespace {

#pragma pack(push, 4)
// Creates effect transforms, wraps each in a record with its keyframes, and moves records to and
// from streams. A list holds pointers to records on the C heap; the functions that remove an
// element or destroy the list also free the records. A stored record is this header, the plug-in's
// own state, then the keyframes, each with a header and its data. Loading checks sizes against
// what the stream still holds before it allocates, then rebuilds the record through the same
// initialization and keyframe insertion that live records use, and gives it a new cookie.
struct StreamHeader {
    DWORD headerSize;  // 40
    CLSID clsid;
    DWORD stateSize;
    DWORD keyframeCount;
    DWORD user1, user2, user3;
};
// Precedes each keyframe's data in the stream. The fields are laid out so that the 64-bit time
// falls at offset 8, and the data of dataSize bytes follows directly.
struct KeyframeHeader {
    DWORD headerSize;  // 32
    DWORD zero1;
    LONGLONG time;
    LONG curve;
    DWORD reserved;
    DWORD dataSize;
    DWORD zero2;
};
#pragma pack(pop)
// The structures are written to the stream as raw bytes, so a change in size would make records
// saved earlier unreadable.
static_assert(sizeof(StreamHeader) == 40, "the record header is 40 bytes");
static_assert(sizeof(KeyframeHeader) == 32, "the keyframe header is 32 bytes");

const DWORD kCacheListOptions = YQLIST_OPT_FREETHREADED;

// The list stores pointers, not records, hence the double indirection. The slot may be null, and
// callers test for that.
tYQVIDEOFILTERCACHE* recordAt(HYQLIST list, LONG i) { return *(tYQVIDEOFILTERCACHE**)(list->storage + (SIZE_T)i * list->itemSize); }

// Bytes left in a stream after its position (0 when unknown).
ULONGLONG bytesLeft(IStream* s)
{
    STATSTG st = {};
    LARGE_INTEGER zero = {};
    ULARGE_INTEGER pos = {};
    if (FAILED(s->Stat(&st, STATFLAG_NONAME)) || FAILED(s->Seek(zero, STREAM_SEEK_CUR, &pos)))
        return 0;
    // A position past the end gives 0 instead of wrapping round. With size 100 and position 40 the
    // result is 60. A result of 0 makes callers refuse data of any length but zero.
    return st.cbSize.QuadPart > pos.QuadPart ? st.cbSize.QuadPart - pos.QuadPart : 0;
}

HRESULT readExact(IStream* s, void* buffer, ULONG bytes)
{
    ULONG got = 0;
    HRESULT hr = s->Read(buffer, bytes, &got);
    if (FAILED(hr))
        return hr;
    // Read can succeed with fewer bytes at the end of a stream, so the count has to be compared as
    // well.
    return got == bytes ? S_OK : YQ_E_VFX_SHORT;
}

// Relative to the current position. A seek may go past the end without an error, so callers
// compare the length with bytesLeft first.
HRESULT skip(IStream* s, ULONGLONG bytes)
{
    LARGE_INTEGER by;
    by.QuadPart = (LONGLONG)bytes;
    return s->Seek(by, STREAM_SEEK_CUR, nullptr);
}

// Moves past the rest of a record whose plug-in was not made: its state and
// its self-sized keyframes, each bounded by what the stream holds.
HRESULT skipRest(IStream* s, DWORD stateSize, DWORD keyframes)
{
    // With 100 bytes of state and two keyframes of 8 bytes each, the walk covers 100 + 2 * (32 +
    // 8) = 180 bytes and ends at whatever follows the record.
    if (stateSize > bytesLeft(s))
        return YQ_E_VFX_SHORT;
    HRESULT hr = skip(s, stateSize);
    for (DWORD i = 0; i < keyframes && SUCCEEDED(hr); ++i) {
        KeyframeHeader k = {};
        hr = readExact(s, &k, sizeof k);
        if (SUCCEEDED(hr) && k.headerSize != sizeof k)
            hr = YQ_E_VFX_SHORT;
        if (SUCCEEDED(hr))
            hr = k.dataSize <= bytesLeft(s) ? skip(s, k.dataSize) : YQ_E_VFX_SHORT;
    }
    return hr;
}

// Only in-process classes of the image-transform category are made from
// stored records.
bool isRegisteredTransform(const CLSID& clsid)
{
    WCHAR id[48], cat[48];
    if (!StringFromGUID2(clsid, id, 48) || !StringFromGUID2(YQ_CATID_DXIMAGETRANSFORM, cat, 48))
        return false;
    char path[200];
    // The category is a sub-key of the class key, so opening it is the whole test; the class
    // itself is not loaded.
    snprintf(path, sizeof path, "CLSID\\%ls\\Implemented Categories\\%ls", id, cat);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// For records on the C heap only: UnInit releases what the record holds but not its memory.
void freeRecord(tYQVIDEOFILTERCACHE* r)
{
    YqVideoFilterCache_UnInit(r);
    free(r);
}

}  // namespace

}  // namespace talunk::plugins

using namespace talunk::plugins;

// Creates a transform that is not yet set up with inputs or outputs. Without a caller's factory,
// hostForCall makes a host for this one call; the reference it returns is given back here in both
// cases.
YQEXPORT HRESULT YQAPI YqVideoPlugin_CreateTransform(IDXTransform** out, IUnknown* factory, const CLSID* clsid)
{
    if (!out || !clsid)
        return E_POINTER;
    *out = nullptr;
    IUnknown* host = nullptr;
    HRESULT hr = hostForCall(factory, &host);
    if (FAILED(hr))
        return hr;
    IDXTransformFactory* f = nullptr;
    hr = host->QueryInterface(IID_IDXTransformFactory, (void**)&f);
    if (SUCCEEDED(hr) && f) {
        hr = f->CreateTransform(nullptr, 0, nullptr, 0, nullptr, nullptr, *clsid, IID_IDXTransform, (void**)out);
        f->Release();
    }
    host->Release();
    return hr;
}

YQEXPORT HRESULT YQAPI YqVideoPlugin_GetInterface(REFIID riid, void** out, IUnknown* object)
{
    if (out)
        *out = nullptr;
    if (!out || !object)
        return E_INVALIDARG;
    return object->QueryInterface(riid, out);
}

// Overwrites the record without releasing anything, so it must not be called on one that is still
// in use. On failure the record is all zero and can simply be freed.
YQEXPORT HRESULT YQAPI YqVideoFilterCache_Init(tYQVIDEOFILTERCACHE* r, const CLSID* clsid, IUnknown* factory)
{
    if (!r)
        return E_POINTER;
    memset(r, 0, sizeof *r);
    HRESULT hr = YqVideoPlugin_CreateTransform(&r->transform, factory, clsid);
    if (FAILED(hr)) {
        memset(r, 0, sizeof *r);
        return hr;
    }
    if (r->transform) {
        r->clsid = *clsid;
        // Blending is optional. A null blend pointer marks a plug-in whose states cannot be
        // blended, and the keyframe functions test for it.
        if (FAILED(r->transform->QueryInterface(IID_IYqKeyframeBlend, (void**)&r->blend)))
            r->blend = nullptr;
        r->ownerSink = nullptr;
    }
    return hr;
}

// The view goes first, while the transform and its interfaces are still held. The final clearing
// leaves no stale pointers behind.
YQEXPORT HRESULT YQAPI YqVideoFilterCache_UnInit(tYQVIDEOFILTERCACHE* r)
{
    if (!r)
        return S_OK;
    YqVideoFilterCache_UnInitView(r);
    if (r->ownerSink)
        r->ownerSink->Release();
    if (r->blend)
        r->blend->Release();
    if (r->transform)
        r->transform->Release();
    freeKeyframes(r);
    memset(r, 0, sizeof *r);
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqVideoPlugin_CreateCacheList(HYQLIST* out)
{
    if (!out)
        return E_INVALIDARG;
    return YqList_CreateExZ(out, sizeof(void*), 0, 0, kCacheListOptions, nullptr, nullptr, nullptr);
}

// The key is either the record's own address or a pointer to a class id. Returns S_OK when a
// record was removed and 1 when none was; 1 is also a success code, so callers have to compare
// with S_OK.
YQEXPORT HRESULT YQAPI YqVideoPlugin_DestroyCacheElem(HYQLIST list, const void* key)
{
    if (!list || list->count == 0 || !key)
        return 1;
    // The record itself first: two instances of one plug-in share the class
    // id, and the caller means the one it holds.
    LONG found = -1;
    for (LONG i = 0; i < list->count && found < 0; ++i)
        if (recordAt(list, i) == key)
            found = i;
    // Second pass: compares the leading 16 bytes of the record with those at the key, so the first
    // record of that class is taken.
    for (LONG i = 0; i < list->count && found < 0; ++i)
        if (recordAt(list, i) && memcmp(recordAt(list, i), key, sizeof(CLSID)) == 0)
            found = i;
    if (found < 0)
        return 1;
    tYQVIDEOFILTERCACHE* r = recordAt(list, found);
    // The record is freed and its slot cleared before the list drops the element, so the list
    // never holds a dangling pointer.
    freeRecord(r);
    *(tYQVIDEOFILTERCACHE**)(list->storage + (SIZE_T)found * list->itemSize) = nullptr;
    YqList_DeleteList(list, found, 1, FALSE);
    return S_OK;
}

YQEXPORT void YQAPI YqVideoPlugin_DestroyCacheList(HYQLIST list)
{
    if (!list)
        return;
    for (LONG i = 0; i < list->count; ++i) {
        tYQVIDEOFILTERCACHE* r = recordAt(list, i);
        if (!r)
            continue;
        YqVideoFilterCache_UnInitView(r);
        freeRecord(r);
        *(tYQVIDEOFILTERCACHE**)(list->storage + (SIZE_T)i * list->itemSize) = nullptr;
    }
    YqList_Destroy(list);
}

// Cookies start at 17 and go one above the largest in use; gaps are not filled. A list with 17 and
// 20 gives 21. After 20 is removed, the next one is 18.
YQEXPORT LONG YQAPI YqVideoFilterCache_CreateNewCookie(HYQLIST list)
{
    if (!list || list->count == 0)
        return 17;
    LONG largest = 16;
    for (LONG i = 0; i < list->count; ++i) {
        tYQVIDEOFILTERCACHE* r = recordAt(list, i);
        if (r && r->cookie > largest)
            largest = r->cookie;
    }
    return largest + 1;
}

YQEXPORT HRESULT YQAPI YqVideoFilterCache_Persist(tYQVIDEOFILTERCACHE* r, IStream* stream, int)
{
    if (!r || !stream)
        return E_POINTER;
    IStream* mem = nullptr;
    HGLOBAL block = nullptr;
    BYTE* state = nullptr;
    DWORD stateSize = 0;
    IPersistStreamInit* persist = nullptr;
    if (r->transform && SUCCEEDED(r->transform->QueryInterface(IID_IPersistStreamInit, (void**)&persist)) && persist) {
        // The state is saved to memory first because the header, which carries its size, has to be
        // written before it.
        if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &mem))) {
            persist->Save(mem, TRUE);
            STATSTG st = {};
            if (SUCCEEDED(mem->Stat(&st, STATFLAG_NONAME)) && st.cbSize.QuadPart <= 0x7FFFFFFF)
                stateSize = (DWORD)st.cbSize.QuadPart;
        }
        persist->Release();
        if (stateSize) {
            block = GlobalAlloc(GMEM_MOVEABLE, stateSize);
            state = block ? (BYTE*)GlobalLock(block) : nullptr;
            if (!state) {
                if (block)
                    GlobalFree(block);
                mem->Release();
                return E_OUTOFMEMORY;
            }
            LARGE_INTEGER zero = {};
            // Saving left the position at the end, so it has to go back to the start before the
            // state is read.
            mem->Seek(zero, STREAM_SEEK_SET, nullptr);
            ULONG got = 0;
            mem->Read(state, stateSize, &got);
        }
    }
    // A transform without persistence is still stored, with a state size of 0. A state of 100
    // bytes and two keyframes of 8 bytes make a record of 40 + 100 + 2 * 40 = 220 bytes.
    StreamHeader h = {};
    h.headerSize = sizeof h;
    h.clsid = r->clsid;
    h.stateSize = stateSize;
    h.keyframeCount = r->keyframes ? (DWORD)r->keyframes->count : 0;
    h.user1 = r->user1;
    h.user2 = r->user2;
    h.user3 = r->user3;
    ULONG done = 0;
    HRESULT hr = stream->Write(&h, sizeof h, &done);
    if (SUCCEEDED(hr) && stateSize)
        hr = stream->Write(state, stateSize, &done);
    for (DWORD i = 0; i < h.keyframeCount && SUCCEEDED(hr); ++i) {
        const tYQVIDEOKEYFRAME* k = (const tYQVIDEOKEYFRAME*)(r->keyframes->storage + (SIZE_T)i * r->keyframes->itemSize);
        KeyframeHeader kh = {};
        kh.headerSize = sizeof kh;
        kh.time = k->time;
        kh.curve = k->curve;
        kh.reserved = k->reserved;
        kh.dataSize = k->size;
        hr = stream->Write(&kh, sizeof kh, &done);
        if (SUCCEEDED(hr) && k->size)
            hr = stream->Write(k->data, k->size, &done);
    }
    if (mem)
        mem->Release();
    if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
    return hr;
}

// Reads one record and adds it to the list, creating the list if *list is null. A list created
// here stays with the caller even when a later step fails.
YQEXPORT HRESULT YQAPI YqVideoFilterCache_Create(IStream* stream, int, HYQLIST* list)
{
    if (!stream || !list)
        return E_POINTER;
    StreamHeader h = {};
    ULONG got = 0;
    HRESULT hr = stream->Read(&h, sizeof h, &got);
    if (FAILED(hr))
        return hr;
    if (h.headerSize != sizeof h)
        return E_NOTIMPL;
    if (got < sizeof h)
        return YQ_E_VFX_SHORT;
    if (!*list) {
        hr = YqVideoPlugin_CreateCacheList(list);
        if (FAILED(hr))
            return hr;
    }
    // Checked before the allocation below, so a damaged size cannot ask for more memory than the
    // stream could fill.
    if (h.stateSize > bytesLeft(stream))
        return YQ_E_VFX_SHORT;
    tYQVIDEOFILTERCACHE* r = (tYQVIDEOFILTERCACHE*)calloc(1, sizeof *r);
    if (!r)
        return E_OUTOFMEMORY;
    if (!isRegisteredTransform(h.clsid) || FAILED(YqVideoFilterCache_Init(r, &h.clsid, nullptr))) {
        // Plain free is enough: the record is still zeroed, either from calloc or from the failed
        // initialization.
        free(r);
        hr = skipRest(stream, h.stateSize, h.keyframeCount);
        // The rest of the record has been skipped, so after YQ_E_VFX_NOPLUGIN the caller can go on
        // with the next record in the stream.
        return FAILED(hr) ? hr : YQ_E_VFX_NOPLUGIN;
    }
    if (h.stateSize) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, h.stateSize);
        BYTE* state = block ? (BYTE*)GlobalLock(block) : nullptr;
        // The state is read even if the transform turns out to have no persistence interface,
        // because the keyframes start right after it.
        hr = state ? readExact(stream, state, h.stateSize) : E_OUTOFMEMORY;
        IPersistStreamInit* persist = nullptr;
        if (SUCCEEDED(hr) && SUCCEEDED(r->transform->QueryInterface(IID_IPersistStreamInit, (void**)&persist)) &&
            persist) {
            IStream* mem = nullptr;
            if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &mem))) {
                ULONG done = 0;
                mem->Write(state, h.stateSize, &done);
                LARGE_INTEGER zero = {};
                mem->Seek(zero, STREAM_SEEK_SET, nullptr);
                persist->Load(mem);
                mem->Release();
            }
            persist->Release();
        }
        if (state)
            GlobalUnlock(block);
        if (block)
            GlobalFree(block);
        if (FAILED(hr)) {
            freeRecord(r);
            return hr;
        }
    }
    for (DWORD i = 0; i < h.keyframeCount; ++i) {
        KeyframeHeader k = {};
        hr = readExact(stream, &k, sizeof k);
        if (SUCCEEDED(hr) && (k.headerSize != sizeof k || k.dataSize > bytesLeft(stream)))
            hr = YQ_E_VFX_SHORT;
        // The insertion reads the data straight from the stream. The time is passed in halves:
        // 0x100000002 becomes low 2 and high 1.
        if (SUCCEEDED(hr))
            hr = YqVideoKeyframe_Insert(r, (DWORD)k.time, (LONG)(k.time >> 32), k.curve, stream, nullptr, k.dataSize,
                                        nullptr);
        if (FAILED(hr)) {
            // Also frees the keyframes inserted so far.
            freeRecord(r);
            return hr;
        }
    }
    // Cookies are not part of the stream. The number is worked out before the insertion, from the
    // records already in the list.
    r->cookie = YqVideoFilterCache_CreateNewCookie(*list);
    hr = YqList_InsertList(*list, -1, &r, 1);
    if (FAILED(hr)) {
        // The list did not take the pointer, so the record is still owned here.
        freeRecord(r);
        return hr;
    }
    return S_OK;
}
