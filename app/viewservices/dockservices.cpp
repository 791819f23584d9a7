// dockservices.cpp - the entry points through which the pane record reaches
// the frame's docker and band layout, and what they answer while no shell
// registered its table: rows of TALUN_DOCK_SERVICES (talun/viewservices.h).
#include "viewslots.h"

namespace {
std::atomic<const DOCKSERVICES*> g_dock{nullptr};
}  // namespace

const DOCKSERVICES* Dock_RegisterServices(const DOCKSERVICES* table) { return viewservices::exchange(g_dock, table); }

#define DOCK_ENTRY(...) TALUN_SERVICE_ENTRY(viewservices::registered(g_dock), DOCKSERVICES, __VA_ARGS__)
TALUN_DOCK_SERVICES(DOCK_ENTRY)
#undef DOCK_ENTRY
