// fileiostate.h - state of the library shared by its concepts, and the
// small helpers every filter uses (internal).
#pragma once
#include "yqfileio.h"
#include <string.h>

namespace yqfileio {

// The library's module, settings and language instance.  Settings and
// language are open while the filter list is built.
HMODULE libraryModule();
HYQMETRIC settings();
HYQLANG language();

// Number of filters in the list.
LONG filterCount();
// The filter at the cookie, or null outside the list.
IYqFileFilter* filterAt(LONG cookie);
// The built-in filter at the cookie, or null (a plug-in's or outside the list).
class CYqFileFilter;
CYqFileFilter* builtInFilterAt(LONG cookie);
// The cookie of the DirectShow AVI filter, -1 when it is not listed.
LONG directShowAviCookie();

// Copies the text of the library's string id into buffer (always terminated).
void loadText(UINT id, LPSTR buffer, int size);
// Copies text into buffer, cut to size - 1 characters and terminated.
void copyText(LPSTR buffer, int size, LPCSTR text);

// Adds one line to the error details of the calling thread: the library's
// text id as the format, with the path and a number as its arguments.
void addErrorDetail(HRESULT hr, UINT textId, LPCSTR path, int number = 0);

// Opens a file to write from its start, as CREATE_ALWAYS does, but makes
// a file that does not exist yet instead of truncating it: a file cut to
// nothing and written again is flushed to disk whole when it closes on
// some file systems, which stalls the end of every long write.
HANDLE createFileFromStart(LPCSTR path, DWORD access, DWORD share, DWORD flags);

// Zero-filled movable global memory, locked for its whole life.
void* allocBlock(SIZE_T size);
void freeBlock(void* block);
// A new block holding a copy of size bytes (null on failure or size 0).
void* copyBlock(const void* source, SIZE_T size);

// Empties a combo box whose items carry blocks, releasing each block.
inline void emptyCombo(HWND box, void (*release)(void*))
{
    LRESULT n = SendMessageA(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        LRESULT data = SendMessageA(box, CB_GETITEMDATA, i, 0);
        if (data && data != CB_ERR)
            release((void*)data);
    }
    SendMessageA(box, CB_RESETCONTENT, 0, 0);
}

// Size of a WAVEFORMATEX block: 16 for PCM and float, 18 + extra otherwise.
inline DWORD waveFormatSize(const WAVEFORMATEX* wfx)
{
    if (wfx->wFormatTag == WAVE_FORMAT_PCM || wfx->wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
        return 16;
    return 18u + wfx->cbSize;
}

// Size of a BITMAPINFOHEADER block with its colour table or masks: the
// masks take 12 bytes; up to 8 bits a colour count of 0 means 2^bits; the
// table never has more than 256 entries.
DWORD bitmapFormatSize(const BITMAPINFOHEADER* bih);

// Type detection on a handle (detection.cpp).  Opens path itself when file
// is null or INVALID_HANDLE_VALUE; the handle is closed by the destructor.
class DetectionFile {
public:
    DetectionFile(HANDLE file, LPCSTR path);
    ~DetectionFile();
    HRESULT result() const { return hr_; }
    HANDLE handle() const { return h_; }
    // Hands the handle it opened over to the caller (null when it opened none).
    HANDLE take();
    // Closes the handle it opened now.
    void close();
private:
    HANDLE h_;
    bool own_;
    HRESULT hr_;
};
// 0x8004E033 for a refused RIFF form, else S_OK.
HRESULT sniffRiffForm(HANDLE file);
// The cookie the extension suggests, or -1.
LONG guessFilterByExtension(LPCSTR path);
// The first filter that sniffs the file, the guessed one first; 0x8004E016.
HRESULT detectFilter(HANDLE file, LPCSTR path, LONG* cookie);

// Creates a file through the given filter as YqCreateFile does through the
// filter of the record's cookie (fileapi.cpp).
HRESULT createFileWithFilter(IYqFileFilter* filter, LONG cookie, HYQFILE* out, LPCSTR path, YQCREATEINFO* info);

// Adds the default audio or video extension block to a filled record
// without one (records.cpp).
HRESULT addDefaultExtension(YQSTREAMINFO* info);

}  // namespace yqfileio
