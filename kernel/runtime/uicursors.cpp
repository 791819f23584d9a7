// uicursors.cpp - the kernel's cursors and icons by number.
//
// Kernel cursors and icons come from the kernel's language resources (or
// its own module without a language), system ones from the system; each is
// loaded on first request and cached.  A failed load caches nothing, so the
// next request tries again.
#include "talunk.h"
#include "kernelstate.h"
#include "uiobjects.h"

namespace {

struct CursorSpec {
    int id;
    int resource;
};

// Ids 101 to 115 equal their resource numbers, later ones differ: id 116 is resource 170. Cache
// slots follow the row index, so a row may be added anywhere.
const CursorSpec kKernelCursors[] = {
    {101, 101}, {103, 103}, {105, 105}, {106, 106}, {107, 107}, {108, 108}, {109, 109}, {110, 110},
    {111, 111}, {112, 112}, {113, 113}, {114, 114}, {115, 115}, {116, 170}, {117, 171}, {118, 172},
    {119, 173}, {150, 116}, {151, 117}, {152, 118}, {153, 159}, {154, 160}, {175, 119}, {176, 120},
    {177, 121}, {178, 122}, {179, 308}, {180, 309}, {200, 123}, {201, 124}, {202, 125}, {203, 127},
    {204, 126}, {205, 128}, {206, 129}, {207, 130}, {208, 131}, {209, 132}, {210, 133}, {211, 134},
    {212, 135}, {213, 136}, {214, 137}, {215, 138}, {216, 139}, {217, 140}, {218, 141}, {219, 142},
    {220, 143}, {221, 144}, {222, 145}, {223, 146}, {224, 147}, {225, 148}, {230, 310}, {231, 311},
    {232, 375}, {233, 404}, {234, 376},
};
constexpr int kKernelCursorCount = sizeof(kKernelCursors) / sizeof(kKernelCursors[0]);

// These ids are the system's own resource numbers, so YqGetUICursor hands the id straight to
// LoadCursorA.
const int kSystemCursors[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641,
                              32642, 32643, 32644, 32645, 32648, 32650, 32651};
constexpr int kSystemCursorCount = sizeof(kSystemCursors) / sizeof(kSystemCursors[0]);

constexpr int kKernelIcons[2] = {153, 154};  // ids 100 and 101
constexpr int kFirstSystemIcon = 32512;
constexpr int kSystemIconCount = 6;

// Null marks a slot not loaded yet; static storage starts out that way. Kernel handles are owned
// here and destroyed at shutdown, system ones are shared and merely remembered.
struct CursorCache {
    HCURSOR kernelCursors[kKernelCursorCount];
    HCURSOR systemCursors[kSystemCursorCount];
    HICON kernelIcons[2];
    HICON systemIcons[kSystemIconCount];
};

CursorCache g_cursors;

HYQLANG kernelLanguage()
{
    return talunk::kernelState().language;
}

int cursorIndex(const int* ids, int count, int id)
{
    for (int i = 0; i < count; ++i) {
        if (ids[i] == id)
            return i;
    }
    return -1;
}

}  // namespace

namespace talunk {

void uiCursorsAndIconsDestroy()
{
    // The arrow goes up first, since a cursor that is still in use must not be destroyed.
    SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
    // System slots are left out: LoadCursorA and LoadIconA with a null instance return shared
    // objects, which are not to be destroyed. Clearing each slot lets a later request load again
    // instead of getting a dead handle.
    for (HCURSOR& c : g_cursors.kernelCursors) {
        if (c)
            DestroyCursor(c);
        c = nullptr;
    }
    for (HICON& i : g_cursors.kernelIcons) {
        if (i)
            DestroyIcon(i);
        i = nullptr;
    }
}

}  // namespace talunk

// Looks through the kernel table first, then the system list, and ends at the arrow, so an unknown
// id still gets a cursor.
YQEXPORT HCURSOR YQAPI YqGetUICursor(int id)
{
    for (int i = 0; i < kKernelCursorCount; ++i) {
        if (kKernelCursors[i].id != id)
            continue;
        if (!g_cursors.kernelCursors[i])
            g_cursors.kernelCursors[i] = YqLoadCursor(kernelLanguage(), MAKEINTRESOURCEA(kKernelCursors[i].resource));
        if (g_cursors.kernelCursors[i])
            return g_cursors.kernelCursors[i];
        // The id matched but its load failed. No kernel id is in the system list, so this request
        // ends at the arrow.
        break;
    }
    int s = cursorIndex(kSystemCursors, kSystemCursorCount, id);
    if (s >= 0) {
        if (!g_cursors.systemCursors[s])
            g_cursors.systemCursors[s] = LoadCursorA(nullptr, MAKEINTRESOURCEA(id));
        if (g_cursors.systemCursors[s])
            return g_cursors.systemCursors[s];
    }
    return LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
}

YQEXPORT HICON YQAPI YqGetUIIcon(int id)
{
    if (id == 100 || id == 101) {
        // A reference, so the assignment below fills the cache itself; id 100 uses slot 0 and id
        // 101 slot 1.
        HICON& slot = g_cursors.kernelIcons[id - 100];
        if (!slot) {
            // At the picture's own size: 32 x 32 for 100, 16 x 16 for 101.
            HYQLANG lang = kernelLanguage();
            LPCSTR name = MAKEINTRESOURCEA(kKernelIcons[id - 100]);
            slot = lang ? (HICON)YqLoadImage(lang, name, IMAGE_ICON, 0, 0, 0)
                        : (HICON)LoadImageA(talunk::kernelState().instance, name, IMAGE_ICON, 0, 0, 0);
        }
        if (slot)
            return slot;
    } else if (id >= kFirstSystemIcon && id < kFirstSystemIcon + kSystemIconCount) {
        // Accepted ids are 32512 to 32517, giving slots 0 to 5.
        HICON& slot = g_cursors.systemIcons[id - kFirstSystemIcon];
        if (!slot)
            slot = LoadIconA(nullptr, MAKEINTRESOURCEA(id));
        if (slot)
            return slot;
    }
    // Reached for ids outside both ranges and for failed loads; the application icon is not stored
    // in the slot.
    return LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION);
}
