// apppaths.cpp - the paths the program keeps for its current document: the
// record path that status read-outs and new takes use, and the published
// project path that the next start reopens.  UI thread.
#include <windows.h>
#include "talun/viewservices.h"
#include "talun/mainframe.h"
#include "talun/prefs.h"
#include "frameimpl.h"

namespace {

char g_recordPath[MAX_PATH];

}  // namespace

void shell::setRecordPath(LPCSTR path) { lstrcpynA(g_recordPath, path ? path : "", sizeof(g_recordPath)); }

LPCSTR App_GetRecordPath(void) { return g_recordPath; }

// A document publishes its path when it is destroyed and when the session
// ends: it becomes the "Last open project" preference, which shut-down
// writes with the others (an untitled document publishes "").
void shell::setTitlePath(LPCSTR path)
{
    lstrcpynA(g_Prefs.LastOpenProject, path ? path : "", sizeof(g_Prefs.LastOpenProject));
}
