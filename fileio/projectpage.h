// projectpage.h - control ids of the project type's settings page (internal).
#pragma once
#define IDD_PROJECT_PAGE      111
#define IDC_PROJECT_EXTERNAL  1010
#define IDC_PROJECT_UNICODE   1011
#define IDC_PROJECT_EMBED     1012
