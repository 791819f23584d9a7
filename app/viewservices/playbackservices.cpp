// playbackservices.cpp - the entry points of the playback services that
// the document calls (talun/viewservices.h), and what they answer while no
// playback library has registered its table: nothing plays or records, so
// nothing is stopped, no read is cancelled and no take is released.
#include "viewslots.h"

namespace talun::views {
std::atomic<const PLAYBACKSERVICES*> playback{nullptr};
}  // namespace talun::views

namespace {

const PLAYBACKSERVICES kNoPlayback = {
    .TransportStopAll = [](BOOL) -> HRESULT { return S_FALSE; },
    .TransportSuspendAll = []() -> HRESULT { return S_FALSE; },
    .TransportResumeAll = [](BOOL) -> HRESULT { return S_FALSE; },
    .DiskReaderCancelAll = [] {},
    .DiskReaderCancelFor = [](YQMEDIASTREAM*) {},
    .RecordTrackReleaseEvents = [](YQTRACK*) {},
    .RecordTrackAdoptRecordingEvent = [](YQTRACK*, YQTRACKEVENT*) -> NANOTIME { return -1; },
    .RecordTrackFreeState = [](YQTRACK*) {},
    .EngineSetInputFormats = [](YQPROJECT*, WAVEFORMATEX*) -> HRESULT { return E_UNEXPECTED; },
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
