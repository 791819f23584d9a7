// wavfixture.h - hand-made WAV files, data sources and the file library's
// list for the file library's tests.
#pragma once
#include "temp_file.h"
#include "yqfileio.h"
#include <string>
#include <vector>

// Builds the list for a test and releases it afterwards.
struct FileTypes {
    explicit FileTypes(DWORD flags = 0x101) { YqFindFileTypes(flags); }
    ~FileTypes() { YqReleaseFileTypes(); }
};

// A WAVEFORMATEX of a plain tag.
inline WAVEFORMATEX waveFormat(WORD tag, WORD channels, DWORD rate, WORD bits)
{
    WAVEFORMATEX f = {};
    f.wFormatTag = tag;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = (WORD)(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// RIFF WAVE bytes: a "fmt " chunk of fmtBytes (the format's first bytes),
// optional chunks before and after "data".
struct WavBuilder {
    Bytes body;
    WavBuilder& chunk(const char* id, const std::vector<unsigned char>& data, DWORD claimed = 0xFFFFFFFF)
    {
        body.fourcc(id).u32(claimed == 0xFFFFFFFF ? (DWORD)data.size() : claimed);
        body.v.insert(body.v.end(), data.begin(), data.end());
        if (data.size() & 1)
            body.v.push_back(0);
        return *this;
    }
    WavBuilder& fmt(const WAVEFORMATEX& f, size_t bytes = 16)
    {
        std::vector<unsigned char> d((const unsigned char*)&f, (const unsigned char*)&f + (bytes < 18 ? bytes : 18));
        d.resize(bytes, 0);
        return chunk("fmt ", d);
    }
    WavBuilder& fmtBytes(const void* format, size_t bytes)
    {
        const unsigned char* p = (const unsigned char*)format;
        return chunk("fmt ", std::vector<unsigned char>(p, p + bytes));
    }
    std::vector<unsigned char> bytes() const
    {
        Bytes all;
        all.fourcc("RIFF").u32((DWORD)(4 + body.v.size())).fourcc("WAVE");
        all.v.insert(all.v.end(), body.v.begin(), body.v.end());
        return all.v;
    }
};

// Bytes that count up, so that any misplaced frame shows.
inline std::vector<unsigned char> rampBytes(size_t n, unsigned seed = 7)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (unsigned char)(i * 31 + seed + (i >> 8));
    return v;
}

// A data source over bytes in memory (the system's memory stream).
inline IStream* memorySource(const std::vector<unsigned char>& bytes)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() ? bytes.size() : 1);
    if (!bytes.empty())
        memcpy(GlobalLock(h), bytes.data(), bytes.size()), GlobalUnlock(h);
    IStream* s = nullptr;
    CreateStreamOnHGlobal(h, TRUE, &s);
    ULARGE_INTEGER size;
    size.QuadPart = bytes.size();
    s->SetSize(size);
    return s;
}

// A data source that delivers its bytes in pieces of at most `piece` bytes,
// answers S_FALSE for the read that reaches the end, and fails every read after
// failAfter bytes.  It counts its reads and references, remembers the thread
// of the last read, and can take its time over reads or refuse to tell its
// size.
class TestSource final : public IStream {
public:
    TestSource(std::vector<unsigned char> bytes, ULONG piece = 0x7FFFFFFF, ULONGLONG failAfter = ~0ull)
        : bytes_(std::move(bytes)), piece_(piece), failAfter_(failAfter) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IStream)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return (ULONG)n;
    }
    void delayReads(DWORD ms) { delay_ = ms; }
    void refuseSize() { sizeFails_ = true; }
    LONG reads() const { return reads_; }
    LONG refs() const { return refs_; }
    DWORD readThread() const { return readThread_; }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override
    {
        InterlockedIncrement(&reads_);
        readThread_ = GetCurrentThreadId();
        if (delay_)
            Sleep(delay_);
        if (read)
            *read = 0;
        if (pos_ >= failAfter_)
            return E_FAIL;
        ULONGLONG left = bytes_.size() - pos_;
        ULONG n = (ULONG)(count < left ? count : left);
        if (n > piece_)
            n = piece_;
        const bool end = n < count && pos_ + n == bytes_.size();
        memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        if (read)
            *read = n;
        return end ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* out) override
    {
        if (sizeFails_ && origin == STREAM_SEEK_END)
            return STG_E_INVALIDFUNCTION;
        LONGLONG base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? (LONGLONG)pos_ : (LONGLONG)bytes_.size();
        pos_ = (ULONGLONG)(base + move.QuadPart);
        if (out)
            out->QuadPart = pos_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    std::vector<unsigned char> bytes_;
    ULONG piece_;
    ULONGLONG failAfter_;
    ULONGLONG pos_ = 0;
    LONG refs_ = 1;
    DWORD delay_ = 0;
    bool sizeFails_ = false;
    LONG reads_ = 0;
    volatile DWORD readThread_ = 0;
};

