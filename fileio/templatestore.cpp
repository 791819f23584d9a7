// templatestore.cpp - render template records, the template stream and the
// store of user templates (registry values under HKCU and ".yqt" files).
#include "templatestore.h"
#include <stdlib.h>

namespace yqfileio {
namespace {

// Saves, lists, loads and deletes render templates, and converts records to and from a
// little-endian binary stream. A store works in the registry key formed from g_regPath and its
// class id, where a value's name is the template's name. Small templates lie in the value itself
// as binary data; larger ones go to a file in the store's folder, and the value then holds that
// file's path. Writers fill a stream for TemplateStore::store, and TemplateStore::open hands back
// a memory stream that the readers parse in the same field order. The exported functions at the
// end change or report the registry path and the save folder that the stores share.
char g_regPath[MAX_PATH] = "Software\\File Filters\\Templates\\";

// This value sits in the g_regPath key itself, not in a class id subkey, so TemplateStore::count
// and TemplateStore::name don't see it as a template.
const char kDefLocation[] = "DefLocation";
const char kExtension[] = ".yqt";
// The longest file name part a template name becomes.
const int kMaxFileName = 200;

// A stream may report success after taking fewer bytes than asked, so the count is checked too and
// a short write becomes STG_E_MEDIUMFULL.
HRESULT writeBytes(IStream* s, const void* data, ULONG bytes)
{
    ULONG put = 0;
    HRESULT hr = s->Write(data, bytes, &put);
    if (FAILED(hr))
        return hr;
    return put == bytes ? S_OK : STG_E_MEDIUMFULL;
}

// The bytes go out lowest first whatever the layout in memory: 0x12345678 is written as 78 56 34
// 12, which readWord puts together again.
HRESULT writeWord(IStream* s, DWORD value)
{
    BYTE b[4] = {(BYTE)value, (BYTE)(value >> 8), (BYTE)(value >> 16), (BYTE)(value >> 24)};
    return writeBytes(s, b, 4);
}

// Read can succeed at the end of a stream with fewer bytes than requested. Treating that as
// YQ_E_READ lets callers assume a full buffer whenever the result is a success.
HRESULT readBytes(IStream* s, void* data, ULONG bytes)
{
    ULONG got = 0;
    HRESULT hr = s->Read(data, bytes, &got);
    if (FAILED(hr))
        return hr;
    return got == bytes ? S_OK : YQ_E_READ;
}

HRESULT readWord(IStream* s, DWORD* value)
{
    BYTE b[4];
    HRESULT hr = readBytes(s, b, 4);
    *value = (DWORD)b[0] | ((DWORD)b[1] << 8) | ((DWORD)b[2] << 16) | ((DWORD)b[3] << 24);
    return hr;
}

// Bytes left between the stream's position and its end.
ULONGLONG remaining(IStream* s)
{
    // Two seeks find the position and the end, and a third restores the position, so the caller
    // can go on reading where it was. A failed seek yields 0, which makes the length checks in
    // readTemplateAudioStream refuse any block that isn't empty.
    LARGE_INTEGER zero{};
    ULARGE_INTEGER here{}, end{};
    if (FAILED(s->Seek(zero, STREAM_SEEK_CUR, &here)) || FAILED(s->Seek(zero, STREAM_SEEK_END, &end)))
        return 0;
    LARGE_INTEGER back;
    back.QuadPart = (LONGLONG)here.QuadPart;
    s->Seek(back, STREAM_SEEK_SET, nullptr);
    return end.QuadPart > here.QuadPart ? end.QuadPart - here.QuadPart : 0;
}

HRESULT writeText(IStream* s, const char* text)
{
    // The field always has the same length, kTemplateTextUnits wide characters, with zeros after
    // the text. An empty text makes the conversion fail because its length is 0, and the zeroed
    // array is then already the right result.
    WCHAR units[kTemplateTextUnits] = {};
    MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, (int)strnlen(text, kTemplateTextUnits - 1), units,
                        kTemplateTextUnits - 1);
    units[kTemplateTextUnits - 1] = 0;
    return writeBytes(s, units, sizeof(units));
}

HRESULT readText(IStream* s, char* text)
{
    WCHAR units[kTemplateTextUnits];
    HRESULT hr = readBytes(s, units, sizeof(units));
    if (FAILED(hr))
        return hr;
    // The stream need not hold a terminator, so one is forced before the conversion, which with
    // length -1 runs until it meets a zero. The caller's text must have room for
    // kTemplateTextUnits bytes, since all of them are cleared.
    units[kTemplateTextUnits - 1] = 0;
    memset(text, 0, kTemplateTextUnits);
    WideCharToMultiByte(CP_ACP, 0, units, -1, text, kTemplateTextUnits - 1, nullptr, nullptr);
    text[kTemplateTextUnits - 1] = 0;
    return S_OK;
}

IStream* memoryStream(const void* data, DWORD bytes)
{
    // The data is copied, so the caller keeps ownership of its buffer. At least one byte is
    // allocated because a movable block of size 0 has no memory behind it.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes ? bytes : 1);
    if (!h)
        return nullptr;
    if (bytes) {
        void* p = GlobalLock(h);
        memcpy(p, data, bytes);
        GlobalUnlock(h);
    }
    IStream* s = nullptr;
    // TRUE makes the stream free the block on its last release. Until the stream exists the block
    // still belongs to this function, hence the GlobalFree on failure.
    if (FAILED(CreateStreamOnHGlobal(h, TRUE, &s))) {
        GlobalFree(h);
        return nullptr;
    }
    // The allocator may round the block up, and a new stream takes its size from the block.
    // Setting the exact size keeps the padding out of what remaining() and later readers see as
    // data.
    ULARGE_INTEGER size;
    size.QuadPart = bytes;
    s->SetSize(size);
    return s;
}

// The text form is 38 characters with braces and hyphens, plus the terminator, so out must hold 40
// bytes.
void formatClassId(REFCLSID id, char* out)
{
    WCHAR wide[40];
    StringFromGUID2(id, wide, 40);
    WideCharToMultiByte(CP_ACP, 0, wide, -1, out, 40, nullptr, nullptr);
}

// Tells whether Windows would take the name for a device even with an extension: "COM1.old" has
// the stem "COM1" and matches, as does "con", since case is ignored.
bool isDeviceName(const char* name)
{
    // The part before the first dot is what the system compares.
    char stem[8] = {};
    int n = 0;
    while (name[n] && name[n] != '.' && n < 7) {
        stem[n] = name[n];
        ++n;
    }
    // The stem was cut at seven characters, the length of the longest device names in the list. A
    // longer first part such as "CONSOLES" can't be a device and must not be compared in its
    // shortened form.
    if (name[n] && name[n] != '.')
        return false;
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* d : kDevices)
        if (!lstrcmpiA(stem, d))
            return true;
    if (n == 4 && (!_strnicmp(stem, "COM", 3) || !_strnicmp(stem, "LPT", 3)) && stem[3] >= '0' && stem[3] <= '9')
        return true;
    return false;
}

}  // namespace

