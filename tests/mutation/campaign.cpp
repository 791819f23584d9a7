// campaign.cpp - the mutation campaign's program: for each reader of the
// table, reads its samples as they are, then count mutants made from a
// fixed seed, each on a worker thread under a time limit; checks the guard
// bytes of every buffer, the heaps and the handle count.
//
//   mutation_campaign.exe [--reader NAME|all] [--seed N] [--count N]
//                         [--only INDEX] [--limit SECONDS] [--list]
//
// A crash or hang ends the program at once, naming the mutant and saving
// it under "mutation-failures" in the working folder; other faults are
// counted and the run goes on.  The exit code is 0 only for a clean run.
#include "campaign.h"
#include "mutator.h"
#include "process_counts.h"
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <utility>

namespace mutation {
namespace {

// Fills the whole allocation around a buffer; releaseBuffers expects to find it unchanged.
const uint8_t kGuardByte = 0xFD;
const uint8_t kFillByte = 0xCD;
const size_t kMinGuard = 16;
// Growth in the handle count that runReader tolerates before it reports a fault.
const LONG kHandleSlack = 8;

SIZE_T pageSize()
{
    static SIZE_T size = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return (SIZE_T)info.dwPageSize;
    }();
    return size;
}

// What the crash handler reports: prepared before every read, so that the
// handler itself allocates nothing.
char g_current[1024];
char g_mutantPath[MAX_PATH];
char g_savePath[MAX_PATH];

// Goes straight to WriteFile because the crash handler calls it, when the C runtime's own buffers
// and locks may be in any state.
void writeStderr(const char* text)
{
    DWORD put = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, (DWORD)strlen(text), &put, nullptr);
}

// Copies the mutant still lying in the work folder, so it must run before the next writeFile
// replaces it. An older copy of the same name is overwritten.
void saveMutant()
{
    CreateDirectoryA("mutation-failures", nullptr);
    CopyFileA(g_mutantPath, g_savePath, FALSE);
}

