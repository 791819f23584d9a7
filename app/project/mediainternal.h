// mediainternal.h - helpers shared by the media pool's units.
//
// Threads: records are added, removed and reopened on the editing thread
// under the document's exclusive lock.  The engine's threads (track render,
// disk read-ahead, peak building) open and release readers while they hold
// the document's shared lock, so several of them may change the same
// counts at once.
//
// Locks, in their one order after the document lock (projectinternal.h;
// the program's thread map is app/threads.md):
//   3. the reader lock (readerLock()): guards hFile and cFileUsers of every
//      media record, pStream, cStreamUsers, pReader and cReaderUsers of
//      every stream record, and the program-wide busy count.  The file
//      library is called with it held (opening and closing files and
//      streams); the file library takes no lock of ours.
//   4. a peak source's own critical section: guards its stream link and
//      reader; its Open takes it under the reader lock, and its reads hold
//      it while the file library reads (a detach waits for that one read).
#pragma once

#include "projectinternal.h"
#include "talun/mediapool.h"
#include "yqfileio.h"
#include "common/lock.h"

namespace project {

CRITICAL_SECTION& readerLock();

// The program-wide serial number of stream records.
DWORD nextSerial();

// Bytes of a WAVEFORMATEX copy: 16 for PCM and IEEE float, else 18 + cbSize.
DWORD waveFormatBytes(const WAVEFORMATEX* wfx);
// Bytes of a BITMAPINFOHEADER copy with its masks or colours.
DWORD bitmapFormatBytes(const BITMAPINFOHEADER* bih);
// The room behind a stream record's format block: its format may grow this much.
const DWORD kFormatSpare = 512;
// The bytes of a stream record's format area (format and spare bytes).
DWORD formatCapacity(const YQMEDIASTREAM* stream);
// Whether two formats describe the same samples (tag, channels, rate, bits, alignment).
bool sameSamples(const WAVEFORMATEX* a, const WAVEFORMATEX* b);
// The format in which the pool reads a stream that the file stores as
// source: its own for PCM, IEEE float and 0xFE02, else PCM of 8 or 16 bits.
void readFormat(const WAVEFORMATEX* source, WAVEFORMATEX* out, bool* own);

// The file's last-write time, read with critical-error boxes suppressed.
HRESULT lastWriteTime(LPCSTR path, FILETIME* out);
// A last-write time read as lastWriteTime reads it, through a handle a
// caller had open on the file for its own check anyway.
struct WriteTime {
    FILETIME time{};
    bool known = false;
};
// Media_Open and MediaPool_AddFile taking the file's last-write time from
// the caller when it is known, instead of opening the file once more for it.
HRESULT openMedia(YQPROJECT* doc, LPCSTR path, LPCSTR altText, YQMEDIA* media, const WriteTime& written);
HRESULT addMediaFile(YQPROJECT* doc, LPCSTR path, LPCSTR altText, YQMEDIA** out, const WriteTime& written);
// Notes the error box of a media file that cannot be opened, once per
// record; showReports() shows the boxes noted, after the caller let go of
// the document lock (a box never holds the engine's threads out).  Both run
// on the editing thread.
void reportUnreadable(YQMEDIA* media, HRESULT hr);
void showReports();
// Media_Reopen without showing its reports.
HRESULT reopen(YQMEDIA* media);

// The audio reader interface of an open stream object (no reference added).
inline IYqAudioDataStream* audioReader(YQMEDIASTREAM* stream)
{
    return reinterpret_cast<IYqAudioDataStream*>(stream->pReader);
}

// Opens the stream object and the audio reader without comparing the
// reader's format with the record's; the reader's format in *format.
HRESULT openAudioReaderAnyFormat(YQMEDIASTREAM* stream, WAVEFORMATEX* format);

// Peak source of one audio stream, read by the kernel's peak object.
CAudioPeakSource* createPeakSource(YQMEDIASTREAM* stream);
// Cuts the source off its stream: later Opens fail (the stream is going away).
void detachPeakSource(CAudioPeakSource* source);
// Gives the source back its reader after the media's readers were reopened.
void attachPeakSource(CAudioPeakSource* source, YQMEDIASTREAM* stream);

// Releases the stream's peak object and deletes its source.
void releasePeaks(YQMEDIASTREAM* stream);

// The peak job of a stream: cancelled and cut off the stream (its
// completion frees what it holds).  On return its source holds no reader
// of the stream's file, so the file may close; the job thread may still be
// in the build, which then reads nothing more.
void cancelPeakJob(YQMEDIASTREAM* stream);

}  // namespace project
