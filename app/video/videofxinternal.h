// videofxinternal.h - the video effect operations behind the video side's
// table of services (talun/viewservices.h names them VideoFx_*).
#ifndef TALUN_VIDEO_VIDEOFXINTERNAL_H
#define TALUN_VIDEO_VIDEOFXINTERNAL_H

#include <string.h>
#include "talun/videofx.h"
#include "talunk.h"

namespace video {

void    destroyChain(HYQLIST list);
// Takes every effect of an event and their keyframe lanes away as one
// undoable action; S_FALSE when it has none.
HRESULT deleteEventEffects(YQTRACKEVENT* event);
HRESULT restoreKeyframeLane(tENVELOPESET* set, void* effect, void* owner, int binding, NANOTIME extent);
LONG    insertKeyframe(NANOTIME time, void* effect, tENVELOPESET* set, BOOL mirror, BOOL notify, BOOL redraw,
                       BOOL findOnly);
void    deleteKeyframe(NANOTIME time, void* effect, tENVELOPESET* set, BOOL lane, BOOL notify, BOOL redraw);
void    keyframeChanged(LONG index, void* effect, tENVELOPESET* set, BOOL notify, BOOL redraw);
LONG    keyframeCount(void* effect);
void    setKeyframeTime(void* effect, LONG index, NANOTIME time);
// Ties a change sink made by VideoFx_CreateChangeSink to its effect's owner.
void    bindSink(IUnknown* sink, int binding, LONG cookie, void* owner);

// The installed plug-ins, for the names of one menu or box.
class InstalledPlugins {
public:
    InstalledPlugins() { YqVideoPlugin_EnumeratePlugins(&list_); }
    ~InstalledPlugins()
    {
        if (list_)
            YqList_Destroy(list_);
    }
    InstalledPlugins(const InstalledPlugins&) = delete;
    InstalledPlugins& operator=(const InstalledPlugins&) = delete;
    // The plug-in's name, or its class id written out when none is installed.
    void nameOf(const CLSID& clsid, char* out, size_t size) const
    {
        for (LONG i = 0; list_ && i < list_->count; ++i) {
            const tYQVIDEOPLUGINENTRY* e =
                reinterpret_cast<const tYQVIDEOPLUGINENTRY*>(list_->storage + (size_t)i * list_->itemSize);
            if (IsEqualGUID(e->clsid, clsid)) {
                const size_t n = strnlen(e->name, sizeof e->name);
                const size_t take = n < size - 1 ? n : size - 1;
                memcpy(out, e->name, take);
                out[take] = 0;
                return;
            }
        }
        wchar_t wide[40] = {};
        StringFromGUID2(clsid, wide, 40);
        WideCharToMultiByte(CP_ACP, 0, wide, -1, out, (int)size, nullptr, nullptr);
        out[size - 1] = 0;
    }

private:
    HYQLIST list_ = nullptr;
};

}  // namespace video

#endif
