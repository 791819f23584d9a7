/* talun/prefslist.h - the one list of the program's preferences, from which
 * the preferences record's fields, their defaults and the rows of the
 * settings table are made (talun/prefs.h, app/shell/prefs.cpp).
 *
 * Each entry is X(type, field, extent, setting, row type, label, default):
 * the C type of the field and its array extent (empty for a single value),
 * the field's name in tPREFS, the setting number it is stored as, the row's
 * type and flags (YQPF_*), the label shown on the Internal page (nullptr for
 * an unlabelled row) and the default value (a text for text fields; the
 * 80-byte block of 10234 defaults to zero bytes).
 *
 * The entries are grouped as the settings table shows them, one separator
 * row between groups (TALUN_PREFS_TABLE).  The record keeps the groups in
 * another order (TALUN_PREFS_RECORD): the checksummed bytes run from the
 * field after the reset flag up to the checksum, so the checksum and the
 * groups after it sit at the end.  Moving, adding or retyping an entry
 * changes the stored record; prefs.h checks its size and the checksummed
 * length.
 *
 * A field named ReservedNNNNN is a setting the program stores, resets and
 * keeps in range but does not read itself. */
#ifndef TALUN_PREFSLIST_H
#define TALUN_PREFSLIST_H

/* The record's version and the reset request. */
#define TALUN_PREFS_GROUP1(X) \
    X(DWORD, Version, , 10000, YQPF_KEPT | YQPF_HEX, nullptr, 0x64) \
    X(LONG, ResetAllSettingsOnStartup, , 10067, YQPF_BOOL, "Reset all settings on startup", FALSE)

/* Kept words of the program's own. */
#define TALUN_PREFS_GROUP2A(X) \
    X(LONG, Reserved10242, , 10242, YQPF_KEPT | YQPF_SIGNED, nullptr, 64) \
    X(LONG, Reserved10243, , 10243, YQPF_KEPT | YQPF_SIGNED, nullptr, 16) \
    X(LONG, Reserved10244, , 10244, YQPF_KEPT | YQPF_BOOL, nullptr, FALSE)

/* The checksum, stored after the checksummed bytes. */
#define TALUN_PREFS_CHECKSUM(X) \
    X(DWORD, Checksum, , 10073, YQPF_KEPT | YQPF_HEX, nullptr, 0)

/* Start-up, files, recent files and language. */
#define TALUN_PREFS_GROUP2B(X) \
    X(LONG, fRunning, , 10005, YQPF_KEPT | YQPF_BOOL, nullptr, FALSE) \
    X(LONG, HideSplashOnStartup, , 10060, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, ShowTipOfTheDayOnStartup, , 10240, YQPF_BOOL, nullptr, TRUE) \
    X(LONG, CurrentTipOfTheDay, , 10239, YQPF_SIGNED, "Current Tip of the Day", 0) \
    X(LONG, MinSplashTimeMs, , 10059, YQPF_SIGNED, "Min Splash Time (ms)", 3000) \
    X(LONG, UseMultiMonitorAPIS, , 10054, YQPF_BOOL, "Use Multi Monitor API's", FALSE) \
    X(LONG, UseScrollWindowEx, , 10078, YQPF_BOOL, "Use ScrollWindowEx", TRUE) \
    X(LONG, PassOnExceptions, , 10058, YQPF_BOOL, "Pass on exceptions", FALSE) \
    X(LONG, AlwaysUseWindowsClipboard, , 10233, YQPF_BOOL, "Always use windows clipboard", FALSE) \
    X(LONG, ReopenLastProject, , 10004, YQPF_BOOL, nullptr, TRUE) \
    X(char, LastOpenProject, [260], 10006, YQPF_TEXT, "Last open project", "") \
    X(char, TemporaryFolder, [260], 10061, YQPF_TEXT, "Temporary folder", "") \
    X(char, SoundEditor, [260], 10074, YQPF_TEXT, "Sound Editor", "") \
    X(LONG, EnableRecentFilesMenu, , 10068, YQPF_BOOL, "Enable Recent Files Menu", TRUE) \
    X(LONG, ShowFullPathsForRecentFiles, , 10069, YQPF_BOOL, "Show Full Paths for Recent Files", TRUE) \
    X(LONG, PromptToSaveVerezChunk, , 10298, YQPF_BOOL, "Prompt to save Verez chunk", FALSE) \
    X(LONG, PromptToUseVerezDispatch, , 10299, YQPF_BOOL, "Prompt to use Verez dispatch", FALSE) \
    X(LONG, MaximumRecentFilesInMenu, , 10070, YQPF_SIGNED, "Maximum Recent Files in Menu", 6) \
    X(char, LanguageIdentifier, [260], 10296, YQPF_TEXT, "Language Identifier", "") \
    X(LONG, LanguageIndex, , 10297, YQPF_SIGNED, nullptr, 0)

