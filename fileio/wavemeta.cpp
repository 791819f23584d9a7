// wavemeta.cpp - markers, regions, information texts and the cart record
// of WAV files.
//
// Reading walks the top-level chunks itself, within the RIFF size and the
// file's length, and bounds every count and size by the bytes that remain:
// a cue count never claims more points than the chunk holds, a sub-chunk
// of "adtl" never reaches past the list, and a label without a terminator
// is terminated.  Writing appends whole chunks after the last one.
#include "wavemeta.h"
#include "basefilter.h"
#include "waveformat.h"
#include <map>
#include <math.h>
#include <new>

namespace yqfileio {
namespace {

const FOURCC kCue = YQRIFF_FOURCC('c', 'u', 'e', ' ');
const FOURCC kList = YQRIFF_FOURCC('L', 'I', 'S', 'T');
const FOURCC kAdtl = YQRIFF_FOURCC('a', 'd', 't', 'l');
const FOURCC kInfo = YQRIFF_FOURCC('I', 'N', 'F', 'O');
const FOURCC kLabl = YQRIFF_FOURCC('l', 'a', 'b', 'l');
const FOURCC kLtxt = YQRIFF_FOURCC('l', 't', 'x', 't');
const FOURCC kNote = YQRIFF_FOURCC('n', 'o', 't', 'e');
const FOURCC kScot = YQRIFF_FOURCC('s', 'c', 'o', 't');
const FOURCC kData = YQRIFF_FOURCC('d', 'a', 't', 'a');
const FOURCC kJunk = YQRIFF_FOURCC('J', 'U', 'N', 'K');
const FOURCC kRgn = YQRIFF_FOURCC('r', 'g', 'n', ' ');

// The longest label text taken from a file.
const DWORD kMaxLabel = 1024;

// A top-level chunk: where its header starts and what its size claims.
struct Chunk {
    LONGLONG at = 0;
    DWORD size = 0;
    LONGLONG data() const { return at + 8; }
};

LONGLONG lengthOf(HANDLE file)
{
    LARGE_INTEGER size{};
    return GetFileSizeEx(file, &size) ? size.QuadPart : 0;
}

// The end of the chunks: the RIFF size, cut to the file's length.
LONGLONG riffEnd(HANDLE file)
{
    DWORD head[3] = {};
    DWORD got = 0;
    if (FAILED(readAt(file, 0, head, sizeof(head), &got)) || got != sizeof(head) ||
        head[0] != YQRIFF_FOURCC('R', 'I', 'F', 'F'))
        return 0;
    const LONGLONG claimed = (LONGLONG)head[1] + 8;
    const LONGLONG length = lengthOf(file);
    return claimed < length ? claimed : length;
}

// The first top-level chunk with the id (and, for "LIST", the list type).
bool findChunk(HANDLE file, FOURCC id, FOURCC listType, Chunk* out)
{
    const LONGLONG end = riffEnd(file);
    LONGLONG at = 12;
    while (at + 8 <= end) {
        DWORD header[3] = {};
        DWORD got = 0;
        if (FAILED(readAt(file, at, header, sizeof(header), &got)) || got < 8)
            return false;
        if (header[0] == id && (!listType || (got == 12 && header[1] >= 4 && header[2] == listType))) {
            out->at = at;
            out->size = header[1];
            return true;
        }
        at += 8 + (LONGLONG)header[1] + (header[1] & 1);
    }
    return false;
}

// The bytes of a chunk's data that the file holds.
DWORD heldBytes(HANDLE file, const Chunk& c)
{
    LONGLONG left = lengthOf(file) - c.data();
    if (left <= 0)
        return 0;
    return (LONGLONG)c.size < left ? c.size : (DWORD)left;
}

void put32(std::vector<BYTE>& v, DWORD x)
{
    const BYTE b[4] = {(BYTE)x, (BYTE)(x >> 8), (BYTE)(x >> 16), (BYTE)(x >> 24)};
    v.insert(v.end(), b, b + 4);
}

DWORD get32(const BYTE* p)
{
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

// Appends a chunk (header, data, pad byte) to bytes.
void putChunk(std::vector<BYTE>& bytes, FOURCC id, const std::vector<BYTE>& data)
{
    put32(bytes, id);
    put32(bytes, (DWORD)data.size());
    bytes.insert(bytes.end(), data.begin(), data.end());
    if (data.size() & 1)
        bytes.push_back(0);
}

// What the "adtl" list says about each cue point id: its first label and
// its first text with a length.  A label or note shorter than its id ends
// the search for labels, an "ltxt" shorter than 20 bytes the search for
// lengths, as a walk from the start would end there.
struct AssociatedData {
    std::map<DWORD, std::string> labels;
    std::map<DWORD, DWORD> lengths;
};

void indexAssociatedData(const std::vector<BYTE>& adtl, AssociatedData* out)
{
    bool labels = true, lengths = true;
    size_t at = 0;
    while (adtl.size() - at > 8 && (labels || lengths)) {
        const FOURCC id = get32(&adtl[at]);
        const DWORD claimed = get32(&adtl[at + 4]);
        const size_t held = adtl.size() - at - 8;
        const size_t size = claimed < held ? claimed : held;
        const BYTE* data = &adtl[at + 8];
        if (id == kLabl || id == kNote) {
            if (size < 4) {
                labels = false;
            } else if (labels && id == kLabl) {
                const DWORD cue = get32(data);
                const size_t textBytes = size - 4;
                if (!out->labels.count(cue)) {
                    std::string text;
                    if (textBytes <= kMaxLabel)
                        text.assign((const char*)data + 4, strnlen((const char*)data + 4, textBytes));
                    out->labels[cue] = text;
                }
            }
        } else if (id == kLtxt) {
            if (size < 20)
                lengths = false;
            else if (lengths && !out->lengths.count(get32(data)))
                out->lengths[get32(data)] = get32(data + 4);
        }
        if ((size_t)claimed >= held)
            break;
        at += 8 + (size_t)claimed + (claimed & 1);
        if (at > adtl.size())
            break;
    }
}

// Writes bytes at the end of the file; the count appended, an odd file
// length first getting its pad byte so that the chunks stay aligned.
HRESULT appendAtEnd(HANDLE file, const std::vector<BYTE>& bytes, DWORD* added)
{
    *added = 0;
    LARGE_INTEGER zero{}, end{};
    if (!SetFilePointerEx(file, zero, &end, FILE_END))
        return YQ_E_WRITE;
    std::vector<BYTE> all;
    if (end.QuadPart & 1)
        all.push_back(0);
    all.insert(all.end(), bytes.begin(), bytes.end());
    if (all.empty())
        return S_OK;
    if ((ULONGLONG)end.QuadPart + all.size() > 0xFFFFFFFFull)
        return YQ_E_WRITE;  // the RIFF size could not count it
    DWORD put = 0;
    if (!WriteFile(file, all.data(), (DWORD)all.size(), &put, nullptr) || put != all.size()) {
        SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
        SetEndOfFile(file);
        return YQ_E_WRITE;
    }
    *added = (DWORD)all.size();
    return S_OK;
}

// The chunks that describe the markers: "cue " and "LIST"/"adtl".
std::vector<BYTE> markerChunks(DWORD rate, const std::vector<WaveMarker>& markers)
{
    std::vector<BYTE> bytes;
    if (markers.empty())
        return bytes;
    std::vector<BYTE> cue;
    put32(cue, (DWORD)markers.size());
    for (size_t i = 0; i < markers.size(); ++i) {
        const DWORD sample = sampleOfPosition(markers[i].position, rate);
        put32(cue, (DWORD)i + 1);
        put32(cue, sample);
        put32(cue, kData);
        put32(cue, 0);
        put32(cue, 0);
        put32(cue, sample);
    }
    putChunk(bytes, kCue, cue);

    std::vector<BYTE> adtl;
    put32(adtl, kAdtl);
    bool any = false;
    for (size_t i = 0; i < markers.size(); ++i) {
        const WaveMarker& m = markers[i];
        if (!(m.flags & YQMARKER_REGION))
            continue;
        const DWORD start = sampleOfPosition(m.position, rate);
        const DWORD end = sampleOfPosition((LONGLONG)((ULONGLONG)m.position + (ULONGLONG)m.length), rate);
        std::vector<BYTE> ltxt;
        put32(ltxt, (DWORD)i + 1);
        put32(ltxt, end - start);
        put32(ltxt, kRgn);
        put32(ltxt, 0);
        put32(ltxt, 0);
        putChunk(adtl, kLtxt, ltxt);
        any = true;
    }
    for (size_t i = 0; i < markers.size(); ++i) {
        if (markers[i].name.empty())
            continue;
        std::vector<BYTE> labl;
        put32(labl, (DWORD)i + 1);
        labl.insert(labl.end(), markers[i].name.begin(), markers[i].name.end());
        labl.push_back(0);
        putChunk(adtl, kLabl, labl);
        any = true;
    }
    if (any)
        putChunk(bytes, kList, adtl);
    return bytes;
}

bool sameText(const std::string& a, const char* b)
{
    return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b, -1) == CSTR_EQUAL;
}

// The text of a global memory block or plain string, never more than 64 KB.
std::string commentText(LPCSTR comment)
{
    if (!comment)
        return std::string();
    return std::string(comment, strnlen(comment, 0x10000));
}

// Removes the first chunk of the id (list type for "LIST") without moving
// or touching the samples.
HRESULT dropChunk(HANDLE file, FOURCC id, FOURCC listType)
{
    Chunk c, data;
    if (!findChunk(file, id, listType, &c))
        return S_OK;
    if (!findChunk(file, kData, 0, &data))
        return YQ_E_READ;
    if (c.at > data.at) {
        DWORD removed = 0;
        HRESULT hr = riff_DeleteChunk(file, listType ? listType : id, &removed, listType != 0);
        if (hr != YQ_E_NOTFOUND)
            return hr;
        // The kernel's walk did not reach it: it stays as filler.
    }
    DWORD put = 0;
    LARGE_INTEGER at;
    at.QuadPart = c.at;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !WriteFile(file, &kJunk, 4, &put, nullptr) || put != 4)
        return YQ_E_WRITE;
    return S_OK;
}

void put16(BYTE* p, WORD x)
{
    p[0] = (BYTE)x;
    p[1] = (BYTE)(x >> 8);
}

}  // namespace

