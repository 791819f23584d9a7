// reader.cpp - the media reader record and its reading calls: opening a
// file in a graph through one filter, describing the filter, one open
// stream with seeking, audio reads, video frames and lengths.
#include "darvixstate.h"

#include <math.h>

#include <common/faultguard.h>

#include "minirenderer.h"

namespace darvix {
namespace {

// Returns the record's renderer, looking it up on the first call and answering from
// info->pRenderer afterwards. On a null return hr holds the reason: E_FAIL with no end filter in
// the record, QueryInterface's own failure, or E_INVALIDARG for a foreign object. The record keeps
// the one reference, so callers use the pointer without releasing it.
MiniRenderer* rendererOf(DARVIX_INFO* info, HRESULT* hr)
{
    *hr = S_OK;
    if (!info->pRenderer) {
        if (!info->pEndFilter) {
            *hr = E_FAIL;
            return nullptr;
        }
        void* r = nullptr;
        *hr = info->pEndFilter->QueryInterface(CLSID_YqMiniRenderer, &r);
        if (FAILED(*hr))
            return nullptr;
        // The other build's renderer answers the same id but is not this
        // library's object.
        if (!madeHere(r)) {
            ((IUnknown*)r)->Release();
            *hr = E_INVALIDARG;
            return nullptr;
        }
        // The reference QueryInterface added passes to the record here, and releaseRenderer gives
        // it back. The void pointer is read as IBaseFilter first and only then cast down, so that
        // the compiler can adjust the address to the start of the MiniRenderer.
        info->pRenderer = static_cast<MiniRenderer*>(static_cast<IBaseFilter*>(r));
    }
    return (MiniRenderer*)info->pRenderer;
}

// Drops the reference rendererOf stored. The field is cleared, so a second call does nothing and a
// later rendererOf queries the end filter again.
void releaseRenderer(DARVIX_INFO* info)
{
    if (info->pRenderer) {
        static_cast<IBaseFilter*>((MiniRenderer*)info->pRenderer)->Release();
        info->pRenderer = nullptr;
    }
}

// Carries both arguments of walkPins through the single context pointer of callGuarded. Both
// pointers are borrowed; the walk neither adds nor releases a reference on them.
struct FormatWalk {
    DARVIX_INFO* info;
    IBaseFilter* filter;
};

// Walks a filter's pins: the kinds its types offer and the pin counts.
void walkPins(void* context)
{
    // Results go straight into the record as each pin is visited, not into locals copied at the
    // end. That is what lets a walk cut short by a fault leave its partial counts behind.
    FormatWalk* w = (FormatWalk*)context;
    DARVIX_INFO* info = w->info;
    IEnumPins* pins = nullptr;
    if (FAILED(w->filter->EnumPins(&pins)) || !pins)
        return;
    IPin* p = nullptr;
    // Next answers S_OK only when it delivered the one item asked for, so S_FALSE at the end of
    // the list stops the loop. The inner loop over media types ends the same way.
    while (pins->Next(1, &p, nullptr) == S_OK && p) {
        IEnumMediaTypes* types = nullptr;
        if (SUCCEEDED(p->EnumMediaTypes(&types)) && types) {
            AM_MEDIA_TYPE* mt = nullptr;
            while (types->Next(1, &mt, nullptr) == S_OK && mt) {
                const DWORD kind = majorKind(mt->majortype);
                // Each kind is stored once, in the order first met: types of kinds 1, 1 and 2
                // leave two entries.
                bool known = false;
                for (DWORD i = 0; i < info->formatKindCount; ++i)
                    known = known || info->formatKinds[i] == kind;
                // The list stops at five entries, so the highest index written is 4. A sixth
                // distinct kind is dropped without an error.
                if (!known && info->formatKindCount < 5)
                    info->formatKinds[info->formatKindCount++] = kind;
                // The enumerator hands over ownership of the media type. Its format block and its
                // pUnk reference have to go before the structure, since the structure holds the
                // pointers to them.
                if (mt->pbFormat)
                    CoTaskMemFree(mt->pbFormat);
                if (mt->pUnk)
                    mt->pUnk->Release();
                CoTaskMemFree(mt);
                mt = nullptr;
            }
            types->Release();
        }
        // A pin that will not tell its direction is left out of both counts, though its media
        // types were already recorded.
        PIN_DIRECTION d;
        if (SUCCEEDED(p->QueryDirection(&d))) {
            if (d == PINDIR_INPUT)
                ++info->inputPinCount;
            else
                ++info->outputPinCount;
        }
        p->Release();
        p = nullptr;
    }
    pins->Release();
}

}  // namespace

}  // namespace darvix

