// playback.cpp - playing an opened file through DirectShow's own renderers
// (the playing build only): the kinds of its streams, rendering them, the
// video window parented into a caller's window, start, pause and position,
// and video frames handed out with their stream times.
//
// Threads: the caller's thread drives the graph; the graph's own threads
// render.  No lock of the library is held while the graph is called.
#include "darvixstate.h"

#include "minirenderer.h"

namespace darvix {
MiniRenderer* rendererOfRecord(DARVIX_INFO* info, HRESULT* hr);
}

using namespace darvix;

namespace {
constexpr LONG kChildStyle = 0x46000000;  // WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
}

YQEXPORT HRESULT YQAPI DarvixGetStreamType(DARVIX_INFO* info, DWORD n, DWORD* kind)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info || !kind)
        return E_POINTER;
    *kind = 0;
    if (n >= info->streamCount || !info->pFilter)
        return E_INVALIDARG;
    info->streamKind = 0;
    IPin* pin = nthPin(info->pFilter, info->isReader ? PINDIR_OUTPUT : PINDIR_INPUT, (int)n);
    if (!pin)
        return E_INVALIDARG;
    const HRESULT hr = captureFormat(info, pin);
    pin->Release();
    *kind = info->streamKind;
    // The record keeps no format: a stream opened next captures afresh.
    freeFormats(info);
    info->streamKind = 0;
    return hr;
}

YQEXPORT HRESULT YQAPI DarvixSetVideoWindow(DARVIX_INFO* info, HWND window, RECT* rect)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info)
        return E_POINTER;
    if (!info->pGraph)
        return E_INVALIDARG;
    IVideoWindow* vw = nullptr;
    HRESULT hr = info->pGraph->QueryInterface(IID_IVideoWindow, (void**)&vw);
    if (FAILED(hr))
        return hr;
    vw->put_Visible(OAFALSE);
    hr = vw->put_Owner((OAHWND)window);
    if (window) {
        hr = vw->put_WindowStyle(kChildStyle);
        if (rect)
            hr = vw->SetWindowPosition(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        hr = vw->put_Visible(OATRUE);
    }
    info->hasVideoWindow = window ? 1 : 0;
    vw->Release();
    return hr;
}

YQEXPORT HRESULT YQAPI DarvixDefaultRender(DARVIX_INFO* info, HWND window, RECT* rect)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info)
        return E_POINTER;
    if (!info->pFilter || !info->pGraph)
        return E_INVALIDARG;
    HRESULT result = S_OK;
    for (DWORD i = 0; i < info->streamCount; ++i) {
        DWORD kind = 0;
        if (FAILED(DarvixGetStreamType(info, i, &kind)))
            continue;
        if (kind != DARVIX_KIND_AUDIO && kind != DARVIX_KIND_VIDEO)
            continue;
        IPin* pin = nthPin(info->pFilter, PINDIR_OUTPUT, (int)i);
        if (!pin)
            continue;
        const HRESULT hr = info->pGraph->Render(pin);
        pin->Release();
        if (FAILED(hr))
            result = hr;
    }
    if (FAILED(result))
        return result;
    return DarvixSetVideoWindow(info, window, rect);
}

YQEXPORT HRESULT YQAPI DarvixStartPlay(DARVIX_INFO* info, LONGLONG position)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info)
        return E_POINTER;
    if (!info->pMediaSeeking || !info->pMediaControl)
        return E_INVALIDARG;
    info->pMediaSeeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    return info->pMediaControl->Run();
}

YQEXPORT HRESULT YQAPI DarvixPausePlay(DARVIX_INFO* info, LONGLONG position)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info)
        return E_POINTER;
    if (!info->pMediaSeeking || !info->pMediaControl)
        return E_INVALIDARG;
    info->pMediaControl->Pause();
    info->pMediaSeeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    return info->pMediaControl->StopWhenReady();
}

YQEXPORT HRESULT YQAPI DarvixGetPlayPos(DARVIX_INFO* info, LONGLONG* position)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (!info || !position)
        return E_POINTER;
    *position = 0;
    if (!info->pMediaSeeking)
        return E_INVALIDARG;
    return info->pMediaSeeking->GetCurrentPosition(position);
}

YQEXPORT HRESULT YQAPI DarvixGetFrameBitsTime(DARVIX_INFO* info, const void** bits, LONG* reserved, LONGLONG* start,
                                              LONGLONG* stop)
{
    if (info && !recordIsOurs(info))
        return E_INVALIDARG;
    if (bits)
        *bits = nullptr;
    if (reserved)
        *reserved = 0;
    if (!info || !bits || !start || !stop)
        return E_POINTER;
    if (info->streamKind != DARVIX_KIND_VIDEO || !info->pVideoHeader)
        return E_INVALIDARG;
    HRESULT hr;
    MiniRenderer* r = rendererOfRecord(info, &hr);
    if (!r)
        return hr;
    const void* frame = nullptr;
    DWORD bytes = 0;
    hr = r->getFrame(&frame, &bytes, start, stop);
    if (FAILED(hr))
        return hr;
    if (bytes < videoImageSize(info->pVideoHeader))
        return (HRESULT)0x8004E008L;
    *bits = frame;
    if (*start < 0) {
        // A frame without times follows the previous one for one frame.
        const double fps = info->framesPerSecond > 0 ? info->framesPerSecond : 0;
        *start = info->position;
        *stop = *start + (fps > 0 ? (LONGLONG)(10000000.0 / fps + 0.5) : 0);
    }
    info->position = *stop;
    return S_OK;
}
