/* yqis.h - the installation support libraries: the installer helpers of
 * yqis.dll, called by the product's installation script, and the uninstall
 * steps, which yqis.dll exports too and yqunis.dll exports as its driver
 * (UninstInitialize, UninstUnInitialize).
 *
 * Texts are zero-terminated ANSI strings of the system code page; working
 * buffers hold 260 characters.  "True" is 1 and "false" 0.
 */
#ifndef YQIS_H
#define YQIS_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef YQIS_BUILD
#define YQIS_API
#else
#define YQIS_API __declspec(dllimport)
#endif

/* Version numbers: build 208 of version 1.0. */
YQIS_API int WINAPI YQSetup_GetInternalBuildNum(void);               /* 208 */
YQIS_API int WINAPI YQSetup_GetInternalMajorVerNum(void);            /* 1 */
YQIS_API int WINAPI YQSetup_GetInternalMinorVerNum(void);            /* 0 */
/* Writes "1.0.0.208" (at least 10 bytes of room); returns 208. */
YQIS_API int WINAPI YQSetup_GetVersionNum(char* text);
/* The media runtime is always there: 1. */
YQIS_API BOOL WINAPI YQSetup_DetectDxmedia(void);

/* Runs a command line and waits for the program to end; returns its exit
 * code (0x80004005 when it could not start or its code could not be read).
 * A program path with blanks must be quoted.  Codes other than 0 and 3010
 * put the system's message for the code into errorText (260 characters);
 * errorText may be null. */
YQIS_API DWORD WINAPI YQSetup_SilentRunExternalWait(const char* commandLine, char* errorText);
/* Bytes in the files of a folder tree, without entries whose names begin
 * with "."; 0x7FFFFFFF when the tree holds more. */
YQIS_API int WINAPI YQSetup_GetCopyFileSize(const char* folder);
YQIS_API BOOL WINAPI YQSetup_CopyFile(const char* source, const char* target, BOOL failIfExists);
/* 0 when the folder was renamed, -1 when not. */
YQIS_API int WINAPI YqRenameDirectory(const char* oldName, const char* newName);
/* Removes the blanks from the first length characters (at most 260). */
YQIS_API void WINAPI YQSetup_RemoveSpaces(char* text, int length);
/* True when a top-level window of the class exists. */
YQIS_API BOOL WINAPI YQSetup_CheckIfAppIsRunning(const char* windowClass);
/* Also true when the program file registered under App Paths for the file
 * name cannot be opened without sharing. */
YQIS_API BOOL WINAPI YQSetup_CheckIfAppIsRunningEx(const char* windowClass, const char* programFile);
/* The file of a class's in-process server; returns the copied length. */
YQIS_API int WINAPI YQSetup_GetDLLPathFromCLSID(const char* classId, char* buffer, int size);
/* Registry backups of a key in the system's own file form. */
YQIS_API BOOL WINAPI YQSetup_RegSaveKey(HKEY root, const char* subkey, const char* file);
YQIS_API BOOL WINAPI YQSetup_RegRestoreKey(HKEY root, const char* subkey, const char* file);
/* True when the key or a key below it holds a value. */
YQIS_API BOOL WINAPI YQSetup_RegKeySubKeyValueExist(HKEY root, const char* subkey);
/* Moves the Session Manager's pending renames aside, and back in front of
 * the renames pending meanwhile. */
YQIS_API BOOL WINAPI YQSetup_BackupPendingFileRename(void);
YQIS_API BOOL WINAPI YQSetup_RestorePendingFileRename(void);

/* Shared registrations.  A product's name is its uninstall key's name; it
 * holds no "\". */
/* Counts the product (its bit mask) on a shared key of the maker: 1 or 0. */
YQIS_API int WINAPI YQSetup_SetRefcountedKey(const char* product, const char* keyName, DWORD mask);
/* Takes the product's bits off every shared key it counted; a key no
 * product counts any more is deleted.  Returns a registry result. */
YQIS_API LONG WINAPI YQSetup_RemoveRefcountedKeys(const char* product);
/* The audio CD AutoPlay action of the product, keeping the previous one. */
YQIS_API void WINAPI RegisterAutoInsertTag(const char* name);
YQIS_API void WINAPI UnregisterAutoInsertTag(const char* name);
/* Gives an extension back to its previous class and deletes the product's
 * class of it. */
YQIS_API void WINAPI UnregisterSpecificExtension(const char* prefix, const char* extension);
YQIS_API void WINAPI UnregisterExtensions(const char* product);
/* Makes the kernel build its plug-in caches anew. */
YQIS_API void WINAPI YqUninstall_RefreshPlugIns(void);
/* Delete the maker's interface settings keys when they are empty. */
YQIS_API LONG WINAPI YQSetup_RemoveCDInterface(void);
YQIS_API LONG WINAPI YQSetup_RemoveMDMInterface(void);
/* Deletes the direct subkeys of a key under which no value is held. */
YQIS_API LONG WINAPI YqUninstall_KeyClean(HKEY root, const char* subkey);

/* The uninstall driver: reads the process's command line
 * (program -f"log" -zProduct) and runs the uninstall steps; 0. */
YQIS_API LONG WINAPI UninstInitialize(HWND window, HINSTANCE instance, LONG reserved);
YQIS_API LONG WINAPI UninstUnInitialize(HWND window, HINSTANCE instance, LONG reserved);

#ifdef __cplusplus
}
#endif

#endif
