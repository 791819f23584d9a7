/* talun/trackchain.h - the effect chain of an audio track: up to 32 audio
 * plug-ins that process the track's float samples in place, each kept with
 * its graph-less processing interface, its class id and a bypass bit, and
 * each saved as a state blob.
 *
 * Plug-ins are created by class id only when the plug-in catalogue lists
 * the class, and only in-process.  Results: 0 success, 1 nothing changed or
 * the request does not apply, a negative HRESULT on failure.
 */
#ifndef TALUN_TRACKCHAIN_H
#define TALUN_TRACKCHAIN_H

#include "talun/records.h"
#include "yqplugincontract.h"
#include "talun/results.h"

#define YQ_CHAIN_MAX          32
#define IDS_CHAIN_FULL        20705                  /* "Plug-in: '%s' failed to load because ..." */

/* Entry flags. */
#define YQFX_PREPARED  0x1  /* set up for the track's format by the track render */
#define YQFX_BYPASSED  0x2

/* One entry of the chain (an item of the track's Audio.hChain list). */
typedef struct YQCHAINENTRY {
    DWORD            fdwEntry;
    IYqFloatProcess* pProcess;  /* owned: released when the entry goes */
    DWORD            dwWord;    /* kept for the track render */
    CLSID            clsid;
} YQCHAINENTRY;

HRESULT TrackChain_InsertPlugin(YQPROJECT* doc, YQTRACK* track, REFCLSID clsid);
HRESULT TrackChain_InsertPluginAt(YQPROJECT* doc, YQTRACK* track, REFCLSID clsid, LONG index);
HRESULT TrackChain_AppendPlugin(YQPROJECT* doc, YQTRACK* track, IUnknown* object, REFCLSID clsid, BOOL fBypass);
/* Appends an entry that LoadEntry filled; the chain takes its plug-in over
 * (also on failure, when it is released). */
HRESULT TrackChain_AppendEntry(YQPROJECT* doc, YQTRACK* track, YQCHAINENTRY* entry);
HRESULT TrackChain_RemoveEntry(YQPROJECT* doc, YQTRACK* track, LONG index);
HRESULT TrackChain_FreeChain(YQTRACK* track);
HRESULT TrackChain_EnsureChain(YQTRACK* track);
LONG    TrackChain_GetCount(YQTRACK* track);
/* The entry record at the index, or null (no reference; valid while the chain is unchanged). */
YQCHAINENTRY* TrackChain_GetEntryRecord(YQTRACK* track, LONG index);
/* The entry's plug-in as IBaseFilter (the caller releases), or null. */
IUnknown* TrackChain_GetEntry(YQTRACK* track, LONG index);
BOOL    TrackChain_HasRoom(YQTRACK* track);
BOOL    TrackChain_IsNotEmpty(YQTRACK* track);
/* The bypass bit of the entry (0 when there is none); *lastIndex gets count - 1. */
BOOL    TrackChain_GetBypass(YQTRACK* track, LONG index, LONG* lastIndex);
HRESULT TrackChain_SetBypass(YQTRACK* track, LONG index, BOOL on);
BOOL    TrackChain_CanMoveEntry(YQTRACK* track, LONG index, BOOL up);
HRESULT TrackChain_MoveEntry(YQTRACK* track, LONG index, BOOL up);
HRESULT TrackChain_MoveRange(YQTRACK* track, LONG from, LONG to);

/* The state blob of an entry in a movable global block (the caller frees it). */
HRESULT TrackChain_SaveEntry(const YQCHAINENTRY* entry, HGLOBAL* out, DWORD* size);
/* Reads a blob of cbBlob bytes in either format into the entry: the name
 * the blob stores goes into the buffer (ANSI, terminated within its size).
 * With fReuse the entry's own plug-in takes the stored state, else one is
 * created by the blob's class id (an entry's earlier plug-in is released).
 * YQ_S_PLUGINNOSTATE when the plug-in refused the state (it stays). */
HRESULT TrackChain_LoadEntry(YQCHAINENTRY* entry, const void* blob, DWORD cbBlob, LPSTR name, DWORD cbName,
                             BOOL fReuse);
/* Releases the entry's plug-in and clears the entry. */
void    TrackChain_ClearEntry(YQCHAINENTRY* entry);

/* Creates a plug-in by class id when the plug-in catalogue lists it:
 * in-process only; REGDB_E_CLASSNOTREG for a class the catalogue does not list. */
HRESULT PluginCatalogue_Create(REFCLSID clsid, REFIID riid, void** out);
/* The catalogue's display name of the class (an empty text when unlisted). */
void    PluginCatalogue_GetName(REFCLSID clsid, LPSTR buffer, int size);

#endif
