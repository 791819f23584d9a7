/* talun/mixerstate.h - the mixer's state in the project stream: the mixer
 * state of a project (its audio settings block, the bus table and the
 * assignable effect chains), one assignable effect chain, the settings of
 * one mixer node, the effect graph of one node and the state of one
 * plug-in.  The project stream writes and reads these payloads; the
 * framing around them (kind, size) is the stream's.
 *
 * Writers collect the state from the current mixer; readers rebuild it
 * there.  Everything runs on the UI thread (or the thread that owns the
 * document during a job), like the engine connection it uses.
 *
 * All integers are little-endian 32-bit, booleans are 32-bit words of 1 or
 * 0; wide texts are UTF-16 with a terminating zero unit, ANSI texts are in
 * the system code page with a terminating zero byte; byte counts include
 * the terminator.  Short reads and class-id mismatches give
 * YQ_E_READ; a failure leaves what was already applied in place.
 */
#ifndef TALUN_MIXERSTATE_H
#define TALUN_MIXERSTATE_H

#include <objbase.h>
#include "talunk/mixer.h"
#include "talunk/plugingraph.h"
#include "talun/records.h"
#include "talun/results.h"

/* An assignable effect chain between the mixer and its stored block: the
 * graph's name (not stored in the block; only its length sets the block's
 * padding), the bus that feeds the chain, the graph image and the node
 * block.  The images are movable global memory owned by the record's
 * user (AssignableFx_FreeRecord frees them). */
typedef struct tASSIGNABLEFXRECORD {
    char    szGraphName[260];
    LONG    nBus;
    HGLOBAL hGraphImage;
    DWORD   cbGraphImage;
    HGLOBAL hNodeBlock;
    DWORD   cbNodeBlock;
} tASSIGNABLEFXRECORD;

/* Mixer state of a project: the 24-byte audio settings block (word 8, the
 * chain count, is set from the current mixer first), with fFull the bus
 * table and every assignable chain. */
HRESULT MixerState_Save(YQAUDIOSETTINGS* block, IStream* stream, BOOL fFull);
/* Reads it: the block becomes the project's audio settings (held in the
 * ranges the project stream keeps: a known layout, at most YQ_BUSES buses
 * and YQ_FXCHAINS chains, a usable rate and sample size) and is applied to the engine (with fFull a reset of the
 * buses and chains first); with fFull the bus table and the chains follow.
 * Without an engine the records are read over and nothing is applied. */
HRESULT MixerState_Load(IStream* stream, BOOL fFull, YQPROJECT* project);
/* Holds audio settings read from outside in those ranges (every reader of
 * the block, the project stream's and the file's, agrees): a layout or
 * sample size it does not know becomes the current one (or the first
 * layout, 16 bits). */
void    MixerState_ClampAudioSettings(YQAUDIOSETTINGS* audio, const YQAUDIOSETTINGS* current);

/* One assignable chain: the chain of that number, and one read back and
 * inserted at that number (the chains from there on move up by one). */
HRESULT AssignableFx_Save(IStream* stream, DWORD_PTR unused, LONG index);
HRESULT AssignableFx_Load(IStream* stream, DWORD_PTR unused, LONG index);

/* Settings of one bus or assignable chain node (E_UNEXPECTED for a node
 * that is not of the bus class). */
HRESULT MixerState_SaveNode(IStream* stream, DWORD_PTR unused, IMixerNode* node);
HRESULT MixerState_LoadNode(IStream* stream, DWORD_PTR unused, IMixerNode* node);
/* The effect graph of a node: its plug-in count, class id, own data and
 * each plug-in's switch. */
HRESULT MixerState_SaveNodeGraph(IStream* stream, DWORD_PTR unused, IMixerNode* node);
HRESULT MixerState_LoadNodeGraph(IStream* stream, DWORD_PTR unused, IMixerNode* node);
/* One plug-in: its switch and value, with fFull its class id and data. */
HRESULT MixerState_SaveNodePersist(IStream* stream, BOOL fFull, IYQFilterWrapper* plugin);
HRESULT MixerState_LoadNodePersist(IStream* stream, BOOL fFull, IYQFilterWrapper* plugin);

/* The bus table of the current mixer in one new movable block of *size
 * bytes (the caller frees it); empty graphs are taken off their buses. */
HRESULT MixerState_CollectBuses(HGLOBAL* table, DWORD* size);
/* Applies a bus table of `available` bytes (any of its versions) to the
 * current mixer: 1 when its size word is 0 or larger than what is there. */
HRESULT MixerState_ApplyLayout(const void* table, DWORD available, DWORD_PTR unused);

/* Between the mixer's chain `index` and an unpacked record. */
HRESULT AssignableFx_SaveToRecord(tASSIGNABLEFXRECORD* record, LONG index);
HRESULT AssignableFx_LoadFromRecord(const tASSIGNABLEFXRECORD* record, LONG index);
/* Between an unpacked record and the stored block (a new movable block of
 * *size bytes for Pack; Unpack copies what it needs out of the block). */
HRESULT AssignableFx_PackRecord(const tASSIGNABLEFXRECORD* record, HGLOBAL* block, DWORD* size);
HRESULT AssignableFx_UnpackRecord(tASSIGNABLEFXRECORD* record, const void* block, DWORD size);
void    AssignableFx_FreeRecord(tASSIGNABLEFXRECORD* record);

#endif
