// temp_file.h - scratch files for tests that work on file handles.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// A file in the temporary folder, deleted when the object goes away.
class TempFile {
public:
    explicit TempFile(const std::vector<unsigned char>& bytes = {})
    {
        char dir[MAX_PATH], name[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        GetTempFileNameA(dir, "yqt", 0, name);
        path_ = name;
        write(bytes);
    }
    ~TempFile()
    {
        close();
        DeleteFileA(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }

    // Replaces the whole content.
    void write(const std::vector<unsigned char>& bytes)
    {
        close();
        HANDLE h = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD put = 0;
        if (!bytes.empty())
            WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, nullptr);
        CloseHandle(h);
    }

    // Opens (or reopens) the file; the handle stays open until close().
    HANDLE open(DWORD access = GENERIC_READ | GENERIC_WRITE, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE)
    {
        close();
        handle_ = CreateFileA(path_.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
        return handle_;
    }
    void close()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    HANDLE handle() const { return handle_; }

    std::vector<unsigned char> bytes() const
    {
        std::vector<unsigned char> out;
        HANDLE h = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return out;
        LARGE_INTEGER size{};
        GetFileSizeEx(h, &size);
        out.resize((size_t)size.QuadPart);
        DWORD got = 0;
        if (!out.empty())
            ReadFile(h, out.data(), (DWORD)out.size(), &got, nullptr);
        out.resize(got);
        CloseHandle(h);
        return out;
    }

private:
    std::string path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Little-endian byte building for hand-made files.
struct Bytes {
    std::vector<unsigned char> v;
    Bytes& str(const char* s, size_t n) { v.insert(v.end(), s, s + n); return *this; }
    Bytes& fourcc(const char* s) { return str(s, 4); }
    Bytes& u32(unsigned long x) { for (int i = 0; i < 4; ++i) v.push_back((unsigned char)(x >> (8 * i))); return *this; }
    Bytes& u64(unsigned long long x) { for (int i = 0; i < 8; ++i) v.push_back((unsigned char)(x >> (8 * i))); return *this; }
    Bytes& raw(const void* p, size_t n) { const unsigned char* b = (const unsigned char*)p; v.insert(v.end(), b, b + n); return *this; }
    Bytes& fill(size_t n, unsigned char c = 0) { v.insert(v.end(), n, c); return *this; }
};

inline ULONGLONG filePos(HANDLE h)
{
    LARGE_INTEGER z{}, p{};
    SetFilePointerEx(h, z, &p, FILE_CURRENT);
    return (ULONGLONG)p.QuadPart;
}

// Runs a call on a thread and gives up after a few seconds, so that a walk
// that loops shows up as a failure instead of a hung test.
template <class F>
bool finishesInTime(F f, DWORD ms = 5000)
{
    struct Box { F f; static DWORD WINAPI run(LPVOID p) { static_cast<Box*>(p)->f(); return 0; } };
    Box* box = new Box{f};
    HANDLE t = CreateThread(nullptr, 0, Box::run, box, 0, nullptr);
    bool done = WaitForSingleObject(t, ms) == WAIT_OBJECT_0;
    CloseHandle(t);
    if (done)
        delete box;  // a hung thread keeps its box
    return done;
}
