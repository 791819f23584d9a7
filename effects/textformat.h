// textformat.h - the library's internal text helpers (the exported ones
// are declared in yqcorv1.h).
#pragma once
#include <cstddef>

namespace corv {

// Drops "(", ")" and ","; "(" and a "-" (other than an exponent's sign)
// make the number negative, with one "-" put in front of the result.
void YqNormalizeNumberText(const char* text, char* out, size_t size);
// A dB text: "-Inf..." gives floor; otherwise the number, at least floor
// when floor is nonzero.
double YqParseDbDouble(const char* text, double floor);

// The library's debug trace: level, then a format whose leading "!" or "@"
// (assertion), "^" (allegation), "`" (no prefix) and "~" (no line end)
// control the output; sent to the debugger output.
void YqDebugTrace(int level, const char* format, ...);
// The file and line of the next trace (cleared after it).
void YqDebugTraceSetSource(const char* file, int line);

}  // namespace corv