using namespace darvix;

// Builds a graph around the filter named by info->clsid, which the caller must have set.
// DARVIX_OPEN_READ wins if both flags are given; with neither, the path goes unused and isReader
// keeps its earlier value. On success the five interface fields are overwritten without a release,
// so a record that still holds a graph has to be closed first.
YQEXPORT HRESULT YQAPI DarvixOpen(LPCWSTR path, DARVIX_INFO* info, DWORD flags)
{
    // The ownership test runs only on a non-null pointer, so a null record gets E_POINTER and a
    // foreign one E_INVALIDARG. The other exported calls that take a record begin with the same
    // pair of tests.
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info || !path)
        return E_POINTER;
    IBaseFilter* filter = nullptr;
    IGraphBuilder* graph = nullptr;
    HRESULT hr = CoCreateInstance(info->clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IBaseFilter,
                                  (void**)&filter);
    if (FAILED(hr))
        return hr;
    hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, (void**)&graph);
    if (FAILED(hr)) {
        filter->Release();
        return hr;
    }
    // The graph takes its own reference on the filter. The local one remains and must still be
    // released on each failure path.
    hr = graph->AddFilter(filter, nullptr);
    if (FAILED(hr)) {
        filter->Release();
        graph->Release();
        return hr;
    }
    if (flags & DARVIX_OPEN_READ) {
        IFileSourceFilter* source = nullptr;
        // A reader without IFileSourceFilter is not turned away here: hr keeps the success of
        // AddFilter, and the pin count further down decides. A writer without its sink interface
        // fails at once.
        if (SUCCEEDED(filter->QueryInterface(IID_IFileSourceFilter, (void**)&source)) && source) {
            hr = source->Load(path, nullptr);
            source->Release();
        }
        info->isReader = 1;
    } else if (flags & DARVIX_OPEN_WRITE) {
        // A writer that cannot take the file name would write nowhere.
        IFileSinkFilter* sink = nullptr;
        hr = filter->QueryInterface(IID_IFileSinkFilter, (void**)&sink);
        if (SUCCEEDED(hr) && sink) {
            hr = sink->SetFileName(path, nullptr);
            sink->Release();
        } else {
            hr = E_NOINTERFACE;
        }
        info->isReader = 0;
    }
    // All three start as null because the cleanup at the end releases them together, whichever
    // query failed.
    IMediaControl* control = nullptr;
    IMediaPosition* position = nullptr;
    IMediaSeeking* seeking = nullptr;
    if (SUCCEEDED(hr))
        hr = graph->QueryInterface(IID_IMediaControl, (void**)&control);
    if (SUCCEEDED(hr))
        hr = graph->QueryInterface(IID_IMediaPosition, (void**)&position);
    if (SUCCEEDED(hr))
        hr = graph->QueryInterface(IID_IMediaSeeking, (void**)&seeking);
    if (SUCCEEDED(hr)) {
        // Counted after Load because a source filter may create its output pins only once it has a
        // file. A reader's streams are its output pins, a writer's its input pins, and a filter
        // with none is treated as a failed open.
        info->streamCount = (DWORD)pinCount(filter, info->isReader ? PINDIR_OUTPUT : PINDIR_INPUT);
        if (!info->streamCount)
            hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        // The local references move into the record without AddRef, so nothing is released on this
        // path.
        info->pFilter = filter;
        info->pGraph = graph;
        info->pMediaControl = control;
        info->pMediaPosition = position;
        info->pMediaSeeking = seeking;
        return hr;
    }
    // The graph's interfaces go before the graph itself, and the filter leaves the graph while
    // both are still held. The record's pointer fields have not been touched at this point.
    releaseField(control);
    releaseField(position);
    releaseField(seeking);
    graph->RemoveFilter(filter);
    filter->Release();
    graph->Release();
    info->streamCount = 0;
    return hr;
}

