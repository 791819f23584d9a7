// prefs.cpp - the preferences record, its defaults and settings table, and
// reading, writing, resetting and range-checking it against the settings
// store.  UI thread; other threads only read g_Prefs.
#include <stdlib.h>
#include <string.h>
#include "talun/prefs.h"

namespace {

// The settings store that Prefs_Save writes to. It is null until Settings_SetStore is called, and
// a save with it null still updates the record in memory but writes nothing out. Reading and
// resetting don't look at it: their callers pass the store as an argument.
HYQMETRIC g_store = nullptr;

// N is deduced from the array itself, so the limit can't drift from the field's declared size. At
// most N - 1 characters are copied and a terminator is added; a longer text is cut. It takes
// arrays only, not pointers.
template <size_t N> void copyText(char (&field)[N], const char* text)
{
    lstrcpynA(field, text, (int)N);
}

// Builds a whole record of defaults by value, for both g_Prefs and g_DefaultPrefs. A field not
// named here defaults to zero, FALSE or an empty text. Changing a value here also reaches users
// with an existing store, because Prefs_WriteStore keeps no entry for an ordinary setting that
// equals its default.
tPREFS makeDefaults()
{
    tPREFS p;
    // Besides giving the unnamed fields their zero, this clears any padding between fields, which
    // counts because the checksum is taken over raw bytes of the record.
    memset(&p, 0, sizeof(p));
    // 0x64 is 100, the number Prefs_ValidateRanges also writes. The two belong together.
    p.Version = 0x64;
    p.v10242 = 64;
    p.v10243 = 16;
    p.v10240 = TRUE;
    p.MinSplashTimeMs = 3000;
    p.UseScrollWindowEx = TRUE;
    p.v10004 = TRUE;
    p.EnableRecentFilesMenu = TRUE;
    p.ShowFullPathsForRecentFiles = TRUE;
    p.MaximumRecentFilesInMenu = 6;
    p.SkinID0To9 = 2;
    copyText(p.InsertEffect1, "{869419dd-501f-11d3-8cdc-00c04f6b8e4c}");
    copyText(p.InsertEffect2, "{8cb69a0a-10e8-11d2-9b89-00104b8d13c2}");
    copyText(p.InsertEffect3, "{23c9f225-40ec-11d2-9d36-00c04f8edc1e}");
    copyText(p.InsertEffect4, "{00000000-0000-0000-0000-000000000000}");
    p.v10010 = TRUE;
    p.v10190 = TRUE;
    p.v10062 = TRUE;
    p.v10191 = TRUE;
    p.MinimumVisibleGrid = 9;
    p.SnapCursorToGrid = TRUE;
    p.UseWavrelLikeWaveforms = TRUE;
    p.CachePeaksOnEvents = TRUE;
    p.MeterRefreshRateMs = 33;
    p.SmoothScrollTrimmer = TRUE;
    p.EmptyTrackColor = 0x400000F;
    p.EventOulineColor = 0x404040;
    copyText(p.FontForTimeDisplay, "Arial");
    p.TimeTextColor = 0x4000012;
    p.TimeBackgroundColor = 0x400000F;
    p.DefaultTimeFormat = 1;
    p.DefaultTempo = 120.0;
    p.DefaultTimeSignature = 262148;
    p.DefaultSampleRate = 44100;
    p.DefaultFrameRate = 15.0;
    p.TimeDisplayPaintOffscreen = TRUE;
    p.TimeDisplayWidthChars = 9;
    p.v10025 = TRUE;
    p.fQuickFades = 1;
    p.QuickFadeLength = 100000LL;
    p.v10079 = 200;
    p.v10088 = 24;
    p.v10087 = 310;
    p.v10021 = TRUE;
    p.v10156 = 0xFFFFFFFFul;
    p.v10157 = 0xFFFFFFFFul;
    p.v10231 = 0.5f;
    p.DrawEventData = TRUE;
    p.DrawNormalizedWaves = TRUE;
    p.NormalizePeakLevel = 0.98f;
    p.Build8BitPeakFiles = TRUE;
    p.VideoDecompressFull = TRUE;
    p.DrawVideoFrames = TRUE;
    p.FailedVideoDrawColor = 0xFFFFFF;
    p.DrawVideoFrameNums = TRUE;
    p.AnimateVideoEvents = TRUE;
    p.DrawThumbnailsIn555 = TRUE;
    p.DefaultCachedThumbnailsPerEvent = 6;
    p.v10083 = 60;
    p.NtDefVideoStillLength = 50000000LL;
    p.VideoPreviewShowTransport = TRUE;
    p.v10153 = TRUE;
    copyText(p.v10252, "wav");
    p.v10254 = 1;
    p.v10288 = 1;
    p.v10255 = 40;
    p.UseTimeSetEventInVideoRender = TRUE;
    p.VideoSeekScrubUpdateInterval = 100;
    p.PasteRepeatMaximumCount = 100;
    p.ShowPostRecordDialog = TRUE;
    p.v10289 = TRUE;
    p.MasterShowPreviewFader = TRUE;
    p.MasterShowFX = TRUE;
    p.PasteRepeatEvenSpacing = TRUE;
    p.PasteRepeatDefaultFormat = 1;
    p.PasteRepeatObjectCount = 1;
    p.PasteRepeatDefaultSpacing = 1.0f;
    p.MinProjectDisplayLength = 1200000000LL;
    p.PlayPastEndOfProject = 20000000LL;
    // Must stay a power of two, since Prefs_ValidateRanges falls back on this value when a stored
    // floor is not one.
    p.DefaultMeterFloor = 1024;
    p.MeterRange = 32768;
    p.MixerMeterFloor = 1024;
    p.MixerMeterStyle = 0x1800;
    p.v10091 = 20;
    p.v10094 = 2;
    p.MoveSelectionOnEdit = TRUE;
    p.DefaultTrackHeight = 120;
    p.MinTrackHeightForEnvelopes = 30;
    p.SnapWidthInPixels = 7;
    p.DefaultHorzZoom = 15;
    p.DragScrollRate = 25;
    p.SlaveLoopToSelection = 2;
    p.ShowMarkers = TRUE;
    p.ShowRegions = TRUE;
    p.ShowHiddenEvents = TRUE;
    p.ShowHiddenTracks = TRUE;
    p.ShowTrackEnvelopes = TRUE;
    p.ShowEventEnvelopes = TRUE;
    p.ShowASRS = TRUE;
    p.ShowXFadeMode = 2;
    p.ShowSnapMarks = TRUE;
    // The defaults already keep the order that Prefs_ValidateRanges enforces: PlaybackBuffering
    // may not exceed PlaybackBufferingCopy (here both are 2500000), and v10187 may not exceed
    // v10186 (500000 against 20000000).
    p.PlaybackBufferingCopy = 2500000LL;
    p.PlaybackBuffering = 2500000LL;
    p.TrackRenderBufferingLatency = 6000000LL;
    p.PullerBufferBeforeStart = 3000000LL;
    p.v10186 = 20000000LL;
    p.v10187 = 500000LL;
    p.v10221 = 1;
    p.v10284 = TRUE;
    p.v10275 = TRUE;
    p.FilterBelowSampleRate = 30000;
    p.MaxNumberOfFXPerGraph = 32;
    p.RecordBufSize = 49152;
    p.v10188 = 2000000000LL;
    p.v10149 = 1;
    p.v10150 = 1;
    p.v10151 = 26;
    p.v10109 = 3;
    p.v10110 = 32;
    p.v10111 = 44100;
    p.v10222 = 1;
    p.v10112 = 1;
    p.v10113 = 16;
    p.v10114 = 44100;
    p.v10146 = 2048;
    p.MeterPeakSampleSize = 512;
    p.DefaultPreviewLevel = 0.75f;
    p.ReaderMaxOutstandingIOS = 32;
    p.ReaderBufferSizeBytes = 0x18000;
    // This is 9 MB, above the 8 MB floor of Prefs_ValidateRanges, so even the default is held
    // against the machine's memory there.
    p.ReaderPoolMinSizeBytes = 0x900000;
    p.ReaderPoolGrowSizeBytes = 0x300000;
    p.ReaderPoolLimitBytes = 0x8000000;
    p.v10166 = 1.0f;
    p.DefVidBkAlpha = 1.0f;
    p.v10162 = 1.0f;
    p.v10119 = 1.0f;
    p.v10120 = 1.0f;
    p.v10121 = 1.0f;
    p.v10122 = 1.0f;
    p.v10126 = 1.0f;
    p.DefVidErrAlpha = 1.0f;
    p.DefVidRenderWidth = 320;
    p.DefVidRenderHeight = 240;
    p.v10169 = 28;
    p.v10182 = 1.0;
    p.v10183 = 1.0;
    p.v10174 = TRUE;
    p.v10175 = TRUE;
    p.v10176 = TRUE;
    p.v10178 = 1;
    p.v10179 = 1;
    p.v10142 = 0x3;
    p.v10143 = 0x3;
    p.v10144 = 0x3;
    p.v10145 = 0x3;
    p.v10180 = 0x3;
    return p;
}

}  // namespace

