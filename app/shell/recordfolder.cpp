// recordfolder.cpp - the folder a project records into: it must take a new
// file that can be opened for reading and writing, else the program's own
// folder or the temporary folder serves.
#include <windows.h>
#include "talunk.h"
#include "talun/projectcmd.h"

BOOL ProjectCmd_CheckFolderWritable(LPCSTR folder)
{
    if (!folder || !*folder)
        return FALSE;
    char temp[MAX_PATH];
    if (!GetTempFileNameA(folder, "MOO", 0, temp))
        return FALSE;
    HANDLE file = CreateFileA(temp, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool opened = file != INVALID_HANDLE_VALUE;
    if (opened)
        CloseHandle(file);
    const bool deleted = DeleteFileA(temp) != FALSE;
    return opened && deleted;
}

BOOL ProjectCmd_EnsureRecordFolder(LPSTR folder, DWORD size)
{
    if (!folder || !size || ProjectCmd_CheckFolderWritable(folder))
        return FALSE;
    char candidate[MAX_PATH] = "";
    YqGetModulePath(GetModuleHandleA(nullptr), candidate, sizeof(candidate));
    YqAddSlashToPathName(candidate, sizeof(candidate));
    if (ProjectCmd_CheckFolderWritable(candidate)) {
        lstrcpynA(folder, candidate, (int)size);
        return TRUE;
    }
    candidate[0] = 0;
    GetTempPathA(sizeof(candidate), candidate);
    lstrcpynA(folder, candidate, (int)size);
    return TRUE;
}
