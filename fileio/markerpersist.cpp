// markerpersist.cpp - the stream forms of marker records and of the cart
// record, with which the program keeps them in its project file.
//
// A marker is a 40-byte header (header size, 0, position, length, number,
// flags, name bytes, comment bytes) and its name and comment in UTF-16LE.
// Sizes read from a stream are bounded by the bytes the stream still holds
// when it can tell, and by 1 MB a text when it can't; texts are always
// terminated, however their bytes end.
#include "fileiostate.h"
#include <string>
#include <vector>

using namespace yqfileio;

namespace {

#pragma pack(push, 1)
struct MarkerHeader {
    DWORD headerSize;
    DWORD zero;
    LONGLONG position;
    LONGLONG length;
    DWORD number;
    DWORD flags;
    DWORD nameBytes;
    DWORD commentBytes;
};
#pragma pack(pop)
static_assert(sizeof(MarkerHeader) == 40, "the stream header keeps its 40 bytes");

const DWORD kCartForm = YQCART_BYTES + 4;
const ULONGLONG kMaxText = 1u << 20;

HRESULT writeAll(IStream* stream, const void* data, ULONG bytes)
{
    ULONG put = 0;
    HRESULT hr = stream->Write(data, bytes, &put);
    if (FAILED(hr))
        return hr;
    return put == bytes ? S_OK : STG_E_MEDIUMFULL;
}

// Reads exactly bytes: the read's failure, or 0x8004E008 when it comes short.
HRESULT readAll(IStream* stream, void* data, ULONG bytes)
{
    ULONG got = 0;
    HRESULT hr = stream->Read(data, bytes, &got);
    if (FAILED(hr))
        return hr;
    return got == bytes ? S_OK : YQ_E_READ;
}

// The bytes the stream still holds, or kMaxText when it can't tell.
ULONGLONG remaining(IStream* stream)
{
    STATSTG st = {};
    LARGE_INTEGER zero{};
    ULARGE_INTEGER here{};
    if (FAILED(stream->Stat(&st, STATFLAG_NONAME)) || FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &here)))
        return kMaxText;
    return st.cbSize.QuadPart > here.QuadPart ? st.cbSize.QuadPart - here.QuadPart : 0;
}

std::wstring wideText(LPCSTR text)
{
    std::wstring w;
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n > 1) {
        w.resize((size_t)n - 1);
        MultiByteToWideChar(CP_ACP, 0, text, -1, &w[0], n);
    }
    return w;
}

// Reads a UTF-16 text of bytes bytes and gives it as 8-bit text.
HRESULT readText(IStream* stream, DWORD bytes, std::string* out)
{
    out->clear();
    if (bytes > remaining(stream) || bytes > kMaxText)
        return YQ_E_READ;
    std::vector<WCHAR> w((bytes + 1) / 2 + 1, 0);
    HRESULT hr = readAll(stream, w.data(), bytes);
    if (FAILED(hr))
        return hr;
    const int chars = (int)wcsnlen(w.data(), bytes / 2);
    if (chars == 0)
        return S_OK;
    const int n = WideCharToMultiByte(CP_ACP, 0, w.data(), chars, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return S_OK;
    out->resize((size_t)n);
    WideCharToMultiByte(CP_ACP, 0, w.data(), chars, &(*out)[0], n, nullptr, nullptr);
    out->resize(strnlen(out->c_str(), (size_t)n));
    return S_OK;
}

void freeComment(LPSTR comment)
{
    if (comment)
        GlobalFree(GlobalHandle(comment));
}

}  // namespace

HRESULT YQAPI _yqmarker::Persist(IStream* stream, int)
{
    if (!stream)
        return E_INVALIDARG;
    const std::wstring name = wideText(this->name);
    const std::wstring note = comment ? wideText(comment) : std::wstring();
    MarkerHeader h = {};
    h.headerSize = sizeof(MarkerHeader);
    h.position = position;
    h.length = length;
    h.number = number;
    h.flags = flags & 0xFFFF;
    h.nameBytes = (DWORD)((name.size() + 1) * sizeof(WCHAR));
    h.commentBytes = comment ? (DWORD)((note.size() + 1) * sizeof(WCHAR)) : 0;
    HRESULT hr = writeAll(stream, &h, sizeof(h));
    if (SUCCEEDED(hr))
        hr = writeAll(stream, name.c_str(), h.nameBytes);
    if (SUCCEEDED(hr) && comment)
        hr = writeAll(stream, note.c_str(), h.commentBytes);
    return hr;
}