// Describes the filter from a fresh instance made for this call, with no file loaded and no graph.
// A record that already has kinds skips the work and only reports the count; one that found none
// repeats it on the next call. kindCount may be null.
YQEXPORT HRESULT YQAPI DarvixGetFormatInfo(DARVIX_INFO* info, DWORD* kindCount)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info)
        return E_POINTER;
    if (!info->formatKindCount) {
        IBaseFilter* filter = nullptr;
        if (FAILED(CoCreateInstance(info->clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                    IID_IBaseFilter, (void**)&filter)) ||
            !filter)
            return E_FAIL;
        // The walk only adds to these counts, and it runs again when an earlier call found no
        // kinds. Without the reset, a filter with 1 input and 2 outputs would show 6 pins in total
        // after the second call instead of 3.
        info->inputPinCount = 0;
        info->outputPinCount = 0;
        FormatWalk walk = {info, filter};
        // A fault inside the filter's code ends the walk; what was counted stands.
        talun::callGuarded(walkPins, &walk, talun::decideOnProgramFaults, nullptr);
        // This is the sum of both directions, while DarvixOpen counts one direction only. A filter
        // with 1 input and 2 outputs gets 3 here and, opened for reading, 2 there.
        info->streamCount = (DWORD)(info->inputPinCount + info->outputPinCount);
        // Having no input pins is not enough to be called a reader; the filter must also accept a
        // file name. isReader is only ever set here, never cleared.
        if (!info->inputPinCount) {
            IFileSourceFilter* source = nullptr;
            if (SUCCEEDED(filter->QueryInterface(IID_IFileSourceFilter, (void**)&source)) && source) {
                info->isReader = 1;
                source->Release();
            }
        }
        FILTER_INFO fi = {};
        if (SUCCEEDED(filter->QueryFilterInfo(&fi))) {
            // Copies at most 127 characters and always ends the name with a null.
            lstrcpynW(info->filterName, fi.achName, 128);
            // QueryFilterInfo adds a reference to any graph it reports, and that reference is the
            // caller's to release.
            if (fi.pGraph)
                fi.pGraph->Release();
        }
        filter->Release();
    }
    if (kindCount)
        *kindCount = info->formatKindCount;
    return S_OK;
}

// Connects stream n, rewinds the graph and leaves it running, so that samples can be read or
// written once this returns. A failure after the pin is found goes through cleanUpStream.
YQEXPORT HRESULT YQAPI DarvixOpenStream(DARVIX_INFO* info, DWORD n)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info)
        return E_POINTER;
    // n counts from zero: with streamCount 2, only 0 and 1 pass, and with streamCount 0 nothing
    // does.
    if (n >= info->streamCount || !info->pGraph || !info->pMediaControl)
        return E_INVALIDARG;
    IPin* pin = nthPin(info->pFilter, info->isReader ? PINDIR_OUTPUT : PINDIR_INPUT, (int)n);
    if (!pin)
        return E_INVALIDARG;
    // The pin may still be connected from an earlier open, and a connected pin refuses a new
    // connection.
    disconnectPin(info->pGraph, pin);
    releaseField(info->pStreamPin);
    // Two references are now in play: the record's, which stays, and the local one from nthPin,
    // released after a successful Run or handed to cleanUpStream.
    pin->AddRef();
    info->pStreamPin = pin;
    HRESULT hr = S_OK;
    // A format already in the record is kept and captureFormat is not called; streamKind must then
    // be right already, as the choice below depends on it.
    if (!info->pWaveFormat && !info->pVideoHeader)
        hr = captureFormat(info, pin);
    if (SUCCEEDED(hr)) {
        // Pins can generally be connected only while their filters are stopped.
        info->pMediaControl->Stop();
#ifndef DARVIX_PRAVEX
        if (info->streamKind == DARVIX_KIND_AUDIO || info->streamKind == DARVIX_KIND_VIDEO)
            hr = info->isReader ? connectRenderer(info) : connectPushSource(info);
#else
        // A reader's audio or video stream gets the renderer; any other
        // stream goes straight on to position 0 and Run.
        if (info->isReader && (info->streamKind == DARVIX_KIND_AUDIO || info->streamKind == DARVIX_KIND_VIDEO))
            hr = connectRenderer(info);
#endif
    }
    if (SUCCEEDED(hr)) {
        // The result is ignored, so a graph that cannot seek is still run from where it stands.
        if (info->pMediaPosition)
            info->pMediaPosition->put_CurrentPosition(0.0);
        hr = info->pMediaControl->Run();
        // S_FALSE, meaning that some filters are still changing state, counts as success and is
        // returned as it is.
        if (SUCCEEDED(hr)) {
            pin->Release();
            return hr;
        }
        stopAfterFailedRun(info->pGraph, info->pMediaControl);
    }
    cleanUpStream(info, pin);
    return hr;
}

