// templatepage.cpp - the template sheet's pages: the strip every page
// carries (template list, Save and Delete, description), the rules for
// saving, deleting and applying templates, and the audio page.
//
// The pages work on a working copy of the filter's current template and
// reach the filter only through its template interface.  They live on the
// sheet's thread; the page object is held in the dialog's user data.
#include "audiotemplates.h"
#include "templatepage.h"
#include <commctrl.h>
#include <stdlib.h>
#include <string>

namespace yqfileio {
namespace {

// Texts of the library's string table.
enum : UINT {
    kUntitled = 59, kUntitledDescription = 60, kProjectDefault = 61,
    kCantModifyProjectDefault = 62, kCantModifyBuiltIn = 63, kCantDeleteProjectDefault = 64,
    kCantDeleteBuiltIn = 65, kMono = 20001, kStereo = 20002, kSaveTip = 20005, kDeleteTip = 20006,
    kNoFormats = 20007, kAttrMulti = 20008, kAttrMono = 20009, kAttrStereo = 20010, kAttrMultipleStereo = 20012,
    kMultipleMono = 20100, kMultipleStereo = 20101,
};

std::string text(UINT id)
{
    char b[512];
    loadText(id, b, sizeof(b));
    return b;
}

std::string windowString(HWND w)
{
    char b[512] = {};
    GetWindowTextA(w, b, sizeof(b));
    return b;
}

WAVEFORMATEX headerOf(const YQRENDERTEMPLATE* t)
{
    WAVEFORMATEX f = {};
    if (t && t->audio)
        memcpy(&f, t->audio->formatHeader, kTemplateHeaderBytes);
    return f;
}

class TemplatePage {
public:
    TemplatePage(IYqTemplateFilter* filter, LONG position) : initial_(position), position_(position), filter_(filter)
    {
        filter_->AddRef();
    }
    virtual ~TemplatePage()
    {
        if (working_)
            filter_->FreeTemplate(&working_);
        filter_->Release();
    }

    HWND window_ = nullptr;
    bool cancelled_ = false;
    LONG initial_;
    LONG position_;

