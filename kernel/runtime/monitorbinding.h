// monitorbinding.h - binding of the system's monitor functions (internal).
#pragma once

namespace talunk {

// Looks up the monitor functions in the system's user library and puts the
// single-monitor equivalent in place of each one that is missing.  Done at
// kernel start-up (and on first use before it); the slots are never cleared.
void bindMonitorFunctions();

}  // namespace talunk
