// timefields.cpp - splitting typed time text into numeric fields.
#include "timefields.h"
#include <string.h>

namespace talunk {

// Turns typed text into digit runs and the runs into numbers. splitTimeFields extends a copy of
// the text with zero fields, collects its digit runs and keeps up to maxFields of them in a
// TimeFields. assignFromSmallest then converts the runs starting from the right, so the field
// typed last lands in the smallest unit.
static bool isDigit(char c) { return c >= '0' && c <= '9'; }

TimeFields splitTimeFields(const char* text, int maxFields, bool pairs)
{
    TimeFields out;
    if (!text)
        return out;
    // Work on a copy that remembers where each character came from.
    std::string s(text);
    std::vector<long long> origin(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        origin[i] = (long long)i;

    // From the end back to the last digit: cut trailing spaces and turn
    // each separator into " 0", an extra field of value zero.
    size_t lastDigit = std::string::npos;
    for (size_t i = s.size(); i-- > 0;)
        if (isDigit(s[i])) { lastDigit = i; break; }
    if (lastDigit != std::string::npos) {
        std::string tail;
        std::vector<long long> tailOrigin;
        // Example: "1:2:" becomes "1:2 0" and reads as 1, 2, 0. Both characters of an added field
        // map back to the separator that caused it, so firstUnused still refers to the typed text.
        for (size_t i = lastDigit + 1; i < s.size(); ++i) {
            if (s[i] == ' ')
                continue;
            tail += " 0";
            tailOrigin.push_back(origin[i]);
            tailOrigin.push_back(origin[i]);
        }
        s.resize(lastDigit + 1);
        origin.resize(lastDigit + 1);
        s += tail;
        origin.insert(origin.end(), tailOrigin.begin(), tailOrigin.end());
    }

    // Digit runs, left to right.
    struct Run { std::string d; long long at; };
    std::vector<Run> runs;
    for (size_t i = 0; i < s.size();) {
        if (!isDigit(s[i])) { ++i; continue; }
        size_t j = i;
        while (j < s.size() && isDigit(s[j]))
            ++j;
        std::string run = s.substr(i, j - i);
        if (pairs && run.size() > 2) {
            // An odd run gives up one digit first so that the rest splits evenly: "12345" reads as
            // 1, 23, 45.
            size_t first = run.size() % 2 ? 1 : 2;
            runs.push_back({run.substr(0, first), origin[i]});
            for (size_t k = first; k < run.size(); k += 2)
                runs.push_back({run.substr(k, 2), origin[i + k]});
        } else {
            if (run.size() > 31)
                run.resize(31);
            runs.push_back({run, origin[i]});
        }
        i = j;
    }
    for (size_t k = 0; k < runs.size(); ++k) {
        if ((int)k == maxFields) {
            out.firstUnused = runs[k].at;
            break;
        }
        out.digits.push_back(runs[k].d);
    }
    return out;
}

void assignFromSmallest(const TimeFields& f, unsigned long long* units, int count)
{
    for (int i = 0; i < count; ++i)
        units[i] = 0;
    int n = (int)f.digits.size();
    // Units without a typed field stay 0: runs 5 and 30 with a count of 4 give 0, 0, 5, 30.
    for (int k = 0; k < n && k < count; ++k) {
        const std::string& d = f.digits[n - 1 - k];
        unsigned long long v = 0;
        for (char c : d) {
            // Above this bound another digit could overflow 64 bits, so the value sticks at the
            // maximum.
            if (v > (~0ULL - 9) / 10) { v = ~0ULL; break; }
            v = v * 10 + (unsigned)(c - '0');
        }
        units[count - 1 - k] = v;
    }
}

}  // namespace talunk
