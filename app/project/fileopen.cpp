// fileopen.cpp - open requests: making them, classifying a file by its
// bytes (project, media, edit list or program file; a program file is
// never loaded to find out what it is), the request lists, and the table of
// handlers that places what a list holds (the timeline registers its media
// handler, the shell submits lists through it).  UI thread.
#include <string.h>
#include "talun/fileopen.h"
#include "talun/viewservices.h"
#include "yqfileio.h"
#include "talun/projfile.h"

namespace {

bool readAt(HANDLE file, LONGLONG offset, void* buffer, DWORD size)
{
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD got = 0;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, buffer, size, &got, nullptr) &&
           got == size;
}

void rewind(HANDLE file)
{
    LARGE_INTEGER zero{};
    SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
}

// A project file: the RIFF-64 header of the project form (the project
// file's own test).
bool isProjectFile(HANDLE file)
{
    const bool project = ProjFile_IsProjectFile(file, nullptr) != FALSE;
    rewind(file);
    return project;
}

HRESULT createList(HYQLIST* list)
{
    if (*list)
        return S_OK;
    return YqList_CreateExZ(list, (LONG)sizeof(void*), 0, 0, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
}

YQOPENHANDLERS g_handlers = {};

}  // namespace

void FileOpen_GetHandlers(YQOPENHANDLERS* handlers)
{
    if (handlers)
        *handlers = g_handlers;
}

void FileOpen_SetHandlers(const YQOPENHANDLERS* handlers)
{
    if (handlers)
        g_handlers = *handlers;
    else
        memset(&g_handlers, 0, sizeof(g_handlers));
}

BOOL FileOpen_IsProgramFile(HANDLE file)
{
    BYTE header[64];
    BOOL program = FALSE;
    if (readAt(file, 0, header, sizeof(header)) && header[0] == 'M' && header[1] == 'Z') {
        DWORD offset;
        memcpy(&offset, header + 60, 4);
        BYTE pe[64];
        LARGE_INTEGER size{};
        // The header offset comes from the file: it must lie inside it.
        if (GetFileSizeEx(file, &size) && (LONGLONG)offset + (LONGLONG)sizeof(pe) <= size.QuadPart &&
            readAt(file, offset, pe, sizeof(pe)))
            program = pe[0] == 'P' && pe[1] == 'E' && pe[2] == 0 && pe[3] == 0;
    }
    rewind(file);
    return program;
}

BOOL FileOpen_LooksLikeEdl(HANDLE file)
{
    BYTE bytes[1024] = {};
    DWORD got = 0;
    rewind(file);
    const BOOL read = ReadFile(file, bytes, 1022, &got, nullptr);
    rewind(file);
    if (!read || got <= 8)
        return FALSE;
    WCHAR wide[1024];
    int chars;
    if (memchr(bytes, 0, got)) {
        chars = (int)(got / 2);
        memcpy(wide, bytes, (size_t)chars * 2);
    } else {
        chars = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes), (int)got, wide, 1024);
    }
    // The quoted ID field that opens an edit list's header line, at any
    // character position before the last eight bytes.
    const int bytesPerChar = memchr(bytes, 0, got) ? 2 : 1;
    const int last = chars - 8 / bytesPerChar;
    for (int i = 0; i + 4 <= chars && i < last; ++i)
        if (wide[i] == L'"' && wide[i + 1] == L'I' && wide[i + 2] == L'D' && wide[i + 3] == L'"')
            return TRUE;
    return FALSE;
}

HRESULT FileOpen_Classify(LPCSTR path, LONG* kind, tOPENREQUEST* request)
{
    *kind = YQOPEN_UNKNOWN;
    if (!path || !*path)
        return YQ_E_CANTOPEN;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return YQ_E_CANTOPEN;
    HRESULT hr = S_OK;
    if (isProjectFile(file)) {
        *kind = YQOPEN_PROJECT;
    } else if (FileOpen_IsProgramFile(file)) {
        CloseHandle(file);
        // The version resource is read as data: the library's code never runs.
        if (YqSelfRegister_IsSupported(path) >= 0)
            *kind = YQOPEN_PLUGIN;
        return S_OK;
    } else {
        YQFILEINFO info;
        memset(&info, 0, sizeof(info));
        const LONG hint = request && (request->fdwFlags & YQOPENF_FORMATHINT) ? request->lFileType : -1;
        hr = YqGetFileInfoEx(file, path, &info, 3, hint);
        if (FAILED(hr)) {
            if (FileOpen_LooksLikeEdl(file)) {
                *kind = YQOPEN_EDL;
                hr = S_OK;
            }
        } else {
            const DWORD kinds = info.streamKindMask & (YQSTREAM_AUDIO | YQSTREAM_VIDEO);
            *kind = kinds == (YQSTREAM_AUDIO | YQSTREAM_VIDEO) ? YQOPEN_AUDIOVIDEO
                    : kinds == YQSTREAM_VIDEO                  ? YQOPEN_VIDEO
                    : kinds == YQSTREAM_AUDIO                  ? YQOPEN_AUDIO
                                                               : YQOPEN_MEDIA;
            if (request) {
                request->lFileType = info.type.filterIndex;
                request->dwFileValue = info.type.caps;
                request->fdwStreamKinds = kinds;
                if (!(request->fdwFlags & YQOPENF_RANGE) && info.duration > 0)
                    request->llLength = info.duration;
            }
            YqFreeFileInfo(&info);
            hr = S_OK;
        }
    }
    CloseHandle(file);
    return hr;
}