DWORD sampleOfPosition(LONGLONG position, DWORD rate)
{
    const double sample = (double)position * 1e-7 * rate + 0.5;
    if (sample <= 0)
        return 0;
    if (sample >= 4294967295.0)
        return 0xFFFFFFFF;
    return (DWORD)sample;
}

LONGLONG positionOfSample(DWORD sample, DWORD rate)
{
    if (!rate)
        return 0;
    return (LONGLONG)((double)sample / rate * 10000000.0 + 0.5);
}

HRESULT readWaveMarkers(HANDLE file, DWORD rate, HYQLIST list)
{
    if (!list)
        return E_INVALIDARG;
    Chunk cue;
    if (!findChunk(file, kCue, 0, &cue))
        return S_OK;
    const DWORD held = heldBytes(file, cue);
    if (held < 4)
        return held == 0 && cue.size == 0 ? S_OK : YQ_E_READ;
    DWORD count = 0, got = 0;
    if (FAILED(readAt(file, cue.data(), &count, 4, &got)) || got != 4)
        return YQ_E_READ;
    if (count == 0)
        return S_OK;

    AssociatedData names;
    Chunk adtl;
    if (findChunk(file, kList, kAdtl, &adtl)) {
        const DWORD body = heldBytes(file, adtl);
        if (body > 4) {
            std::vector<BYTE> bytes;
            try {
                bytes.resize(body - 4);
            } catch (const std::bad_alloc&) {
                return E_OUTOFMEMORY;
            }
            if (FAILED(readAt(file, adtl.data() + 4, bytes.data(), body - 4, &got)))
                return YQ_E_READ;
            bytes.resize(got);
            indexAssociatedData(bytes, &names);
        }
    }

    // A count beyond the points the chunk holds reads as far as they go.
    for (DWORD i = 0; i < count; ++i) {
        DWORD point[6] = {};
        if ((ULONGLONG)4 + 24ull * (i + 1) > cue.size)
            return YQ_E_READ;
        if (FAILED(readAt(file, cue.data() + 4 + 24ll * i, point, sizeof(point), &got)) || got != sizeof(point))
            return YQ_E_READ;
        std::string name;
        auto label = names.labels.find(point[0]);
        if (label != names.labels.end())
            name = label->second;
        std::vector<BYTE> record(YQMARKER_HEADER + name.size() + 1, 0);
        _yqmarker* m = (_yqmarker*)record.data();
        m->position = positionOfSample(point[5], rate);
        m->number = i + 1;
        auto length = names.lengths.find(point[0]);
        if (length != names.lengths.end()) {
            m->flags = YQMARKER_REGION;
            m->length = positionOfSample(length->second, rate);
        }
        memcpy(record.data() + YQMARKER_HEADER, name.c_str(), name.size() + 1);
        HRESULT hr = YqList_AllocAndInsertItem(list, record.data(), (LONG)record.size(), list->count, nullptr);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT readWaveCart(HANDLE file, BYTE* cart)
{
    Chunk scot;
    if (!findChunk(file, kScot, 0, &scot))
        return S_OK;
    DWORD want = heldBytes(file, scot);
    if (want > kCartBytes)
        want = kCartBytes;
    DWORD got = 0;
    if (FAILED(readAt(file, scot.data(), cart, want, &got)) || got != want)
        return YQ_E_READ;
    return S_OK;
}

HRESULT writeWaveTrailers(HANDLE file, DWORD rate, const std::vector<WaveMarker>& markers,
                          const std::vector<WaveText>& texts, DWORD* added)
{
    *added = 0;
    try {
        std::vector<BYTE> bytes = markerChunks(rate, markers);
        if (!texts.empty()) {
            std::vector<BYTE> info;
            put32(info, kInfo);
            for (const WaveText& t : texts) {
                std::vector<BYTE> text(t.text.begin(), t.text.end());
                text.push_back(0);
                putChunk(info, t.id, text);
            }
            putChunk(bytes, kList, info);
        }
        return appendAtEnd(file, bytes, added);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT updateWaveMarkers(HANDLE file, DWORD rate, const std::vector<WaveMarker>& markers)
{
    HRESULT hr = dropChunk(file, kCue, 0);
    if (SUCCEEDED(hr))
        hr = dropChunk(file, kList, kAdtl);
    if (FAILED(hr))
        return hr;
    try {
        DWORD added = 0;
        hr = appendAtEnd(file, markerChunks(rate, markers), &added);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (FAILED(hr))
        return hr;
    // The RIFF size covers the whole file again.
    const LONGLONG length = lengthOf(file);
    if (length < 8 || length - 8 > 0xFFFFFFFFll)
        return YQ_E_WRITE;
    return riff_SetRIFFSize(file, (DWORD)(length - 8));
}

HRESULT copyMarkers(HYQLIST list, std::vector<WaveMarker>* out)
{
    HRESULT hr = S_OK;
    for (LONG i = 0; list && i < list->count; ++i) {
        SummaryItem item = summaryItemAt(list, i);
        if (!item.p || (item.size != (SIZE_T)-1 && item.size < YQMARKER_HEADER))
            continue;
        const _yqmarker* m = (const _yqmarker*)item.p;
        try {
            WaveMarker copy;
            copy.position = m->position;
            copy.length = m->length;
            copy.flags = m->flags;
            copy.name = summaryItemText(item, YQMARKER_HEADER);
            out->push_back(copy);
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
            break;
        }
    }
    return hr;
}

void scanCommandMarkers(HYQLIST list, WaveMetadata* meta)
{
    if (!list)
        return;
    for (LONG i = 0; i < list->count; ++i) {
        SummaryItem item = summaryItemAt(list, i);
        if (!item.p || (item.size != (SIZE_T)-1 && item.size < YQMARKER_HEADER))
            continue;
        const _yqmarker* m = (const _yqmarker*)item.p;
        const std::string text = commentText(m->comment);
        // Split at the first ':' by characters of the ANSI code page.
        const char* s = text.c_str();
        const char* colon = nullptr;
        for (const char* c = s; *c; c = CharNextA(c))
            if (*c == ':') {
                colon = c;
                break;
            }
        std::string head = colon ? std::string(s, colon - s) : text;
        std::string tail = colon ? std::string(colon + 1) : std::string();
        if (head.size() > 127)
            head.resize(127);
        if (tail.size() > 127)
            tail.resize(127);
        bool eom = false, cueIn = false;
        if (sameText(head, "VEREZ")) {
            eom = sameText(tail, "EOM");
            cueIn = sameText(tail, "Cue In");
        } else {
            eom = sameText(head, "VEREZ EOM");
            cueIn = sameText(head, "VEREZ Cue In");
        }
        // Tenths of a second, kept in 32 bits.
        if (eom)
            meta->endOfMessage = (LONG)(m->position / 1000000);
        if (cueIn)
            meta->cueIn = m->position * 1e-7;
    }
}

void fillCartFields(BYTE* cart, const WAVEFORMATEX* format, LONGLONG frames, LONG endOfMessage, double cueIn)
{
    const DWORD rate = format->nSamplesPerSec;
    const double length = rate ? (double)frames / rate : 0.0;
    const LONGLONG whole = rate ? frames / rate : 0;
    if (length >= 6000.0)
        cart[1] |= 2;
    int minutes = (int)(whole / 60), seconds = (int)(whole % 60);
    if (length >= 6000.0)
        minutes = 99, seconds = 59;
    char text[8];
    wsprintfA(text, "%02d:%02d", minutes, seconds);
    for (int i = 0; i < 4 && text[i] == '0'; ++i)
        text[i] = ' ';
    memcpy(cart + 52, text, 5);
    if (cueIn >= 0) {
        const double secondsIn = floor(cueIn);
        put16(cart + 57, (WORD)(LONG)secondsIn);
        put16(cart + 59, (WORD)(LONG)((cueIn - secondsIn) * 100));
    }
    put16(cart + 61, (WORD)whole);
    put16(cart + 63, (WORD)(LONG)((length - (double)whole) * 100));
    put16(cart + 80, (WORD)(rate / 100));
    cart[82] = format->nChannels == 1 ? 'M' : 'S';
    cart[83] = format->wFormatTag == WAVE_FORMAT_PCM ? 10 : 8;
    LONG eom = endOfMessage;
    if (eom < 0)
        eom = (LONG)get32(cart + 84);
    if (eom < 0)
        eom = (LONG)((length + eom * 0.1) * 10);  // counted back from the end
    memcpy(cart + 84, &eom, 4);
    put16(cart + 88, (WORD)(LONG)((length - eom * 0.1) * 100));
    char* pair = (char*)cart + 335;
    if ((pair[0] == ' ' && pair[1] == ' ') || pair[0] == 0) {
        pair[0] = pair[1] = '0';
    } else if (pair[0] == ' ') {
        pair[0] = '0';
    } else if (pair[1] == ' ') {
        pair[1] = pair[0];
        pair[0] = '0';
    }
    put16(cart + 350, (WORD)((DWORD)(format->nAvgBytesPerSec * 8u) / 1000));
}

}  // namespace yqfileio