// --- records --------------------------------------------------------------

WAVEFORMATEX* copyTemplateFormat(const WAVEFORMATEX* format)
{
    if (!format)
        return nullptr;
    const DWORD size = waveFormatSize(format);
    // A plain PCM header can be shorter than WAVEFORMATEX because it lacks cbSize. The block is
    // never smaller than the whole structure and starts zeroed, so reading cbSize from the copy
    // stays in bounds and gives 0.
    WAVEFORMATEX* copy = (WAVEFORMATEX*)calloc(1, size < sizeof(WAVEFORMATEX) ? sizeof(WAVEFORMATEX) : size);
    if (copy)
        memcpy(copy, format, size);
    return copy;
}

// Both blocks are allocated before either is checked, and free accepts null, so one branch covers
// each failure. Zeroed memory leaves the format and extra pointers null, as clearTemplateAudio
// expects. Release the result with freeTemplateRecord.
YQRENDERTEMPLATE* newTemplateRecord()
{
    YQRENDERTEMPLATE* r = (YQRENDERTEMPLATE*)calloc(1, sizeof(YQRENDERTEMPLATE));
    YQTEMPLATEAUDIO* a = (YQTEMPLATEAUDIO*)calloc(1, sizeof(YQTEMPLATEAUDIO));
    if (!r || !a) {
        free(r);
        free(a);
        return nullptr;
    }
    r->cbSize = YQTEMPLATE_SIZE;
    r->dwVersion = YQTEMPLATE_VERSION;
    a->params.size = sizeof(YQAUDIOEXTENSION);
    r->audio = a;
    return r;
}

