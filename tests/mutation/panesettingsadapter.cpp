// panesettingsadapter.cpp - the standard panes' placement table (setting
// 101, seven 64-byte entries) in the campaign: a damaged table read from a
// scratch store gives either sound entries or the layout of a first start.
#include <string.h>
#include "storeimage.h"
#include "talun/docpane.h"
#include "talun/prefs.h"

#include "../shell/panesreach.h"
namespace mutation {
namespace {

constexpr LONG kFrameWidth = 900;
constexpr LONG kDockerHeight = 310;

// A table as a run leaves it: the Explorer and the Trimmer stacked in the
// first slot (the Trimmer in front), the Mixer in a second slot, Plug-Ins
// floating.
std::vector<uint8_t> table()
{
    tDOCPANESAVED e[DPID_STANDARDCOUNT] = {};
    auto entry = [&](LONG id, DWORD dock, DWORD position, RECT r) {
        e[id].idCommand = (DWORD)(TALUN_CMD_VIEWTRACKS + id);
        e[id].fdwDock = dock;
        e[id].dwPosition = position;
        e[id].cxFloat = 400;
        e[id].cyFloat = 300;
        e[id].placement.length = sizeof(WINDOWPLACEMENT);
        e[id].placement.showCmd = SW_SHOWNORMAL;
        e[id].placement.rcNormalPosition = r;
    };
    entry(DPID_EXPLORER, 3, DPP_MAKE(0x1D, 0, 1, 0), RECT{0, 0, 686, 304});
    entry(DPID_TRIMMER, 0x303, DPP_MAKE(0x3D, 0, 0, 0), RECT{0, 0, 686, 304});
    entry(DPID_MIXER, 0x80303, DPP_MAKE(0x2D, 1, 0, 692), RECT{692, 0, 886, 304});
    entry(DPID_PLUGINS, 1, DPP_MAKE(0x0C, 0, 0, 0), RECT{300, 200, 660, 460});
    std::vector<uint8_t> bytes(sizeof(e));
    memcpy(bytes.data(), e, sizeof(e));
    return bytes;
}

std::vector<Sample> samples()
{
    Sample s = storeSample("pane placements", {{YQMETRIC_BINARY, YQSET_PANEPLACEMENT, REG_BINARY, table()}});
    for (size_t id = 0; id < DPID_STANDARDCOUNT; ++id) {
        const size_t at = 16 + 64 * id;
        s.fields.push_back({at, 4, "command"});
        s.fields.push_back({at + 4, 4, "dock flags"});
        s.fields.push_back({at + 8, 4, "position word"});
        s.fields.push_back({at + 12, 4, "floating width"});
        s.fields.push_back({at + 20, 4, "placement length"});
        s.fields.push_back({at + 28, 4, "show command"});
        s.fields.push_back({at + 48, 4, "left"});
        s.fields.push_back({at + 56, 4, "right"});
        s.boundaries.push_back(at + 64);
    }
    return {s};
}

void read(Mutant& m)
{
    clearScratch();
    applyStoreImage(m.bytes());
    HYQMETRIC saved = Settings_GetStore();
    Settings_SetStore(scratchStore());
    const BOOL taken = DocPane_ReadSavedPanes(kFrameWidth, kDockerHeight);
    Settings_SetStore(saved);
    if (m.pristine() && !taken)
        m.fail("the undamaged table was refused");
    const tDOCPANESAVED* e = DocPane_GetSavedEntries();
    for (LONG id = 0; id < DPID_STANDARDCOUNT; ++id) {
        const tDOCPANESAVED& s = e[id];
        if (s.idCommand != 0 && s.idCommand != (DWORD)(TALUN_CMD_VIEWTRACKS + id))
            m.fail("entry %ld reopens with command %lu", (long)id, (unsigned long)s.idCommand);
        if (s.placement.length != 0 && s.placement.length != sizeof(WINDOWPLACEMENT))
            m.fail("entry %ld has a placement of length %lu", (long)id, (unsigned long)s.placement.length);
        if (s.idCommand && !s.placement.length)
            m.fail("entry %ld reopens without a placement", (long)id);
        // A placement of length 0 is never applied: its rectangle is not looked at.
        const RECT& r = s.placement.rcNormalPosition;
        if (s.placement.length && (r.right < r.left || r.bottom < r.top || r.left < -0x7FFF || r.right > 0x7FFF))
            m.fail("entry %ld has the rectangle %ld,%ld,%ld,%ld", (long)id, r.left, r.top, r.right, r.bottom);
    }
    if (!taken) {
        // The layout of a first start.
        const DWORD open[DPID_STANDARDCOUNT] = {0, 40411, 40412, 40413, 0, 0, 0};
        for (LONG id = 0; id < DPID_STANDARDCOUNT; ++id)
            if (e[id].idCommand != open[id])
                m.fail("a refused table left entry %ld with command %lu", (long)id, (unsigned long)e[id].idCommand);
    }
    clearScratch();
}

}  // namespace

extern const Adapter paneSettingsAdapter = {".store", samples, read, nullptr, nullptr};

}  // namespace mutation
