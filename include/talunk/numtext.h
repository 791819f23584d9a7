/* talunk/numtext.h - numbers to text and back with the user's locale, and
 * small text helpers.
 *
 * All texts are ANSI in the process code page.  The locale values (thousands
 * and decimal separators, grouping, leading zero, negative sign) are those of
 * the kernel's international settings record.  The sign the parsers accept
 * is always "-". */
#ifndef TALUNK_NUMTEXT_H
#define TALUNK_NUMTEXT_H

#include "base.h"

/* Number to text.  Each returns the length written; text must hold 64
 * characters.  A non-zero group groups the thousands with the locale. */
YQEXPORT int YQAPI YqLongToText(LONG value, LPSTR text, BOOL group);          /* signed 32-bit */
YQEXPORT int YQAPI YqDWordToText(DWORD value, LPSTR text, BOOL group);        /* unsigned 32-bit */
YQEXPORT int YQAPI YqLongLongToText(LONGLONG value, LPSTR text, BOOL group);  /* signed 64-bit */
YQEXPORT int YQAPI YqDWordLongToText(DWORDLONG value, LPSTR text, BOOL group); /* unsigned 64-bit */
/* Fixed-point text of value rounded to decimals (0..9) digits; the locale's
 * decimal separator and grouping only with group non-zero. */
YQEXPORT int YQAPI YqDoubleToText(LPSTR text, double value, int decimals, BOOL group);

/* Locale formatting of a number text: src holds an optional prefix (kept as
 * typed), then a plain number with "-" and "."; dst has room for count
 * characters including the terminator.  Each returns the length of dst. */
YQEXPORT int YQAPI YqFormatNumber(LPCSTR src, LPSTR dst, int count);          /* grouped, no decimals */
YQEXPORT int YQAPI YqFormatDecimalNumber(LPCSTR src, LPSTR dst, int count);   /* decimal separator, no grouping */
/* Grouped with the decimal separator; decimals -1 keeps those of src. */
YQEXPORT int YQAPI YqFormatGroupDecimalNumber(LPCSTR src, LPSTR dst, int count, int decimals);

/* Text to number.  Each skips leading white space; end (optional) receives
 * where reading stopped. */
YQEXPORT DWORD YQAPI YqTextToDWordToken(LPCSTR text, LPSTR* end);             /* digits, thousands separators skipped */
YQEXPORT DWORDLONG YQAPI YqTextToDWordLongToken(LPCSTR text, LPSTR* end);     /* the same, 64-bit */
/* The token up to the next white space, normalised ("(x)" and "-" anywhere
 * make it negative, separators of the locale accepted), as atol reads it;
 * end points to the end of the token. */
YQEXPORT LONG YQAPI YqTextToLongToken(LPCSTR text, LPSTR* end);
YQEXPORT LONGLONG YQAPI YqTextToLongLongToken(LPCSTR text, LPSTR* end);       /* the same, 64-bit */
/* The same normalisation read by strtod; end is the token's end when a
 * number was read, else its start. */
YQEXPORT double YQAPI YqTextToDoubleToken(LPCSTR text, LPSTR* end);
YQEXPORT DWORD YQAPI YqHexToDWordToken(LPCSTR text, LPSTR* end);              /* optional 0x, hex digits */
YQEXPORT DWORDLONG YQAPI YqHexToDWordLongToken(LPCSTR text, LPSTR* end);      /* the same, 64-bit */

/* With a default (used when nothing could be read) and a range. */
YQEXPORT DWORD YQAPI YqTextToDWordTokenEx(LPCSTR text, DWORD def, DWORD min, DWORD max, LPSTR* end);
YQEXPORT LONG YQAPI YqTextToLongTokenEx(LPCSTR text, LONG def, LONG min, LONG max, LPSTR* end);
YQEXPORT DWORD YQAPI YqHexToDWordTokenEx(LPCSTR text, DWORD def, DWORD min, DWORD max, LPSTR* end);
YQEXPORT DWORDLONG YQAPI YqTextToDWordLongTokenEx(LPCSTR text, DWORDLONG def, DWORDLONG min,
                                                 DWORDLONG max, LPSTR* end);
YQEXPORT LONGLONG YQAPI YqTextToLongLongTokenEx(LPCSTR text, LONGLONG def, LONGLONG min,
                                               LONGLONG max, LPSTR* end);
YQEXPORT DWORDLONG YQAPI YqHexToDWordLongTokenEx(LPCSTR text, DWORDLONG def, DWORDLONG min,
                                                DWORDLONG max, LPSTR* end);
YQEXPORT double YQAPI YqTextToDoubleTokenEx(LPCSTR text, double def, double min, double max,
                                           LPSTR* end);

/* Other texts. */
/* The four bytes of fourcc, lowest first, non-printing ones as "."; text
 * holds 5 characters.  Returns text. */
YQEXPORT LPSTR YQAPI YqFourCCToString(DWORD fourcc, LPSTR text);
/* Decibel text of an integer count with decimals implied decimals; "-Inf."
 * at or below a non-zero floor.  The text lives in a 24-byte slot of the
 * kernel's rotating text buffer, valid until the buffer wraps; "Err." when
 * no slot can be had or the text would not fit it. */
YQEXPORT LPCSTR YQAPI YqGetdBStringFixed(LONG value, int decimals, LONG floor, BOOL unit);
/* The same for a float value with decimals printed decimals. */
YQEXPORT LPCSTR YQAPI YqGetdBStringFloat(float value, int decimals, float floor, BOOL unit);
/* Readable byte count ("1.02MB"); text must hold 64 characters.  Returns
 * the length. */
YQEXPORT int YQAPI YqGetByteSizeText(LONGLONG bytes, LPSTR text);
/* Shortens text (a buffer of size bytes) with "..." to fit width pixels of
 * the DC's font.  1 when it fits, 0 when it cannot be made to fit (text
 * unchanged). */
YQEXPORT BOOL YQAPI YqCalcStringEllipsis(HDC dc, LPSTR text, int size, int width);
/* Replaces every character from by to in place; returns the length. */
YQEXPORT int YQAPI YqStringReplaceChars(LPSTR text, char from, char to);
/* Removes leading and trailing white space in place; returns the length. */
YQEXPORT int YQAPI YqStripWhiteSpace(LPSTR text);
/* Copies at most size - 1 bytes of source, stripped of white space, into
 * buffer; returns buffer, or null for a null source or an empty result. */
YQEXPORT LPSTR YQAPI YqPrepareName(LPCSTR source, LPSTR buffer, int size);

#endif
