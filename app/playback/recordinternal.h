// recordinternal.h - what the recording units share: the record state of an
// audio track (its take file, buffers and live peaks), the live peak object,
// and the take events.
//
// Threads (the program's thread map is app/threads.md): the engine's
// device thread of the input appends and flushes (the record
// callback); the UI thread opens and closes take files under the exclusive
// project lock.  One lock, playback::recordLock(), guards the list of record states
// and every state's port, format, buffers and file handle; the worker holds
// it while it writes a buffer, the UI thread only while it changes a state
// (never while it calls out to the document, the media pool or a window).
// It is the innermost lock: nothing else is taken while it is held.
#pragma once
#include <windows.h>
#include <mmreg.h>
#include "talun/recording.h"
#include "common/lock.h"
#include "talunk/peakfile.h"

namespace playback {

constexpr DWORD kHeader = YQ_TAKE_HEADER;
constexpr DWORD kBufferUnit = 0x3000;      // buffers are multiples of 12,288 bytes
constexpr DWORD kRingBytes = 65536;        // live peaks: 32,768 entries of a minimum and a maximum byte
constexpr DWORD kPeakFrames = 512;         // frames per peak
constexpr int kMaxPeakChannels = 16;



struct RecordFile {
    YQTRACK* track = nullptr;
    bool armed = false;
    LONG channelMode = YQRCM_INPUT;
    bool takePerPass = true;
    // The take's growing event while an open-ended recording runs, and the
    // event created for the take (deleted when the take is discarded).
    YQTRACKEVENT* growing = nullptr;
    YQTRACKEVENT* created = nullptr;
    char path[MAX_PATH] = {};
    YQMEDIA* media = nullptr;
    bool hasFormat = false;
    WAVEFORMATEX input{};                   // without extra bytes
    HANDLE file = INVALID_HANDLE_VALUE;
    BYTE* buffers[2] = {};
    int filling = 0;
    DWORD bufferSize = 0;
    DWORD fill = 0;
    LONGLONG received = kHeader;             // input bytes received, from 512
    LONGLONG written = 0;                    // take bytes written after the header
    LONGLONG firstPosition = -1;             // mixer frames of the first buffer
    NANOTIME rangeStart = 0, rangeLength = -1;
    DWORD rangeValue = 0;
    bool open = false;
    bool closing = false;                    // the UI thread finishes the file: no other thread touches it
    bool failed = false;                     // a write failed: the take keeps what was written
    // Live peaks of the written data: the ring, the running scan, the peaks made.
    BYTE* ring = nullptr;
    BYTE minmax[kMaxPeakChannels * 16] = {};
    int phase = 0;
    LONGLONG peaks = 0;
    IAudioPeak* live = nullptr;
    // What the Recorded Files dialog decided.
    char newName[MAX_PATH] = {};
    bool discard = false;
};

talun::CriticalSection& recordLock();
// The record state of a track (null for other tracks, or none yet).
RecordFile* stateOf(YQTRACK* track);
// The state of an audio track, created when it has none; null for others or without memory.
RecordFile* ensureState(YQTRACK* track);
// The format of the take: the input's, or mono of it for the channel modes 1 to 3.
WAVEFORMATEX takeFormat(const RecordFile& rf);
// The frames of the take: the input bytes received beyond the header over the input's block alignment.
LONGLONG takeFrames(const RecordFile& rf);
// The last input format a port reported (false when none yet).
bool portFormat(LONG port, WAVEFORMATEX* out);

// ---- take files (recordfile.cpp) ----
// The buffers and the ring for the state's input format (under the lock).
HRESULT allocBuffers(RecordFile& rf);
// 0x8004E018 when the page allocator failed to free one.
HRESULT freeBuffers(RecordFile& rf);
// Makes the take file name in the folder: "<folder>\<track> Recording <n>.wav", the first that does not exist.
HRESULT makeTakeName(LPCSTR folder, LPCSTR trackName, LPSTR out, int size);
// The 512-byte header of a take with that format and data size.
void buildHeader(const WAVEFORMATEX& format, DWORD dataBytes, BYTE out[kHeader]);
// Creates the file with its header (0 data bytes).
HRESULT createTakeFile(LPCSTR path, const WAVEFORMATEX& format);
// Opens the file for unbuffered writes, positioned at byte 512.
HRESULT openForWriting(RecordFile& rf);
// Appends input bytes (the worker, under the lock): 0x8004E009 when a write failed.
HRESULT append(RecordFile& rf, const BYTE* bytes, DWORD count);
// Writes out the partly filled buffer, keeping it to be completed (under the lock).
HRESULT flush(RecordFile& rf);
// Closes the take file: the final header and length, and the peak file;
// a take with no data is deleted (S_FALSE).  Called without the lock on a
// state that no thread appends to any more.
HRESULT closeTakeFile(RecordFile& rf);
// The peak file of a closed take.
HRESULT writePeakFile(const RecordFile& rf, LPCSTR takePath);

// ---- live peaks (recordpeaks.cpp) ----
// Computes the peaks of written take data into the ring; with commit false
// the running scan is left as it was (a flush of a partly filled buffer).
void scanPeaks(RecordFile& rf, const BYTE* data, DWORD bytes, bool commit, bool finish);
// The live peak object of a state (one reference), or null without memory.
IAudioPeak* createLivePeaks(RecordFile* rf);
// Detaches the object from its state (it answers no peaks after that).
void detachLivePeaks(IAudioPeak* peaks);

// ---- take events (recordtakes.cpp) ----
// Creates the take events of the armed tracks with open take files (one undo action).
HRESULT createTakeEvents(YQPROJECT* project);
// Makes the takes of a closed take file on the events marked as recording.
HRESULT makeTakes(YQPROJECT* project, RecordFile& rf, BOOL notice);
// Discards the take of a state whose file the user deleted.
HRESULT discardTake(YQPROJECT* project, RecordFile& rf);

}  // namespace playback
