// fastinfo.cpp - quick file information: the graph that would play a file
// is built into two null renderers of the library's own inside one shared
// graph that is never run, and the duration and the splitter's outputs are
// read from it.
//
// Threads: callers serialise the three calls among themselves; the graph
// has no thread of its own and is never run.
#include "darvixstate.h"

#include <uuids.h>
#include <new>

#include "renderer.h"

const GUID DARVIX_FILETYPE_MPEG = {0xE2E04712, 0x3885, 0x11D3, {0x8A, 0x37, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x56}};
const GUID DARVIX_FILETYPE_QUICKTIME = {0xE2E04713, 0x3885, 0x11D3, {0x8A, 0x37, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x56}};

namespace darvix {
namespace {

const CLSID kMpeg1Splitter = {0x336475D0, 0x942A, 0x11CE, {0xA8, 0x70, 0x00, 0xAA, 0x00, 0x2F, 0xEA, 0xB5}};
const CLSID kQuickTimeParser = {0xD51BD5A0, 0x7548, 0x11CF, {0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A}};

// A renderer that takes one major type and drops every sample.
class NullRenderer : public dshow::BaseRenderer {
public:
    explicit NullRenderer(REFGUID major) : dshow::BaseRenderer(L"MinRend", nullptr, GUID_NULL, L"Input"), major_(major) {}
    HRESULT checkMediaType(const AM_MEDIA_TYPE& mt) override
    {
        // Only the major type is compared, so any subtype is accepted, compressed data included.
        return IsEqualGUID(mt.majortype, major_) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT doRenderSample(IMediaSample*) override { return S_OK; }

private:
    GUID major_;
};

// One graph shared by all callers. uses counts successful DarvixInitFastGraph calls, and graph is
// non-null while uses is above 0.
struct FastGraph {
    IGraphBuilder* graph = nullptr;
    LONG uses = 0;
} g_fast;

}  // namespace
}  // namespace darvix

using namespace darvix;

YQEXPORT HRESULT YQAPI DarvixInitFastGraph(void)
{
    if (g_fast.uses == 0) {
        HRESULT hr = CoCreateInstance(CLSID_FilterGraphNoThread, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      (void**)&g_fast.graph);
        if (FAILED(hr)) {
            // uses is still 0 here, so a failed creation leaves nothing to free and the next call
            // tries again.
            g_fast.graph = nullptr;
            return hr;
        }
    }
    ++g_fast.uses;
    return S_OK;
}

YQEXPORT HRESULT YQAPI DarvixFreeFastGraph(void)
{
    if (g_fast.uses <= 0)
        return S_OK;  // no graph is held
    // With two inits, the first free takes uses from 2 to 1 and keeps the graph; the second
    // reaches 0, removes the filters and releases it.
    if (--g_fast.uses == 0 && g_fast.graph) {
        emptyGraph(g_fast.graph);
        releaseField(g_fast.graph);
    }
    return S_OK;
}

YQEXPORT HRESULT YQAPI DarvixGetFastInfo(LPCWSTR path, YQFASTFILE_INFO* info)
{
    if (g_fast.uses <= 0 || !g_fast.graph)
        return E_UNEXPECTED;
    if (!path || !info)
        return E_POINTER;
    IGraphBuilder* graph = g_fast.graph;
    // The filters of the previous file stay in the graph after a call returns, so they are removed
    // before a new file is built.
    emptyGraph(graph);
    // Both renderers must be in the graph before RenderFile, which tries filters already present
    // before it looks for registered ones. Otherwise the streams could end in real audio and video
    // renderers.
    for (const GUID* major : {&MEDIATYPE_Audio, &MEDIATYPE_Video}) {
        NullRenderer* r = new (std::nothrow) NullRenderer(*major);
        if (!r)
            return E_OUTOFMEMORY;
        r->NonDelegatingAddRef();
        HRESULT hr = graph->AddFilter(static_cast<IBaseFilter*>(r), L"MinRend");
        // The graph took its own reference in AddFilter, so the local one is dropped at once,
        // whether or not adding succeeded.
        static_cast<IBaseFilter*>(r)->Release();
        if (FAILED(hr))
            return hr;
    }
    HRESULT hr = graph->RenderFile(path, nullptr);
    // Success codes for a partly rendered file pass here, so a file with one unplayable stream
    // still yields its information.
    if (FAILED(hr))
        return hr;
    IMediaPosition* position = nullptr;
    double seconds = 0;
    if (SUCCEEDED(graph->QueryInterface(IID_IMediaPosition, (void**)&position)) && position) {
        // Seconds become 100-nanosecond units: 2.5 s gives 25,000,000. If the duration can't be
        // had, the caller's field keeps its old value.
        if (SUCCEEDED(position->get_Duration(&seconds)))
            info->duration = (LONGLONG)(seconds * 10000000.0);
        position->Release();
    }
    IBaseFilter* splitter = nullptr;
    GUID type = GUID_NULL;
    {
        IEnumFilters* filters = nullptr;
        if (SUCCEEDED(graph->EnumFilters(&filters)) && filters) {
            IBaseFilter* f = nullptr;
            // The search stops at the first known splitter and keeps the enumerator's reference to
            // it; filters that don't match are released as they are passed.
            while (!splitter && filters->Next(1, &f, nullptr) == S_OK && f) {
                CLSID id = GUID_NULL;
                f->GetClassID(&id);
                if (IsEqualGUID(id, kMpeg1Splitter)) {
                    splitter = f;
                    type = DARVIX_FILETYPE_MPEG;
                } else if (IsEqualGUID(id, kQuickTimeParser)) {
                    splitter = f;
                    type = DARVIX_FILETYPE_QUICKTIME;
                } else {
                    f->Release();
                }
                f = nullptr;
            }
            filters->Release();
        }
    }
    // Neither splitter was found. The duration may already be stored by now, while fileType and
    // streamKinds are untouched.
    if (!splitter)
        return E_NOTIMPL;
    info->fileType = type;
    hr = S_OK;
    if (info->streamKinds) {
        // One entry is inserted for each output pin until nthPin finds no more, so a pin of no
        // known kind still gets its 0. A failed insert ends the loop, and its error is returned
        // after the splitter is released.
        for (int i = 0; SUCCEEDED(hr); ++i) {
            IPin* p = nthPin(splitter, PINDIR_OUTPUT, i);
            if (!p)
                break;
            DWORD kind = pinKind(p);
            p->Release();
            hr = YqList_InsertList(info->streamKinds, -1, &kind, 1);
        }
    }
    splitter->Release();
    return FAILED(hr) ? hr : S_OK;
}
