/* talun/prefs.h - the program's preferences: one fixed-layout record of
 * every user setting (g_Prefs, read directly by every subsystem), the
 * constant record of their defaults, and the table that says which field is
 * stored as which numbered setting of the program's settings store.
 *
 * The record's bytes are the checksummed image written by Prefs_Save: the
 * checksum (setting 10073) is the CRC-32 of the 3772 bytes between the reset
 * flag and the checksum field.  Only the UI thread changes the record; other
 * threads only read it. */
#ifndef TALUN_PREFS_H
#define TALUN_PREFS_H

#include <stddef.h>
#include "talunk.h"

#pragma pack(push, 1)
typedef struct tPREFS {
    DWORD    Version; /* 10000 */
    LONG     ResetAllSettingsOnStartup; /* 10067 */
    LONG     v10242; /* 10242 */
    LONG     v10243; /* 10243 */
    LONG     v10244; /* 10244 */
    LONG     fRunning; /* 10005 */
    LONG     v10060; /* 10060 */
    LONG     v10240; /* 10240 */
    LONG     CurrentTipOfTheDay; /* 10239 */
    LONG     MinSplashTimeMs; /* 10059 */
    LONG     UseMultiMonitorAPIS; /* 10054 */
    LONG     UseScrollWindowEx; /* 10078 */
    LONG     PassOnExceptions; /* 10058 */
    LONG     AlwaysUseWindowsClipboard; /* 10233 */
    LONG     v10004; /* 10004 */
    char     LastOpenProject[260]; /* 10006 */
    char     TemporaryFolder[260]; /* 10061 */
    char     SoundEditor[260]; /* 10074 */
    LONG     EnableRecentFilesMenu; /* 10068 */
    LONG     ShowFullPathsForRecentFiles; /* 10069 */
    LONG     PromptToSaveVerezChunk; /* 10298 */
    LONG     PromptToUseVerezDispatch; /* 10299 */
    LONG     MaximumRecentFilesInMenu; /* 10070 */
    char     LanguageIdentifier[260]; /* 10296 */
    LONG     LanguageIndex; /* 10297 */
    LONG     SkinID0To9; /* 10134 */
    DWORD    SkinOptionFlags; /* 10092 */
    char     InsertEffect1[40]; /* 10135 */
    char     InsertEffect2[40]; /* 10136 */
    char     InsertEffect3[40]; /* 10137 */
    char     InsertEffect4[40]; /* 10138 */
    char     v10099[128]; /* 10099 */
    char     v10100[128]; /* 10100 */
    char     v10101[128]; /* 10101 */
    char     v10102[128]; /* 10102 */
    char     v10103[1024]; /* 10103 */
    DWORD    v10001; /* 10001 */
    LONG     v10009; /* 10009 */
    LONG     v10196; /* 10196 */
    LONG     v10010; /* 10010 */
    LONG     v10131; /* 10131 */
    LONG     v10232; /* 10232 */
    LONG     v10190; /* 10190 */
    LONG     v10062; /* 10062 */
    LONG     v10191; /* 10191 */
    LONGLONG v10063; /* 10063 */
    LONG     MinimumVisibleGrid; /* 10194 */
    LONG     SnapCursorToGrid; /* 10064 */
    LONG     PaintTrackviewDirect; /* 10007 */
    LONG     UseWavrelLikeWaveforms; /* 10096 */
    LONG     CachePeaksOnEvents; /* 10152 */
    LONG     MeterRefreshRateMs; /* 10008 */
    LONG     SmoothScrollTrackview; /* 10237 */
    LONG     SmoothScrollTrimmer; /* 10238 */
    DWORD    EmptyTrackColor; /* 10044 */
    DWORD    EventOulineColor; /* 10189 */
    char     FontForTimeDisplay[64]; /* 10066 */
    DWORD    TimeTextColor; /* 10133 */
    DWORD    TimeBackgroundColor; /* 10141 */
    LONG     DefaultTimeFormat; /* 10013 */
    double   DefaultTempo; /* 10014 */
    LONG     DefaultTimeSignature; /* 10015 */
    LONG     DefaultSampleRate; /* 10016 */
    double   DefaultFrameRate; /* 10017 */
    LONGLONG DefaultRulerOffset; /* 10235 */
    LONG     TimeDisplayMode; /* 10236 */
    LONG     v10276; /* 10276 */
    LONG     TruncateTimeDisplay; /* 10286 */
    LONG     TimeDisplayLazyPaint; /* 10197 */
    LONG     TimeDisplayPaintOffscreen; /* 10198 */
    LONG     TimeDisplayWidthChars; /* 10199 */
    LONG     v10024; /* 10024 */
    LONG     v10025; /* 10025 */
    LONG     fQuickFades; /* 10249 */
    LONGLONG QuickFadeLength; /* 10250 */
    LONG     v10057; /* 10057 */
    LONG     v10079; /* 10079 */
    LONG     v10088; /* 10088 */
    LONG     v10084; /* 10084 */
    LONG     v10085; /* 10085 */
    LONG     v10086; /* 10086 */
    LONG     v10087; /* 10087 */
    LONG     v10022; /* 10022 */
    LONG     v10021; /* 10021 */
    DWORD    v10156; /* 10156 */
    DWORD    v10157; /* 10157 */
    float    v10231; /* 10231 */
    LONG     v10228; /* 10228 */
    LONG     DrawEventData; /* 10053 */
    LONG     DrawMonoAsStereo; /* 10026 */
    LONG     DrawStereoAsMono; /* 10048 */
    LONG     DrawNormalizedWaves; /* 10139 */
    float    NormalizePeakLevel; /* 10140 */
    LONG     Build8BitPeakFiles; /* 10195 */
    LONG     NormalPeakRatio; /* 10201 */
    LONG     SuperPeakRatio; /* 10202 */
    LONG     v10093; /* 10093 */
    LONG     VideoDecompressFull; /* 10020 */
    LONG     InitVideoOnStartup; /* 10212 */
    LONG     DrawVideoFrames; /* 10049 */
    DWORD    FailedVideoDrawColor; /* 10095 */
    LONG     DrawEndFramesOnly; /* 10050 */
    LONG     DrawVideoFrameNums; /* 10076 */
    LONG     AnimateVideoEvents; /* 10082 */
    LONG     DrawThumbnailsIn555; /* 10077 */
    LONG     DefaultCachedThumbnailsPerEvent; /* 10080 */
    LONG     v10083; /* 10083 */
    LONG     v10089; /* 10089 */
    LONG     v10090; /* 10090 */
    LONG     v10132; /* 10132 */
    LONGLONG NtDefVideoStillLength; /* 10154 */
    LONG     VideoPreviewLazyPaint; /* 10200 */
    LONG     VideoPreviewShowTransport; /* 10203 */
    LONG     v10153; /* 10153 */
    LONG     v10155; /* 10155 */
    LONG     MasterShowPreviewFader; /* 10213 */
    LONG     MasterShowFX; /* 10214 */
    LONG     MasterShowMono; /* 10215 */
    LONG     SelectPopupWidth; /* 10256 */
    LONG     SelectPopupHeight; /* 10257 */
    LONG     DefaultRecordPort; /* 10271 */
    char     DefaultRecordPortLabel[64]; /* 10241 */
    LONG     PasteRepeatEvenSpacing; /* 10245 */
    LONG     PasteRepeatDefaultFormat; /* 10246 */
    LONG     PasteRepeatObjectCount; /* 10247 */
    float    PasteRepeatDefaultSpacing; /* 10248 */
    LONGLONG MinProjectDisplayLength; /* 10075 */
    LONGLONG PlayPastEndOfProject; /* 10104 */
    LONG     DefaultMeterFloor; /* 10071 */
    LONG     MeterRange; /* 10072 */
    LONG     MixerMeterFloor; /* 10290 */
    DWORD    MixerMeterStyle; /* 10291 */
    LONG     v10091; /* 10091 */
    LONG     v10094; /* 10094 */
    BYTE     v10234[80]; /* 10234 */
    LONG     MoveSelectionOnEdit; /* 10204 */
    LONG     DefaultTrackHeight; /* 10051 */
    LONG     MinTrackHeightForEnvelopes; /* 10052 */
    LONG     SnapWidthInPixels; /* 10148 */
    LONG     DefaultHorzZoom; /* 10065 */
    LONG     DragScrollRate; /* 10205 */
    LONG     SlaveLoopToSelection; /* 10158 */
    LONG     ShowMarkers; /* 10011 */
    LONG     ShowRegions; /* 10012 */
    LONG     ShowHiddenEvents; /* 10018 */
    LONG     ShowHiddenTracks; /* 10019 */
    LONG     ShowTrackEnvelopes; /* 10097 */
    LONG     ShowEventEnvelopes; /* 10023 */
    LONG     ShowASRS; /* 10047 */
    LONG     ShowXFadeMode; /* 10227 */
    LONG     ShowSnapMarks; /* 10098 */
    LONGLONG PlaybackBufferingCopy; /* 10268 */
    LONGLONG PlaybackBuffering; /* 10081 */
    LONGLONG TrackRenderBufferingLatency; /* 10293 */
    LONGLONG PullerBufferBeforeStart; /* 10294 */
    LONGLONG v10186; /* 10186 */
    LONGLONG v10187; /* 10187 */
    LONG     v10221; /* 10221 */
    LONG     v10223; /* 10223 */
    LONG     ReaderMaxOutstandingIOS; /* 10258 */
    DWORD    ReaderBufferSizeBytes; /* 10259 */
    DWORD    ReaderPoolMinSizeBytes; /* 10270 */
    DWORD    ReaderPoolGrowSizeBytes; /* 10260 */
    DWORD    ReaderPoolLimitBytes; /* 10261 */
    LONG     ReaderDisableOverlappedIO; /* 10262 */
    float    v10163; /* 10163 */
    float    v10164; /* 10164 */
    float    v10165; /* 10165 */
    float    v10166; /* 10166 */
    float    DefVidBkRed; /* 10115 */
    float    DefVidBkGreen; /* 10116 */
    float    DefVidBkBlue; /* 10117 */
    float    DefVidBkAlpha; /* 10118 */
    float    v10159; /* 10159 */
    float    v10160; /* 10160 */
    float    v10161; /* 10161 */
    float    v10162; /* 10162 */
    float    v10119; /* 10119 */
    float    v10120; /* 10120 */
    float    v10121; /* 10121 */
    float    v10122; /* 10122 */
    float    v10123; /* 10123 */
    float    v10124; /* 10124 */
    float    v10125; /* 10125 */
    float    v10126; /* 10126 */
    float    DefVidErrRed; /* 10127 */
    float    DefVidErrGreen; /* 10128 */
    float    DefVidErrBlue; /* 10129 */
    float    DefVidErrAlpha; /* 10130 */
    LONG     v10184; /* 10184 */
    LONG     v10185; /* 10185 */
    LONG     DefVidRenderWidth; /* 10167 */
    LONG     DefVidRenderHeight; /* 10168 */
    LONG     v10169; /* 10169 */
    DWORD    v10170; /* 10170 */
    LONG     v10171; /* 10171 */
    double   v10182; /* 10182 */
    double   v10183; /* 10183 */
    LONG     v10174; /* 10174 */
    LONG     v10175; /* 10175 */
    LONG     v10176; /* 10176 */
    LONG     v10177; /* 10177 */
    LONG     v10178; /* 10178 */
    LONG     v10179; /* 10179 */
    DWORD    v10142; /* 10142 */
    DWORD    v10143; /* 10143 */
    DWORD    v10144; /* 10144 */
    DWORD    v10145; /* 10145 */
    DWORD    v10180; /* 10180 */
    DWORD    Checksum; /* 10073 checksum of the fields above after the reset flag */
    LONG     v10206; /* 10206 */
    LONG     v10207; /* 10207 */
    LONG     v10208; /* 10208 */
    LONG     v10209; /* 10209 */
    LONG     v10210; /* 10210 */
    LONG     v10211; /* 10211 */
    LONG     v10216; /* 10216 */
    LONG     v10217; /* 10217 */
    LONG     v10218; /* 10218 */
    LONG     v10219; /* 10219 */
    LONG     v10220; /* 10220 */
    char     v10251[260]; /* 10251 */
    char     v10252[6]; /* 10252 */
    char     v10253[260]; /* 10253 */
    LONG     v10254; /* 10254 */
    LONG     v10287; /* 10287 */
    LONG     v10288; /* 10288 */
    LONG     v10292; /* 10292 */
    LONG     v10264; /* 10264 */
    LONG     v10265; /* 10265 */
    LONG     v10285; /* 10285 */
    LONG     v10255; /* 10255 */
    LONG     UseTimeSetEventInVideoRender; /* 10263 */
    LONG     VideoSeekScrubUpdateInterval; /* 10277 */
    LONG     PasteRepeatMaximumCount; /* 10279 */
    LONG     ShowPostRecordDialog; /* 10282 */
    LONG     GroupFxWithBuses; /* 10269 */
    LONG     v10289; /* 10289 */
    LONG     v10229; /* 10229 */
    LONG     v10283; /* 10283 */
    LONG     v10230; /* 10230 */
    LONG     v10284; /* 10284 */
    LONG     Try24BitPackedFirstOnPlay; /* 10272 */
    LONG     v10273; /* 10273 */
    LONG     Try24BitPackedFirstOnRec; /* 10274 */
    LONG     v10275; /* 10275 */
    LONG     FilterBelowSampleRate; /* 10295 */
    LONG     MaxNumberOfFXPerGraph; /* 10278 */
    LONG     v10280; /* 10280 */
    LONG     v10281; /* 10281 */
    LONG     RecordBufSize; /* 10192 */
    char     RecordPath[260]; /* 10193 */
    LONGLONG v10188; /* 10188 */
    LONG     v10149; /* 10149 */
    LONG     v10150; /* 10150 */
    LONG     v10151; /* 10151 */
    LONG     v10109; /* 10109 */
    LONG     v10110; /* 10110 */
    LONG     v10111; /* 10111 */
    LONG     v10222; /* 10222 */
    LONG     v10224; /* 10224 */
    LONG     v10112; /* 10112 */
    LONG     v10113; /* 10113 */
    LONG     v10114; /* 10114 */
    LONG     v10146; /* 10146 */
    LONG     MeterPeakSampleSize; /* 10147 */
    LONG     v10225; /* 10225 */
    LONG     v10226; /* 10226 */
    float    DefaultPreviewLevel; /* 10108 */
    LONG     SoundEditorKind;  /* 0 none, 1 full editor, 2 light edition */
    LONG     fInternal1;       /* kept 0 or 1 */
    LONG     fInternal2;       /* kept 0 or 1 */
} tPREFS;
#pragma pack(pop)

