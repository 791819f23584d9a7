// projfileinternal.h - the GUIDs of the project file and the pieces its
// writer and reader share.
//
// Threads: saving and opening run on the job thread, which holds the
// document's exclusive lock while it changes the document (opening fills a
// document that no other thread sees yet).
//
// File layout (RIFF-64, little-endian): the 40-byte header with the form
// GUID, then chunks of a 16-byte GUID, a 64-bit size that counts the
// 24-byte header, the data and the padding to a multiple of 8, and the
// data; a list's data begins with its 16-byte type GUID.  The reader bounds
// every member by its enclosing list and the file's end, refuses sizes
// below 24 bytes, and reads each record with the file stream's window set
// to its chunk's data.
#pragma once

#include <string>
#include "projectinternal.h"
#include "talun/projfile.h"
#include "talun/projstream.h"
#include "talunk/riff64.h"
#include <vector>
#include <utility>

namespace project {

// Chunk and list GUIDs: {xxxxxxxx-yyyy-zzzz-87/86..-00C04F8EDB8A}.
#define PF_GUID(a, b, c, d0, d1) { a, b, c, { d0, d1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A } }
const GUID kForm          = YQPROJ_GUID_FORM_INIT;
const GUID kSettings      = PF_GUID(0xB28F2D5A, 0x230F, 0x11D2, 0x86, 0xAF);
const GUID kProjectFx     = PF_GUID(0x6697A914, 0x7B18, 0x11D2, 0x87, 0x13);
const GUID kMediaPool     = PF_GUID(0xB28F2D5B, 0x230F, 0x11D2, 0x86, 0xAF);
const GUID kMedia         = PF_GUID(0xB28F2D5D, 0x230F, 0x11D2, 0x86, 0xAF);
const GUID kGroups        = PF_GUID(0x020881EC, 0xD34E, 0x11D2, 0x87, 0x6C);
const GUID kGroup         = PF_GUID(0x020881ED, 0xD34E, 0x11D2, 0x87, 0x6C);
const GUID kTracks        = PF_GUID(0x4D6C0747, 0x2316, 0x11D2, 0x86, 0xB0);
const GUID kTrack         = PF_GUID(0x4D6C0748, 0x2316, 0x11D2, 0x86, 0xB0);
const GUID kTrackRecord   = PF_GUID(0x4D6C0749, 0x2316, 0x11D2, 0x86, 0xB0);  // also the event list's type
const GUID kEvent         = PF_GUID(0x4D6C074A, 0x2316, 0x11D2, 0x86, 0xB0);
const GUID kEventRecord   = PF_GUID(0x168D206A, 0x2321, 0x11D2, 0x86, 0xB0);
const GUID kTake          = PF_GUID(0x168D206D, 0x2321, 0x11D2, 0x86, 0xB0);
const GUID kTrackEnvelopes = PF_GUID(0x84701B5D, 0x6863, 0x11D2, 0x86, 0xFD);
const GUID kEventEnvelopes = PF_GUID(0x84701B5A, 0x6863, 0x11D2, 0x86, 0xFD);
const GUID kEnvelopeSet   = PF_GUID(0x84701B5B, 0x6863, 0x11D2, 0x86, 0xFD);
const GUID kEnvelope      = PF_GUID(0x84701B5C, 0x6863, 0x11D2, 0x86, 0xFD);
const GUID kAudioPart     = PF_GUID(0x69D46C26, 0x7F0B, 0x11D2, 0x87, 0x17);
const GUID kAudioRecord   = PF_GUID(0x69D46C27, 0x7F0B, 0x11D2, 0x87, 0x17);
const GUID kChain         = PF_GUID(0x69D46C24, 0x7F0B, 0x11D2, 0x87, 0x17);
const GUID kChainEntry    = PF_GUID(0x69D46C25, 0x7F0B, 0x11D2, 0x87, 0x17);
const GUID kVideoPart     = PF_GUID(0x69D46C28, 0x7F0B, 0x11D2, 0x87, 0x17);
const GUID kVideoRecord   = PF_GUID(0x69D46C29, 0x7F0B, 0x11D2, 0x87, 0x17);
const GUID kTrackFx1      = PF_GUID(0x1AF0E4E5, 0x6E7F, 0x11D2, 0x87, 0x05);
const GUID kTrackFx2      = PF_GUID(0x6697A915, 0x7B18, 0x11D2, 0x87, 0x13);
const GUID kEventFx       = PF_GUID(0x1AF0E4E4, 0x6E7F, 0x11D2, 0x87, 0x05);
const GUID kVideoFx       = PF_GUID(0x1AF0E4E6, 0x6E7F, 0x11D2, 0x87, 0x05);
const GUID kTrackPanCrop  = PF_GUID(0xD52AF8D5, 0x7359, 0x11D2, 0x87, 0x09);
const GUID kEventPanCrop  = PF_GUID(0xD52AF8D4, 0x7359, 0x11D2, 0x87, 0x09);
const GUID kPanCrop       = PF_GUID(0xD52AF8D7, 0x7359, 0x11D2, 0x87, 0x09);
const GUID kEventVideo    = PF_GUID(0xFC2B3BCE, 0x7985, 0x11D2, 0x87, 0x11);
const GUID kEventVideoRecord = PF_GUID(0xFC2B3BCF, 0x7985, 0x11D2, 0x87, 0x11);
const GUID kSummaryList   = PF_GUID(0x925F94BC, 0x525A, 0x11D2, 0x86, 0xDC);
const GUID kSummary       = PF_GUID(0x71234F1D, 0x5257, 0x11D2, 0x86, 0xDC);
const GUID kCartList      = PF_GUID(0xB635B964, 0x8C8F, 0x11D3, 0x88, 0x3A);
const GUID kCart          = PF_GUID(0xB635B965, 0x8C8F, 0x11D3, 0x88, 0x3A);
const GUID kMarkers       = PF_GUID(0x90020EF4, 0x392D, 0x11D2, 0x86, 0xC7);
const GUID kCommands      = PF_GUID(0x90020EF5, 0x392D, 0x11D2, 0x86, 0xC7);
const GUID kKeyFrames     = PF_GUID(0x90020EF6, 0x392D, 0x11D2, 0x86, 0xC7);
const GUID kMarker        = PF_GUID(0xABF76256, 0x392D, 0x11D2, 0x86, 0xC7);
const GUID kMixer         = PF_GUID(0x220D2BE4, 0x7FD3, 0x11D2, 0x87, 0x18);
const GUID kAudioBlock    = PF_GUID(0x220D2BE2, 0x7FD3, 0x11D2, 0x87, 0x18);
const GUID kBusTable      = PF_GUID(0xFF4AAA40, 0x61F9, 0x11D2, 0x86, 0xF5);
const GUID kFxChain       = PF_GUID(0x983C103C, 0x6D07, 0x11D2, 0x87, 0x03);
#undef PF_GUID

// The media record of the media pool list: 24 bytes (8 in older files),
// then the path.
#pragma pack(push, 1)
struct MediaRecord {
    DWORD    cbRecord;
    DWORD    dwReserved;
    NANOTIME ntEdit;
    DWORD    cbPath;
    DWORD    dwReserved2;
};
struct MediaRecordOld {
    DWORD cbRecord;
    DWORD cbPath;
};
#pragma pack(pop)
static_assert(sizeof(MediaRecord) == 24 && offsetof(MediaRecord, cbPath) == 16, "the media record is 24 bytes");
static_assert(sizeof(MediaRecordOld) == 8, "the older media record is 8 bytes");

const ULONGLONG kHeader = 24;

// ---- the writer's pieces ----
// Where the writer puts a chunk: the file, and its stream (whose write
// cache, when it keeps one, takes the chunk).
struct Out {
    HANDLE   file;
    IStream* stream;
};
// A chunk (or a list of the type) whose data the function writes; a
// failure of the container itself is YQ_E_WRITE.
template <typename F> HRESULT writeChunk(const Out& out, const GUID& id, F&& writeData)
{
    ULONGLONG start = 0;
    if (FAILED(FileStream_PrepareChunk(out.stream, out.file, &id, nullptr, &start)))
        return YQ_E_WRITE;
    HRESULT hr = writeData();
    if (FAILED(hr))
        return hr;
    return FAILED(FileStream_CompleteChunk(out.stream, out.file, start)) ? YQ_E_WRITE : S_OK;
}
template <typename F> HRESULT writeList(const Out& out, const GUID& type, F&& writeMembers)
{
    ULONGLONG start = 0;
    if (FAILED(FileStream_PrepareChunk(out.stream, out.file, &type, &type, &start)))
        return YQ_E_WRITE;
    HRESULT hr = writeMembers();
    if (FAILED(hr))
        return hr;
    return FAILED(FileStream_CompleteChunk(out.stream, out.file, start)) ? YQ_E_WRITE : S_OK;
}

// ---- the reader's pieces (projfileopen.cpp) ----
// One member of a list or of the file: its GUID, its data (after the
// 24-byte header; after the type for a list) and, for a list, its type.
struct Chunk {
    GUID      id;
    bool      list;
    GUID      type;
    ULONGLONG data;     // file position of the data
    ULONGLONG dataEnd;  // end of the data
};

// The state of one open.
struct OpenContext {
    HANDLE         file;
    IStream*       stream;
    YQPROJECT*     doc;
    YQPROJFILEJOB* job;
    bool           damaged = false;  // a member overran its container or the file ended early
};
// The members of a list (or of the file) one after the other.  A member that
// overruns its container, or whose size is below its own 24-byte header,
// ends the walk and marks the open damaged.
class Walker {
public:
    Walker(OpenContext& ctx, ULONGLONG start, ULONGLONG end) : ctx_(ctx), pos_(start), end_(end) {}
    Walker(OpenContext& ctx, const Chunk& list) : Walker(ctx, list.data, list.dataEnd) {}
    bool next(Chunk* out);
    ULONGLONG position() const { return pos_; }

private:
    OpenContext& ctx_;
    ULONGLONG pos_;
    ULONGLONG end_;
};
// Runs a record reader with the file stream bounded to the chunk's data.
template <typename F> HRESULT readRecordChunk(OpenContext& ctx, const Chunk& c, F&& readData)
{
    HRESULT hr = FileStream_SetWindow(ctx.stream, TRUE, TRUE, c.data, c.dataEnd - c.data);
    if (FAILED(hr))
        return hr;
    LARGE_INTEGER zero{};
    hr = ctx.stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr))
        hr = readData();
    FileStream_SetWindow(ctx.stream, FALSE, FALSE, 0, 0);
    return hr;
}

