// projpropsinternal.h - what the project properties sheet and its pages
// share (internal).  UI thread only: the open sheet's record is touched
// only by the thread that runs the sheet, and nothing here takes a lock.
#pragma once
#include <windows.h>
#include <string.h>
#include "talun/projprops.h"

namespace project {

struct PageInfo {
    int dialog;
    DLGPROC proc;
};
// The pages in order: summary, audio, video, ruler.
const PageInfo& pageInfo(int index);

// An edit of the user: the sheet has changes since the last apply (and, for
// a project, its Apply button is enabled); nothing while a page fills.
void markChanged(HWND page, tPROJPROPSHEET* sheet);
// A page's first message: the edit font, the sheet centred once.
void pageOpened(HWND page, tPROJPROPSHEET* sheet);
// Title, artist, engineer, copyright and comments.
const FOURCC* summaryIds();

// Calls fn(text, value) for each entry of a table of texts "text\tvalue\t"
// (the table is cut into its parts in place).
template <class Fn> void forEachEntry(char* table, Fn fn)
{
    for (char* p = table; *p;) {
        char* tab = strchr(p, '\t');
        if (!tab)
            return;
        *tab = 0;
        char* value = tab + 1;
        char* next = strchr(value, '\t');
        if (next)
            *next = 0;
        fn(p, value);
        if (!next)
            return;
        p = next + 1;
    }
}

// Shortens a path to fit a width in the device context's font: a middle
// part becomes "...", cut before a separator after the third character.
void shortenPath(HDC dc, const char* path, int width, char* out, size_t size);

}  // namespace project
