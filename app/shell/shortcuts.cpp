// shortcuts.cpp - the key tables of the nine key contexts, their reset to
// the built-in defaults, the user's stored changes and the accelerator
// tables built from them.  UI thread only.
#include <string.h>
#include "talun/prefs.h"
#include "talun/shortcuts.h"

namespace {

// Holds a command table for each key context and converts it to stored records and to Windows
// accelerator tables. Keys_Reset copies the default of each entry into its live keys, Keys_Load
// puts the stored changes over them, and Keys_BuildAccelerators turns the result into a handle for
// the message loop to use. Keys_SaveTo goes the other way and stores just the entries that differ
// from their defaults. Changes to a table have no effect on the accelerators until the next build.
constexpr BYTE V = YQKEY_VIRTKEY, S = YQKEY_SHIFT, C = YQKEY_CONTROL, A = YQKEY_ALT, R = YQKEY_RESERVED,
               N = YQKEY_NOACCEL;

// A key of 0 means that the command has no built-in key.
#define KEY(command, name, flags, key) {command, 0, name, {(BYTE)(flags), (BYTE)(key)}, {}, 0}

// Stored records name an entry by its row number, so inserting, removing or moving a row would
// attach users' saved keys to other commands. The extra element stays zero, and its command 0 ends
// even a full table. A command may have several rows, as 40316 has for two reserved keys.
YQKEYENTRY g_main[YQKEY_MAXENTRIES + 1] = {
    KEY(40100, "FileNew", C | V | R, 'N'),
    KEY(40101, "FileOpen", C | V | R, 'O'),
    KEY(40102, "FileClose", 0, 0),
    KEY(40103, "FileSave", C | V | R, 'S'),
    KEY(40104, "FileSaveAs", 0, 0),
    KEY(40112, "FileProperties", A | V, VK_RETURN),
    KEY(40113, "FileExit", A | V | N, VK_F4),
    KEY(40201, "EditRedo", C | S | V, 'Z'),
    KEY(40202, "EditRepeat", C | V | N, 'Y'),
    KEY(40200, "EditUndo", C | V | N, 'Z'),
    KEY(40203, "EditCut", C | V | N, 'X'),
    KEY(40204, "EditCopy", C | V | N, 'C'),
    KEY(40205, "EditPaste", C | V | N, 'V'),
    KEY(40206, "EditTrimCrop", C | V | N, 'T'),
    KEY(40208, "EditSelectAll", C | V | N, 'A'),
    KEY(40207, "EditDelete", V | N, VK_DELETE),
    KEY(41403, "EditUndoAll", 0, 0),
    KEY(40430, "ViewMainToolbar", 0, 0),
    KEY(40410, "ViewTrackView", A | V, '0'),
    KEY(40411, "ViewExplorer", A | V, '1'),
    KEY(40412, "ViewTrimmer", A | V, '2'),
    KEY(40413, "ViewMaster", A | V, '3'),
    KEY(40414, "ViewEditDetails", A | V, '4'),
    KEY(40415, "ViewPlug-Ins", A | V, '5'),
    KEY(40416, "ViewVideoPreview", A | V, '6'),
    KEY(40425, "ViewStatusBar", 0, 0),
    KEY(40503, "OptionsEnableSnap", V, VK_F8),
    KEY(40505, "OptionsSnaptoMarkers", S | V, VK_F8),
    KEY(40504, "OptionsSnaptoGrid", C | V, VK_F8),
    KEY(40516, "OptionsSnapToRulerMarks", 0, 0),
    KEY(40511, "OptionsSnapToSeconds", 0, 0),
    KEY(40510, "OptionsSnapToMiliSeconds", 0, 0),
    KEY(40541, "OptionsGenerateMTC", V, VK_F7),
    KEY(40543, "OptionsGenerateMIDIClks", S | V, VK_F7),
    KEY(40540, "OptionsChaseToMTC", C | V, VK_F7),
    KEY(40590, "OptionsCustomizeToolbar", 0, 0),
    KEY(40591, "OptionsPreferences", 0, 0),
    KEY(40316, "TransportPlayToggle", C | V | R, VK_SPACE),
    KEY(40316, "TransportPlayToggle", V | R, VK_F12),
    KEY(40900, "HelpContents", V | R, VK_F1),
    KEY(40901, "HelpWhatsThis", S | V | R, VK_F1),
    KEY(40909, "HelpAboutTalun", 0, 0),
};

#undef KEY

// The other contexts have no built-in commands: their tables end at once.
YQKEYENTRY g_empty[YQKEY_CONTEXTS - 1][YQKEY_MAXENTRIES + 1] = {};

// The position is the context number used in the setting ids and in g_accelerators; context i from
// 1 on uses g_empty[i - 1].
YQKEYCONTEXT g_contexts[YQKEY_CONTEXTS] = {
    {"Main", g_main},           {"TrackView", g_empty[0]},    {"MediaExplorer", g_empty[1]},
    {"Trimmer", g_empty[2]},    {"VideoPreview", g_empty[3]}, {"VideoEffect", g_empty[4]},
    {"MixerView", g_empty[5]},  {"EDLView", g_empty[6]},      {"MediaManager", g_empty[7]},
};

// These handles are owned here: a rebuild or Keys_SaveTo destroys them, so callers should fetch
// the handle anew rather than keep it.
HACCEL g_accelerators[YQKEY_CONTEXTS] = {};

// The number of entries before the table's end mark.
int entryCount(const YQKEYENTRY* table)
{
    int n = 0;
    while (n < YQKEY_MAXENTRIES && table[n].command)
        ++n;
    return n;
}

// True when the first slot holds the default and the other three are empty; an added second key
// already makes the entry a changed one.
bool isDefault(const YQKEYENTRY& e)
{
    const YQKEY none{0, 0};
    return e.keys[0].flags == e.defaultKey.flags && e.keys[0].key == e.defaultKey.key &&
           !memcmp(&e.keys[1], &none, 2) && !memcmp(&e.keys[2], &none, 2) && !memcmp(&e.keys[3], &none, 2);
}

}  // namespace

