/* talunk/audiofileformat.h - format, data offset and length of WAVE and AIFF files. */
#ifndef TALUNK_AUDIOFILEFORMAT_H
#define TALUNK_AUDIOFILEFORMAT_H

#include "base.h"
#include <mmreg.h>

/* Reads the header of a WAVE or AIFF file: a new 18-byte WAVEFORMATEX from the
 * C heap (the caller frees it with free), or null when the file cannot be
 * opened, is neither kind, or its format is not accepted.  frames and
 * dataOffset (either may be null) get the length in frames and the byte
 * offset of the first frame. */
YQEXPORT WAVEFORMATEX* YQAPI YqGetFileWfx(LPCSTR path, ULONGLONG* frames, ULONGLONG* dataOffset);

#endif