HRESULT FileOpen_AddRequest(HYQLIST* list, LPCSTR path, DWORD region, DWORD startLow, LONG startHigh,
                            DWORD lengthLow, LONG lengthHigh, DWORD flags, LONG callerValue, LONG kind,
                            const void*)
{
    if (!list || !path)
        return E_POINTER;
    tOPENREQUEST request;
    memset(&request, 0, sizeof(request));
    // The file is named by its whole path from here on: the project's
    // caption, its media search and its later saves do not depend on the
    // folder the program was started in.
    if (!App_MakeWholePath(path, request.szPath, sizeof(request.szPath)))
        lstrcpynA(request.szPath, path, sizeof(request.szPath));
    path = request.szPath;
    request.lCallerValue = callerValue;
    request.fdwFlags = flags & 0xFFFF0000u;
    request.llLength = -1;
    if (kind == YQOPEN_UNCLASSIFIED) {
        LONG found = YQOPEN_UNKNOWN;
        request.hrClassify = FileOpen_Classify(path, &found, &request);
        request.eKind = found;
    } else {
        request.eKind = kind;
    }
    const LONGLONG start = (LONGLONG)(((ULONGLONG)(DWORD)startHigh << 32) | startLow);
    const LONGLONG length = (LONGLONG)(((ULONGLONG)(DWORD)lengthHigh << 32) | lengthLow);
    if (region)
        request.dwRegion = region;
    if (region || start > 0 || length >= 0) {
        request.llStart = start;
        request.llLength = length;
        request.fdwFlags |= YQOPENF_RANGE;
    }
    const bool project = request.eKind == YQOPEN_PROJECT;
    HRESULT hr = createList(list);
    if (FAILED(hr))
        return hr;
    LONG index = (*list)->count;
    if (project) {
        // At most one project, and it comes first.
        const tOPENREQUEST* first = FileOpen_GetRequest(*list, 0);
        if (first && first->eKind == YQOPEN_PROJECT)
            return S_OK;
        index = 0;
    }
    LONG at = -1;
    return YqList_AllocAndInsertItem(*list, &request, (LONG)sizeof(request), index, &at);
}

HRESULT FileOpen_AddFile(HYQLIST* list, LPCSTR path, DWORD flags, LONG callerValue, LONG kind,
                         const void* fileTypeInfo)
{
    return FileOpen_AddRequest(list, path, 0, 0, 0, 0xFFFFFFFFu, -1, flags, callerValue, kind, fileTypeInfo);
}

tOPENREQUEST* FileOpen_GetRequest(HYQLIST list, LONG index)
{
    if (!list || index < 0 || index >= list->count)
        return nullptr;
    return reinterpret_cast<tOPENREQUEST**>(list->storage)[index];
}

HRESULT FileOpen_ClassifyList(HYQLIST list, BOOL projectFirst, DWORD* kindSet)
{
    DWORD set = 0;
    bool haveDocument = false;
    for (LONG i = 0; list && i < list->count;) {
        tOPENREQUEST* r = FileOpen_GetRequest(list, i);
        if (r->eKind == YQOPEN_UNCLASSIFIED) {
            LONG kind = YQOPEN_UNKNOWN;
            r->hrClassify = FileOpen_Classify(r->szPath, &kind, r);
            r->eKind = kind;
        }
        const bool document = r->eKind == YQOPEN_PROJECT || r->eKind == YQOPEN_EDL;
        if (document && projectFirst) {
            if (haveDocument) {
                YqList_DeleteList(list, i, 1, FALSE);
                continue;
            }
            haveDocument = true;
            if (i != 0)
                YqList_MoveRange(list, i, 0, 1);
        }
        if (r->eKind == YQOPEN_UNCLASSIFIED || r->eKind == YQOPEN_UNKNOWN) {
            YqList_DeleteList(list, i, 1, FALSE);
            continue;
        }
        set |= 1u << (r->eKind - 1);
        ++i;
    }
    if (kindSet)
        *kindSet = set;
    return S_OK;
}

void FileOpen_FreeList(HYQLIST list)
{
    if (list)
        YqList_Destroy(list);
}