// The main table is asked for with -1 here; 0 gives null, although context 0 is the main one in
// the other functions.
YQKEYENTRY* Keys_GetTable(int context)
{
    if (context == -1)
        return g_main;
    if (context >= 1 && context < YQKEY_CONTEXTS)
        return g_contexts[context].table;
    return nullptr;
}

const YQKEYCONTEXT* Keys_GetContext(int context)
{
    return context >= 0 && context < YQKEY_CONTEXTS ? &g_contexts[context] : nullptr;
}

HACCEL Keys_GetAccelerators(int context)
{
    return context >= 0 && context < YQKEY_CONTEXTS ? g_accelerators[context] : nullptr;
}

void Keys_Reset(void)
{
    for (YQKEYCONTEXT& c : g_contexts) {
        const int n = entryCount(c.table);
        for (int i = 0; i < n; ++i) {
            memset(c.table[i].keys, 0, sizeof(c.table[i].keys));
            c.table[i].keys[0] = c.table[i].defaultKey;
        }
    }
}

// Replaces all key slots of each entry named by a record and leaves the other entries as they are.
// An incomplete record at the end is ignored.
void Keys_LoadRecords(int context, const void* data, DWORD size)
{
    if (context < 0 || context >= YQKEY_CONTEXTS || !data)
        return;
    YQKEYENTRY* table = g_contexts[context].table;
    const int n = entryCount(table);
    const BYTE* p = static_cast<const BYTE*>(data);
    for (DWORD at = 0; at + YQKEY_RECORDBYTES <= size; at += YQKEY_RECORDBYTES) {
        YQKEYRECORD record;
        // Copied out because the stored bytes need not be aligned for the record type.
        memcpy(&record, p + at, sizeof(record));
        // Skips records for rows that this table does not have, which would otherwise write past
        // its entries.
        if (record.index >= n)
            continue;
        // Only the flags the tables know are taken.
        for (YQKEY& k : record.keys)
            k.flags &= 0x7F;
        memcpy(table[record.index].keys, record.keys, sizeof(record.keys));
    }
}

