// mediapeaks.cpp - the peak objects of audio streams: the audio source the
// kernel's peak object reads, and the job that builds the peaks.
//
// Threads: the peak job is created and completed on the UI thread; its work
// (the build) runs on the job thread and reads only the peak object and its
// source.  The source keeps copies of what it describes (format, length,
// path, ordinal) and its own reference to the stream's audio reader, so a
// stream record that goes away while a build runs cuts the source off
// (detachPeakSource) instead of pulling memory from under it.  That reader
// reads through the media's file, which the pool closes with its own
// reader: whatever closes the pool's reader cuts a build off first
// (cancelPeakJob), and the source lets go of its reader before it returns.
#include <new>
#include "mediainternal.h"
#include "talun/job.h"
#include "talunk/paths.h"
#include "talunk/printf.h"
#include "talunk/errorhandler.h"

using namespace project;

namespace {

class PeakSource final : public CAudioPeakSource {
public:
    explicit PeakSource(YQMEDIASTREAM* stream) : stream_(stream)
    {
        InitializeCriticalSection(&cs_);
        MediaStream_GetReadFormat(stream, &format_);
        length_ = stream->Audio.ccLength;
        ordinal_ = MediaStream_GetAudioOrdinal(stream);
        lstrcpynA(path_, stream->pMedia->szFilePath, MAX_PATH);
    }
    ~PeakSource()
    {
        Close();
        DeleteCriticalSection(&cs_);
    }

