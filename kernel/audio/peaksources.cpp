// peaksources.cpp - the kernel's two audio sources for peak objects: a
// media file whose format, data offset and length come from the audio
// format reader, and samples in memory.
#include <windows.h>
#include <mmreg.h>
#include <new>
#include <stdlib.h>
#include <string.h>
#include "peakfileparts.h"

namespace talunk::audio {
namespace peaks {
namespace {

// A null source leaves the target all zero, and a zero wFormatTag is what both Open methods take
// as having no format.
void copyFormat(WAVEFORMATEX* to, const WAVEFORMATEX* from)
{
    memset(to, 0, sizeof(*to));
    if (!from)
        return;
    bool plain = from->wFormatTag == WAVE_FORMAT_PCM || from->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    // A plain format may be stored as the 16-byte structure that ends before cbSize, so only those
    // bytes are read; other tags are copied with cbSize.
    memcpy(to, from, plain ? 16 : sizeof(WAVEFORMATEX));
    // The extension bytes that may follow the structure are not copied, so the copy must not
    // announce them.
    to->cbSize = 0;
}

// The header is read once, in the constructor, so GetFormat and GetLength answer before Open and
// after Close; the file handle lives only between those two.
class FilePeakSource final : public CAudioPeakSource {
public:
    explicit FilePeakSource(const char* path)
    {
        lstrcpynA(path_, path ? path : "", MAX_PATH);
        ULONGLONG frames = 0, offset = 0;
        // On failure wfx_ and length_ stay zero and Open reports the error; on success the
        // returned block is owned here and freed once copied.
        if (WAVEFORMATEX* wfx = YqGetFileWfx(path_, &frames, &offset)) {
            copyFormat(&wfx_, wfx);
            free(wfx);
            length_ = (LONGLONG)frames;
            offset_ = offset;
        }
    }
    void STDMETHODCALLTYPE Destroy(int freeObject) override
    {
        Close();
        if (freeObject)
            delete this;
    }
    HRESULT STDMETHODCALLTYPE Open() override
    {
        // Read multiplies and divides by nBlockAlign, so zero must be refused here.
        if (wfx_.wFormatTag == 0 || wfx_.nBlockAlign == 0)
            return YQ_E_CANTOPEN;
        file_.reset(CreateFileA(path_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        // A fresh handle stands at byte 0, not at the first sample, so the first Read has to seek.
        current_ = -1;
        return file_.ok() ? S_OK : YQ_E_CANTOPEN;
    }
    // Delivers whole frames only, cut to the length: with length_ 1000, position 990 and 64 frames
    // asked, n is 10. At or past the end it succeeds with *got 0.
    HRESULT STDMETHODCALLTYPE Read(LONGLONG position, int, void* buffer, int frames, int* got) override
    {
        *got = 0;
        if (!file_.ok())
            return YQ_E_CANTOPEN;
        if (position < 0)
            return YQ_E_READ;
        if (position >= length_ || frames <= 0)
            return S_OK;
        LONGLONG n = length_ - position < frames ? length_ - position : frames;
        const DWORD align = wfx_.nBlockAlign;
        // Consecutive reads skip the seek. With offset_ 44 and 4-byte frames, position 100 is byte
        // 444.
        if (position != current_ && !seekTo(file_.h, offset_ + (ULONGLONG)position * align))
            return YQ_E_READ;
        current_ = position;
        BYTE* out = static_cast<BYTE*>(buffer);
        ULONGLONG bytes = (ULONGLONG)n * align, done = 0;
        while (done < bytes) {
            // ReadFile takes a 32-bit count while bytes may exceed it, hence pieces of at most 1
            // GiB.
            DWORD piece = bytes - done > 0x40000000u ? 0x40000000u : (DWORD)(bytes - done), read = 0;
            if (!ReadFile(file_.h, out + done, piece, &read, nullptr)) {
                current_ = -1;
                return YQ_E_READ;
            }
            done += read;
            // A short piece means the file ended before the length its header gave; the frames
            // read so far still count.
            if (read < piece)
                break;
        }
        *got = (int)(done / align);
        // With 4-byte frames, 10 bytes read give 2 frames and 2 stray bytes.
        current_ += *got;
        if (done % align)
            current_ = -1;  // the file pointer stands inside a frame
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override
    {
        file_.reset();
        return S_OK;
    }
    const WAVEFORMATEX* STDMETHODCALLTYPE GetFormat() override { return &wfx_; }
    int STDMETHODCALLTYPE GetStreamIndex() override { return -1; }
    LONGLONG STDMETHODCALLTYPE GetLength() override { return length_; }
    HRESULT STDMETHODCALLTYPE GetName(char* buffer, int size) override
    {
        copyText(buffer, size, path_);
        return S_OK;
    }

private:
    char path_[MAX_PATH] = {};
    WAVEFORMATEX wfx_ = {};
    LONGLONG length_ = 0;
    ULONGLONG offset_ = 0;
    Handle file_;
    // Frame at which the file pointer stands, or -1 to force a seek, since Read refuses negative
    // positions.
    LONGLONG current_ = -1;
};

class MemoryPeakSource final : public CAudioPeakSource {
public:
    MemoryPeakSource(const WAVEFORMATEX* wfx, const void* samples, LONGLONG frames)
        : samples_(static_cast<const BYTE*>(samples)), length_(frames < 0 ? 0 : frames)
    {
        copyFormat(&wfx_, wfx);
    }
    void STDMETHODCALLTYPE Destroy(int freeObject) override
    {
        if (freeObject)
            delete this;
    }
    HRESULT STDMETHODCALLTYPE Open() override
    {
        // Open and Close hold no resource here.
        return (wfx_.wFormatTag == 0 || wfx_.nBlockAlign == 0 || !samples_) ? YQ_E_CANTOPEN : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Read(LONGLONG position, int, void* buffer, int frames, int* got) override
    {
        *got = 0;
        if (position < 0)
            return YQ_E_READ;
        if (!samples_ || position >= length_ || frames <= 0)
            return S_OK;
        LONGLONG n = length_ - position < frames ? length_ - position : frames;
        memcpy(buffer, samples_ + position * wfx_.nBlockAlign, (size_t)n * wfx_.nBlockAlign);
        *got = (int)n;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
    const WAVEFORMATEX* STDMETHODCALLTYPE GetFormat() override { return &wfx_; }
    int STDMETHODCALLTYPE GetStreamIndex() override { return -1; }
    LONGLONG STDMETHODCALLTYPE GetLength() override { return length_; }
    HRESULT STDMETHODCALLTYPE GetName(char* buffer, int size) override
    {
        copyText(buffer, size, "::(Memory)::");
        // This equals S_FALSE: it passes SUCCEEDED but differs from the S_OK of the file source.
        return 1;
    }

private:
    WAVEFORMATEX wfx_ = {};
    // Borrowed: Destroy does not free it.
    const BYTE* samples_;
    LONGLONG length_;
};

}  // namespace

CAudioPeakSource* newFilePeakSource(const char* path)
{
    // An unreadable file still yields an object; the failure shows at Open.
    return new (std::nothrow) FilePeakSource(path);
}

CAudioPeakSource* newMemoryPeakSource(const WAVEFORMATEX* format, const void* samples, LONGLONG frames)
{
    return new (std::nothrow) MemoryPeakSource(format, samples, frames);
}

}  // namespace peaks
}  // namespace talunk::audio
