// riffio.h - file primitives and the chunk walks shared by the RIFF and
// RIFF-64 readers (internal).
//
// Both containers are walked the same way: read a header, compare its
// identifier, skip its padded data, all within an optional budget of bytes
// left in the enclosing container.  The container's traits (header size,
// alignment, identifier type, list identifier) are a small struct.
//
// Sizes read from a file are never trusted: they are unsigned, every skip
// moves forward only, a chunk that would end past the budget stops the walk
// with YQ_E_NOTFOUND and one that would end past the end of the file with
// YQ_E_READ, so no damaged size can make a walk loop or go backwards.
#pragma once
#include <windows.h>
#include <limits.h>
#include "talunk/base.h"
#include "talunk/riff.h"

namespace talunk {
namespace riffio {

// Moves exactly count bytes through ReadFile or WriteFile, in pieces that
// fit the calls' 32-bit counts; fails with the given code otherwise.
template <class Buffer, class Op>
HRESULT transferAll(HANDLE file, Buffer* buffer, ULONGLONG count, Op op, HRESULT failure)
{
    Buffer* p = buffer;
    while (count > 0) {
        DWORD piece = count > 0x40000000u ? 0x40000000u : (DWORD)count;
        DWORD done = 0;
        if (!op(file, p, piece, &done, nullptr) || done != piece)
            return failure;
        p += piece;
        count -= piece;
    }
    return S_OK;
}

// Reads exactly count bytes (YQ_E_READ when the read fails or comes short).
inline HRESULT readExact(HANDLE file, void* buffer, ULONGLONG count)
{
    return transferAll(file, static_cast<BYTE*>(buffer), count, ReadFile, YQ_E_READ);
}

// Writes exactly count bytes (YQ_E_WRITE on any failure).
inline HRESULT writeAll(HANDLE file, const void* buffer, ULONGLONG count)
{
    return transferAll(file, static_cast<const BYTE*>(buffer), count, WriteFile, YQ_E_WRITE);
}

// Writes count zero bytes (padding).
inline HRESULT writeZeros(HANDLE file, ULONGLONG count)
{
    static const BYTE zeros[8] = {};
    while (count > 0) {
        ULONGLONG piece = count > sizeof(zeros) ? sizeof(zeros) : count;
        HRESULT hr = writeAll(file, zeros, piece);
        if (FAILED(hr))
            return hr;
        count -= piece;
    }
    return S_OK;
}

inline ULONGLONG tell(HANDLE file)
{
    LARGE_INTEGER zero{}, pos{};
    if (!SetFilePointerEx(file, zero, &pos, FILE_CURRENT))
        return 0;
    return (ULONGLONG)pos.QuadPart;
}

inline bool seekTo(HANDLE file, ULONGLONG position)
{
    LARGE_INTEGER to;
    to.QuadPart = (LONGLONG)position;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

inline ULONGLONG fileSize(HANDLE file)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
        return 0;
    return (ULONGLONG)size.QuadPart;
}

// Rounds a data size up to the container's alignment (2 or 8).  A size
// at the top of the 64-bit range gives the largest multiple instead of
// wrapping to a small one: no damaged size turns into a short skip.
inline ULONGLONG roundUp(ULONGLONG size, ULONGLONG align)
{
    if (size > ~0ull - (align - 1))
        return ~0ull & ~(align - 1);
    return (size + (align - 1)) & ~(align - 1);
}

// Moves the file pointer amount bytes forward, past the end of the file if
// need be (as a chunk missing its last pad byte asks); an amount beyond any
// position a file can have stops at the end of the file.  Never backwards.
inline void seekForward(HANDLE file, ULONGLONG amount)
{
    const ULONGLONG pos = tell(file);
    if (amount <= (ULONGLONG)LLONG_MAX - pos) {
        seekTo(file, pos + amount);
        return;
    }
    const ULONGLONG end = fileSize(file);
    if (end > pos)
        seekTo(file, end);
}

// Seeks forward over amount bytes of a chunk found while walking; an amount
// that would leave the file is a damaged size: the pointer stays and the
// walk ends as a short read would.
inline HRESULT skipWithin(HANDLE file, ULONGLONG amount)
{
    ULONGLONG pos = tell(file);
    ULONGLONG end = fileSize(file);
    if (pos > end || amount > end - pos)
        return YQ_E_READ;
    return seekTo(file, pos + amount) ? S_OK : YQ_E_READ;
}

// Budget bookkeeping: a null budget is no limit.
struct Budget {
    LONGLONG* left;
    bool has() const { return left != nullptr; }
    bool below(ULONGLONG n) const { return left && (*left < 0 || (ULONGLONG)*left < n); }
    void take(ULONGLONG n) const { if (left) *left -= (LONGLONG)n; }
};

// One forward step over the data of a chunk that did not match.
inline HRESULT skipData(HANDLE file, ULONGLONG padded, const Budget& budget)
{
    if (budget.below(padded))
        return YQ_E_NOTFOUND;
    HRESULT hr = skipWithin(file, padded);
    if (FAILED(hr))
        return hr;
    budget.take(padded);
    return S_OK;
}

// Reads a header that must carry the wanted identifier and is followed by a
// type (the file header's form, a list's type).  A header that cannot be
// read gives shortHeader, another identifier wrongId; *body receives the
// data size after the type.
template <class C>
HRESULT readTypedHeader(HANDLE file, const typename C::Id& want, HRESULT wrongId, HRESULT shortHeader,
                        ULONGLONG* body, typename C::Id* type)
{
    typename C::Id got;
    ULONGLONG size = 0;
    HRESULT hr = C::readHeader(file, &got, &size);
    if (hr == YQ_E_READ)
        return shortHeader;
    if (!C::same(got, want))
        return wrongId;
    if (FAILED(hr) || size < C::kType)
        return YQ_E_BADCHUNK;  // too small for its own type
    *body = size - C::kType;
    typename C::Id t;
    hr = readExact(file, &t, C::kType);
    if (FAILED(hr))
        return hr;
    if (type)
        *type = t;
    return S_OK;
}

// Reads a chunk's data into a new zero-filled movable global memory block,
// left locked; the read itself is the container's data read.
template <class Read>
HRESULT readDataAlloc(HANDLE file, tYQRIFFDATA* record, Read read)
{
    if (!record)
        return E_POINTER;
    record->pData = nullptr;
    if (record->dwSize == 0)
        return S_OK;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, record->dwSize);
    void* p = block ? GlobalLock(block) : nullptr;
    if (!p) {
        if (block)
            GlobalFree(block);
        return E_OUTOFMEMORY;
    }
    HRESULT hr = read(file, p, record->dwSize);
    if (FAILED(hr)) {
        GlobalUnlock(block);
        GlobalFree(block);
        return hr;
    }
    record->pData = p;
    return S_OK;
}

// Finds the next chunk with the wanted identifier.  On success the file
// pointer stands at its data and *dataSize holds the data size.
template <class C>
HRESULT findChunk(HANDLE file, const typename C::Id& id, ULONGLONG* dataSize, LONGLONG* left)
{
    Budget budget{left};
    for (;;) {
        if (budget.below(C::kHeader))
            return YQ_E_NOTFOUND;
        typename C::Id got;
        ULONGLONG size = 0;
        HRESULT hr = C::readHeader(file, &got, &size);
        if (FAILED(hr))
            return hr;
        budget.take(C::kHeader);
        if (C::same(got, id)) {
            if (dataSize)
                *dataSize = size;
            return S_OK;
        }
        hr = skipData(file, roundUp(size, C::kAlign), budget);
        if (FAILED(hr))
            return hr;
    }
}

// Finds the next list of the wanted type.  On success the file pointer
// stands at the first chunk of its body and *bodySize holds the body size.
template <class C>
HRESULT findList(HANDLE file, const typename C::Id& listType, ULONGLONG* bodySize, LONGLONG* left)
{
    Budget budget{left};
    for (;;) {
        ULONGLONG size = 0;
        HRESULT hr = findChunk<C>(file, C::listId(), &size, left);
        if (FAILED(hr))
            return hr;
        if (budget.below(C::kType))
            return YQ_E_NOTFOUND;
        if (size < C::kType)
            return YQ_E_BADCHUNK;  // a list too small for its own type
        typename C::Id type;
        hr = readExact(file, &type, C::kType);
        if (FAILED(hr))
            return hr;
        budget.take(C::kType);
        if (C::same(type, listType)) {
            if (bodySize)
                *bodySize = size - C::kType;
            return S_OK;
        }
        hr = skipData(file, roundUp(size, C::kAlign) - C::kType, budget);
        if (FAILED(hr))
            return hr;
    }
}

// Skips count chunks.  Used for counting (countAll: every chunk up to the
// end of the budget or the file; a budget that runs
// out ends the count with S_OK) and for seeking to an entry (YQ_E_NOTFOUND).
template <class C>
HRESULT walkEntries(HANDLE file, DWORD count, DWORD* walked, LONGLONG* left, bool countAll)
{
    Budget budget{left};
    *walked = 0;
    while (countAll || *walked < count) {
        if (budget.below(C::kHeader))
            return countAll ? S_OK : YQ_E_NOTFOUND;
        typename C::Id got;
        ULONGLONG size = 0;
        HRESULT hr = C::readHeader(file, &got, &size);
        if (FAILED(hr))
            return hr;
        budget.take(C::kHeader);
        ULONGLONG padded = roundUp(size, C::kAlign);
        if (budget.below(padded)) {
            // The last chunk runs past its container: it counts, and the
            // budget is spent.
            if (countAll) {
                ++*walked;
                *left = 0;
                return S_OK;
            }
            return YQ_E_NOTFOUND;
        }
        hr = skipWithin(file, padded);
        if (FAILED(hr)) {
            if (countAll)
                ++*walked;
            return hr;
        }
        budget.take(padded);
        ++*walked;
    }
    return S_OK;
}

}  // namespace riffio
}  // namespace talunk