// Does not reset first: entries without a stored record keep their present keys, so a full reload
// needs Keys_Reset before it.
void Keys_Load(HYQMETRIC store)
{
    if (!store)
        return;
    for (int i = 0; i < YQKEY_CONTEXTS; ++i) {
        if (YqDoesMetricExist(store, YQKEY_SETTING + i, YQMETRIC_BINARY) != S_OK)
            continue;
        BYTE data[YQKEY_MAXSTORED];
        const DWORD got = YqGetMetricBinary(store, YQKEY_SETTING + i, data, sizeof(data));
        Keys_LoadRecords(i, data, got);
    }
}

int Keys_BuildAccelerators(int context)
{
    if (context < 0 || context >= YQKEY_CONTEXTS)
        return 0;
    const YQKEYENTRY* table = g_contexts[context].table;
    const int n = entryCount(table);
    ACCEL accels[YQKEY_MAXENTRIES];
    int count = 0;
    for (int i = 0; i < n && count < YQKEY_MAXENTRIES; ++i) {
        for (const YQKEY& k : table[i].keys) {
            // The first empty slot ends an entry's keys, so a key placed after a gap gets no
            // accelerator.
            if (!k.key || count >= YQKEY_MAXENTRIES)
                break;
            // Such keys are listed in the table but get no accelerator; Ctrl+Z of EditUndo is one.
            if (k.flags & YQKEY_NOACCEL)
                continue;
            // The reserved mark belongs to these tables and is not an ACCEL flag, so it must not
            // reach Windows.
            accels[count].fVirt = (BYTE)(k.flags & ~YQKEY_RESERVED);
            accels[count].key = k.key;
            accels[count].cmd = table[i].command;
            ++count;
        }
    }
    if (count) {
        if (g_accelerators[context])
            DestroyAcceleratorTable(g_accelerators[context]);
        g_accelerators[context] = CreateAcceleratorTableA(accels, count);
    }
    return count;
}

// Writes at most capacity records. If FileSaveAs, row 4 with no default key, is given
// Ctrl+Shift+S, the result is one record with index 4 and all its key slots.
int Keys_CollectRecords(int context, YQKEYRECORD* out, int capacity)
{
    if (context < 0 || context >= YQKEY_CONTEXTS)
        return 0;
    const YQKEYENTRY* table = g_contexts[context].table;
    const int n = entryCount(table);
    int count = 0;
    for (int i = 0; i < n && count < capacity; ++i) {
        if (isDefault(table[i]))
            continue;
        out[count].index = (WORD)i;
        memcpy(out[count].keys, table[i].keys, sizeof(out[count].keys));
        ++count;
    }
    return count;
}

// Also destroys the accelerator tables, even when store is null, so the keys work again only after
// another build.
void Keys_SaveTo(HYQMETRIC store)
{
    for (int i = 0; i < YQKEY_CONTEXTS; ++i) {
        YQKEYRECORD records[YQKEY_MAXENTRIES];
        const int n = Keys_CollectRecords(i, records, YQKEY_MAXENTRIES);
        if (store) {
            if (n)
                YqSetMetricBinary(store, YQKEY_SETTING + i, records, (DWORD)(n * sizeof(YQKEYRECORD)));
            else
                YqDeleteMetric(store, YQKEY_SETTING + i, YQMETRIC_BINARY);
        }
        if (g_accelerators[i]) {
            DestroyAcceleratorTable(g_accelerators[i]);
            g_accelerators[i] = nullptr;
        }
    }
}

void Keys_Save(void) { Keys_SaveTo(Settings_GetStore()); }
