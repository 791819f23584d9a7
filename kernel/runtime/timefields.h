// timefields.h - splitting typed time text into numeric fields (internal).
#pragma once
#include <string>
#include <vector>

namespace talunk {

struct TimeFields {
    std::vector<std::string> digits; // digit runs, left to right, at most the maximum count
    long long firstUnused = -1;      // offset in the original text of the first digit not read, or -1
};

// Prepares typed time text the way every field parser reads it: a trailing
// separator stands for one more field of value 0, every non-digit
// separates fields, and digit runs are read left to right up to maxFields.
// With pairs set, runs longer than two digits are split into pairs from the
// right ("1234567" reads as 1, 23, 45, 67).  Runs are cut to 31 digits.
TimeFields splitTimeFields(const char* text, int maxFields, bool pairs);

// Assigns fields to units from the smallest up: the last field read is the
// smallest unit.  units[0] is the largest unit; count is units' length.
void assignFromSmallest(const TimeFields& f, unsigned long long* units, int count);

}  // namespace talunk
