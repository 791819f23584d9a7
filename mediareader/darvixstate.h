// darvixstate.h - what the reader's concepts share (internal): global
// blocks, format sizes, the pin helpers, capturing a stream's format into
// the record, and attaching the reader's renderer or push source.
//
// Threads: a record is driven by one caller thread at a time; the graph's
// streaming threads meet the caller only inside the renderer and the push
// source (minirenderer.h, pushsource.h), whose locks are their own.  The
// library holds no lock while it calls into the graph.
#pragma once
#include <windows.h>
#include <dshow.h>

#include "darvix.h"

namespace darvix {

// {077C5C40-6A21-11D0-9DD3-00AA006BA2BA}: the renderer, also the id that
// gives the renderer object itself.
extern const CLSID CLSID_YqMiniRenderer;
// {08F45740-6A16-11D0-9DD3-00AA006BA2BA}: the push source, likewise.
extern const CLSID CLSID_YqMiniAudioSource;

HMODULE module();

// Whether a COM object's code is this library's (its first table of
// methods lies in this module).
bool madeHere(const void* object);
// Whether a record was filled by this library and not by the other build:
// its end filter and the objects it caches are this module's own and, in
// the playing build, the words the other build keeps its renderer in are
// clear.  The two builds' records differ in layout, so neither may act on
// the other's.
bool recordIsOurs(const DARVIX_INFO* info);

// Zero-filled movable global memory, locked once; freeBlock unlocks and
// frees the handle of the pointer (null is ignored).
void* allocBlock(SIZE_T size);
void freeBlock(void* block);
void* copyBlock(const void* source, SIZE_T size);

// 16 bytes for PCM and float, else 18 plus the extra size.
DWORD waveFormatSize(const WAVEFORMATEX* wfx);
// The header with its colours: masks take 12 bytes; up to 8 bits a colour
// count of 0 means 2^bits; never more than 256 entries.
DWORD videoHeaderSize(const BITMAPINFOHEADER* bih);
// Bytes of one frame of the header (its image size, or the rows' size).
DWORD videoImageSize(const BITMAPINFOHEADER* bih);

// Releases an interface field and clears it.
template <class T> void releaseField(T*& field)
{
    if (field) {
        field->Release();
        field = nullptr;
    }
}

// The n-th pin (from 0) of a direction, with a reference, or null.
IPin* nthPin(IBaseFilter* filter, PIN_DIRECTION dir, int n);
int pinCount(IBaseFilter* filter, PIN_DIRECTION dir);
// The kind of the first of a pin's media types that has one: 2 video,
// 1 audio, 4 MIDI, 128 interleaved DV; 0 none.
DWORD pinKind(IPin* pin);
// The first pin of a direction and kind, with a reference, or null.
IPin* firstPinOfKind(IBaseFilter* filter, PIN_DIRECTION dir, DWORD kind);
// The kind of a major type: 2 video, 1 audio, 4 MIDI, else 0.
DWORD majorKind(REFGUID major);
// Disconnects a pin and its peer through the graph.
void disconnectPin(IGraphBuilder* graph, IPin* pin);

// Stores the stream's format from a pin: its connection type, else the
// offered type that matches the record's format, else the first offered.
HRESULT captureFormat(DARVIX_INFO* info, IPin* pin);
// Stores one media type's kind and format in the record.
void storeMediaType(DARVIX_INFO* info, const AM_MEDIA_TYPE& mt);
// Frees and clears both format blocks.
void freeFormats(DARVIX_INFO* info);

// Attaches a new renderer to pStreamPin (reading) or a new push source
// (writing); pEndFilter is set on success.
HRESULT connectRenderer(DARVIX_INFO* info);
HRESULT connectPushSource(DARVIX_INFO* info);
// Undoes a failed stream attach: the pin, the end filter, the stream pin
// and the formats.
void cleanUpStream(DARVIX_INFO* info, IPin* pin);

// Closes a step-by-step graph (DarvixClose of such a record).
HRESULT closeRaw(DARVIX_INFO* info);

// Stops the graph and each of its filters: a graph whose Run failed counts
// itself stopped while the filters it paused still stream.
void stopAfterFailedRun(IGraphBuilder* graph, IMediaControl* control);

// Removes every filter from a graph, stopping at the first failure.
void emptyGraph(IGraphBuilder* graph);

}  // namespace darvix
