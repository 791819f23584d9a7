/* talunk/peakfile.h - peak files (".yqk") and peak objects.
 *
 * A peak file keeps, for every block of nBlockFrames frames of an audio
 * stream, the minimum and maximum of each channel in 8 or 16 bits, after a
 * 64-byte little-endian header.  A peak object owns one peak file, builds it
 * from an audio source, and answers range queries at any zoom.
 */
#ifndef TALUNK_PEAKFILE_H
#define TALUNK_PEAKFILE_H

#include "base.h"
#include "sampletypes.h"
#include <mmreg.h>
#include <stddef.h>

/* The header as stored at offset 0 of a peak file (packed: nSourceFrames
 * lies at offset 28). */
#pragma pack(push, 4)
typedef struct tYQPEAKFILEHEADER {
    DWORD    dwMagic;        /* "YQPK" */
    DWORD    dwVersion;      /* 1; readers accept values below 2 */
    DWORD    cbHeader;       /* offset of the first block, at least 64 */
    DWORD    dwSourceTime;   /* DOS date and time of the source when written; 0 while building */
    DWORD    nBitsPerValue;  /* 8 or 16 */
    DWORD    nChannels;      /* channels of the source */
    DWORD    nBlockFrames;   /* frames per block */
    LONGLONG nSourceFrames;  /* frames described by the blocks; 0 while building */
    BYTE     reserved[28];
} tYQPEAKFILEHEADER;
#pragma pack(pop)

#define YQPEAK_MAGIC 0x4B505159u /* "YQPK" read as a little-endian DWORD */

#ifdef __cplusplus
static_assert(sizeof(tYQPEAKFILEHEADER) == 64, "peak file header is 64 bytes");
static_assert(offsetof(tYQPEAKFILEHEADER, nSourceFrames) == 28, "nSourceFrames at offset 28");

#include <unknwn.h>

/* Audio source of a peak object.  Slot 0 destroys (argument 1 frees). */
class CAudioPeakSource {
public:
    virtual void STDMETHODCALLTYPE Destroy(int freeObject) = 0;
    /* S_OK, or 0x8004E007 when the source cannot be read. */
    virtual HRESULT STDMETHODCALLTYPE Open() = 0;
    /* S_OK with *got frames (0 at or after the end), 0x800A0026 at an early end, or a failure with *got 0. */
    virtual HRESULT STDMETHODCALLTYPE Read(LONGLONG position, int hint, void* buffer, int frames, int* got) = 0;
    /* S_OK. */
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    /* The source's format. */
    virtual const WAVEFORMATEX* STDMETHODCALLTYPE GetFormat() = 0;
    /* The stream number, or -1. */
    virtual int STDMETHODCALLTYPE GetStreamIndex() = 0;
    /* Length in frames. */
    virtual LONGLONG STDMETHODCALLTYPE GetLength() = 0;
    /* Copies the media name (cut and terminated): S_OK, or 1 for a memory source. */
    virtual HRESULT STDMETHODCALLTYPE GetName(char* buffer, int size) = 0;
};

/* Progress of a build.  Results are nonzero to go on; slot 0 is never called by the kernel. */
class IAudioPeakProgress {
public:
    virtual void STDMETHODCALLTYPE Destroy(int freeObject) = 0;
    virtual int STDMETHODCALLTYPE Begin(const char* sourceName, int range, int zero) = 0;
    virtual int STDMETHODCALLTYPE Step(LONGLONG done) = 0;
    virtual int STDMETHODCALLTYPE End(HRESULT result) = 0;
};

/* {36AB925F-079A-11D2-8F84-0000B4529B0E} */
static const IID IID_IAudioPeak = {0x36AB925F, 0x079A, 0x11D2, {0x8F, 0x84, 0x00, 0x00, 0xB4, 0x52, 0x9B, 0x0E}};

