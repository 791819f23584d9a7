// internationals.cpp - the process-wide international settings record,
// read from the user default locale and the kernel's separator settings.
#include <stdlib.h>
#include <string.h>
#include "talunk.h"
#include "internationals.h"

namespace talunk {

namespace {

// Keeps a single settings record for the process and fills it from two sources: the user's locale
// for names, numbers and signs, and the kernel's settings for the time code and music separators.
// readInternationals rewrites the record in place, so a reference obtained from internationals
// stays valid and shows the new values. The length fields come from the same calls that fill their
// texts.
tYQINTERNATIONALS g_internationals;

// A locale text into a fixed field; returns its length in characters.
DWORD localeText(LCTYPE type, char* out, int size)
{
    out[0] = '\0';
    // A text that does not fit makes the call fail, so the field ends up empty rather than cut.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, out, size) <= 0)
        out[0] = '\0';
    // Ends the field whatever the call did, which strlen below relies on. The size must be at
    // least 1.
    out[size - 1] = '\0';
    return (DWORD)strlen(out);
}

// A locale value that is a number text ("0409" gives 409, "3;0" gives 3).
DWORD localeNumber(LCTYPE type)
{
    char text[32];
    localeText(type, text, sizeof(text));
    // Conversion stops at the first character that is not a digit, and a text without digits, such
    // as that of a failed query, gives 0.
    return (DWORD)strtoul(text, nullptr, 10);
}

// A separator from the kernel's settings, with its default.
DWORD settingText(LONG number, char* out, int size, const char* fallback)
{
    return (DWORD)YqGetMetricStringEx(YQ_KERNEL_METRICS, number, out, size, fallback, FALSE);
}

}  // namespace

tYQINTERNATIONALS& internationals()
{
    return g_internationals;
}

void readInternationals()
{
    tYQINTERNATIONALS& r = g_internationals;
    // The language code belongs to the language instance that recorded it.
    char languageCode[sizeof(r.languageCode)];
    // Set aside because the memset below clears the whole record. Opening a language instance
    // records this code, and no locale query here could bring it back.
    memcpy(languageCode, r.languageCode, sizeof(languageCode));
    const DWORD languageCodeLength = r.languageCodeLength;
    memset(&r, 0, sizeof(r));
    memcpy(r.languageCode, languageCode, sizeof(languageCode));
    r.languageCodeLength = languageCodeLength;
    r.recordSize = sizeof(r);
    r.systemLocale = GetSystemDefaultLCID();
    r.languageNumber = localeNumber(LOCALE_ILANGUAGE);
    r.languageNameLength = localeText(LOCALE_SLANGUAGE, r.languageName, sizeof(r.languageName));
    r.englishLanguageNameLength =
        localeText(LOCALE_SENGLANGUAGE, r.englishLanguageName, sizeof(r.englishLanguageName));
    r.countryNumber = localeNumber(LOCALE_ICOUNTRY);
    r.countryNameLength = localeText(LOCALE_SCOUNTRY, r.countryName, sizeof(r.countryName));
    r.englishCountryNameLength =
        localeText(LOCALE_SENGCOUNTRY, r.englishCountryName, sizeof(r.englishCountryName));
    r.negativeSignLength = localeText(LOCALE_SNEGATIVESIGN, r.negativeSign, sizeof(r.negativeSign));
    // A fixed "-" whatever the locale says, kept apart from the negative sign read above.
    strcpy(r.minusText, "-");
    r.minusTextLength = 1;
    r.thousandSeparatorLength =
        localeText(LOCALE_STHOUSAND, r.thousandSeparator, sizeof(r.thousandSeparator));
    r.decimalSeparatorLength = localeText(LOCALE_SDECIMAL, r.decimalSeparator, sizeof(r.decimalSeparator));
    r.grouping = localeNumber(LOCALE_SGROUPING);
    r.digits = localeNumber(LOCALE_IDIGITS);
    r.leadingZero = localeNumber(LOCALE_ILZERO);
    r.timeSeparatorLength = localeText(LOCALE_STIME, r.timeSeparator, sizeof(r.timeSeparator));
    r.listSeparatorLength = localeText(LOCALE_SLIST, r.listSeparator, sizeof(r.listSeparator));
    r.measurementSystem = localeNumber(LOCALE_IMEASURE);
    // Each separator falls back to the text given here. With these defaults, drop and non-drop
    // time codes differ in ":" "." against ":" ",".
    r.smpteWholeSeparatorLength = settingText(150, r.smpteWholeSeparator, sizeof(r.smpteWholeSeparator), ":");
    r.smpteNonDropSeparatorLength =
        settingText(151, r.smpteNonDropSeparator, sizeof(r.smpteNonDropSeparator), ".");
    r.smpteDropSeparatorLength = settingText(152, r.smpteDropSeparator, sizeof(r.smpteDropSeparator), ",");
    r.measuresBeatsSeparatorLength =
        settingText(155, r.measuresBeatsSeparator, sizeof(r.measuresBeatsSeparator), ".");
    r.beatsTicksSeparatorLength =
        settingText(156, r.beatsTicksSeparator, sizeof(r.beatsTicksSeparator), ".");
}

}  // namespace talunk
