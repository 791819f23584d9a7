// videothumbs.cpp - the events' thumbnail cache holders and the store of
// the frames the frame path fetched.
#include <map>
#include <new>
#include "common/lock.h"
#include "talun/engine.h"
#include "talun/framerender.h"
#include "talun/playengine.h"
#include "talun/viewservices.h"
#include "videothumbs.h"

namespace {

// The holders by event.  Its lock is taken before a cache's locks (a store
// runs under it) and never while a cache is destroyed.
struct Holders {
    talun::CriticalSection lock;
    std::map<const YQTRACKEVENT*, tTHUMBHOLDER*> byEvent;
};

Holders& holders()
{
    static Holders h;
    return h;
}

}  // namespace

// Lookup and insertion share one hold of the lock, so two threads asking for the same event cannot
// each make a holder. The pointer is used after the lock is released and is good only until the
// event is forgotten.
tTHUMBHOLDER* VideoThumbs_Holder(YQTRACKEVENT* event, BOOL create)
{
    if (!event)
        return nullptr;
    Holders& h = holders();
    talun::Lock lock(h.lock);
    auto it = h.byEvent.find(event);
    if (it != h.byEvent.end())
        return it->second;
    if (!create)
        return nullptr;
    tTHUMBHOLDER* holder = new (std::nothrow) tTHUMBHOLDER();
    if (!holder)
        return nullptr;
    // The cache is made before the map learns of the holder, so a holder found there has its
    // cache.
    if (FAILED(FrameCache_Create(&holder->cache, 8))) {
        delete holder;
        return nullptr;
    }
    try {
        h.byEvent[event] = holder;
    } catch (...) {
        // A map insertion that throws leaves no entry, so the cache and holder are undone here.
        FrameCache_Destroy(holder->cache, &holder->busy);
        delete holder;
        return nullptr;
    }
    return holder;
}

void VideoThumbs_Forget(YQTRACKEVENT* event)
{
    tTHUMBHOLDER* holder = nullptr;
    {
        Holders& h = holders();
        talun::Lock lock(h.lock);
        auto it = h.byEvent.find(event);
        if (it == h.byEvent.end())
            return;
        // Once the entry is erased no store can find the holder, so it can be destroyed after the
        // lock is released.
        holder = it->second;
        h.byEvent.erase(it);
    }
    FrameCache_Destroy(holder->cache, &holder->busy);
    delete holder;
}

void VideoThumbs_ForgetAll(void)
{
    for (;;) {
        const YQTRACKEVENT* event = nullptr;
        {
            Holders& h = holders();
            talun::Lock lock(h.lock);
            if (h.byEvent.empty())
                return;
            // Only the key leaves the lock, since VideoThumbs_Forget takes it again; an event
            // forgotten meanwhile is simply not found there.
            event = h.byEvent.begin()->first;
        }
        VideoThumbs_Forget(const_cast<YQTRACKEVENT*>(event));
    }
}

void VideoThumbs_Store(YQPROJECT*, YQTRACKEVENT* event, LONGLONG key, const BITMAPINFOHEADER* header,
                       const void* bits, DWORD retryMs)
{
    if (PlayEngine_IsFileRender() || !Prefs_Long(YQPREF_ANIMATEVIDEO, 1) || !Prefs_Long(YQPREF_VIDEORULERSHOW, 1))
        return;
    const BOOL notify = TransportCtl_IsStopped();
    const DWORD start = GetTickCount();
    for (;;) {
        HRESULT hr;
        {
            // Under the holders' lock, so that the holder outlives the store.
            Holders& h = holders();
            talun::Lock lock(h.lock);
            auto it = h.byEvent.find(event);
            if (it == h.byEvent.end())
                return;
            hr = FrameCache_StoreFrame(it->second->cache, &it->second->busy, key, header, bits, nullptr, notify);
        }
        // Only a result of 1 is retried; success and failure both end the loop. The unsigned
        // difference survives the tick count's wrap: from 0xFFFFFFF0 to 0x0000000A is 26 ms. With
        // retryMs 0 there is one attempt.
        if (hr != 1 || GetTickCount() - start >= retryMs)
            return;
        // Sleeping without the lock lets the event be forgotten between attempts, hence the fresh
        // lookup each time.
        Sleep(10);
    }
}
