// exprows.h - the rows of explorer lists (internal): building, freeing and
// sorting them, and the text rules the storage and the control share.
//
// Threads: used on the thread that owns the explorer; nothing here locks.
#pragma once
#include <windows.h>
#include "talunk.h"

namespace talunk {
namespace controls {

// Appends (index < 0 or beyond the count) or inserts a row; the info
// record is made when kind is not 0 or info is wanted.  Null on failure.
EXPROW* addRow(HYQLIST list, int index, DWORD flags, int icon, int openIcon, LPCSTR first, LPCSTR second,
               DWORD kind, DWORD drive = 0, ULONGLONG size = 0, ULONGLONG time = 0);
// A copy of a row (its info record copied too) into list at index.
EXPROW* copyRow(HYQLIST list, int index, const EXPROW* row, LPCSTR first, LPCSTR second);
inline EXPROW* rowAt(HYQLIST list, int index)
{
    return list && index >= 0 && index < list->count ? reinterpret_cast<EXPROW**>(list->storage)[index] : nullptr;
}
// A list's header (entry 0 of a folder's list, a FolderHeader of three
// words) is no row: none of a row's fields after its flags may be read.
inline bool isHeader(const EXPROW* row) { return row && (row->flags & EXPROW_HEADER); }
inline DWORD rowKind(const EXPROW* row) { return row && !isHeader(row) && row->info ? row->info->kind : 0; }
// Frees the info records of rows [from, count) and deletes the rows.
void freeRows(HYQLIST list, int from);
// A new owned pointer list.
HYQLIST newRowList(LONG initial = 16, LONG grow = 16);

// Folder rows (attribute 0x10) first, then by the first display column,
// with the locale's case-sensitive comparison.
void sortRows(HYQLIST list, int from = 0);

// The n-th tab column of a text into out (empty when there are fewer).
void column(LPCSTR text, int n, LPSTR out, int size);
// A text with no lower-case letter gets every character after its first in
// lower case (MYDISK becomes Mydisk).
void properCase(LPSTR text);
// The rest of a path after its first n backslash components.
LPCSTR skipComponents(LPCSTR path, int n);
// TRUE when path begins with name followed by "\" or the end.
bool beginsWith(LPCSTR path, LPCSTR name);
inline bool isDrivePath(LPCSTR p) { return p && p[0] && p[1] == ':'; }
inline bool isUncPath(LPCSTR p) { return p && p[0] == '\\'; }
// provider\domain\computer\rest becomes \\computer\rest.
void uncRule(LPCSTR path, LPSTR out, int size);
// Bounded "%s\%s"; FALSE (and out cut) when it does not fit.
bool joinPath(LPSTR out, int size, LPCSTR a, LPCSTR b);

}  // namespace controls
}  // namespace talunk