/* The skin. */
#define TALUN_PREFS_GROUP3(X) \
    X(LONG, SkinID0To9, , 10134, YQPF_SIGNED, "Skin ID (0 to 9)", 2) \
    X(DWORD, SkinOptionFlags, , 10092, YQPF_HEX, "Skin Option Flags", 0)

/* Insert effects of new tracks and the summary texts of new projects. */
#define TALUN_PREFS_GROUP4(X) \
    X(char, InsertEffect1, [40], 10135, YQPF_TEXT, "Insert Effect 1", "{869419dd-501f-11d3-8cdc-00c04f6b8e4c}") \
    X(char, InsertEffect2, [40], 10136, YQPF_TEXT, "Insert Effect 2", "{8cb69a0a-10e8-11d2-9b89-00104b8d13c2}") \
    X(char, InsertEffect3, [40], 10137, YQPF_TEXT, "Insert Effect 3", "{23c9f225-40ec-11d2-9d36-00c04f8edc1e}") \
    X(char, InsertEffect4, [40], 10138, YQPF_TEXT, "Insert Effect 4", "{00000000-0000-0000-0000-000000000000}") \
    X(char, SummaryEngineer, [128], 10099, YQPF_TEXT, nullptr, "") \
    X(char, SummaryTitle, [128], 10100, YQPF_TEXT, nullptr, "") \
    X(char, SummaryArtist, [128], 10101, YQPF_TEXT, nullptr, "") \
    X(char, SummaryCopyright, [128], 10102, YQPF_TEXT, nullptr, "") \
    X(char, SummaryComments, [1024], 10103, YQPF_TEXT, nullptr, "")

/* Track view editing: snapping, grid and painting. */
#define TALUN_PREFS_GROUP5(X) \
    X(DWORD, Reserved10001, , 10001, YQPF_HEX, nullptr, 0) \
    X(LONG, Reserved10009, , 10009, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, Reserved10196, , 10196, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, Reserved10010, , 10010, YQPF_BOOL, nullptr, TRUE) \
    X(LONG, ShowCommandsRuler, , 10131, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, ShowKeyFramesRuler, , 10232, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, SnappingOn, , 10190, YQPF_BOOL, nullptr, TRUE) \
    X(LONG, SnapToGrid, , 10062, YQPF_BOOL, nullptr, TRUE) \
    X(LONG, SnapToMarkers, , 10191, YQPF_BOOL, nullptr, TRUE) \
    X(LONGLONG, GridSpacing, , 10063, YQPF_INT64, nullptr, 0LL) \
    X(LONG, MinimumVisibleGrid, , 10194, YQPF_SIGNED, "Minimum visible grid", 9) \
    X(LONG, SnapCursorToGrid, , 10064, YQPF_BOOL, "Snap Cursor to grid", TRUE) \
    X(LONG, PaintTrackviewDirect, , 10007, YQPF_BOOL, "Paint Trackview Direct", FALSE) \
    X(LONG, UseWavrelLikeWaveforms, , 10096, YQPF_BOOL, "Use Wavrel-Like Waveforms", TRUE) \
    X(LONG, CachePeaksOnEvents, , 10152, YQPF_BOOL, "Cache Peaks On Events", TRUE) \
    X(LONG, MeterRefreshRateMs, , 10008, YQPF_SIGNED, "Meter Refresh Rate (ms)", 33) \
    X(LONG, SmoothScrollTrackview, , 10237, YQPF_BOOL, "Smooth Scroll Trackview", FALSE) \
    X(LONG, SmoothScrollTrimmer, , 10238, YQPF_BOOL, "Smooth Scroll Trimmer", TRUE)