// A scratch path in the temporary folder with the given extension, deleted
// when the object goes away.
class TempPath {
public:
    explicit TempPath(const char* ext = ".wav")
    {
        // A folder of this process's own: test programs run side by side,
        // and the saves' temporary files beside the target are counted.
        char dir[MAX_PATH], name[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        std::string folder = std::string(dir) + "yqf" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder.c_str(), nullptr);
        GetTempFileNameA(folder.c_str(), "yqf", 0, name);
        DeleteFileA(name);
        path_ = std::string(name) + ext;
    }
    ~TempPath() { DeleteFileA(path_.c_str()); }
    const char* c_str() const { return path_.c_str(); }
    const std::string& str() const { return path_; }
private:
    std::string path_;
};

// Writes a WAV file from the source through YqCreateFile and YqSaveData;
// the save's result, or the first failure.
inline HRESULT writeWav(const char* path, const WAVEFORMATEX& fileFormat, IStream* source,
                        const WAVEFORMATEX& sourceFormat, WRITE_STATUS* status = nullptr,
                        YQWRITEPROGRESS progress = nullptr, DWORD createFlags = 0, LONG cookie = 0)
{
    YQCREATEINFO ci = {};
    ci.type.filterIndex = cookie;
    ci.createFlags = createFlags;
    YQSTREAMINFO si = {};
    si.kind = YQSTREAM_AUDIO;
    YQSTREAMINFO* streams[1] = {&si};
    void* formats[1] = {(void*)&sourceFormat};
    IStream* sources[1] = {source};
    ci.streamCount = 1;
    ci.sources = sources;
    ci.sourceFormats = formats;
    ci.streams = streams;
    WAVEFORMATEX templ = fileFormat;
    ci.templateData = &templ;
    HYQFILE file = nullptr;
    HRESULT hr = YqCreateFile(&file, path, &ci);
    if (FAILED(hr))
        return hr;
    HRESULT saved = YqSaveData(file, status, progress);
    HRESULT closed = YqCloseFile(file);
    return FAILED(saved) ? saved : closed;
}

// The whole file at path (empty when it cannot be read).
inline std::vector<unsigned char> readAll(const std::string& path)
{
    std::vector<unsigned char> bytes;
    HANDLE h = openForReading(path);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size{};
    GetFileSizeEx(h, &size);
    bytes.resize((size_t)size.QuadPart);
    DWORD got = 0;
    ReadFile(h, bytes.data(), (DWORD)bytes.size(), &got, nullptr);
    CloseHandle(h);
    bytes.resize(got);
    return bytes;
}

// Files of the save's temporary pattern in the folder of path.
inline int tempFilesBeside(const std::string& path)
{
    std::string pattern = path.substr(0, path.find_last_of('\\') + 1) + "yqs*.tmp";
    WIN32_FIND_DATAA d;
    HANDLE f = FindFirstFileA(pattern.c_str(), &d);
    if (f == INVALID_HANDLE_VALUE)
        return 0;
    int n = 0;
    do { ++n; } while (FindNextFileA(f, &d));
    FindClose(f);
    return n;
}

// What the head of a written file says.
struct WrittenHead {
    DWORD riffSize = 0, fmtSize = 0, dataSize = 0;
    WAVEFORMATEX fmt = {};
    size_t dataStart = 0;
    bool valid = false;
};

inline WrittenHead parseHead(const std::vector<unsigned char>& b)
{
    WrittenHead h;
    if (b.size() < 44 || memcmp(b.data(), "RIFF", 4) || memcmp(b.data() + 8, "WAVE", 4))
        return h;
    memcpy(&h.riffSize, &b[4], 4);
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        DWORD size;
        memcpy(&size, &b[pos + 4], 4);
        if (!memcmp(&b[pos], "fmt ", 4)) {
            h.fmtSize = size;
            memcpy(&h.fmt, &b[pos + 8], size < sizeof(h.fmt) ? size : sizeof(h.fmt));
        } else if (!memcmp(&b[pos], "data", 4)) {
            h.dataSize = size;
            h.dataStart = pos + 8;
            h.valid = true;
            return h;
        }
        pos += 8 + size + (size & 1);
    }
    return h;
}
