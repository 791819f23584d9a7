/* yqfileio/filefilter.h - the file filter interface: one object per file
 * format, 48 operations in this slot order.  Plug-ins built elsewhere
 * implement the same operations in the same order.
 */
#ifndef YQFILEIO_FILEFILTER_H
#define YQFILEIO_FILEFILTER_H

#include "records.h"
#include "talunk/list.h"

/* {39380700-D6A7-11D0-AA4C-00AA00CE4179} */
YQ_DEFINE_GUID(IID_IYqFileFilter, 0x39380700, 0xD6A7, 0x11D0, 0xAA, 0x4C, 0x00, 0xAA, 0x00, 0xCE, 0x41, 0x79);
/* {7CD4759C-896C-11D2-89FB-00C04F8EF356}: a filter's embedded format page. */
YQ_DEFINE_GUID(IID_IYqFileFormatPage, 0x7CD4759C, 0x896C, 0x11D2, 0x89, 0xFB, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x56);
/* {DB5E2415-D197-11D2-875E-00C04F8EF35F}: the filter operations plus the template operations. */
YQ_DEFINE_GUID(IID_IYqTemplateFilter, 0xDB5E2415, 0xD197, 0x11D2, 0x87, 0x5E, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F);

/* An open file: the library's handle block. */
typedef struct tYQFILE* HYQFILE;

/* A filter's own file and stream handles (opaque, pointer-sized). */
typedef UINT_PTR YQFILTERFILE;
typedef UINT_PTR YQFILTERSTREAM;

/* Origins of the Seek operations. */
#define YQSEEK_SET 0
#define YQSEEK_CUR 1
#define YQSEEK_END 2

/* Open mode bits the library uses. */
#define YQOPEN_INFO        0x01       /* only to describe the file */
#define YQOPEN_READWRITE   0x02       /* also for writing (marker updates) */
#define YQOPEN_UNBUFFERED  0x04       /* add an unbuffered read handle */
#define YQOPEN_OVERLAPPED  0x08       /* the unbuffered handle is also overlapped */