// Releases what the audio part owns but not the part itself. The format comes from the C heap and
// the extra block from GlobalAlloc, so each needs its own free call. Resetting the pointers and
// the size makes a second call harmless and lets the part be filled again.
void clearTemplateAudio(YQTEMPLATEAUDIO* audio)
{
    if (!audio)
        return;
    free(audio->format);
    audio->format = nullptr;
    if (audio->extra)
        GlobalFree(audio->extra);
    audio->extra = nullptr;
    audio->extraSize = 0;
}

void freeTemplateRecord(YQRENDERTEMPLATE* record)
{
    if (!record)
        return;
    clearTemplateAudio(record->audio);
    free(record->audio);
    free(record);
}

// Makes a deep copy into an existing record. If either side has no audio part, just the version,
// index and texts are copied and the result is still S_OK.
HRESULT copyTemplateRecord(YQRENDERTEMPLATE* d, const YQRENDERTEMPLATE* s)
{
    if (!d || !s)
        return E_INVALIDARG;
    // Without this test a copy onto itself would go on to free and replace the record's own blocks
    // for nothing.
    if (d == s)
        return S_OK;
    d->cbSize = YQTEMPLATE_SIZE;
    d->dwVersion = s->dwVersion;
    d->index = s->index;
    memcpy(d->name, s->name, sizeof(d->name));
    memcpy(d->description, s->description, sizeof(d->description));
    d->name[sizeof(d->name) - 1] = 0;
    d->description[sizeof(d->description) - 1] = 0;
    if (!d->audio || !s->audio)
        return S_OK;
    YQTEMPLATEAUDIO* da = d->audio;
    const YQTEMPLATEAUDIO* sa = s->audio;
    memcpy(da->formatHeader, sa->formatHeader, sizeof(da->formatHeader));
    da->outputs = sa->outputs;
    // Both new blocks are made before the old ones are released. When memory runs out, the
    // destination keeps its old format, params and extra data, though its texts, header and
    // outputs have already been replaced.
    WAVEFORMATEX* format = nullptr;
    if (sa->format && !(format = copyTemplateFormat(sa->format)))
        return E_OUTOFMEMORY;
    HGLOBAL extra = nullptr;
    if (sa->extra && sa->extraSize) {
        extra = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sa->extraSize);
        if (!extra) {
            free(format);
            return E_OUTOFMEMORY;
        }
        memcpy(GlobalLock(extra), GlobalLock(sa->extra), sa->extraSize);
        GlobalUnlock(extra);
        GlobalUnlock(sa->extra);
    }
    clearTemplateAudio(da);
    da->format = format;
    da->params = sa->params;
    da->extra = extra;
    // The size follows the block, so a source with a size but no block gives 0 here and the two
    // fields never disagree.
    da->extraSize = extra ? sa->extraSize : 0;
    return S_OK;
}

// --- the stream -------------------------------------------------------------

HRESULT writeTemplateAudioStream(IStream* s, const YQRENDERTEMPLATE* r)
{
    HRESULT hr = writeWord(s, YQTEMPLATE_SIZE);
    if (SUCCEEDED(hr))
        hr = writeWord(s, r->dwVersion);
    if (SUCCEEDED(hr))
        hr = writeText(s, r->name);
    if (SUCCEEDED(hr))
        hr = writeText(s, r->description);
    const YQTEMPLATEAUDIO* a = r->audio;
    if (SUCCEEDED(hr))
        hr = writeWord(s, a ? 1 : 0);
    if (SUCCEEDED(hr) && a) {
        hr = writeBytes(s, a->formatHeader, kTemplateHeaderBytes);
        if (SUCCEEDED(hr))
            hr = writeWord(s, a->outputs);
        const DWORD n = a->format ? waveFormatSize(a->format) : 0;
        if (SUCCEEDED(hr))
            hr = writeWord(s, n);
        if (SUCCEEDED(hr) && n)
            hr = writeBytes(s, a->format, n);
        if (SUCCEEDED(hr))
            hr = writeBytes(s, &a->params, kTemplateParamsBytes);
        // The length is taken as 0 when there is no block, so the word written matches the bytes
        // that follow it.
        const DWORD m = a->extra ? a->extraSize : 0;
        if (SUCCEEDED(hr))
            hr = writeWord(s, m);
        if (SUCCEEDED(hr) && m) {
            hr = writeBytes(s, GlobalLock(a->extra), m);
            GlobalUnlock(a->extra);
        }
    }
    return hr;
}