// The live record. It holds the defaults from static initialisation on, so code that runs before
// the store is read finds usable values. It is filled by a function call at run time, so static
// constructors in other source files can't rely on it.
tPREFS g_Prefs = makeDefaults();
// The unchanging reference: reading falls back on it, resetting copies from it, and writing
// compares with it to decide what needs storing.
const tPREFS g_DefaultPrefs = makeDefaults();

// Offset and size come from the record's declaration, so they follow when a field changes type.
// The type flags are given by hand and must be kept in step. The setting number is the key in the
// store: giving a field another number makes its stored value unreachable.
#define ROW(label, field, type, setting) \
    {label, (DWORD)offsetof(tPREFS, field), (DWORD)sizeof(((tPREFS*)nullptr)->field), (DWORD)(type), 0, setting}
// A size of 0 marks a row without a field. The loops over the table test the size, so a separator
// is never read, written, reset or looked up.
#define SEPARATOR {"", 0, 0, 0, 0, YQPREF_SEPARATOR}

// Ties each record field to its number in the store; reading, writing, resetting and looking up
// all walk it. The low byte of the type is the kind of value. YQPF_KEPT is a flag beside it: such
// a row survives Prefs_Reset and is written even when it equals its default. Too many rows for
// YQPREF_ROWS fail to compile, while missing ones become zero-filled rows of size 0, which the
// loops skip. A persistent field needs a row here as well as its default in makeDefaults.
const YQPREFFIELD g_PrefFields[YQPREF_ROWS] = {
    ROW(nullptr, Version, YQPF_KEPT | YQPF_HEX, 10000),
    ROW("Reset all settings on startup", ResetAllSettingsOnStartup, YQPF_BOOL, 10067),
    SEPARATOR,
    ROW(nullptr, v10242, YQPF_KEPT | YQPF_SIGNED, 10242),
    ROW(nullptr, v10243, YQPF_KEPT | YQPF_SIGNED, 10243),
    ROW(nullptr, v10244, YQPF_KEPT | YQPF_BOOL, 10244),
    ROW(nullptr, Checksum, YQPF_KEPT | YQPF_HEX, 10073),
    ROW(nullptr, fRunning, YQPF_KEPT | YQPF_BOOL, 10005),
    ROW(nullptr, v10060, YQPF_BOOL, 10060),
    ROW(nullptr, v10240, YQPF_BOOL, 10240),
    ROW("Current Tip of the Day", CurrentTipOfTheDay, YQPF_SIGNED, 10239),
    ROW("Min Splash Time (ms)", MinSplashTimeMs, YQPF_SIGNED, 10059),
    ROW("Use Multi Monitor API's", UseMultiMonitorAPIS, YQPF_BOOL, 10054),
    ROW("Use ScrollWindowEx", UseScrollWindowEx, YQPF_BOOL, 10078),
    ROW("Pass on exceptions", PassOnExceptions, YQPF_BOOL, 10058),
    ROW("Always use windows clipboard", AlwaysUseWindowsClipboard, YQPF_BOOL, 10233),
    ROW(nullptr, v10004, YQPF_BOOL, 10004),
    ROW("Last open project", LastOpenProject, YQPF_TEXT, 10006),
    ROW("Temporary folder", TemporaryFolder, YQPF_TEXT, 10061),
    ROW("Sound Editor", SoundEditor, YQPF_TEXT, 10074),
    ROW("Enable Recent Files Menu", EnableRecentFilesMenu, YQPF_BOOL, 10068),
    ROW("Show Full Paths for Recent Files", ShowFullPathsForRecentFiles, YQPF_BOOL, 10069),
    ROW("Prompt to save Verez chunk", PromptToSaveVerezChunk, YQPF_BOOL, 10298),
    ROW("Prompt to use Verez dispatch", PromptToUseVerezDispatch, YQPF_BOOL, 10299),
    ROW("Maximum Recent Files in Menu", MaximumRecentFilesInMenu, YQPF_SIGNED, 10070),
    ROW("Language Identifier", LanguageIdentifier, YQPF_TEXT, 10296),
    ROW(nullptr, LanguageIndex, YQPF_SIGNED, 10297),
    SEPARATOR,
    ROW("Skin ID (0 to 9)", SkinID0To9, YQPF_SIGNED, 10134),
    ROW("Skin Option Flags", SkinOptionFlags, YQPF_HEX, 10092),
    SEPARATOR,
    ROW("Insert Effect 1", InsertEffect1, YQPF_TEXT, 10135),
    ROW("Insert Effect 2", InsertEffect2, YQPF_TEXT, 10136),
    ROW("Insert Effect 3", InsertEffect3, YQPF_TEXT, 10137),
    ROW("Insert Effect 4", InsertEffect4, YQPF_TEXT, 10138),
    ROW(nullptr, v10099, YQPF_TEXT, 10099),
    ROW(nullptr, v10100, YQPF_TEXT, 10100),
    ROW(nullptr, v10101, YQPF_TEXT, 10101),
    ROW(nullptr, v10102, YQPF_TEXT, 10102),
    ROW(nullptr, v10103, YQPF_TEXT, 10103),
    SEPARATOR,
    ROW(nullptr, v10001, YQPF_HEX, 10001),
    ROW(nullptr, v10009, YQPF_BOOL, 10009),
    ROW(nullptr, v10196, YQPF_BOOL, 10196),
    ROW(nullptr, v10010, YQPF_BOOL, 10010),
    ROW(nullptr, v10131, YQPF_BOOL, 10131),
    ROW(nullptr, v10232, YQPF_BOOL, 10232),
    ROW(nullptr, v10190, YQPF_BOOL, 10190),
    ROW(nullptr, v10062, YQPF_BOOL, 10062),
    ROW(nullptr, v10191, YQPF_BOOL, 10191),
    ROW(nullptr, v10063, YQPF_INT64, 10063),
    ROW("Minimum visible grid", MinimumVisibleGrid, YQPF_SIGNED, 10194),
    ROW("Snap Cursor to grid", SnapCursorToGrid, YQPF_BOOL, 10064),
    ROW("Paint Trackview Direct", PaintTrackviewDirect, YQPF_BOOL, 10007),
    ROW("Use Wavrel-Like Waveforms", UseWavrelLikeWaveforms, YQPF_BOOL, 10096),
    ROW("Cache Peaks On Events", CachePeaksOnEvents, YQPF_BOOL, 10152),
    ROW("Meter Refresh Rate (ms)", MeterRefreshRateMs, YQPF_SIGNED, 10008),
    ROW("Smooth Scroll Trackview", SmoothScrollTrackview, YQPF_BOOL, 10237),
    ROW("Smooth Scroll Trimmer", SmoothScrollTrimmer, YQPF_BOOL, 10238),
    SEPARATOR,
    ROW("Empty Track color", EmptyTrackColor, YQPF_HEX, 10044),
    ROW("Event Ouline color", EventOulineColor, YQPF_HEX, 10189),
    ROW("Font for Time display", FontForTimeDisplay, YQPF_TEXT, 10066),
    ROW("Time Text Color", TimeTextColor, YQPF_HEX, 10133),
    ROW("Time Background Color", TimeBackgroundColor, YQPF_HEX, 10141),
    ROW("Default Time Format", DefaultTimeFormat, YQPF_SIGNED, 10013),
    ROW("Default Tempo", DefaultTempo, YQPF_DOUBLE, 10014),
    ROW("Default Time Signature", DefaultTimeSignature, YQPF_SIGNED, 10015),
    ROW("Default Sample Rate", DefaultSampleRate, YQPF_SIGNED, 10016),
    ROW("Default Frame Rate", DefaultFrameRate, YQPF_DOUBLE, 10017),
    ROW("Default Ruler Offset", DefaultRulerOffset, YQPF_INT64, 10235),
    ROW(nullptr, TimeDisplayMode, YQPF_SIGNED, 10236),
    ROW(nullptr, v10276, YQPF_BOOL, 10276),
    ROW("Truncate Time Display", TruncateTimeDisplay, YQPF_BOOL, 10286),
    ROW("TimeDisplayLazyPaint", TimeDisplayLazyPaint, YQPF_BOOL, 10197),
    ROW("TimeDisplayPaintOffscreen", TimeDisplayPaintOffscreen, YQPF_BOOL, 10198),
    ROW("TimeDisplayWidth (chars)", TimeDisplayWidthChars, YQPF_SIGNED, 10199),
    ROW(nullptr, v10024, YQPF_BOOL, 10024),
    ROW(nullptr, v10025, YQPF_BOOL, 10025),
    ROW(nullptr, fQuickFades, YQPF_SIGNED, 10249),
    ROW(nullptr, QuickFadeLength, YQPF_INT64, 10250),
    ROW(nullptr, v10057, YQPF_KEPT | YQPF_SIGNED, 10057),
    ROW(nullptr, v10079, YQPF_SIGNED, 10079),
    ROW(nullptr, v10088, YQPF_SIGNED, 10088),
    ROW(nullptr, v10084, YQPF_SIGNED, 10084),
    ROW(nullptr, v10085, YQPF_SIGNED, 10085),
    ROW(nullptr, v10086, YQPF_SIGNED, 10086),
    ROW(nullptr, v10087, YQPF_SIGNED, 10087),
    SEPARATOR,
    ROW(nullptr, v10022, YQPF_BOOL, 10022),
    ROW(nullptr, v10021, YQPF_BOOL, 10021),
    ROW(nullptr, v10156, YQPF_KEPT | YQPF_HEX, 10156),
    ROW(nullptr, v10157, YQPF_KEPT | YQPF_HEX, 10157),
    ROW(nullptr, v10231, YQPF_FLOAT, 10231),
    ROW(nullptr, v10228, YQPF_SIGNED, 10228),
    ROW("Draw Event Data", DrawEventData, YQPF_BOOL, 10053),
    ROW("Draw Mono as Stereo", DrawMonoAsStereo, YQPF_BOOL, 10026),
    ROW("Draw Stereo as Mono", DrawStereoAsMono, YQPF_BOOL, 10048),
    ROW("Draw Normalized Waves", DrawNormalizedWaves, YQPF_BOOL, 10139),
    ROW(nullptr, NormalizePeakLevel, YQPF_FLOAT, 10140),
    ROW("Build 8-Bit Peak Files", Build8BitPeakFiles, YQPF_BOOL, 10195),
    ROW("Normal Peak Ratio", NormalPeakRatio, YQPF_SIGNED, 10201),
    ROW("Super Peak Ratio", SuperPeakRatio, YQPF_SIGNED, 10202),
    SEPARATOR,
    ROW(nullptr, v10093, YQPF_BOOL, 10093),
    ROW("Video Decompress Full", VideoDecompressFull, YQPF_BOOL, 10020),
    ROW("Init Video on Startup", InitVideoOnStartup, YQPF_BOOL, 10212),
    ROW("Draw Video Frames", DrawVideoFrames, YQPF_BOOL, 10049),
    ROW("Failed video draw color", FailedVideoDrawColor, YQPF_HEX, 10095),
    ROW("Draw End Frames Only", DrawEndFramesOnly, YQPF_BOOL, 10050),
    ROW("Draw Video Frame Nums", DrawVideoFrameNums, YQPF_BOOL, 10076),
    ROW("Animate Video Events", AnimateVideoEvents, YQPF_BOOL, 10082),
    ROW("Draw thumbnails in 555", DrawThumbnailsIn555, YQPF_BOOL, 10077),
    ROW("Default Cached Thumbnails Per Event", DefaultCachedThumbnailsPerEvent, YQPF_SIGNED, 10080),
    ROW(nullptr, v10083, YQPF_SIGNED, 10083),
    ROW(nullptr, v10089, YQPF_SIGNED, 10089),
    ROW(nullptr, v10090, YQPF_SIGNED, 10090),
    ROW(nullptr, v10132, YQPF_BOOL, 10132),
    ROW("ntDefVideoStillLength", NtDefVideoStillLength, YQPF_INT64, 10154),
    ROW("VideoPreviewLazyPaint", VideoPreviewLazyPaint, YQPF_BOOL, 10200),
    ROW("VideoPreviewShowTransport", VideoPreviewShowTransport, YQPF_BOOL, 10203),
    ROW(nullptr, v10153, YQPF_BOOL, 10153),
    ROW(nullptr, v10155, YQPF_BOOL, 10155),
    SEPARATOR,
    ROW(nullptr, v10206, YQPF_BOOL, 10206),
    ROW(nullptr, v10207, YQPF_SIGNED, 10207),
    ROW(nullptr, v10208, YQPF_SIGNED, 10208),
    ROW(nullptr, v10209, YQPF_SIGNED, 10209),
    ROW(nullptr, v10210, YQPF_SIGNED, 10210),
    ROW(nullptr, v10211, YQPF_SIGNED, 10211),
    ROW(nullptr, v10216, YQPF_BOOL, 10216),
    ROW(nullptr, v10217, YQPF_SIGNED, 10217),
    ROW(nullptr, v10218, YQPF_SIGNED, 10218),
    ROW(nullptr, v10219, YQPF_SIGNED, 10219),
    ROW(nullptr, v10220, YQPF_SIGNED, 10220),
    ROW(nullptr, v10251, YQPF_TEXT, 10251),
    ROW(nullptr, v10252, YQPF_TEXT, 10252),
    ROW(nullptr, v10253, YQPF_TEXT, 10253),
    ROW(nullptr, v10254, YQPF_SIGNED, 10254),
    ROW(nullptr, v10287, YQPF_SIGNED, 10287),
    ROW(nullptr, v10288, YQPF_SIGNED, 10288),
    ROW(nullptr, v10292, YQPF_SIGNED, 10292),
    ROW(nullptr, v10264, YQPF_SIGNED, 10264),
    ROW(nullptr, v10265, YQPF_SIGNED, 10265),
    ROW(nullptr, v10285, YQPF_BOOL, 10285),
    ROW(nullptr, v10255, YQPF_SIGNED, 10255),
    ROW("Use timeSetEvent In Video Render", UseTimeSetEventInVideoRender, YQPF_BOOL, 10263),
    ROW("Video SeekScrub Update Interval", VideoSeekScrubUpdateInterval, YQPF_SIGNED, 10277),
    ROW("Paste Repeat Maximum Count", PasteRepeatMaximumCount, YQPF_SIGNED, 10279),
    ROW("Show Post Record Dialog", ShowPostRecordDialog, YQPF_BOOL, 10282),
    ROW("GroupFxWithBuses", GroupFxWithBuses, YQPF_SIGNED, 10269),
    ROW(nullptr, v10289, YQPF_BOOL, 10289),
    SEPARATOR,
    ROW("Master Show Preview Fader", MasterShowPreviewFader, YQPF_BOOL, 10213),
    ROW("Master Show FX", MasterShowFX, YQPF_BOOL, 10214),
    ROW("Master Show Mono", MasterShowMono, YQPF_BOOL, 10215),
    ROW(nullptr, SelectPopupWidth, YQPF_SIGNED, 10256),
    ROW(nullptr, SelectPopupHeight, YQPF_SIGNED, 10257),
    ROW("Default Record Port", DefaultRecordPort, YQPF_SIGNED, 10271),
    ROW("Default Record Port Label", DefaultRecordPortLabel, YQPF_TEXT, 10241),
    ROW("Paste Repeat Even Spacing", PasteRepeatEvenSpacing, YQPF_BOOL, 10245),
    ROW("Paste Repeat Default Format", PasteRepeatDefaultFormat, YQPF_SIGNED, 10246),
    ROW("Paste Repeat Object Count", PasteRepeatObjectCount, YQPF_SIGNED, 10247),
    ROW("Paste Repeat Default Spacing", PasteRepeatDefaultSpacing, YQPF_FLOAT, 10248),
    SEPARATOR,
    ROW("Min project display length", MinProjectDisplayLength, YQPF_INT64, 10075),
    ROW("Play past end of project", PlayPastEndOfProject, YQPF_INT64, 10104),
    ROW("Default Meter Floor", DefaultMeterFloor, YQPF_SIGNED, 10071),
    ROW("Meter Range", MeterRange, YQPF_SIGNED, 10072),
    ROW("MixerMeterFloor", MixerMeterFloor, YQPF_SIGNED, 10290),
    ROW("MixerMeterStyle", MixerMeterStyle, YQPF_HEX, 10291),
    ROW(nullptr, v10091, YQPF_SIGNED, 10091),
    ROW(nullptr, v10094, YQPF_SIGNED, 10094),
    ROW(nullptr, v10234, YQPF_KEPT | YQPF_HEX, 10234),
    ROW("Move Selection on Edit", MoveSelectionOnEdit, YQPF_BOOL, 10204),
    ROW("Default Track Height", DefaultTrackHeight, YQPF_SIGNED, 10051),
    ROW("Min Track Height for Envelopes", MinTrackHeightForEnvelopes, YQPF_SIGNED, 10052),
    ROW("Snap Width (in pixels)", SnapWidthInPixels, YQPF_SIGNED, 10148),
    ROW("Default horz zoom", DefaultHorzZoom, YQPF_SIGNED, 10065),
    ROW("DragScroll Rate", DragScrollRate, YQPF_SIGNED, 10205),
    ROW("Slave Loop to Selection", SlaveLoopToSelection, YQPF_SIGNED, 10158),
    ROW("Show Markers", ShowMarkers, YQPF_BOOL, 10011),
    ROW("Show Regions", ShowRegions, YQPF_BOOL, 10012),
    ROW("Show Hidden Events", ShowHiddenEvents, YQPF_BOOL, 10018),
    ROW("Show Hidden Tracks", ShowHiddenTracks, YQPF_BOOL, 10019),
    ROW("Show Track Envelopes", ShowTrackEnvelopes, YQPF_BOOL, 10097),
    ROW("Show Event Envelopes", ShowEventEnvelopes, YQPF_BOOL, 10023),
    ROW("Show ASR's", ShowASRS, YQPF_BOOL, 10047),
    ROW("Show XFade Mode", ShowXFadeMode, YQPF_SIGNED, 10227),
    ROW("Show Snap Marks", ShowSnapMarks, YQPF_BOOL, 10098),
    SEPARATOR,
    ROW(nullptr, PlaybackBufferingCopy, YQPF_INT64, 10268),
    ROW(nullptr, PlaybackBuffering, YQPF_INT64, 10081),
    ROW("Track Render Buffering/Latency", TrackRenderBufferingLatency, YQPF_INT64, 10293),
    ROW("Puller Buffer Before Start", PullerBufferBeforeStart, YQPF_INT64, 10294),
    ROW(nullptr, v10186, YQPF_INT64, 10186),
    ROW(nullptr, v10187, YQPF_INT64, 10187),
    ROW(nullptr, v10221, YQPF_SIGNED, 10221),
    ROW(nullptr, v10223, YQPF_SIGNED, 10223),
    SEPARATOR,
    ROW(nullptr, v10229, YQPF_BOOL, 10229),
    ROW(nullptr, v10283, YQPF_BOOL, 10283),
    ROW(nullptr, v10230, YQPF_SIGNED, 10230),
    ROW(nullptr, v10284, YQPF_BOOL, 10284),
    ROW("Try 24 bit Packed first on Play", Try24BitPackedFirstOnPlay, YQPF_BOOL, 10272),
    ROW(nullptr, v10273, YQPF_BOOL, 10273),
    ROW("Try 24 bit Packed first on Rec ", Try24BitPackedFirstOnRec, YQPF_BOOL, 10274),
    ROW(nullptr, v10275, YQPF_BOOL, 10275),
    ROW("Filter below sample Rate", FilterBelowSampleRate, YQPF_SIGNED, 10295),
    ROW("Max number of FX per Graph", MaxNumberOfFXPerGraph, YQPF_SIGNED, 10278),
    ROW(nullptr, v10280, YQPF_BOOL, 10280),
    ROW(nullptr, v10281, YQPF_SIGNED, 10281),
    ROW("Record Buf Size", RecordBufSize, YQPF_SIGNED, 10192),
    ROW("Record Path", RecordPath, YQPF_TEXT, 10193),
    ROW(nullptr, v10188, YQPF_INT64, 10188),
    SEPARATOR,
    ROW(nullptr, v10149, YQPF_SIGNED, 10149),
    ROW(nullptr, v10150, YQPF_SIGNED, 10150),
    ROW(nullptr, v10151, YQPF_SIGNED, 10151),
    ROW(nullptr, v10109, YQPF_SIGNED, 10109),
    ROW(nullptr, v10110, YQPF_SIGNED, 10110),
    ROW(nullptr, v10111, YQPF_SIGNED, 10111),
    ROW(nullptr, v10222, YQPF_SIGNED, 10222),
    ROW(nullptr, v10224, YQPF_SIGNED, 10224),
    ROW(nullptr, v10112, YQPF_SIGNED, 10112),
    ROW(nullptr, v10113, YQPF_SIGNED, 10113),
    ROW(nullptr, v10114, YQPF_SIGNED, 10114),
    ROW(nullptr, v10146, YQPF_SIGNED, 10146),
    ROW("Meter Peak Sample size", MeterPeakSampleSize, YQPF_SIGNED, 10147),
    ROW(nullptr, v10225, YQPF_BOOL, 10225),
    ROW(nullptr, v10226, YQPF_BOOL, 10226),
    ROW("Default Preview Level", DefaultPreviewLevel, YQPF_FLOAT, 10108),
    SEPARATOR,
    ROW("Reader Max Outstanding IO's", ReaderMaxOutstandingIOS, YQPF_SIGNED, 10258),
    ROW("Reader buffer size (bytes)", ReaderBufferSizeBytes, YQPF_HEX, 10259),
    ROW("Reader pool min  size (bytes)", ReaderPoolMinSizeBytes, YQPF_HEX, 10270),
    ROW("Reader pool grow size (bytes)", ReaderPoolGrowSizeBytes, YQPF_HEX, 10260),
    ROW("Reader pool limit (bytes)", ReaderPoolLimitBytes, YQPF_HEX, 10261),
    ROW("Reader Disable OverlappedIO", ReaderDisableOverlappedIO, YQPF_BOOL, 10262),
    SEPARATOR,
    ROW(nullptr, v10163, YQPF_FLOAT, 10163),
    ROW(nullptr, v10164, YQPF_FLOAT, 10164),
    ROW(nullptr, v10165, YQPF_FLOAT, 10165),
    ROW(nullptr, v10166, YQPF_FLOAT, 10166),
    ROW("DefVidBkRed", DefVidBkRed, YQPF_FLOAT, 10115),
    ROW("DefVidBkGreen", DefVidBkGreen, YQPF_FLOAT, 10116),
    ROW("DefVidBkBlue", DefVidBkBlue, YQPF_FLOAT, 10117),
    ROW("DefVidBkAlpha", DefVidBkAlpha, YQPF_FLOAT, 10118),
    ROW(nullptr, v10159, YQPF_FLOAT, 10159),
    ROW(nullptr, v10160, YQPF_FLOAT, 10160),
    ROW(nullptr, v10161, YQPF_FLOAT, 10161),
    ROW(nullptr, v10162, YQPF_FLOAT, 10162),
    ROW(nullptr, v10119, YQPF_FLOAT, 10119),
    ROW(nullptr, v10120, YQPF_FLOAT, 10120),
    ROW(nullptr, v10121, YQPF_FLOAT, 10121),
    ROW(nullptr, v10122, YQPF_FLOAT, 10122),
    ROW(nullptr, v10123, YQPF_FLOAT, 10123),
    ROW(nullptr, v10124, YQPF_FLOAT, 10124),
    ROW(nullptr, v10125, YQPF_FLOAT, 10125),
    ROW(nullptr, v10126, YQPF_FLOAT, 10126),
    ROW("DefVidErrRed", DefVidErrRed, YQPF_FLOAT, 10127),
    ROW("DefVidErrGreen", DefVidErrGreen, YQPF_FLOAT, 10128),
    ROW("DefVidErrBlue", DefVidErrBlue, YQPF_FLOAT, 10129),
    ROW("DefVidErrAlpha", DefVidErrAlpha, YQPF_FLOAT, 10130),
    ROW(nullptr, v10184, YQPF_BOOL, 10184),
    ROW(nullptr, v10185, YQPF_SIGNED, 10185),
    ROW("Def Vid Render Width", DefVidRenderWidth, YQPF_SIGNED, 10167),
    ROW("Def Vid Render Height", DefVidRenderHeight, YQPF_SIGNED, 10168),
    ROW(nullptr, v10169, YQPF_SIGNED, 10169),
    ROW(nullptr, v10170, YQPF_HEX, 10170),
    ROW(nullptr, v10171, YQPF_SIGNED, 10171),
    ROW(nullptr, v10182, YQPF_DOUBLE, 10182),
    ROW(nullptr, v10183, YQPF_DOUBLE, 10183),
    ROW(nullptr, v10174, YQPF_BOOL, 10174),
    ROW(nullptr, v10175, YQPF_BOOL, 10175),
    ROW(nullptr, v10176, YQPF_BOOL, 10176),
    ROW(nullptr, v10177, YQPF_BOOL, 10177),
    ROW(nullptr, v10178, YQPF_SIGNED, 10178),
    ROW(nullptr, v10179, YQPF_SIGNED, 10179),
    ROW(nullptr, v10142, YQPF_HEX, 10142),
    ROW(nullptr, v10143, YQPF_HEX, 10143),
    ROW(nullptr, v10144, YQPF_HEX, 10144),
    ROW(nullptr, v10145, YQPF_HEX, 10145),
    ROW(nullptr, v10180, YQPF_HEX, 10180),
};

