// templatepage.h - ids of the template pages' dialog (internal).
#pragma once

#define IDD_TEMPLATE_AUDIO      789
#define IDC_TEMPLATE_NAME       1076
#define IDC_TEMPLATE_TOOLBAR_AT 1073
#define IDC_TEMPLATE_TOOLBAR    1074
#define IDC_TEMPLATE_DESCRIPTION 1080
#define IDC_TEMPLATE_FORMAT     1081
#define IDC_TEMPLATE_ATTRIBUTES 1082
#define IDC_TEMPLATE_RATE       1077
#define IDC_TEMPLATE_BITS       1078
#define IDC_TEMPLATE_CHANNELS   1079
// Commands of the toolbar's two buttons.
#define IDC_TEMPLATE_SAVE       1073
#define IDC_TEMPLATE_DELETE     1149
// The page's message that selects item lParam of the template list.
#define WM_TEMPLATE_SELECT      (WM_USER + 1)

// The MP3 templates' dialog: the strip's ids, and the codec settings.
#define IDD_MP3_TEMPLATES         792
#define IDC_MP3_SETTINGS          1023

// The video page of the AVI templates.
#define IDD_TEMPLATE_VIDEO        790
#define IDC_VIDEO_FRAMERATE       1020
#define IDC_VIDEO_FRAMESIZE       1014
#define IDC_VIDEO_WIDTH           1015
#define IDC_VIDEO_HEIGHT          1018
#define IDC_VIDEO_COMPRESSION     1013
#define IDC_VIDEO_COMPRESSOR_TEXT 1019
#define IDC_VIDEO_INTERLEAVE      1000
#define IDC_VIDEO_PERIOD          1032