/* The peak object. */
class IAudioPeak : public IUnknown {
public:
    /* 1 when the header matches the source, else 0. */
    virtual int STDMETHODCALLTYPE IsValid() = 0;
    /* The peak file name: S_OK, or E_FAIL without a source, for a memory instance or without a free temporary name. */
    virtual HRESULT STDMETHODCALLTYPE GetFileName(char* buffer, int size) = 0;
    /* Builds when stale (negative flags: always); flags bit 0: 16-bit values. */
    virtual HRESULT STDMETHODCALLTYPE Build(int flags, IAudioPeakProgress* progress) = 0;
    /* Replaces the peaks of frames start.. with samples in the source's format. */
    virtual HRESULT STDMETHODCALLTYPE UpdatePeaks(const void* samples, LONGLONG start, int frames) = 0;
    /* Cuts or extends the peak file to a new source length. */
    virtual HRESULT STDMETHODCALLTYPE SetLength(LONGLONG frames) = 0;
    /* Writes the update window back; flags bit 0 also empties it. */
    virtual HRESULT STDMETHODCALLTYPE Flush(int flags) = 0;
    /* The source (no reference added). */
    virtual HRESULT STDMETHODCALLTYPE GetSource(CAudioPeakSource** out) = 0;
    /* Zero-fills size bytes and copies the first min(size, 64) header bytes. */
    virtual HRESULT STDMETHODCALLTYPE GetHeader(void* buffer, unsigned size) = 0;
    /* FALSE closes the kept peak file and its view. */
    virtual HRESULT STDMETHODCALLTYPE SetKeepOpen(BOOL keep) = 0;
    /* Peaks of all channels / one channel as 8-bit or 16-bit (minimum, maximum)
     * pairs; a negative count gives the outputs in reverse order.  S_OK, 1 when
     * the peak file describes no length, or a failure. */
    virtual HRESULT STDMETHODCALLTYPE GetPeaks8(LONGLONG start, LONGLONG length, signed char* out, int count,
                                                int* produced) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChannelPeaks8(LONGLONG start, LONGLONG length, int channel,
                                                       signed char* out, int count, int* produced) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPeaks16(LONGLONG start, LONGLONG length, short* out, int count,
                                                 int* produced) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChannelPeaks16(LONGLONG start, LONGLONG length, int channel,
                                                        short* out, int count, int* produced) = 0;
};
#else
typedef struct CAudioPeakSource CAudioPeakSource;
typedef struct IAudioPeak IAudioPeak;
#endif

/* Creation flags. */
#define YQPEAK_READONLY  0x1 /* never opens the peak file for writing */
#define YQPEAK_TEMPORARY 0x2 /* keeps the peak file in the temporary folder */

/* Creates a peak object on a file (null source: one of its own on mediaPath):
 * S_OK when a valid peak file exists, 1 when it must be built, or a failure. */
YQEXPORT HRESULT YQAPI YqAudioPeak_CreateInstance(IAudioPeak** out, CAudioPeakSource* source,
                                                  const char* mediaPath, const char* tempFolder,
                                                  int blockFrames, int memoryLevelFrames, DWORD flags);
/* Creates a peak object whose peaks live in memory (null source: one on the
 * caller's samples, which must outlive the object): S_OK, 1, or a failure. */
YQEXPORT HRESULT YQAPI YqAudioPeak_CreateMemoryInstance(IAudioPeak** out, CAudioPeakSource* source,
                                                        const WAVEFORMATEX* format, const void* samples,
                                                        LONGLONG frames, int blockFrames, DWORD flags);
/* Fills the running (minimum, maximum) array of channels channels: 0. */
YQEXPORT HRESULT YQAPI YqAudioPeak_InitMinMaxArray(YQSAMPLETYPE type, int channels, void* minmax);
/* Scans frames until a peak completes: TRUE when a peak was written, FALSE when the frames ran out. */
YQEXPORT BOOL YQAPI YqAudioPeak_CalcMinMax(YQSAMPLETYPE type, signed char* out8, short* out16, int outIndex,
                                           int step, const void** data, int* frames, int* phase,
                                           int channels, int channel, void* minmax);

#endif
