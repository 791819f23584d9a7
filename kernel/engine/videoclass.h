// videoclass.h - the built-in video class (internal): three screen outputs
// and the video capture devices the system lists.
#pragma once
#include "talunk/video.h"

namespace talunk::engine {

// The built-in class, filled, with no reference counted yet; null without memory.
IVideoClass* createBuiltInVideoClass();

}  // namespace talunk::engine
