// mp3frames.h - the frame layout of MPEG-1, MPEG-2 and MPEG-2.5 Layer III
// audio files: frame headers, the leading ID3v2 tag, the "Xing"/"Info"
// frame with its encoder delay and padding, and the index of every audio
// frame's file offset (internal).
//
// Threads: a frame index belongs to one open file and is read by the
// thread that reads its stream; nothing here locks.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <vector>

namespace yqfileio {

// One decoded frame header.
struct Mp3Header {
    int version = 0;         // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
    int bitrate = 0;         // bits per second
    DWORD rate = 0;          // samples per second
    int channels = 0;        // 1 or 2
    int padding = 0;
    int samplesPerFrame = 0; // 1152 or 576
    int frameBytes = 0;      // the whole frame, header included
    bool crc = false;
};

// Reads a Layer III header from four bytes; false for anything else
// (no sync, reserved fields, free-format or invalid bit rates).
bool parseMp3Header(const BYTE* p, Mp3Header* h);

// Two headers belong to one stream when version, rate and channel count
// agree.
inline bool sameMp3Stream(const Mp3Header& a, const Mp3Header& b)
{
    return a.version == b.version && a.rate == b.rate && a.channels == b.channels;
}

// The layout of a whole file.
struct Mp3Layout {
    Mp3Header first;                 // the first audio frame's header
    std::vector<uint32_t> offsets;   // file offset of each audio frame
    std::vector<uint16_t> sizes;     // its size in bytes
    bool tagged = false;             // a "Xing"/"Info" frame was found (and skipped)
    uint32_t taggedFrames = 0;       // its frame count (0 when absent)
    int encoderDelay = 0;            // from its encoder extension, else 0
    int encoderPadding = 0;
    bool gapless = false;            // delay and padding are known and usable
    // Samples of the decoder's output before the first sample of the
    // file's audio, and the length of that audio in sample frames.
    LONGLONG leadingSamples() const;
    LONGLONG length() const;
};

// Results of scanning: S_OK, 0x8004E00B (not Layer III audio, or damaged
// beyond use), 0x8004E008 (read failure), E_OUTOFMEMORY.
//
// Scans the whole file: an ID3v2 tag at its start is skipped; the first
// frame must start within 4096 bytes after it and be followed by a
// matching header (a file of one frame ends right after it); lost sync
// is searched again frame header by frame header, and bytes that are no
// frame are passed over; an ID3v1 or APE tag, or the end of the file,
// ends the frames.  A file larger than 4 GB is refused.
// frameLimit stops after that many audio frames (type detection).
HRESULT scanMp3File(HANDLE file, Mp3Layout* layout, size_t frameLimit = (size_t)-1);

// The same on bytes in memory (the file's whole contents).
HRESULT scanMp3Bytes(const BYTE* data, size_t size, Mp3Layout* layout);

}  // namespace yqfileio