// Stops the graph and gives up the control interfaces and the filter at the far end. The graph,
// the opened filter and the stream pin stay in the record for DarvixClose or DarvixFreeStruct.
YQEXPORT HRESULT YQAPI DarvixCloseStream(DARVIX_INFO* info)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info)
        return E_POINTER;
    if (info->pMediaControl)
        info->pMediaControl->Stop();
    releaseField(info->pMediaControl);
    releaseField(info->pMediaPosition);
    releaseField(info->pMediaSeeking);
#ifndef DARVIX_PRAVEX
    if (info->pSource) {
        static_cast<IBaseFilter*>((IBaseFilter*)info->pSource)->Release();
        info->pSource = nullptr;
    }
#endif
    releaseRenderer(info);
    // The end filter is let go only once the graph has really removed it. If removal fails, the
    // pointer stays in the record and DarvixFreeStruct releases it.
    if (info->pEndFilter && info->pGraph && SUCCEEDED(info->pGraph->RemoveFilter(info->pEndFilter)))
        releaseField(info->pEndFilter);
    return S_OK;
}

#ifndef DARVIX_PRAVEX
// Moves to a sample (audio) or frame (other kinds), translating the number into the graph's time
// format where that differs. A graph without seeking answers S_OK and nothing moves.
YQEXPORT HRESULT YQAPI DarvixSeekStream(DARVIX_INFO* info, LARGE_INTEGER position)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info)
        return E_POINTER;
    if (!info->pMediaSeeking)
        return S_OK;
    const bool audio = info->streamKind == DARVIX_KIND_AUDIO;
    const GUID& unit = audio ? TIME_FORMAT_SAMPLE : TIME_FORMAT_FRAME;
    LONGLONG target = position.QuadPart;
    if (!IsEqualGUID(info->timeFormat, unit)) {
        // In 100-ns units the target is computed from the rate: graphs that
        // claim to convert sample units do not all do it.
        LONGLONG converted = 0;
        // A record whose time format is still GUID_NULL is treated as using 100-ns units.
        const bool mediaTime = IsEqualGUID(info->timeFormat, GUID_NULL) ||
                               IsEqualGUID(info->timeFormat, TIME_FORMAT_MEDIA_TIME);
        if (!mediaTime &&
            SUCCEEDED(info->pMediaSeeking->ConvertTimeFormat(&converted, &info->timeFormat, position.QuadPart, &unit))) {
            target = converted;
        } else {
            // At 44100 Hz, sample 1 starts at tick 226.76 and becomes 227; tick 226 would truncate
            // back to sample 0. Taking off 1e-6 before rounding up keeps a floating-point excess
            // from pushing an exact tick to the next one.
            const double rate = audio ? (info->pWaveFormat ? (double)info->pWaveFormat->nSamplesPerSec : 0.0)
                                      : info->framesPerSecond;
            // Written as a negation so that a NaN rate is refused along with zero and negative
            // ones.
            if (!(rate > 0))
                return E_INVALIDARG;
            // The first 100-ns tick at or after the sample's start: a
            // splitter truncates a time to the sample it falls in.
            target = (LONGLONG)ceil((double)position.QuadPart * 10000000.0 / rate - 1e-6);
        }
    }
    HRESULT hr = info->pMediaSeeking->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr,
                                                   AM_SEEKING_NoPositioning);
    if (FAILED(hr))
        return hr;
    // Stored in samples or frames, as the caller gave it, and only after the seek succeeded. Reads
    // then count on from here.
    info->position = position.QuadPart;
    return S_OK;
}
#else
// Discards what the renderer holds, seeks, reports the position reached and sets the graph running
// again. position and actual are in samples or frames, while info->position is kept as a time.
YQEXPORT HRESULT YQAPI DarvixSeekStream(DARVIX_INFO* info, LONGLONG position, LONGLONG* actual, DWORD flags)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info)
        return E_POINTER;
    if (!info->pMediaSeeking)
        return S_OK;
    // No sample from before the seek may be read after it.  The whole
    // graph pauses (the renderer's pause clears its end of stream): a
    // renderer paused alone would stay paused, as running a graph that
    // runs already changes no filter.
    HRESULT hr;
    // Failing to get the renderer does not stop the seek: hr is overwritten by SetPositions below.
    if (info->pRenderer || info->pEndFilter) {
        MiniRenderer* r = rendererOf(info, &hr);
        if (r) {
            r->discardSamples();
        }
    }
    const bool audio = info->streamKind == DARVIX_KIND_AUDIO;
    // Worked out before the format test because actual needs it too, even when the graph already
    // counts in samples or frames.
    const double rate = audio ? (info->pWaveFormat ? (double)info->pWaveFormat->nSamplesPerSec : 0.0)
                              : info->framesPerSecond;
    const GUID& unit = audio ? TIME_FORMAT_SAMPLE : TIME_FORMAT_FRAME;
    LONGLONG target = position;
    if (!IsEqualGUID(info->timeFormat, unit)) {
        if (!(rate > 0))
            return E_INVALIDARG;
        // The first 100-ns tick at or after the sample's start: a time
        // rounded to the nearest tick can fall just before it, and the
        // renderer then starts one sample frame early.
        target = (LONGLONG)ceil((double)position * 10000000.0 / rate - 1e-6);
    }
    // ReturnTime makes SetPositions write the reached time into target. With the key frame flag,
    // that can differ from the time asked for.
    DWORD how = AM_SEEKING_AbsolutePositioning | AM_SEEKING_ReturnTime;
    if (flags & 1)
        how |= AM_SEEKING_SeekToKeyFrame;
    hr = info->pMediaSeeking->SetPositions(&target, how, nullptr, AM_SEEKING_NoPositioning);
    if (FAILED(hr))
        return hr;
    // The call wrote back the time reached: a stream time in 100 ns.
    info->position = target;
    // Adding 0.5 rounds to the nearest unit and so undoes the rounding up above: at 30 frames per
    // second, frame 1 is sought as 333334, which gives 1.00 and comes back as 1.
    if (actual)
        *actual = (LONGLONG)((double)target * 1e-7 * rate + 0.5);
    hr = info->pMediaControl ? info->pMediaControl->Run() : S_OK;
    return FAILED(hr) ? hr : S_OK;
}
#endif

