// avifilter.h - the records of the Video for Windows AVI filter, shared by
// its reading side (avifilter.cpp) and its writing side (aviwriter.cpp)
// (internal).
//
// Threads and locks: the filter keeps no lock.  One file record and its
// streams are used by one thread at a time; different files may be used
// from different threads.  Saving keeps its progress callback in
// process-wide variables, so one save runs at a time.
#pragma once
#include "basefilter.h"
#include "wavemeta.h"
#include <vfw.h>
#include <msacm.h>
#include <vector>

namespace yqfileio {

struct AviFile;

// One open (reading) or added (writing) stream.
struct AviStream {
    LONGLONG position = 0;        // samples or frames
    LONGLONG length = 0;          // converted audio: the length after conversion
    LONGLONG sourceBytes = 0;     // audio: sample size times length
    LONGLONG start = 0;
    LONGLONG sourcePosition = 0;  // audio: source bytes consumed
    PGETFRAME decoder = nullptr;
    LONG lastDecoded = -2;        // the frame the decoder gave last
    AviFile* owner = nullptr;
    IAVIStream* avi = nullptr;    // reading: the file's stream; writing: the stream source
    AVICOMPRESSOPTIONS* options = nullptr;
    DWORD kind = 0;
    LONG index = 0;
    IStream* source = nullptr;    // writing: the data source, held
    AVISTREAMINFOA header = {};
    double fps = 0;
    // Conversion of compressed audio to the delivered format.
    HACMSTREAM acm = nullptr;
    ACMSTREAMHEADER acmHeader = {};
    bool acmPrepared = false;
    bool decoded = false;          // the destination buffer holds decoded samples
    LONGLONG decodedStart = 0;     // position of its first sample
    LONGLONG decodedCount = 0;
    LONG nextBlock = 0;            // next source block to read
    double ratio = 1.0;
    DWORD sourceBlockBytes = 0;    // source bytes per conversion step
    DWORD destBlockBytes = 0;
    WAVEFORMATEX* sourceFormat = nullptr;
    WAVEFORMATEX* delivered = nullptr;
    WAVEFORMATEX* target = nullptr;  // writing: the format the file holds
    struct SeekEntry { LONGLONG position; LONGLONG sourceByte; };
    std::vector<SeekEntry> seekIndex;
    // Run-length coded video (4 or 8 bits, else 0): each frame's codes are
    // walked before the system's decoder sees them (rleChecked: 0 not yet,
    // 1 inside the frame, 2 damaged).
    int rleBits = 0;
    LONG rleWidth = 0, rleHeight = 0;
    std::vector<BYTE> rleChecked;
};

// One open or created file.
struct AviFile {
    char path[MAX_PATH] = {};
    IAVIFile* file = nullptr;
    LONG streamCount = 0;
    std::vector<AviStream*> video, audio, text, midi;
    bool created = false;
    std::vector<WaveMarker> markers;  // created files: the markers to write at close
    std::vector<WaveText> infoTexts;  // created files: kept, never written
    UINT_PTR userValue = 0;
    std::vector<AviStream*>& listFor(DWORD kind)
    {
        switch (kind) {
        case YQSTREAM_VIDEO: return video;
        case YQSTREAM_TEXT: return text;
        case YQSTREAM_MIDI: return midi;
        default: return audio;
        }
    }
};

// S_OK when the file has the shape the AVIFile library reads safely,
// 0x8004E008 when it is cut short or its chunks or index are damaged,
// 0x8004E007 when it can't be opened (avicheck.cpp).
HRESULT checkAviShape(LPCSTR path);

// Whether the frames of a run-length coded video stream from its first up
// to `upTo` stay inside the frame and inside their data, so that the
// system's decoder, which trusts them, can be given them; true at once for
// other streams.  The stream learns its coding on the first call.
bool rleFramesIntact(AviStream* s, LONG upTo);
// Whether one frame's run-length codes (4 or 8 bits a pixel) keep inside
// a frame of width x height and inside the bytes.
bool rleCodesIntact(const BYTE* codes, size_t size, int bits, LONG width, LONG height);

// The library code of a Video for Windows result.
HRESULT mapAviError(HRESULT hr);
// The stream kind of an AVI stream type, and back.
DWORD kindOfAviType(FOURCC type);
FOURCC aviTypeOfKind(DWORD kind);
// The description of a video codec's handler code, "Uncompressed Video"
// for none and for "DIB ".
void codecDescription(FOURCC handler, LPSTR text, int size);

// The writing operations of the filter (aviwriter.cpp).
HRESULT aviCreate(LPCSTR path, YQFILTERFILE* out);
HRESULT aviAddStream(AviFile* f, IStream* source, const void* format, YQSTREAMINFO* info);
HRESULT aviSaveData(AviFile* f, WRITE_STATUS* status, YQWRITEPROGRESS progress);
// The system's compression options dialog for count streams to write
// (toWrite), whose chosen options go to the records toSet when the user
// confirms; S_OK whether confirmed or cancelled.
HRESULT aviSetStreamInfo(LONG filterIndex, HWND window, YQSTREAMINFO* toSet, YQSTREAMINFO* toWrite, DWORD count);

// Markers and regions (avimarkers.cpp): the "cue " chunk and "adtl" list
// of the file and of its side marker file (the path with ".YQL").
HRESULT getAviMarkers(AviFile* f, HYQLIST list, DWORD kinds);
HRESULT setAviMarkers(AviFile* f, HYQLIST list, DWORD kinds);
// The rate markers are counted in: the first audio stream's (its header's
// when reading, its target format's when writing), else 44,100.
DWORD aviMarkerRate(AviFile* f);
// Writes the kept markers of a created file and deletes its side file.
void writeMarkersAtClose(AviFile* f, DWORD rate);

// Stream sources over the program's data sources, for AVISaveV
// (avistreamsource.cpp).  Null when the source can't be made.
IAVIStream* makeAudioSource(const WAVEFORMATEX* format, IStream* data, LONGLONG length, LPCSTR name,
                            WORD language, WORD priority);
IAVIStream* makeVideoSource(const YQSTREAMINFO* info, IStream* data, LPCSTR name, WORD language, WORD priority);

// A deep copy of compression options into dest (its old blocks released).
void copyCompressOptions(AVICOMPRESSOPTIONS* dest, const AVICOMPRESSOPTIONS* source);
// Frees an options block and its own blocks.
void freeCompressOptions(AVICOMPRESSOPTIONS* options);

// The AVI block of a stream record: language, priority and the stream's
// compression options (their own blocks are the record's).
struct AviStreamExtra {
    WORD language;
    WORD priority;
    AVICOMPRESSOPTIONS options;
};

}  // namespace yqfileio