/* Colours, the time display, defaults of new projects and the frame layout. */
#define TALUN_PREFS_GROUP6(X) \
    X(DWORD, EmptyTrackColor, , 10044, YQPF_HEX, "Empty Track color", 0x400000F) \
    X(DWORD, EventOulineColor, , 10189, YQPF_HEX, "Event Ouline color", 0x404040) \
    X(char, FontForTimeDisplay, [64], 10066, YQPF_TEXT, "Font for Time display", "Arial") \
    X(DWORD, TimeTextColor, , 10133, YQPF_HEX, "Time Text Color", 0x4000012) \
    X(DWORD, TimeBackgroundColor, , 10141, YQPF_HEX, "Time Background Color", 0x400000F) \
    X(LONG, DefaultTimeFormat, , 10013, YQPF_SIGNED, "Default Time Format", 1) \
    X(double, DefaultTempo, , 10014, YQPF_DOUBLE, "Default Tempo", 120.0) \
    X(LONG, DefaultTimeSignature, , 10015, YQPF_SIGNED, "Default Time Signature", 262148) \
    X(LONG, DefaultSampleRate, , 10016, YQPF_SIGNED, "Default Sample Rate", 44100) \
    X(double, DefaultFrameRate, , 10017, YQPF_DOUBLE, "Default Frame Rate", 15.0) \
    X(LONGLONG, DefaultRulerOffset, , 10235, YQPF_INT64, "Default Ruler Offset", 0LL) \
    X(LONG, TimeDisplayMode, , 10236, YQPF_SIGNED, nullptr, 0) \
    X(LONG, TruncateTimeText, , 10276, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, TruncateTimeDisplay, , 10286, YQPF_BOOL, "Truncate Time Display", FALSE) \
    X(LONG, TimeDisplayLazyPaint, , 10197, YQPF_BOOL, "TimeDisplayLazyPaint", FALSE) \
    X(LONG, TimeDisplayPaintOffscreen, , 10198, YQPF_BOOL, "TimeDisplayPaintOffscreen", TRUE) \
    X(LONG, TimeDisplayWidthChars, , 10199, YQPF_SIGNED, "TimeDisplayWidth (chars)", 9) \
    X(LONG, RippleEdits, , 10024, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, AutoCrossfades, , 10025, YQPF_BOOL, nullptr, TRUE) \
    X(LONG, fQuickFades, , 10249, YQPF_SIGNED, nullptr, 1) \
    X(LONGLONG, QuickFadeLength, , 10250, YQPF_INT64, nullptr, 100000LL) \
    X(LONG, Reserved10057, , 10057, YQPF_KEPT | YQPF_SIGNED, nullptr, 0) \
    X(LONG, Reserved10079, , 10079, YQPF_SIGNED, nullptr, 200) \
    X(LONG, Reserved10088, , 10088, YQPF_SIGNED, nullptr, 24) \
    X(LONG, LeftPaneWidth, , 10084, YQPF_SIGNED, nullptr, 0) \
    X(LONG, LayoutTopGap, , 10085, YQPF_SIGNED, nullptr, 0) \
    X(LONG, RightPaneWidth, , 10086, YQPF_SIGNED, nullptr, 0) \
    X(LONG, DockerHeight, , 10087, YQPF_SIGNED, nullptr, 310)

/* Drawing events, waveforms and peak files. */
#define TALUN_PREFS_GROUP7(X) \
    X(LONG, ShowTakeNames, , 10022, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, DrawWaveforms, , 10021, YQPF_BOOL, nullptr, TRUE) \
    X(DWORD, EnvelopeShowBits, , 10156, YQPF_KEPT | YQPF_HEX, nullptr, 0xFFFFFFFFul) \
    X(DWORD, FxEnvelopeShowBits, , 10157, YQPF_KEPT | YQPF_HEX, nullptr, 0xFFFFFFFFul) \
    X(float, Reserved10231, , 10231, YQPF_FLOAT, nullptr, 0.5f) \
    X(LONG, Reserved10228, , 10228, YQPF_SIGNED, nullptr, 0) \
    X(LONG, DrawEventData, , 10053, YQPF_BOOL, "Draw Event Data", TRUE) \
    X(LONG, DrawMonoAsStereo, , 10026, YQPF_BOOL, "Draw Mono as Stereo", FALSE) \
    X(LONG, DrawStereoAsMono, , 10048, YQPF_BOOL, "Draw Stereo as Mono", FALSE) \
    X(LONG, DrawNormalizedWaves, , 10139, YQPF_BOOL, "Draw Normalized Waves", TRUE) \
    X(float, NormalizePeakLevel, , 10140, YQPF_FLOAT, nullptr, 0.98f) \
    X(LONG, Build8BitPeakFiles, , 10195, YQPF_BOOL, "Build 8-Bit Peak Files", TRUE) \
    X(LONG, NormalPeakRatio, , 10201, YQPF_SIGNED, "Normal Peak Ratio", 0) \
    X(LONG, SuperPeakRatio, , 10202, YQPF_SIGNED, "Super Peak Ratio", 0)

