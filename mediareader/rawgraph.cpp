// rawgraph.cpp - graphs built filter by filter from a file reader or a
// file writer, the renderer or push sources attached at the end, writing
// buffers, and the output formats of a compressor.
#include "darvixstate.h"

#include <uuids.h>

#include <common/faultguard.h>
#include <initializer_list>

#ifndef DARVIX_PRAVEX
#include "pushsource.h"
#endif

namespace darvix {
namespace {

// Builds filter graphs one filter at a time and keeps their state in a DARVIX_INFO. DarvixOpenRaw
// starts from a file reader and DarvixCreateRaw from a file writer; DarvixAddFilter then grows the
// chain at pLastFilter, downstream for reading and upstream for writing. DarvixCreateStream and
// DarvixStartRaw attach the end of the stream and run it, DarvixWriteData feeds a stream being
// written, and closeRaw takes the graph apart. The helpers find pins, connect them and bind
// compressors by display name. Interface fields of the record own the references they hold.
HRESULT createFilter(REFCLSID clsid, IBaseFilter** out)
{
    *out = nullptr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IBaseFilter, (void**)out);
}

// Every connected pin of a filter, with its peer, disconnected.
void disconnectAll(IGraphBuilder* graph, IBaseFilter* filter)
{
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins)) || !pins)
        return;
    IPin* p = nullptr;
    while (pins->Next(1, &p, nullptr) == S_OK && p) {
        disconnectPin(graph, p);
        p->Release();
        p = nullptr;
    }
    pins->Release();
}

// The first unconnected pin of a direction, with a reference, or null.
IPin* firstFreePin(IBaseFilter* filter, PIN_DIRECTION dir)
{
    for (int i = 0;; ++i) {
        IPin* p = nthPin(filter, dir, i);
        if (!p)
            return nullptr;
        IPin* peer = nullptr;
        // A free pin answers ConnectedTo with an error and no peer. The reference from nthPin then
        // passes to the caller; for a connected pin both references are dropped before the next
        // index is tried.
        if (p->ConnectedTo(&peer) != S_OK || !peer)
            return p;
        peer->Release();
        p->Release();
    }
}

// Connects the first free output of from that takes to's input pin.
HRESULT connectFreeOutput(IGraphBuilder* graph, IBaseFilter* from, IPin* input)
{
    // Stays E_FAIL when there is no free output at all; otherwise the caller gets the error of the
    // last pin tried.
    HRESULT last = E_FAIL;
    for (int i = 0;; ++i) {
        IPin* out = nthPin(from, PINDIR_OUTPUT, i);
        if (!out)
            return last;
        IPin* peer = nullptr;
        if (out->ConnectedTo(&peer) == S_OK && peer) {
            peer->Release();
            out->Release();
            continue;
        }
        // ConnectDirect puts no filter in between, so the chain holds just the filters the caller
        // added.
        last = graph->ConnectDirect(out, input, nullptr);
        out->Release();
        if (SUCCEEDED(last))
            return S_OK;
    }
}

// True when the seeking interface converts the unit to 100-ns units as the
// stream's rate says (a second's worth of samples, or 100 frames).
bool honoursUnit(DARVIX_INFO* info, REFGUID unit)
{
    const bool video = IsEqualGUID(unit, TIME_FORMAT_FRAME);
    // A missing wave format counts as rate 0, which makes the answer false before anything is
    // converted.
    const double rate = video ? info->framesPerSecond : (info->pWaveFormat ? info->pWaveFormat->nSamplesPerSec : 0);
    if (!(rate > 0))
        return false;
    const LONGLONG units = video ? 100 : (LONGLONG)rate;
    LONGLONG time = 0;
    if (FAILED(info->pMediaSeeking->ConvertTimeFormat(&time, &TIME_FORMAT_MEDIA_TIME, units, &unit)))
        return false;
    // At 25 frames per second 100 frames last 4 s, so 40000000 is expected and 39960000 to
    // 40040000 is accepted. A graph that hands the 100 back unchanged fails the test. The 0.1
    // percent leaves room for rounding of the rate.
    const double expected = (double)units / rate * 10000000.0;
    return time > 0 && (double)time > expected * 0.999 && (double)time < expected * 1.001;
}

