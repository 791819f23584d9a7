// shortcutmenu.cpp - key names, the key texts of the main menu's items and
// the rebuild of the program's key tables.  UI thread only.
#include <stdio.h>
#include <string.h>
#include "talun/viewservices.h"
#include "talun/prefs.h"
#include "talun/shortcuts.h"

namespace {

// Turns key codes into readable names and writes them behind the texts of menu items. Keys_Apply
// drives the work: it can reset the key tables, load the stored changes over them, and then
// refresh the main menu and build the accelerators of each context. Keys_UpdateMenuTexts takes the
// first key of each table entry and has Keys_KeyName spell it, using language strings for
// modifiers and named keys.
struct KeyText {
    BYTE key;
    UINT text;
};
// Virtual-key codes with the ids of their language strings. Codes 12 and 101 share a text because
// the keypad's 5 reports 12 while Num Lock is off.
const KeyText kNamedKeys[] = {
    {8, 20247},   {9, 20248},   {12, 20235},  {101, 20235}, {13, 20249},  {20, 20229},  {27, 20250},
    {32, 20251},  {33, 20252},  {34, 20253},  {35, 20254},  {36, 20255},  {37, 20256},  {38, 20257},
    {39, 20258},  {40, 20259},  {45, 20260},  {46, 20261},  {96, 20230},  {97, 20231},  {98, 20232},
    {99, 20233},  {100, 20234}, {102, 20236}, {103, 20237}, {104, 20238}, {105, 20239}, {106, 20240},
    {107, 20241}, {109, 20242}, {110, 20243}, {111, 20244}, {144, 20245}, {145, 20246},
};

struct KeyChar {
    BYTE key;
    const char* text;
};
const KeyChar kPunctuation[] = {
    {186, ";"}, {187, "="}, {188, ","}, {189, "-"}, {190, "."}, {191, "/"},
    {192, "`"}, {219, "["}, {220, "\\"}, {221, "]"}, {222, "'"},
};

// Cuts the part to the room left and does nothing once the buffer is full; text must already be
// terminated.
void append(LPSTR text, int size, const char* part)
{
    const int used = (int)strlen(text);
    if (used < size - 1)
        lstrcpynA(text + used, part, size - used);
}

void appendString(LPSTR text, int size, UINT id)
{
    char part[64] = "";
    YqLoadString(App_GetLanguage(), id, part, sizeof(part));
    append(text, size, part);
}

}  // namespace

// Writes the modifiers first, in the order Control, Shift, Alt, then the key. Key 0 gets the text
// for unknown keys, so callers check for an empty key first.
int Keys_KeyName(BYTE flags, BYTE key, LPSTR text, int size)
{
    if (!text || size <= 0)
        return 0;
    text[0] = 0;
    if (flags & YQKEY_CONTROL)
        appendString(text, size, 20226);
    if (flags & YQKEY_SHIFT)
        appendString(text, size, 20227);
    if (flags & YQKEY_ALT)
        appendString(text, size, 20228);
    char part[16] = "";
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        part[0] = (char)key;
    } else if (key >= VK_F1 && key <= VK_F24) {
        // VK_F1 is 112, so VK_F8, 119, gives "F8".
        snprintf(part, sizeof(part), "F%u", (unsigned)(key - 111));
    } else {
        for (const KeyChar& k : kPunctuation)
            if (k.key == key)
                lstrcpynA(part, k.text, sizeof(part));
        if (!part[0]) {
            UINT id = 20262;  // "Unknown!"
            for (const KeyText& k : kNamedKeys)
                if (k.key == key)
                    id = k.text;
            appendString(text, size, id);
            return (int)strlen(text);
        }
    }
    append(text, size, part);
    return (int)strlen(text);
}

void Keys_UpdateMenuTexts(HMENU menu, int context)
{
    const YQKEYCONTEXT* c = Keys_GetContext(context);
    if (!menu || !c)
        return;
    for (int i = 0; i < YQKEY_MAXENTRIES && c->table[i].command; ++i) {
        const YQKEYENTRY& e = c->table[i];
        // Items whose first key is reserved or has no accelerator keep the text they have.
        if (e.keys[0].flags & (YQKEY_RESERVED | YQKEY_NOACCEL))
            continue;
        char old[256];
        if (GetMenuStringA(menu, e.command, old, sizeof(old), MF_BYCOMMAND) <= 0)
            continue;
        char text[256];
        lstrcpynA(text, old, sizeof(text));
        // The key name follows a backspace character. Cutting there first keeps repeated calls
        // from adding a second name, and removes the old one when the entry no longer has a key.
        if (char* tab = strchr(text, '\b'))
            *tab = 0;
        if (e.keys[0].key) {
            char name[64];
            Keys_KeyName(e.keys[0].flags, e.keys[0].key, name, sizeof(name));
            append(text, sizeof(text), "\b");
            append(text, sizeof(text), name);
        }
        if (strcmp(text, old) != 0) {
            const UINT state = GetMenuState(menu, e.command, MF_BYCOMMAND);
            // ModifyMenuA replaces the item's state along with its text, so the check and grey
            // marks are read first and passed back.
            ModifyMenuA(menu, e.command, MF_BYCOMMAND | MF_STRING | (state & (MF_CHECKED | MF_GRAYED | MF_DISABLED)),
                        e.command, text);
        }
    }
}

// Needs the main frame's menu; without it no step runs and 0 is returned. The order matters:
// stored records hold only changed entries, so they must go over fresh defaults, and the build
// must see the final keys.
int Keys_Apply(DWORD flags)
{
    HWND frame = MainFrame_GetWindow();
    HMENU menu = frame ? GetMenu(frame) : nullptr;
    if (!menu)
        return 0;
    if (flags & YQKEYS_RESET)
        Keys_Reset();
    if (flags & YQKEYS_LOAD)
        Keys_Load(Settings_GetStore());
    if (flags & YQKEYS_BUILD) {
        Keys_UpdateMenuTexts(menu, YQKEYCTX_MAIN);
        for (int i = 0; i < YQKEY_CONTEXTS; ++i)
            Keys_BuildAccelerators(i);
    }
    return 1;
}
