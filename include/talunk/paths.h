/* talunk/paths.h - paths, files, disk space and dates.
 *
 * Paths are ANSI texts of at most 260 characters; scans step whole
 * multi-byte characters.  Results copied to a caller's buffer are copied
 * only when they fit (length + 1 <= buffer size) while the function still
 * returns the length, unless said otherwise.
 */
#ifndef TALUNK_PATHS_H
#define TALUNK_PATHS_H

#include "base.h"

/* Pointer just after the last ":" or "\", or the path itself. */
YQEXPORT LPSTR YQAPI YqGetFileNamePtr(LPCSTR path);
/* Pointer to the last "." of the text; its end when there is none or a blank follows it. */
YQEXPORT LPSTR YQAPI YqGetFileNameExtensionPtr(LPCSTR path);
/* TRUE when the name holds none of " * / : < > ? \ |; with replace they become "_". */
YQEXPORT BOOL YQAPI YqValidateFileName(LPSTR name, BOOL replace);
/* Appends "\" when missing; the resulting length, 0 when empty or no room. */
YQEXPORT int YQAPI YqAddSlashToPathName(LPSTR path, int bufferSize);
/* Replaces (or appends) the extension unless equal ignoring case; the resulting length. */
YQEXPORT int YQAPI YqAddExtensionToPathName(LPSTR path, int bufferSize, LPCSTR extension);
/* The part up to and including the last ":" or "\"; its length, 0 when none. */
YQEXPORT int YQAPI YqGetPathNameFromFilePath(LPCSTR path, LPSTR out, int outSize);
/* The root with its trailing "\" (drive, or \\server\share\); its length, 0 when none. */
YQEXPORT int YQAPI YqGetRootPathFromFilePath(LPCSTR path, LPSTR out, int outSize);
/* The folder of the module's file; its length, 0 when the path cannot be read. */
YQEXPORT int YQAPI YqGetModulePath(HMODULE module, LPSTR out, int outSize);
/* GetFullPathNameA into the buffer; TRUE when it fits. */
YQEXPORT BOOL YQAPI YqQualifyPath(LPCSTR path, LPSTR buffer, int bufferSize);
/* Pointer into B where the whole path components that B shares with A's tail begin. */
YQEXPORT LPSTR YQAPI YqGetFileNamePtrRelative(LPCSTR pathA, LPCSTR pathB);
/* B's base folder (B cut before the tail it shares with A, with "\"); E_FAIL when cut. */
YQEXPORT HRESULT YQAPI YqGetBasePathRelative(LPCSTR pathA, LPCSTR pathB, LPSTR out, int outSize);
/* The path re-based from the old base onto the new one; E_FAIL when not a prefix or too long. */
YQEXPORT HRESULT YQAPI YqReplaceBasePathRelative(LPCSTR path, LPCSTR oldBase, LPCSTR newBase,
                                                 LPSTR out, int outSize);
/* TRUE when the file opens for reading or is held open by someone else. */
YQEXPORT BOOL YQAPI YqDoesFileExist(LPCSTR path);
/* MS-DOS date (bits 0-15) and time (bits 16-31) of the last write, local time; 0 when unopenable. */
YQEXPORT DWORD YQAPI YqDosGetDateTime(LPCSTR path);
/* The local date (month, day, year) and time (hour, minute, second, hundredths) packed; 0. */
YQEXPORT HRESULT YQAPI YqGetDateTime(DWORD* dateTime);
/* Free bytes for the caller on the path's disk / divisor (0 means 1), capped at 0xFFFFFFFF. */
YQEXPORT DWORD YQAPI YqGetDiskFreeSpace(LPCSTR path, DWORD divisor);
/* Creates every missing folder of the path; TRUE when all exist afterwards. */
YQEXPORT BOOL YQAPI YqCreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES security);

#endif