// Releases pStreamPin when it is a pin of filter.
void releaseOwnPin(DARVIX_INFO* info, IBaseFilter* filter)
{
    if (!info->pStreamPin)
        return;
    PIN_INFO pin = {};
    if (SUCCEEDED(info->pStreamPin->QueryPinInfo(&pin))) {
        // QueryPinInfo returns the filter with a reference. It is compared first and then
        // released, whether or not the pin belongs to it.
        const bool own = pin.pFilter == filter;
        if (pin.pFilter)
            pin.pFilter->Release();
        if (own)
            releaseField(info->pStreamPin);
    }
}

// A compressor's display name is bound only when it names a device of the
// audio or video compressor category.
bool isCompressorName(LPCWSTR name)
{
    if (!name || wcsncmp(name, L"@device:", 8) != 0)
        return false;
    ICreateDevEnum* devices = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                (void**)&devices)))
        return false;
    bool found = false;
    for (const GUID* category : {&CLSID_AudioCompressorCategory, &CLSID_VideoCompressorCategory}) {
        IEnumMoniker* monikers = nullptr;
        // An empty category gives S_FALSE and no enumerator, which SUCCEEDED would let through.
        if (devices->CreateClassEnumerator(*category, &monikers, 0) != S_OK || !monikers)
            continue;
        IMoniker* m = nullptr;
        while (!found && monikers->Next(1, &m, nullptr) == S_OK && m) {
            LPOLESTR display = nullptr;
            if (SUCCEEDED(m->GetDisplayName(nullptr, nullptr, &display)) && display) {
                // Compared without regard to case, while the prefix test above is exact.
                found = !lstrcmpiW(display, name);
                CoTaskMemFree(display);
            }
            m->Release();
            m = nullptr;
        }
        monikers->Release();
    }
    devices->Release();
    return found;
}

// Turns a display name into a filter with a reference for the caller. Names that are not listed in
// the compressor categories are refused before they are parsed, since parsing and binding would
// otherwise accept a moniker of some other kind.
HRESULT bindCompressor(LPCWSTR name, IBaseFilter** out)
{
    *out = nullptr;
    if (!isCompressorName(name))
        return E_INVALIDARG;
    IBindCtx* context = nullptr;
    HRESULT hr = CreateBindCtx(0, &context);
    if (FAILED(hr))
        return hr;
    IMoniker* moniker = nullptr;
    ULONG eaten = 0;
    hr = MkParseDisplayName(context, name, &eaten, &moniker);
    if (SUCCEEDED(hr) && moniker) {
        hr = moniker->BindToObject(context, nullptr, IID_IBaseFilter, (void**)out);
        moniker->Release();
    } else if (SUCCEEDED(hr)) {
        // A parse that succeeds without a moniker must not look like success, because out is still
        // null.
        hr = E_FAIL;
    }
    context->Release();
    return hr;
}

// The graph's release, under a guard: a filter that faults while it goes
// does not take the caller with it.
void releaseGraph(void* graph) { ((IGraphBuilder*)graph)->Release(); }

}  // namespace

// Takes a raw graph down in a fixed order: stop, let go of the record's interfaces and pins,
// disconnect the filters, release the graph. Fields that are null are passed over, so a partly
// built record can be closed too.
HRESULT closeRaw(DARVIX_INFO* info)
{
    if (info->pMediaControl)
        info->pMediaControl->Stop();
    releaseField(info->pMediaControl);
    releaseField(info->pMediaPosition);
    releaseField(info->pMediaSeeking);
    releaseField(info->pFilter);
    // Disconnecting may free the pins of the filters (splitters do).
    releaseField(info->pStreamPin);
    if (info->pGraph) {
        IEnumFilters* filters = nullptr;
        if (SUCCEEDED(info->pGraph->EnumFilters(&filters)) && filters) {
            IBaseFilter* f = nullptr;
            while (filters->Next(1, &f, nullptr) == S_OK && f) {
                // The filters are disconnected but not removed, because removing one would put the
                // enumerator out of step with the graph.
                disconnectAll(info->pGraph, f);
                f->Release();
                f = nullptr;
            }
            filters->Release();
        }
        IGraphBuilder* graph = info->pGraph;
        // The field is cleared before the guarded release, so the record no longer points at the
        // graph even if a filter faults on the way out.
        info->pGraph = nullptr;
        talun::callGuarded(releaseGraph, graph, talun::decideOnProgramFaults, nullptr);
    }
    return S_OK;
}

}  // namespace darvix

