// internationals.h - the process-wide international settings record
// (internal): the locale's names and separators and the separators of SMPTE
// time code and music time.  The number texts, the token printf and the
// time texts read it; it is filled at kernel start-up.
#pragma once
#include <windows.h>

// The record itself is public: see talunk/international.h.
#include "talunk/international.h"

namespace talunk {

// The process's record.  Written at start-up and by YqLang_Open only;
// readers take no lock.
tYQINTERNATIONALS& internationals();

// Reads every field of the record again from the user default locale and
// the kernel's settings 150-156; the language code that the language
// instance recorded stays.
void readInternationals();

}  // namespace talunk
