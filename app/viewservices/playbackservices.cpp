// playbackservices.cpp - the entry points of the playback services that
// the document calls, and what they answer while no playback library has
// registered its table (nothing plays or records, so nothing is stopped,
// no read is cancelled and no take is released): rows of
// TALUN_PLAYBACK_SERVICES (talun/viewservices.h).
#include "viewslots.h"

namespace viewservices {
std::atomic<const PLAYBACKSERVICES*> playback{nullptr};
}  // namespace viewservices

#define PLAYBACK_ENTRY(...) \
    TALUN_SERVICE_ENTRY(viewservices::registered(viewservices::playback), PLAYBACKSERVICES, __VA_ARGS__)
TALUN_PLAYBACK_SERVICES(PLAYBACK_ENTRY)
#undef PLAYBACK_ENTRY