using namespace darvix;

// Starts a graph for reading, with the file reader as its first and last filter. The record is
// overwritten without releasing anything, so it must not hold a graph from an earlier open.
YQEXPORT HRESULT YQAPI DarvixOpenRaw(LPCWSTR path, DARVIX_INFO* info, DWORD flags)
{
    if (!info || !path)
        return E_POINTER;
    if (!(flags & DARVIX_OPEN_READ))
        return E_FAIL;
    ZeroMemory(info, sizeof *info);
    info->isRaw = 1;
    IGraphBuilder* graph = nullptr;
    IBaseFilter* reader = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, (void**)&graph);
    if (FAILED(hr))
        return hr;
    hr = createFilter(CLSID_AsyncReader, &reader);
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(reader, nullptr);
    if (SUCCEEDED(hr)) {
        IFileSourceFilter* source = nullptr;
        if (SUCCEEDED(reader->QueryInterface(IID_IFileSourceFilter, (void**)&source)) && source) {
            hr = source->Load(path, nullptr);
            source->Release();
        }
        info->isReader = 1;
    }
    // The interfaces are gathered in locals and reach the record only once all of them are there.
    // A failed open therefore leaves no graph or filter in it.
    IMediaControl* control = nullptr;
    IMediaPosition* position = nullptr;
    if (SUCCEEDED(hr))
        hr = graph->QueryInterface(IID_IMediaControl, (void**)&control);
    if (SUCCEEDED(hr))
        hr = graph->QueryInterface(IID_IMediaPosition, (void**)&position);
#ifdef DARVIX_PRAVEX
    IMediaSeeking* seeking = nullptr;
    if (SUCCEEDED(hr))
        hr = graph->QueryInterface(IID_IMediaSeeking, (void**)&seeking);
    if (SUCCEEDED(hr))
        hr = seeking->GetTimeFormat(&info->timeFormat);
    // No step after this one can fail, so the record gets a seeking interface only when the open
    // succeeds.
    if (FAILED(hr))
        releaseField(seeking);
    info->pMediaSeeking = seeking;
#endif
    if (SUCCEEDED(hr)) {
        info->streamCount = (DWORD)pinCount(reader, PINDIR_OUTPUT);
        info->pFilter = reader;
        // pFilter takes over the reference from the creation; pLastFilter needs one of its own,
        // because DarvixAddFilter and DarvixDelLastFilter release it separately.
        reader->AddRef();
        info->pLastFilter = reader;
        info->pGraph = graph;
        info->pMediaControl = control;
        info->pMediaPosition = position;
        return hr;
    }
    releaseField(control);
    releaseField(position);
    if (reader) {
        graph->RemoveFilter(reader);
        reader->Release();
    }
    graph->Release();
    return hr;
}

// The counterpart for writing: the file writer is the first filter, its input pins are counted,
// and later filters are put in front of it. No control interfaces are fetched here; DarvixStartRaw
// asks for them when they are missing.
YQEXPORT HRESULT YQAPI DarvixCreateRaw(LPCWSTR path, DARVIX_INFO* info, DWORD)
{
    if (!info || !path)
        return E_POINTER;
    ZeroMemory(info, sizeof *info);
    info->isRaw = 1;
    IGraphBuilder* graph = nullptr;
    IBaseFilter* writer = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, (void**)&graph);
    if (FAILED(hr))
        return hr;
    hr = createFilter(CLSID_FileWriter, &writer);
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(writer, nullptr);
    if (SUCCEEDED(hr)) {
        IFileSinkFilter* sink = nullptr;
        hr = writer->QueryInterface(IID_IFileSinkFilter, (void**)&sink);
        if (SUCCEEDED(hr)) {
            hr = sink->SetFileName(path, nullptr);
            sink->Release();
        }
    }
    if (SUCCEEDED(hr)) {
        // This flag sets the direction for the calls that follow: which side of pLastFilter is
        // connected, and whether a renderer or a source ends the chain.
        info->isReader = 0;
        info->streamCount = (DWORD)pinCount(writer, PINDIR_INPUT);
        info->pFilter = writer;
        writer->AddRef();
        info->pLastFilter = writer;
        info->pGraph = graph;
        return hr;
    }
    if (writer) {
        graph->RemoveFilter(writer);
        writer->Release();
    }
    graph->Release();
    return hr;
}

