// codeclist.h - the audio codecs of the system's compression manager and
// the format tags they write (internal).
#pragma once
#include "fileiostate.h"
#include "yqfileio/codecs.h"

namespace yqfileio {

// One entry of a codec format list.
typedef YQDRVFMT_DATAFMTS CodecEntry;

// Context of the codec enumeration callbacks: every driver (disabled ones
// included) and every format tag other than PCM, named by the tag's name,
// or "driver: tag" with the prefix flag.
struct CodecEnumContext {
    char driverName[ACMDRIVERDETAILS_SHORTNAME_CHARS];
    BOOL prefix;
    BOOL skipMp3;        // leaves out tag 352 as the WAV filter's list does
    HACMDRIVERID driver;
    LONG count;
    LONG capacity;
    CodecEntry* entries;
};

// The callbacks, for acmDriverEnum(codecDriverCallback, context,
// ACM_DRIVERENUMF_DISABLED).
BOOL CALLBACK codecDriverCallback(HACMDRIVERID driver, DWORD_PTR context, DWORD support);
BOOL CALLBACK codecTagCallback(HACMDRIVERID driver, LPACMFORMATTAGDETAILSA details, DWORD_PTR context, DWORD support);

// TRUE when a codec of the system lists the format tag (enumerated once).
bool codecTagKnown(DWORD tag);

// Fills entries (capacity of them) with the codec formats of this process.
LONG enumerateCodecs(CodecEntry* entries, LONG capacity, BOOL prefix, BOOL skipMp3);

// Calls found with each format of the tag that the codec driver can make of
// PCM of the source's channels, rate and bits, with the driver's text for
// it; the format lives for the call only.
void enumerateConversions(HACMDRIVERID driverId, DWORD tag, const WAVEFORMATEX& source,
                          void (*found)(void* context, LPCSTR text, const WAVEFORMATEX* format), void* context);

}  // namespace yqfileio
