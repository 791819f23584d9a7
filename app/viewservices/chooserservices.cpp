// chooserservices.cpp - the plug-in chooser's and the tracks' sends'
// entry points for the libraries below the views, and their answers
// without them: rows of TALUN_PLUGINCHOOSER_SERVICES and
// TALUN_FXSEND_SERVICES (talun/viewservices.h).
#include "viewslots.h"

namespace {
std::atomic<const PLUGINCHOOSERSERVICES*> g_chooser{nullptr};
std::atomic<const FXSENDSERVICES*> g_sends{nullptr};
}  // namespace

const PLUGINCHOOSERSERVICES* PlugInChooser_RegisterServices(const PLUGINCHOOSERSERVICES* table)
{
    return viewservices::exchange(g_chooser, table);
}

const FXSENDSERVICES* FxSends_RegisterServices(const FXSENDSERVICES* table)
{
    return viewservices::exchange(g_sends, table);
}

#define CHOOSER_ENTRY(...) TALUN_SERVICE_ENTRY(viewservices::registered(g_chooser), PLUGINCHOOSERSERVICES, __VA_ARGS__)
TALUN_PLUGINCHOOSER_SERVICES(CHOOSER_ENTRY)
#undef CHOOSER_ENTRY
#define FXSEND_ENTRY(...) TALUN_SERVICE_ENTRY(viewservices::registered(g_sends), FXSENDSERVICES, __VA_ARGS__)
TALUN_FXSEND_SERVICES(FXSEND_ENTRY)
#undef FXSEND_ENTRY