// Adds a filter at the open end of the chain and connects it to the filter added before. Either
// both steps succeed and pLastFilter moves on, or the filter is taken out again and the chain
// stays as it was.
YQEXPORT HRESULT YQAPI DarvixAddFilter(DARVIX_INFO* info, GUID clsid, DWORD)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
#ifdef DARVIX_PRAVEX
    // A record without a last filter starts its chain again at the file's own filter.
    if (info && !info->pLastFilter && info->pFilter) {
        info->pFilter->AddRef();
        info->pLastFilter = info->pFilter;
    }
#endif
    if (!info || !info->pGraph || !info->pLastFilter)
        return E_INVALIDARG;
    // Pins cannot normally be connected while the graph runs, so it is stopped first.
    if (info->pMediaControl)
        info->pMediaControl->Stop();
    IBaseFilter* filter = nullptr;
    HRESULT hr = createFilter(clsid, &filter);
    if (FAILED(hr))
        return hr;
    hr = info->pGraph->AddFilter(filter, nullptr);
    if (FAILED(hr)) {
        filter->Release();
        return hr;
    }
    // When reading, data flows from pLastFilter into the new filter; when writing, from the new
    // filter into pLastFilter. The input pin is therefore looked up on a different filter in each
    // case, and only its first input is tried.
    IPin* input = nthPin(info->isReader ? filter : info->pLastFilter, PINDIR_INPUT, 0);
    if (!input)
        hr = E_FAIL;
    else
        hr = connectFreeOutput(info->pGraph, info->isReader ? info->pLastFilter : filter, input);
    if (input)
        input->Release();
    if (SUCCEEDED(hr)) {
        // pLastFilter holds a reference of its own, also on the first filter.
        info->pLastFilter->Release();
        // The reference from the creation moves into the record, so there is no Release of filter
        // on this path.
        info->pLastFilter = filter;
        return S_OK;
    }
    info->pGraph->RemoveFilter(filter);
    filter->Release();
    return hr;
}

