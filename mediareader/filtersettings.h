// filtersettings.h - resource ids of the filter settings dialog (internal).
#pragma once

#define IDD_DARVIX_PAGES     100
#define IDC_DARVIX_APPLY     1001
#define IDC_DARVIX_TABS      1000
#define IDC_DARVIX_LIST      1007