// The filter serves the whole process, so it also sees crashes on the worker thread. It ends the
// process with code 2 without running destructors, which could touch damaged state.
LONG WINAPI onCrash(EXCEPTION_POINTERS* info)
{
    char text[256];
    snprintf(text, sizeof(text), "CRASH: exception 0x%08lX at %p while reading ",
              info->ExceptionRecord->ExceptionCode, info->ExceptionRecord->ExceptionAddress);
    text[sizeof(text) - 1] = 0;
    writeStderr(text);
    writeStderr(g_current);
    writeStderr("\n");
    saveMutant();
    TerminateProcess(GetCurrentProcess(), 2);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Validates every heap of the process.
bool heapsSound()
{
    HANDLE heaps[256];
    DWORD n = GetProcessHeaps(256, heaps);
    if (n > 256)
        n = 256;
    for (DWORD i = 0; i < n; ++i)
        if (!HeapValidate(heaps[i], 0, nullptr))
            return false;
    return true;
}

struct Options {
    std::string reader = "all";
    uint64_t seed = 1;
    long long count = -1;  // the reader's CI count
    long long only = -1;
    DWORD limitMs = 20000;
    bool list = false;
};

// Returns false for an unknown option or a missing value, and main then prints the usage. Numbers
// may be decimal or 0x hexadecimal, and the limit may be a fraction: 0.5 gives 500 ms.
bool parse(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Steps i past the value it takes. It is called only once the option's name has matched,
        // so no argument is swallowed by mistake.
        auto value = [&](const char** out) {
            if (i + 1 >= argc)
                return false;
            *out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (a == "--list")
            o->list = true;
        else if (a == "--reader" && value(&v))
            o->reader = v;
        else if (a == "--seed" && value(&v))
            o->seed = strtoull(v, nullptr, 0);
        else if (a == "--count" && value(&v))
            o->count = strtoll(v, nullptr, 0);
        else if (a == "--only" && value(&v))
            o->only = strtoll(v, nullptr, 0);
        else if (a == "--limit" && value(&v))
            o->limitMs = (DWORD)(strtod(v, nullptr) * 1000);
        else
            return false;
    }
    return true;
}

// The worker thread that runs the adapter over one mutant at a time.
struct Worker {
    // Both events reset themselves, so one SetEvent lets exactly one wait through and the two
    // threads take strict turns over the mutant.
    HANDLE go = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const Adapter* adapter = nullptr;
    Mutant* mutant = nullptr;
    HANDLE thread = nullptr;

    // Waits for go, reads the mutant, signals done. A null mutant is the order to leave, and done
    // is not signalled for it. COM is set up once here, so its apartment lasts over all the files
    // of a reader.
    static DWORD WINAPI run(void* p)
    {
        Worker* w = (Worker*)p;
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        for (;;) {
            WaitForSingleObject(w->go, INFINITE);
            if (!w->mutant)
                break;
            w->adapter->read(*w->mutant);
            SetEvent(w->done);
        }
        CoUninitialize();
        return 0;
    }
    void start() { thread = CreateThread(nullptr, 1 << 20, run, this, 0, nullptr); }
    // FALSE when the read did not finish within the limit.
    bool readOne(Mutant* m, DWORD limitMs)
    {
        mutant = m;
        SetEvent(go);
        // After a timeout the worker is still using the mutant, so the caller must not touch or
        // free it; readFile ends the process instead.
        return WaitForSingleObject(done, limitMs) == WAIT_OBJECT_0;
    }
    // Call only when no read is under way. It returns after the thread has ended, so
    // CoUninitialize is done before the adapter's tearDown.
    void stop()
    {
        mutant = nullptr;
        SetEvent(go);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        CloseHandle(go);
        CloseHandle(done);
    }
};

// Running totals for one reader. The undamaged samples add to faults and to the slowest time but
// not to mutants, and a damaged guard counts in both guardHits and faults.
struct Tally {
    long long mutants = 0;
    long long faults = 0;
    long long guardHits = 0;
    DWORD slowestMs = 0;
    std::string slowest;
};

// Checks and frees the mutant's buffers; the count of damaged guards.
int releaseBuffers(Mutant& m)
{
    int damaged = 0;
    for (const Mutant::Guarded& g : m.buffers_) {
        // The last page is no-access, so the check has to stop before it.
        const uint8_t* guardEnd = g.base + g.total - pageSize();
        bool ok = true;
        // The first loop finds writes before the buffer, the second writes after it. Each stops at
        // the first wrong byte, so a buffer counts once however much was overwritten.
        for (const uint8_t* p = g.base; p < g.start && ok; ++p)
            ok = *p == kGuardByte;
        for (const uint8_t* p = g.start + g.bytes; p < guardEnd && ok; ++p)
            ok = *p == kGuardByte;
        if (!ok) {
            ++damaged;
            m.fail("the guard bytes of a buffer of %zu bytes were written", g.bytes);
        }
        VirtualFree(g.base, 0, MEM_RELEASE);
    }
    m.buffers_.clear();
    return damaged;
}

// Prints the first 40 faults of a reader but counts them all: with 38 so far, a mutant with five
// prints two and leaves 43. Only the reader's first fault saves its file here.
void printFaults(const Mutant& m, Tally& t)
{
    for (const std::string& f : m.faults_) {
        if (t.faults < 40) {
            fprintf(stderr, "FAULT: %s: %s\n", g_current, f.c_str());
            if (t.faults == 0)
                saveMutant();
        }
        ++t.faults;
    }
}

// Reads one file with the reader; false when the campaign must stop.
bool readFile(Worker& w, Mutant& m, const Options& o, Tally& t)
{
    if (!writeFile(m.path_, *m.bytes_)) {
        fprintf(stderr, "cannot write %s\n", m.path_.c_str());
        return false;
    }
    m.faults_.clear();
    const DWORD began = GetTickCount();
    if (!w.readOne(&m, o.limitMs)) {
        fprintf(stderr, "HANG: no answer within %lu ms while reading %s\n", (unsigned long)o.limitMs, g_current);
        fflush(stderr);
        saveMutant();
        TerminateProcess(GetCurrentProcess(), 3);
    }
    // Unsigned subtraction keeps the difference right even when the tick count wraps between the
    // two calls.
    const DWORD took = GetTickCount() - began;
    if (took > t.slowestMs) {
        t.slowestMs = took;
        t.slowest = g_current;
    }
    // The order matters: the buffer and heap checks add their findings to the mutant's faults, and
    // printFaults then reports them with the adapter's own.
    t.guardHits += releaseBuffers(m);
    const bool sound = heapsSound();
    if (!sound)
        m.fail("a heap of the process is damaged");
    printFaults(m, t);
    // A damaged heap stops the reader's run, since later mutants would be blamed for it. Other
    // faults let it go on.
    return sound;
}

// Runs one reader: samples, setUp, worker, undamaged passes, mutants, then stop and tearDown
// before the final counts. Returns 1 if anything was at fault, else 0.
int runReader(const Reader& r, const Options& o)
{
    const DWORD started = GetTickCount();
    const Adapter& a = *r.adapter;
    std::vector<Sample> samples = a.samples();
    if (samples.empty()) {
        fprintf(stderr, "%s: the reader has no samples\n", r.name);
        return 1;
    }
    if (a.setUp)
        a.setUp();
    Worker w;
    w.adapter = &a;
    w.start();
    Mutant m;
    m.path_ = workFolder() + "mutant" + a.extension;
    lstrcpynA(g_mutantPath, m.path_.c_str(), sizeof(g_mutantPath));
    Tally t;
    bool going = true;

    // The samples as they are, twice: the second pass finds the handle
    // count that the reader's own lasting state (caches, loaded modules)
    // settles at.
    LONG handlesBefore = 0;
    for (int pass = 0; pass < 2 && going; ++pass) {
        for (size_t i = 0; i < samples.size() && going; ++i) {
            snprintf(g_current, sizeof(g_current), "%s sample \"%s\" as it is", r.name, samples[i].name.c_str());
            snprintf(g_savePath, sizeof(g_savePath), "mutation-failures\\%s-sample%zu%s", r.name, i, a.extension);
            m.bytes_ = &samples[i].bytes;
            m.pristine_ = true;
            m.random_ = Random(i);
            going = readFile(w, m, o, t);
        }
        // Taken after each pass, so the count of the second one stands.
        handlesBefore = openHandleCount();
    }
    const long long heapBefore = heapBytesInUse();

    // The first mutants cut every sample at each of its boundaries in turn;
    // the rest are damaged at random.
    std::vector<std::pair<size_t, size_t>> cuts;
    // A boundary at the very end of a sample is left out, as cutting there would change nothing.
    // The six bitmap samples with three boundaries each give 18 cuts, so their mutants 0 to 17 are
    // cuts.
    for (size_t i = 0; i < samples.size(); ++i)
        for (size_t at : samples[i].boundaries)
            if (at < samples[i].bytes.size())
                cuts.push_back({i, at});
    const long long count = o.count >= 0 ? o.count : r.ciCount;
    const long long first = o.only >= 0 ? o.only : 0;
    const long long end = o.only >= 0 ? o.only + 1 : count;
    std::vector<uint8_t> bytes;
    std::string what;
    for (long long i = first; i < end && going; ++i) {
        // The generator depends on the seed and the index alone, not on earlier mutants. That is
        // what lets --only rebuild a single mutant of a long run.
        Random pick(o.seed * 0x9E3779B97F4A7C15ull ^ (uint64_t)i * 0xD1B54A32D192ED03ull);
        const bool cut = (size_t)i < cuts.size();
        const Sample& s = samples[cut ? cuts[i].first : pick.below(samples.size())];
        if (cut) {
            bytes.assign(s.bytes.begin(), s.bytes.begin() + cuts[i].second);
            what = "cut at boundary " + std::to_string(cuts[i].second);
        } else {
            bytes = mutate(s, pick, &what);
        }
        // Both texts must be ready before the read, because the crash and hang paths use them as
        // they stand.
        snprintf(g_current, sizeof(g_current),
                  "%s seed %llu mutant %lld of \"%s\" (%s); again: mutation_campaign.exe --reader %s --seed %llu "
                  "--only %lld",
                  r.name, (unsigned long long)o.seed, i, s.name.c_str(), what.c_str(), r.name,
                  (unsigned long long)o.seed, i);
        g_current[sizeof(g_current) - 1] = 0;
        snprintf(g_savePath, sizeof(g_savePath), "mutation-failures\\%s-%llu-%lld%s", r.name,
                  (unsigned long long)o.seed, i, a.extension);
        m.bytes_ = &bytes;
        m.pristine_ = false;
        // Drawn from the same generator after mutate, so the adapter's own choices repeat with the
        // mutant. Another draw put before this one would change them.
        m.random_ = Random(pick.next());
        going = readFile(w, m, o, t);
        ++t.mutants;
    }
    w.stop();
    if (a.tearDown)
        a.tearDown();
    const LONG handlesAfter = openHandleCount();
    const long long heapAfter = heapBytesInUse();
    // Two handles per file over 500 files allow for 1000 more. Without a platformFiles count every
    // mutant is taken as a file; without platformHandlesPerFile the allowance is 0.
    const LONG platformHandles =
        a.platformHandlesPerFile
            ? (LONG)(*a.platformHandlesPerFile * (unsigned long long)(a.platformFiles ? *a.platformFiles : t.mutants))
            : 0;
    // A negative first count switches the check off. With no allowance, growth from 120 to 128
    // passes and 129 is a fault.
    if (handlesBefore >= 0 && handlesAfter > handlesBefore + kHandleSlack + platformHandles) {
        fprintf(stderr, "FAULT: %s: the handle count grew from %ld to %ld over the mutants\n", r.name,
                handlesBefore, handlesAfter);
        ++t.faults;
    }
    // A mutant that could not be written stops the run without a recorded fault; this keeps the
    // result from looking like success.
    if (!going && t.faults == 0)
        ++t.faults;
    printf("%s: %lld mutants from seed %llu in %.1f s: %lld faults (%lld guard overwrites), handles %ld -> %ld\n",
           r.name, t.mutants, (unsigned long long)o.seed, (GetTickCount() - started) / 1000.0, t.faults,
           t.guardHits, handlesBefore, handlesAfter);
    // Printed for information only; heap growth does not affect the result.
    printf("%s: heap bytes in use %lld -> %lld\n", r.name, heapBefore, heapAfter);
    printf("%s: the slowest file took %lu ms: %s\n", r.name, (unsigned long)t.slowestMs, t.slowest.c_str());
    fflush(stdout);
    return t.faults ? 1 : 0;
}

// Deletes the files directly in the folder, then the folder itself, which Windows removes only
// when it is empty.
void removeWorkFolder()
{
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((workFolder() + "*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((workFolder() + found.cFileName).c_str());
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
    RemoveDirectoryA(workFolder().c_str());
}

}  // namespace

uint8_t* Mutant::buffer(size_t bytes)
{
    const SIZE_T page = pageSize();
    // Room for the buffer, at least 16 guard bytes and the alignment, in whole pages. For 100
    // bytes and 4096-byte pages this is one page; start is 3980 rounded down to 3968, and 28 guard
    // bytes follow the buffer.
    const SIZE_T usable = (bytes + kMinGuard + 15 + page - 1) / page * page;
    uint8_t* base = (uint8_t*)VirtualAlloc(nullptr, usable + page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!base) {
        fail("the campaign could not allocate %zu bytes", bytes);
        return nullptr;
    }
    DWORD old = 0;
    // A write just past the buffer lands in the guard bytes and is found later; one that reaches
    // this page crashes at once.
    VirtualProtect(base + usable, page, PAGE_NOACCESS, &old);
    uint8_t* start = (uint8_t*)(((uintptr_t)(base + usable - kMinGuard - bytes)) & ~(uintptr_t)15);
    memset(base, kGuardByte, usable);
    memset(start, kFillByte, bytes);
    buffers_.push_back({base, usable + page, start, bytes});
    return start;
}

// Only records the text, cut to 511 characters, and returns, so an adapter must leave by itself if
// it cannot go on. The list is printed and counted after the read.
void Mutant::fail(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    faults_.push_back(text);
}

HANDLE Mutant::open()
{
    HANDLE h = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        fail("the mutant's file does not open (%lu)", GetLastError());
    return h;
}

// Silent for mutants, since refusing damaged input is a proper answer.
void Mutant::require(bool ok, const char* what)
{
    if (pristine_ && !ok)
        fail("the undamaged sample is refused: %s", what);
}

// Created at the first call and then kept. The process number in the name keeps campaigns running
// side by side apart.
const std::string& workFolder()
{
    static std::string folder = [] {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        char name[MAX_PATH];
        snprintf(name, sizeof(name), "%stalun-mutation-%lu\\", temp, GetCurrentProcessId());
        CreateDirectoryA(name, nullptr);
        return std::string(name);
    }();
    return folder;
}

// A handle from Mutant::open does not share writing, so one left open makes the next write to that
// path fail, which stops the reader's run.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    BOOL ok = bytes.empty() || (WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, nullptr) && put == bytes.size());
    CloseHandle(h);
    return ok != FALSE;
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::vector<uint8_t> v;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return v;
    LARGE_INTEGER size{};
    GetFileSizeEx(h, &size);
    v.resize((size_t)size.QuadPart);
    DWORD got = 0;
    // A short read counts as a failure, so the caller gets the whole file or nothing. An empty
    // file and an unreadable one look the same.
    if (!v.empty() && (!ReadFile(h, v.data(), (DWORD)v.size(), &got, nullptr) || got != v.size()))
        v.clear();
    CloseHandle(h);
    return v;
}

ULONGLONG filePointer(HANDLE file)
{
    LARGE_INTEGER zero{}, pos{};
    SetFilePointerEx(file, zero, &pos, FILE_CURRENT);
    return (ULONGLONG)pos.QuadPart;
}

void setFilePointer(HANDLE file, ULONGLONG position)
{
    LARGE_INTEGER to;
    to.QuadPart = (LONGLONG)position;
    SetFilePointerEx(file, to, nullptr, FILE_BEGIN);
}

// Finds the handle from the pointer and undoes one lock before freeing. Null is ignored.
void freeLockedBlock(void* p)
{
    if (!p)
        return;
    HGLOBAL g = GlobalHandle(p);
    GlobalUnlock(g);
    GlobalFree(g);
}

std::vector<uint8_t> rampBytes(size_t n, unsigned seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (uint8_t)(i * 31 + seed + (i >> 8));
    return v;
}

}  // namespace mutation

int main(int argc, char** argv)
{
    using namespace mutation;
    Options o;
    if (!parse(argc, argv, &o)) {
        fprintf(stderr, "usage: mutation_campaign [--reader NAME|all] [--seed N] [--count N] [--only INDEX] "
                        "[--limit SECONDS] [--list]\n");
        return 2;
    }
    if (o.list) {
        for (size_t i = 0; i < kReaderCount; ++i)
            printf("%s %u\n", kReaders[i].name, kReaders[i].ciCount);
        return 0;
    }
    // Keeps Windows from showing error boxes, which would hold up a run with nobody there to close
    // them.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(onCrash);
    int result = 0;
    bool found = false;
    for (size_t i = 0; i < kReaderCount; ++i) {
        if (o.reader != "all" && o.reader != kReaders[i].name)
            continue;
        found = true;
        // Every chosen reader runs even after one has failed, and a single failure makes the exit
        // code 1.
        result |= runReader(kReaders[i], o);
    }
    removeWorkFolder();
    if (!found) {
        fprintf(stderr, "no reader named %s\n", o.reader.c_str());
        return 2;
    }
    return result;
}