/* Drawing video and the video preview. */
#define TALUN_PREFS_GROUP8(X) \
    X(LONG, ShowVideoRuler, , 10093, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, VideoDecompressFull, , 10020, YQPF_BOOL, "Video Decompress Full", TRUE) \
    X(LONG, InitVideoOnStartup, , 10212, YQPF_BOOL, "Init Video on Startup", FALSE) \
    X(LONG, DrawVideoFrames, , 10049, YQPF_BOOL, "Draw Video Frames", TRUE) \
    X(DWORD, FailedVideoDrawColor, , 10095, YQPF_HEX, "Failed video draw color", 0xFFFFFF) \
    X(LONG, DrawEndFramesOnly, , 10050, YQPF_BOOL, "Draw End Frames Only", FALSE) \
    X(LONG, DrawVideoFrameNums, , 10076, YQPF_BOOL, "Draw Video Frame Nums", TRUE) \
    X(LONG, AnimateVideoEvents, , 10082, YQPF_BOOL, "Animate Video Events", TRUE) \
    X(LONG, DrawThumbnailsIn555, , 10077, YQPF_BOOL, "Draw thumbnails in 555", TRUE) \
    X(LONG, DefaultCachedThumbnailsPerEvent, , 10080, YQPF_SIGNED, "Default Cached Thumbnails Per Event", 6) \
    X(LONG, VideoRowHeight, , 10083, YQPF_SIGNED, nullptr, 60) \
    X(LONG, VideoPreviewStretch, , 10089, YQPF_SIGNED, nullptr, 0) \
    X(LONG, VideoPreviewBackground, , 10090, YQPF_SIGNED, nullptr, 0) \
    X(LONG, VideoPreviewSquarePixels, , 10132, YQPF_BOOL, nullptr, FALSE) \
    X(LONGLONG, NtDefVideoStillLength, , 10154, YQPF_INT64, "ntDefVideoStillLength", 50000000LL) \
    X(LONG, VideoPreviewLazyPaint, , 10200, YQPF_BOOL, "VideoPreviewLazyPaint", FALSE) \
    X(LONG, VideoPreviewShowTransport, , 10203, YQPF_BOOL, "VideoPreviewShowTransport", TRUE) \
    X(LONG, NewProjectVideoOption, , 10153, YQPF_BOOL, nullptr, TRUE) \
    X(LONG, NewProjectVideoSwitch, , 10155, YQPF_BOOL, nullptr, FALSE)

/* Rendering, recording and undo words. */
#define TALUN_PREFS_GROUP9(X) \
    X(LONG, Reserved10206, , 10206, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, Reserved10207, , 10207, YQPF_SIGNED, nullptr, 0) \
    X(LONG, Reserved10208, , 10208, YQPF_SIGNED, nullptr, 0) \
    X(LONG, Reserved10209, , 10209, YQPF_SIGNED, nullptr, 0) \
    X(LONG, Reserved10210, , 10210, YQPF_SIGNED, nullptr, 0) \
    X(LONG, Reserved10211, , 10211, YQPF_SIGNED, nullptr, 0) \
    X(LONG, Reserved10216, , 10216, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, Reserved10217, , 10217, YQPF_SIGNED, nullptr, 0) \
    X(LONG, Reserved10218, , 10218, YQPF_SIGNED, nullptr, 0) \
    X(LONG, Reserved10219, , 10219, YQPF_SIGNED, nullptr, 0) \
    X(LONG, Reserved10220, , 10220, YQPF_SIGNED, nullptr, 0) \
    X(char, Reserved10251, [260], 10251, YQPF_TEXT, nullptr, "") \
    X(char, Reserved10252, [6], 10252, YQPF_TEXT, nullptr, "wav") \
    X(char, Reserved10253, [260], 10253, YQPF_TEXT, nullptr, "") \
    X(LONG, Reserved10254, , 10254, YQPF_SIGNED, nullptr, 1) \
    X(LONG, Reserved10287, , 10287, YQPF_SIGNED, nullptr, 0) \
    X(LONG, Reserved10288, , 10288, YQPF_SIGNED, nullptr, 1) \
    X(LONG, Reserved10292, , 10292, YQPF_SIGNED, nullptr, 0) \
    X(LONG, Reserved10264, , 10264, YQPF_SIGNED, nullptr, 0) \
    X(LONG, Reserved10265, , 10265, YQPF_SIGNED, nullptr, 0) \
    X(LONG, OverrideFrameRate, , 10285, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, RowHeight, , 10255, YQPF_SIGNED, nullptr, 40) \
    X(LONG, UseTimeSetEventInVideoRender, , 10263, YQPF_BOOL, "Use timeSetEvent In Video Render", TRUE) \
    X(LONG, VideoSeekScrubUpdateInterval, , 10277, YQPF_SIGNED, "Video SeekScrub Update Interval", 100) \
    X(LONG, PasteRepeatMaximumCount, , 10279, YQPF_SIGNED, "Paste Repeat Maximum Count", 100) \
    X(LONG, ShowPostRecordDialog, , 10282, YQPF_BOOL, "Show Post Record Dialog", TRUE) \
    X(LONG, GroupFxWithBuses, , 10269, YQPF_SIGNED, "GroupFxWithBuses", 0) \
    X(LONG, UndoFxParameterChanges, , 10289, YQPF_BOOL, nullptr, TRUE)

