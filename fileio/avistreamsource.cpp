// avistreamsource.cpp - stream sources that hand the program's raw PCM
// audio and uncompressed DIB frames to AVISaveV, which compresses,
// interleaves and writes them.  Each reads straight from its data source
// into the buffer AVISaveV gives it.
#include "avifilter.h"
#include <new>

namespace yqfileio {

// Accepts null. The blocks inside the structure go first, because their pointers are lost once
// freeBlock has released the structure itself.
void freeCompressOptions(AVICOMPRESSOPTIONS* options)
{
    if (!options)
        return;
    // The call takes an array of pointers, so the address of this one pointer serves as an array
    // of length one. It frees lpFormat and lpParms but not the structure.
    AVISaveOptionsFree(1, &options);
    freeBlock(options);
}

// dest must be initialised before the call, with its two pointers null or owned by it, since they
// are freed here. A null source leaves dest zeroed.
void copyCompressOptions(AVICOMPRESSOPTIONS* dest, const AVICOMPRESSOPTIONS* source)
{
    if (!dest)
        return;
    AVISaveOptionsFree(1, &dest);
    *dest = source ? *source : AVICOMPRESSOPTIONS{};
    // The structure copy also copied the source's pointers. Clearing them keeps the two records
    // from sharing blocks, which would later be freed twice.
    dest->lpFormat = nullptr;
    dest->lpParms = nullptr;
    if (!source)
        return;
    if (source->lpFormat && source->cbFormat) {
        // The block stays locked and only its address is kept; the handle can be found again from
        // the address when the block is freed.
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, source->cbFormat);
        void* p = g ? GlobalLock(g) : nullptr;
        if (p)
            memcpy(p, source->lpFormat, source->cbFormat);
        dest->lpFormat = p;
    }
    // Keeps pointer and size in step. If the source says 40 bytes but the allocation fails, dest
    // ends with null and 0, not null and 40.
    if (!dest->lpFormat)
        dest->cbFormat = 0;
    if (source->lpParms && source->cbParms) {
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, source->cbParms);
        void* p = g ? GlobalLock(g) : nullptr;
        if (p)
            memcpy(p, source->lpParms, source->cbParms);
        dest->lpParms = p;
    }
    if (!dest->lpParms)
        dest->cbParms = 0;
}

