// basefilter.h - the base of every built-in file filter: the defaults of
// the 48 operations (internal).
#pragma once
#include "fileiostate.h"
#include "common/comobject.h"
#include "yqfileio/templates.h"
#include <new>

namespace yqfileio {

// Filters live in zero-filled global memory, as every object of the library,
// start with the list's reference, and answer only the filter id (not
// IUnknown itself).  Every built-in filter has the slots of the template
// operations after the 48 filter operations; only the filters that answer
// the template interface's id fill them.
class CYqFileFilter : public talun::ComObject<IYqTemplateFilter> {
public:
    CYqFileFilter() : talun::ComObject<IYqTemplateFilter>(1) {}
    ~CYqFileFilter() override = default;

    void setIndex(LONG index) { index_ = index; }
    LONG index() const { return index_; }

    // A filter whose files of the mode are read through a handle like the
    // one type detection reads through (read access, read sharing,
    // sequential scan) says so here, and then takes such a handle over in
    // openOnHandle instead of opening the file once more: the handle is
    // the file's from then on, and is closed with it or when the open
    // fails.  A file opened for writing as well needs its own handle.
    virtual bool opensOnDetectionHandle(DWORD /*mode*/) const { return false; }
    virtual HRESULT openOnHandle(HANDLE file, LPCSTR, DWORD, YQFILTERFILE*)
    {
        CloseHandle(file);
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE BuildFormatList(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetAttribCount(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetAttribName(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG, LPSTR text, int size) override;
    BOOL STDMETHODCALLTYPE IsMoreFileInfo() override { return TRUE; }
    BOOL STDMETHODCALLTYPE IsMoreStreamInfo(YQSTREAMINFO*) override { return FALSE; }
    HRESULT STDMETHODCALLTYPE SetFileInfo(HWND, YQFILEINFO*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStreamInfo(HWND, YQSTREAMINFO*, YQSTREAMINFO*, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUnopenedFileInfo(LPCSTR, YQFILEINFO*) override { return E_NOTIMPL; }
    int STDMETHODCALLTYPE GetStreamCountFromPath(LPCSTR) override { return 0; }
    LONG STDMETHODCALLTYPE GetStreamKind(HYQFILE, LONG) override { return E_NOTIMPL; }
    DWORD STDMETHODCALLTYPE GetFileExtra(LPCSTR, void** block) override;
    HRESULT STDMETHODCALLTYPE GetSummaryInfo(YQFILTERFILE, HYQLIST, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSummaryInfo(YQFILTERFILE, HYQLIST, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Create(LPCSTR, DWORD, YQFILTERFILE*, void*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Open(LPCSTR, DWORD, YQFILTERFILE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenEx(LPCSTR, DWORD, YQFILTERFILE*, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close(YQFILTERFILE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyStreamExtra(YQSTREAMINFO*, const YQSTREAMINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetStreamInfo(YQFILTERSTREAM, YQSTREAMINFO*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStreamInfoFromPath(LPCSTR, LONG, YQSTREAMINFO*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FreeStreamInfo(YQSTREAMINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FreeStreamExtra(YQSTREAMINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddStream(YQFILTERFILE, DWORD, IStream*, const void*, YQSTREAMINFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenStream(YQFILTERFILE, LONG, DWORD, YQSTREAMINFO*, YQFILTERSTREAM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CloseStream(YQFILTERSTREAM) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Seek(YQFILTERSTREAM, LONGLONG, DWORD, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SeekReport(YQFILTERSTREAM, LONGLONG, DWORD, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SeekTime(YQFILTERSTREAM, LONGLONG, DWORD, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SeekBytes(YQFILTERSTREAM, LONGLONG, DWORD, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLength(YQFILTERSTREAM, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDuration(YQFILTERSTREAM, double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Read(YQFILTERSTREAM, void*, LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReadFrame(YQFILTERSTREAM, void**, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRawDataInfo(YQFILTERSTREAM, LONGLONG*, LONGLONG*, HANDLE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveData(YQFILTERFILE, WRITE_STATUS*, YQWRITEPROGRESS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUserValue(UINT_PTR, DWORD) override { return E_NOTIMPL; }
    void* STDMETHODCALLTYPE Destroy(DWORD flags) override;

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFormatEntry(LONG, YQTEMPLATEFORMATENTRY**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPersistSite(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PrepareTemplates() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProjectFormat(const WAVEFORMATEX*, DWORD, const YQAUDIOEXTENSION*, const void*, DWORD,
                                               const YQVIDEOEXTENSION*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CheckTemplateFormat(const YQTEMPLATEAUDIO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTemplateCount(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBuiltInCount(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SelectTemplate(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NewTemplate(YQRENDERTEMPLATE**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FreeTemplate(YQRENDERTEMPLATE**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTemplate(YQRENDERTEMPLATE*, const YQRENDERTEMPLATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DiscardPendingTemplate() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NewPendingTemplate(YQRENDERTEMPLATE**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveCurrentTemplate() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteTemplate(LPCSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentTemplate(YQRENDERTEMPLATE**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentIndex(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTemplateName(LONG, LPSTR, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTemplateDescription(LONG, LPSTR, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EditTemplates(HWND, LONG*, DWORD, const DWORD*, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRenderParams(LONG*, void**, DWORD*, YQVIDEOEXTENSION*, WAVEFORMATEX*, LONG*,
                                              YQAUDIOEXTENSION*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateFromTemplate(HYQFILE*, LPCSTR, LONGLONG, LONGLONG, IStream**, LPCSTR*, LONG,
                                                 IStream**, LPCSTR*, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CloseTemplateFile(HYQFILE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveTemplateFile(HYQFILE, WRITE_STATUS*, YQWRITEPROGRESS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTemplateFileSummary(HYQFILE, HYQLIST, DWORD) override { return E_NOTIMPL; }

protected:
    REFIID interfaceId() const override { return IID_IYqFileFilter; }
    bool answersUnknown() const override { return false; }
    void finalRelease() override { Destroy(1); }

    // Fills the type part of a file record as the placeholder types do:
    // zeroed, filter index, texts unless flags bit 0, caps, kinds.
    HRESULT fillTypeOnlyFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags);
    // Starts a stream record: zeroed, filter index, the name "Stream #0"
    // and the kind.
    void beginStreamInfo(YQSTREAMINFO* info, DWORD kind);
    // The answers of a format of one attribute set, "Default Attributes".
    static HRESULT oneAttribCount(LONG* count);
    static HRESULT oneAttribName(LPSTR text, int size);

    LONG index_ = 0;
    LONG formatCount_ = 0;
};

// One open or created file of a filter whose files hold one audio stream.
// Derived records add what their format needs; the destructor closes the
// handle and frees the written format.
struct AudioFile {
    HANDLE file = INVALID_HANDLE_VALUE;
    LONGLONG dataStart = 0;
    LONGLONG dataSize = 0;
    LONGLONG length = 0;                 // sample frames
    HYQLIST streams = nullptr;           // AudioStream pointers
    WAVEFORMATEX* fileFormat = nullptr;  // created files: the format to write, if given
    bool created = false;
    char path[MAX_PATH] = {};            // for the error details
    virtual ~AudioFile();
};

// One open stream of such a file.  `direct` is the layout of one frame as
// it is moved: the file's frames when reading, the source's when writing.
struct AudioStream {
    LONGLONG position = 0;           // next frame
    LONGLONG bytePosition = 0;       // file position of that frame
    LONGLONG bytesWritten = 0;
    LONGLONG framesWritten = 0;
    DWORD kind = YQSTREAM_AUDIO;
    WAVEFORMATEX* input = nullptr;   // reading: the file's block; writing: the source's
    WAVEFORMATEX* output = nullptr;  // reading: what the caller gets, when it differs; writing: the file's
    WAVEFORMATEX direct = {};
    YQCOPYFUNCTION convert = nullptr;  // reading: file to caller; writing: source to file
    bool inPlace = false;            // writing: the conversion runs inside the read buffer
    bool writing = false;
    IStream* source = nullptr;       // writing: held with a reference
    AudioFile* owner = nullptr;
    virtual ~AudioStream();
};

// Writes all bytes at the file pointer: S_OK, 0x8004E009, or (when
// mapDiskFull) 0x8004E002 for a full disk.
HRESULT writeAll(HANDLE file, const void* data, DWORD bytes, bool mapDiskFull);
bool seekFile(HANDLE file, LONGLONG position);
// Reads at an absolute position without moving the file pointer, so that
// streams of one file never disturb each other; a short read is no error.
HRESULT readAt(HANDLE file, LONGLONG position, void* buffer, DWORD bytes, DWORD* got);

// A buffer of the process heap, freed with its scope.  Reads into movable
// global memory are far slower under some systems, so the sample buffers
// of reading and writing live here.
struct HeapBuffer {
    BYTE* p = nullptr;
    explicit HeapBuffer(SIZE_T bytes) : p((BYTE*)HeapAlloc(GetProcessHeap(), 0, bytes ? bytes : 1)) {}
    ~HeapBuffer() { if (p) HeapFree(GetProcessHeap(), 0, p); }
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;
};

// The operations that filters of one-audio-stream files share: file and
// stream records, closing, stream information, frame and byte seeks and
// the writing loop.  A filter supplies the format's own parts: opening,
// reading, adding a stream and the final header.
class CYqAudioFileFilter : public CYqFileFilter {
public:
    HRESULT STDMETHODCALLTYPE GetCaps(DWORD* caps) override { *caps = YQFILECAPS_OPEN | YQFILECAPS_WRITE; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetStreamKinds(DWORD* kinds) override { *kinds = YQSTREAM_AUDIO; return S_OK; }
    int STDMETHODCALLTYPE GetStreamCountFromPath(LPCSTR) override { return 1; }
    LONG STDMETHODCALLTYPE GetStreamKind(HYQFILE, LONG) override { return YQSTREAM_AUDIO; }
    HRESULT STDMETHODCALLTYPE GetFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE OpenEx(LPCSTR path, DWORD mode, YQFILTERFILE* out, DWORD, DWORD) override
    {
        return Open(path, mode, out);
    }
    HRESULT STDMETHODCALLTYPE Close(YQFILTERFILE file) override;
    HRESULT STDMETHODCALLTYPE GetStreamInfo(YQFILTERSTREAM stream, YQSTREAMINFO* info, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetStreamInfoFromPath(LPCSTR path, LONG index, YQSTREAMINFO* info, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE FreeStreamInfo(YQSTREAMINFO* info) override;
    HRESULT STDMETHODCALLTYPE CloseStream(YQFILTERSTREAM stream) override;
    HRESULT STDMETHODCALLTYPE Seek(YQFILTERSTREAM stream, LONGLONG frames, DWORD origin, LONGLONG* out) override;
    HRESULT STDMETHODCALLTYPE SeekReport(YQFILTERSTREAM stream, LONGLONG frames, DWORD origin, LONGLONG* out) override
    {
        return Seek(stream, frames, origin, out);
    }
    HRESULT STDMETHODCALLTYPE SeekBytes(YQFILTERSTREAM stream, LONGLONG bytes, DWORD origin, LONGLONG* out) override;
    HRESULT STDMETHODCALLTYPE GetLength(YQFILTERSTREAM stream, LONGLONG* length) override;
    HRESULT STDMETHODCALLTYPE GetDuration(YQFILTERSTREAM stream, double* seconds) override;
    HRESULT STDMETHODCALLTYPE SaveData(YQFILTERFILE file, WRITE_STATUS* status, YQWRITEPROGRESS progress) override;

protected:
    explicit CYqAudioFileFilter(bool mapDiskFull) : mapDiskFull_(mapDiskFull) {}

    // The file record of a new file: its stream list made and the file
    // created (read/write, not shared, always new); 0x8004E006 on failure,
    // which deletes the record.
    HRESULT createFile(AudioFile* f, LPCSTR path, YQFILTERFILE* out);
    // The header with the final counts, written after the samples and
    // their pad byte.
    virtual HRESULT writeFinalHeader(AudioFile* f, AudioStream* s) = 0;
    // The most sample bytes the format's 32-bit sizes describe.
    virtual LONGLONG maxDataBytes(const AudioStream* s) const = 0;
    // The format a stream record gets, and the block that copies it.
    virtual const WAVEFORMATEX* infoFormat(const AudioStream* s, DWORD flags) const
    {
        return (!(flags & 1) && s->output) ? s->output : s->input;
    }
    virtual WAVEFORMATEX* copyFormat(const WAVEFORMATEX* wfx) const
    {
        return (WAVEFORMATEX*)copyBlock(wfx, waveFormatSize(wfx));
    }
    // The open and stream modes of GetStreamInfoFromPath.
    virtual DWORD infoMode() const { return 0; }
    // The start of a save: the stream's counts reset, the file at the data
    // start, the source at its start; step: source frames per progress unit.
    HRESULT startSaving(AudioFile* f, AudioStream* s, WRITE_STATUS* status, LONGLONG* step);
    // Writes sample bytes after those written: 0x8004E009 when the sizes
    // would wrap; a failed write leaves nothing after the last whole one.
    HRESULT writeSamples(AudioFile* f, AudioStream* s, const void* data, DWORD bytes);

private:
    HRESULT finishWriting(AudioFile* f, AudioStream* s);
    static void removeStream(AudioFile* f, AudioStream* s);
    bool mapDiskFull_;
};

// Stream information by path through a filter's own operations: open the
// file and stream index in the mode, describe it, close both.
HRESULT streamInfoFromPath(IYqFileFilter* filter, LPCSTR path, LONG index, YQSTREAMINFO* info, DWORD flags,
                           DWORD mode);

// The built-in filters (one file each).
CYqFileFilter* createWaveFilter();
CYqFileFilter* createAiffFilter();
CYqFileFilter* createDibFilter();
CYqFileFilter* createAviFilter();
CYqFileFilter* createProjectFilter();
CYqFileFilter* createEdlFilter();

}  // namespace yqfileio