    virtual void initialise()
    {
        takeWorkingCopy();
        fillTemplateList();
        createToolbar();
    }
    virtual void command(int id, HWND control, int code)
    {
        if (id == IDC_TEMPLATE_SAVE || id == IDC_TEMPLATE_DELETE) {
            if (modified_) {
                copyText(working_->name, sizeof(working_->name), windowString(item(IDC_TEMPLATE_NAME)).c_str());
                copyText(working_->description, sizeof(working_->description),
                         windowString(item(IDC_TEMPLATE_DESCRIPTION)).c_str());
            }
            if (id == IDC_TEMPLATE_SAVE)
                save();
            else
                remove();
        } else if (id == IDC_TEMPLATE_NAME) {
            templateListNotification(code);
        } else if (id == IDC_TEMPLATE_DESCRIPTION) {
            descriptionNotification(code);
        }
        (void)control;
    }
    virtual void templateListNotification(int code)
    {
        if (filling_)
            return;
        HWND list = item(IDC_TEMPLATE_NAME);
        if (code == CBN_SELCHANGE) {
            LRESULT sel = SendMessageA(list, CB_GETCURSEL, 0, 0);
            if (sel == CB_ERR)
                return;
            position_ = (LONG)SendMessageA(list, CB_GETITEMDATA, sel, 0);
            filter_->SelectTemplate(position_);
            copyCurrentToWorking();
            showDescription();
            modified_ = typedName_ = false;
        } else if (code == CBN_EDITCHANGE) {
            setModified();
            typedName_ = true;
        } else if (code == CBN_KILLFOCUS && modified_) {
            copyText(working_->name, sizeof(working_->name), windowString(list).c_str());
        }
    }
    void descriptionNotification(int code)
    {
        if (filling_)
            return;
        if (code == EN_CHANGE)
            setModified();
        else if (code == EN_KILLFOCUS && modified_)
            copyText(working_->description, sizeof(working_->description),
                     windowString(item(IDC_TEMPLATE_DESCRIPTION)).c_str());
    }
    LRESULT sheetNotification(NMHDR* n)
    {
        switch (n->code) {
        case PSN_APPLY:
            apply();
            return PSNRET_NOERROR;
        case PSN_RESET:
            cancel();
            return 0;
        case PSN_KILLACTIVE:
            return FALSE;
        case PSN_SETACTIVE: {
            LONG now = position_;
            filter_->GetCurrentIndex(&now);
            if (now != position_) {
                // Another page changed the selection.
                position_ = now;
                initialise();
            }
            return 0;
        }
        }
        return 0;
    }
    virtual void apply()
    {
        if (!modified_) {
            filter_->SelectTemplate(position_);
            filter_->GetCurrentIndex(&position_);
            return;
        }
        const std::string untitled = text(kUntitled);
        YQRENDERTEMPLATE* current = nullptr;
        if (lstrcmpA(working_->name, untitled.c_str()) != 0) {
            filter_->DeleteTemplate(untitled.c_str());
            LONG n = 0;
            filter_->GetTemplateCount(&n);
            copyText(working_->name, sizeof(working_->name), untitled.c_str());
            copyText(working_->description, sizeof(working_->description), text(kUntitledDescription).c_str());
            working_->descriptionId = 0;
            position_ = n;
        }
        filter_->GetCurrentTemplate(&current);
        if (current)
            filter_->CopyTemplate(current, working_);
        filter_->SaveCurrentTemplate();
        filter_->SelectTemplate(position_);
        modified_ = false;
        fillTemplateList();
    }
    void cancel()
    {
        filter_->SelectTemplate(initial_);
        cancelled_ = true;
        position_ = initial_;
    }
    virtual void destroyed()
    {
        if (HWND bar = item(IDC_TEMPLATE_TOOLBAR))
            DestroyWindow(bar);
    }
    // Selects item i of the template list as a user would.
    void selectItem(LPARAM i)
    {
        SendMessageA(item(IDC_TEMPLATE_NAME), CB_SETCURSEL, (WPARAM)i, 0);
        templateListNotification(CBN_SELCHANGE);
    }

protected:
    HWND item(int id) const { return GetDlgItem(window_, id); }
    void setModified()
    {
        modified_ = true;
        PropSheet_Changed(GetParent(window_), window_);
    }
    void takeWorkingCopy()
    {
        if (working_)
            filter_->FreeTemplate(&working_);
        filter_->NewTemplate(&working_);
        copyCurrentToWorking();
    }
    void copyCurrentToWorking()
    {
        YQRENDERTEMPLATE* current = nullptr;
        filter_->GetCurrentTemplate(&current);
        if (current && working_) {
            filter_->CopyTemplate(working_, current);
            working_->descriptionId = current->descriptionId;
        }
    }
    void fillTemplateList()
    {
        filling_ = true;
        HWND list = item(IDC_TEMPLATE_NAME);
        SendMessageA(list, CB_RESETCONTENT, 0, 0);
        LONG count = 0;
        filter_->GetTemplateCount(&count);
        for (LONG i = 0; i < count; ++i) {
            char name[260] = {};
            filter_->GetTemplateName(i, name, sizeof(name));
            LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)name);
            SendMessageA(list, CB_SETITEMDATA, at, i);
        }
        LRESULT found = 0;
        for (LRESULT i = 0; i < count; ++i)
            if ((LONG)SendMessageA(list, CB_GETITEMDATA, i, 0) == position_)
                found = i;
        if (count > 0)
            position_ = (LONG)SendMessageA(list, CB_GETITEMDATA, found, 0);
        filter_->SelectTemplate(position_);
        copyCurrentToWorking();
        SendMessageA(list, CB_SETCURSEL, found, 0);
        showDescription();
        filling_ = false;
    }
    void showDescription()
    {
        bool was = filling_;
        filling_ = true;
        char description[261] = {};
        if (SendMessageA(item(IDC_TEMPLATE_NAME), CB_GETCURSEL, 0, 0) != CB_ERR)
            filter_->GetTemplateDescription(position_, description, sizeof(description));
        SetWindowTextA(item(IDC_TEMPLATE_DESCRIPTION), description);
        filling_ = was;
    }
    void createToolbar()
    {
        if (item(IDC_TEMPLATE_TOOLBAR))
            return;
        RECT at = {};
        GetWindowRect(item(IDC_TEMPLATE_TOOLBAR_AT), &at);
        MapWindowPoints(nullptr, window_, (POINT*)&at, 2);
        HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                                   WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS |
                                       CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE,
                                   at.left, at.top - 2, 56, 26, window_, (HMENU)(INT_PTR)IDC_TEMPLATE_TOOLBAR,
                                   libraryModule(), nullptr);
        if (!bar)
            return;
        SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        SendMessageA(bar, TB_SETBITMAPSIZE, 0, MAKELONG(16, 16));
        SendMessageA(bar, TB_LOADIMAGES, IDB_STD_SMALL_COLOR, (LPARAM)HINST_COMMCTRL);
        TBBUTTON buttons[2] = {};
        buttons[0].iBitmap = STD_FILESAVE;
        buttons[0].idCommand = IDC_TEMPLATE_SAVE;
        buttons[1].iBitmap = STD_DELETE;
        buttons[1].idCommand = IDC_TEMPLATE_DELETE;
        for (TBBUTTON& b : buttons) {
            b.fsState = TBSTATE_ENABLED;
            b.fsStyle = TBSTYLE_BUTTON;
        }
        SendMessageA(bar, TB_ADDBUTTONSA, 2, (LPARAM)buttons);
        SendMessageA(bar, TB_AUTOSIZE, 0, 0);
    }
    // Names of the built-in templates are not overwritten or deleted.
    bool refuseBuiltInName(UINT projectDefaultText, UINT builtInText)
    {
        if (!lstrcmpA(working_->name, text(kProjectDefault).c_str())) {
            MessageBoxA(window_, text(projectDefaultText).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
            return true;
        }
        LONG n = 0;
        filter_->GetBuiltInCount(&n);
        for (LONG i = 1; i <= n; ++i) {
            char name[260] = {};
            filter_->GetTemplateName(i, name, sizeof(name));
            if (!lstrcmpA(name, working_->name)) {
                char message[2048];
                std::string pattern = text(builtInText);
                wsprintfA(message, pattern.c_str(), name);
                MessageBoxA(window_, message, nullptr, MB_OK | MB_ICONEXCLAMATION);
                return true;
            }
        }
        return false;
    }
    void save()
    {
        if (refuseBuiltInName(kCantModifyProjectDefault, kCantModifyBuiltIn))
            return;
        if (typedName_) {
            filter_->DiscardPendingTemplate();
            LONG c = 0;
            filter_->GetTemplateCount(&c);
            YQRENDERTEMPLATE* pending = nullptr;
            if (FAILED(filter_->NewPendingTemplate(&pending)) || !pending)
                return;
            filter_->CopyTemplate(pending, working_);
            position_ = c;
            filter_->SelectTemplate(c);
        } else {
            YQRENDERTEMPLATE* current = nullptr;
            filter_->GetCurrentTemplate(&current);
            if (current)
                filter_->CopyTemplate(current, working_);
        }
        if (FAILED(filter_->SaveCurrentTemplate()))
            return;
        filter_->DiscardPendingTemplate();
        modified_ = typedName_ = false;
        fillTemplateList();
    }
    void remove()
    {
        if (refuseBuiltInName(kCantDeleteProjectDefault, kCantDeleteBuiltIn))
            return;
        if (FAILED(filter_->DeleteTemplate(working_->name)))
            return;
        modified_ = false;
        position_ = 0;
        filter_->SelectTemplate(0);
        fillTemplateList();
    }

    IYqTemplateFilter* filter_;
    YQRENDERTEMPLATE* working_ = nullptr;
    bool modified_ = false;
    bool typedName_ = false;
    bool filling_ = false;
};

