// plugincatalog.cpp - the program's lists of installed plug-ins: the audio
// effects of the plug-in host's list, built when the main frame is made,
// and the video effects, built only by a rescan.  Both are asked for names
// by class id.  UI thread only (talun/plugintree.h).
#include "talun/plugintree.h"
#include "talunk/videoplugin.h"
#include "talun/pluginchooser.h"
#include <string.h>

namespace {

constexpr char kMaker[] = "Halvorn Ostrel";

tPLUGINNODE* g_audio = nullptr;
LONG g_audioCount = 0;
HYQLIST g_video = nullptr;
tPLUGINNODE* g_testAudio = nullptr;
bool g_testAudioSet = false;

bool g_audioBuilt = false;

void buildAudio();

// The audio list is read from the plug-in host when it is first asked for,
// so that start-up does not wait for the host's enumeration.
tPLUGINNODE* audioList()
{
    if (g_testAudioSet)
        return g_testAudio;
    if (!g_audioBuilt)
        buildAudio();
    return g_audio;
}

void copyName(LPSTR destination, LPCSTR name, int capacity)
{
    lstrcpynA(destination, name, capacity);
}

void buildAudio()
{
    int n = 0;
    g_audio = YqPlugIn_CreateList(&n, YQPLUGIN_DIRECTX);
    g_audioCount = n;
    g_audioBuilt = true;
}

void freeAudio()
{
    if (g_audio)
        YqPlugIn_FreeList(g_audio);
    g_audio = nullptr;
    g_audioCount = 0;
    g_audioBuilt = false;
}

void freeVideo()
{
    if (g_video)
        YqList_Destroy(g_video);
    g_video = nullptr;
}

const tYQVIDEOPLUGINENTRY* findVideo(REFCLSID clsid)
{
    if (!g_video)
        return nullptr;
    for (LONG i = 0; i < g_video->count; ++i) {
        const BYTE* slot = g_video->storage + (size_t)i * g_video->itemSize;
        // Fixed-size items are stored inline; pointer lists hold pointers.
        const tYQVIDEOPLUGINENTRY* e =
            (g_video->options & YQLIST_OPT_FIXEDSIZE) ? reinterpret_cast<const tYQVIDEOPLUGINENTRY*>(slot)
                                                      : *reinterpret_cast<tYQVIDEOPLUGINENTRY* const*>(slot);
        if (e && IsEqualGUID(e->clsid, clsid))
            return e;
    }
    return nullptr;
}

const tPLUGINNODE* findAudioEffect(REFCLSID clsid)
{
    for (const tPLUGINNODE* n = audioList(); n; n = n->next)
        if (n->kind == 4 && IsEqualGUID(n->clsid, clsid))
            return n;
    return nullptr;
}

}  // namespace

int PlugInCatalog_Create(void)
{
    return 1;
}

int PlugInCatalog_Free(void)
{
    freeVideo();
    freeAudio();
    return 1;
}

int PlugInCatalog_Rescan(void)
{
    freeVideo();
    freeAudio();
    HYQLIST video = nullptr;
    YqVideoPlugin_EnumeratePlugins(&video);
    g_video = video;
    buildAudio();
    PlugInChooser_RefreshAfterRescan();
    return 1;
}

int PlugInCatalog_GetVideoPluginName(LPSTR destination, REFCLSID clsid, int capacity)
{
    if (!destination || capacity <= 0)
        return 0;
    const tYQVIDEOPLUGINENTRY* e = findVideo(clsid);
    if (!e)
        return 0;
    copyName(destination, e->name, capacity);
    return 1;
}

int PlugInCatalog_GetAudioPluginName(LPSTR destination, REFCLSID clsid, int capacity)
{
    if (!destination || capacity <= 0 || !audioList())
        return 0;
    const tPLUGINNODE* n = YqPlugIn_FindNode(audioList(), &clsid);
    if (!n)
        return 0;
    copyName(destination, n->name, capacity);
    return 1;
}

int PlugInCatalog_MakeDisplayName(LPCSTR source, LPSTR destination, int capacity)
{
    if (!destination || capacity <= 0)
        return 0;
    destination[0] = 0;
    if (!source)
        return 0;
    int changed = 0;
    const size_t makerLength = sizeof(kMaker) - 1;
    const size_t length = strlen(source);
    if (length > makerLength && memcmp(source, kMaker, makerLength) == 0) {
        source += makerLength;
        while (*source == ' ')
            ++source;
        changed = 1;
    }
    const size_t rest = strlen(source);
    if (rest < (size_t)capacity) {
        memcpy(destination, source, rest + 1);
        return changed;
    }
    if (capacity < 4) {
        // No room for the ellipsis: as much of the name as fits.
        lstrcpynA(destination, source, capacity);
        return 1;
    }
    const size_t keep = (size_t)capacity - 4;
    memcpy(destination, source, keep);
    memcpy(destination + keep, "...", 4);
    return 1;
}

void* PlugInCatalog_FindInstalled(REFCLSID clsid, BOOL video)
{
    if (video)
        return const_cast<tYQVIDEOPLUGINENTRY*>(findVideo(clsid));
    return const_cast<tPLUGINNODE*>(findAudioEffect(clsid));
}

tPLUGINNODE* PlugInCatalog_GetAudioList(void)
{
    return audioList();
}

void PlugInCatalog_SetAudioListForTest(tPLUGINNODE* list)
{
    g_testAudio = list;
    g_testAudioSet = list != nullptr;
}
