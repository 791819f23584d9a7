// playbackservices.cpp - the entry points of the playback services that
// the document calls (talun/viewservices.h), and what they answer while no
// playback library has registered its table: no job system, nothing plays
// or records, no mixer, and the mixer's stored state is refused.
#include <string.h>
#include "viewslots.h"

namespace talun::views {
std::atomic<const PLAYBACKSERVICES*> playback{nullptr};
}  // namespace talun::views

namespace {

HRESULT noNode(IStream*, DWORD_PTR, IMixerNode*) { return E_UNEXPECTED; }
HRESULT noPlugin(IStream*, BOOL, IYQFilterWrapper*) { return E_UNEXPECTED; }
HRESULT noChain(IStream*, DWORD_PTR, LONG) { return E_UNEXPECTED; }
HRESULT noBlock(HGLOBAL* block, DWORD* size)
{
    if (block)
        *block = nullptr;
    if (size)
        *size = 0;
    return E_UNEXPECTED;
}

const PLAYBACKSERVICES kNoPlayback = {
    [](BOOL) -> HRESULT { return S_FALSE; },
    []() -> HRESULT { return S_FALSE; },
    [](BOOL) -> HRESULT { return S_FALSE; },
    [] {},
    [](YQMEDIASTREAM*) {},
    [](YQAUDIOSETTINGS*, IStream*, BOOL) -> HRESULT { return E_UNEXPECTED; },
    [](IStream*, BOOL, YQPROJECT*) -> HRESULT { return E_UNEXPECTED; },
    noNode,
    noNode,
    noNode,
    noNode,
    noPlugin,
    noPlugin,
    noBlock,
    noChain,
    noChain,
    [](tASSIGNABLEFXRECORD* record, LONG) -> HRESULT {
        if (record)
            memset(record, 0, sizeof(*record));
        return E_UNEXPECTED;
    },
    [](const tASSIGNABLEFXRECORD*, HGLOBAL* block, DWORD* size) { return noBlock(block, size); },
    [](tASSIGNABLEFXRECORD* record, const void*, DWORD) -> HRESULT {
        if (record)
            memset(record, 0, sizeof(*record));
        return E_UNEXPECTED;
    },
    [](YQTRACK*) {},
    [](YQTRACK*, YQTRACKEVENT*) -> NANOTIME { return -1; },
    [](YQTRACK*) {},
    [](YQPROJECT*, WAVEFORMATEX*) -> HRESULT { return E_UNEXPECTED; },
};

template <class Fn> Fn playbackFn(Fn PLAYBACKSERVICES::*member)
{
    return talun::views::pick(talun::views::playback, kNoPlayback, member);
}

}  // namespace

