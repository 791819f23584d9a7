// fileapi.cpp - the flat file functions: a path or a cookie becomes an open
// HYQFILE; files and streams are described in the library's records; new
// files are created and written.  Each call picks one filter of the list
// and dispatches onto its operations.
#include "basefilter.h"
#include "readahead.h"

using namespace yqfileio;

namespace {

// A file created over an existing one is written under a temporary name in
// the same folder and replaces the old file only when it is closed after a
// save that did not fail: a cancelled or failed save leaves the previous
// file as it was.  The state sits behind the handle's record.
struct SaveState {
    char tempPath[MAX_PATH];   // empty when the file is written in place
    bool saveFailed;
};

SaveState* saveState(tYQFILE* h) { return reinterpret_cast<SaveState*>(h + 1); }

bool fileExists(LPCSTR path)
{
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A new, unique file in the folder of path (so that the final rename never
// crosses volumes).
bool makeTempBeside(LPCSTR path, char* temp)
{
    char folder[MAX_PATH];
    lstrcpynA(folder, path, sizeof(folder));
    char* slash = strrchr(folder, '\\');
    char* fwd = strrchr(folder, '/');
    if (fwd && (!slash || fwd > slash))
        slash = fwd;
    if (slash)
        slash[1] = 0;
    else
        lstrcpyA(folder, ".");
    return GetTempFileNameA(folder, "yqs", 0, temp) != 0;
}

tYQFILE* allocHandle(IYqFileFilter* filter, LONG cookie)
{
    tYQFILE* h = (tYQFILE*)allocBlock(sizeof(tYQFILE) + sizeof(SaveState));
    if (h) {
        h->filter = filter;
        h->cookie = cookie;
    }
    return h;
}

// Opens the file through the filter at the cookie.  After type detection
// (detected), a built-in filter that reads the file through a handle like
// detection's takes that one over, so that the file is opened once; any
// other filter opens it after detection's handle is closed, since that
// handle shares no writing.
HRESULT openWith(HYQFILE* out, LPCSTR path, DWORD mode, LONG cookie, DetectionFile* detected = nullptr)
{
    IYqFileFilter* f = filterAt(cookie);
    if (!f)
        return E_INVALIDARG;
    CYqFileFilter* own = detected ? builtInFilterAt(cookie) : nullptr;
    const bool onHandle = own && own->opensOnDetectionHandle(mode) && detected->handle() != INVALID_HANDLE_VALUE;
    if (detected && !onHandle)
        detected->close();
    tYQFILE* h = allocHandle(f, cookie);
    if (!h)
        return E_OUTOFMEMORY;
    HRESULT hr = onHandle ? own->openOnHandle(detected->take(), path, mode, &h->file) : f->Open(path, mode, &h->file);
    if (FAILED(hr)) {
        freeBlock(h);
        return hr;
    }
    *out = h;
    return hr;
}

// Fills a file record with a chosen filter; on failure the record is the
// fallback that names the filter and what it can say about the file.
HRESULT fillFileInfo(IYqFileFilter* f, LONG cookie, LPCSTR path, YQFILEINFO* info, DWORD flags)
{
    info->duration = -1;
    YQFILTERFILE file = 0;
    HRESULT hr = f->Open(path, YQOPEN_INFO, &file);
    if (SUCCEEDED(hr)) {
        hr = f->GetFileInfo(file, info, flags);
        if (SUCCEEDED(hr)) {
            info->duration = -1;
            if (info->streams)
                for (LONG i = 0; i < info->streamCount; ++i)
                    if (info->streams[i].length > info->duration)
                        info->duration = info->streams[i].length;
            if (flags & YQFILEINFO_SCALARS)
                YqFreeFileInfo(info);
        }
        f->Close(file);
        if (SUCCEEDED(hr))
            return hr;
    }
    YqFreeFileInfo(info);
    memset(info, 0, sizeof(*info));
    info->type.filterIndex = cookie;
    YqFileIO_FillFileTypeInfo(cookie, &info->type);
    info->duration = -1;
    f->GetUnopenedFileInfo(path, info);
    info->streamCount = f->GetStreamCountFromPath(path);
    info->extraSize = f->GetFileExtra(path, &info->extra);
    return hr;
}

// Tries one filter's description of stream index of the file at path.
HRESULT streamInfoFromPath(LONG cookie, LPCSTR path, LONG index, YQSTREAMINFO* info, DWORD flags)
{
    IYqFileFilter* f = filterAt(cookie);
    memset(info, 0, sizeof(*info));
    HRESULT hr = f->GetStreamInfoFromPath(path, index, info, flags);
    if (SUCCEEDED(hr)) {
        info->filterIndex = cookie;
        HRESULT ext = addDefaultExtension(info);
        if (FAILED(ext))
            return ext;
    }
    return hr;
}

// Writes the summary side text file of a created file: its path followed
// by ".txt" (the path cut to 255 characters when the two would not fit in
// 259), holding the handle's lists that exist.  The text is written under a
// temporary name beside it and replaces an older side file only when every
// section was written; a side file that cannot be made is skipped, since
// the data file is already written.
void writeSideText(tYQFILE* h)
{
    char path[MAX_PATH];
    size_t n = strnlen(h->path, sizeof(h->path) - 1);
    if (n + 4 >= MAX_PATH)
        n = 255;
    memcpy(path, h->path, n);
    memcpy(path + n, ".txt", 5);
    char temp[MAX_PATH];
    if (!makeTempBeside(path, temp))
        return;
    HANDLE f = CreateFileA(temp, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        DeleteFileA(temp);
        return;
    }
    const struct { HYQLIST list; DWORD kind; } sections[] = {
        {h->markers, YQSUMMARY_MARKERS},
        {h->regions, YQSUMMARY_REGIONS},
        {h->commands, YQSUMMARY_COMMANDS},
        {h->infoTexts, YQSUMMARY_TEXTS},
    };
    bool written = true;
    for (const auto& s : sections)
        if (s.list && YqSaveSummaryToFile(f, s.list, s.kind, h->sideTextWide != 0) == YQ_E_WRITE)
            written = false;
    CloseHandle(f);
    if (!written || !MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        DeleteFileA(temp);
}

}  // namespace

YQEXPORT HRESULT YQAPI YqOpenFile(HYQFILE* file, LPCSTR path, DWORD mode)
{
    if (!file)
        return E_POINTER;
    *file = nullptr;
    DetectionFile detected(nullptr, path);
    if (FAILED(detected.result()))
        return detected.result();
    LONG cookie = -1;
    HRESULT hr = detectFilter(detected.handle(), path, &cookie);
    if (FAILED(hr))
        return hr;
    return openWith(file, path, mode, cookie, &detected);
}

YQEXPORT HRESULT YQAPI YqOpenFileWithCookie(HYQFILE* file, LPCSTR path, DWORD mode, LONG cookie)
{
    if (!file)
        return E_POINTER;
    return openWith(file, path, mode, cookie);
}

YQEXPORT HRESULT YQAPI YqOpenFileEx(HYQFILE* file, LPCSTR path, DWORD mode, const YQFILETYPEINFO* type)
{
    if (!file || !type)
        return E_POINTER;
    return openWith(file, path, mode, type->filterIndex);
}

YQEXPORT HRESULT YQAPI YqCloseFile(HYQFILE file)
{
    if (!file)
        return E_INVALIDARG;
    HRESULT hr = file->filter->Close(file->file);
    SaveState* st = saveState(file);
    if (st->tempPath[0]) {
        if (SUCCEEDED(hr) && !st->saveFailed) {
            if (!MoveFileExA(st->tempPath, file->path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                DeleteFileA(st->tempPath);
                hr = YQ_E_WRITE;
            }
        } else {
            DeleteFileA(st->tempPath);
        }
    }
    freeBlock(file);
    return hr;
}

YQEXPORT HRESULT YQAPI YqGetFileInfo(LPCSTR path, YQFILEINFO* info, DWORD flags)
{
    if (!info)
        return E_UNEXPECTED;
    memset(info, 0, sizeof(*info));
    return YqGetFileInfoEx(INVALID_HANDLE_VALUE, path, info, flags, -1);
}

YQEXPORT HRESULT YQAPI YqGetFileInfoEx(HANDLE file, LPCSTR path, YQFILEINFO* info, DWORD flags, LONG cookie)
{
    if (!info)
        return E_UNEXPECTED;
    memset(info, 0, sizeof(*info));
    if (IYqFileFilter* f = filterAt(cookie))
        return fillFileInfo(f, cookie, path, info, flags);
    LONG found = -1;
    {
        DetectionFile df(file, path);
        if (FAILED(df.result()))
            return df.result();
        HRESULT hr = detectFilter(df.handle(), path, &found);
        if (FAILED(hr))
            return hr;
    }
    fillFileInfo(filterAt(found), found, path, info, flags);
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqGetFileInfoWithCookie(LONG cookie, LPCSTR path, YQFILEINFO* info, DWORD flags)
{
    if (!info)
        return E_UNEXPECTED;
    IYqFileFilter* f = filterAt(cookie);
    if (!f)
        return E_INVALIDARG;
    memset(info, 0, sizeof(*info));
    return fillFileInfo(f, cookie, path, info, flags);
}

YQEXPORT HRESULT YQAPI YqGetOpenFileInfo(HYQFILE file, YQFILEINFO* info)
{
    if (!file || !info)
        return E_INVALIDARG;
    HRESULT hr = file->filter->GetFileInfo(file->file, info, 0);
    if (FAILED(hr)) {
        memset(info, 0, sizeof(*info));
        info->type.filterIndex = file->cookie;
    }
    return hr;
}

YQEXPORT HRESULT YQAPI YqGetStreamInfo(HYQFILE file, LONG index, YQSTREAMINFO* info, DWORD flags)
{
    if (!info)
        return E_INVALIDARG;
    memset(info, 0, sizeof(*info));
    if (!file)
        return E_INVALIDARG;
    YQFILTERSTREAM stream = 0;
    HRESULT hr = file->filter->OpenStream(file->file, index, 1, nullptr, &stream);
    if (FAILED(hr))
        return hr;
    hr = file->filter->GetStreamInfo(stream, info, flags);
    if (SUCCEEDED(hr)) {
        HRESULT ext = addDefaultExtension(info);
        if (FAILED(ext))
            hr = ext;
    }
    file->filter->CloseStream(stream);
    return hr;
}

YQEXPORT HRESULT YQAPI YqGetStreamInfoByPath(LPCSTR path, LONG index, YQSTREAMINFO* info, DWORD flags)
{
    return YqGetStreamInfoEx(INVALID_HANDLE_VALUE, path, index, info, flags);
}

YQEXPORT HRESULT YQAPI YqGetStreamInfoEx(HANDLE file, LPCSTR path, LONG index, YQSTREAMINFO* info, DWORD flags)
{
    if (!info)
        return E_INVALIDARG;
    memset(info, 0, sizeof(*info));
    DetectionFile df(file, path);
    if (FAILED(df.result()))
        return df.result();
    HRESULT hr = sniffRiffForm(df.handle());
    if (FAILED(hr))
        return hr;
    LONG guess = guessFilterByExtension(path);
    IYqFileFilter* g = filterAt(guess);
    hr = E_FAIL;
    if (g && g->Sniff(df.handle(), path)) {
        hr = streamInfoFromPath(guess, path, index, info, flags);
        if (SUCCEEDED(hr))
            return hr;
    }
    for (LONG i = 0; i < filterCount(); ++i) {
        if (i == guess || !filterAt(i)->Sniff(df.handle(), path))
            continue;
        hr = streamInfoFromPath(i, path, index, info, flags);
        if (SUCCEEDED(hr))
            return hr;
    }
    return hr;
}

namespace yqfileio {

HRESULT createFileWithFilter(IYqFileFilter* f, LONG cookie, HYQFILE* out, LPCSTR path, YQCREATEINFO* info)
{
    if (!out || !info || !path || !f)
        return E_INVALIDARG;
    tYQFILE* h = allocHandle(f, cookie);
    if (!h)
        return E_OUTOFMEMORY;
    h->sideText = info->sideText;
    h->sideTextWide = info->sideTextWide;
    lstrcpynA(h->path, path, sizeof(h->path));
    SaveState* st = saveState(h);
    LPCSTR writePath = path;
    if (fileExists(path)) {
        if (!makeTempBeside(path, st->tempPath)) {
            freeBlock(h);
            return YQ_E_CANTCREATE;
        }
        writePath = st->tempPath;
    }
    HRESULT hr = f->Create(writePath, info->createFlags, &h->file, info->templateData, info->templateSize);
    if (FAILED(hr)) {
        if (st->tempPath[0])
            DeleteFileA(st->tempPath);
        freeBlock(h);
        return hr;
    }
    DWORD kinds = 0;
    f->GetStreamKinds(&kinds);
    for (LONG i = 0; i < info->streamCount; ++i) {
        YQSTREAMINFO* s = info->streams ? info->streams[i] : nullptr;
        if (!s || (kinds && !(s->kind & kinds)))
            continue;
        if (s->filterIndex != h->cookie)
            YqFreeStreamExtraInfo(s);
        IStream* source = info->sources ? info->sources[i] : nullptr;
        const void* sourceFormat = info->sourceFormats ? info->sourceFormats[i] : nullptr;
        if (info->createFlags & YQCREATE_READAHEAD) {
            // The filter reads through a worker that fetches the next
            // blocks ahead; it keeps its own reference to the wrapper.
            IStream* ahead = nullptr;
            hr = createReadAheadStream(source, &ahead);
            if (SUCCEEDED(hr)) {
                hr = f->AddStream(h->file, 0, ahead, sourceFormat, s);
                ahead->Release();
            }
        } else {
            hr = f->AddStream(h->file, 0, source, sourceFormat, s);
        }
        if (FAILED(hr)) {
            f->Close(h->file);
            if (st->tempPath[0])
                DeleteFileA(st->tempPath);
            freeBlock(h);
            *out = nullptr;
            return hr;
        }
    }
    *out = h;
    return hr;
}

}  // namespace yqfileio

YQEXPORT HRESULT YQAPI YqCreateFile(HYQFILE* out, LPCSTR path, YQCREATEINFO* info)
{
    if (!out || !info || !path)
        return E_INVALIDARG;
    IYqFileFilter* f = filterAt(info->type.filterIndex);
    if (!f)
        return E_INVALIDARG;
    return createFileWithFilter(f, info->type.filterIndex, out, path, info);
}

YQEXPORT HRESULT YQAPI YqSaveData(HYQFILE file, WRITE_STATUS* status, YQWRITEPROGRESS progress)
{
    if (!file)
        return E_INVALIDARG;
    HRESULT hr = file->filter->SaveData(file->file, status, progress);
    if (FAILED(hr))
        saveState(file)->saveFailed = true;
    else if (file->sideText)
        writeSideText(file);
    return hr;
}

YQEXPORT HRESULT YQAPI YqGetSummaryInfo(HYQFILE file, HYQLIST list, DWORD kinds)
{
    if (!file)
        return E_INVALIDARG;
    return file->filter->GetSummaryInfo(file->file, list, kinds);
}

YQEXPORT HRESULT YQAPI YqSetSummaryInfo(HYQFILE file, HYQLIST list, DWORD kinds)
{
    if (!file || file->sideText)
        return E_INVALIDARG;
    return file->filter->SetSummaryInfo(file->file, list, kinds);
}

YQEXPORT HRESULT YQAPI YqSetFileInfo(HWND owner, YQFILEINFO* info, DWORD flags)
{
    IYqFileFilter* f = info ? filterAt(info->type.filterIndex) : nullptr;
    if (!f)
        return E_INVALIDARG;
    return f->SetFileInfo(owner, info, flags);
}

YQEXPORT HRESULT YQAPI YqSetStreamInfo(HWND owner, YQFILEINFO* info, YQSTREAMINFO* stream, YQSTREAMINFO* second,
                                       DWORD flags, DWORD secondFlags)
{
    IYqFileFilter* f = info ? filterAt(info->type.filterIndex) : nullptr;
    if (!f)
        return E_INVALIDARG;
    return f->SetStreamInfo(owner, stream, second, flags, secondFlags);
}

YQEXPORT BOOL YQAPI YqIsMoreFileInfo(YQFILEINFO* info)
{
    IYqFileFilter* f = info ? filterAt(info->type.filterIndex) : nullptr;
    return f ? f->IsMoreFileInfo() : FALSE;
}

YQEXPORT BOOL YQAPI YqIsMoreStreamInfo(YQFILEINFO* info, YQSTREAMINFO* stream)
{
    IYqFileFilter* f = info ? filterAt(info->type.filterIndex) : nullptr;
    return f ? f->IsMoreStreamInfo(stream) : FALSE;
}