#ifndef DARVIX_PRAVEX
// Puts one kind into the list per output pin, in pin order. A null list is allowed and just walks
// the pins. When an insertion fails, the kinds put in before it stay in the list.
YQEXPORT HRESULT YQAPI DarvixLastFilterOutputs(DARVIX_INFO* info, HYQLIST kinds)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info || !info->pLastFilter)
        return E_INVALIDARG;
    for (int i = 0;; ++i) {
        IPin* p = nthPin(info->pLastFilter, PINDIR_OUTPUT, i);
        if (!p)
            return S_OK;
        DWORD kind = pinKind(p);
        p->Release();
        if (kinds) {
            HRESULT hr = YqList_InsertList(kinds, -1, &kind, 1);
            if (FAILED(hr))
                return hr;
        }
    }
}
#else
namespace {

// The output item of a pin: its kind and a copy of its format block, from
// its first type of video, audio, MIDI or interleaved DV; null when none.
DARVIX_OUTPUT_ITEM* outputItem(IPin* pin)
{
    static const GUID kInterleaved = {0x73766169, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    static const GUID kDvsd = {0x64737664, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    IEnumMediaTypes* types = nullptr;
    if (FAILED(pin->EnumMediaTypes(&types)) || !types)
        return nullptr;
    DARVIX_OUTPUT_ITEM* item = nullptr;
    AM_MEDIA_TYPE* mt = nullptr;
    bool found = false;
    while (!found && types->Next(1, &mt, nullptr) == S_OK && mt) {
        found = majorKind(mt->majortype) != 0 ||
                (IsEqualGUID(mt->majortype, kInterleaved) && IsEqualGUID(mt->subtype, kDvsd));
        if (found) {
            // storeMediaType does the sorting into kind and format block. It fills a temporary
            // record that is freed below, which is why the item gets copies of its own.
            DARVIX_INFO temp;
            ZeroMemory(&temp, sizeof temp);
            storeMediaType(&temp, *mt);
            item = (DARVIX_OUTPUT_ITEM*)allocBlock(sizeof *item);
            if (item) {
                item->kind = temp.streamKind;
                if (temp.pWaveFormat)
                    item->format = copyBlock(temp.pWaveFormat, waveFormatSize(temp.pWaveFormat));
                else if (temp.pVideoHeader)
                    item->format = copyBlock(temp.pVideoHeader, videoHeaderSize(temp.pVideoHeader));
            }
            DarvixFreeStruct(&temp);
        }
        // An enumerated media type belongs to the caller: the format block and the attached object
        // go first, then the structure that points to them.
        if (mt->pbFormat)
            CoTaskMemFree(mt->pbFormat);
        if (mt->pUnk)
            mt->pUnk->Release();
        CoTaskMemFree(mt);
        mt = nullptr;
    }
    types->Release();
    return item;
}

}  // namespace

// Lists the outputs of the last filter in one of two forms. With bit 0 of flags clear, each pin
// adds its kind; with it set, a pin adds a pointer to an item with kind and format, and pins
// without a recognised type are left out.
YQEXPORT HRESULT YQAPI DarvixLastFilterOutputs(DARVIX_INFO* info, HYQLIST items, DWORD flags)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info || !info->pLastFilter)
        return E_INVALIDARG;
    for (int i = 0;; ++i) {
        IPin* p = nthPin(info->pLastFilter, PINDIR_OUTPUT, i);
        if (!p)
            return S_OK;
        if (!(flags & 1)) {
            DWORD kind = pinKind(p);
            p->Release();
            if (items) {
                HRESULT hr = YqList_InsertList(items, -1, &kind, 1);
                if (FAILED(hr))
                    return hr;
            }
            continue;
        }
        DARVIX_OUTPUT_ITEM* item = outputItem(p);
        p->Release();
        if (!item)
            continue;
        HRESULT hr = items ? YqList_InsertList(items, -1, &item, 1) : S_OK;
        // Once inserted, the item and its format block belong to the list. Without a list, or when
        // the insertion fails, both are freed here, the block first because the item holds its
        // pointer.
        if (FAILED(hr) || !items) {
            freeBlock(item->format);
            freeBlock(item);
            if (FAILED(hr))
                return hr;
        }
    }
}
#endif

// Takes the last filter out of the graph and leaves the record without one; it does not step back
// to the filter before. With DARVIX_PRAVEX defined, having nothing to delete counts as success,
// also for a null record.
YQEXPORT HRESULT YQAPI DarvixDelLastFilter(DARVIX_INFO* info)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
#ifdef DARVIX_PRAVEX
    // The file's own filter stays: there is nothing before it to go back to.
    if (!info || !info->pLastFilter || !info->pGraph || info->pLastFilter == info->pFilter)
        return S_OK;
#endif
    if (!info || !info->pLastFilter || !info->pGraph)
        return E_INVALIDARG;
    // A splitter frees its output pins once its input is disconnected: the
    // stream pin is let go of first when it is one of them.
    releaseOwnPin(info, info->pLastFilter);
    disconnectAll(info->pGraph, info->pLastFilter);
    HRESULT hr = info->pGraph->RemoveFilter(info->pLastFilter);
    // The record lets go of the filter even when RemoveFilter fails; the caller still gets that
    // error.
    releaseField(info->pLastFilter);
    return hr;
}

