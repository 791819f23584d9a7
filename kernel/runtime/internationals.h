// internationals.h - the process-wide international settings record
// (internal): the locale's names and separators and the separators of SMPTE
// time code and music time.  The number texts, the token printf and the
// time texts read it; it is filled at kernel start-up.
#pragma once
#include <windows.h>

// Every text is followed by its length in characters; numbers are 32-bit.
// The layout is the record's stored form: 444 bytes, no pointers.
struct tYQINTERNATIONALS {
    DWORD recordSize;            // 444
    DWORD systemLocale;          // GetSystemDefaultLCID
    DWORD languageNumber;        // LOCALE_ILANGUAGE read as decimal (0409 gives 409)
    char  languageName[64];      // LOCALE_SLANGUAGE
    DWORD languageNameLength;
    char  englishLanguageName[64];  // LOCALE_SENGLANGUAGE
    DWORD englishLanguageNameLength;
    DWORD countryNumber;         // LOCALE_ICOUNTRY
    char  countryName[64];       // LOCALE_SCOUNTRY
    DWORD countryNameLength;
    char  englishCountryName[64];  // LOCALE_SENGCOUNTRY
    DWORD englishCountryNameLength;
    char  negativeSign[8];       // LOCALE_SNEGATIVESIGN
    DWORD negativeSignLength;
    char  minusText[8];          // always "-"
    DWORD minusTextLength;
    char  thousandSeparator[8];  // LOCALE_STHOUSAND
    DWORD thousandSeparatorLength;
    char  decimalSeparator[8];   // LOCALE_SDECIMAL
    DWORD decimalSeparatorLength;
    DWORD grouping;              // LOCALE_SGROUPING read as decimal (3;0 gives 3)
    DWORD digits;                // LOCALE_IDIGITS
    DWORD leadingZero;           // LOCALE_ILZERO
    char  timeSeparator[8];      // LOCALE_STIME
    DWORD timeSeparatorLength;
    char  listSeparator[8];      // LOCALE_SLIST
    DWORD listSeparatorLength;
    DWORD measurementSystem;     // LOCALE_IMEASURE
    char  smpteWholeSeparator[8];    // kernel setting 150, default ":"
    DWORD smpteWholeSeparatorLength;
    char  smpteNonDropSeparator[8];  // kernel setting 151, default "."
    DWORD smpteNonDropSeparatorLength;
    char  smpteDropSeparator[8];     // kernel setting 152, default ","
    DWORD smpteDropSeparatorLength;
    char  languageCode[4];       // written by every YqLang_Open (kernel setting 157)
    DWORD languageCodeLength;
    char  measuresBeatsSeparator[8];  // kernel setting 155, default "."
    DWORD measuresBeatsSeparatorLength;
    char  beatsTicksSeparator[8];     // kernel setting 156, default "."
    DWORD beatsTicksSeparatorLength;
};
static_assert(sizeof(tYQINTERNATIONALS) == 444, "international settings record is 444 bytes");

namespace talunk {

// The process's record.  Written at start-up and by YqLang_Open only;
// readers take no lock.
tYQINTERNATIONALS& internationals();

// Zeroes the record and reads every field from the user default locale
// and the kernel's settings 150-156 (the language code stays empty).
void readInternationals();

}  // namespace talunk
