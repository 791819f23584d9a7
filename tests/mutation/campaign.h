// campaign.h - what a reader adapter of the mutation campaign sees.
//
// The campaign takes a reader's valid sample inputs, damages them from a
// fixed seed, writes each mutant to a file and hands it to the reader's
// adapter on a worker thread.  The adapter runs the reader over the file
// with buffers from Mutant::buffer (each followed by guard bytes and a
// no-access page) and reports what the reader got wrong with fail().  The
// campaign itself catches crashes, hangs, guard bytes written, heap damage
// and handle growth.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <stdint.h>
#include <string>
#include <vector>

namespace mutation {

// A field of a sample input that the mutator aims at: its offset and width
// (1, 2, 4 or 8 bytes, little-endian), and a name for the reports.
struct Field {
    size_t offset;
    unsigned width;
    std::string name;
};

// One valid input: its bytes, the fields worth damaging, and the offsets
// where a structure ends (chunk boundaries), where truncations cut.
struct Sample {
    std::string name;
    std::vector<uint8_t> bytes;
    std::vector<Field> fields;
    std::vector<size_t> boundaries;
};

// A deterministic source of numbers for an adapter's own choices (which
// sample types to read, how many frames), derived from the mutant's number.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next()
    {
        // splitmix64: every seed gives a well-mixed sequence.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in [0, n); 0 when n is 0.
    uint64_t below(uint64_t n) { return n ? next() % n : 0; }

private:
    uint64_t state_;
};

// One mutant being read.
class Mutant {
public:
    // The mutant's file (a fresh copy for every mutant) and its bytes.
    const std::string& path() const { return path_; }
    const std::vector<uint8_t>& bytes() const { return *bytes_; }
    // TRUE for the undamaged samples, read before the mutants: a reader
    // must accept them, or the campaign could not find anything.
    bool pristine() const { return pristine_; }
    Random& random() { return random_; }
    // The mutant's file opened for reading; INVALID_HANDLE_VALUE (and a
    // fault) when it cannot be opened.  The caller closes it.
    HANDLE open();

    // A buffer of bytes followed directly by guard bytes and a no-access
    // page, filled with a pattern; the campaign checks its guards after the
    // adapter returns and frees it.  16-byte aligned.
    uint8_t* buffer(size_t bytes);

    // Reports a fault of the reader (a wrong answer the adapter can see).
    void fail(const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
    // Reports a fault when a pristine sample is refused.
    void require(bool ok, const char* what);

    // Set by the campaign.
    std::string path_;
    const std::vector<uint8_t>* bytes_ = nullptr;
    bool pristine_ = false;
    Random random_{0};
    std::vector<std::string> faults_;
    struct Guarded {
        uint8_t* base;
        size_t total;
        uint8_t* start;
        size_t bytes;
    };
    std::vector<Guarded> buffers_;
};

// How the campaign drives one reader: its samples and the read of a file.
struct Adapter {
    const char* extension;  // of the mutant's file: ".wav"
    std::vector<Sample> (*samples)();
    void (*read)(Mutant& mutant);
    void (*setUp)();        // once before the first file (optional)
    void (*tearDown)();     // once after the last (optional)
    // Handles the platform itself keeps for every file read, as the
    // adapter measured them in setUp (optional): they are not the reader's.
    const unsigned* platformHandlesPerFile;
    // How many of the mutants the platform's part read (optional: every
    // mutant when null); platformHandlesPerFile counts for these only.
    const long long* platformFiles;
};

// A line of the campaign's table (readers.cpp).
struct Reader {
    const char* name;       // "wav": the CTest test is mutation.wav
    unsigned ciCount;       // mutants per CI run
    const Adapter* adapter;
};

extern const Reader kReaders[];
extern const size_t kReaderCount;

// Helpers for samples in RIFF and RIFF-64 containers (riffshape.cpp): the
// fields of every chunk header (and the form), and every chunk boundary.
// prefix names the fields; fields of known chunks' contents are added by
// the adapter.
void describeRiff(Sample& sample);
void describeRiff64(Sample& sample);
// Offset of the data of the first chunk with the identifier, or SIZE_MAX.
size_t riffChunkData(const std::vector<uint8_t>& bytes, const char* id);

// Little-endian builders for samples.
struct Bytes {
    std::vector<uint8_t> v;
    Bytes& u8(uint8_t x) { v.push_back(x); return *this; }
    Bytes& u16(uint16_t x) { return u8((uint8_t)x).u8((uint8_t)(x >> 8)); }
    Bytes& u32(uint32_t x) { return u16((uint16_t)x).u16((uint16_t)(x >> 16)); }
    Bytes& u64(uint64_t x) { return u32((uint32_t)x).u32((uint32_t)(x >> 32)); }
    Bytes& fourcc(const char* id) { v.insert(v.end(), id, id + 4); return *this; }
    Bytes& raw(const void* p, size_t n) { v.insert(v.end(), (const uint8_t*)p, (const uint8_t*)p + n); return *this; }
    Bytes& zeros(size_t n) { v.insert(v.end(), n, 0); return *this; }
    size_t size() const { return v.size(); }
};

// A RIFF file of the form from chunks, each given by identifier and data
// (padded to even length).
struct RiffBuilder {
    Bytes body;
    RiffBuilder& chunk(const char* id, const std::vector<uint8_t>& data);
    RiffBuilder& list(const char* type, const RiffBuilder& inner);
    std::vector<uint8_t> file(const char* form) const;
};

// A sample of text (or of any bytes) whose boundaries are the places of
// every character of cuts.
Sample textSample(const char* name, const std::string& bytes, const std::string& cuts);

// Test bytes that count up, so that a misplaced frame shows.
std::vector<uint8_t> rampBytes(size_t n, unsigned seed = 7);

// Writes bytes to a path (replacing it); false on failure.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
// The bytes of a file, empty when it cannot be read.
std::vector<uint8_t> readFile(const std::string& path);

// The file pointer of a handle, and a move to an absolute position.
ULONGLONG filePointer(HANDLE file);
void setFilePointer(HANDLE file, ULONGLONG position);

// Frees a locked movable block by its pointer (the RIFF readers' blocks).
void freeLockedBlock(void* p);

// The campaign's scratch folder (ends with a backslash), for companion files.
const std::string& workFolder();

}  // namespace mutation