const DWORD kRates[] = {8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 200000};
const WORD kBits[] = {8, 16, 24, 32, 64};

class AudioTemplatePage : public TemplatePage {
public:
    AudioTemplatePage(IYqTemplateFilter* filter, LONG position, const WAVEFORMATEX* project, bool singleFile,
                      DWORD outputs, DWORD highestRate, DWORD highestBits)
        : TemplatePage(filter, position), project_(*project), singleFile_(singleFile), outputs_(outputs),
          highestRate_(highestRate), highestBits_(highestBits)
    {
    }
    ~AudioTemplatePage() override { freeAttributes(); }

    void initialise() override
    {
        TemplatePage::initialise();
        fillSettings();
    }
    void command(int id, HWND control, int code) override
    {
        if ((id == IDC_TEMPLATE_RATE || id == IDC_TEMPLATE_BITS || id == IDC_TEMPLATE_CHANNELS) &&
            code == CBN_SELCHANGE && !filling_)
            settingChanged();
        else if (id == IDC_TEMPLATE_FORMAT && code == CBN_SELCHANGE && !filling_)
            formatChanged();
        else if (id == IDC_TEMPLATE_ATTRIBUTES && code == CBN_SELCHANGE && !filling_)
            attributesChanged();
        else
            TemplatePage::command(id, control, code);
    }
    void templateListNotification(int code) override
    {
        TemplatePage::templateListNotification(code);
        if (code == CBN_SELCHANGE && !filling_)
            fillSettings();
    }
    void apply() override
    {
        if (!modified_) {
            TemplatePage::apply();
            return;
        }
        TemplatePage::apply();
        fillSettings();
    }
    void destroyed() override
    {
        freeAttributes();
        TemplatePage::destroyed();
    }

private:
    void fillSettings()
    {
        fillRates();
        fillBits();
        fillChannels();
        fillFormats();
    }
    LRESULT add(HWND box, const char* s, LPARAM data)
    {
        LRESULT at = SendMessageA(box, CB_ADDSTRING, 0, (LPARAM)s);
        SendMessageA(box, CB_SETITEMDATA, at, data);
        return at;
    }
    void selectData(HWND box, LPARAM data)
    {
        LRESULT n = SendMessageA(box, CB_GETCOUNT, 0, 0), chosen = 0;
        for (LRESULT i = 0; i < n; ++i)
            if (SendMessageA(box, CB_GETITEMDATA, i, 0) == data)
                chosen = i;
        SendMessageA(box, CB_SETCURSEL, chosen, 0);
    }
    void fillRates()
    {
        filling_ = true;
        HWND box = item(IDC_TEMPLATE_RATE);
        SendMessageA(box, CB_RESETCONTENT, 0, 0);
        for (DWORD r : kRates) {
            if (r > highestRate_)
                continue;
            char s[2048];
            YqPrintF(s, "$u", (unsigned)r);
            add(box, s, r);
        }
        selectData(box, headerOf(working_).nSamplesPerSec);
        filling_ = false;
    }
    void fillBits()
    {
        filling_ = true;
        HWND box = item(IDC_TEMPLATE_BITS);
        SendMessageA(box, CB_RESETCONTENT, 0, 0);
        for (WORD b : kBits) {
            if (b > highestBits_)
                continue;
            char s[16];
            wsprintfA(s, "%d", b);
            add(box, s, b);
        }
        selectData(box, headerOf(working_).wBitsPerSample);
        filling_ = false;
    }
    void fillChannels()
    {
        filling_ = true;
        HWND box = item(IDC_TEMPLATE_CHANNELS);
        SendMessageA(box, CB_RESETCONTENT, 0, 0);
        add(box, text(kMono).c_str(), 0);
        if (project_.nChannels > 1) {
            add(box, text(kStereo).c_str(), 1);
            if (!singleFile_)
                add(box, text(kMultipleMono).c_str(), 2);
            if (outputs_ > 1 && !singleFile_)
                add(box, text(kMultipleStereo).c_str(), 3);
        }
        const WAVEFORMATEX h = headerOf(working_);
        const DWORD outputs = working_ && working_->audio ? working_->audio->outputs : 1;
        LPARAM choice = 0;
        if (outputs == 1 && h.nChannels == 2)
            choice = 1;
        else if (outputs > 1 && h.nChannels == 1)
            choice = 2;
        else if (outputs > 1 && h.nChannels == 2)
            choice = 3;
        selectData(box, choice);
        filling_ = false;
    }
    void fillFormats()
    {
        filling_ = true;
        HWND box = item(IDC_TEMPLATE_FORMAT);
        SendMessageA(box, CB_RESETCONTENT, 0, 0);
        LONG count = 0;
        filter_->BuildFormatList(&count);
        const WORD tag = working_ && working_->audio && working_->audio->format ? working_->audio->format->wFormatTag
                                                                                : WAVE_FORMAT_PCM;
        LRESULT chosen = 0;
        for (LONG i = 0; i < count; ++i) {
            YQTEMPLATEFORMATENTRY* e = nullptr;
            if (FAILED(filter_->GetFormatEntry(i, &e)) || !e)
                continue;
            LRESULT at = add(box, e->name, (LPARAM)e);
            if (e->formatTag == tag)
                chosen = at;
        }
        const bool any = SendMessageA(box, CB_GETCOUNT, 0, 0) > 0;
        EnableWindow(box, any);
        EnableWindow(item(IDC_TEMPLATE_ATTRIBUTES), any);
        if (any)
            SendMessageA(box, CB_SETCURSEL, chosen, 0);
        filling_ = false;
        fillAttributes();
    }
    void freeAttributes()
    {
        if (HWND box = window_ ? item(IDC_TEMPLATE_ATTRIBUTES) : nullptr)
            emptyCombo(box, free);
    }
    const YQTEMPLATEFORMATENTRY* selectedEntry()
    {
        HWND box = item(IDC_TEMPLATE_FORMAT);
        LRESULT sel = SendMessageA(box, CB_GETCURSEL, 0, 0);
        return sel == CB_ERR ? nullptr : (const YQTEMPLATEFORMATENTRY*)SendMessageA(box, CB_GETITEMDATA, sel, 0);
    }
    void fillAttributes()
    {
        filling_ = true;
        freeAttributes();
        HWND box = item(IDC_TEMPLATE_ATTRIBUTES);
        const YQTEMPLATEFORMATENTRY* e = selectedEntry();
        EnableWindow(box, e != nullptr);
        if (!e || !YqGetMetricBool(settings(), 1001, TRUE)) {
            filling_ = false;
            return;
        }
        const WAVEFORMATEX h = headerOf(working_);
        if (e->formatTag != WAVE_FORMAT_PCM || filter_->CheckTemplateFormat(working_->audio) == S_FALSE) {
            // Only the PCM entry is offered by the audio-only filters.
            add(box, text(kNoFormats).c_str(), 0);
        } else {
            const DWORD outputs = working_->audio->outputs;
            UINT id = h.nChannels == 1 ? kAttrMono : h.nChannels == 2 ? kAttrStereo
                      : outputs == 1 ? kAttrMulti : kAttrMultipleStereo;
            std::string pattern = text(id);
            char s[2048];
            YqPrintF(s, pattern.c_str(), (int)h.nSamplesPerSec, (int)h.wBitsPerSample);
            WAVEFORMATEX f = h;
            f.cbSize = 0;
            f.wFormatTag = (WORD)e->formatTag;
            free(working_->audio->format);
            working_->audio->format = copyTemplateFormat(&f);
            add(box, s, (LPARAM)copyTemplateFormat(&f));
        }
        SendMessageA(box, CB_SETCURSEL, 0, 0);
        filling_ = false;
    }
    void settingChanged()
    {
        HWND rate = item(IDC_TEMPLATE_RATE), bits = item(IDC_TEMPLATE_BITS), ch = item(IDC_TEMPLATE_CHANNELS);
        LRESULT r = SendMessageA(rate, CB_GETCURSEL, 0, 0), b = SendMessageA(bits, CB_GETCURSEL, 0, 0),
                c = SendMessageA(ch, CB_GETCURSEL, 0, 0);
        if (r == CB_ERR || b == CB_ERR || c == CB_ERR || !working_->audio)
            return;
        WAVEFORMATEX f = {};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nSamplesPerSec = (DWORD)SendMessageA(rate, CB_GETITEMDATA, r, 0);
        f.wBitsPerSample = (WORD)SendMessageA(bits, CB_GETITEMDATA, b, 0);
        DWORD outputs = 1;
        switch (SendMessageA(ch, CB_GETITEMDATA, c, 0)) {
        case 0: f.nChannels = 1; break;
        case 1: f.nChannels = 2; break;
        case 2: f.nChannels = 1; outputs = project_.nChannels; break;
        case 3: f.nChannels = 2; outputs = 2; break;
        default: f.nChannels = project_.nChannels; break;
        }
        f.nBlockAlign = (WORD)(f.nChannels * (f.wBitsPerSample / 8));
        f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
        memcpy(working_->audio->formatHeader, &f, kTemplateHeaderBytes);
        working_->audio->outputs = outputs;
        setModified();
        fillAttributes();
        attributesChanged();
    }
    void formatChanged()
    {
        fillAttributes();
        attributesChanged();
        setModified();
    }
    void attributesChanged()
    {
        HWND box = item(IDC_TEMPLATE_ATTRIBUTES);
        LRESULT sel = SendMessageA(box, CB_GETCURSEL, 0, 0);
        const WAVEFORMATEX* f = sel == CB_ERR ? nullptr : (const WAVEFORMATEX*)SendMessageA(box, CB_GETITEMDATA, sel, 0);
        WAVEFORMATEX rebuilt = headerOf(working_);
        rebuilt.cbSize = 0;
        if (!f || (LRESULT)f == CB_ERR)
            f = &rebuilt;
        free(working_->audio->format);
        working_->audio->format = copyTemplateFormat(f);
        setModified();
    }

