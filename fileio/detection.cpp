// detection.cpp - type detection: which filter reads a file, and the
// mapping of Win32 errors to the library's codes.
#include "fileiostate.h"

namespace yqfileio {

// A valid handle passed in is borrowed: own_ stays false and the path is not opened. Otherwise the
// path is opened for reading, and own_ turns true only once that succeeds, so a failed open leaves
// nothing to close.
DetectionFile::DetectionFile(HANDLE file, LPCSTR path) : h_(file), own_(false), hr_(S_OK)
{
    if (h_ && h_ != INVALID_HANDLE_VALUE)
        return;
    h_ = CreateFileA(path ? path : "", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h_ == INVALID_HANDLE_VALUE)
        hr_ = YqFileIO_MapWin32Error(GetLastError(), YQ_E_CANTOPEN);
    else
        own_ = true;
}

DetectionFile::~DetectionFile() { close(); }

// Hands over the handle together with the duty to close it, after which close() does nothing. Null
// means nothing was owned here, as with a borrowed handle.
HANDLE DetectionFile::take()
{
    if (!own_)
        return nullptr;
    own_ = false;
    return h_;
}

void DetectionFile::close()
{
    if (own_)
        CloseHandle(h_);
    own_ = false;
}

// CREATE_NEW goes first, so that an error other than an existing file is returned without a second
// try. An existing file of 0 bytes is kept with the handle just opened; one of 10 bytes goes on to
// CREATE_ALWAYS, which empties it.
HANDLE createFileFromStart(LPCSTR path, DWORD access, DWORD share, DWORD flags)
{
    HANDLE h = CreateFileA(path, access, share, nullptr, CREATE_NEW, flags, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
        return h;
    // An empty file (a temporary name just taken) is used as it is.
    h = CreateFileA(path, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
    LARGE_INTEGER size{};
    if (h != INVALID_HANDLE_VALUE && GetFileSizeEx(h, &size) && size.QuadPart == 0)
        return h;
    // The probing handle has to go first, or its share mode could make the next open fail.
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return CreateFileA(path, access, share, nullptr, CREATE_ALWAYS, flags, nullptr);
}

HRESULT sniffRiffForm(HANDLE file)
{
    LARGE_INTEGER zero{};
    // A borrowed handle may stand anywhere in the file.
    SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
    DWORD size = 0;
    FOURCC form = 0;
    if (riff_ReadFileID(file, &size, &form) != S_OK)
        return S_OK;  // not RIFF, or unreadable: other filters decide
    if (form == YQRIFF_FOURCC('Y', 'Q', 'X', 'X') || form == YQRIFF_FOURCC('R', 'U', 'V', 'O') ||
        form == YQRIFF_FOURCC('Y', 'Q', 'S', 'S'))
        return YQ_E_REFUSEDFORM;
    return S_OK;
}

// Refused RIFF forms end the search before a filter is asked. The extension only sets who is asked
// first; the content decides through Sniff. After that the first filter in index order to accept
// wins, so the order matters when two would accept the same file.
HRESULT detectFilter(HANDLE file, LPCSTR path, LONG* cookie)
{
    HRESULT hr = sniffRiffForm(file);
    if (FAILED(hr))
        return hr;
    LONG guess = guessFilterByExtension(path);
    IYqFileFilter* f = filterAt(guess);
    if (f && f->Sniff(file, path)) {
        *cookie = guess;
        return S_OK;
    }
    for (LONG i = 0; i < filterCount(); ++i) {
        if (i == guess)
            continue;
        if (filterAt(i)->Sniff(file, path)) {
            *cookie = i;
            return S_OK;
        }
    }
    return YQ_E_BADFILEKIND;
}

}  // namespace yqfileio

using namespace yqfileio;

YQEXPORT HRESULT YQAPI YqGetFileInfoCookie(HANDLE file, LPCSTR path, LONG* cookie)
{
    DetectionFile df(file, path);
    if (FAILED(df.result()))
        return df.result();
    LONG found = -1;
    HRESULT hr = detectFilter(df.handle(), path, &found);
    // On failure the caller's cookie keeps its old value.
    if (cookie && SUCCEEDED(hr))
        *cookie = found;
    return hr;
}

// The specific code wins over defaultCode: DetectionFile passes YQ_E_CANTOPEN, yet a missing file
// gives YQ_E_NOTFOUND, and only an error not listed here gives YQ_E_CANTOPEN.
YQEXPORT HRESULT YQAPI YqFileIO_MapWin32Error(DWORD error, HRESULT defaultCode)
{
    switch (error) {
    case 0:
        return S_OK;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return YQ_E_NOTFOUND;
    case ERROR_TOO_MANY_OPEN_FILES:
        return YQ_E_TOOMANYFILES;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NOT_READY:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRONG_DISK:
    case ERROR_NETWORK_BUSY:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_DRIVE_LOCKED:
        return YQ_E_ACCESSDENIED;
    case ERROR_NOT_ENOUGH_MEMORY:
        return E_OUTOFMEMORY;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_FILE_INVALID:
        return YQ_E_BADNAME;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return YQ_E_FILEEXISTS;
    case ERROR_DISK_FULL:
        return YQ_E_DISKFULL;
    }
    return defaultCode;
}
