// videofxmenu.cpp - the menu of an effect chain: one item per effect, named
// as the installed plug-ins name its class, its command the first id plus
// the effect's cookie; effects without automation are greyed.
#include <string.h>
#include "talun/videofx.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "videofxinternal.h"

namespace {

const UINT IDS_NO_AUTOMATION = 22029;  // " (No Automation Interface) "
const int kNameChars = 259;

}  // namespace

void VideoFx_AppendEffectsToMenu(HMENU menu, HYQLIST chain, UINT firstId, UINT lastId)
{
    if (!menu || !chain || chain->count < 1)
        return;
    video::InstalledPlugins installed;
    char suffix[64] = {};
    if (HYQLANG lang = App_GetLanguage())
        YqLoadString(lang, IDS_NO_AUTOMATION, suffix, sizeof suffix);
    for (LONG i = 0; i < chain->count; ++i) {
        const tYQVIDEOFILTERCACHE* fx = reinterpret_cast<tYQVIDEOFILTERCACHE**>(chain->storage)[i];
        if (!fx || fx->cookie < 0)
            continue;
        const UINT id = firstId + (UINT)fx->cookie;
        if (id < firstId || id > lastId)
            continue;
        char text[kNameChars + 1 + sizeof suffix] = {};
        installed.nameOf(fx->clsid, text, kNameChars + 1);
        UINT flags = MF_STRING;
        if (!fx->blend) {
            strncat(text, suffix, sizeof text - strlen(text) - 1);
            flags |= MF_GRAYED;
        }
        AppendMenuA(menu, flags, id, text);
    }
}