// Copies up to the given number of sample frames, a frame being one block of nBlockAlign bytes.
// framesRead is zeroed before the argument checks, so a refused request on the caller's own record
// reports 0.
YQEXPORT HRESULT YQAPI DarvixReadAudioSamples(DARVIX_INFO* info, void* buffer, DWORD frames, DWORD* framesRead)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (framesRead)
        *framesRead = 0;
    if (!info)
        return E_POINTER;
    if (info->streamKind != DARVIX_KIND_AUDIO || !info->pWaveFormat)
        return E_INVALIDARG;
    HRESULT hr;
    MiniRenderer* r = rendererOf(info, &hr);
    if (!r)
        return hr;
    if (!frames) {
#ifndef DARVIX_PRAVEX
        return E_NOTIMPL;
#else
        // The current sample without a copy: buffer receives its data.
        if (!buffer)
            return E_POINTER;
        const void* data = nullptr;
        DWORD bytes = 0;
        hr = r->getFrame(&data, &bytes);
        *(const void**)buffer = data;
        // Only whole frames are counted: 4410 bytes of 4-byte frames give 1102. A zero block size
        // gives 0 instead of a division by zero.
        if (framesRead && SUCCEEDED(hr))
            *framesRead = info->pWaveFormat->nBlockAlign ? bytes / info->pWaveFormat->nBlockAlign : 0;
        return hr;
#endif
    }
    const DWORD align = info->pWaveFormat->nBlockAlign;
    // Keeps frames * align within 32 bits. With 4-byte frames the limit is 1073741823, or
    // 4294967292 bytes; one more would wrap round to 0.
    if (!align || !buffer || frames > 0xFFFFFFFFu / align)
        return E_INVALIDARG;
    const DWORD wanted = frames * align;
    DWORD got = 0;
    hr = S_OK;
    // One readData call may deliver less than asked, so the loop goes on at the byte where the
    // last one ended.
    while (got < wanted) {
        DWORD n = 0;
        HRESULT call = r->readData((BYTE*)buffer + got, wanted - got, &n);
        // A failed read ends the loop but is not passed on: the caller gets S_OK with framesRead
        // below frames.
        if (FAILED(call)) {
            hr = S_OK;
            break;
        }
        // Success without data would otherwise loop forever. The renderer's own success code is
        // returned, so the caller can see why the data stopped.
        if (!n) {
            hr = call;
            break;
        }
        got += n;
#ifndef DARVIX_PRAVEX
        info->position += n / align;
#endif
    }
    if (framesRead)
        *framesRead = got / align;
    return hr;
}

