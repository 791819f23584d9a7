/* talunk/fxpackage.h - effect packages: named, saved plug-in chains kept per
 * user, each under a GUID of its own, with a type and flags the program
 * chooses.
 */
#ifndef TALUNK_FXPACKAGE_H
#define TALUNK_FXPACKAGE_H

#include "base.h"
#include <objbase.h>
#include <ocidl.h>
#include "plugingraph.h"

#ifdef __cplusplus
inline constexpr IID IID_IEnumYQFXPackage = {0x7357A77B, 0xAC8D, 0x11D2, {0x87, 0x3C, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F}};

struct IEnumYQFXPackage : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, tFXPACKAGEINFO* out, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumYQFXPackage** out) = 0;  /* E_NOTIMPL */
};

YQEXPORT HRESULT YQAPI FXPackage_SetDefaultSavePath(const char* folder);
YQEXPORT HRESULT YQAPI FXPackage_GetDefaultSavePath(char* dst, DWORD size);
YQEXPORT HRESULT YQAPI FXPackage_GetPackageInfo(GUID id, tFXPACKAGEINFO* out);
YQEXPORT HRESULT YQAPI FXPackage_SavePackage(IPersistStreamInit* graph, tFXPACKAGEINFO* info);
YQEXPORT HRESULT YQAPI FXPackage_LoadPackage(IPersistStreamInit* graph, tFXPACKAGEINFO* info, BOOL clearOnFailure,
                                             BOOL report);
YQEXPORT HRESULT YQAPI FXPackage_DeletePackage(const GUID* id);
YQEXPORT HRESULT YQAPI FXPackage_RenamePackage(tFXPACKAGEINFO* info);
/* Always 0: packages are counted by enumerating. */
YQEXPORT HRESULT YQAPI FXPackage_GetPackageCount(void* unused, LONG* count);
YQEXPORT HRESULT YQAPI FXPackage_CreateEnumerator(IEnumYQFXPackage** out);
#endif

#endif
