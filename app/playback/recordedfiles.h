// recordedfiles.h - the resource ids of the Recorded Files dialog.
#pragma once

#define IDD_RECORDEDFILES       819
#define IDI_RECFILES_FILE       221
#define IDC_RECFILES_RENAME     3
#define IDC_RECFILES_LIST       1077
#define IDC_RECFILES_SHOWAFTER  1135
#define IDC_RECFILES_DELETE     1183
#define IDC_RECFILES_DELETEALL  1184
#define IDC_RECFILES_FOLDER     1185
