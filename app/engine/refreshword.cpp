// refreshword.cpp - the document's pending-refresh word: the one way every
// library, the engine beneath the document among them, ORs its bits into
// the word a document designates (app/threads.md, "The pending-refresh
// word").  Any thread may call it.
#include <windows.h>
#include "talun/project.h"

void Project_AddRefresh(YQPROJECT* doc, DWORD bits)
{
    if (doc && doc->pfdwRefresh && bits)
        InterlockedOr(reinterpret_cast<volatile LONG*>(doc->pfdwRefresh), (LONG)bits);
}