static_assert(sizeof(tPREFS) == 4806, "preferences record size");
static_assert(offsetof(tPREFS, Checksum) - offsetof(tPREFS, ResetAllSettingsOnStartup) - 4 == 3772,
              "checksummed part of the preferences record");
static_assert(offsetof(tPREFS, ResetAllSettingsOnStartup) == 4, "reset flag after the version");

/* Number of the first byte and length of the checksummed part. */
#define YQPREFS_CRC_OFFSET 8
#define YQPREFS_CRC_BYTES  3772

/* Types of a settings-table row (low byte) and its flag. */
#define YQPF_TEXT      1
#define YQPF_SIGNED    2
#define YQPF_UNSIGNED  3
#define YQPF_HEX       4
#define YQPF_BOOL      5
#define YQPF_FLOAT     6
#define YQPF_DOUBLE    7
#define YQPF_INT64     9
#define YQPF_KEPT      0x8000 /* always written; survives a reset to defaults */

/* The setting number of the separator rows that split the table into groups. */
#define YQPREF_SEPARATOR 10300
#define YQPREF_FIRST     10000
#define YQPREF_LAST      10299
#define YQPREF_ROWS      284

/* One row of the settings table: label (null for unlabelled rows), the
 * field's offset in tPREFS, its size in bytes, its type, a reserved word and
 * the setting number. */
