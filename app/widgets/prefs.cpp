// prefs.cpp - the preferences record, its defaults and settings table, and
// reading, writing, resetting and range-checking it against the settings
// store.  UI thread; other threads only read g_Prefs.
#include <stdlib.h>
#include <string.h>
#include "talun/prefs.h"

namespace {

// Keeps the preferences record g_Prefs and moves it between memory and a settings store. One macro
// table yields both the record's defaults and the rows of g_PrefFields; reading, resetting and
// writing loop over those rows by offset, size and kind instead of naming fields. Prefs_ReadStore
// starts from the defaults and overlays what the store holds, and Prefs_ValidateRanges then brings
// the values into range, which reading does not do itself. Prefs_WriteStore stores what differs
// from the defaults, plus the rows marked YQPF_KEPT. Prefs_Save does this for the store given to
// Settings_SetStore.
HYQMETRIC g_store = nullptr;

// A field takes the default of its entry: a text is copied into its buffer
// (cut to fit), a byte block stays zero, a number is assigned.
template <size_t N> void setDefault(char (&field)[N], const char* text) { lstrcpynA(field, text, (int)N); }
// The entry's value must be an int here. A value of another type would match the general form
// below better, and that cannot assign to an array.
template <size_t N> void setDefault(BYTE (&)[N], int) {}
template <typename T, typename V> void setDefault(T& field, V value) { field = (T)value; }

tPREFS makeDefaults()
{
    tPREFS p;
    // Byte blocks and the unused tail of text buffers are not assigned below, so they get their
    // zeros here. Prefs_WriteStore takes its CRC over raw bytes, where leftovers would count.
    memset(&p, 0, sizeof(p));
#define TALUN_PREFS_DEFAULT(type, field, extent, setting, rowType, label, value) setDefault(p.field, value);
    TALUN_PREFS_RECORD(TALUN_PREFS_DEFAULT)
#undef TALUN_PREFS_DEFAULT
    return p;
}

}  // namespace

tPREFS g_Prefs = makeDefaults();
const tPREFS g_DefaultPrefs = makeDefaults();

// A row locates its field by offset and size, so the loops need no change when the record is
// reordered. A separator has size 0, by which they skip it.
#define ROW(type, field, extent, setting, rowType, label, value)                                          \
    {label, (DWORD)offsetof(tPREFS, field), (DWORD)sizeof(((tPREFS*)nullptr)->field), (DWORD)(rowType), 0, setting},
#define SEPARATOR() {"", 0, 0, 0, 0, YQPREF_SEPARATOR},

const YQPREFFIELD g_PrefFields[YQPREF_ROWS] = {TALUN_PREFS_TABLE(ROW, SEPARATOR)};
#define COUNT_ROW(type, field, extent, setting, rowType, label, value) +1
#define COUNT_SEPARATOR() +1
// Too few initialisers would compile and leave zeroed rows at the end of g_PrefFields; this count
// stops the build instead.
static_assert(0 TALUN_PREFS_TABLE(COUNT_ROW, COUNT_SEPARATOR) == YQPREF_ROWS, "one row per entry and separator");
#undef COUNT_ROW
#undef COUNT_SEPARATOR

#undef ROW
#undef SEPARATOR

void Settings_SetStore(HYQMETRIC store) { g_store = store; }
HYQMETRIC Settings_GetStore(void) { return g_store; }

