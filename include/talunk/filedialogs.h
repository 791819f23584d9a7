/* talunk/filedialogs.h - file dialogs and recent-name lists.
 *
 * The dialogs are the system's Explorer-style Open and Save As dialogs with
 * the kernel's hook: they remember their folder in a setting, keep the
 * name's extension in step with the chosen type, centre themselves and, in
 * the MRU variants, offer the recently used folders (list "MRU Folders").
 * Recent-name lists live in the settings store, application "Talun" 1.0,
 * sub-key = the list's name: DWORD 100 the length (0..300, default 15),
 * strings 1000.. the names (most recent first), binary 2500+k and DWORD
 * 3000+k data attached to position k and its size.
 */
#ifndef TALUNK_FILEDIALOGS_H
#define TALUNK_FILEDIALOGS_H

#include "base.h"
#include "metrics.h"

/* Name of the recent-folder list of the MRU dialogs. */
#define YQMRU_FOLDERS "MRU Folders"

/* Control ids of the kernel's child templates. */
#define YQFD_ID_RECENT      100  /* recent-folder combo box (template 161) */
#define YQFD_ID_FOLDERLABEL 1185 /* "Folder:" (template 327) */
#define YQFD_ID_FOLDER      328  /* the chosen folder */
#define YQFD_ID_FREESPACE   334  /* free space of the folder */

/* Dialogs: 0 after OK, E_FAIL when cancelled or failed. */
YQEXPORT HRESULT YQAPI YqFileSaveAsDlg(HWND owner, LPCSTR title, LPSTR file, DWORD fileSize, LPCSTR filter,
                                       int* filterIndex, HYQMETRIC dirMetrics, int dirMetricId, DWORD helpContext,
                                       LPCSTR helpFile);
YQEXPORT HRESULT YQAPI YqFileOpenDlg(HWND owner, LPCSTR title, LPSTR file, DWORD fileSize, LPCSTR filter,
                                     int* filterIndex, HYQMETRIC dirMetrics, int dirMetricId, DWORD helpContext,
                                     BOOL multiSelect, WORD* fileOffset, LPCSTR helpFile);
YQEXPORT HRESULT YQAPI YqFileOpenDlgMRU(HWND owner, LPCSTR title, LPSTR file, DWORD fileSize, LPCSTR filter,
                                        int* filterIndex, HYQMETRIC dirMetrics, int dirMetricId, DWORD helpContext,
                                        BOOL multiSelect, WORD* fileOffset, LPCSTR helpFile, DWORD recentHelpId);
YQEXPORT HRESULT YQAPI YqFileSaveAsDlgMRU(HWND owner, LPCSTR title, LPSTR file, DWORD fileSize, LPCSTR filter,
                                          int* filterIndex, HYQMETRIC dirMetrics, int dirMetricId,
                                          DWORD helpContext, LPCSTR helpFile, DWORD recentHelpId);
/* Folder chooser: path gives the start and receives the folder with a trailing separator. */
YQEXPORT HRESULT YQAPI YqSelectDirectoryDlg(HWND owner, LPCSTR title, LPSTR path, DWORD pathSize, LPCSTR filter,
                                            int* filterIndex, void* reserved1, DWORD helpContext, LPCSTR helpFile,
                                            void* reserved2, BOOL showTypes);

/* The number of file names in a dialog result; dir receives the folder. */
YQEXPORT int YQAPI YqOpenFile_GetPathName(LPCSTR file, UINT fileOffset, LPSTR dir, UINT dirSize);
/* The index-th file of a result as a full path; its length. */
YQEXPORT int YQAPI YqOpenFile_GetFileName(LPCSTR file, UINT fileOffset, int index, LPSTR path, UINT pathSize);
/* The extension of the type combo box's selected entry (".wav" of "Wave (*.wav;*.w64)"), or empty. */
YQEXPORT void YQAPI YqOpenFile_GetExtensionFromComboBoxType(LPSTR ext, HWND typeCombo);
/* Replaces everything from the last "." of name with ext; 0 for an empty name. */
YQEXPORT int YQAPI YqChangeOutputName(LPSTR name, LPCSTR ext);
/* Writes the list length. */
YQEXPORT HRESULT YQAPI YqSetMRUNum(LPCSTR listName, int n);
/* The list length (0..300, default 15); 0 when its settings cannot be opened. */
YQEXPORT int YQAPI YqGetMRUNum(LPCSTR listName);
/* Up to maxNames names in order, each in its own locked movable global block; the count. */
YQEXPORT int YQAPI YqLoadMRUNames(LPCSTR listName, LPSTR* names, int maxNames);
/* Puts name first, moving older names down; 1, 0 when the settings cannot be opened. */
YQEXPORT int YQAPI YqAddMRUNames(LPCSTR listName, LPCSTR name);
/* Stores data with the position of name (nothing when it is not listed). */
YQEXPORT HRESULT YQAPI YqSetMRUNamesData(LPCSTR listName, LPCSTR name, const void* data, int size);
/* The size stored with the position of name (0 when none or not listed). */
YQEXPORT HRESULT YQAPI YqGetMRUNamesDataSize(LPCSTR listName, LPCSTR name, int* size);
/* Bytes read from the data of name's position; 0 when it is not listed. */
YQEXPORT int YQAPI YqGetMRUNamesData(LPCSTR listName, LPCSTR name, void* buffer, int bufferSize);
/* "12.3 Megabytes" (units of 102400 bytes) for the path's disk, else "-- Megabytes". */
YQEXPORT void YQAPI YqFormatDiskFreeSpace(LPCSTR path, LPSTR text);
/* Stretches the hook dialog's control to the left and right edges of the parent dialog's control. */
YQEXPORT void YQAPI YqSetPosHookControl(HWND hookDialog, int parentControlId, int controlId, UINT swpFlags);

#endif