// Adds the video flag after the audio part. It is a zero word, which readTemplateStream consumes.
HRESULT writeTemplateStream(IStream* s, const YQRENDERTEMPLATE* r)
{
    HRESULT hr = writeTemplateAudioStream(s, r);
    // Audio templates carry no video part.
    return SUCCEEDED(hr) ? writeWord(s, 0) : hr;
}

// These wrappers give code outside this unit the helpers of the unnamed namespace, with the same
// byte order and short-transfer checks.
HRESULT writeTemplateWord(IStream* s, DWORD value) { return writeWord(s, value); }
HRESULT writeTemplateBytes(IStream* s, const void* data, ULONG bytes) { return writeBytes(s, data, bytes); }
HRESULT readTemplateWord(IStream* s, DWORD* value) { return readWord(s, value); }
HRESULT readTemplateBytes(IStream* s, void* data, ULONG bytes) { return readBytes(s, data, bytes); }
ULONGLONG templateBytesLeft(IStream* s) { return remaining(s); }

// Fills a record that already has an audio part, such as one from newTemplateRecord. A failure can
// leave it partly filled, but its pointers are then either null or owned, so freeTemplateRecord
// can still release it.
HRESULT readTemplateAudioStream(IStream* s, YQRENDERTEMPLATE* r)
{
    DWORD size = 0, version = 0;
    HRESULT hr = readWord(s, &size);
    if (SUCCEEDED(hr))
        hr = readWord(s, &version);
    if (FAILED(hr))
        return hr;
    // The version is checked before the record is touched, so a stream of another version leaves
    // it unchanged.
    if (version != YQTEMPLATE_VERSION)
        return YQ_E_UNSUPPORTED;
    r->cbSize = YQTEMPLATE_SIZE;  // the stored size word is not trusted
    r->dwVersion = version;
    hr = readText(s, r->name);
    if (SUCCEEDED(hr))
        hr = readText(s, r->description);
    DWORD hasAudio = 0;
    if (SUCCEEDED(hr))
        hr = readWord(s, &hasAudio);
    if (FAILED(hr))
        return hr;
    if (hasAudio) {
        YQTEMPLATEAUDIO* a = r->audio;
        if (!a)
            return E_UNEXPECTED;
        // Old blocks go first. A failure further on then finds null pointers instead of data from
        // the previous template beside the new header.
        clearTemplateAudio(a);
        memset(a->formatHeader, 0, sizeof(a->formatHeader));
        hr = readBytes(s, a->formatHeader, kTemplateHeaderBytes);
        DWORD n = 0;
        if (SUCCEEDED(hr))
            hr = readWord(s, &a->outputs);
        if (SUCCEEDED(hr))
            hr = readWord(s, &n);
        if (FAILED(hr))
            return hr;
        // The full format: at least a PCM header, no more than the stream
        // holds, and as long as its own size rule says.
        if (n < 16 || n > remaining(s))
            return E_UNEXPECTED;
        // With n = 16 the block is still a full WAVEFORMATEX of 18 bytes, and the two bytes not
        // read stay zero.
        WAVEFORMATEX* format = (WAVEFORMATEX*)calloc(1, n < sizeof(WAVEFORMATEX) ? sizeof(WAVEFORMATEX) : n);
        if (!format)
            return E_OUTOFMEMORY;
        hr = readBytes(s, format, n);
        // The format states its own length through its fields. If that exceeds the n bytes read,
        // later code that relies on waveFormatSize would run past the block.
        if (SUCCEEDED(hr) && waveFormatSize(format) > n)
            hr = E_UNEXPECTED;
        if (FAILED(hr)) {
            free(format);
            return hr;
        }
        // For n = 17 one byte of cbSize came from the stream, so the field is cleared to state
        // that no extra bytes follow.
        if (n < sizeof(WAVEFORMATEX))
            format->cbSize = 0;
        a->format = format;
        hr = readBytes(s, &a->params, kTemplateParamsBytes);
        DWORD m = 0;
        if (SUCCEEDED(hr))
            hr = readWord(s, &m);
        if (FAILED(hr))
            return hr;
        // Checking against the bytes left comes before the allocation, so a damaged length can't
        // ask for a huge block.
        if (m > remaining(s))
            return E_UNEXPECTED;
        if (m) {
            HGLOBAL extra = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, m);
            if (!extra)
                return E_OUTOFMEMORY;
            hr = readBytes(s, GlobalLock(extra), m);
            GlobalUnlock(extra);
            if (FAILED(hr)) {
                GlobalFree(extra);
                return hr;
            }
            // The block is attached to the record after a complete read; before that, the error
            // path frees it here.
            a->extra = extra;
            a->extraSize = m;
        }
    }
    return S_OK;
}

