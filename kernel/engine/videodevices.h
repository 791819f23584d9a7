// videodevices.h - the built-in video class's devices (internal): the screen
// outputs, which forward the transport's commands to the host's preview
// player, and the capture devices, which are named but deliver no frames.
//
// THREADS AND LOCKS: none of their own.  The transport drives them and the
// host's window code opens and closes the outputs, both from the thread
// that owns the engine; the player draws on its own thread.
#pragma once
#include <windows.h>
#include "talunk/video.h"

namespace talunk::engine {

// A screen output with its zero-based index (0..2); no reference counted yet.
IVideoOutputDevice* createScreenOutput(DWORD index);
// Whether a screen output made by createScreenOutput is open.
bool screenOutputIsOpen(IVideoOutputDevice* output);
// A capture device with its index and its friendly name; no reference counted yet.
IVideoInputDevice* createCaptureDevice(DWORD index, const char* name);

}  // namespace talunk::engine
