// templatestore.h - render template records, their stream form and the
// store of user templates in the registry and in ".yqt" files (internal).
//
// Threads: the template operations run on the thread of the dialog that
// calls them; the registry path is read and set without a lock, as the
// program sets it once at start-up if at all.
#pragma once
#include "fileiostate.h"
#include "yqfileio/templates.h"

namespace yqfileio {

// The 32-bit sizes of the template stream, written as these numbers.
const DWORD kTemplateHeaderBytes = 18;   // the stored format header
const DWORD kTemplateParamsBytes = 32;   // the audio extension block
const DWORD kTemplateTextUnits = 260;    // UTF-16 units of a name or description
// The most bytes a stored template may take (file or value).
const DWORD kTemplateMaxBytes = 1u << 20;

// A new record: zero-filled, cbSize 548, version 0x00010000, an audio part
// whose params block is zero but for its size word 32.  Null on failure.
YQRENDERTEMPLATE* newTemplateRecord();
// Frees the record with its audio part, format copy and extra block.
void freeTemplateRecord(YQRENDERTEMPLATE* record);
// Frees the audio part's format copy and extra block, keeping the part.
void clearTemplateAudio(YQTEMPLATEAUDIO* audio);
// A C-heap copy of a format by the template size rule (at least 18 bytes
// are allocated, so that cbSize can always be read).
WAVEFORMATEX* copyTemplateFormat(const WAVEFORMATEX* format);
// The copying rule of the template interface: sizes, version, index and
// texts; the audio part deep-copied when both records have one.
HRESULT copyTemplateRecord(YQRENDERTEMPLATE* destination, const YQRENDERTEMPLATE* source);

// The template stream: written field by field in its 32-bit layout, read
// into a fresh record with every length bounded by what the stream holds.
HRESULT writeTemplateStream(IStream* stream, const YQRENDERTEMPLATE* record);
HRESULT readTemplateStream(IStream* stream, YQRENDERTEMPLATE* record);
// The stream up to the video flag, for formats whose templates follow it
// with a video part; and the stream's primitives (little-endian words,
// bytes that must all be read or written, the bytes left to read).
HRESULT writeTemplateAudioStream(IStream* stream, const YQRENDERTEMPLATE* record);
HRESULT readTemplateAudioStream(IStream* stream, YQRENDERTEMPLATE* record);
HRESULT writeTemplateWord(IStream* stream, DWORD value);
HRESULT writeTemplateBytes(IStream* stream, const void* data, ULONG bytes);
HRESULT readTemplateWord(IStream* stream, DWORD* value);
HRESULT readTemplateBytes(IStream* stream, void* data, ULONG bytes);
ULONGLONG templateBytesLeft(IStream* stream);

// The store of one format's user templates (key and folder named by the
// format's template class id).
class TemplateStore {
public:
    explicit TemplateStore(REFCLSID classId) : classId_(classId) {}
    // The number of stored templates (creating the key when missing).
    HRESULT count(LONG* count) const;
    // The name of stored template n (buffer of 260 characters).
    HRESULT name(LONG n, LPSTR buffer, DWORD size) const;
    // Stores the stream's bytes under the template's name: a REG_BINARY
    // value up to 1024 bytes, else a ".yqt" file named by a REG_SZ value.
    HRESULT store(LPCSTR name, IStream* stream) const;
    // A memory stream over the stored bytes of the named template.
    HRESULT open(LPCSTR name, IStream** stream) const;
    // Deletes the named template's value and its file; S_OK when none.
    HRESULT remove(LPCSTR name) const;
    // The format's folder: the save folder (chosen and stored first when
    // none is set) followed by the class id in braces.
    HRESULT folder(LPSTR buffer, DWORD size) const;
    // TRUE when path names a ".yqt" file directly inside the format's folder.
    bool ownsFile(LPCSTR path) const;

private:
    HRESULT key(bool create, HKEY* out) const;
    // The folder; with choose, a missing save folder is chosen and stored.
    HRESULT folderPath(LPSTR buffer, DWORD size, bool choose) const;
    CLSID classId_;
};

// The file name a template's name is stored under: characters file names
// can't hold become "_", trailing dots and spaces are cut, device names
// get a leading "_", and the length is capped; FALSE for a name that is
// empty or all dots and spaces.
BOOL templateFileName(LPCSTR name, LPSTR out, int size);

}  // namespace yqfileio
