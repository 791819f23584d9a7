// recentfilesopen.cpp - opening an entry of the recent-files list; one that
// fails to open leaves the list and the menu.
#include "talun/fileopen.h"
#include "recentfiles.h"
#include "fileopensubmit.h"

HRESULT RecentFiles_Open(HWND frame, LONG index, YQRECENTFILES* r)
{
    if (!r->fEnabled || !r->pEntries) {
        YqBeep(1);
        return E_FAIL;
    }
    if (index < 0 || index >= r->cEntries)
        return E_INVALIDARG;
    char path[MAX_PATH];
    lstrcpynA(path, r->pEntries[index].szPath, sizeof(path));
    const HRESULT hr = FileOpen_OpenFile(path, 0, -1);
    if (FAILED(hr))
        RecentFiles_Remove(frame, path, r);
    return hr;
}
