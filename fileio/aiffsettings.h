// aiffsettings.h - the AIFF filter's sample size choice: the "Wave Format
// Settings" dialog and the embedded settings page (internal).
//
// Threads: the dialog and the page run on the caller's user-interface
// thread; the stored stream records are read and replaced there only.
#pragma once
#include "fileiostate.h"
#include "yqfileio/settingspage.h"

#define IDD_AIFF_SETTINGS      107
#define IDD_AIFF_SETTINGS_PAGE 108
#define IDC_AIFF_FORMAT        1005
#define IDC_AIFF_ATTRIBUTES    1006

namespace yqfileio {

// The choice of one dialog or page: the source's format and the format
// chosen from it (none until an entry is selected).
struct AiffChoice {
    IYqFileFilter* filter;
    WAVEFORMATEX* chosen;
    WAVEFORMATEX source;
};

class AiffSettings {
public:
    explicit AiffSettings(IYqFileFilter* filter);
    ~AiffSettings();
    // The page; the filter's query that hands it out adds the reference.
    IYqFileSettingsPage* page();
    // The modal dialog over owner: on OK with a chosen format the out
    // record gets it and the filter's index.  S_OK also on Cancel.
    HRESULT runDialog(HWND owner, YQSTREAMINFO* out, const YQSTREAMINFO* source, DWORD flags, LONG filterIndex);

private:
    class Page;
    IYqFileFilter* filter_;
    Page* page_;
};

}  // namespace yqfileio