namespace {

// The fixed dwScale of video streams; dwRate is the frame rate times this. 25 frames a second
// gives 1666675 / 66667, and fractional rates keep several digits.
const LONG kFrameScale = 66667;

// The stream interface's identifier, kept here rather than taken from the
// AVI file library, whose functions are bound at their first call (data
// cannot be).
const IID kIidAviStream = {0x00020021, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// What both sources share: the reference count, the unsupported
// operations, the key-sample search and the data source.
class StreamSource : public IAVIStream {
public:
    // A successful query hands the caller a reference of its own, to be given back with Release.
    // For other interfaces the result is set to null.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kIidAviStream)) {
            *out = static_cast<IAVIStream*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the object, refs_ included, is gone after the
        // delete.
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return (ULONG)n;
    }
    // Each sample counts as a key sample, so a search ends where it began. The format is set once,
    // at sample 0: searching forward for a format change from sample 5 gives -1, searching
    // backward gives 0. The position isn't checked against the length.
    LONG STDMETHODCALLTYPE FindSample(LONG position, LONG flags) override
    {
        if (flags & FIND_FORMAT)
            return ((flags & FIND_NEXT) && position > 0) ? -1 : 0;
        return position;
    }
    HRESULT STDMETHODCALLTYPE SetFormat(LONG, LPVOID, LONG) override { return AVIERR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE Write(LONG, LONG, LPVOID, LONG, DWORD, LONG*, LONG*) override
    {
        return AVIERR_UNSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE Delete(LONG, LONG) override { return AVIERR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE ReadData(DWORD, LPVOID, LONG*) override { return AVIERR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE WriteData(DWORD, LPVOID, LONG) override { return AVIERR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE SetInfo(AVISTREAMINFOW*, LONG) override { return AVIERR_UNSUPPORTED; }

protected:
    // data may be null; the subclasses then deliver silence or zeroed frames. Otherwise the source
    // holds its own reference until it is destroyed, so the caller may release its own earlier.
    StreamSource(IStream* data, LPCSTR name, WORD language, WORD priority)
        : data_(data), language_(language), priority_(priority)
    {
        if (data_)
            data_->AddRef();
        if (name)
            copyText(name_, sizeof(name_), name);
    }
    virtual ~StreamSource()
    {
        if (data_)
            data_->Release();
    }

    // The data source's byte length, or -1 when it can't seek to its end;
    // the source is put back at its start.
    LONGLONG dataBytes()
    {
        // Needs a data source; both callers test data_ first. The seek back to the start runs even
        // if the first seek failed, and dataPosition_ is reset to match.
        LARGE_INTEGER zero{};
        ULARGE_INTEGER end{};
        HRESULT hr = data_->Seek(zero, STREAM_SEEK_END, &end);
        data_->Seek(zero, STREAM_SEEK_SET, nullptr);
        dataPosition_ = 0;
        return SUCCEEDED(hr) ? (LONGLONG)end.QuadPart : -1;
    }
    // Reads up to bytes at the data position; the bytes read.
    HRESULT readAt(LONGLONG position, void* buffer, ULONG bytes, ULONG* got)
    {
        *got = 0;
        // Consecutive reads skip the seek. This relies on dataPosition_ matching the stream's real
        // position, so nothing else may move the data source between reads.
        if (position != dataPosition_) {
            LARGE_INTEGER at;
            at.QuadPart = position;
            if (FAILED(data_->Seek(at, STREAM_SEEK_SET, nullptr)))
                return AVIERR_FILEREAD;
            dataPosition_ = position;
        }
        HRESULT hr = data_->Read(buffer, bytes, got);
        // Advances by what was really read, not by what was asked for. A short read still returns
        // S_OK, so callers must compare got with their request.
        dataPosition_ += *got;
        return FAILED(hr) ? AVIERR_FILEREAD : S_OK;
    }
    void fillName(AVISTREAMINFOW* info) const
    {
        // Converts the terminator too. The last element is then set to zero, so that the name ends
        // within its 64 characters whatever the conversion did.
        MultiByteToWideChar(CP_ACP, 0, name_, -1, info->szName, 64);
        info->szName[63] = 0;
    }

    // Starts at one: that reference belongs to whoever created the source and is given up with
    // Release.
    LONG refs_ = 1;
    IStream* data_;
    LONGLONG dataPosition_ = 0;
    WORD language_;
    WORD priority_;
    char name_[64] = {};
};

// Counts audio in blocks of nBlockAlign bytes: one sample of all channels for PCM, one codec block
// for compressed data. Positions, lengths and the stream header all use this unit.
class AudioSource : public StreamSource {
public:
    AudioSource(const WAVEFORMATEX* format, IStream* data, LONGLONG length, LPCSTR name, WORD language,
                WORD priority)
        : StreamSource(data, name, language, priority)
    {
        // Must run before the length is worked out, because it sets align_. makeAudioSource has
        // already refused a null format, the one case in which Create fails.
        Create((LPARAM)format, 0);
        length_ = length;
        // The length passed in counts only when there is no data source. Otherwise whole blocks
        // are counted: 1002 bytes at 4 bytes a block give 250, and the last 2 bytes are left out.
        // If the size can't be found, the length is 2.
        if (data_ && align_) {
            const LONGLONG bytes = dataBytes();
            length_ = bytes >= 0 ? bytes / align_ : 2;
        }
    }
    ~AudioSource() override { freeBlock(coded_); }
    HRESULT STDMETHODCALLTYPE Create(LPARAM format, LPARAM) override
    {
        const WAVEFORMATEX* wfx = (const WAVEFORMATEX*)format;
        if (!wfx)
            return AVIERR_BADPARAM;
        bits_ = wfx->wBitsPerSample;
        channels_ = wfx->nChannels;
        align_ = wfx->nBlockAlign;
        rate_ = wfx->nSamplesPerSec;
        // Right for PCM: 4 bytes a block at 44100 a second is 176400. A codec's format replaces it
        // below, since its blocks each hold many samples.
        bytesPerSecond_ = align_ * rate_;
        // Data already in a codec's format is handed out in it, a block
        // per sample.
        freeBlock(coded_);
        coded_ = nullptr;
        if (wfx->wFormatTag != WAVE_FORMAT_PCM) {
            coded_ = (WAVEFORMATEX*)copyBlock(wfx, waveFormatSize(wfx));
            bytesPerSecond_ = wfx->nAvgBytesPerSec;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Info(AVISTREAMINFOW* info, LONG size) override
    {
        if (!info || size < (LONG)sizeof(AVISTREAMINFOW))
            return AVIERR_BUFFERTOOSMALL;
        memset(info, 0, sizeof(*info));
        info->fccType = streamtypeAUDIO;
        info->wPriority = priority_;
        info->wLanguage = language_;
        // Rate divided by scale is blocks per second: 176400 / 4 = 44100 for 16-bit stereo PCM. A
        // codec with 1024-byte blocks and 11025 bytes a second gives about 10.8.
        info->dwScale = align_;
        info->dwRate = bytesPerSecond_;
        info->dwLength = (DWORD)length_;
        info->dwSampleSize = align_;
        info->dwQuality = (DWORD)-1;
        // The system's converter sizes its buffers by this: a second.
        info->dwSuggestedBufferSize = bytesPerSecond_;
        fillName(info);
        return S_OK;
    }
    // The data's PCM format, with its (empty) extra size so that the
    // system's converter reads no byte past it.
    HRESULT STDMETHODCALLTYPE ReadFormat(LONG, LPVOID buffer, LONG* size) override
    {
        const LONG bytes = coded_ ? (LONG)waveFormatSize(coded_) : (LONG)sizeof(WAVEFORMATEX);
        if (!size)
            return AVIERR_BADPARAM;
        // A null buffer or a size of 0 asks only for the size needed, so a caller can allocate and
        // call again.
        if (!buffer || *size == 0) {
            *size = bytes;
            return S_OK;
        }
        if (*size < bytes)
            return AVIERR_BUFFERTOOSMALL;
        WAVEFORMATEX pcm = {};
        pcm.wFormatTag = WAVE_FORMAT_PCM;
        pcm.nChannels = channels_;
        pcm.nSamplesPerSec = rate_;
        pcm.nAvgBytesPerSec = align_ * rate_;
        pcm.nBlockAlign = (WORD)align_;
        pcm.wBitsPerSample = bits_;
        memcpy(buffer, coded_ ? (const void*)coded_ : (const void*)&pcm, bytes);
        *size = bytes;
        return S_OK;
    }
    // Positions and counts are in blocks. Past the end it returns S_OK with both counts 0; inside
    // the stream it fills the whole number of blocks it reports, with silence where data is
    // lacking.
    HRESULT STDMETHODCALLTYPE Read(LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytesOut,
                                   LONG* samplesOut) override
    {
        if (bytesOut)
            *bytesOut = 0;
        if (samplesOut)
            *samplesOut = 0;
        if (start < 0)
            return AVIERR_BADPARAM;
        // Without a buffer, the answer describes a single block: its size in bytes and a count of
        // 1.
        if (!buffer || bufferSize == 0) {
            if (bytesOut)
                *bytesOut = (LONG)align_;
            if (samplesOut)
                *samplesOut = 1;
            return S_OK;
        }
        if (!align_ || bufferSize < (LONG)align_)
            return AVIERR_BUFFERTOOSMALL;
        if (start >= length_)
            return S_OK;
        // A count of AVISTREAMREAD_CONVENIENT (-1) asks for what fits.
        LONG n = samples < 0 ? bufferSize / (LONG)align_ : samples;
        if (n > bufferSize / (LONG)align_)
            n = bufferSize / (LONG)align_;
        // The count is cut to the buffer first, then to what is left. With length 100, start 90,
        // 4-byte blocks and a 64-byte buffer, a request of -1 becomes 16 and then 10, so 40 bytes
        // are filled.
        if ((LONGLONG)n > length_ - start)
            n = (LONG)(length_ - start);
        if (n <= 0)
            n = 0;
        const ULONG want = (ULONG)n * align_;
        ULONG got = 0;
        // A failed read doesn't end the save: its bytes are dropped and the whole request becomes
        // silence.
        if (data_ && FAILED(readAt((LONGLONG)start * align_, buffer, want, &got)))
            got = 0;
        // Unsigned 8-bit PCM has its silence at the midpoint 0x80; signed 16-bit samples have it
        // at 0.
        if (got < want)
            memset((BYTE*)buffer + got, bits_ == 8 ? 0x80 : 0, want - got);
        // Reports the padded size, not got, so the stream keeps the length that Info announced.
        if (bytesOut)
            *bytesOut = (LONG)want;
        if (samplesOut)
            *samplesOut = n;
        return S_OK;
    }

private:
    WORD bits_ = 16;
    WORD channels_ = 2;
    DWORD align_ = 0;
    DWORD rate_ = 0;
    DWORD bytesPerSecond_ = 0;
    WAVEFORMATEX* coded_ = nullptr;
    LONGLONG length_ = 0;
};

// Built in three steps, in the order makeVideoSource uses: the constructor, Create for the format
// and frame size, then measure for the length.
class VideoSource : public StreamSource {
public:
    VideoSource(IStream* data, LPCSTR name, WORD language, WORD priority)
        : StreamSource(data, name, language, priority)
    {
    }
    ~VideoSource() override { freeBlock(format_); }

    // The length in frames: whole frames of the data source, or 2.
    void measure(const BITMAPINFOHEADER* bih)
    {
        // The 2 stands when there is no data, when its size can't be found or when the image size
        // is 0. Otherwise a 320 x 240 frame of 24 bits takes 230400 bytes, so 1000000 bytes hold 4
        // frames.
        length_ = 2;
        if (!data_)
            return;
        const LONGLONG bytes = dataBytes();
        const DWORD image = imageSize(bih);
        if (bytes >= 0 && image)
            length_ = (LONG)(DWORD)((ULONGLONG)bytes / image);
    }
    HRESULT STDMETHODCALLTYPE Create(LPARAM record, LPARAM) override
    {
        const YQSTREAMINFO* info = (const YQSTREAMINFO*)record;
        if (!info || !info->format)
            return AVIERR_BADPARAM;
        const BITMAPINFOHEADER* bih = (const BITMAPINFOHEADER*)info->format;
        // The fraction is cut off: 12.5 frames a second gives 833337, not 833337.5.
        rate_ = (DWORD)(info->frameRate * kFrameScale);
        freeBlock(format_);
        formatSize_ = bitmapFormatSize(bih);
        format_ = (BITMAPINFOHEADER*)copyBlock(bih, formatSize_);
        if (!format_)
            return AVIERR_MEMORY;
        frameSize_ = imageSize(bih);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Info(AVISTREAMINFOW* info, LONG size) override
    {
        if (!info || size < (LONG)sizeof(AVISTREAMINFOW))
            return AVIERR_BUFFERTOOSMALL;
        memset(info, 0, sizeof(*info));
        info->fccType = streamtypeVIDEO;
        info->fccHandler = mmioFOURCC('D', 'I', 'B', ' ');
        info->dwQuality = (DWORD)-1;
        info->dwLength = (DWORD)length_;
        info->dwSuggestedBufferSize = frameSize_;
        info->dwScale = kFrameScale;
        info->dwRate = rate_;
        // A negative height marks a top-down bitmap. The rectangle needs the plain size, so -240
        // becomes 240.
        if (format_)
            SetRect(&info->rcFrame, 0, 0, format_->biWidth, format_->biHeight < 0 ? -format_->biHeight
                                                                                   : format_->biHeight);
        info->wPriority = priority_;
        info->wLanguage = language_;
        fillName(info);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReadFormat(LONG, LPVOID buffer, LONG* size) override
    {
        if (!size)
            return AVIERR_BADPARAM;
        if (!buffer || *size == 0) {
            *size = (LONG)formatSize_;
            return S_OK;
        }
        if (*size < (LONG)formatSize_)
            return AVIERR_BUFFERTOOSMALL;
        memcpy(buffer, format_, formatSize_);
        *size = (LONG)formatSize_;
        return S_OK;
    }
    // Delivers one frame a call, whatever count is asked for. Unlike the audio source, it treats a
    // start past the end as an error.
    HRESULT STDMETHODCALLTYPE Read(LONG start, LONG, LPVOID buffer, LONG bufferSize, LONG* bytesOut,
                                   LONG* samplesOut) override
    {
        if (bytesOut)
            *bytesOut = 0;
        if (samplesOut)
            *samplesOut = 0;
        if (start < 0 || start >= length_)
            return AVIERR_BADPARAM;
        // The size needed is reported in both cases: a null buffer is a size query and succeeds, a
        // buffer that is too small fails.
        if (!buffer || bufferSize < (LONG)frameSize_) {
            if (bytesOut)
                *bytesOut = (LONG)frameSize_;
            if (samplesOut)
                *samplesOut = 1;
            return buffer ? AVIERR_BUFFERTOOSMALL : S_OK;
        }
        if (data_) {
            ULONG got = 0;
            // Frames lie one after another without headers, so frame 3 starts at 3 * frameSize_. A
            // partly read frame is an error and isn't padded.
            if (readAt((LONGLONG)start * frameSize_, buffer, frameSize_, &got) != S_OK || got != frameSize_)
                return AVIERR_FILEREAD;
        } else {
            memset(buffer, 0, frameSize_);
        }
        if (bytesOut)
            *bytesOut = (LONG)frameSize_;
        if (samplesOut)
            *samplesOut = 1;
        return S_OK;
    }

private:
    // The image size of the format, computed when the header leaves it 0.
    static DWORD imageSize(const BITMAPINFOHEADER* bih)
    {
        if (bih->biSizeImage)
            return bih->biSizeImage;
        // Rows are padded to 4 bytes. 101 pixels of 24 bits are 2424 bits; adding 31 and dividing
        // by 32 gives 76 units, or 304 bytes for 303 bytes of pixels. The 64-bit product keeps
        // wide rows from overflowing.
        const DWORD row = (DWORD)(((LONGLONG)bih->biWidth * bih->biBitCount + 31) / 32 * 4);
        const LONG h = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
        return row * (DWORD)h;
    }

    BITMAPINFOHEADER* format_ = nullptr;
    DWORD formatSize_ = 0;
    DWORD frameSize_ = 0;
    DWORD rate_ = 0;
    LONG length_ = 2;
};

}  // namespace

// The caller owns the one reference returned. A zero block size is refused because the source
// divides by it.
IAVIStream* makeAudioSource(const WAVEFORMATEX* format, IStream* data, LONGLONG length, LPCSTR name, WORD language,
                            WORD priority)
{
    if (!format || !format->nBlockAlign)
        return nullptr;
    return new (std::nothrow) AudioSource(format, data, length, name, language, priority);
}

IAVIStream* makeVideoSource(const YQSTREAMINFO* info, IStream* data, LPCSTR name, WORD language, WORD priority)
{
    if (!info || !info->format)
        return nullptr;
    VideoSource* v = new (std::nothrow) VideoSource(data, name, language, priority);
    if (!v)
        return nullptr;
    if (v->Create((LPARAM)info, 0) != S_OK) {
        // Drops the only reference, which deletes the source and gives back its hold on the data.
        v->Release();
        return nullptr;
    }
    // Leaves the data source at its start, where the first frame is read. It uses the same image
    // size as Create, so the frame count fits the offsets in Read.
    v->measure((const BITMAPINFOHEADER*)info->format);
    return v;
}

}  // namespace yqfileio