/* The mixer window, record port and paste repeat. */
#define TALUN_PREFS_GROUP10(X) \
    X(LONG, MasterShowPreviewFader, , 10213, YQPF_BOOL, "Master Show Preview Fader", TRUE) \
    X(LONG, MasterShowFX, , 10214, YQPF_BOOL, "Master Show FX", TRUE) \
    X(LONG, MasterShowMono, , 10215, YQPF_BOOL, "Master Show Mono", FALSE) \
    X(LONG, SelectPopupWidth, , 10256, YQPF_SIGNED, nullptr, 0) \
    X(LONG, SelectPopupHeight, , 10257, YQPF_SIGNED, nullptr, 0) \
    X(LONG, DefaultRecordPort, , 10271, YQPF_SIGNED, "Default Record Port", 0) \
    X(char, DefaultRecordPortLabel, [64], 10241, YQPF_TEXT, "Default Record Port Label", "") \
    X(LONG, PasteRepeatEvenSpacing, , 10245, YQPF_BOOL, "Paste Repeat Even Spacing", TRUE) \
    X(LONG, PasteRepeatDefaultFormat, , 10246, YQPF_SIGNED, "Paste Repeat Default Format", 1) \
    X(LONG, PasteRepeatObjectCount, , 10247, YQPF_SIGNED, "Paste Repeat Object Count", 1) \
    X(float, PasteRepeatDefaultSpacing, , 10248, YQPF_FLOAT, "Paste Repeat Default Spacing", 1.0f)

/* Meters, track heights, zoom and what the track view shows. */
#define TALUN_PREFS_GROUP11(X) \
    X(LONGLONG, MinProjectDisplayLength, , 10075, YQPF_INT64, "Min project display length", 1200000000LL) \
    X(LONGLONG, PlayPastEndOfProject, , 10104, YQPF_INT64, "Play past end of project", 20000000LL) \
    X(LONG, DefaultMeterFloor, , 10071, YQPF_SIGNED, "Default Meter Floor", 1024) \
    X(LONG, MeterRange, , 10072, YQPF_SIGNED, "Meter Range", 32768) \
    X(LONG, MixerMeterFloor, , 10290, YQPF_SIGNED, "MixerMeterFloor", 1024) \
    X(DWORD, MixerMeterStyle, , 10291, YQPF_HEX, "MixerMeterStyle", 0x1800) \
    X(LONG, Reserved10091, , 10091, YQPF_SIGNED, nullptr, 20) \
    X(LONG, Reserved10094, , 10094, YQPF_SIGNED, nullptr, 2) \
    X(BYTE, Reserved10234, [80], 10234, YQPF_KEPT | YQPF_HEX, nullptr, 0) \
    X(LONG, MoveSelectionOnEdit, , 10204, YQPF_BOOL, "Move Selection on Edit", TRUE) \
    X(LONG, DefaultTrackHeight, , 10051, YQPF_SIGNED, "Default Track Height", 120) \
    X(LONG, MinTrackHeightForEnvelopes, , 10052, YQPF_SIGNED, "Min Track Height for Envelopes", 30) \
    X(LONG, SnapWidthInPixels, , 10148, YQPF_SIGNED, "Snap Width (in pixels)", 7) \
    X(LONG, DefaultHorzZoom, , 10065, YQPF_SIGNED, "Default horz zoom", 15) \
    X(LONG, DragScrollRate, , 10205, YQPF_SIGNED, "DragScroll Rate", 25) \
    X(LONG, SlaveLoopToSelection, , 10158, YQPF_SIGNED, "Slave Loop to Selection", 2) \
    X(LONG, ShowMarkers, , 10011, YQPF_BOOL, "Show Markers", TRUE) \
    X(LONG, ShowRegions, , 10012, YQPF_BOOL, "Show Regions", TRUE) \
    X(LONG, ShowHiddenEvents, , 10018, YQPF_BOOL, "Show Hidden Events", TRUE) \
    X(LONG, ShowHiddenTracks, , 10019, YQPF_BOOL, "Show Hidden Tracks", TRUE) \
    X(LONG, ShowTrackEnvelopes, , 10097, YQPF_BOOL, "Show Track Envelopes", TRUE) \
    X(LONG, ShowEventEnvelopes, , 10023, YQPF_BOOL, "Show Event Envelopes", TRUE) \
    X(LONG, ShowASRS, , 10047, YQPF_BOOL, "Show ASR's", TRUE) \
    X(LONG, ShowXFadeMode, , 10227, YQPF_SIGNED, "Show XFade Mode", 2) \
    X(LONG, ShowSnapMarks, , 10098, YQPF_BOOL, "Show Snap Marks", TRUE)

