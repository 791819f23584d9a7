// pathtext.h - equality of file paths as the system compares them,
// ignoring case (lstrcmpiA), with a fast path for the paths of printable
// ASCII that nearly every project holds: the system's comparison builds a
// sort key of each text, which a pool of thousands of files, each looked
// up against all the others, pays for millions of times.
#pragma once
#include <windows.h>

namespace talun {

// TRUE when the texts name the same path ignoring case: for two texts of
// printable ASCII the letters are folded here (the system's answer for
// them), any other text goes to lstrcmpiA.
inline BOOL SamePathText(LPCSTR a, LPCSTR b)
{
    if (!a || !b)
        return a == b;
    for (LPCSTR p = a, q = b;; ++p, ++q) {
        const unsigned char x = (unsigned char)*p, y = (unsigned char)*q;
        if (x == 0 || y == 0) {
            if (x == y)
                return TRUE;
            break;  // different lengths: the system decides (it may ignore characters)
        }
        if (x < 0x20 || x > 0x7E || y < 0x20 || y > 0x7E)
            break;
        const unsigned char fx = (x >= 'A' && x <= 'Z') ? (unsigned char)(x + 32) : x;
        const unsigned char fy = (y >= 'A' && y <= 'Z') ? (unsigned char)(y + 32) : y;
        if (fx != fy) {
            // Two texts of printable ASCII that differ in a letter or sign
            // differ for the system too; anything else it decides.
            LPCSTR r = p, s = q;
            while (*r && (unsigned char)*r >= 0x20 && (unsigned char)*r <= 0x7E)
                ++r;
            while (*s && (unsigned char)*s >= 0x20 && (unsigned char)*s <= 0x7E)
                ++s;
            if (!*r && !*s)
                return FALSE;
            break;
        }
    }
    return lstrcmpiA(a, b) == 0;
}

}  // namespace talun
