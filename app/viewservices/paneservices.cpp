// paneservices.cpp - the entry points of the frame's pane framework as the
// views reach it, and what they answer while no shell registered its table:
// rows of TALUN_PANE_SERVICES (talun/viewservices.h).
#include "viewslots.h"

namespace {
std::atomic<const PANESERVICES*> g_panes{nullptr};
}  // namespace

const PANESERVICES* Panes_RegisterServices(const PANESERVICES* table) { return viewservices::exchange(g_panes, table); }

#define PANE_ENTRY(...) TALUN_SERVICE_ENTRY(viewservices::registered(g_panes), PANESERVICES, __VA_ARGS__)
TALUN_PANE_SERVICES(PANE_ENTRY)
#undef PANE_ENTRY
