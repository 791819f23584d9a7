// playbackservices.cpp - the playback library's table of the services
// the document calls (talun/viewservices.h): registered when the program or
// a test program starts, so that the project library reaches the job
// system, the transport, the disk reader, the mixer and recording without
// linking this library.
#include "viewslots.h"

namespace {

const PLAYBACKSERVICES kPlayback = {
    TransportCtl_StopAll,
    TransportCtl_SuspendAll,
    TransportCtl_ResumeAll,
    DiskReader_CancelAll,
    DiskReader_CancelFor,
    Engine_GetUserValue,
    Engine_CountNodes,
    Engine_GetNode,
    Engine_DeleteAssignableFx,
    MixerState_Save,
    MixerState_Load,
    MixerState_SaveNode,
    MixerState_LoadNode,
    MixerState_SaveNodeGraph,
    MixerState_LoadNodeGraph,
    MixerState_SaveNodePersist,
    MixerState_LoadNodePersist,
    MixerState_CollectBuses,
    AssignableFx_Save,
    AssignableFx_Load,
    AssignableFx_SaveToRecord,
    AssignableFx_PackRecord,
    AssignableFx_UnpackRecord,
    RecordTrack_ReleaseEvents,
    RecordTrack_AdoptRecordingEvent,
    RecordTrack_FreeState,
    Engine_SetOutputFormat,
    Engine_SetInputFormats,
    Engine_ApplyBusCount,
    Engine_GetMixerForConfig,
};

}  // namespace

const PLAYBACKSERVICES* Playback_RegisterServices(const PLAYBACKSERVICES* table)
{
    return talun::views::exchange(talun::views::playback, table);
}

void Playback_RegisterOwnServices(void) { Playback_RegisterServices(&kPlayback); }