// Hands out the pointer that the renderer's getFrame returned; nothing is copied here. bits and
// size are cleared first and filled only after the length check, so a failure leaves null and 0.
// size may be null.
YQEXPORT HRESULT YQAPI DarvixGetFrameBits(DARVIX_INFO* info, const void** bits, LONG* size)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (bits)
        *bits = nullptr;
    if (size)
        *size = 0;
    if (!info || !bits)
        return E_POINTER;
    if (info->streamKind != DARVIX_KIND_VIDEO || !info->pVideoHeader)
        return E_INVALIDARG;
    HRESULT hr;
    MiniRenderer* r = rendererOf(info, &hr);
    if (!r)
        return hr;
    const void* frame = nullptr;
    DWORD bytes = 0;
    hr = r->getFrame(&frame, &bytes);
    if (FAILED(hr))
        return hr;
    // A sample shorter than the header's frame would be read past its end.
    if (bytes < videoImageSize(info->pVideoHeader))
        return (HRESULT)0x8004E008L;
    *bits = frame;
    if (size)
        *size = (LONG)bytes;
#ifndef DARVIX_PRAVEX
    // Counts frames delivered, so a failed call leaves the position as it was.
    ++info->position;
#endif
    return S_OK;
}

#ifndef DARVIX_PRAVEX
// Estimates the count from the duration in seconds. An unknown or zero duration is not an error:
// the answer is S_OK with a count of 0.
YQEXPORT HRESULT YQAPI DarvixGetNumSamples(DARVIX_INFO* info, LARGE_INTEGER* count)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info || !count)
        return E_POINTER;
    count->QuadPart = 0;
    double seconds = 0;
    if (!info->pMediaPosition || FAILED(info->pMediaPosition->get_Duration(&seconds)) || !(seconds > 0))
        return S_OK;
    // Adding 0.5 rounds to the nearest whole: 10.01 s at 29.97 frames per second is 299.9997,
    // which truncation alone would turn into 299 instead of 300.
    if (info->streamKind == DARVIX_KIND_VIDEO)
        count->QuadPart = (LONGLONG)(seconds * info->framesPerSecond + 0.5);
    else if (info->pWaveFormat)
        count->QuadPart = (LONGLONG)((double)info->pWaveFormat->nSamplesPerSec * seconds + 0.5);
    return S_OK;
}
#else
// Here the duration comes from IMediaSeeking, in whatever time format the graph is using, and has
// to be brought to samples or frames. If it cannot be had, the result is S_OK with a count of 0.
YQEXPORT HRESULT YQAPI DarvixGetNumSamples(DARVIX_INFO* info, LARGE_INTEGER* count)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info || !count)
        return E_POINTER;
    count->QuadPart = 0;
    LONGLONG duration = 0;
    if (!info->pMediaSeeking || FAILED(info->pMediaSeeking->GetDuration(&duration)))
        return S_OK;
    const bool audio = info->streamKind == DARVIX_KIND_AUDIO;
    const GUID& unit = audio ? TIME_FORMAT_SAMPLE : TIME_FORMAT_FRAME;
    if (IsEqualGUID(info->timeFormat, unit)) {
        count->QuadPart = duration;
        return S_OK;
    }
    // Another time format: converted by the graph, else read as 100 ns.
    LONGLONG converted = 0;
    const bool mediaTime = IsEqualGUID(info->timeFormat, GUID_NULL) ||
                           IsEqualGUID(info->timeFormat, TIME_FORMAT_MEDIA_TIME);
    if (!mediaTime && SUCCEEDED(info->pMediaSeeking->ConvertTimeFormat(&converted, &unit, duration, &info->timeFormat))) {
        count->QuadPart = converted;
        return S_OK;
    }
    const double rate = audio ? (info->pWaveFormat ? (double)info->pWaveFormat->nSamplesPerSec : 0.0)
                              : info->framesPerSecond;
    // A duration of 25000000 is 2.5 s, which at 48000 Hz gives 120000 samples. With no rate known
    // the count stays 0.
    if (rate > 0)
        count->QuadPart = (LONGLONG)((double)duration * 1e-7 * rate + 0.5);
    return S_OK;
}
#endif