/* Playback and record buffering. */
#define TALUN_PREFS_GROUP12(X) \
    X(LONGLONG, PlaybackBufferingCopy, , 10268, YQPF_INT64, nullptr, 2500000LL) \
    X(LONGLONG, PlaybackBuffering, , 10081, YQPF_INT64, nullptr, 2500000LL) \
    X(LONGLONG, TrackRenderBufferingLatency, , 10293, YQPF_INT64, "Track Render Buffering/Latency", 6000000LL) \
    X(LONGLONG, PullerBufferBeforeStart, , 10294, YQPF_INT64, "Puller Buffer Before Start", 3000000LL) \
    X(LONGLONG, RecordBufferTime, , 10186, YQPF_INT64, nullptr, 20000000LL) \
    X(LONGLONG, MonitorBufferTime, , 10187, YQPF_INT64, nullptr, 500000LL) \
    X(LONG, ResampleFlags, , 10221, YQPF_SIGNED, nullptr, 1) \
    X(LONG, ResampleFlags2, , 10223, YQPF_SIGNED, nullptr, 0)

/* Devices, streams and recording. */
#define TALUN_PREFS_GROUP13(X) \
    X(LONG, KeepStreamsOpen, , 10229, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, LeaveOutMapperDevices, , 10283, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, MutedMediaKind, , 10230, YQPF_SIGNED, nullptr, 0) \
    X(LONG, RecordPortZero, , 10284, YQPF_BOOL, nullptr, TRUE) \
    X(LONG, Try24BitPackedFirstOnPlay, , 10272, YQPF_BOOL, "Try 24 bit Packed first on Play", FALSE) \
    X(LONG, DeviceParam68, , 10273, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, Try24BitPackedFirstOnRec, , 10274, YQPF_BOOL, "Try 24 bit Packed first on Rec ", FALSE) \
    X(LONG, SimultaneousPlayRecord, , 10275, YQPF_BOOL, nullptr, TRUE) \
    X(LONG, FilterBelowSampleRate, , 10295, YQPF_SIGNED, "Filter below sample Rate", 30000) \
    X(LONG, MaxNumberOfFXPerGraph, , 10278, YQPF_SIGNED, "Max number of FX per Graph", 32) \
    X(LONG, NoPortInvalidation, , 10280, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, Reserved10281, , 10281, YQPF_SIGNED, nullptr, 0) \
    X(LONG, RecordBufSize, , 10192, YQPF_SIGNED, "Record Buf Size", 49152) \
    X(char, RecordPath, [260], 10193, YQPF_TEXT, "Record Path", "") \
    X(LONGLONG, RecordSizeLimit, , 10188, YQPF_INT64, nullptr, 2000000000LL)