// The flag's value is ignored, but it must be present: a stream that ends right after the audio
// part fails with YQ_E_READ.
HRESULT readTemplateStream(IStream* s, YQRENDERTEMPLATE* r)
{
    HRESULT hr = readTemplateAudioStream(s, r);
    if (FAILED(hr))
        return hr;
    // The video flag: audio templates end here whatever follows.
    DWORD hasVideo = 0;
    return readWord(s, &hasVideo);
}

// --- the store ---------------------------------------------------------------

BOOL templateFileName(LPCSTR name, LPSTR out, int size)
{
    if (!name || !out || size < 2)
        return FALSE;
    char text[MAX_PATH];
    // lstrcpynA counts the terminator, so kMaxFileName + 1 keeps up to 200 characters.
    lstrcpynA(text, name, kMaxFileName + 1);
    YqValidateFileName(text, TRUE);
    // Control characters are no part of a file name either.
    for (char* p = text; *p; ++p)
        if ((unsigned char)*p < 32)
            *p = '_';
    // Windows drops trailing dots and spaces from file names, so they are removed here to keep the
    // name equal to the one on disk.
    int n = lstrlenA(text);
    while (n > 0 && (text[n - 1] == '.' || text[n - 1] == ' '))
        text[--n] = 0;
    if (n == 0)
        return FALSE;
    // "CON" becomes "_CON". The copy limit counts the terminator, so at most 199 characters follow
    // the underscore and the total stays within 200.
    if (isDeviceName(text)) {
        char prefixed[MAX_PATH] = "_";
        lstrcpynA(prefixed + 1, text, kMaxFileName);
        lstrcpynA(text, prefixed, sizeof(text));
    }
    lstrcpynA(out, text, size);
    return TRUE;
}

// The class id is appended directly, so g_regPath has to end in a backslash for the id to become a
// subkey. The buffer has room for 259 characters of path, 38 of id and the terminator. A failure
// of either registry call is reported as YQ_E_NOTFOUND. The caller closes the key.
HRESULT TemplateStore::key(bool create, HKEY* out) const
{
    char path[MAX_PATH + 40], id[40];
    formatClassId(classId_, id);
    lstrcpynA(path, g_regPath, MAX_PATH);
    lstrcatA(path, id);
    LONG rc = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, out,
                                       nullptr)
                     : RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ | KEY_WRITE, out);
    return rc == ERROR_SUCCESS ? S_OK : YQ_E_NOTFOUND;
}

HRESULT TemplateStore::count(LONG* count) const
{
    *count = 0;
    HKEY k;
    // The key is created if absent, so a store that was never used reports 0 templates and not an
    // error.
    HRESULT hr = key(true, &k);
    if (FAILED(hr))
        return hr;
    DWORD values = 0;
    RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(k);
    *count = (LONG)values;
    return S_OK;
}