namespace {

BYTE* fieldOf(tPREFS* p, const YQPREFFIELD& f) { return reinterpret_cast<BYTE*>(p) + f.offset; }
const BYTE* fieldOf(const tPREFS* p, const YQPREFFIELD& f) { return reinterpret_cast<const BYTE*>(p) + f.offset; }

bool stored(const YQPREFFIELD& f) { return f.size && f.setting >= YQPREF_FIRST && f.setting <= YQPREF_LAST; }

// The kind of value a row is stored as.
DWORD storeKind(const YQPREFFIELD& f)
{
    if ((f.type & 0xFF) == YQPF_TEXT)
        return YQMETRIC_STRING;
    // The size decides, not the type: a 4-byte float would be stored as its bit pattern, and a
    // LONGLONG of 8 bytes goes in as binary.
    return f.size == 4 ? YQMETRIC_DWORD : YQMETRIC_BINARY;
}

// The CRC table, built on first use.
const DWORD* crcTable()
{
    static DWORD table[256];
    static bool built = false;
    if (!built) {
        for (DWORD n = 0; n < 256; ++n) {
            DWORD c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        built = true;
    }
    return table;
}

// A pass over every row of the record reads the store's value names once:
// the rows the store does not hold cost no registry call each.
class StoreReadBatch {
public:
    // on_ records that this object opened the batch, so the destructor closes nothing when the
    // store is null or the call did not return S_OK.
    explicit StoreReadBatch(HYQMETRIC store) : store_(store), on_(store && YqMetric_ReadBatch(store, TRUE) == S_OK) {}
    ~StoreReadBatch()
    {
        if (on_)
            YqMetric_ReadBatch(store_, FALSE);
    }
    StoreReadBatch(const StoreReadBatch&) = delete;
    StoreReadBatch& operator=(const StoreReadBatch&) = delete;

private:
    HYQMETRIC store_;
    bool on_;
};

LONG clampLong(LONG v, LONG lo, LONG hi) { return v < lo ? lo : (v > hi ? hi : v); }
LONGLONG clampTime(LONGLONG v, LONGLONG lo, LONGLONG hi) { return v < lo ? lo : (v > hi ? hi : v); }
void clampBool(LONG& v) { v = clampLong(v, 0, 1); }

// Both ends are included. The numbers 1000 to 1039 are listed twice because string and binary
// values are deleted separately.
struct DeletionRange {
    LONG first, last;
    DWORD kind;
};
const DeletionRange kResetRanges[] = {
    {100, 101, YQMETRIC_BINARY},   {200, 201, YQMETRIC_STRING},   {300, 399, YQMETRIC_BINARY},
    {1000, 1039, YQMETRIC_STRING}, {1000, 1039, YQMETRIC_BINARY}, {20100, 20199, YQMETRIC_BINARY},
};

}  // namespace

DWORD Crc32_Update(DWORD crc, const void* bytes, DWORD count)
{
    const DWORD* table = crcTable();
    const BYTE* p = static_cast<const BYTE*>(bytes);
    for (DWORD i = 0; i < count; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// A name with wildcards passes if something matches, and is judged by the first match; a trailing
// backslash finds nothing.
BOOL Path_Exists(LPCSTR path, BOOL mustBeFolder)
{
    if (!path || !*path)
        return FALSE;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path, &data);
    if (find == INVALID_HANDLE_VALUE)
        return FALSE;
    FindClose(find);
    return !mustBeFolder || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

const YQPREFFIELD* Prefs_FindField(LONG setting)
{
    if (setting == YQPREF_SEPARATOR)
        return nullptr;
    for (const YQPREFFIELD& f : g_PrefFields)
        if (f.setting == setting && f.size)
            return &f;
    return nullptr;
}

// Returns the bytes written, or 0 when nothing was. A text counts its terminator and is cut to
// fit: "ABCDE" read into 4 bytes gives "ABC" and returns 4. Other fields are copied whole or not
// at all, so a short buffer gives 0.
DWORD Prefs_ReadField(const tPREFS* prefs, LONG setting, void* out, DWORD size)
{
    const YQPREFFIELD* f = Prefs_FindField(setting);
    if (!f || !prefs || !out || !size)
        return 0;
    const BYTE* field = fieldOf(prefs, *f);
    if ((f->type & 0xFF) == YQPF_TEXT) {
        DWORD n = (DWORD)strnlen(reinterpret_cast<const char*>(field), f->size);
        if (n >= size)
            n = size - 1;
        memcpy(out, field, n);
        static_cast<char*>(out)[n] = 0;
        return n + 1;
    }
    if (size < f->size)
        return 0;
    memcpy(out, field, f->size);
    return f->size;
}

void Prefs_ReadStore(HYQMETRIC store, tPREFS* prefs)
{
    *prefs = g_DefaultPrefs;
    prefs->Version = 0;
    if (!store)
        return;
    StoreReadBatch batch(store);
    for (const YQPREFFIELD& f : g_PrefFields) {
        if (!stored(f))
            continue;
        const DWORD kind = storeKind(f);
        // The check includes the kind, so a value of the same number but another kind leaves the
        // default in place.
        if (YqDoesMetricExist(store, f.setting, kind) != S_OK)
            continue;
        BYTE* field = fieldOf(prefs, f);
        if (kind == YQMETRIC_STRING) {
            // A text too long for its field reads as the default.
            char* text = reinterpret_cast<char*>(field);
            YqGetMetricStringEx(store, f.setting, text, (int)f.size,
                                reinterpret_cast<const char*>(fieldOf(&g_DefaultPrefs, f)), TRUE);
            text[f.size - 1] = 0;
        } else if (kind == YQMETRIC_DWORD) {
            DWORD v = YqGetMetric(store, f.setting);
            memcpy(field, &v, 4);
        } else {
            // A value of another length than the field keeps the default.
            BYTE* buffer = static_cast<BYTE*>(malloc(f.size + 1));
            if (!buffer)
                continue;
            // The spare byte leaves room for a longer value to show up as a count other than
            // f.size.
            DWORD got = YqGetMetricBinary(store, f.setting, buffer, f.size + 1);
            memcpy(field, got == f.size ? buffer : fieldOf(&g_DefaultPrefs, f), f.size);
            free(buffer);
        }
    }
}

void Prefs_Reset(HYQMETRIC store, tPREFS* prefs)
{
    // Cleared ahead of the loop, so the request to reset does not survive even if its row is
    // marked YQPF_KEPT.
    prefs->ResetAllSettingsOnStartup = 0;
    for (const YQPREFFIELD& f : g_PrefFields)
        if (f.size && !(f.type & YQPF_KEPT))
            memcpy(fieldOf(prefs, f), fieldOf(&g_DefaultPrefs, f), f.size);
    if (!store)
        return;
    StoreReadBatch batch(store);
    for (const DeletionRange& r : kResetRanges)
        for (LONG n = r.first; n <= r.last; ++n)
            YqDeleteMetric(store, n, r.kind);
}

// Limits that depend on other fields are applied after those fields: NewProjectBusCount after
// MaxBusCount, PlaybackBuffering after PlaybackBufferingCopy. Moving such a line up would clamp
// against an unchecked limit.
void Prefs_ValidateRanges(tPREFS* p)
{
    p->Version = 100;
    clampBool(p->EnableRecentFilesMenu);
    clampBool(p->ShowFullPathsForRecentFiles);
    clampBool(p->ReopenLastProject);
    clampBool(p->PromptToSaveVerezChunk);
    clampBool(p->PromptToUseVerezDispatch);
    clampBool(p->fInternal1);
    clampBool(p->fInternal2);
    p->MaximumRecentFilesInMenu = clampLong(p->MaximumRecentFilesInMenu, 1, 9);
    p->QuickFadeLength = clampTime(p->QuickFadeLength, 1, 20000000);
    if (p->Reserved10001 > 0xFFFF)
        p->Reserved10001 = 0xFFFF;
    p->SnapToGrid = clampLong(p->SnapToGrid, 0, 2);
    if (p->GridSpacing < -65)
        p->GridSpacing = -65;
    const LONG floor = p->DefaultMeterFloor;
    // For a positive number, floor & (floor - 1) is 0 just when it is a power of two: 64 & 63 is
    // 0, while 96 & 95 is 64. Other values give way to the default.
    if (floor <= 0 || (floor & (floor - 1)))
        p->DefaultMeterFloor = g_DefaultPrefs.DefaultMeterFloor;
    if (p->MeterRange != 0x800000)
        p->MeterRange = 0x8000;
    p->MaxNumberOfFXPerGraph = clampLong(p->MaxNumberOfFXPerGraph, 2, 199);
    p->Reserved10079 = clampLong(p->Reserved10079, 2, 0x4000);
    p->Reserved10088 = clampLong(p->Reserved10088, 2, 0x4000);
    p->LeftPaneWidth = clampLong(p->LeftPaneWidth, 0, 0x4000);
    p->LayoutTopGap = clampLong(p->LayoutTopGap, 0, 0x4000);
    p->RightPaneWidth = clampLong(p->RightPaneWidth, 0, 0x4000);
    p->DockerHeight = clampLong(p->DockerHeight, 0, 0x4000);
    const SIZE* font = YqGetUIFontSize(100);
    const LONG minimumHeight = (font ? font->cy : 0) + 2;
    p->VideoRowHeight = clampLong(p->VideoRowHeight, minimumHeight, 0x4000);
    p->RowHeight = clampLong(p->RowHeight, minimumHeight, 0x4000);
    // NaN fails both comparisons: it takes the default.
    if (!(p->NormalizePeakLevel >= 0.25f && p->NormalizePeakLevel <= 1.0f))
        p->NormalizePeakLevel = p->NormalizePeakLevel > 1.0f ? 1.0f
                                : p->NormalizePeakLevel < 0.25f ? 0.25f : g_DefaultPrefs.NormalizePeakLevel;
    p->NewProjectBusLayout = clampLong(p->NewProjectBusLayout, 1, 4);
    p->MaxBusCount = clampLong(p->MaxBusCount, 1, 256);
    p->NewProjectBusCount = clampLong(p->NewProjectBusCount, 1, p->MaxBusCount);
    // A number of three digits or more is reduced to its tens digit: 153 becomes 5.
    if (p->SkinID0To9 >= 100)
        p->SkinID0To9 = (p->SkinID0To9 / 10) % 10;
    p->SkinID0To9 = clampLong(p->SkinID0To9, 0, 9);
    p->PlaybackBufferingCopy = clampTime(p->PlaybackBufferingCopy, 100000, 20000000);
    p->RecordBufferTime = clampTime(p->RecordBufferTime, 100000, 20000000);
    p->PlaybackBuffering = clampTime(p->PlaybackBuffering, 100000, p->PlaybackBufferingCopy);
    p->MonitorBufferTime = clampTime(p->MonitorBufferTime, 100000, p->RecordBufferTime);
    // Compared as unsigned, so a negative value counts as very large and gets capped.
    if ((DWORD)p->ReaderPoolMinSizeBytes >= 0x800000) {
        MEMORYSTATUSEX memory{};
        memory.dwLength = sizeof(memory);
        GlobalMemoryStatusEx(&memory);
        const LONGLONG mb = (LONGLONG)(memory.ullTotalPhys >> 20);
        // Half of the memory beyond 16 MB, held between 8 MB and 2047 MB. With 1024 MB the cap is
        // 504 MB; with 8192 MB the half is 4088 MB and the cap 2047 MB. If the memory query fails,
        // the zeroed structure leads to 8 MB.
        const LONGLONG limit = mb > 16 ? ((mb - 16) / 2) << 20 : 0x800000;
        const LONGLONG capped = limit < 0x800000 ? 0x800000 : (limit > 0x7FF00000 ? 0x7FF00000 : limit);
        if ((DWORD)p->ReaderPoolMinSizeBytes > (DWORD)capped)
            p->ReaderPoolMinSizeBytes = (DWORD)capped;
    } else {
        p->ReaderPoolMinSizeBytes = 0x800000;
    }
    // The language is one of the program's table; its code names a file
    // beside the program, so no other text is taken.
    static const char* const kLanguageCodes[] = {"DEF", "ENU", "FRA", "ITA", "DEU", "ESP", "JPN"};
    if (p->LanguageIndex < 0 || p->LanguageIndex >= 7)
        p->LanguageIndex = 0;
    if (p->LanguageIdentifier[0]) {
        bool known = false;
        for (const char* code : kLanguageCodes)
            known = known || !lstrcmpiA(code, p->LanguageIdentifier);
        if (!known)
            p->LanguageIdentifier[0] = 0;
    }
    // Text fields always end inside their buffers.
    for (const YQPREFFIELD& f : g_PrefFields)
        if (f.size && (f.type & 0xFF) == YQPF_TEXT)
            fieldOf(p, f)[f.size - 1] = 0;
    // Prefs_WriteStore clears the flag, so a set one means that no full write followed it. The
    // last project's path is then dropped.
    if (p->fRunning)
        p->LastOpenProject[0] = 0;
    p->fRunning = 0;
}

void Prefs_WriteStoreField(HYQMETRIC store, const tPREFS* prefs, const YQPREFFIELD& f)
{
    if (!store || !stored(f))
        return;
    const DWORD kind = storeKind(f);
    const BYTE* field = fieldOf(prefs, f);
    const BYTE* def = fieldOf(&g_DefaultPrefs, f);
    bool same;
    // strncmp stops at the terminator, so bytes left behind it do not make a text differ.
    if (kind == YQMETRIC_STRING)
        same = strncmp(reinterpret_cast<const char*>(field), reinterpret_cast<const char*>(def), f.size) == 0;
    else
        same = memcmp(field, def, f.size) == 0;
    // A value equal to the default is removed rather than written, as Prefs_ReadStore gives the
    // default for whatever is absent. Rows marked YQPF_KEPT are written even then.
    if (same && !(f.type & YQPF_KEPT)) {
        YqDeleteMetric(store, f.setting, kind);
        return;
    }
    if (kind == YQMETRIC_STRING) {
        char text[1025];
        lstrcpynA(text, reinterpret_cast<const char*>(field), (int)(f.size < sizeof(text) ? f.size : sizeof(text)));
        YqSetMetricString(store, f.setting, text);
    } else if (kind == YQMETRIC_DWORD) {
        DWORD v;
        memcpy(&v, field, 4);
        YqSetMetric(store, f.setting, v);
    } else {
        YqSetMetricBinary(store, f.setting, field, f.size);
    }
}

void Prefs_WriteStore(HYQMETRIC store, tPREFS* prefs)
{
    // Cleared before the checksum and the rows are taken, so neither can pick up a set flag.
    prefs->fRunning = 0;
    prefs->Checksum =
        Crc32_Update(0, reinterpret_cast<const BYTE*>(prefs) + YQPREFS_CRC_OFFSET, YQPREFS_CRC_BYTES);
    if (!store)
        return;
    for (const YQPREFFIELD& f : g_PrefFields)
        Prefs_WriteStoreField(store, prefs, f);
}

int Prefs_Save(tPREFS* prefs)
{
    Prefs_WriteStore(g_store, prefs);
    return 1;
}
