// localeseparators.cpp - the locale values of the international settings
// record as the number texts and the token printf read them.
#include <windows.h>
#include "internationals.h"
#include "localeseparators.h"

namespace talunk {

namespace {

// The record is filled at kernel start-up; a caller that comes first (the
// record still empty) has it read once here.
const tYQINTERNATIONALS& record()
{
    tYQINTERNATIONALS& r = internationals();
    if (r.recordSize == 0) {
        static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
        InitOnceExecuteOnce(
            &once,
            [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
                if (internationals().recordSize == 0)
                    readInternationals();
                return TRUE;
            },
            nullptr, nullptr);
    }
    return r;
}

}  // namespace

const char* intlThousandSeparator() { return record().thousandSeparator; }
const char* intlDecimalSeparator() { return record().decimalSeparator; }
const char* intlNegativeSign() { return record().negativeSign; }
const char* intlListSeparator() { return record().listSeparator; }
const char* intlTimeSeparator() { return record().timeSeparator; }
const char* intlSmpteWholeSeparator() { return record().smpteWholeSeparator; }
const char* intlSmpteNonDropSeparator() { return record().smpteNonDropSeparator; }
const char* intlSmpteDropSeparator() { return record().smpteDropSeparator; }
const char* intlMeasureBeatSeparator() { return record().measuresBeatsSeparator; }
const char* intlBeatTickSeparator() { return record().beatsTicksSeparator; }
int intlGrouping() { return (int)record().grouping; }
int intlLeadingZero() { return (int)record().leadingZero; }

}  // namespace talunk
