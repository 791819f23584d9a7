/* yqfileio/datastream.h - reader objects over the streams of an open file.
 *
 * Every object answers IUnknown, IStream, IYqDataStream and its own kind's
 * interface.  Audio positions count sample frames, video positions frames,
 * MIDI and text positions bytes.
 */
#ifndef YQFILEIO_DATASTREAM_H
#define YQFILEIO_DATASTREAM_H

#include "filefilter.h"

YQ_DEFINE_GUID(IID_IYqDataStream,      0xB3041F03, 0x8FC7, 0x11D0, 0x9D, 0xD3, 0x00, 0xAA, 0x00, 0x6B, 0xA2, 0xBA);
YQ_DEFINE_GUID(IID_IYqAudioDataStream, 0xB3041F04, 0x8FC7, 0x11D0, 0x9D, 0xD3, 0x00, 0xAA, 0x00, 0x6B, 0xA2, 0xBA);
YQ_DEFINE_GUID(IID_IYqVideoDataStream, 0xB3041F05, 0x8FC7, 0x11D0, 0x9D, 0xD3, 0x00, 0xAA, 0x00, 0x6B, 0xA2, 0xBA);
YQ_DEFINE_GUID(IID_IYqMidiDataStream,  0xB3041F06, 0x8FC7, 0x11D0, 0x9D, 0xD3, 0x00, 0xAA, 0x00, 0x6B, 0xA2, 0xBA);
YQ_DEFINE_GUID(IID_IYqTextDataStream,  0xB3041F07, 0x8FC7, 0x11D0, 0x9D, 0xD3, 0x00, 0xAA, 0x00, 0x6B, 0xA2, 0xBA);

/* Result code of reads at or past the end of the data. */
#define YQ_E_ENDOFDATA ((HRESULT)0x800A0026L)

#ifdef __cplusplus
struct IYqDataStream : public IStream {
    /* IStream::Read answers E_INVALIDARG: bytes are read through the kind's own operations. */
    virtual HRESULT STDMETHODCALLTYPE SeekStream(LONGLONG position, DWORD origin, LONGLONG* newPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStreamInfo(YQSTREAMINFO* info, DWORD flags) = 0; /* with a default extension */
    virtual HRESULT STDMETHODCALLTYPE FreeStreamInfo(YQSTREAMINFO* info) = 0;             /* as YqFreeStreamInfo */
};

struct IYqAudioDataStream : public IYqDataStream {
    virtual void    STDMETHODCALLTYPE ReservedDestroy() = 0;                          /* the object's own; never called */
    virtual HRESULT STDMETHODCALLTYPE GetLength(LONGLONG* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryLength(LONGLONG* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX** format, YQAUDIOEXTENSION** extension) = 0; /* the object keeps them */
    virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, LONG frames, LONG* read) = 0;  /* YQ_E_ENDOFDATA when nothing */
    virtual HRESULT STDMETHODCALLTYPE ReadAt(LONGLONG position, void* buffer, LONG frames, LONG* read) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadBuffer(void** data, LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRawDataInfo(LONGLONG* dataStart, LONGLONG* dataSize, HANDLE* file) = 0;
    virtual HRESULT STDMETHODCALLTYPE SeekTime(LONGLONG time, DWORD origin, LONGLONG* newTime) = 0;  /* 100 ns */
};

struct IYqVideoDataStream : public IYqDataStream {
    virtual void    STDMETHODCALLTYPE ReservedDestroy() = 0;                          /* the object's own; never called */
    virtual HRESULT STDMETHODCALLTYPE GetLength(LONGLONG* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormatSize(DWORD* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImageSize(DWORD* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormat(BITMAPINFOHEADER** format, YQVIDEOEXTENSION** extension) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadFrame(void** frame, DWORD* value, DWORD flags) = 0;  /* flags bit 0: keep the frame lock */
    virtual HRESULT STDMETHODCALLTYPE ReadFrameAt(LONGLONG frame, void** bits, DWORD* value, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockFrame(DWORD flag) = 0;
    virtual HRESULT STDMETHODCALLTYPE SeekTime(LONGLONG time, DWORD origin, LONGLONG* newTime) = 0;
};

struct IYqMidiDataStream : public IYqDataStream {};
struct IYqTextDataStream : public IYqDataStream {};
#else
typedef struct IYqDataStream IYqDataStream;
#endif

/* Makes the reader of stream index of the open file; 0x8004E007 when it has no readable kind. */
YQEXPORT HRESULT YQAPI YqGetStream(IYqDataStream** stream, HYQFILE file, LONG index, DWORD mode,
                                   YQSTREAMINFO* wanted);

#endif
