// shellframe.cpp - the shell's test program runs the real shell: its table
// of the frame's services is registered before any test runs, as start-up
// does in the program.  The frame's panes and the views that the shell does
// not hold answer as no window would.
#include "frameimpl.h"

namespace {
const bool g_registered = (Shell_RegisterFrameServices(), true);
}  // namespace