// Attaches the end of a stream to the chain's free pin, through a compressor if one is named and
// can be bound. Without a compressor the format is read from the free pin. With one, no format is
// read here, so the record's streamKind must already be set.
YQEXPORT HRESULT YQAPI DarvixCreateStream(DARVIX_INFO* info, LPCWSTR compressor, LONG typeIndex)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info || !info->pGraph || !info->pLastFilter)
        return E_INVALIDARG;
    IPin* freePin = firstFreePin(info->pLastFilter, info->isReader ? PINDIR_OUTPUT : PINDIR_INPUT);
    if (!freePin)
        return E_INVALIDARG;
    IBaseFilter* codec = nullptr;
    IPin* codecInput = nullptr;
    // A name that cannot be bound is not an error: the stream is then made directly on the free
    // pin.
    if (compressor && SUCCEEDED(bindCompressor(compressor, &codec)) && codec) {
        if (SUCCEEDED(info->pGraph->AddFilter(codec, nullptr)))
            codecInput = nthPin(codec, PINDIR_INPUT, 0);
        // A compressor without an input pin is of no use in the chain, so it leaves the graph
        // again and the call goes on without it.
        if (!codecInput) {
            info->pGraph->RemoveFilter(codec);
            releaseField(codec);
        }
    } else {
        releaseField(codec);
    }
    HRESULT hr = S_OK;
    releaseField(info->pStreamPin);
    if (codecInput) {
        // pStreamPin needs its own reference, as the local one is released at the end of the call.
        codecInput->AddRef();
        info->pStreamPin = codecInput;
    } else {
        freePin->AddRef();
        info->pStreamPin = freePin;
        hr = captureFormat(info, freePin);
    }
    if (SUCCEEDED(hr)) {
        switch (info->streamKind) {
        case DARVIX_KIND_AUDIO:
        case DARVIX_KIND_VIDEO:
#ifndef DARVIX_PRAVEX
            hr = info->isReader ? connectRenderer(info) : connectPushSource(info);
#else
            // Writing has no push source here: nothing is connected.
            if (info->isReader)
                hr = connectRenderer(info);
#endif
            break;
        // These kinds succeed without a renderer or source being connected.
        case DARVIX_KIND_MIDI:
        case DARVIX_KIND_TEXT:
            break;
        default:
            hr = E_FAIL;
        }
    }
    // The compressor's output side comes after its input side, because compressors commonly offer
    // output types only once their input format is known.
    if (SUCCEEDED(hr) && codec) {
        IPin* codecOutput = nthPin(codec, PINDIR_OUTPUT, 0);
        if (!codecOutput) {
            hr = E_FAIL;
        } else {
            AM_MEDIA_TYPE* chosen = nullptr;
            IEnumMediaTypes* types = nullptr;
            if (typeIndex >= 0 && SUCCEEDED(codecOutput->EnumMediaTypes(&types)) && types) {
                // typeIndex counts from 0: 2 skips two types and takes the third. A negative index
                // or one past the end leaves chosen null, and the two pins then agree on a type
                // themselves.
                if (typeIndex > 0)
                    types->Skip((ULONG)typeIndex);
                if (types->Next(1, &chosen, nullptr) != S_OK)
                    chosen = nullptr;
                types->Release();
            }
            IPin* sinkPin = info->isReader ? codecInput : freePin;
            IPin* fromPin = info->isReader ? freePin : codecOutput;
            hr = info->pGraph->ConnectDirect(fromPin, sinkPin, chosen);
            if (chosen) {
                if (chosen->pbFormat)
                    CoTaskMemFree(chosen->pbFormat);
                if (chosen->pUnk)
                    chosen->pUnk->Release();
                CoTaskMemFree(chosen);
            }
            codecOutput->Release();
        }
    }
    if (FAILED(hr)) {
        // The stream is cleaned up before the compressor leaves the graph. The local references
        // below are dropped on success as well, when the graph keeps the compressor alive.
        cleanUpStream(info, nullptr);
        if (codec)
            info->pGraph->RemoveFilter(codec);
    }
    freePin->Release();
    if (codecInput)
        codecInput->Release();
    if (codec)
        codec->Release();
    return hr;
}

