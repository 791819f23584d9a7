// localeseparators.h - the locale values that the number texts and the token
// printf read from the international settings record (internal).
#pragma once

namespace talunk {

const char* intlThousandSeparator();  // LOCALE_STHOUSAND
const char* intlDecimalSeparator();   // LOCALE_SDECIMAL
const char* intlNegativeSign();       // LOCALE_SNEGATIVESIGN
const char* intlListSeparator();      // LOCALE_SLIST
const char* intlTimeSeparator();      // LOCALE_STIME
const char* intlSmpteWholeSeparator();
const char* intlSmpteNonDropSeparator();
const char* intlSmpteDropSeparator();
const char* intlMeasureBeatSeparator();
const char* intlBeatTickSeparator();
int intlGrouping();                   // LOCALE_SGROUPING as one number
int intlLeadingZero();                // LOCALE_ILZERO

}  // namespace talunk
