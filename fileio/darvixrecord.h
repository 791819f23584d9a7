// darvixrecord.h - the media reader's records as the file library's
// DirectShow filters hold them: copies with references of their own, and
// paths handed to the reader in UTF-16 (internal).
#pragma once
#include "fileiostate.h"
#include "darvix.h"

namespace yqfileio {

// A copy of a reader record with references of its own and its own format
// blocks; false when a block cannot be copied (the copy then holds nothing).
bool copyRecord(DARVIX_INFO* to, const DARVIX_INFO& from);
// Releases what a copy holds, its last filter included.
void freeRecord(DARVIX_INFO* r);
// A path in the ANSI code page as UTF-16 of at most MAX_PATH units.
void toWide(LPCSTR path, WCHAR* wide);

// The target of a seek: origin 0 absolute, 1 from the position, 2 back
// from the count (E_INVALIDARG when the count is 0); never below 0.
HRESULT seekTarget(LONGLONG position, LONGLONG count, LONGLONG offset, DWORD origin, LONGLONG* target);
// A stream's information from its reader record: kind, number, name
// "Stream #n", format copy, rate and counts.  With `uncompressed` a video
// format is described as the uncompressed RGB of its depth.
HRESULT describeStream(YQSTREAMINFO* info, LONG filterIndex, DWORD kind, LONG index, const DARVIX_INFO& r,
                       LONGLONG count, bool uncompressed);
// A stream's information from a file opened for it alone with the mode;
// E_INVALIDARG when the index is not below the file's stream count.
HRESULT streamInfoFromPath(IYqFileFilter* filter, LPCSTR path, DWORD mode, LONG index, YQSTREAMINFO* info,
                           DWORD flags, LONG (*streamCount)(YQFILTERFILE));
// Frees the format block of an audio or video stream's information.
void freeStreamFormat(YQSTREAMINFO* info);

}  // namespace yqfileio