/* Audio formats of new projects, the mixer and the meters. */
#define TALUN_PREFS_GROUP14(X) \
    X(LONG, NewProjectBusLayout, , 10149, YQPF_SIGNED, nullptr, 1) \
    X(LONG, NewProjectBusCount, , 10150, YQPF_SIGNED, nullptr, 1) \
    X(LONG, MaxBusCount, , 10151, YQPF_SIGNED, nullptr, 26) \
    X(LONG, StreamFormatTag, , 10109, YQPF_SIGNED, nullptr, 3) \
    X(LONG, StreamBitsPerSample, , 10110, YQPF_SIGNED, nullptr, 32) \
    X(LONG, Reserved10111, , 10111, YQPF_SIGNED, nullptr, 44100) \
    X(LONG, Reserved10222, , 10222, YQPF_SIGNED, nullptr, 1) \
    X(LONG, Reserved10224, , 10224, YQPF_SIGNED, nullptr, 0) \
    X(LONG, DeviceFormatTag, , 10112, YQPF_SIGNED, nullptr, 1) \
    X(LONG, NewProjectBitsPerSample, , 10113, YQPF_SIGNED, nullptr, 16) \
    X(LONG, NewProjectSampleRate, , 10114, YQPF_SIGNED, nullptr, 44100) \
    X(LONG, MeterCapacity, , 10146, YQPF_SIGNED, nullptr, 2048) \
    X(LONG, MeterPeakSampleSize, , 10147, YQPF_SIGNED, "Meter Peak Sample size", 512) \
    X(LONG, HardwarePeakMeter, , 10225, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, HardwareMeterDecibels, , 10226, YQPF_BOOL, nullptr, FALSE) \
    X(float, DefaultPreviewLevel, , 10108, YQPF_FLOAT, "Default Preview Level", 0.75f)

/* The disk reader. */
#define TALUN_PREFS_GROUP15(X) \
    X(LONG, ReaderMaxOutstandingIOS, , 10258, YQPF_SIGNED, "Reader Max Outstanding IO's", 32) \
    X(DWORD, ReaderBufferSizeBytes, , 10259, YQPF_HEX, "Reader buffer size (bytes)", 0x18000) \
    X(DWORD, ReaderPoolMinSizeBytes, , 10270, YQPF_HEX, "Reader pool min  size (bytes)", 0x900000) \
    X(DWORD, ReaderPoolGrowSizeBytes, , 10260, YQPF_HEX, "Reader pool grow size (bytes)", 0x300000) \
    X(DWORD, ReaderPoolLimitBytes, , 10261, YQPF_HEX, "Reader pool limit (bytes)", 0x8000000) \
    X(LONG, ReaderDisableOverlappedIO, , 10262, YQPF_BOOL, "Reader Disable OverlappedIO", FALSE)

/* Video defaults of new projects. */
#define TALUN_PREFS_GROUP16(X) \
    X(float, DefVidSurfaceRed, , 10163, YQPF_FLOAT, nullptr, 0.0f) \
    X(float, DefVidSurfaceGreen, , 10164, YQPF_FLOAT, nullptr, 0.0f) \
    X(float, DefVidSurfaceBlue, , 10165, YQPF_FLOAT, nullptr, 0.0f) \
    X(float, DefVidSurfaceAlpha, , 10166, YQPF_FLOAT, nullptr, 1.0f) \
    X(float, DefVidBkRed, , 10115, YQPF_FLOAT, "DefVidBkRed", 0.0f) \
    X(float, DefVidBkGreen, , 10116, YQPF_FLOAT, "DefVidBkGreen", 0.0f) \
    X(float, DefVidBkBlue, , 10117, YQPF_FLOAT, "DefVidBkBlue", 0.0f) \
    X(float, DefVidBkAlpha, , 10118, YQPF_FLOAT, "DefVidBkAlpha", 1.0f) \
    X(float, DefVidFgRed, , 10159, YQPF_FLOAT, nullptr, 0.0f) \
    X(float, DefVidFgGreen, , 10160, YQPF_FLOAT, nullptr, 0.0f) \
    X(float, DefVidFgBlue, , 10161, YQPF_FLOAT, nullptr, 0.0f) \
    X(float, DefVidFgAlpha, , 10162, YQPF_FLOAT, nullptr, 1.0f) \
    X(float, DefVidFadeTopRed, , 10119, YQPF_FLOAT, nullptr, 1.0f) \
    X(float, DefVidFadeTopGreen, , 10120, YQPF_FLOAT, nullptr, 1.0f) \
    X(float, DefVidFadeTopBlue, , 10121, YQPF_FLOAT, nullptr, 1.0f) \
    X(float, DefVidFadeTopAlpha, , 10122, YQPF_FLOAT, nullptr, 1.0f) \
    X(float, DefVidFadeBottomRed, , 10123, YQPF_FLOAT, nullptr, 0.0f) \
    X(float, DefVidFadeBottomGreen, , 10124, YQPF_FLOAT, nullptr, 0.0f) \
    X(float, DefVidFadeBottomBlue, , 10125, YQPF_FLOAT, nullptr, 0.0f) \
    X(float, DefVidFadeBottomAlpha, , 10126, YQPF_FLOAT, nullptr, 1.0f) \
    X(float, DefVidErrRed, , 10127, YQPF_FLOAT, "DefVidErrRed", 0.0f) \
    X(float, DefVidErrGreen, , 10128, YQPF_FLOAT, "DefVidErrGreen", 0.0f) \
    X(float, DefVidErrBlue, , 10129, YQPF_FLOAT, "DefVidErrBlue", 0.0f) \
    X(float, DefVidErrAlpha, , 10130, YQPF_FLOAT, "DefVidErrAlpha", 1.0f) \
    X(LONG, VideoDebugBurnIn, , 10184, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, VideoIsolateField, , 10185, YQPF_SIGNED, nullptr, 0) \
    X(LONG, DefVidRenderWidth, , 10167, YQPF_SIGNED, "Def Vid Render Width", 320) \
    X(LONG, DefVidRenderHeight, , 10168, YQPF_SIGNED, "Def Vid Render Height", 240) \
    X(LONG, DefVidRenderPixelType, , 10169, YQPF_SIGNED, nullptr, 28) \
    X(DWORD, DefVidFormatBits, , 10170, YQPF_HEX, nullptr, 0) \
    X(LONG, DefVidInterlace, , 10171, YQPF_SIGNED, nullptr, 0) \
    X(double, DefVidPixelAspect, , 10182, YQPF_DOUBLE, nullptr, 1.0) \
    X(double, DefVidGamma, , 10183, YQPF_DOUBLE, nullptr, 1.0) \
    X(LONG, SubPixelSource, , 10174, YQPF_BOOL, nullptr, TRUE) \
    X(LONG, SubPixelDestination, , 10175, YQPF_BOOL, nullptr, TRUE) \
    X(LONG, SubPixelComposite, , 10176, YQPF_BOOL, nullptr, TRUE) \
    X(LONG, ConservativeAlpha, , 10177, YQPF_BOOL, nullptr, FALSE) \
    X(LONG, PreviewDivisorX, , 10178, YQPF_SIGNED, nullptr, 1) \
    X(LONG, PreviewDivisorY, , 10179, YQPF_SIGNED, nullptr, 1) \
    X(DWORD, Quality1, , 10142, YQPF_HEX, nullptr, 0x3) \
    X(DWORD, Quality2, , 10143, YQPF_HEX, nullptr, 0x3) \
    X(DWORD, Quality3, , 10144, YQPF_HEX, nullptr, 0x3) \
    X(DWORD, Quality4, , 10145, YQPF_HEX, nullptr, 0x3) \
    X(DWORD, Quality5, , 10180, YQPF_HEX, nullptr, 0x3)

