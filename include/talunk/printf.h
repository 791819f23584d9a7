/* talunk/printf.h - the kernel's token printf.
 *
 * Formats like printf, with the user's locale: numbers use the locale's
 * decimal separator; "$" in place of "%" groups a number in thousands;
 * "$(Name)" inserts the text of a token defined with YqPrintF_AddToken
 * (undefined names stay as written); "$(1234.5)" writes that number grouped;
 * "%.Nz" prints a 32-bit integer with N implied decimals; "%*", "%,", "%:"
 * insert the locale's decimal, list and time separators; "%!:", "%!.",
 * "%!," the SMPTE whole, non-drop and drop separators; "%&:", "%&." the
 * measures/beats and beats/ticks separators.  "$$" writes "$", "%%" and
 * "$%" write "%".
 *
 * The output buffer must hold 2048 bytes; longer results are cut there.
 * Never pass outside text (file, marker or plug-in names, user input) as the
 * format: give it as the argument of "%s". */
#ifndef TALUNK_PRINTF_H
#define TALUNK_PRINTF_H

#include <stdarg.h>
#include "base.h"

/* Stores a token (name and text not null); a token of the same name,
 * ignoring case, is replaced.  TRUE when stored. */
YQEXPORT BOOL YQAPI YqPrintF_AddToken(LPCSTR name, LPCSTR text);
/* TRUE when a token of that name existed and was removed. */
YQEXPORT BOOL YQAPI YqPrintF_DeleteToken(LPCSTR name);
/* Writes the formatted text into out (2048 bytes); returns its length. */
YQEXPORT int YQAPI YqVPrintF(LPSTR out, LPCSTR format, va_list args);
/* The same with variable arguments (C calling convention). */
YQEXPORT int __cdecl YqPrintF(LPSTR out, LPCSTR format, ...);

#endif