// n counts from 0 in the registry's enumeration order, which can change when templates are added
// or deleted. A negative n, an index past the end and a buffer too small for the name all give
// YQ_E_NOTFOUND.
HRESULT TemplateStore::name(LONG n, LPSTR buffer, DWORD size) const
{
    if (buffer && size)
        buffer[0] = 0;
    HKEY k;
    HRESULT hr = key(false, &k);
    if (FAILED(hr))
        return hr;
    DWORD length = size;
    LONG rc = n < 0 ? ERROR_NO_MORE_ITEMS
                    : RegEnumValueA(k, (DWORD)n, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS ? S_OK : YQ_E_NOTFOUND;
}

HRESULT TemplateStore::folder(LPSTR buffer, DWORD size) const
{
    return folderPath(buffer, size, true);
}

// Builds the save path plus class id, with no trailing backslash. With choose set, a missing save
// path is replaced by a default that is created and stored, so later calls find it; without it the
// call reports YQ_E_NOTFOUND and changes nothing.
HRESULT TemplateStore::folderPath(LPSTR buffer, DWORD size, bool choose) const
{
    char base[1024];
    if (YqTemplate_GetDefaultSavePath(base, sizeof(base)) != S_OK || !base[0]) {
        if (!choose)
            return YQ_E_NOTFOUND;
        char exe[MAX_PATH];
        // The 16 covers the 15 characters of "File Templates\" and the terminator, and the strict
        // comparison leaves one more for a slash: 243 + 1 + 15 + 1 = 260.
        if (YqGetModulePath(nullptr, exe, sizeof(exe)) > 0 && lstrlenA(exe) + 16 < (int)sizeof(exe)) {
            YqAddSlashToPathName(exe, sizeof(exe));
            lstrcatA(exe, "File Templates\\");
            lstrcpynA(base, exe, sizeof(base));
        } else {
            lstrcpyA(base, "C:\\Program Files\\File Filter Templates\\");
        }
        YqCreateDirectory(base, nullptr);
        YqTemplate_SetDefaultSavePath(base);
    }
    YqAddSlashToPathName(base, sizeof(base));
    char id[40];
    formatClassId(classId_, id);
    if ((DWORD)(lstrlenA(base) + lstrlenA(id) + 1) > size)
        return YQ_E_BADNAME;
    lstrcpyA(buffer, base);
    lstrcatA(buffer, id);
    return S_OK;
}

// Decides whether a path read from the registry may be opened or deleted. Both paths are made
// absolute first, so "..", "." and relative forms are resolved before the comparison.
bool TemplateStore::ownsFile(LPCSTR path) const
{
    char mine[1024], full[1024];
    LPSTR namePart = nullptr;
    // Checking a path never chooses a folder: without one nothing is owned.
    if (!path || FAILED(folderPath(mine, sizeof(mine), false)) ||
        !GetFullPathNameA(path, sizeof(full), full, &namePart) || !namePart)
        return false;
    char own[1024];
    if (!GetFullPathNameA(mine, sizeof(own), own, nullptr))
        return false;
    const int n = lstrlenA(own);
    // Directly inside the folder, named *.yqt, nothing after the name.
    if (namePart - full != n + 1 || full[n] != '\\' || CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, full, n,
                                                                       own, n) != CSTR_EQUAL)
        return false;
    LPCSTR ext = YqGetFileNameExtensionPtr(namePart);
    // A bare ".yqt" is refused, and so is a colon, which in a file name would introduce an NTFS
    // stream.
    return ext && !lstrcmpiA(ext, kExtension) && ext != namePart && !strchr(namePart, ':');
}

