// mp3writer.h - the file library's side of the MP3 codec component's
// writer (yqmp3codec.h): creating the writer, the PCM source over a data
// stream and the progress sink over a write status that it pulls from and
// reports to, and the mapping between a template's 76-byte parameter
// block and the encoder parameter record (internal).
//
// Threads: the objects are used on the thread that calls the writer (the
// one saving the file, or the template dialog's); they take no locks.
#pragma once
#include "fileiostate.h"
#include <yqmp3codec.h>
#include <vector>

namespace yqfileio {

// The codec's writer interface: CoCreateInstance's error when the codec is
// not installed.
HRESULT createMp3Writer(IYqMp3Writer** out);

// A PCM source over data, delivering format (copied) and counting frames;
// length < 0: read until the data ends.  Null without memory.
IYqMp3PcmSource* newMp3PcmSource(IStream* data, const WAVEFORMATEX& format, LONGLONG length);

// A progress sink over the caller's write status and callback: positions
// are scaled from the writer's range to the status's total.  Null without
// memory.
IYqMp3Progress* newMp3ProgressSink(WRITE_STATUS* status, YQWRITEPROGRESS callback);

// The parameter record of a parameter block (kMp3ParamBytes) and the codec
// data behind it (extra, may be null).
void mp3ParamsFromBlock(const BYTE* block, std::vector<BYTE>* extra, YQMP3ENCODEPARAMS* params);
// The block's words back from the record.
void mp3BlockFromParams(const YQMP3ENCODEPARAMS& params, BYTE* block);

// The codec's settings over a template's audio part (its extra block of
// more than 75 bytes, E_UNEXPECTED otherwise): S_OK when the user accepted
// and the block changed, S_FALSE when cancelled, else the error.
HRESULT showMp3Settings(HWND parent, YQTEMPLATEAUDIO* audio);

}  // namespace yqfileio
