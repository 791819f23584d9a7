// mp3decoder.h - the MP3 reader of the MP3 file filter: the frame index
// of a Layer III file and the system's MPEG Layer-3 decoder of the audio
// compression manager, fed one frame at a time, deliver 16-bit PCM with
// sample-exact positions (internal).
//
// Positions count sample frames of the file's audio: when the file's
// "Xing"/"Info" frame gives the encoder's delay and padding, the decoder's
// leading samples and the padding at the end are left out.
//
// Threads: a reader belongs to one open stream and is used by one thread
// at a time (the stream's reader); it takes no locks.
#pragma once
#include "mp3frames.h"
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

namespace yqfileio {

struct Mp3Info {
    DWORD rate = 0;
    WORD channels = 0;
    WORD bits = 16;
    LONGLONG length = 0;     // sample frames
    int version = 0;         // 1, 2 or 25
    int bitrate = 0;         // of the first frame, bits per second
    bool variable = false;   // frames of more than one bit rate
    LONGLONG frames = 0;     // audio frames
};

class Mp3Decoder {
public:
    Mp3Decoder() = default;
    ~Mp3Decoder() { close(); }
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // Opens and indexes the file: 0x8004E007 when it cannot be opened,
    // 0x8004E00B when it holds no Layer III audio, 0x8004E011 when no
    // decoder is installed, 0x8004E008, E_OUTOFMEMORY.
    HRESULT open(LPCWSTR path);
    // Opens the same file as another open reader, taking over its frame
    // index instead of scanning again: each reader has its own handle,
    // decoder and position.
    HRESULT openLike(const Mp3Decoder& other, LPCWSTR path);
    void close();
    // Lets the decoder go while the reader only describes the file; the
    // next seek or read takes a decoder again.
    void suspend();
    bool isOpen() const { return file_ != INVALID_HANDLE_VALUE; }
    const Mp3Info& info() const { return info_; }
    const Mp3Layout& layout() const { return layout_; }
    LONGLONG position() const { return position_; }

    // Moves to a sample frame (clamped to 0 ... length).
    HRESULT seek(LONGLONG frame);
    // Delivers up to bytes bytes (whole sample frames) at the position;
    // 0 bytes and S_OK at the end.  A frame the decoder refuses reads as
    // silence, so that positions stay exact.
    HRESULT read(void* buffer, DWORD bytes, DWORD* got);

private:
    // The formats of the first frame's header; the position at 0.
    HRESULT start();
    HRESULT openCodec();
    void closeCodec();
    // Starts decoding again at an audio frame; and where the position needs.
    HRESULT restart(LONGLONG frame);
    HRESULT restartAt(LONGLONG position);
    // Decodes the next audio frame into the window; false at the end.
    bool decodeNext(HRESULT* error);

    HANDLE file_ = INVALID_HANDLE_VALUE;
    Mp3Layout layout_;
    Mp3Info info_;
    MPEGLAYER3WAVEFORMAT inFormat_ = {};
    WAVEFORMATEX outFormat_ = {};
    HACMSTREAM stream_ = nullptr;
    ACMSTREAMHEADER header_ = {};
    bool prepared_ = false;
    bool started_ = false;
    std::vector<BYTE> source_, destination_;
    DWORD frameBytes_ = 0;           // bytes of one PCM sample frame
    LONGLONG position_ = 0;          // the caller's position
    LONGLONG nextFrame_ = 0;         // next audio frame to feed
    LONGLONG produced_ = 0;          // decoder samples made since the restart
    LONGLONG decodeStart_ = 0;       // decoder sample of the restart
    std::vector<BYTE> window_;       // the last decoded samples
    LONGLONG windowStart_ = 0;       // decoder sample of the window's first
    bool flushed_ = false;
};

}  // namespace yqfileio