HRESULT YQAPI _yqmarker::Create(IStream* stream, int, HYQLIST list, LONG* index)
{
    if (!stream || !list)
        return E_INVALIDARG;
    const bool replace = list->count > 0 && index && *index >= 0 && *index < list->count;
    if (replace) {
        _yqmarker* item = ((_yqmarker**)list->storage)[*index];
        if (!item)
            return E_FAIL;
        freeComment(item->comment);
        item->comment = nullptr;
    }
    MarkerHeader h = {};
    ULONG got = 0;
    HRESULT hr = stream->Read(&h, sizeof(h), &got);
    if (FAILED(hr))
        return hr;
    if (got < sizeof(h))
        return YQ_E_READ;
    // A header that says it is longer has its extra bytes passed over.
    if (h.headerSize > sizeof(h)) {
        if (h.headerSize - sizeof(h) > remaining(stream))
            return YQ_E_READ;
        LARGE_INTEGER skip;
        skip.QuadPart = h.headerSize - sizeof(h);
        hr = stream->Seek(skip, STREAM_SEEK_CUR, nullptr);
        if (FAILED(hr))
            return hr;
    }
    std::string name, note;
    if (h.nameBytes >= 2) {
        hr = readText(stream, h.nameBytes, &name);
        if (FAILED(hr))
            return hr;
    }
    LPSTR comment = nullptr;
    if (h.commentBytes) {
        hr = readText(stream, h.commentBytes, &note);
        if (FAILED(hr))
            return hr;
        comment = (LPSTR)GlobalAlloc(GPTR, note.size() + 1);
        if (!comment)
            return E_OUTOFMEMORY;
        memcpy(comment, note.c_str(), note.size() + 1);
    }
    const LONG size = (LONG)(YQMARKER_HEADER + name.size() + 1);
    LONG at = replace ? *index : list->count;
    if (replace) {
        hr = YqList_ReAllocItem(list, at, size);
    } else {
        hr = YqList_AllocAndInsertItem(list, nullptr, size, list->count, &at);
    }
    if (FAILED(hr)) {
        freeComment(comment);
        return hr;
    }
    _yqmarker* m = ((_yqmarker**)list->storage)[at];
    m->position = h.position;
    m->length = h.length;
    m->number = h.number;
    m->reserved[0] = m->reserved[1] = 0;
    m->flags = h.flags & 0xFFFF;
    m->comment = comment;
    memcpy(m->name, name.c_str(), name.size() + 1);
    if (index)
        *index = at;
    return S_OK;
}

HRESULT YQAPI tVEREZ_CHUNK::Persist(IStream* stream, int)
{
    if (!stream)
        return E_INVALIDARG;
    BYTE form[kCartForm];
    const DWORD size = kCartForm;
    memcpy(form, &size, 4);
    memcpy(form + 4, bytes, YQCART_BYTES);
    return writeAll(stream, form, kCartForm);
}

HRESULT YQAPI tVEREZ_CHUNK::Create(IStream* stream, int, tVEREZ_CHUNK** record, BOOL* read)
{
    if (!stream || !record || !read)
        return E_INVALIDARG;
    LARGE_INTEGER zero{};
    ULARGE_INTEGER here{};
    HRESULT hr = stream->Seek(zero, STREAM_SEEK_CUR, &here);
    if (FAILED(hr))
        return hr;
    DWORD size = 0;
    hr = readAll(stream, &size, 4);
    LARGE_INTEGER back;
    back.QuadPart = (LONGLONG)here.QuadPart;
    stream->Seek(back, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        return hr;
    if (size != kCartForm)
        return YQ_E_BADCHUNK;
    BYTE form[kCartForm];
    hr = readAll(stream, form, kCartForm);
    if (FAILED(hr))
        return hr;
    *read = TRUE;
    if (!*record) {
        *record = (tVEREZ_CHUNK*)GlobalAlloc(GPTR, sizeof(tVEREZ_CHUNK));
        if (!*record)
            return E_OUTOFMEMORY;
    }
    memcpy((*record)->bytes, form + 4, YQCART_BYTES);
    return S_OK;
}
