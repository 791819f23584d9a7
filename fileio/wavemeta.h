// wavemeta.h - markers, regions, information texts and the cart record of
// WAV files: the "cue " chunk, the "LIST" chunks of type "adtl" and
// "INFO", and the "scot" chunk (internal).
#pragma once
#include "summaryitem.h"
#include <string>
#include <vector>

namespace yqfileio {

// Bytes of the cart record ("scot" chunk data).
const DWORD kCartBytes = 424;

// One marker or region as a created file keeps it until it is closed.
struct WaveMarker {
    LONGLONG position = 0;  // 100 ns
    LONGLONG length = 0;    // 100 ns (regions)
    DWORD flags = 0;        // YQMARKER_REGION
    std::string name;
};

// One information text ("LIST"/"INFO" item).
struct WaveText {
    FOURCC id = 0;
    std::string text;
};

// What SetSummaryInfo hands a created file.
struct WaveMetadata {
    std::vector<WaveMarker> markers;
    std::vector<WaveText> texts;
    std::vector<BYTE> cart;     // kCartBytes when the file has a cart record
    LONG endOfMessage = -1;     // tenths of a second, -1 = none
    double cueIn = -1.0;        // seconds, -1 = none
};

// Sample offset of a position at a rate, and back (the file's rounding).
DWORD sampleOfPosition(LONGLONG position, DWORD rate);
LONGLONG positionOfSample(DWORD sample, DWORD rate);

// Appends one _yqmarker record per cue point of the file to list: 0, the
// read error 0x8004E008 when a cue point can't be read, or the first error
// of appending.
HRESULT readWaveMarkers(HANDLE file, DWORD rate, HYQLIST list);

// Fills cart (kCartBytes) from the file's "scot" chunk; the block stays as
// it is when there is none.  0x8004E008 for a chunk that can't be read.
HRESULT readWaveCart(HANDLE file, BYTE* cart);

// Appends the "cue ", "LIST"/"adtl" and "LIST"/"INFO" chunks of what has
// content at the end of the file; added receives the bytes appended.
HRESULT writeWaveTrailers(HANDLE file, DWORD rate, const std::vector<WaveMarker>& markers,
                          const std::vector<WaveText>& texts, DWORD* added);

// Replaces the markers and regions of an existing file: the first "cue "
// chunk and the first "LIST"/"adtl" go, and new ones built from markers
// follow the last chunk.  The samples are never moved or rewritten:
// chunks after the data are cut out of the file, chunks before it become
// "JUNK" chunks of the same size.
HRESULT updateWaveMarkers(HANDLE file, DWORD rate, const std::vector<WaveMarker>& markers);

// Appends copies of the markers and regions of a caller's list to out;
// E_OUTOFMEMORY stops the copy.
HRESULT copyMarkers(HYQLIST list, std::vector<WaveMarker>* out);

// Reads the command markers of list into the end-of-message and cue-in
// values of meta.
void scanCommandMarkers(HYQLIST list, WaveMetadata* meta);

// Fills the derived fields of the cart record for a stream of frames of
// the format written so far.
void fillCartFields(BYTE* cart, const WAVEFORMATEX* format, LONGLONG frames, LONG endOfMessage, double cueIn);

}  // namespace yqfileio