// Mixer state list (projfilemixer.cpp).
HRESULT writeMixerList(const Out& out, YQPROJECT* doc);
HRESULT readMixerList(OpenContext& ctx, const Chunk& list);

// Media files (projfilemedia.cpp).
// The folder part of a path, with its last backslash ("" when none).
std::string folderOf(LPCSTR path);
// The parts of two paths in front of the longest tail of whole components
// they share (compared without regard to case).
void deriveBases(LPCSTR stored, LPCSTR opened, std::string* oldBase, std::string* newBase);
// Copies the media files of the project that lie outside its folder into
// it, changing their records' paths; the paths before in *previous.
HRESULT copyMediaIntoFolder(YQPROJECT* doc, YQPROJFILEJOB* job, std::vector<std::pair<YQMEDIA*, std::string>>* previous);
// The counter of the suffixes of media records whose path the pool holds already.
DWORD nextDuplicateNumber();
struct WriteTime;
// ProjFile_LocateMediaFile, also giving the last-write time of the file it
// found (read through the handle its check that the file opens had open).
HRESULT locateMediaFile(LPCSTR projectPath, LPSTR path, LPCSTR oldBase, LPCSTR newBase, LPCSTR searchFolder,
                        DWORD* out, WriteTime* written);

// Progress and cancel of a job (null: neither).
inline void progress(YQPROJFILEJOB* job, LONG percent)
{
    if (!job)
        return;
    job->nProgress = percent;
    if (job->pfnProgress)
        job->pfnProgress(job, percent);
}
inline bool cancelled(YQPROJFILEJOB* job) { return job && job->fCancel; }
// Adds a detail line to the kernel's error details and the job's.
void addDetail(YQPROJFILEJOB* job, HRESULT hr, LPCSTR line);

}  // namespace project