typedef struct YQPREFFIELD {
    LPCSTR label;
    DWORD  offset;
    DWORD  size;
    DWORD  type;
    DWORD  reserved;
    LONG   setting;
} YQPREFFIELD;

extern tPREFS g_Prefs;
extern const tPREFS g_DefaultPrefs;
extern const YQPREFFIELD g_PrefFields[YQPREF_ROWS];

/* The program's settings store, which preferences, recent files, favourites
 * and keyboard shortcuts are read from and written to.  Start-up sets it
 * once it has opened the store (YqMetric_Open); null until then, and every
 * read then gives the defaults and every write is dropped. */
void      Settings_SetStore(HYQMETRIC store);
HYQMETRIC Settings_GetStore(void);

/* Fills the record from the defaults and the stored settings, resets it when
 * asked to (setting 10067, Shift and Control held, a wrong version),
 * validates it and marks the program as running in the store; 1. */
int     Prefs_Load(tPREFS* prefs);
/* Writes the record's settings (changed ones; kept ones always) with a fresh
 * checksum and the running flag cleared; 1. */
int     Prefs_Save(tPREFS* prefs);
/* Brings every field into its allowed range. */
void    Prefs_Validate(tPREFS* prefs);
/* Makes the running program follow the new record and copies it over the
 * live one; the result of the accelerator rebuild. */