    WAVEFORMATEX project_;
    bool singleFile_;
    DWORD outputs_;
    DWORD highestRate_, highestBits_;
};

INT_PTR CALLBACK pageProc(HWND w, UINT message, WPARAM wp, LPARAM lp)
{
    TemplatePage* page = (TemplatePage*)GetWindowLongPtrA(w, DWLP_USER);
    switch (message) {
    case WM_INITDIALOG: {
        page = (TemplatePage*)((PROPSHEETPAGEA*)lp)->lParam;
        SetWindowLongPtrA(w, DWLP_USER, (LONG_PTR)page);
        page->window_ = w;
        page->initialise();
        return TRUE;
    }
    case WM_COMMAND:
        if (page)
            page->command(LOWORD(wp), (HWND)lp, HIWORD(wp));
        return TRUE;
    case WM_NOTIFY: {
        NMHDR* n = (NMHDR*)lp;
        if (n->code == TTN_GETDISPINFOA) {
            NMTTDISPINFOA* tip = (NMTTDISPINFOA*)lp;
            static char saveTip[64], deleteTip[64];
            loadText(kSaveTip, saveTip, sizeof(saveTip));
            loadText(kDeleteTip, deleteTip, sizeof(deleteTip));
            if (tip->hdr.idFrom == IDC_TEMPLATE_SAVE)
                tip->lpszText = saveTip;
            else if (tip->hdr.idFrom == IDC_TEMPLATE_DELETE)
                tip->lpszText = deleteTip;
            return TRUE;
        }
        if (page) {
            SetWindowLongPtrA(w, DWLP_MSGRESULT, page->sheetNotification(n));
            return TRUE;
        }
        return FALSE;
    }
    case WM_TEMPLATE_SELECT:
        if (page)
            page->selectItem(lp);
        return TRUE;
    case PSM_QUERYSIBLINGS:
        if (wp == 1 && lp)
            *(DWORD*)lp = 0;
        return TRUE;
    case WM_DESTROY:
        if (page)
            page->destroyed();
        SetWindowLongPtrA(w, DWLP_USER, 0);
        return FALSE;
    }
    return FALSE;
}

}  // namespace

