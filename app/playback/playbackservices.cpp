// playbackservices.cpp - the playback library's table of the services
// the document calls (talun/viewservices.h), and the play engine's callbacks
// that the engine connection beneath the document calls: registered when
// the program or a test program starts, so that neither library links this
// one.
#include "viewslots.h"
#include "talun/engine.h"
#include "talun/playengine.h"

namespace {

const PLAYBACKSERVICES kPlayback = {
    .TransportStopAll = TransportCtl_StopAll,
    .TransportSuspendAll = TransportCtl_SuspendAll,
    .TransportResumeAll = TransportCtl_ResumeAll,
    .DiskReaderCancelAll = DiskReader_CancelAll,
    .DiskReaderCancelFor = DiskReader_CancelFor,
    .RecordTrackReleaseEvents = RecordTrack_ReleaseEvents,
    .RecordTrackAdoptRecordingEvent = RecordTrack_AdoptRecordingEvent,
    .RecordTrackFreeState = RecordTrack_FreeState,
    .EngineSetInputFormats = Engine_SetInputFormats,
};

}  // namespace

const PLAYBACKSERVICES* Playback_RegisterServices(const PLAYBACKSERVICES* table)
{
    return viewservices::exchange(viewservices::playback, table);
}

void Playback_RegisterOwnServices(void)
{
    Playback_RegisterServices(&kPlayback);
    const tENGINECALLBACKS callbacks = {PlayEngine_MixCallback, PlayEngine_RecordCallback, TransportCtl_SuspendAll,
                                        TransportCtl_ResumeAll};
    Engine_SetCallbacks(&callbacks);
}
