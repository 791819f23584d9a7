// midibytesadapter.cpp - the bytes a MIDI input driver hands the time code
// reader, in the campaign: a script of driver deliveries (packed short
// messages, system-exclusive buffers, messages queued while behind) read by
// the reader's byte parser and time code decoder, built in from their
// sources.  The decoded time code must stay a time of day.
#include "campaign.h"

#include "../../kernel/engine/midibytes.cpp"
#include "../../kernel/engine/mtcdecoder.cpp"

namespace mutation {
namespace {

using talunk::engine::MidiByteParser;
using talunk::engine::MtcDecoder;

// A script: entries of {kind, length, bytes}; kind 0 a short message (up
// to 4 bytes, packed), 1 a system-exclusive buffer, 2 a queued message.
void entry(Bytes& b, uint8_t kind, std::vector<uint8_t> bytes)
{
    b.u8(kind).u8((uint8_t)bytes.size()).raw(bytes.data(), bytes.size());
}

std::vector<uint8_t> quarterFrames(int h, int m, int s, int f, int rateBits)
{
    return {(uint8_t)(f & 15), (uint8_t)(0x10 | (f >> 4)), (uint8_t)(0x20 | (s & 15)), (uint8_t)(0x30 | (s >> 4)),
            (uint8_t)(0x40 | (m & 15)), (uint8_t)(0x50 | (m >> 4)), (uint8_t)(0x60 | (h & 15)),
            (uint8_t)(0x70 | ((h >> 4) & 1) | (rateBits << 1))};
}

std::vector<Sample> samples()
{
    std::vector<Sample> out;
    Sample s;
    s.name = "timecode";
    Bytes b;
    for (int k = 0; k < 3; ++k)
        for (uint8_t q : quarterFrames(1, 2, 3, 4 + 2 * k, 1)) {
            s.boundaries.push_back(b.size());
            entry(b, k == 1 ? 2 : 0, {0xF1, q});
        }
    s.boundaries.push_back(b.size());
    entry(b, 1, {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7});
    s.boundaries.push_back(b.size());
    entry(b, 0, {0x90, 0x3C, 0x40});
    entry(b, 0, {0x3E, 0x41});
    entry(b, 0, {0xF8});
    entry(b, 1, {0xF0, 0x7D, 0x01, 0x02});
    entry(b, 1, {0x03, 0xF7});
    s.bytes = b.v;
    for (size_t i = 0; i + 1 < s.bytes.size(); i += 2)
        s.fields.push_back({i, 1, "entry byte"});
    out.push_back(s);
    return out;
}

struct Check : MidiByteParser::Sink {
    Mutant* m = nullptr;
    MtcDecoder* d = nullptr;
    bool stamped = true;
    int wholeCodes = 0;
    void onShort(uint8_t status, uint8_t data1, uint8_t) override
    {
        if (status == 0xF1)
            look(d->quarterFrame(data1, stamped));
    }
    void onSysex(const uint8_t* message, DWORD length) override
    {
        if (length > MidiByteParser::kMaxSysex)
            m->fail("a system-exclusive message of %lu bytes", (unsigned long)length);
        if (length < 2 || message[0] != 0xF0 || message[length - 1] != 0xF7)
            m->fail("a system-exclusive message without its frame");
        look(d->fullFrame(message, length, stamped));
    }
    void look(const talunk::engine::MtcStep& step)
    {
        if (step.complete)
            ++wholeCodes;
        const _smpteval& t = d->timecode();
        if (step.complete && (t.hours > 23 || t.minutes > 59 || t.seconds > 59 || t.frames > 29))
            m->fail("time code %lu:%lu:%lu:%lu taken", (unsigned long)t.hours, (unsigned long)t.minutes,
                    (unsigned long)t.seconds, (unsigned long)t.frames);
        if (d->position() < 0 || d->position() >= 864000000000LL)
            m->fail("position %lld", (long long)d->position());
    }
};

void read(Mutant& m)
{
    const std::vector<uint8_t>& in = m.bytes();
    uint8_t* data = m.buffer(in.size());
    if (!data)
        return;
    memcpy(data, in.data(), in.size());
    MidiByteParser parser;
    MtcDecoder decoder;
    decoder.setRate(YQSMPTE_25);
    Check check;
    check.m = &m;
    check.d = &decoder;
    for (size_t at = 0; at + 2 <= in.size();) {
        const uint8_t kind = data[at] % 3;
        size_t n = data[at + 1];
        at += 2;
        if (n > in.size() - at)
            n = in.size() - at;
        const uint8_t* bytes = data + at;
        at += n;
        if (kind == 1) {
            check.stamped = true;
            parser.feed(bytes, (DWORD)n, check);
            continue;
        }
        DWORD packed = 0;
        for (size_t i = 0; i < n && i < 4; ++i)
            packed |= (DWORD)bytes[i] << (8 * i);
        check.stamped = kind == 0;
        parser.feedShort(packed, check);
    }
    m.require(check.wholeCodes >= 4, "the time codes of the sample");
}

}  // namespace

extern const Adapter midiBytesAdapter = {".mid", samples, read, nullptr, nullptr};

}  // namespace mutation