HRESULT runAudioTemplateSheet(IYqTemplateFilter* filter, HWND parent, LONG* position, UINT caption, UINT title,
                              const WAVEFORMATEX* projectFormat, bool singleFile, DWORD projectOutputs,
                              DWORD highestRate, DWORD highestBits)
{
    AudioTemplatePage* page = new (std::nothrow)
        AudioTemplatePage(filter, *position, projectFormat, singleFile, projectOutputs, highestRate, highestBits);
    if (!page)
        return E_OUTOFMEMORY;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    char captionText[260], titleText[260];
    loadText(caption, captionText, sizeof(captionText));
    loadText(title, titleText, sizeof(titleText));
    HMODULE resources = YqFindResInstance(language(), MAKEINTRESOURCEA(IDD_TEMPLATE_AUDIO), (LPCSTR)RT_DIALOG);
    PROPSHEETPAGEA psp = {};
    psp.dwSize = sizeof(psp);
    psp.dwFlags = PSP_USETITLE;
    psp.hInstance = resources ? resources : libraryModule();
    psp.pszTemplate = MAKEINTRESOURCEA(IDD_TEMPLATE_AUDIO);
    psp.pszTitle = titleText;
    psp.pfnDlgProc = pageProc;
    psp.lParam = (LPARAM)page;
    HPROPSHEETPAGE h = CreatePropertySheetPageA(&psp);
    if (!h) {
        delete page;
        return S_FALSE;
    }
    PROPSHEETHEADERA psh = {};
    psh.dwSize = sizeof(psh);
    psh.dwFlags = PSH_NOCONTEXTHELP;
    psh.hwndParent = parent;
    psh.hInstance = psp.hInstance;
    psh.pszCaption = captionText;
    psh.nPages = 1;
    psh.phpage = &h;
    INT_PTR shown = PropertySheetA(&psh);
    HRESULT result = S_FALSE;
    if (shown < 0) {
        result = S_FALSE;
    } else if (!page->cancelled_ && page->position_ != page->initial_) {
        *position = page->position_;
        result = S_OK;
    }
    delete page;
    return result;
}

}  // namespace yqfileio
