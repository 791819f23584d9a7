// acmconvert.h - conversions through the system's audio compression
// manager: decoding compressed WAV data to PCM with random access, and
// encoding PCM into a codec's format (internal).
//
// Threads: a conversion belongs to one stream and is used by the thread
// that reads or writes that stream; it takes no locks.
#pragma once
#include "fileiostate.h"
#include <mmreg.h>
#include <msacm.h>
#include <vector>

namespace yqfileio {

// One ACM conversion stream with its prepared buffers.  The source buffer
// holds about 32 KB of whole source blocks; the destination buffer holds
// what the codec makes of a full source buffer.
class AcmConversion {
public:
    AcmConversion() = default;
    ~AcmConversion() { close(); }
    AcmConversion(const AcmConversion&) = delete;
    AcmConversion& operator=(const AcmConversion&) = delete;

    // Opens the conversion from in to out: 0x8004E01E when no codec makes
    // it, E_OUTOFMEMORY.
    HRESULT open(const WAVEFORMATEX* in, const WAVEFORMATEX* out);
    void close();

    // Converts the first bytes of the source buffer (flags: ACM's
    // BLOCKALIGN, END): used receives the source bytes taken, made the
    // destination bytes written.  0x8004E01E when the codec fails.
    HRESULT convert(DWORD bytes, DWORD flags, DWORD* used, DWORD* made);

    BYTE* source() const { return source_; }
    DWORD sourceSize() const { return sourceSize_; }
    const BYTE* destination() const { return destination_; }
    // Source bytes of one whole output block (encoders: the input of one
    // codec block; decoders: one input block).
    DWORD sourceUnit() const { return sourceUnit_; }
    DWORD inAlign() const { return inAlign_; }
    DWORD outAlign() const { return outAlign_; }
    // The output bytes the codec makes of bytes source bytes, 0 when it
    // cannot tell.
    DWORD outputFor(DWORD bytes) const;

private:
    HACMSTREAM stream_ = nullptr;
    ACMSTREAMHEADER header_ = {};
    bool prepared_ = false;
    BYTE* source_ = nullptr;
    BYTE* destination_ = nullptr;
    DWORD sourceSize_ = 0, destinationSize_ = 0, sourceUnit_ = 0;
    DWORD inAlign_ = 0, outAlign_ = 0;
};

// Checks the block layout of the ADPCM formats (header bytes, samples per
// block, coefficient table) that their codecs rely on: 0x8004E01E when it
// does not add up.  Other formats pass.
HRESULT checkCodecFormat(const WAVEFORMATEX* wfx);

// The PCM format a compressed format decodes to: the wanted tag and bits
// when a codec offers them, else 16-bit PCM; the codec completes the
// channels and rate.  0x8004E01E when no codec decodes the format.
HRESULT decodedFormat(const WAVEFORMATEX* in, const WAVEFORMATEX* wanted, WAVEFORMATEX* out);

// Reading compressed samples: decoded a block of about 32 KB of file data
// at a time, with an index of the blocks decoded so far, so that a seek
// decodes at most from the nearest earlier block start.
class AcmDecoder {
public:
    // Opens decoding of the data at [dataStart, dataStart + dataSize) of
    // the file; frames is the "fact" count (0 when there is none).
    HRESULT open(HANDLE file, LONGLONG dataStart, LONGLONG dataSize, const WAVEFORMATEX* in,
                 const WAVEFORMATEX* out, DWORD factFrames);
    // The stream's length in frames: the "fact" count, else the codec's
    // estimate for the data.
    LONGLONG length() const { return length_; }
    LONGLONG position() const { return position_; }
    // Delivers up to frames frames of decoded samples at the position; 0
    // frames and S_OK at the end of the data.
    HRESULT read(BYTE* buffer, LONG frames, LONG* delivered);
    // Moves to a frame (clamped to 0 ... length).
    HRESULT seek(LONGLONG target);
    DWORD frameBytes() const { return conversion_.outAlign(); }

private:
    // Decodes the next block into the window; false when decoding stops.
    bool decodeBlock(HRESULT* error);
    struct IndexEntry {
        LONGLONG frame;
        LONGLONG bytes;
    };
    AcmConversion conversion_;
    HANDLE file_ = nullptr;
    LONGLONG dataStart_ = 0, dataEnd_ = 0;
    LONGLONG length_ = 0;
    LONGLONG position_ = 0;
    LONGLONG bytePosition_ = 0;
    bool windowValid_ = false;
    LONGLONG windowFirst_ = 0;
    LONGLONG windowCount_ = 0;
    std::vector<IndexEntry> index_;
};

// Writing through a codec: source blocks go in, encoded blocks come out;
// source bytes a conversion leaves are carried into the next block, and
// the end flushes what is left, padding a last partial codec block with
// silence.
class AcmEncoder {
public:
    HRESULT open(const WAVEFORMATEX* in, const WAVEFORMATEX* out);
    // The buffer the caller fills with source bytes after the carried ones.
    BYTE* fillPointer() { return conversion_.source() + carry_; }
    DWORD fillRoom() const { return conversion_.sourceSize() - carry_; }
    // Encodes the carried bytes and bytes more; last flushes everything.
    // out/outBytes: the encoded bytes; frames: source frames taken.
    HRESULT encode(DWORD bytes, bool last, const BYTE** out, DWORD* outBytes, DWORD* frames);

private:
    AcmConversion conversion_;
    DWORD carry_ = 0;
    BYTE silence_ = 0;
    std::vector<BYTE> output_;
};

// ACM result codes as the library's.
inline HRESULT codecResult(MMRESULT r) { return r == MMSYSERR_NOERROR ? S_OK : YQ_E_CODEC; }

}  // namespace yqfileio
