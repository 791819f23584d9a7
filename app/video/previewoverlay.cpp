// previewoverlay.cpp - the Video Preview's guide overlays and channel
// views: the state behind the commands and the player calls they make.
// UI thread.
#include "talun/previewoverlay.h"

#include <string.h>

namespace {

struct TitleSafeBlock {
    double action, title;  // the margins as parts of the frame
    LONG columns, rows;
    float colour[8];
};
// The block travels as raw bytes with its size, so padding or a changed member would alter what
// the player reads.
static_assert(sizeof(TitleSafeBlock) == 56, "title safe block is 56 bytes");

struct GridBlock {
    LONG columns, rows, width, height;
    float colour[4];
};
static_assert(sizeof(GridBlock) == 32, "grid block is 32 bytes");

template <typename T> void fill(tPREVIEWOVERLAYCALL* call, DWORD kind, const T& block)
{
    static_assert(sizeof(T) <= sizeof(call->data), "block fits");
    call->kind = kind;
    call->on = TRUE;
    call->size = sizeof(T);
    memcpy(call->data, &block, sizeof(T));
}

// The zeroed size tells the pane's command() to pass a null block to SetOverlay.
void off(tPREVIEWOVERLAYCALL* call, DWORD kind)
{
    memset(call, 0, sizeof(*call));
    call->kind = kind;
}

// Flips one guide and returns how many calls it wrote. The grid command with title safe on writes
// two, title safe off and then grid on; turning off the active guide writes one.
int guide(tPREVIEWGUIDES* s, bool grid, tPREVIEWOVERLAYCALL* calls)
{
    BOOL& self = grid ? s->grid : s->titleSafe;
    BOOL& other = grid ? s->titleSafe : s->grid;
    const DWORD kind = grid ? PREVIEW_OVERLAY_GRID : PREVIEW_OVERLAY_TITLESAFE;
    int n = 0;
    if (self) {
        self = FALSE;
        s->shown = PREVIEW_GUIDE_NONE;
        off(&calls[n++], kind);
        return n;
    }
    // One guide at a time: the other one goes first.
    if (other) {
        other = FALSE;
        off(&calls[n++], grid ? PREVIEW_OVERLAY_TITLESAFE : PREVIEW_OVERLAY_GRID);
    }
    self = TRUE;
    s->shown = grid ? PREVIEW_GUIDE_GRID : PREVIEW_GUIDE_TITLESAFE;
    if (grid)
        fill(&calls[n++], kind, GridBlock{2, 2, 10, 10, {1.0f, 1.0f, 1.0f, 1.0f}});
    else
        fill(&calls[n++], kind,
             TitleSafeBlock{0.2, 0.1, 2, 2, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}});
    return n;
}

int channel(tPREVIEWGUIDES* s, int index, BOOL shift, tPREVIEWOVERLAYCALL* calls)
{
    BOOL* flags[4] = {&s->red, &s->green, &s->blue, &s->alpha};
    // Relies on the four overlay kinds being consecutive and in the order of the flags array
    // above.
    const DWORD kind = PREVIEW_OVERLAY_RED + (DWORD)index;
    if (*flags[index]) {
        *flags[index] = FALSE;
        off(&calls[0], kind);
        return 1;
    }
    for (BOOL* f : flags)
        *f = FALSE;
    *flags[index] = TRUE;
    // The block is a single LONG: 0 with Shift held, 1 without.
    fill(&calls[0], kind, (LONG)(shift ? 0 : 1));
    return 1;
}

}  // namespace

// Changes the state and fills calls, but touches no player: the caller has to carry out the
// returned number of calls in order. An id that is no guide or channel command returns 0 and
// leaves the state alone, so command() can send its leftover ids here.
int PreviewGuides_Command(tPREVIEWGUIDES* state, UINT id, BOOL shift,
                          tPREVIEWOVERLAYCALL calls[PREVIEW_OVERLAY_MAXCALLS])
{
    if (!state || !calls)
        return 0;
    if (id == PREVIEW_CMD_GRID || id == PREVIEW_CMD_TITLESAFE)
        return guide(state, id == PREVIEW_CMD_GRID, calls);
    if (id >= PREVIEW_CMD_RED && id <= PREVIEW_CMD_ALPHA)
        return channel(state, (int)(id - PREVIEW_CMD_RED), shift, calls);
    return 0;
}
