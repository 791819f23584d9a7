// cutrange.h - removes a byte range from the middle of a file without ever
// leaving it half moved (internal; the unit tests drive it with files that
// fail on chosen reads and writes).
//
// The bytes from the range to the end of the file are first copied to a
// scratch file.  Only then is the original rewritten: the tail moves down,
// the file is cut, and a 32-bit little-endian size field is reduced.  When
// any of these steps fails, the copied bytes are written back and the old
// length restored, so the file is as it was.
#pragma once
#include <windows.h>
#include <memory>
#include <new>
#include "talunk/base.h"

namespace talunk {

// The few operations the removal needs, at absolute positions.
class RandomFile {
public:
    virtual ~RandomFile() = default;
    virtual HRESULT read(ULONGLONG pos, void* buffer, DWORD count) = 0;         // YQ_E_READ
    virtual HRESULT write(ULONGLONG pos, const void* buffer, DWORD count) = 0;  // YQ_E_WRITE
    virtual HRESULT truncate(ULONGLONG size) = 0;                              // YQ_E_WRITE
    virtual ULONGLONG size() = 0;
};

// Copies count bytes between absolute positions.  Stops at the first
// failure, unless bestEffort (putting bytes back), which copies every block
// it can and reports the first failure.
inline HRESULT copyBetween(RandomFile& from, ULONGLONG fromPos, RandomFile& to, ULONGLONG toPos,
                           ULONGLONG count, bool bestEffort = false)
{
    const DWORD kBlock = 65536;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[kBlock]);
    if (!block)
        return E_OUTOFMEMORY;
    HRESULT first = S_OK;
    while (count > 0 && (SUCCEEDED(first) || bestEffort)) {
        DWORD piece = count > kBlock ? kBlock : (DWORD)count;
        HRESULT hr = from.read(fromPos, block.get(), piece);
        if (SUCCEEDED(hr))
            hr = to.write(toPos, block.get(), piece);
        if (SUCCEEDED(first))
            first = hr;
        fromPos += piece;
        toPos += piece;
        count -= piece;
    }
    return first;
}

// Removes [start, start + amount) from file and subtracts amount from the
// 32-bit size field at sizeAt (which lies before start).
inline HRESULT cutRange(RandomFile& file, RandomFile& scratch, ULONGLONG start, ULONGLONG amount, ULONGLONG sizeAt)
{
    const ULONGLONG end = file.size();
    if (start > end || amount > end - start)
        return E_INVALIDARG;
    const ULONGLONG saved = end - start;
    HRESULT hr = copyBetween(file, start, scratch, 0, saved);
    if (FAILED(hr))
        return hr;  // nothing written to the file yet

    hr = copyBetween(scratch, amount, file, start, saved - amount);
    if (SUCCEEDED(hr))
        hr = file.truncate(end - amount);
    DWORD field = 0;
    if (SUCCEEDED(hr))
        hr = file.read(sizeAt, &field, sizeof(field));
    if (SUCCEEDED(hr)) {
        field -= (DWORD)amount;  // modulo 2^32, as sizes above 2 GB need
        hr = file.write(sizeAt, &field, sizeof(field));
    }
    if (FAILED(hr)) {
        copyBetween(scratch, 0, file, start, saved, true);
        file.truncate(end);
    }
    return hr;
}

}  // namespace talunk