// Runs the graph from the beginning. For writing it only rewinds and runs; for reading it first
// connects the renderer to the last filter's output again and chooses the unit for seeking.
YQEXPORT HRESULT YQAPI DarvixStartRaw(DARVIX_INFO* info)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info || !info->pGraph)
        return E_INVALIDARG;
    // DarvixStopRaw releases these interfaces, so a restart fetches them again. Only the control
    // interface is required; without the others, positioning is left out.
    if (!info->pMediaPosition)
        info->pGraph->QueryInterface(IID_IMediaPosition, (void**)&info->pMediaPosition);
    if (!info->pMediaSeeking)
        info->pGraph->QueryInterface(IID_IMediaSeeking, (void**)&info->pMediaSeeking);
    if (!info->pMediaControl)
        info->pGraph->QueryInterface(IID_IMediaControl, (void**)&info->pMediaControl);
    if (!info->pMediaControl)
        return E_NOINTERFACE;
    if (!info->isReader) {
        if (info->pMediaPosition)
            info->pMediaPosition->put_CurrentPosition(0.0);
        const HRESULT hr = info->pMediaControl->Run();
        // A graph that could not run leaves no filter streaming.
        if (FAILED(hr))
            stopAfterFailedRun(info->pGraph, info->pMediaControl);
        return hr;
    }
    if (!info->pLastFilter)
        return E_INVALIDARG;
    // The pin is chosen by the kind already in the record; a record without a kind takes the first
    // output.
    IPin* pin = info->streamKind ? firstPinOfKind(info->pLastFilter, PINDIR_OUTPUT, info->streamKind)
                                 : nthPin(info->pLastFilter, PINDIR_OUTPUT, 0);
    if (!pin)
        return E_INVALIDARG;
    // The pin may still be connected from DarvixCreateStream or an earlier start, and a connected
    // pin cannot be connected again.
    disconnectPin(info->pGraph, pin);
    releaseField(info->pStreamPin);
    pin->AddRef();
    info->pStreamPin = pin;
    HRESULT hr = S_OK;
    // A format captured earlier is kept, so a restart does not read it a second time.
    if (!info->pWaveFormat && !info->pVideoHeader)
        hr = captureFormat(info, pin);
    if (SUCCEEDED(hr)) {
        info->pMediaControl->Stop();
        if (info->streamKind == DARVIX_KIND_AUDIO || info->streamKind == DARVIX_KIND_VIDEO)
            hr = connectRenderer(info);
    }
    if (SUCCEEDED(hr)) {
        if (info->pMediaSeeking) {
            // The graph's current unit is noted first and remains in the record if it refuses
            // frames or samples.
            info->pMediaSeeking->GetTimeFormat(&info->timeFormat);
            const GUID& unit = info->streamKind == DARVIX_KIND_VIDEO ? TIME_FORMAT_FRAME : TIME_FORMAT_SAMPLE;
            if (SUCCEEDED(info->pMediaSeeking->SetTimeFormat(&unit))) {
                // Kept only when the graph really counts in that unit: one
                // that takes the format but still seeks in 100-ns units
                // would land near the start.
                if (honoursUnit(info, unit)) {
                    info->timeFormat = unit;
                } else {
                    info->pMediaSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
                    info->timeFormat = TIME_FORMAT_MEDIA_TIME;
                }
            }
        }
        if (info->pMediaPosition)
            info->pMediaPosition->put_CurrentPosition(0.0);
        hr = info->pMediaControl->Run();
        // Run may answer S_FALSE while filters are still getting ready, and that counts as
        // started.
        if (SUCCEEDED(hr)) {
            pin->Release();
            return hr;
        }
        stopAfterFailedRun(info->pGraph, info->pMediaControl);
    }
    // Reached alike after a failed format capture, renderer connection or run.
    cleanUpStream(info, pin);
    return hr;
}

// Stops the graph and releases the control interfaces, but keeps the graph, its filters and the
// stream pin, so that DarvixStartRaw can run it again.
YQEXPORT HRESULT YQAPI DarvixStopRaw(DARVIX_INFO* info)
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
    return S_OK;
}

#ifndef DARVIX_PRAVEX
// Hands one buffer to the push source and returns when it has gone downstream or streaming has
// stopped. The bytes are copied on the way, so the caller may reuse the buffer afterwards.
YQEXPORT HRESULT YQAPI DarvixWriteData(DARVIX_INFO* info, BYTE* buffer, DWORD bytes)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info || !info->pEndFilter)
        return E_INVALIDARG;
    // The source is looked up on the first write and kept in the record together with the
    // reference from QueryInterface.
    if (!info->pSource) {
        void* s = nullptr;
        HRESULT hr = info->pEndFilter->QueryInterface(CLSID_YqMiniAudioSource, &s);
        if (FAILED(hr))
            return hr;
        // The cast below relies on the object being this module's own MiniSource; for another one
        // the reference is given back and nothing is stored.
        if (!madeHere(s)) {
            ((IUnknown*)s)->Release();
            return E_INVALIDARG;
        }
        info->pSource = s;
    }
    // The stored pointer was made from an IBaseFilter, so it is read back as one before the step
    // down to MiniSource; a direct cast from void pointer could miss the start of the object.
    MiniSource* source = static_cast<MiniSource*>((IBaseFilter*)info->pSource);
    return source->writeData(buffer, bytes);
}