// Takes a stream made on global memory, as GetHGlobalFromStream requires, and leaves it positioned
// at its end. S_FALSE means that the registry value couldn't be written, so callers must compare
// with S_OK to notice it.
HRESULT TemplateStore::store(LPCSTR templateName, IStream* stream) const
{
    if (!templateName || !templateName[0])
        return E_INVALIDARG;
    char fileName[MAX_PATH];
    if (!templateFileName(templateName, fileName, sizeof(fileName)))
        return E_INVALIDARG;
    HKEY k;
    HRESULT hr = key(true, &k);
    if (FAILED(hr))
        return hr;
    STATSTG st = {};
    LARGE_INTEGER zero{};
    ULARGE_INTEGER end{};
    hr = stream->Seek(zero, STREAM_SEEK_END, &end);
    if (SUCCEEDED(hr) && end.QuadPart > kTemplateMaxBytes)
        hr = E_UNEXPECTED;
    HGLOBAL mem = nullptr;
    // The handle still belongs to the stream, so it is locked and unlocked but not freed. The
    // block may be larger than the data, which is why the length comes from the seek.
    if (SUCCEEDED(hr))
        hr = GetHGlobalFromStream(stream, &mem);
    if (FAILED(hr)) {
        RegCloseKey(k);
        return hr;
    }
    (void)st;
    const DWORD bytes = (DWORD)end.QuadPart;
    const BYTE* data = (const BYTE*)GlobalLock(mem);
    // 1024 bytes still fit in the value itself; from 1025 on the data goes to a file and the value
    // holds its path.
    if (bytes <= 1024) {
        hr = RegSetValueExA(k, templateName, 0, REG_BINARY, data, bytes) == ERROR_SUCCESS ? S_OK : S_FALSE;
    } else {
        char path[1024];
        // Holding back MAX_PATH bytes leaves room for the backslash, the file name, the extension
        // and the terminator appended below.
        hr = folder(path, sizeof(path) - MAX_PATH);
        if (SUCCEEDED(hr)) {
            YqCreateDirectory(path, nullptr);
            char temp[MAX_PATH];
            lstrcatA(path, "\\");
            lstrcatA(path, fileName);
            lstrcatA(path, kExtension);
            // Written beside its place and moved over it, so that a failed
            // write leaves the stored template as it was.
            char dir[1024];
            // The count includes the terminator, so dir keeps everything up to and including the
            // last backslash. A temporary file in the same folder is on the same volume, so the
            // move can be a rename.
            lstrcpynA(dir, path, (int)(YqGetFileNamePtr(path) - path) + 1);
            HANDLE f = INVALID_HANDLE_VALUE;
            if (GetTempFileNameA(dir, "yqt", 0, temp))
                f = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (f == INVALID_HANDLE_VALUE) {
                hr = YQ_E_CANTCREATE;
            } else {
                DWORD put = 0;
                const bool written = WriteFile(f, data, bytes, &put, nullptr) && put == bytes;
                CloseHandle(f);
                if (!written || !MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                    DeleteFileA(temp);
                    hr = YQ_E_WRITE;
                } else {
                    // The value is set after the move has succeeded, so a new entry never names a
                    // file that is yet to be written.
                    hr = RegSetValueExA(k, templateName, 0, REG_SZ, (const BYTE*)path, lstrlenA(path) + 1) ==
                                 ERROR_SUCCESS
                             ? S_OK
                             : S_FALSE;
                }
            }
        }
    }
    GlobalUnlock(mem);
    RegCloseKey(k);
    return hr;
}

// On success the caller owns the returned stream, which is a copy independent of the registry and
// the file. On failure *out is null.
HRESULT TemplateStore::open(LPCSTR templateName, IStream** out) const
{
    *out = nullptr;
    if (!templateName)
        return E_INVALIDARG;
    HKEY k;
    HRESULT hr = key(false, &k);
    if (FAILED(hr))
        return hr;
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueExA(k, templateName, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS || size == 0 || size > kTemplateMaxBytes) {
        RegCloseKey(k);
        return E_UNEXPECTED;
    }
    // The extra zero byte ends a REG_SZ value that was stored without its terminator.
    BYTE* value = (BYTE*)calloc(1, size + 1);
    if (!value) {
        RegCloseKey(k);
        return E_OUTOFMEMORY;
    }
    // size still holds the buffer's capacity, so a value that has grown since the first query
    // fails here and doesn't overrun the buffer.
    rc = RegQueryValueExA(k, templateName, nullptr, &type, value, &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS) {
        free(value);
        return E_UNEXPECTED;
    }
    if (type == REG_BINARY) {
        *out = memoryStream(value, size);
        hr = *out ? S_OK : E_OUTOFMEMORY;
    } else if (type == REG_SZ) {
        // Only a template file of the store's own folder is read.
        LPCSTR path = (LPCSTR)value;
        HANDLE f = ownsFile(path) ? CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                                  : INVALID_HANDLE_VALUE;
        if (f == INVALID_HANDLE_VALUE) {
            hr = YQ_E_CANTOPEN;
        } else {
            LARGE_INTEGER length{};
            GetFileSizeEx(f, &length);
            BYTE* bytes = length.QuadPart > 0 && length.QuadPart <= kTemplateMaxBytes
                              ? (BYTE*)malloc((size_t)length.QuadPart)
                              : nullptr;
            // The success path assigns nothing to hr, which still holds S_OK from key().
            DWORD got = 0;
            if (!bytes)
                hr = length.QuadPart > 0 && length.QuadPart <= kTemplateMaxBytes ? E_OUTOFMEMORY : YQ_E_UNSUPPORTED;
            else if (!ReadFile(f, bytes, (DWORD)length.QuadPart, &got, nullptr) || got != length.QuadPart)
                hr = YQ_E_READ;
            else if (!(*out = memoryStream(bytes, got)))
                hr = E_OUTOFMEMORY;
            free(bytes);
            CloseHandle(f);
        }
    } else {
        hr = YQ_E_UNSUPPORTED;  // a value of another type holds no template
    }
    free(value);
    return hr;
}

