// settingsdialog.h - the control ids of the codec's settings dialog (internal).
#pragma once
#define IDD_MP3_CODEC_SETTINGS 100
#define IDC_MP3_BITRATE 1001
#define IDC_MP3_QUALITY 1002
#define IDC_MP3_MONO 1003
#define IDC_MP3_FORMAT 1004