int     Prefs_ApplyChanges(tPREFS* newPrefs, tPREFS* live);
/* What applying a new language calls when the user asks to restart now
 * (start-up's restart request); without one the program is not closed. */
void    Prefs_SetRestartRequest(void (*request)(void));
/* The kind of the external sound editor (0 none, 1 full, 2 light edition),
 * filling the record's "Sound Editor" path when it is found. */
int     SoundEditor_Find(tPREFS* prefs);
/* CRC-32 (reflected, polynomial 0xEDB88320) without inversions. */
DWORD   Crc32_Update(DWORD crc, const void* bytes, DWORD count);
/* FindFirstFile finds the path (a folder when mustBeFolder is 1). */
BOOL    Path_Exists(LPCSTR path, BOOL mustBeFolder);

/* The row of a setting number, or null. */
const YQPREFFIELD* Prefs_FindField(LONG setting);
/* Copies the field of the setting from the record: a text field is cut to
 * the buffer and terminated, any other needs a buffer of at least its
 * size; the bytes copied, 0 when there is no such setting or no room. */
DWORD   Prefs_ReadField(const tPREFS* prefs, LONG setting, void* out, DWORD size);

/* The steps of loading and validation on their own, for a store given by
 * handle: the defaults overlaid with the stored values (a value of the
 * wrong length or type keeps its default); the range rules of validation
 * (no folders, engine or editor). */
void    Prefs_ReadStore(HYQMETRIC store, tPREFS* prefs);
void    Prefs_ValidateRanges(tPREFS* prefs);
/* Validation's folder and sound editor steps (1 and 2). */
void    Prefs_ValidatePaths(tPREFS* prefs);
/* A reset to defaults: every field not kept takes its default, and the
 * window placements, recent files and other reset ranges are deleted from
 * the store. */
void    Prefs_Reset(HYQMETRIC store, tPREFS* prefs);
/* Writes the record into a store (Prefs_Save's work for a given store). */
void    Prefs_WriteStore(HYQMETRIC store, tPREFS* prefs);

#endif