// Deleting a template that isn't stored counts as success. The file is deleted first, while the
// value that names it can still be read.
HRESULT TemplateStore::remove(LPCSTR templateName) const
{
    if (!templateName)
        return E_INVALIDARG;
    HKEY k;
    HRESULT hr = key(false, &k);
    if (FAILED(hr))
        return S_OK;  // nothing stored at all
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(k, templateName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        RegCloseKey(k);
        return S_OK;
    }
    if (type == REG_SZ && size > 0 && size <= 4096) {
        // A path that ownsFile refuses leaves its file alone, and the registry value is still
        // removed.
        char* path = (char*)calloc(1, size + 1);
        if (path && RegQueryValueExA(k, templateName, nullptr, &type, (BYTE*)path, &size) == ERROR_SUCCESS &&
            ownsFile(path))
            DeleteFileA(path);
        free(path);
    }
    hr = RegDeleteValueA(k, templateName) == ERROR_SUCCESS ? S_OK : YQ_E_NOTFOUND;
    RegCloseKey(k);
    return hr;
}

}  // namespace yqfileio

using namespace yqfileio;

// maxLength counts the terminator, so 10 keeps nine characters; 0 or less leaves the path as it
// was and still returns S_OK. The path is shared by the stores of the process, so a change
// redirects their next calls.
YQEXPORT HRESULT YQAPI YqTemplate_SetDefaultRegPath(LPCSTR path, int maxLength, DWORD)
{
    if (!path)
        return E_INVALIDARG;
    int n = maxLength < (int)sizeof(g_regPath) ? maxLength : (int)sizeof(g_regPath);
    if (n > 0)
        lstrcpynA(g_regPath, path, n);
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqTemplate_GetDefaultRegPath(LPSTR buffer, int size)
{
    if (!buffer)
        return E_INVALIDARG;
    if (size > 0)
        lstrcpynA(buffer, g_regPath, size);
    return S_OK;
}

// The REG_EXPAND_SZ type allows environment variables in the path, and
// YqTemplate_GetDefaultSavePath accepts no other type. A registry failure gives S_FALSE, which
// SUCCEEDED would let through.
YQEXPORT HRESULT YQAPI YqTemplate_SetDefaultSavePath(LPCSTR path)
{
    if (!path)
        return E_POINTER;
    HKEY k;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, g_regPath, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        return S_FALSE;
    LONG rc = RegSetValueExA(k, kDefLocation, 0, REG_EXPAND_SZ, (const BYTE*)path, lstrlenA(path) + 1);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS ? S_OK : S_FALSE;
}

YQEXPORT HRESULT YQAPI YqTemplate_GetDefaultSavePath(LPSTR buffer, int size)
{
    if (!buffer)
        return E_POINTER;
    if (size > 0)
        buffer[0] = 0;
    HKEY k;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, g_regPath, 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
        return S_FALSE;
    char raw[1024];
    // One byte is held back so that a terminator can be added even when the value fills the rest.
    DWORD type = 0, bytes = sizeof(raw) - 1;
    LONG rc = RegQueryValueExA(k, kDefLocation, nullptr, &type, (BYTE*)raw, &bytes);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS || type != REG_EXPAND_SZ)
        return S_FALSE;
    raw[bytes < sizeof(raw) ? bytes : sizeof(raw) - 1] = 0;
    // The returned count includes the terminator, so a value above size means that the path didn't
    // fit. The buffer is then emptied so that no partial path is used.
    DWORD need = ExpandEnvironmentStringsA(raw, buffer, size > 0 ? (DWORD)size : 0);
    if (need == 0 || need > (DWORD)size) {
        if (size > 0)
            buffer[0] = 0;
        return S_FALSE;
    }
    return S_OK;
}
