// videofxinternal.h - the video effect operations behind the video side's
// table of services (talun/viewservices.h names them VideoFx_*).
#ifndef TALUN_VIDEO_VIDEOFXINTERNAL_H
#define TALUN_VIDEO_VIDEOFXINTERNAL_H

#include "talun/videofx.h"

namespace videofx {

void    destroyChain(HYQLIST list);
HRESULT restoreKeyframeLane(tENVELOPESET* set, void* effect, void* owner, int binding, NANOTIME extent);
LONG    insertKeyframe(NANOTIME time, void* effect, tENVELOPESET* set, BOOL mirror, BOOL notify, BOOL redraw,
                       BOOL findOnly);
void    deleteKeyframe(NANOTIME time, void* effect, tENVELOPESET* set, BOOL lane, BOOL notify, BOOL redraw);
void    keyframeChanged(LONG index, void* effect, tENVELOPESET* set, BOOL notify, BOOL redraw);
LONG    keyframeCount(void* effect);
void    setKeyframeTime(void* effect, LONG index, NANOTIME time);
// Ties a change sink made by VideoFx_CreateChangeSink to its effect's owner.
void    bindSink(IUnknown* sink, int binding, LONG cookie, void* owner);

}  // namespace videofx

#endif