/* The settings table's rows in order; S() is a separator row. */
#define TALUN_PREFS_TABLE(X, S) \
    TALUN_PREFS_GROUP1(X) S() TALUN_PREFS_GROUP2A(X) TALUN_PREFS_CHECKSUM(X) TALUN_PREFS_GROUP2B(X) S() \
    TALUN_PREFS_GROUP3(X) S() TALUN_PREFS_GROUP4(X) S() TALUN_PREFS_GROUP5(X) S() TALUN_PREFS_GROUP6(X) S() \
    TALUN_PREFS_GROUP7(X) S() TALUN_PREFS_GROUP8(X) S() TALUN_PREFS_GROUP9(X) S() TALUN_PREFS_GROUP10(X) S() \
    TALUN_PREFS_GROUP11(X) S() TALUN_PREFS_GROUP12(X) S() TALUN_PREFS_GROUP13(X) S() TALUN_PREFS_GROUP14(X) S() \
    TALUN_PREFS_GROUP15(X) S() TALUN_PREFS_GROUP16(X)

/* The record's stored fields in order. */
#define TALUN_PREFS_RECORD(X) \
    TALUN_PREFS_GROUP1(X) TALUN_PREFS_GROUP2A(X) TALUN_PREFS_GROUP2B(X) TALUN_PREFS_GROUP3(X) \
    TALUN_PREFS_GROUP4(X) TALUN_PREFS_GROUP5(X) TALUN_PREFS_GROUP6(X) TALUN_PREFS_GROUP7(X) \
    TALUN_PREFS_GROUP8(X) TALUN_PREFS_GROUP10(X) TALUN_PREFS_GROUP11(X) TALUN_PREFS_GROUP12(X) \
    TALUN_PREFS_GROUP15(X) TALUN_PREFS_GROUP16(X) TALUN_PREFS_CHECKSUM(X) TALUN_PREFS_GROUP9(X) \
    TALUN_PREFS_GROUP13(X) TALUN_PREFS_GROUP14(X)

#endif
