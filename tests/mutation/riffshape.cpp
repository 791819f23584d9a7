// riffshape.cpp - the fields and boundaries of samples in RIFF and RIFF-64
// containers, found by walking the sample's own (valid) bytes.
#include "campaign.h"
#include <string.h>

namespace mutation {
namespace {

// Reads without a bounds check: the caller makes sure that at + 4 lies within the bytes. The casts
// come before the shifts because a byte of 0x80 or more, promoted to int and shifted by 24, would
// run into the sign bit.
uint32_t le32(const std::vector<uint8_t>& v, size_t at)
{
    return (uint32_t)v[at] | ((uint32_t)v[at + 1] << 8) | ((uint32_t)v[at + 2] << 16) | ((uint32_t)v[at + 3] << 24);
}

uint64_t le64(const std::vector<uint8_t>& v, size_t at)
{
    return (uint64_t)le32(v, at) | ((uint64_t)le32(v, at + 4) << 32);
}

// Bytes outside printable ASCII become '?', so a field's name stays readable in a message whatever
// the id holds.
std::string fourccName(const std::vector<uint8_t>& v, size_t at)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += (v[at + i] >= 0x20 && v[at + i] < 0x7F) ? (char)v[at + i] : '?';
    return s;
}

// The chunks of [from, end): headers, list types, boundaries; lists are
// walked into.
void walkRiff(Sample& s, size_t from, size_t end, const std::string& path)
{
    const std::vector<uint8_t>& v = s.bytes;
    size_t at = from;
    while (at + 8 <= end) {
        const std::string id = fourccName(v, at);
        const std::string name = path + id;
        const uint32_t size = le32(v, at + 4);
        s.boundaries.push_back(at);
        s.boundaries.push_back(at + 4);
        s.boundaries.push_back(at + 8);
        s.fields.push_back({at, 4, name + ".id"});
        s.fields.push_back({at + 4, 4, name + ".size"});
        const size_t data = at + 8;
        // The size leaves out the header and the padding byte. A chunk at 12 with 5 bytes of data
        // has its data at 20 and its successor at 26.
        const size_t next = data + size + (size & 1);
        if (id == "LIST" && size >= 4 && data + size <= end) {
            s.fields.push_back({data, 4, name + ".type"});
            // Starts behind the four-byte list type and ends at the data, without padding. The
            // path grows with each level, giving names such as "LIST/INFO/INAM.size".
            walkRiff(s, data + 4, data + size, name + "/" + fourccName(v, data) + "/");
        }
        at = next;
    }
    // Each level adds its own end, so a boundary can occur more than once; an empty chunk also
    // repeats one, as its data starts where the next chunk does.
    s.boundaries.push_back(end);
}

// Compared byte for byte with the id in the file. It has to equal the list id the samples are
// written with, or their lists would be described as plain chunks.
const uint8_t kList64[16] = {0x6C, 0x69, 0x73, 0x74, 0x2F, 0x91, 0xCF, 0x11,
                             0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};

void walkRiff64(Sample& s, size_t from, size_t end, const std::string& path)
{
    const std::vector<uint8_t>& v = s.bytes;
    size_t at = from;
    // A GUID has no readable name, so chunks are numbered from 0 within their level:
    // "chunk1/chunk0.size" is the first chunk in the second one.
    int index = 0;
    while (at + 24 <= end) {
        const uint64_t size = le64(v, at + 16);
        const std::string name = path + "chunk" + std::to_string(index++);
        s.boundaries.push_back(at);
        s.boundaries.push_back(at + 16);
        s.boundaries.push_back(at + 24);
        s.fields.push_back({at, 4, name + ".id"});
        s.fields.push_back({at + 16, 8, name + ".size"});
        // The size includes the 24-byte header here. A smaller one, zero above all, would not lead
        // past the chunk, and a larger one than the remaining bytes would lead out of the range.
        if (size < 24 || size > end - at)
            break;
        if (memcmp(&v[at], kList64, 16) == 0 && size >= 40) {
            s.fields.push_back({at + 24, 4, name + ".type"});
            walkRiff64(s, at + 40, at + (size_t)size, name + "/");
        }
        // Rounding up makes both ways of writing the size agree: 37 and 40 each lead 40 bytes on.
        at += ((size_t)size + 7) & ~(size_t)7;
    }
    s.boundaries.push_back(end);
}

// Returns the offset of the data of the first chunk with this id, or SIZE_MAX if there is none. A
// list is searched where it stands, before the chunks that follow it.
size_t findChunk(const std::vector<uint8_t>& v, size_t from, size_t end, const char* id)
{
    size_t at = from;
    while (at + 8 <= end) {
        const uint32_t size = le32(v, at + 4);
        if (memcmp(&v[at], id, 4) == 0)
            return at + 8;
        if (memcmp(&v[at], "LIST", 4) == 0 && size >= 4 && at + 8 + size <= end) {
            // Skips the 8-byte header and the 4-byte list type to reach the first chunk inside.
            size_t inner = findChunk(v, at + 12, at + 8 + size, id);
            if (inner != SIZE_MAX)
                return inner;
        }
        at += 8 + (size_t)size + (size & 1);
    }
    return SIZE_MAX;
}

}  // namespace

void describeRiff(Sample& s)
{
    if (s.bytes.size() < 12)
        return;
    s.fields.push_back({4, 4, "RIFF.size"});
    s.fields.push_back({8, 4, "RIFF.form"});
    walkRiff(s, 12, s.bytes.size(), "");
}

void describeRiff64(Sample& s)
{
    if (s.bytes.size() < 40)
        return;
    s.fields.push_back({0, 4, "riff.id"});
    s.fields.push_back({16, 8, "riff.size"});
    s.fields.push_back({24, 4, "riff.form"});
    walkRiff64(s, 40, s.bytes.size(), "");
}

size_t riffChunkData(const std::vector<uint8_t>& bytes, const char* id)
{
    return bytes.size() < 12 ? SIZE_MAX : findChunk(bytes, 12, bytes.size(), id);
}

// The padding byte is written but not counted in the size field. It keeps the body even, which is
// why list() can append chunks without padding of its own.
RiffBuilder& RiffBuilder::chunk(const char* id, const std::vector<uint8_t>& data)
{
    body.fourcc(id).u32((uint32_t)data.size()).raw(data.data(), data.size());
    if (data.size() & 1)
        body.u8(0);
    return *this;
}

// The size counts the list type and the inner chunks. The inner bytes are taken over here, so a
// temporary builder may be passed.
RiffBuilder& RiffBuilder::list(const char* type, const RiffBuilder& inner)
{
    body.fourcc("LIST").u32((uint32_t)(4 + inner.body.size())).fourcc(type).raw(inner.body.v.data(), inner.body.size());
    return *this;
}

// Leaves the builder unchanged: the header goes into a new buffer, in front of the body.
std::vector<uint8_t> RiffBuilder::file(const char* form) const
{
    Bytes all;
    all.fourcc("RIFF").u32((uint32_t)(4 + body.size())).fourcc(form).raw(body.v.data(), body.size());
    return all.v;
}

}  // namespace mutation
