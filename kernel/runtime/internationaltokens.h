// internationaltokens.h - the printf tokens made from the international
// settings record, and the dialog font (internal).
#pragma once

namespace talunk {

// Defines the SMPTE and music-time separator tokens and the labels made
// from them with the kernel's strings 85-88.  Done at start-up once the
// language instance is open, and by every rebuild of the record.
void defineInternationalTokens();

// Frees the dialog font made by YqSetDlgFont, at kernel shutdown.
void dialogFontShutdown();

}  // namespace talunk