HRESULT Playback_TransportCtlStopAll(BOOL fRefreshArmed)
{
    return playbackFn(&PLAYBACKSERVICES::TransportStopAll)(fRefreshArmed);
}
HRESULT Playback_TransportCtlSuspendAll(void) { return playbackFn(&PLAYBACKSERVICES::TransportSuspendAll)(); }
HRESULT Playback_TransportCtlResumeAll(BOOL fAbandon)
{
    return playbackFn(&PLAYBACKSERVICES::TransportResumeAll)(fAbandon);
}
void Playback_DiskReaderCancelAll(void) { playbackFn(&PLAYBACKSERVICES::DiskReaderCancelAll)(); }
void Playback_DiskReaderCancelFor(YQMEDIASTREAM* stream) { playbackFn(&PLAYBACKSERVICES::DiskReaderCancelFor)(stream); }
HRESULT Playback_MixerStateSave(YQAUDIOSETTINGS* block, IStream* stream, BOOL fFull)
{
    return playbackFn(&PLAYBACKSERVICES::MixerStateSave)(block, stream, fFull);
}
HRESULT Playback_MixerStateLoad(IStream* stream, BOOL fFull, YQPROJECT* project)
{
    return playbackFn(&PLAYBACKSERVICES::MixerStateLoad)(stream, fFull, project);
}
HRESULT Playback_MixerStateSaveNode(IStream* stream, DWORD_PTR unused, IMixerNode* node)
{
    return playbackFn(&PLAYBACKSERVICES::MixerStateSaveNode)(stream, unused, node);
}
HRESULT Playback_MixerStateLoadNode(IStream* stream, DWORD_PTR unused, IMixerNode* node)
{
    return playbackFn(&PLAYBACKSERVICES::MixerStateLoadNode)(stream, unused, node);
}
HRESULT Playback_MixerStateSaveNodeGraph(IStream* stream, DWORD_PTR unused, IMixerNode* node)
{
    return playbackFn(&PLAYBACKSERVICES::MixerStateSaveNodeGraph)(stream, unused, node);
}
HRESULT Playback_MixerStateLoadNodeGraph(IStream* stream, DWORD_PTR unused, IMixerNode* node)
{
    return playbackFn(&PLAYBACKSERVICES::MixerStateLoadNodeGraph)(stream, unused, node);
}
HRESULT Playback_MixerStateSaveNodePersist(IStream* stream, BOOL fFull, IYQFilterWrapper* plugin)
{
    return playbackFn(&PLAYBACKSERVICES::MixerStateSaveNodePersist)(stream, fFull, plugin);
}
HRESULT Playback_MixerStateLoadNodePersist(IStream* stream, BOOL fFull, IYQFilterWrapper* plugin)
{
    return playbackFn(&PLAYBACKSERVICES::MixerStateLoadNodePersist)(stream, fFull, plugin);
}
HRESULT Playback_MixerStateCollectBuses(HGLOBAL* table, DWORD* size)
{
    return playbackFn(&PLAYBACKSERVICES::MixerStateCollectBuses)(table, size);
}
HRESULT Playback_AssignableFxSave(IStream* stream, DWORD_PTR unused, LONG index)
{
    return playbackFn(&PLAYBACKSERVICES::AssignableFxSave)(stream, unused, index);
}
HRESULT Playback_AssignableFxLoad(IStream* stream, DWORD_PTR unused, LONG index)
{
    return playbackFn(&PLAYBACKSERVICES::AssignableFxLoad)(stream, unused, index);
}
HRESULT Playback_AssignableFxSaveToRecord(tASSIGNABLEFXRECORD* record, LONG index)
{
    return playbackFn(&PLAYBACKSERVICES::AssignableFxSaveToRecord)(record, index);
}
HRESULT Playback_AssignableFxPackRecord(const tASSIGNABLEFXRECORD* record, HGLOBAL* block, DWORD* size)
{
    return playbackFn(&PLAYBACKSERVICES::AssignableFxPackRecord)(record, block, size);
}
HRESULT Playback_AssignableFxUnpackRecord(tASSIGNABLEFXRECORD* record, const void* block, DWORD size)
{
    return playbackFn(&PLAYBACKSERVICES::AssignableFxUnpackRecord)(record, block, size);
}
void Playback_RecordTrackReleaseEvents(YQTRACK* track)
{
    playbackFn(&PLAYBACKSERVICES::RecordTrackReleaseEvents)(track);
}
NANOTIME Playback_RecordTrackAdoptRecordingEvent(YQTRACK* track, YQTRACKEVENT* event)
{
    return playbackFn(&PLAYBACKSERVICES::RecordTrackAdoptRecordingEvent)(track, event);
}
void Playback_RecordTrackFreeState(YQTRACK* track) { playbackFn(&PLAYBACKSERVICES::RecordTrackFreeState)(track); }
HRESULT Playback_EngineSetInputFormats(YQPROJECT* project, WAVEFORMATEX* format)
{
    return playbackFn(&PLAYBACKSERVICES::EngineSetInputFormats)(project, format);
}
