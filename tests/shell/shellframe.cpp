// shellframe.cpp - the shell's test program runs the real shell: its table
// of the frame's services and playback's table of the services the document
// calls are registered before any test runs, as start-up does in the program.  The frame's panes and the views that the shell does
// not hold answer as no window would.
#include "frameimpl.h"
#include "talun/viewservices.h"
#include "quietstart.h"

namespace {
const bool g_registered = (Shell_RegisterFrameServices(), Playback_RegisterOwnServices(), true);
// The program each suite starts shows no tip of the day and no splash,
// unless the suite asks for them.
const bool g_quiet = quietstart::quiet();
}  // namespace