// Finds a compressor's output formats for a given input by connecting a temporary push source to
// it in a graph of its own, which is never run. Each matching format block is copied into the
// list; the graph is taken down on success and failure alike.
YQEXPORT HRESULT YQAPI DarvixGetMediaFormat(LPCWSTR compressor, DWORD kind, void* inputFormat, HYQLIST formats)
{
    if (!compressor || !inputFormat || !formats)
        return E_POINTER;
    IGraphBuilder* graph = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, (void**)&graph);
    if (FAILED(hr))
        return hr;
    IBaseFilter* codec = nullptr;
    IPin* codecInput = nullptr;
    IPin* sourceOutput = nullptr;
    MiniSource* source = nullptr;
    hr = bindCompressor(compressor, &codec);
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(codec, nullptr);
    if (SUCCEEDED(hr)) {
        codecInput = nthPin(codec, PINDIR_INPUT, 0);
        if (!codecInput)
            hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        source = MiniSource::create();
        hr = source ? graph->AddFilter(static_cast<IBaseFilter*>(source), nullptr) : E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) {
        sourceOutput = nthPin(static_cast<IBaseFilter*>(source), PINDIR_OUTPUT, 0);
        // The format is set before Connect, because the source's pin has no type to offer until
        // then. Any kind but audio is read as a bitmap header, at a nominal 15 frames per second.
        if (kind == DARVIX_KIND_AUDIO)
            hr = source->setAudioFormat((const WAVEFORMATEX*)inputFormat);
        else
            hr = source->setVideoFormat((const BITMAPINFOHEADER*)inputFormat, 15.0);
    }
    if (SUCCEEDED(hr))
        hr = graph->Connect(sourceOutput, codecInput);
    if (SUCCEEDED(hr)) {
        IPin* out = nthPin(codec, PINDIR_OUTPUT, 0);
        IEnumMediaTypes* types = nullptr;
        if (out && SUCCEEDED(out->EnumMediaTypes(&types)) && types) {
            AM_MEDIA_TYPE* mt = nullptr;
            while (types->Next(1, &mt, nullptr) == S_OK && mt) {
                const bool wanted = mt->pbFormat && mt->cbFormat &&
                                    ((kind == DARVIX_KIND_AUDIO && IsEqualGUID(mt->majortype, MEDIATYPE_Audio)) ||
                                     (kind == DARVIX_KIND_VIDEO && IsEqualGUID(mt->majortype, MEDIATYPE_Video)));
                if (wanted) {
                    // The list gets a pointer to a process-heap copy that outlives the media type,
                    // and whoever empties the list has to free it. The block's length is not
                    // passed along. A copy that cannot be inserted is freed at once.
                    void* copy = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, mt->cbFormat);
                    if (copy) {
                        memcpy(copy, mt->pbFormat, mt->cbFormat);
                        if (FAILED(YqList_InsertList(formats, -1, &copy, 1)))
                            HeapFree(GetProcessHeap(), 0, copy);
                    }
                }
                if (mt->pbFormat)
                    CoTaskMemFree(mt->pbFormat);
                if (mt->pUnk)
                    mt->pUnk->Release();
                CoTaskMemFree(mt);
                mt = nullptr;
            }
            types->Release();
        }
        if (out)
            out->Release();
        // A compressor that lists no matching type still gives success, with nothing added to the
        // list.
        hr = S_OK;
    }
    if (sourceOutput)
        sourceOutput->Release();
    if (codecInput)
        codecInput->Release();
    if (source)
        static_cast<IBaseFilter*>(source)->Release();
    if (codec)
        codec->Release();
    emptyGraph(graph);
    graph->Release();
    return hr;
}
#endif
