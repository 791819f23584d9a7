// fxchainpanereach.h - what the tests ask of the video effect-chain pane
// (defined in app/video; nothing in the program calls them)
#pragma once
#include "talun/fxchainpane.h"

/* The effect whose tab is selected, or null. */
void*   FxChainPane_GetCurrentEffect(HWND pane);

/* Makes a body (or a test's own window; null: none) the pane the chain
 * operations tell of their changes, as attaching a frame's pane does; the
 * one before. */
HWND    VideoFxPane_SetWindow(HWND body);
