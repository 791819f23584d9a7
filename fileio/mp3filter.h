// mp3filter.h - the MP3 file filter: Layer III files read through the MP3
// reader (mp3decoder.h) as one 16-bit PCM audio stream, and its render
// templates of nine bit rates with their own template dialog (internal).
//
// Files are written through the MP3 codec component's writer
// (yqmp3codec.h, mp3writer.h), which pulls the stream's PCM and encodes it
// at the template's bit rate and mode; without the component installed,
// Create fails with the error of its creation.
//
// Threads: a file and its streams are used by one thread at a time; the
// template operations run on the dialog's thread, as those of the other
// formats.
#pragma once
#include "audiotemplates.h"
#include "mp3decoder.h"

namespace yqfileio {

// {52727962-1472-11D3-BC45-00C04F6B803E}: the MP3 templates.
YQ_DEFINE_GUID(CLSID_YqMp3Templates, 0x52727962, 0x1472, 0x11D3, 0xBC, 0x45, 0x00, 0xC0, 0x4F, 0x6B, 0x80, 0x3E);

extern const AudioTemplateKind kMp3TemplateKind;

// The codec parameter block of a template's extra block.
const DWORD kMp3ParamBytes = 76;
// Its words: the bit rate, the constants of the built-ins, the mono flag.
const int kMp3WordBitrate = 0, kMp3WordFive = 1, kMp3WordOne = 11, kMp3WordMono = 16;

// The dialog that edits the MP3 templates (mp3templatedialog.cpp): 0 and
// the chosen position after OK, else 1.
HRESULT runMp3TemplateDialog(IYqTemplateFilter* filter, HWND parent, LONG* position);

CYqFileFilter* createMp3Filter();

}  // namespace yqfileio
