// videointernal.h - what the files of the video subsystem share.
//
// Threads (app/threads.md lists them with the rest of the program):
// - UI: starts and stops the frame cache worker, creates, configures and
//   destroys frame caches, submits wanted lists; changes pan/crop records
//   under the document's exclusive lock.
// - frame cache worker (framecache.cpp, started by Video_Start): renders
//   missing pictures through each cache's render callback, one request per
//   cache per pass; it holds the cache registry's lock for a whole pass.
// - the threads that call the frame callbacks (the preview's drawing
//   thread, the engine's device thread, the render job's stream read): they
//   take the document lock shared for the whole call and store frames into
//   the events' thumbnail caches through their busy words.
//
// Locks, in their one order (1a in the map: after the document lock and
// before the media pool's reader lock, which a frame read may take):
//   -. the thumbnail holders' lock (videothumbs.cpp; a store runs under it);
//   a. the cache registry's lock (held across a service pass, so across the
//      render callbacks: a render callback may only try the document lock,
//      since the UI thread may hold it exclusive while it waits for the
//      registry);
//   b. a cache's wanted-list lock;
//   c. a cache's slot-list lock (guards every slot field);
//   d. a cache's request-queue lock;
//   e. the worker's command lock (a leaf).
// The effect apply lock (framefx.cpp) is a leaf of its own: held only
// around one plug-in run, never while a frame is read.  So is the lock of
// the pan/crop records' guide table (motionguides.cpp).
// The busy word beside a cache is no lock: a store and a destruction
// exclude each other through it without waiting while holding anything.
#ifndef TALUN_VIDEO_VIDEOINTERNAL_H
#define TALUN_VIDEO_VIDEOINTERNAL_H

#include "talun/records.h"

// ORs the pending-refresh bit of changed keyframes into the document and
// marks it modified (such edits are not undo steps, but must be saved).
void VideoMotion_Changed(YQPROJECT* doc);

// The bits of a packed DIB: behind its header, masks and colour table.
void* Video_DibBits(const BITMAPINFOHEADER* dib);

// Draws a packed DIB (its pixels at bits) scaled over dest with a DrawDib
// handle that has palette (null: none) as its palette.  FALSE when DrawDib
// refuses the picture (a top-down DIB under Wine): GDI stretches it then.
BOOL Video_DrawDib(HANDLE drawDib, HDC dc, const RECT& dest, const BITMAPINFOHEADER* dib, const void* bits,
                   HPALETTE palette);

// The palette messages that the video windows pass to the program's
// palette handling (Frame_HandlePaletteMessage) with their own window.
inline bool Video_IsPaletteMessage(UINT message)
{
    return message == WM_QUERYNEWPALETTE || message == WM_PALETTEISCHANGING || message == WM_PALETTECHANGED;
}

// Where an event's picture of the source's size (or of the source
// rectangle's) goes in the output frame when it is placed: centred, by
// pixel aspect, bars or crop and zoom, in 1/16384 pixels when the copy
// flags ask for sub-pixels.  False when the event is not placed (the
// picture fills the frame).
bool VideoRender_PlacementRect(const YQTRACKEVENT* event, const BITMAPINFOHEADER* dst, const YQVIDEOEXTENSION* out,
                               const BITMAPINFOHEADER* src, const RECT* srcRect, const YQVIDEOEXTENSION* media,
                               DWORD copyFlags, RECT* placed);

#endif
