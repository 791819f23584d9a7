// chaindialogs.h - what the chain dialogs share (internal).
#pragma once
#include <windows.h>
#include "talunk/plugingraph.h"

namespace talunk::plugins {

// Fills a drop-down with a plug-in's presets, selects and reloads the current one.
void fillPresetList(HWND combo, IYQFilterWrapper* wrapper);

}  // namespace talunk::plugins
