// pluginsstateadapter.cpp - the plug-in tree's saved views in the
// campaign: the explorer's 912-byte state record and the 4-byte id of the
// folder shown, as settings "PExploreState000" to "PExploreState003" of the
// plug-in tree's settings hold them (PlugInTreeView_ReadState).  A damaged
// value gives a record without pointers or start path, the tree shown, a
// width inside its range; the undamaged one gives its own width and folder.
#include <string.h>
#include "campaign.h"
#include "talun/plugintreeview.h"

namespace mutation {
namespace {

constexpr LONG kFolder = 4105;

std::vector<Sample> samples()
{
    EXPLORERSTATE s{};
    s.flags = EXPSF_TREE | EXPSF_KNOWNONLY;
    s.treeWidth = 210;
    s.regionSplit = 90;
    s.previewDelay = 1000;
    strcpy(s.startPath, "Plug-Ins\\Audio\\FX");
    Sample sample;
    sample.name = "plug-ins view";
    sample.bytes.resize(EXPSTATE_BYTES + 4);
    Explorer_StateToBytes(&s, sample.bytes.data());
    memcpy(sample.bytes.data() + EXPSTATE_BYTES, &kFolder, 4);
    const struct {
        size_t at;
        const char* name;
    } fields[] = {{0, "flags"}, {4, "storage"}, {12, "tree width"}, {16, "region split"}, {380, "start path"},
                  {900, "filter value"}, {908, "patterns"}, {EXPSTATE_BYTES, "folder id"}};
    for (const auto& f : fields)
        sample.fields.push_back({f.at, 4, f.name});
    sample.boundaries.push_back(EXPSTATE_BYTES);
    sample.boundaries.push_back(EXPSTATE_BYTES + 4);
    return {sample};
}

void read(Mutant& m)
{
    const std::vector<uint8_t>& bytes = m.bytes();
    EXPLORERSTATE* s = reinterpret_cast<EXPLORERSTATE*>(m.buffer(sizeof(EXPLORERSTATE)));
    LONG folder = -1;
    const BOOL taken = PlugInTreeView_ReadState(bytes.data(), (DWORD)bytes.size(), s, &folder);
    if (s->storage || s->filter || s->filterValue || s->patterns)
        m.fail("a pointer came from the setting");
    if (s->startPath[0])
        m.fail("a start path came from the setting");
    if (!(s->flags & EXPSF_TREE) || (s->flags & ~0x7u))
        m.fail("flags 0x%lX", (unsigned long)s->flags);
    if (s->treeWidth <= 0 || s->treeWidth > 32767)
        m.fail("tree width %d", s->treeWidth);
    if (!taken && folder != 0)
        m.fail("a refused value gave folder %ld", (long)folder);
    if (m.pristine() && (!taken || s->treeWidth != 210 || folder != kFolder))
        m.fail("the undamaged value did not load");
}

}  // namespace

extern const Adapter pluginsStateAdapter = {".bin", samples, read, nullptr, nullptr};

}  // namespace mutation
