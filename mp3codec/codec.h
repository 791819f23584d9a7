// codec.h - the MP3 codec component's object: one class that answers the
// reader interface (the file library's Layer III reader, mp3decoder.h)
// and the writer interface (encoding through libmp3lame, with a settings
// dialog of its own) (internal).
//
// Threads: an object is used by one thread at a time, its creator's; the
// writer calls its source and progress sink on that thread.  Locks: none;
// the module's object count is interlocked (dshowbase/unknown.h).
#pragma once
#include <windows.h>
#include <yqmp3codec.h>

#include <unknown.h>

namespace mp3codec {

// The module's instance, for its resources.
HINSTANCE moduleInstance();

// Creates the codec object (the class factory's create function).
dshow::INonDelegatingUnknown* createCodec(IUnknown* outer, HRESULT* hr);

// What the writer makes of a parameter record: the bit rate in bits per
// second, the quality 0 (best) to 9, and mono output.
struct EncoderChoice {
    DWORD bitrate = 128000;
    int quality = 5;
    bool mono = false;
};
// Reads the record's words, each kept within what the encoder takes.
EncoderChoice choiceFromParams(const YQMP3ENCODEPARAMS& params);
// Writes the choice back into the record's words.
void choiceToParams(const EncoderChoice& choice, YQMP3ENCODEPARAMS* params);
// The bit rates the settings offer, in bits per second, ascending.
extern const DWORD kBitrates[];
extern const int kBitrateCount;

// Encodes the source's PCM into the file at path (encoder.cpp).
HRESULT encodeFile(LPCWSTR path, const YQMP3ENCODEPARAMS& params);

// The settings dialog (settingsdialog.cpp): S_OK and the choice when the
// user accepted, S_FALSE when cancelled.
HRESULT runSettingsDialog(HWND parent, EncoderChoice* choice, const WAVEFORMATEX* format);

}  // namespace mp3codec