#ifdef __cplusplus
struct IYqFileFilter {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) = 0;   /* S_OK or E_NOINTERFACE */
    virtual ULONG   STDMETHODCALLTYPE AddRef() = 0;                                 /* the new count */
    virtual ULONG   STDMETHODCALLTYPE Release() = 0;                                /* the new count */
    virtual BOOL    STDMETHODCALLTYPE Sniff(HANDLE file, LPCSTR path) = 0;          /* non-zero when the filter reads the file */
    virtual HRESULT STDMETHODCALLTYPE GetName(LPSTR text, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDescription(LPSTR text, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFilterString(LPSTR text, int size) = 0;    /* "display|pattern|" */
    virtual HRESULT STDMETHODCALLTYPE BuildFormatList(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormatInfo(LONG index, YQFILEFORMATINFO* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttribCount(YQFILEFORMATINFO* format, YQSTREAMINFO* stream, LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttribName(YQFILEFORMATINFO* format, YQSTREAMINFO* stream, LONG index,
                                                    LPSTR text, int size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCaps(DWORD* caps) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStreamKinds(DWORD* kinds) = 0;
    virtual BOOL    STDMETHODCALLTYPE IsMoreFileInfo() = 0;
    virtual BOOL    STDMETHODCALLTYPE IsMoreStreamInfo(YQSTREAMINFO* stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFileInfo(HWND owner, YQFILEINFO* file, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStreamInfo(HWND owner, YQSTREAMINFO* stream, YQSTREAMINFO* second,
                                                    DWORD value1, DWORD value2) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUnopenedFileInfo(LPCSTR path, YQFILEINFO* file) = 0;
    virtual int     STDMETHODCALLTYPE GetStreamCountFromPath(LPCSTR path) = 0;      /* stream count */
    virtual LONG    STDMETHODCALLTYPE GetStreamKind(HYQFILE file, LONG index) = 0;  /* 1, 2, 4, 8; other: none */
    virtual DWORD   STDMETHODCALLTYPE GetFileExtra(LPCSTR path, void** block) = 0;  /* block size, 0 = none */
    virtual HRESULT STDMETHODCALLTYPE GetFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSummaryInfo(YQFILTERFILE file, HYQLIST list, DWORD kinds) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSummaryInfo(YQFILTERFILE file, HYQLIST list, DWORD kinds) = 0;
    virtual HRESULT STDMETHODCALLTYPE Create(LPCSTR path, DWORD flags, YQFILTERFILE* file, void* templateData,
                                             DWORD templateSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE Open(LPCSTR path, DWORD mode, YQFILTERFILE* file) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenEx(LPCSTR path, DWORD mode, YQFILTERFILE* file, DWORD value1,
                                             DWORD value2) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close(YQFILTERFILE file) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyStreamExtra(YQSTREAMINFO* destination, const YQSTREAMINFO* source) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStreamInfo(YQFILTERSTREAM stream, YQSTREAMINFO* info, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStreamInfoFromPath(LPCSTR path, LONG index, YQSTREAMINFO* info,
                                                            DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE FreeStreamInfo(YQSTREAMINFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE FreeStreamExtra(YQSTREAMINFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddStream(YQFILTERFILE file, DWORD reserved, IStream* source,
                                                const void* sourceFormat, YQSTREAMINFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenStream(YQFILTERFILE file, LONG index, DWORD mode, YQSTREAMINFO* wanted,
                                                 YQFILTERSTREAM* stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE CloseStream(YQFILTERSTREAM stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE Seek(YQFILTERSTREAM stream, LONGLONG position, DWORD origin,
                                           LONGLONG* newPosition) = 0;  /* units: sample frames or frames */
    virtual HRESULT STDMETHODCALLTYPE SeekReport(YQFILTERSTREAM stream, LONGLONG position, DWORD origin,
                                                 LONGLONG* newPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE SeekTime(YQFILTERSTREAM stream, LONGLONG time, DWORD origin,
                                               LONGLONG* newTime) = 0;  /* 100 ns */
    virtual HRESULT STDMETHODCALLTYPE SeekBytes(YQFILTERSTREAM stream, LONGLONG offset, DWORD origin,
                                                LONGLONG* newOffset) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLength(YQFILTERSTREAM stream, LONGLONG* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDuration(YQFILTERSTREAM stream, double* seconds) = 0;
    virtual HRESULT STDMETHODCALLTYPE Read(YQFILTERSTREAM stream, void* buffer, LONG count, LONG* read) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadFrame(YQFILTERSTREAM stream, void** frame, DWORD* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRawDataInfo(YQFILTERSTREAM stream, LONGLONG* dataStart, LONGLONG* dataSize,
                                                     HANDLE* file) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveData(YQFILTERFILE file, WRITE_STATUS* status,
                                               YQWRITEPROGRESS progress) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUserValue(UINT_PTR handle, DWORD value) = 0;
    virtual void*   STDMETHODCALLTYPE Destroy(DWORD flags) = 0;                     /* bit 0 frees the object */
};

/* A filter's embedded format page for the Save dialog or a host window: a
 * plain table of five operations, handed out by the filter's
 * QueryInterface with a reference on the filter that the holder releases
 * when it is done with the page. */
struct IYqFileFormatPage {
    virtual HRESULT STDMETHODCALLTYPE Create(HWND parent, const RECT* rect) = 0;      /* shows the page there */
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;                                  /* removes the page's window */
    virtual HRESULT STDMETHODCALLTYPE GetSize(SIZE* size) = 0;                        /* the page's size in pixels */
    virtual HRESULT STDMETHODCALLTYPE SetFormat(const void* data, DWORD size) = 0;    /* keeps a copy */
    virtual HRESULT STDMETHODCALLTYPE GetFormat(void* buffer, DWORD size, DWORD* used) = 0; /* the page's settings */
};
#else
typedef struct IYqFileFilter IYqFileFilter;
typedef struct IYqFileFormatPage IYqFileFormatPage;
#endif

/* The filter at a cookie; E_INVALIDARG outside 0..count-1. */
YQEXPORT HRESULT YQAPI YqFileIO_GetFilter(IYqFileFilter** filter, LONG cookie);

#endif
