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
