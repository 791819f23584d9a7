// prefsload.cpp - loading the program's preferences at start-up and the
// validation every change passes through: usable folders, the external
// sound editor, the default record port and the ranges of the record.
#include <string.h>
#include "prefsprogram.h"
#include "talun/prefs.h"
#include "talun/projectcmd.h"
#include "talun/trimmer.h"
#include "talun/engine.h"
#include "talun/viewservices.h"

namespace {

// The class ids under which the external sound editor registers its local
// server, alternately the full editor (kind 1) and the light edition (2).
const char* const kEditorClasses[] = {
    "{4E6A2C61-2F1B-4C5E-9D0A-7B3E51C2A801}",
    "{4E6A2C61-2F1B-4C5E-9D0A-7B3E51C2A802}",
    "{4E6A2C61-2F1B-4C5E-9D0A-7B3E51C2A803}",
    "{4E6A2C61-2F1B-4C5E-9D0A-7B3E51C2A804}",
};

void programFolder(char* out, int size)
{
    out[0] = 0;
    YqGetModulePath(GetModuleHandleA(nullptr), out, size);
    YqAddSlashToPathName(out, size);
}

void checkFolder(char* folder, int size) { ProjectCmd_EnsureRecordFolder(folder, (DWORD)size); }

// Validation's record port step: the stored port when its name matches the
// label, else the last port of that name, else the first (or none).
void chooseRecordPort(tPREFS* p)
{
    const LONG ports = Engine_CountNodes(0x100);
    if (ports <= 0)
        return;
    LONG port;
    if (p->RecordPortZero) {
        port = 0;
    } else {
        port = -1;
        char name[64];
        if (p->DefaultRecordPort >= 0 && p->DefaultRecordPort < ports &&
            SUCCEEDED(Engine_GetNodeNameByIndex(name, sizeof(name), 0x100, p->DefaultRecordPort)) &&
            !strcmp(name, p->DefaultRecordPortLabel))
            port = p->DefaultRecordPort;
        for (LONG i = 0; port < 0 && i < ports; ++i)
            if (SUCCEEDED(Engine_GetNodeNameByIndex(name, sizeof(name), 0x100, ports - 1 - i)) &&
                !strcmp(name, p->DefaultRecordPortLabel))
                port = ports - 1 - i;
        if (port < 0)
            port = p->LeaveOutMapperDevices ? 0 : (ports > 1 ? 1 : 0);
    }
    p->DefaultRecordPort = port;
    char name[64] = "";
    if (SUCCEEDED(Engine_GetNodeNameByIndex(name, sizeof(name), 0x100, port)))
        lstrcpynA(p->DefaultRecordPortLabel, name, sizeof(p->DefaultRecordPortLabel));
    Project_SetTrackInputDevice(App_GetCurrentProject(), port);
}

}  // namespace

int SoundEditor_Find(tPREFS* p)
{
    int kind = 0;
    if (p->SoundEditor[0]) {
        kind = SoundEditor_KindOfPath(p->SoundEditor);
        if (Path_Exists(p->SoundEditor, FALSE))
            return kind;
    }
    for (int i = 0; i < 4; ++i) {
        char key[MAX_PATH];
        wsprintfA(key, "CLSID\\%s\\LocalServer32", kEditorClasses[i]);
        char path[MAX_PATH] = "";
        LONG size = (LONG)sizeof(path) - 1;
        if (RegQueryValueA(HKEY_CLASSES_ROOT, key, path, &size) == ERROR_SUCCESS) {
            path[sizeof(path) - 1] = 0;
            if (Path_Exists(path, FALSE)) {
                lstrcpynA(p->SoundEditor, path, sizeof(p->SoundEditor));
                return (i % 2) ? 2 : 1;
            }
        }
    }
    return kind;
}

void Prefs_ValidatePaths(tPREFS* p)
{
    p->TemporaryFolder[sizeof(p->TemporaryFolder) - 1] = 0;
    p->RecordPath[sizeof(p->RecordPath) - 1] = 0;
    if (!p->TemporaryFolder[0])
        programFolder(p->TemporaryFolder, sizeof(p->TemporaryFolder));
    checkFolder(p->TemporaryFolder, sizeof(p->TemporaryFolder));
    checkFolder(p->RecordPath, sizeof(p->RecordPath));
    p->SoundEditorKind = SoundEditor_Find(p);
}

void Prefs_Validate(tPREFS* p)
{
    Prefs_ValidatePaths(p);
    chooseRecordPort(p);
    Prefs_ValidateRanges(p);
}

int Prefs_Load(tPREFS* p)
{
    const bool keysHeld = (GetAsyncKeyState(VK_SHIFT) & 0x8000) && (GetAsyncKeyState(VK_CONTROL) & 0x8000);
    HYQMETRIC store = Settings_GetStore();
    // The read and the reset share one listing of the store's value names.
    const bool batch = store && YqMetric_ReadBatch(store, TRUE) == S_OK;
    Prefs_ReadStore(store, p);
    if (p->ResetAllSettingsOnStartup || keysHeld || p->Version != 100)
        Prefs_Reset(store, p);
    if (batch)
        YqMetric_ReadBatch(store, FALSE);
    Prefs_Validate(p);
    // Set at once, so that a run that ends abnormally leaves it set.
    if (store)
        YqSetMetric(store, 10005, 1);
    return 1;
}