YQEXPORT HRESULT YQAPI DarvixGetStreamLength(DARVIX_INFO* info, double* seconds)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info || !seconds)
        return E_POINTER;
    *seconds = 0.0;
    // Zeroed again because a failing call may have written to it. A caller sees S_OK and 0.0 for
    // an unknown length.
    if (info->pMediaPosition && FAILED(info->pMediaPosition->get_Duration(seconds)))
        *seconds = 0.0;
    return S_OK;
}

// Takes the graph down but leaves formats and the caller's block for DarvixFreeStruct. A record
// marked isRaw goes to closeRaw at once.
YQEXPORT HRESULT YQAPI DarvixClose(DARVIX_INFO* info)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info)
        return E_POINTER;
    if (info->isRaw)
        return darvix::closeRaw(info);
#ifndef DARVIX_PRAVEX
    if (info->pMediaControl)
        info->pMediaControl->Stop();
    releaseField(info->pMediaControl);
    releaseField(info->pMediaPosition);
    releaseField(info->pMediaSeeking);
    // The filter has to leave the graph while both pointers are still held.
    if (info->pFilter && info->pGraph)
        info->pGraph->RemoveFilter(info->pFilter);
    releaseField(info->pFilter);
    releaseField(info->pGraph);
#else
    if (info->pMediaControl)
        info->pMediaControl->Stop();
    // pMediaControl and pGraph are left in place on purpose, as closeRaw still has to stop the
    // graph and take it apart.
    releaseField(info->pMediaPosition);
    releaseField(info->pMediaSeeking);
    releaseField(info->pStreamPin);
    releaseField(info->pFilter);
    // The graph's video window leaves the caller's window first.
    if (info->hasVideoWindow && info->pGraph) {
        IVideoWindow* vw = nullptr;
        if (SUCCEEDED(info->pGraph->QueryInterface(IID_IVideoWindow, (void**)&vw)) && vw) {
            // Hidden before it loses its owner; otherwise the window would show up on the desktop
            // on its own.
            vw->put_Visible(OAFALSE);
            vw->put_Owner((OAHWND) nullptr);
            vw->Release();
        }
        info->hasVideoWindow = 0;
    }
    releaseRenderer(info);
    releaseField(info->pEndFilter);
    // Stopped again, then every pin disconnected and the graph released
    // under the guard, as for a graph built step by step.
    return darvix::closeRaw(info);
#endif
    return S_OK;
}

// Releases what the record holds, but not the record's own memory. It neither stops the graph nor
// removes filters from it, so DarvixClose belongs before it.
YQEXPORT void YQAPI DarvixFreeStruct(DARVIX_INFO* info)
{
    if (info && !recordIsOurs(info))
        return;
    if (!info)
        return;
#ifndef DARVIX_PRAVEX
    if (info->pSource) {
        ((IBaseFilter*)info->pSource)->Release();
        info->pSource = nullptr;
    }
#endif
    releaseRenderer(info);
    releaseField(info->pEndFilter);
    releaseField(info->pStreamPin);
    releaseField(info->pFilter);
    releaseField(info->pMediaControl);
    releaseField(info->pMediaPosition);
    releaseField(info->pMediaSeeking);
    releaseField(info->pGraph);
    freeFormats(info);
    freeBlock(info->pCallerBlock);
    // Cleared together with the two words so that the record no longer points at the freed block.
    info->pCallerBlock = nullptr;
    info->callerWord1 = 0;
    info->callerWord2 = 0;
}

#ifndef DARVIX_PRAVEX
YQEXPORT BOOL YQAPI DarvixIsType(LPCWSTR, GUID) { return FALSE; }
#else
namespace darvix {
// rendererOf has internal linkage; this wrapper makes the same lookup callable from other source
// files, with the same rule that the record owns the reference.
MiniRenderer* rendererOfRecord(DARVIX_INFO* info, HRESULT* hr) { return rendererOf(info, hr); }
}  // namespace darvix
#endif
