// videofxmenu.cpp - the menu of an effect chain: one item per effect, named
// as the installed plug-ins name its class, its command the first id plus
// the effect's cookie; effects without automation are greyed.
#include <string.h>
#include "talun/videofx.h"
#include "talun/viewservices.h"
#include "talunk.h"

namespace {

const UINT IDS_NO_AUTOMATION = 22029;  // " (No Automation Interface) "
const int kNameChars = 259;

// The installed plug-ins, for the names of one menu.
class Installed {
public:
    Installed() { YqVideoPlugin_EnumeratePlugins(&list_); }
    ~Installed()
    {
        if (list_)
            YqList_Destroy(list_);
    }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
    // The plug-in's name, or its class id written out when none is installed.
    void nameOf(const CLSID& clsid, char* out, size_t size) const
    {
        for (LONG i = 0; list_ && i < list_->count; ++i) {
            const tYQVIDEOPLUGINENTRY* e =
                reinterpret_cast<const tYQVIDEOPLUGINENTRY*>(list_->storage + (size_t)i * list_->itemSize);
            if (IsEqualGUID(e->clsid, clsid)) {
                const size_t n = strnlen(e->name, sizeof e->name);
                const size_t take = n < size - 1 ? n : size - 1;
                memcpy(out, e->name, take);
                out[take] = 0;
                return;
            }
        }
        wchar_t wide[40] = {};
        StringFromGUID2(clsid, wide, 40);
        WideCharToMultiByte(CP_ACP, 0, wide, -1, out, (int)size, nullptr, nullptr);
        out[size - 1] = 0;
    }

private:
    HYQLIST list_ = nullptr;
};

}  // namespace

void VideoFx_AppendEffectsToMenu(HMENU menu, HYQLIST chain, UINT firstId, UINT lastId)
{
    if (!menu || !chain || chain->count < 1)
        return;
    Installed installed;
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
