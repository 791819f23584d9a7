// previewplayerreach.h - what the tests read of the preview player (defined
// in app/video; nothing in the program calls it)
#pragma once
#include "talun/previewplayer.h"

/* The cue commands waiting in the player's queue. */
LONG    VideoPreviewPlayer_QueuedCues(IYqAXVideoPreview* player);