#undef ROW
#undef SEPARATOR

// Only replaces the handle: a store set before is not closed or written first.
void Settings_SetStore(HYQMETRIC store) { g_store = store; }
HYQMETRIC Settings_GetStore(void) { return g_store; }

namespace {

// Plain address arithmetic with no check. A separator's offset is 0, so it would give the start of
// the record; callers test the row's size before using the address.
BYTE* fieldOf(tPREFS* p, const YQPREFFIELD& f) { return reinterpret_cast<BYTE*>(p) + f.offset; }
// The const form serves g_DefaultPrefs and records that are only read, so nothing can be written
// through the pointer.
const BYTE* fieldOf(const tPREFS* p, const YQPREFFIELD& f) { return reinterpret_cast<const BYTE*>(p) + f.offset; }

// Tells whether a row takes part in reading and writing: it needs a field and a number inside the
// store's range for preferences. Prefs_Reset and the text check in Prefs_ValidateRanges look at
// the size alone, so they also reach fields outside that range.
bool stored(const YQPREFFIELD& f) { return f.size && f.setting >= YQPREF_FIRST && f.setting <= YQPREF_LAST; }

// The kind of value a row is stored as.
DWORD storeKind(const YQPREFFIELD& f)
{
    // The mask drops flags such as YQPF_KEPT before the comparison. Text is tested first, so a
    // text field that happened to be 4 bytes long would still be stored as a string.
    if ((f.type & 0xFF) == YQPF_TEXT)
        return YQMETRIC_STRING;
    // The size decides here, not the type flag. A 4-byte float is stored as its bit pattern, so
    // 0.5f goes out as the DWORD 0x3F000000, while 8-byte times and doubles go out as binary.
    // Reading and writing both ask this function; if they differed, stored values would not be
    // found again.
    return f.size == 4 ? YQMETRIC_DWORD : YQMETRIC_BINARY;
}

// The CRC table, built on first use.
const DWORD* crcTable()
{
    // Shared by all callers and filled without a lock, so the first call must not overlap with
    // another on a second thread.
    static DWORD table[256];
    static bool built = false;
    if (!built) {
        for (DWORD n = 0; n < 256; ++n) {
            DWORD c = n;
            // One step for each bit of the index, lowest bit first, with the reflected CRC-32
            // polynomial. For n = 128 seven shifts bring the value down to 1, and the eighth step
            // replaces it with 0xEDB88320, which becomes table[128].
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        // Set only after all 256 entries are in place.
        built = true;
    }
    return table;
}

// Expects lo <= hi. Where the upper bound is itself a preference, Prefs_ValidateRanges clamps that
// bound first.
LONG clampLong(LONG v, LONG lo, LONG hi) { return v < lo ? lo : (v > hi ? hi : v); }
LONGLONG clampTime(LONGLONG v, LONGLONG lo, LONGLONG hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Not a test for non-zero: 5 becomes 1, but -1 becomes 0.
void clampBool(LONG& v) { v = clampLong(v, 0, 1); }

// A run of setting numbers, both ends included, and the kind of value to delete under them. The
// kind matters because a number can hold values of different kinds: 1000 to 1039 is listed once
// for strings and once for binary data.
struct DeletionRange {
    LONG first, last;
    DWORD kind;
};
// None of these numbers has a row in g_PrefFields, so Prefs_Reset has to delete them from the
// store directly. The table's own settings leave the store later, when the record is next written.
const DeletionRange kResetRanges[] = {
    {100, 101, YQMETRIC_BINARY},   {200, 201, YQMETRIC_STRING},   {300, 399, YQMETRIC_BINARY},
    {1000, 1039, YQMETRIC_STRING}, {1000, 1039, YQMETRIC_BINARY}, {20100, 20199, YQMETRIC_BINARY},
};

}  // namespace

// Continues a checksum over more bytes. Start with 0 and pass each result on: the sum of two
// blocks in turn equals that of the joined block. There is no inversion at the start or the end,
// so results differ from the usual CRC-32, and zero bytes at the very start leave a sum of 0
// unchanged. A count of 0 returns crc as it came.
DWORD Crc32_Update(DWORD crc, const void* bytes, DWORD count)
{
    const DWORD* table = crcTable();
    const BYTE* p = static_cast<const BYTE*>(bytes);
    for (DWORD i = 0; i < count; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Asks the file system through a search, with its peculiarities: a pattern with wildcards counts
// as existing when something matches it, and a path ending in a backslash is not found, so name a
// folder without one. A null or empty path gives FALSE.
BOOL Path_Exists(LPCSTR path, BOOL mustBeFolder)
{
    if (!path || !*path)
        return FALSE;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path, &data);
    if (find == INVALID_HANDLE_VALUE)
        return FALSE;
    // The search handle can go at once, since the attributes tested next are already in the local
    // record.
    FindClose(find);
    // Without mustBeFolder, files and folders both count.
    return !mustBeFolder || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A linear search that returns a pointer into the static table; it stays valid for the life of the
// program and must not be freed. The result is null for an unknown number. The size test keeps out
// rows without a field.
const YQPREFFIELD* Prefs_FindField(LONG setting)
{
    // All separators carry this same number, so it can't name a single row.
    if (setting == YQPREF_SEPARATOR)
        return nullptr;
    for (const YQPREFFIELD& f : g_PrefFields)
        if (f.setting == setting && f.size)
            return &f;
    return nullptr;
}

// Copies one setting out and returns the bytes written, or 0 when the setting is unknown, an
// argument is null or the buffer is empty or too small for a number. Text is cut to fit and its
// count includes the terminator, so an empty text returns 1 and can't be taken for a failure.
DWORD Prefs_ReadField(const tPREFS* prefs, LONG setting, void* out, DWORD size)
{
    const YQPREFFIELD* f = Prefs_FindField(setting);
    if (!f || !prefs || !out || !size)
        return 0;
    const BYTE* field = fieldOf(prefs, *f);
    if ((f->type & 0xFF) == YQPF_TEXT) {
        // The search for the terminator is bounded by the field, so a text that fills it
        // completely doesn't run on into the next field. "Arial" read into a 4-byte buffer becomes
        // "Ari" and returns 4; into a large one it returns 6.
        DWORD n = (DWORD)strnlen(reinterpret_cast<const char*>(field), f->size);
        if (n >= size)
            n = size - 1;
        memcpy(out, field, n);
        static_cast<char*>(out)[n] = 0;
        return n + 1;
    }
    // A part of a number would be meaningless, so it is all or nothing. A larger buffer is
    // accepted, and only the field's own bytes in it are written.
    if (size < f->size)
        return 0;
    memcpy(out, field, f->size);
    return f->size;
}

// Starts from the defaults and lays the stored values over them, so a setting that is absent, of
// another kind or of the wrong length keeps its default. Values are taken as they are: ranges are
// the business of Prefs_ValidateRanges, which should run afterwards and also acts on the fRunning
// read here. The stored checksum is loaded but not compared.
void Prefs_ReadStore(HYQMETRIC store, tPREFS* prefs)
{
    *prefs = g_DefaultPrefs;
    // Stays 0 unless the store supplies a version. Left at the default of 100, a missing version
    // would look like a current one.
    prefs->Version = 0;
    if (!store)
        return;
    for (const YQPREFFIELD& f : g_PrefFields) {
        if (!stored(f))
            continue;
        const DWORD kind = storeKind(f);
        // Existence is asked for the expected kind, so a value of another kind under the same
        // number is passed over.
        if (YqDoesMetricExist(store, f.setting, kind) != S_OK)
            continue;
        BYTE* field = fieldOf(prefs, f);
        if (kind == YQMETRIC_STRING) {
            // A text too long for its field reads as the default.
            char* text = reinterpret_cast<char*>(field);
            YqGetMetricStringEx(store, f.setting, text, (int)f.size,
                                reinterpret_cast<const char*>(fieldOf(&g_DefaultPrefs, f)), TRUE);
            // Ends the text inside the field whatever the store delivered. The size is at least 1
            // here, because stored() has refused rows of size 0.
            text[f.size - 1] = 0;
        } else if (kind == YQMETRIC_DWORD) {
            DWORD v = YqGetMetric(store, f.setting);
            // The bits are copied unconverted, since the field may be a float or an integer; an
            // assignment through a number would change a float's value.
            memcpy(field, &v, 4);
        } else {
            // A value of another length than the field keeps the default.
            BYTE* buffer = static_cast<BYTE*>(malloc(f.size + 1));
            // Without memory the field simply keeps the default it was given at the start.
            if (!buffer)
                continue;
            // One byte more than the field is offered, so that a longer value need not pass for an
            // exact fit. For an 8-byte field only a result of 8 is accepted; 4 or 9 gives the
            // default.
            DWORD got = YqGetMetricBinary(store, f.setting, buffer, f.size + 1);
            memcpy(field, got == f.size ? buffer : fieldOf(&g_DefaultPrefs, f), f.size);
            free(buffer);
        }
    }
}

// Puts the record back to its defaults, except for the YQPF_KEPT rows, and deletes the ranges of
// kResetRanges from the store. The preferences themselves are changed in memory only: the store
// follows at the next Prefs_WriteStore, which removes entries that equal their defaults. With a
// null store just the record is reset.
void Prefs_Reset(HYQMETRIC store, tPREFS* prefs)
{
    // The loop below would clear this too, its default being 0 and its row not kept; done here, it
    // holds even if either of these changes.
    prefs->ResetAllSettingsOnStartup = 0;
    for (const YQPREFFIELD& f : g_PrefFields)
        if (f.size && !(f.type & YQPF_KEPT))
            memcpy(fieldOf(prefs, f), fieldOf(&g_DefaultPrefs, f), f.size);
    if (!store)
        return;
    // The ranges add up to 284 deletions, made without asking first whether an entry exists.
    for (const DeletionRange& r : kResetRanges)
        for (LONG n = r.first; n <= r.last; ++n)
            YqDeleteMetric(store, n, r.kind);
}

// Brings a record into the ranges listed here, in place and without touching the store. It belongs
// after Prefs_ReadStore and before the values are used. The order of steps counts wherever one
// setting bounds another. Fields not mentioned here, apart from the ending of texts, pass through
// unchanged.
void Prefs_ValidateRanges(tPREFS* p)
{
    // Overwrites whatever version was read, so a caller that wants to know the stored one must
    // look before this call.
    p->Version = 100;
    clampBool(p->EnableRecentFilesMenu);
    clampBool(p->ShowFullPathsForRecentFiles);
    clampBool(p->v10004);
    clampBool(p->PromptToSaveVerezChunk);
    clampBool(p->PromptToUseVerezDispatch);
    // These two have no row in g_PrefFields, so Prefs_ReadStore leaves them at their default of 0
    // and Prefs_WriteStore gives them no entry.
    clampBool(p->fInternal1);
    clampBool(p->fInternal2);
    p->MaximumRecentFilesInMenu = clampLong(p->MaximumRecentFilesInMenu, 1, 9);
    p->QuickFadeLength = clampTime(p->QuickFadeLength, 1, 20000000);
    if (p->v10001 > 0xFFFF)
        p->v10001 = 0xFFFF;
    // Three values are accepted, though the row's type is YQPF_BOOL; clampBool would lose the 2.
    p->v10062 = clampLong(p->v10062, 0, 2);
    if (p->v10063 < -65)
        p->v10063 = -65;
    // Accepts powers of two only: a power of two shares no bit with the number below it. 1024 &
    // 1023 is 0 and stays; 1000 & 999 is 992, so 1000 gives way to the default. Zero needs its own
    // test, as it would pass the bit test.
    const LONG floor = p->DefaultMeterFloor;
    if (floor <= 0 || (floor & (floor - 1)))
        p->DefaultMeterFloor = g_DefaultPrefs.DefaultMeterFloor;
    // Just two values are possible, 0x800000 and 0x8000; anything else becomes the latter, which
    // is also the default.
    if (p->MeterRange != 0x800000)
        p->MeterRange = 0x8000;
    p->MaxNumberOfFXPerGraph = clampLong(p->MaxNumberOfFXPerGraph, 2, 199);
    p->v10079 = clampLong(p->v10079, 2, 0x4000);
    p->v10088 = clampLong(p->v10088, 2, 0x4000);
    p->v10084 = clampLong(p->v10084, 0, 0x4000);
    p->v10085 = clampLong(p->v10085, 0, 0x4000);
    p->v10086 = clampLong(p->v10086, 0, 0x4000);
    p->v10087 = clampLong(p->v10087, 0, 0x4000);
    const SIZE* font = YqGetUIFontSize(100);
    // Both heights must hold a line of the interface font plus 2. With a font 13 high the minimum
    // is 15; with no font size to be had it is 2.
    const LONG minimumHeight = (font ? font->cy : 0) + 2;
    p->v10083 = clampLong(p->v10083, minimumHeight, 0x4000);
    p->v10255 = clampLong(p->v10255, minimumHeight, 0x4000);
    // NaN fails both comparisons: it takes the default.
    if (!(p->NormalizePeakLevel >= 0.25f && p->NormalizePeakLevel <= 1.0f))
        p->NormalizePeakLevel = p->NormalizePeakLevel > 1.0f ? 1.0f
                                : p->NormalizePeakLevel < 0.25f ? 0.25f : g_DefaultPrefs.NormalizePeakLevel;
    p->v10149 = clampLong(p->v10149, 1, 4);
    // Must come before the next line, which uses it as the upper bound. With 300 in both, v10151
    // drops to 256 and v10150 follows; the other way round, v10150 would stay at 300.
    p->v10151 = clampLong(p->v10151, 1, 256);
    p->v10150 = clampLong(p->v10150, 1, p->v10151);
    // A number of three digits or more is reduced to its tens digit: 123 / 10 is 12, and 12 % 10
    // is 2. Numbers from 10 to 99 don't come through here; the clamp below turns them into 9.
    if (p->SkinID0To9 >= 100)
        p->SkinID0To9 = (p->SkinID0To9 / 10) % 10;
    p->SkinID0To9 = clampLong(p->SkinID0To9, 0, 9);
    // This and the next line settle the upper bounds used by the two after them. A copy value of
    // 50000 first rises to 100000, and a PlaybackBuffering of 5000000 then falls to that same
    // 100000.
    p->PlaybackBufferingCopy = clampTime(p->PlaybackBufferingCopy, 100000, 20000000);
    p->v10186 = clampTime(p->v10186, 100000, 20000000);
    p->PlaybackBuffering = clampTime(p->PlaybackBuffering, 100000, p->PlaybackBufferingCopy);
    p->v10187 = clampTime(p->v10187, 100000, p->v10186);
    // The pool is at least 8 MB (0x800000) and at most half of the physical memory beyond the
    // first 16 MB. The comparisons are made as DWORD, so a value with the top bit set counts as
    // very large and not as negative.
    if ((DWORD)p->ReaderPoolMinSizeBytes >= 0x800000) {
        MEMORYSTATUSEX memory{};
        // The call fails unless the size is filled in first. Since the record starts zeroed, a
        // failed call reads as 0 MB and leads to the 8 MB limit.
        memory.dwLength = sizeof(memory);
        GlobalMemoryStatusEx(&memory);
        const LONGLONG mb = (LONGLONG)(memory.ullTotalPhys >> 20);
        // Counted in whole megabytes: with 512 MB the limit is (512 - 16) / 2 = 248 MB. With 17 MB
        // the division gives 0, which the next line raises to 8 MB.
        const LONGLONG limit = mb > 16 ? ((mb - 16) / 2) << 20 : 0x800000;
        // The ceiling 0x7FF00000 is 2047 MB, which still fits a signed 32-bit number. A machine
        // with 8192 MB would otherwise get 4088 MB.
        const LONGLONG capped = limit < 0x800000 ? 0x800000 : (limit > 0x7FF00000 ? 0x7FF00000 : limit);
        if ((DWORD)p->ReaderPoolMinSizeBytes > (DWORD)capped)
            p->ReaderPoolMinSizeBytes = (DWORD)capped;
    } else {
        p->ReaderPoolMinSizeBytes = 0x800000;
    }
    // The language is one of the program's table; its code names a file
    // beside the program, so no other text is taken.
    static const char* const kLanguageCodes[] = {"DEF", "ENU", "FRA", "ITA", "DEU", "ESP", "JPN"};
    // The 7 is the number of codes in kLanguageCodes and has to change with that table. The index
    // and the identifier are checked separately; neither is derived from the other.
    if (p->LanguageIndex < 0 || p->LanguageIndex >= 7)
        p->LanguageIndex = 0;
    // An empty identifier is valid and stays empty.
    if (p->LanguageIdentifier[0]) {
        bool known = false;
        for (const char* code : kLanguageCodes)
            known = known || !lstrcmpiA(code, p->LanguageIdentifier);
        // Unknown text is replaced by the empty identifier, not by the first code of the table.
        if (!known)
            p->LanguageIdentifier[0] = 0;
    }
    // Text fields always end inside their buffers.
    for (const YQPREFFIELD& f : g_PrefFields)
        if (f.size && (f.type & 0xFF) == YQPF_TEXT)
            fieldOf(p, f)[f.size - 1] = 0;
    // Has to look at fRunning before the line below clears it. When the flag was read as set, the
    // last project is forgotten; being empty like its default, it also leaves the store at the
    // next write.
    if (p->fRunning)
        p->LastOpenProject[0] = 0;
    p->fRunning = 0;
}

// Keeps the store down to what differs from the defaults, plus the YQPF_KEPT rows; Prefs_ReadStore
// fills the gaps from g_DefaultPrefs. The record is changed as well: fRunning and Checksum are set
// even when there is no store. Ranges are not checked here.
void Prefs_WriteStore(HYQMETRIC store, tPREFS* prefs)
{
    // Cleared ahead of the checksum and the loop, so both work on the record in its final state.
    prefs->fRunning = 0;
    // Has to precede the loop, because Checksum is itself one of the rows written. The sum covers
    // the raw bytes of one stretch of the record, so moving fields within that stretch changes it
    // even when no setting has.
    prefs->Checksum =
        Crc32_Update(0, reinterpret_cast<const BYTE*>(prefs) + YQPREFS_CRC_OFFSET, YQPREFS_CRC_BYTES);
    if (!store)
        return;
    for (const YQPREFFIELD& f : g_PrefFields) {
        if (!stored(f))
            continue;
        const DWORD kind = storeKind(f);
        const BYTE* field = fieldOf(prefs, f);
        const BYTE* def = fieldOf(&g_DefaultPrefs, f);
        bool same;
        // Texts are compared up to their terminator, so leftovers behind it don't count as a
        // difference. Everything else is compared byte for byte, which for floats means the same
        // bits and not merely equal values.
        if (kind == YQMETRIC_STRING)
            same = strncmp(reinterpret_cast<const char*>(field), reinterpret_cast<const char*>(def), f.size) == 0;
        else
            same = memcmp(field, def, f.size) == 0;
        // An ordinary setting that is back at its default loses its entry, so an old value can't
        // return at the next read. Kept rows skip this and are written in either case.
        if (same && !(f.type & YQPF_KEPT)) {
            YqDeleteMetric(store, f.setting, kind);
            continue;
        }
        if (kind == YQMETRIC_STRING) {
            char text[1025];
            // The limit is the smaller of the field and the buffer, so the copy neither reads past
            // the field nor overruns the buffer, and it is always terminated. At most 1024
            // characters reach the store.
            lstrcpynA(text, reinterpret_cast<const char*>(field), (int)(f.size < sizeof(text) ? f.size : sizeof(text)));
            YqSetMetricString(store, f.setting, text);
        } else if (kind == YQMETRIC_DWORD) {
            DWORD v;
            // The counterpart of the copy in Prefs_ReadStore: a float's bits travel unchanged
            // inside the DWORD.
            memcpy(&v, field, 4);
            YqSetMetric(store, f.setting, v);
        } else {
            // Written with exactly the field's length, the only length Prefs_ReadStore accepts
            // back.
            YqSetMetricBinary(store, f.setting, field, f.size);
        }
    }
}

// Writes to the store given to Settings_SetStore, and like Prefs_WriteStore it updates fRunning
// and Checksum in the record passed in. The result is 1 whether or not a store is set, so it says
// nothing about what was written.
int Prefs_Save(tPREFS* prefs)
{
    Prefs_WriteStore(g_store, prefs);
    return 1;
}
