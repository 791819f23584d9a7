// shellframe.cpp - the shell's test program runs the real shell: its table
// of the frame's services and playback's table of the services the document
// calls are registered before any test runs, as start-up does in the program.  The frame's panes and the views that the shell does
// not hold answer as no window would.
#include "frameimpl.h"
#include "talun/viewservices.h"

namespace {
const bool g_registered = (Shell_RegisterFrameServices(), Playback_RegisterOwnServices(), true);
}  // namespace