    void STDMETHODCALLTYPE Destroy(int freeObject) override
    {
        Close();
        if (freeObject)
            delete this;
    }
    HRESULT STDMETHODCALLTYPE Open() override
    {
        // The reader lock first (the order of mediainternal.h): the pool
        // cannot close the reader between handing it out and its reference
        // here.
        talun::Lock readers(readerLock());
        talun::Lock lock(cs_);
        if (reader_)
            return S_OK;
        if (!stream_)
            return YQ_E_CANTOPEN;
        HRESULT hr = S_OK;
        IUnknown* r = MediaStream_GetAudioReaderEx(stream_, &hr);
        if (!r)
            return YQ_E_CANTOPEN;
        reader_ = static_cast<IYqAudioDataStream*>(r);
        reader_->AddRef();
        MediaStream_ReleaseAudioReader(stream_, r);
        next_ = -1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Read(LONGLONG position, int, void* buffer, int frames, int* got) override
    {
        *got = 0;
        if (position < 0)
            return YQ_E_READ;
        if (position >= length_ || frames <= 0)
            return S_OK;
        talun::Lock lock(cs_);
        if (!reader_)
            return YQ_E_CANTOPEN;
        LONG read = 0;
        HRESULT hr;
        // Seeks only when the position is not the next one.
        if (position == next_)
            hr = reader_->Read(buffer, frames, &read);
        else
            hr = reader_->ReadAt(position, buffer, frames, &read);
        if (FAILED(hr) && hr != YQ_E_ENDOFDATA) {
            next_ = -1;
            return hr;
        }
        next_ = position + read;
        *got = read;
        return hr == YQ_E_ENDOFDATA && read == 0 ? S_OK : hr;
    }
    HRESULT STDMETHODCALLTYPE Close() override
    {
        talun::Lock lock(cs_);
        if (reader_)
            reader_->Release();
        reader_ = nullptr;
        return S_OK;
    }
    const WAVEFORMATEX* STDMETHODCALLTYPE GetFormat() override { return &format_; }
    int STDMETHODCALLTYPE GetStreamIndex() override { return ordinal_; }
    LONGLONG STDMETHODCALLTYPE GetLength() override { return length_; }
    HRESULT STDMETHODCALLTYPE GetName(char* buffer, int size) override
    {
        if (!buffer || size <= 0)
            return E_INVALIDARG;
        lstrcpynA(buffer, path_, size);
        return S_OK;
    }

    // Waits for a read in progress, so that when it returns the source
    // holds no reader of the stream's file and cannot get one.
    void detach()
    {
        talun::Lock lock(cs_);
        stream_ = nullptr;
        if (reader_)
            reader_->Release();
        reader_ = nullptr;
    }
    void attach(YQMEDIASTREAM* stream)
    {
        talun::Lock lock(cs_);
        stream_ = stream;
        MediaStream_GetReadFormat(stream, &format_);
        length_ = stream->Audio.ccLength;
    }

private:
    CRITICAL_SECTION cs_;
    YQMEDIASTREAM* stream_;
    IYqAudioDataStream* reader_ = nullptr;
    WAVEFORMATEX format_{};
    LONGLONG length_ = 0;
    LONGLONG next_ = -1;
    int ordinal_ = -1;
    char path_[MAX_PATH] = {};
};

struct PeakJob;

// Scales the built frames to percent, and stops the build when the job is cancelled.
class Progress : public IAudioPeakProgress {
public:
    Progress(tJOB* job, volatile LONG* cutOff) : job_(job), cutOff_(cutOff) {}
    void STDMETHODCALLTYPE Destroy(int) override {}
    int STDMETHODCALLTYPE Begin(const char*, int range, int) override
    {
        range_ = range > 0 ? range : 1;
        return !cancelled();
    }
    int STDMETHODCALLTYPE Step(LONGLONG done) override
    {
        const LONG percent = (LONG)(done * 100 / range_);
        if (percent != last_) {
            last_ = percent;
            Job_SetProgress(0, percent);
        }
        return !cancelled();
    }
    int STDMETHODCALLTYPE End(HRESULT) override { return 1; }

private:
    bool cancelled() const
    {
        tJOBSYSTEM* jobs = Job_GetSystem();
        return *cutOff_ || (job_->fdwFlags & YQJOB_CANCEL) || (jobs && jobs->fCancel);
    }
    tJOB* job_;
    volatile LONG* cutOff_;
    LONGLONG range_ = 1;
    LONG last_ = -1;
};

struct PeakJob {
    tJOB header;
    YQMEDIASTREAM* stream;   // null once cut off the stream
    IAudioPeak* peaks;
    PeakSource* source;
    int buildFlags;
    volatile LONG cutOff;    // the pool let go of the stream: stop, without a failure
};

HRESULT CALLBACK peakRoutine(tJOB* job, int mode)
{
    PeakJob* p = reinterpret_cast<PeakJob*>(job);
    if (mode == 0) {
        Progress progress(job, &p->cutOff);
        const HRESULT hr = p->peaks->Build(p->buildFlags, &progress);
        return p->cutOff ? S_OK : hr;
    }
    // Completion on the UI thread.
    const HRESULT hr = job->hrResult;
    YQMEDIASTREAM* s = p->stream;
    if (s && s->Audio.pPeakJob == p) {
        s->Audio.pPeakJob = nullptr;
        if (SUCCEEDED(hr)) {
            s->Audio.pPeaks = p->peaks;
        } else {
            p->peaks->Release();
            p->source->Destroy(1);
            s->Audio.fNoPeaks = 1;
        }
    } else {
        p->peaks->Release();
        p->source->Destroy(1);
    }
    p->peaks = nullptr;
    p->source = nullptr;
    if (DWORD* word = MainFrame_GetPendingRefreshWord())
        *word |= YQPR_PEAKS;
    // A cut-off build was the pool's own decision: no error to show.
    return s ? hr : S_OK;
}

void CALLBACK peakStatus(tJOB* job, LPSTR buffer, int size)
{
    char format[256];
    const bool failed = FAILED(job->hrResult) && job->hrResult != YQ_E_CANCELLED;
    loadText(failed ? IDS_MEDIA_PEAKERROR : IDS_MEDIA_BUILDPEAKS, format, sizeof(format));
    char text[1024];
    const char* name = YqGetFileNamePtr(job->szFilePath);
    if (failed)
        YqPrintF(text, format, (unsigned)job->hrResult, name);
    else
        YqPrintF(text, format, name);
    lstrcpynA(buffer, text, size);
}

}  // namespace

namespace project {

CAudioPeakSource* createPeakSource(YQMEDIASTREAM* stream) { return new (std::nothrow) PeakSource(stream); }
void detachPeakSource(CAudioPeakSource* source) { static_cast<PeakSource*>(source)->detach(); }
void attachPeakSource(CAudioPeakSource* source, YQMEDIASTREAM* stream)
{
    static_cast<PeakSource*>(source)->attach(stream);
}

void releasePeaks(YQMEDIASTREAM* stream)
{
    IAudioPeak* peaks = stream->Audio.pPeaks;
    if (!peaks)
        return;
    CAudioPeakSource* source = nullptr;
    peaks->GetSource(&source);
    peaks->Release();
    stream->Audio.pPeaks = nullptr;
    if (source)
        source->Destroy(1);
}

void cancelPeakJob(YQMEDIASTREAM* stream)
{
    PeakJob* p = static_cast<PeakJob*>(stream->Audio.pPeakJob);
    if (!p)
        return;
    InterlockedExchange(&p->cutOff, 1);
    p->stream = nullptr;
    // The build may go on for a while on the job thread, but once detached
    // its source reads nothing more of the stream's file; the peak object
    // and the source stay the job's until its completion frees them here.
    if (p->source)
        p->source->detach();
    stream->Audio.pPeakJob = nullptr;
}

}  // namespace project

HRESULT MediaStream_CreatePeaks(YQMEDIASTREAM* stream)
{
    if (!stream || stream->eType != YQMT_AUDIO || !stream->pMedia)
        return E_INVALIDARG;
    if (stream->Audio.pPeaks || stream->Audio.pPeakJob)
        return S_OK;
    if (stream->Audio.fNoPeaks)
        return 1;
    const LONG ratio = Prefs_Long(YQPREF_PEAKRATIO, 0);
    const LONG superRatio = Prefs_Long(YQPREF_SUPERPEAKRATIO, 0);
    if (ratio < 0 || superRatio < 0)
        return E_ABORT;
    PeakSource* source = static_cast<PeakSource*>(createPeakSource(stream));
    if (!source) {
        stream->Audio.fNoPeaks = 1;
        return E_OUTOFMEMORY;
    }
    IAudioPeak* peaks = nullptr;
    HRESULT hr = YqAudioPeak_CreateInstance(&peaks, source, stream->pMedia->szFilePath, nullptr, ratio,
                                            superRatio, 0);
    if (FAILED(hr) || !peaks) {
        source->Destroy(1);
        stream->Audio.fNoPeaks = 1;
        return FAILED(hr) ? hr : E_FAIL;
    }
    PeakJob* job = reinterpret_cast<PeakJob*>(Job_Alloc(sizeof(PeakJob)));
    if (!job) {
        peaks->Release();
        source->Destroy(1);
        stream->Audio.fNoPeaks = 1;
        return E_OUTOFMEMORY;
    }
    job->header.pfnRoutine = peakRoutine;
    job->header.pfnStatus = peakStatus;
    job->header.fdwFlags |= YQJOB_HASPATH;
    job->header.iErrorContext = YQERR_CTX_GENERAL;
    lstrcpynA(job->header.szFilePath, stream->pMedia->szFilePath, MAX_PATH);
    job->stream = stream;
    job->peaks = peaks;
    job->source = source;
    // 16-bit peaks unless the 8-bit setting is on.
    job->buildFlags = Prefs_Long(YQPREF_PEAKS8BIT, 0) ? 0 : 1;
    stream->Audio.pPeakJob = job;
    hr = Job_Submit(&job->header);
    if (FAILED(hr)) {
        stream->Audio.pPeakJob = nullptr;
        peaks->Release();
        source->Destroy(1);
        Job_Free(&job->header);
        stream->Audio.fNoPeaks = 1;
    }
    return hr;
}
