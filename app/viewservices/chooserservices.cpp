// chooserservices.cpp - the plug-in chooser's entry points for the
// libraries below the views, and their answers without the chooser.
#include "viewslots.h"

namespace {

std::atomic<const PLUGINCHOOSERSERVICES*> g_chooser{nullptr};

HRESULT noDelete(const void*) { return E_NOTIMPL; }
const PLUGINCHOOSERSERVICES kNoChooser = {.DeletePackage = noDelete};

std::atomic<const FXSENDSERVICES*> g_sends{nullptr};
const FXSENDSERVICES kNoSends = {.RemoveFxSend = [](LONG, LONG) {}};

}  // namespace

const PLUGINCHOOSERSERVICES* PlugInChooser_RegisterServices(const PLUGINCHOOSERSERVICES* table)
{
    return talun::views::exchange(g_chooser, table);
}

HRESULT PlugInChooser_DeletePackage(const void* packageRecord)
{
    return talun::views::pick(g_chooser, kNoChooser, &PLUGINCHOOSERSERVICES::DeletePackage)(packageRecord);
}

const FXSENDSERVICES* FxSends_RegisterServices(const FXSENDSERVICES* table)
{
    return talun::views::exchange(g_sends, table);
}

void Tracks_RemoveFxSend(LONG index, LONG count)
{
    talun::views::pick(g_sends, kNoSends, &FXSENDSERVICES::RemoveFxSend)(index, count);
}
