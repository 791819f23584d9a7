// templatepage.cpp - the template sheet's pages: the strip every page
// carries (template list, Save and Delete, description), the rules for
// saving, deleting and applying templates, the audio page, and the video
// page of the AVI templates (frame rate, frame size, compression and
// interleave).
//
// The pages work on a working copy of the filter's current template and
// reach the filter only through its template interface.  They live on the
// sheet's thread; the page object is held in the dialog's user data.
#include "audiotemplates.h"
#include "avifilter.h"
#include "avitemplates.h"
#include "codeclist.h"
#include "mp3filter.h"
#include "mp3writer.h"
#include "templatepage.h"
#include <commctrl.h>
#include <stdlib.h>
#include <string>
#include <vector>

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

// Texts longer than 511 characters are cut by GetWindowTextA, and the zeroed buffer yields an
// empty string when the window has no text or w is null.
std::string windowString(HWND w)
{
    char b[512] = {};
    GetWindowTextA(w, b, sizeof(b));
    return b;
}

// A template without an audio part gives an all-zero format, so the fill methods can read rate,
// bits and channels without checking for one first.
WAVEFORMATEX headerOf(const YQRENDERTEMPLATE* t)
{
    WAVEFORMATEX f = {};
    if (t && t->audio)
        memcpy(&f, t->audio->formatHeader, kTemplateHeaderBytes);
    return f;
}

// One attribute item of a codec entry, its data a heap copy of the format.
void addCodecFormat(void* box, LPCSTR s, const WAVEFORMATEX* format)
{
    // The copy passes to the combo box item and is freed when freeAttributes empties the box.
    WAVEFORMATEX* copy = copyTemplateFormat(format);
    if (!copy)
        return;
    const LRESULT i = SendMessageA((HWND)box, CB_ADDSTRING, 0, (LPARAM)s);
    // CB_ERR and CB_ERRSPACE are both negative. No item took the copy then, so it has to be freed
    // here.
    if (i < 0)
        free(copy);
    else
        SendMessageA((HWND)box, CB_SETITEMDATA, i, (LPARAM)copy);
}

// State shared by the template dialogs: a working copy that the controls edit, and the position of
// the selected template. Edits stay in working_ until save() or apply() copies them into the
// filter's current template. Subclasses extend the virtual methods and call the base first,
// because it reloads working_ before they redraw their own controls from it.
class TemplatePage {
public:
    TemplatePage(IYqTemplateFilter* filter, LONG position) : initial_(position), position_(position), filter_(filter)
    {
        filter_->AddRef();
    }
    virtual ~TemplatePage()
    {
        // The copy goes back to the filter that made it, so this has to come before the reference
        // on that filter is released.
        if (working_)
            filter_->FreeTemplate(&working_);
        filter_->Release();
    }

    // Null until the dialog procedure stores it on WM_INITDIALOG, just before initialise(). Every
    // control lookup goes through it.
    HWND window_ = nullptr;
    // Set by cancel() and read by runSheet once the sheet has closed, which is why the page object
    // outlives its window.
    bool cancelled_ = false;
    // The position the dialog was opened on. It never changes afterwards: cancel() goes back to
    // it, and runSheet compares position_ with it to see whether the selection moved.
    LONG initial_;
    LONG position_;

    // Also runs again when another page has moved the selection, so each step has to stand being
    // repeated. The working copy comes first because fillTemplateList copies the current template
    // into it.
    virtual void initialise()
    {
        takeWorkingCopy();
        fillTemplateList();
        createToolbar();
    }
    virtual void command(int id, HWND control, int code)
    {
        if (id == IDC_TEMPLATE_SAVE || id == IDC_TEMPLATE_DELETE) {
            // Toolbar buttons don't take the focus, so an edited name or description may not have
            // had its kill-focus notification yet. Reading both fields here brings the working
            // copy up to date before save() or remove() uses its name.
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
    // Choosing an entry replaces the working copy with that template and drops unsaved edits.
    // Typing only sets flags, and the typed name is fetched when the focus leaves or a button is
    // pressed.
    virtual void templateListNotification(int code)
    {
        if (filling_)
            return;
        HWND list = item(IDC_TEMPLATE_NAME);
        if (code == CBN_SELCHANGE) {
            LRESULT sel = SendMessageA(list, CB_GETCURSEL, 0, 0);
            if (sel == CB_ERR)
                return;
            // The item data is the filter's template index, which need not equal the row in the
            // box.
            position_ = (LONG)SendMessageA(list, CB_GETITEMDATA, sel, 0);
            filter_->SelectTemplate(position_);
            copyCurrentToWorking();
            showDescription();
            modified_ = typedName_ = false;
        } else if (code == CBN_EDITCHANGE) {
            setModified();
            // Makes save() create a new template under the typed name instead of writing over the
            // selected one.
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
        // All pages of a sheet share one filter, and so one selection. The page compares the
        // filter's index with its own when it is shown. Since now starts as position_, a call that
        // leaves it untouched counts as no change.
        case PSN_SETACTIVE: {
            LONG now = position_;
            filter_->GetCurrentIndex(&now);
            if (now != position_) {
                // Another page changed the selection.
                position_ = now;
                // The call is virtual, so a derived page reloads its own settings as well as the
                // template strip.
                initialise();
            }
            return 0;
        }
        }
        return 0;
    }
    // With no edits only the selection is passed on. Edits that were not saved under a name of
    // their own go into the single untitled template, whose earlier version is deleted first. The
    // list is then rebuilt from the filter.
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
            // Counted after the deletion, so n leaves the old untitled entry out. With five
            // templates remaining, n is 5, one past the last zero-based index.
            LONG n = 0;
            filter_->GetTemplateCount(&n);
            copyText(working_->name, sizeof(working_->name), untitled.c_str());
            copyText(working_->description, sizeof(working_->description), text(kUntitledDescription).c_str());
            // The id was taken over from the template this copy came from and doesn't belong to
            // the replaced description.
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
    // Only the selection goes back. Templates saved or deleted while the dialog was open stay as
    // they are.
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
        // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the handler has to be called
        // directly for the template to be loaded.
        SendMessageA(item(IDC_TEMPLATE_NAME), CB_SETCURSEL, (WPARAM)i, 0);
        templateListNotification(CBN_SELCHANGE);
    }

protected:
    HWND item(int id) const { return GetDlgItem(window_, id); }
    void setModified()
    {
        modified_ = true;
        // A dialog of its own has no property sheet as parent, so there is no Apply button to
        // enable and the message must not be sent.
        if (inSheet_)
            PropSheet_Changed(GetParent(window_), window_);
    }
    // A copy left from an earlier initialise() is freed first, so there is one working copy at a
    // time.
    void takeWorkingCopy()
    {
        if (working_)
            filter_->FreeTemplate(&working_);
        filter_->NewTemplate(&working_);
        copyCurrentToWorking();
    }
    // Does nothing when the filter has no current template or the working copy could not be made.
    // The description id is assigned separately, after CopyTemplate.
    void copyCurrentToWorking()
    {
        YQRENDERTEMPLATE* current = nullptr;
        filter_->GetCurrentTemplate(&current);
        if (current && working_) {
            filter_->CopyTemplate(working_, current);
            working_->descriptionId = current->descriptionId;
        }
    }
    // Rebuilds the list from the filter, then makes the list, position_, the filter's selection
    // and the working copy agree. Because it reloads the working copy, callers must have stored
    // their edits before calling it.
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
            // The box decides which row the string gets, so the data is set on the row returned
            // and not on i.
            LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)name);
            SendMessageA(list, CB_SETITEMDATA, at, i);
        }
        // Row 0 is the fallback when no row carries position_. After a deletion, for example, a
        // position of 5 in a list of indices 0 to 4 moves to the template in row 0.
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
        // This runs both inside fillTemplateList and on its own. Restoring the earlier value keeps
        // the outer fill guarded; setting false here would end it too soon. The guard itself is
        // needed because setting the text sends EN_CHANGE, which would mark the page as modified.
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
        // initialise() can run more than once in the same window, and the bar made the first time
        // is kept.
        if (item(IDC_TEMPLATE_TOOLBAR))
            return;
        // A placeholder control in the dialog template gives the place. Its rectangle is in screen
        // coordinates, so both corners are mapped to the client area that CreateWindowExA expects.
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
        // The toolbar needs the structure size before any button is added, since it tells the
        // control which version of TBBUTTON it is given.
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
        // The comparison uses the name in the working copy, which command() has refreshed from the
        // list's edit field if anything was modified. It is case-sensitive.
        if (!lstrcmpA(working_->name, text(kProjectDefault).c_str())) {
            MessageBoxA(window_, text(projectDefaultText).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
            return true;
        }
        LONG n = 0;
        filter_->GetBuiltInCount(&n);
        // The range is 1 to n inclusive: a built-in count of 3 checks indices 1, 2 and 3 and
        // leaves out 0.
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
    // A typed name adds a template through the filter's pending slot, while any other change
    // overwrites the selected one. On each early return modified_ stays set, so the edits are
    // still in the working copy for another try or for apply().
    void save()
    {
        if (refuseBuiltInName(kCantModifyProjectDefault, kCantModifyBuiltIn))
            return;
        if (typedName_) {
            // A pending template left from before is dropped ahead of the count, so that c is the
            // index right after the existing templates. With six templates, c is 6.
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
    // Deletes by name, not by position, and then falls back to template 0. If the filter refuses,
    // the selection and the edits are left as they were.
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

    // Holds a reference for as long as the page lives.
    IYqTemplateFilter* filter_;
    // The template being edited, made and freed by the filter. It is null if NewTemplate gave
    // nothing, which is why several methods test it.
    YQRENDERTEMPLATE* working_ = nullptr;
    // There are edits in the controls or in working_ that the filter has not been given.
    bool modified_ = false;
    // The name was typed since the last selection or save.
    bool typedName_ = false;
    // True while code, not the user, is changing the controls. Handlers that see it ignore the
    // notifications such changes cause.
    bool filling_ = false;
    bool inSheet_ = true;    // a page of a property sheet, not a dialog of its own
};

// Ascending choices; the page leaves out those above the highest rate and bit depth it was given.
const DWORD kRates[] = {8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 200000};
const WORD kBits[] = {8, 16, 24, 32, 64};

// Rate, bits and channels build a PCM header in the working copy. The format list picks a codec
// entry, and the attribute list shows what that entry offers for the header. The chosen attribute
// becomes the working copy's full format, so a change in an earlier control must be carried
// through the later ones. Format items point to the filter's entries; attribute items own heap
// copies.
class AudioTemplatePage : public TemplatePage {
public:
    AudioTemplatePage(IYqTemplateFilter* filter, LONG position, const WAVEFORMATEX* project, bool singleFile,
                      DWORD outputs, DWORD highestRate, DWORD highestBits)
        : TemplatePage(filter, position), project_(*project), singleFile_(singleFile), outputs_(outputs),
          highestRate_(highestRate), highestBits_(highestBits)
    {
    }
    // Normally destroyed() has already emptied the list. With the window gone, or never created,
    // no combo box is found and this does nothing.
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
    // The base call loads the chosen template into working_, and only then can the settings be
    // drawn from it.
    void templateListNotification(int code) override
    {
        TemplatePage::templateListNotification(code);
        if (code == CBN_SELCHANGE && !filling_)
            fillSettings();
    }
    void apply() override
    {
        // The flag has to be tested before the base call, which clears it. After a modified apply
        // the working copy has been reloaded, so the settings are drawn again.
        if (!modified_) {
            TemplatePage::apply();
            return;
        }
        TemplatePage::apply();
        fillSettings();
    }
    void destroyed() override
    {
        // WM_DESTROY reaches the dialog before its child windows are destroyed. This is the last
        // moment when the combo box can still hand back its item data.
        freeAttributes();
        TemplatePage::destroyed();
    }

private:
    // The formats come last because fillFormats goes on to fill the attributes.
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
    // Selects row 0 when nothing matches, and changes only what is shown. A 12000 Hz template,
    // absent from kRates, shows the first rate while its header keeps 12000 until the user changes
    // a setting.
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
            // A highest rate of 48000 leaves six entries, 8000 to 48000.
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
    // The item data 0 to 3 are the codes that settingChanged turns back into channels and outputs,
    // so both methods must keep the same numbering.
    void fillChannels()
    {
        filling_ = true;
        HWND box = item(IDC_TEMPLATE_CHANNELS);
        SendMessageA(box, CB_RESETCONTENT, 0, 0);
        add(box, text(kMono).c_str(), 0);
        // A mono project is offered mono only. Multiple mono also needs a target that isn't a
        // single file, and multiple stereo needs more than one project output on top of that.
        if (project_.nChannels > 1) {
            add(box, text(kStereo).c_str(), 1);
            if (!singleFile_)
                add(box, text(kMultipleMono).c_str(), 2);
            if (outputs_ > 1 && !singleFile_)
                add(box, text(kMultipleStereo).c_str(), 3);
        }
        const WAVEFORMATEX h = headerOf(working_);
        const DWORD outputs = working_ && working_->audio ? working_->audio->outputs : 1;
        // Six outputs of one channel each give 2, and one output with two channels gives 1.
        // Combinations that fit no case, such as six channels in one output, stay at 0.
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
        // A template without a full format counts as PCM when the matching entry is looked up.
        const WORD tag = working_ && working_->audio && working_->audio->format ? working_->audio->format->wFormatTag
                                                                                : WAVE_FORMAT_PCM;
        LRESULT chosen = 0;
        for (LONG i = 0; i < count; ++i) {
            YQTEMPLATEFORMATENTRY* e = nullptr;
            if (FAILED(filter_->GetFormatEntry(i, &e)) || !e)
                continue;
            // The entry pointer is borrowed from the filter and is not freed with the box, unlike
            // the attribute items.
            LRESULT at = add(box, e->name, (LPARAM)e);
            if (e->formatTag == tag)
                chosen = at;
        }
        const bool any = SendMessageA(box, CB_GETCOUNT, 0, 0) > 0;
        EnableWindow(box, any);
        EnableWindow(item(IDC_TEMPLATE_ATTRIBUTES), any);
        if (any)
            SendMessageA(box, CB_SETCURSEL, chosen, 0);
        // Cleared before the attributes are filled, because fillAttributes sets and clears the
        // flag itself.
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
    // Lists the formats the selected entry can give for the template's header. For PCM it also
    // rewrites the working copy's full format, without marking the page as modified. CB_SETCURSEL
    // sends no notification, so handlers that change a setting call attributesChanged afterwards.
    void fillAttributes()
    {
        filling_ = true;
        freeAttributes();
        HWND box = item(IDC_TEMPLATE_ATTRIBUTES);
        const YQTEMPLATEFORMATENTRY* e = selectedEntry();
        EnableWindow(box, e != nullptr);
        // The list stays empty on this path, and attributesChanged then falls back to the
        // template's header.
        if (!e || !YqGetMetricBool(settings(), 1001, TRUE)) {
            filling_ = false;
            return;
        }
        const WAVEFORMATEX h = headerOf(working_);
        if (e->formatTag != WAVE_FORMAT_PCM) {
            // What the entry's codec can make of the template's PCM shape.
            HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
            // Each conversion found comes back through addCodecFormat, which adds one row with its
            // own copy of the format.
            enumerateConversions((HACMDRIVERID)e->driver, e->formatTag, h, addCodecFormat, box);
            SetCursor(old);
            LRESULT select = 0;
            const LRESULT count = SendMessageA(box, CB_GETCOUNT, 0, 0);
            // Looks for the row that equals the template's format byte for byte, including the
            // codec's extra bytes, after the sizes agree. Without a match, or without a format,
            // the first row is selected.
            for (LRESULT i = 0; i < count && working_->audio->format; ++i) {
                const WAVEFORMATEX* f = (const WAVEFORMATEX*)SendMessageA(box, CB_GETITEMDATA, i, 0);
                const DWORD size = waveFormatSize(f);
                if (size == waveFormatSize(working_->audio->format) && !memcmp(f, working_->audio->format, size)) {
                    select = i;
                    break;
                }
            }
            // The placeholder row carries null data, which attributesChanged reads as no format.
            if (count <= 0)
                add(box, text(kNoFormats).c_str(), 0);
            SendMessageA(box, CB_SETCURSEL, count > 0 ? select : 0, 0);
            filling_ = false;
            return;
        }
        if (filter_->CheckTemplateFormat(working_->audio) == S_FALSE) {
            add(box, text(kNoFormats).c_str(), 0);
        } else {
            const DWORD outputs = working_->audio->outputs;
            // One channel picks the mono text and two the stereo text. Six channels in one output
            // pick kAttrMulti, and six channels over several outputs kAttrMultipleStereo.
            UINT id = h.nChannels == 1 ? kAttrMono : h.nChannels == 2 ? kAttrStereo
                      : outputs == 1 ? kAttrMulti : kAttrMultipleStereo;
            std::string pattern = text(id);
            char s[2048];
            YqPrintF(s, pattern.c_str(), (int)h.nSamplesPerSec, (int)h.wBitsPerSample);
            WAVEFORMATEX f = h;
            f.cbSize = 0;
            f.wFormatTag = (WORD)e->formatTag;
            free(working_->audio->format);
            // The template and the list row get separate copies, because each is freed by its own
            // owner.
            working_->audio->format = copyTemplateFormat(&f);
            add(box, s, (LPARAM)copyTemplateFormat(&f));
        }
        SendMessageA(box, CB_SETCURSEL, 0, 0);
        filling_ = false;
    }
    // Builds a new PCM header from the three lists. Nothing changes if a list has no selection or
    // the template has no audio part.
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
        // A project with six channels becomes six outputs of one channel each.
        case 2: f.nChannels = 1; outputs = project_.nChannels; break;
        case 3: f.nChannels = 2; outputs = 2; break;
        default: f.nChannels = project_.nChannels; break;
        }
        // Stereo at 24 bits gives 2 * 3 = 6 bytes a frame, and at 48000 Hz 288000 bytes a second.
        f.nBlockAlign = (WORD)(f.nChannels * (f.wBitsPerSample / 8));
        f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
        memcpy(working_->audio->formatHeader, &f, kTemplateHeaderBytes);
        working_->audio->outputs = outputs;
        setModified();
        // Header and outputs have to be stored by now, since the attribute list is built from
        // them. attributesChanged then copies the row selected there into the working copy.
        fillAttributes();
        attributesChanged();
    }
    void formatChanged()
    {
        fillAttributes();
        attributesChanged();
        setModified();
    }
    // Makes the selected row the template's full format. With no selection, a null item or the
    // CB_ERR value, the format is rebuilt from the header instead, without extra bytes.
    void attributesChanged()
    {
        HWND box = item(IDC_TEMPLATE_ATTRIBUTES);
        LRESULT sel = SendMessageA(box, CB_GETCURSEL, 0, 0);
        const WAVEFORMATEX* f = sel == CB_ERR ? nullptr : (const WAVEFORMATEX*)SendMessageA(box, CB_GETITEMDATA, sel, 0);
        WAVEFORMATEX rebuilt = headerOf(working_);
        rebuilt.cbSize = 0;
        if (!f || (LRESULT)f == CB_ERR)
            f = &rebuilt;
        // Freeing first is possible because f points to a list item's copy or to the local header,
        // never to the block being freed.
        free(working_->audio->format);
        working_->audio->format = copyTemplateFormat(f);
        setModified();
    }

    // Supplies the channel count that limits the choices and sets the number of multiple mono
    // outputs.
    WAVEFORMATEX project_;
    bool singleFile_;
    DWORD outputs_;
    DWORD highestRate_, highestBits_;
};

// The frame rates offered beside the template's own: string and rate in
// thousandths of a frame per second.
const struct { UINT text; LONG milli; } kFrameRates[] = {
    {20022, 250}, {20023, 4000}, {20024, 7500}, {20025, 10000}, {20026, 15000}, {20027, 24000},
    {20028, 12000}, {20029, 29970}, {20030, 14985}, {20031, 25000}, {20032, 12500}, {20033, 75000},
};
const struct { UINT text; LONG width, height; } kFrameSizes[] = {
    {20036, 256, 243}, {20037, 320, 240}, {20038, 512, 486}, {20039, 160, 120}, {20040, 240, 180},
    {20041, 320, 240}, {20042, 176, 144}, {20043, 320, 240}, {20044, 320, 480}, {20045, 640, 480},
    {20046, 720, 480}, {20047, 720, 486}, {20048, 304, 228}, {20049, 304, 456}, {20050, 608, 456},
    {20051, 384, 288}, {20052, 384, 576}, {20053, 768, 576}, {20054, 360, 270}, {20055, 360, 540},
    {20056, 720, 540},
};
enum : UINT { kKeepRate = 20034, kKeepSize = 20057, kCustomSize = 20058, kUncompressed = 20059,
              kCompressorDetails = 20060 };
const LONG kLeastSide = 8, kMostSide = 4096;
// In seconds; the upper limit for a typed interleave period.
const double kMostPeriod = 4096.0;

// A side of 5 becomes 8 and one of 5000 becomes 4096.
LONG clampSide(LONG v) { return v < kLeastSide ? kLeastSide : v > kMostSide ? kMostSide : v; }

// The description of the installed video compressor whose code is the
// options' (upper-cased in them when only that opens); false when none.
bool compressorText(AVICOMPRESSOPTIONS* o, std::string* out)
{
    // The search through the installed compressors comes first, so a code with no driver behind it
    // is turned away before any attempt to open it.
    ICINFO info = {};
    info.dwSize = sizeof(info);
    bool installed = false;
    for (DWORD i = 0; !installed && ICInfo(ICTYPE_VIDEO, i, &info); ++i)
        installed = info.fccHandler == o->fccHandler || (info.fccHandler | 0x20202020) == (o->fccHandler | 0x20202020);
    if (!installed || !o->fccHandler)
        return false;
    HIC ic = ICOpen(ICTYPE_VIDEO, o->fccHandler, ICMODE_QUERY);
    // Some codes open only in capitals. The capitals are written back to the template's options,
    // so merely showing the text can change the stored code.
    if (!ic) {
        char up[5] = {};
        memcpy(up, &o->fccHandler, 4);
        CharUpperBuffA(up, 4);
        memcpy(&o->fccHandler, up, 4);
        ic = ICOpen(ICTYPE_VIDEO, o->fccHandler, ICMODE_QUERY);
    }
    if (!ic)
        return false;
    ICINFO got = {};
    got.dwSize = sizeof(got);
    const bool ok = ICGetInfo(ic, &got, sizeof(got)) != 0;
    // Closed before the result is tested, so the handle is released on failure too.
    ICClose(ic);
    if (!ok)
        return false;
    char description[64] = {};
    WideCharToMultiByte(CP_ACP, 0, got.szDescription, -1, description, sizeof(description), nullptr, nullptr);
    // WideCharToMultiByte writes no terminating zero when the text doesn't fit.
    description[63] = 0;
    char details[2048];
    // The data rate is shown in units of 1024 bytes: 512000 bytes a second appear as 500, with any
    // remainder dropped.
    YqPrintF(details, text(kCompressorDetails).c_str(), (int)o->dwKeyFrameEvery, (int)(o->dwBytesPerSecond / 1024));
    *out = std::string(description) + details;
    return true;
}

// Edits the video part of the working copy in place: frame rate, output format and compression
// options. The interleave is stored as a number of frames but shown in seconds, so it depends on
// the frame rate and is refreshed along with it. A template without a video part leaves these
// controls unfilled, and only the template strip responds.
class VideoTemplatePage : public TemplatePage {
public:
    VideoTemplatePage(IYqTemplateFilter* filter, LONG position, const DWORD* parameters)
        : TemplatePage(filter, position)
    {
        // The caller's array must hold ten values, as the whole member is copied; a null pointer
        // leaves zeros.
        if (parameters)
            memcpy(parameters_, parameters, sizeof(parameters_));
    }

    void initialise() override
    {
        TemplatePage::initialise();
        fillSettings();
    }
    void command(int id, HWND control, int code) override
    {
        // Notifications raised while the controls are being filled, or without a video part, go to
        // the base class, which ignores the video controls.
        if (filling_ || !video()) {
            TemplatePage::command(id, control, code);
            return;
        }
        if (id == IDC_VIDEO_FRAMERATE && code == CBN_SELCHANGE)
            rateChanged();
        else if (id == IDC_VIDEO_FRAMESIZE && code == CBN_SELCHANGE)
            sizeChanged();
        else if ((id == IDC_VIDEO_WIDTH || id == IDC_VIDEO_HEIGHT) && code == EN_KILLFOCUS)
            sizeTyped();
        else if ((id == IDC_VIDEO_WIDTH || id == IDC_VIDEO_HEIGHT) && code == EN_CHANGE)
            setModified();
        else if (id == IDC_VIDEO_COMPRESSION && code == BN_CLICKED)
            chooseCompression();
        else if (id == IDC_VIDEO_INTERLEAVE && code == BN_CLICKED)
            interleaveToggled();
        else if (id == IDC_VIDEO_PERIOD && code == EN_CHANGE)
            periodTyped();
        else if (id == IDC_VIDEO_PERIOD && code == EN_KILLFOCUS)
            showPeriod();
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
        // The width field is enabled only while a custom size is being entered. Pressing Enter may
        // apply the sheet before that field loses the focus, so the typed size is taken here,
        // ahead of the base call that hands the working copy to the filter.
        if (video() && IsWindowEnabled(item(IDC_VIDEO_WIDTH)))
            sizeTyped();
        TemplatePage::apply();
        fillSettings();
    }

private:
    // Null when there is no working copy or it has no video part. The other private methods rely
    // on their callers having checked this.
    YQTEMPLATEVIDEO* video() const { return working_ ? working_->video : nullptr; }
    double fps() const { return templateFrameRate(video()); }
    LRESULT add(HWND box, const std::string& s, LPARAM data)
    {
        LRESULT at = SendMessageA(box, CB_ADDSTRING, 0, (LPARAM)s.c_str());
        SendMessageA(box, CB_SETITEMDATA, at, data);
        return at;
    }
    void fillSettings()
    {
        if (!video())
            return;
        // Setting the edit fields sends EN_CHANGE, which would otherwise mark an untouched
        // template as modified.
        filling_ = true;
        fillRates();
        fillSizes();
        showCompression();
        showInterleave();
        filling_ = false;
    }
    void fillRates()
    {
        HWND box = item(IDC_VIDEO_FRAMERATE);
        SendMessageA(box, CB_RESETCONTENT, 0, 0);
        char s[2048];
        YqPrintF(s, text(kKeepRate).c_str(), fps());
        // The half rounds to the nearest thousandth: 30000/1001 frames a second gives 29970.53
        // before the cast and is stored as 29970.
        add(box, s, (LPARAM)(fps() * 1000 + 0.5));
        for (const auto& r : kFrameRates) {
            YqPrintF(s, text(r.text).c_str(), (int)r.milli);
            add(box, s, r.milli);
        }
        SendMessageA(box, CB_SETCURSEL, 0, 0);
    }
    void fillSizes()
    {
        HWND box = item(IDC_VIDEO_FRAMESIZE);
        SendMessageA(box, CB_RESETCONTENT, 0, 0);
        const BITMAPINFOHEADER* out = video()->outputFormat;
        // A negative height marks a top-down bitmap, and only its magnitude is shown.
        const LONG w = out ? out->biWidth : 0, h = out ? (out->biHeight < 0 ? -out->biHeight : out->biHeight) : 0;
        char s[2048];
        YqPrintF(s, text(kKeepSize).c_str(), (int)w, (int)h);
        // Height sits above the low 16 bits and width in them: 640 x 480 becomes 480 * 65536 + 640
        // = 31457920, which sizeChanged takes apart again.
        add(box, s, (LPARAM)(h * 65536 + w));
        // Zero marks the custom entry. A template without an output format also packs to 0 in the
        // row above, so choosing that row acts as custom too.
        add(box, text(kCustomSize), 0);
        for (const auto& f : kFrameSizes) {
            YqPrintF(s, text(f.text).c_str(), (int)f.width, (int)f.height);
            add(box, s, (LPARAM)(f.height * 65536 + f.width));
        }
        SendMessageA(box, CB_SETCURSEL, 0, 0);
        showSize(w, h, false);
    }
    // The custom flag decides whether the fields can be edited, and apply() later reads that
    // enabled state to tell whether a typed size is waiting.
    void showSize(LONG w, LONG h, bool custom)
    {
        const bool was = filling_;
        filling_ = true;
        SetDlgItemInt(window_, IDC_VIDEO_WIDTH, (UINT)w, FALSE);
        SetDlgItemInt(window_, IDC_VIDEO_HEIGHT, (UINT)h, FALSE);
        EnableWindow(item(IDC_VIDEO_WIDTH), custom);
        EnableWindow(item(IDC_VIDEO_HEIGHT), custom);
        filling_ = was;
    }
    void replaceOutput(LONG w, LONG h)
    {
        YQTEMPLATEVIDEO* v = video();
        // The new bitmap header is built before the old one is freed, since the old one can be its
        // model. If that fails, the template keeps its present format.
        BITMAPINFOHEADER* dib = newFrameDib(v->sourceFormat ? v->sourceFormat : v->outputFormat, w, h);
        if (!dib)
            return;
        YqDibFree(v->outputFormat, 0);
        v->outputFormat = dib;
    }
    void showCompression()
    {
        std::string s;
        if (!video()->options || !compressorText(video()->options, &s))
            s = text(kUncompressed);
        SetWindowTextA(item(IDC_VIDEO_COMPRESSOR_TEXT), s.c_str());
    }
    void showInterleave()
    {
        const AVICOMPRESSOPTIONS* o = video()->options;
        const bool on = o && (o->dwFlags & AVICOMPRESSF_INTERLEAVE);
        CheckDlgButton(window_, IDC_VIDEO_INTERLEAVE, on ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(item(IDC_VIDEO_PERIOD), on);
        showPeriod();
    }
    // Shows frames divided by the frame rate: 15 frames at 30 a second give 0.500. The field is
    // left empty when interleaving is off or the rate isn't positive.
    void showPeriod()
    {
        const AVICOMPRESSOPTIONS* o = video()->options;
        const bool was = filling_;
        filling_ = true;
        char s[2048] = "";
        if (o && (o->dwFlags & AVICOMPRESSF_INTERLEAVE) && fps() > 0)
            YqPrintF(s, "%.3f", (double)o->dwInterleaveEvery / fps());
        SetWindowTextA(item(IDC_VIDEO_PERIOD), s);
        filling_ = was;
    }
    void rateChanged()
    {
        HWND box = item(IDC_VIDEO_FRAMERATE);
        LRESULT sel = SendMessageA(box, CB_GETCURSEL, 0, 0);
        if (sel == CB_ERR)
            return;
        // Read before the new rate is stored, because fps() takes its value from the same
        // template.
        const double old = fps();
        const double now = (double)SendMessageA(box, CB_GETITEMDATA, sel, 0) * 0.001;
        setTemplateFrameRate(video(), now);
        // The interleave keeps its period in seconds.
        AVICOMPRESSOPTIONS* o = video()->options;
        if (o && (o->dwFlags & AVICOMPRESSF_INTERLEAVE) && old > 0) {
            // 30 frames at 30 a second become 15 at 15 a second, still one second. The product is
            // cut to a whole number, so 1 frame at the same change gives 0.5, then 0, and is
            // raised to 1.
            const DWORD every = (DWORD)((double)o->dwInterleaveEvery / old * now);
            o->dwInterleaveEvery = every ? every : 1;
        }
        showPeriod();
        setModified();
    }
    void sizeChanged()
    {
        HWND box = item(IDC_VIDEO_FRAMESIZE);
        LRESULT sel = SendMessageA(box, CB_GETCURSEL, 0, 0);
        if (sel == CB_ERR)
            return;
        const LPARAM data = SendMessageA(box, CB_GETITEMDATA, sel, 0);
        const BITMAPINFOHEADER* out = video()->outputFormat;
        // The custom entry only unlocks the fields, starting from the present size. The output
        // format is replaced later, in sizeTyped.
        if (data == 0) {
            const LONG h = out ? (out->biHeight < 0 ? -out->biHeight : out->biHeight) : kLeastSide;
            showSize(out ? out->biWidth : kLeastSide, h, true);
        } else {
            // 31457920 gives 640 from its low 16 bits and 480 from the rest.
            const LONG w = (LONG)(data & 0xFFFF), h = (LONG)(data >> 16);
            replaceOutput(w, h);
            showSize(w, h, false);
        }
        setModified();
    }
    void sizeTyped()
    {
        // An empty or unreadable field gives 0, which is raised to the least side.
        const LONG w = clampSide((LONG)GetDlgItemInt(window_, IDC_VIDEO_WIDTH, nullptr, FALSE));
        const LONG h = clampSide((LONG)GetDlgItemInt(window_, IDC_VIDEO_HEIGHT, nullptr, FALSE));
        const BITMAPINFOHEADER* out = video()->outputFormat;
        const LONG oh = out ? (out->biHeight < 0 ? -out->biHeight : out->biHeight) : 0;
        // The format is rebuilt only when the size really differs. Heights are compared without
        // their sign, so a top-down format of the same size is kept.
        if (!out || out->biWidth != w || oh != h)
            replaceOutput(w, h);
        showSize(w, h, true);
    }
    void chooseCompression()
    {
        YQTEMPLATEVIDEO* v = video();
        if (!v->options || !v->outputFormat)
            return;
        v->options->dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE |
                              AVICOMPRESSF_INTERLEAVE;
        YQSTREAMINFO info = {};
        info.kind = YQSTREAM_VIDEO;
        info.format = v->outputFormat;
        info.frameRate = fps();
        // The stream serves only to give the options dialog a video format to work with, and is
        // released below whether or not the user accepts.
        IAVIStream* stream = makeVideoSource(&info, nullptr, "Foobar", 0, 0);
        if (!stream)
            return;
        // AVISaveOptions takes an array with one options pointer per stream. This one points to
        // the template's own options, so an accepted choice is written straight into the working
        // copy.
        LPAVICOMPRESSOPTIONS options = v->options;
        if (AVISaveOptions(window_, ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE, 1, &stream, &options)) {
            setModified();
            showCompression();
            showInterleave();
        }
        stream->Release();
    }
    void interleaveToggled()
    {
        AVICOMPRESSOPTIONS* o = video()->options;
        if (!o)
            return;
        const DWORD all = AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE | AVICOMPRESSF_INTERLEAVE;
        if (IsDlgButtonChecked(window_, IDC_VIDEO_INTERLEAVE) == BST_CHECKED) {
            o->dwFlags = all;
            // Starts with about one second: 29.97 frames are cut to 29. A rate below one frame a
            // second gives 0 and is raised to 1.
            o->dwInterleaveEvery = (DWORD)fps();
            if (!o->dwInterleaveEvery)
                o->dwInterleaveEvery = 1;
        } else {
            o->dwFlags = all & ~(DWORD)AVICOMPRESSF_INTERLEAVE;
            o->dwInterleaveEvery = 0;
        }
        showInterleave();
        setModified();
    }
    // Stores the period on each keystroke without rewriting the field, so typing isn't disturbed.
    // The value actually kept is shown when the field loses the focus.
    void periodTyped()
    {
        AVICOMPRESSOPTIONS* o = video()->options;
        if (!o || !(o->dwFlags & AVICOMPRESSF_INTERLEAVE) || fps() <= 0)
            return;
        std::string typed = windowString(item(IDC_VIDEO_PERIOD));
        // The locale's decimal separator is read as a point.
        for (char& c : typed)
            if (c == ',')
                c = '.';
        double seconds = strtod(typed.c_str(), nullptr);
        const double least = 1.0 / fps();
        // Text that isn't a number reads as 0 and becomes one frame. Written as a negation, the
        // test also catches a NaN, for which every comparison is false.
        if (!(seconds >= least))
            seconds = least;
        if (seconds > kMostPeriod)
            seconds = kMostPeriod;
        // The small addition keeps a product that should be whole, such as 1/fps times fps, from
        // falling just below it and being cut down a frame. At 25 frames a second 0.5 gives 12.5
        // and is stored as 12.
        const DWORD every = (DWORD)(seconds * fps() + 1e-9);
        o->dwInterleaveEvery = every ? every : 1;
        setModified();
    }

    DWORD parameters_[10] = {};  // kept for the program, not read
};

INT_PTR CALLBACK pageProc(HWND w, UINT message, WPARAM wp, LPARAM lp)
{
    // Null for messages that arrive before WM_INITDIALOG and after WM_DESTROY, hence the checks
    // below.
    TemplatePage* page = (TemplatePage*)GetWindowLongPtrA(w, DWLP_USER);
    switch (message) {
    case WM_INITDIALOG: {
        // A property sheet passes the page's PROPSHEETPAGE here, and runSheet put the object in
        // its lParam. The window is stored before initialise(), which looks up controls through
        // it.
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
            // The tooltip reads the text after this message has returned, so the buffers can't be
            // on the stack.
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
            // A dialog procedure can't return a notification's result directly. It stores the
            // value in DWLP_MSGRESULT and returns TRUE so that the sheet uses it.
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
        // Only the link is cut. The object stays alive for runSheet, which still reads its
        // position and cancelled state.
        SetWindowLongPtrA(w, DWLP_USER, 0);
        return FALSE;
    }
    return FALSE;
}

// The MP3 templates' own dialog: the strip's list, Save, Remove and
// description with OK and Cancel, and Settings... that opens the codec's
// own settings over the working template's parameters.
class Mp3TemplateDialog : public TemplatePage {
public:
    // With inSheet_ off, setModified keeps to the flag and sends nothing to the parent window.
    Mp3TemplateDialog(IYqTemplateFilter* filter, LONG position) : TemplatePage(filter, position) { inSheet_ = false; }
    void initialise() override
    {
        // The same steps as the base class but without creating a toolbar.
        takeWorkingCopy();
        fillTemplateList();
    }
    void command(int id, HWND control, int code) override
    {
        if (id == IDC_MP3_SETTINGS && code == BN_CLICKED) {
            if (!working_ || !working_->audio)
                return;
            const HRESULT hr = showMp3Settings(window_, working_->audio);
            // Only S_OK counts as a change. Other success codes leave the template unmodified
            // without a message.
            if (hr == S_OK) {
                setModified();
            } else if (FAILED(hr)) {
                char message[160];
                wsprintfA(message, "The MP3 codec's settings cannot be shown (error 0x%08lX).", (unsigned long)hr);
                MessageBoxA(window_, message, "MPEG 1 Layer 3 Templates", MB_OK | MB_ICONEXCLAMATION);
            }
        } else if (id == IDOK) {
            // Applied while the window still exists, because apply() refills the list. The result
            // 1 is what runMp3TemplateDialog takes as acceptance.
            apply();
            EndDialog(window_, 1);
        } else if (id == IDCANCEL) {
            EndDialog(window_, 2);
        } else {
            TemplatePage::command(id, control, code);
        }
    }
};

INT_PTR CALLBACK mp3DialogProc(HWND w, UINT message, WPARAM wp, LPARAM lp)
{
    Mp3TemplateDialog* d = (Mp3TemplateDialog*)GetWindowLongPtrA(w, DWLP_USER);
    switch (message) {
    case WM_INITDIALOG:
        // DialogBoxParamA passes the object itself, unlike a property sheet page, which wraps it
        // in a structure.
        d = (Mp3TemplateDialog*)lp;
        SetWindowLongPtrA(w, DWLP_USER, (LONG_PTR)d);
        d->window_ = w;
        d->initialise();
        return TRUE;
    case WM_COMMAND:
        if (d)
            d->command(LOWORD(wp), (HWND)lp, HIWORD(wp));
        return TRUE;
    case WM_TEMPLATE_SELECT:
        if (d)
            d->selectItem(lp);
        return TRUE;
    case WM_DESTROY:
        SetWindowLongPtrA(w, DWLP_USER, 0);
        return FALSE;
    }
    return FALSE;
}

}  // namespace

HRESULT runMp3TemplateDialog(IYqTemplateFilter* filter, HWND parent, LONG* position)
{
    // The object can live on the stack because the dialog is modal and has closed before this
    // function returns.
    Mp3TemplateDialog dialog(filter, *position);
    HMODULE resources = YqFindResInstance(language(), MAKEINTRESOURCEA(IDD_MP3_TEMPLATES), (LPCSTR)RT_DIALOG);
    const INT_PTR r = DialogBoxParamA(resources ? resources : libraryModule(), MAKEINTRESOURCEA(IDD_MP3_TEMPLATES),
                                      parent, mp3DialogProc, (LPARAM)&dialog);
    // Covers Cancel as well as a dialog that couldn't be created (0 or -1); the caller's position
    // is left untouched.
    if (r != 1)
        return S_FALSE;
    *position = dialog.position_;
    return S_OK;
}

namespace {

// One page of a sheet: its object, dialog and title string.
struct SheetPage {
    // Owned by runSheet from the call on, including when the sheet can't be shown.
    TemplatePage* page;
    UINT dialog;
    UINT title;
};

// Runs the pages as one modal sheet on the position.  The result: 1 and
// the position passed in when a page was cancelled; else 0 and the
// position of the last page (in the sheet's order) whose selection
// changed; else 1 and the position passed in.  `refused` when a page
// can't be made (the sheet is not shown).  The pages are deleted.
HRESULT runSheet(std::vector<SheetPage> pages, HWND parent, LONG* position, UINT caption, HRESULT refused)
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    char captionText[260];
    loadText(caption, captionText, sizeof(captionText));
    std::vector<std::string> titles;
    std::vector<HPROPSHEETPAGE> handles;
    HINSTANCE instance = libraryModule();
    bool made = true;
    // All titles are in place before the page loop, which keeps pointers into these strings.
    // Adding another one later could move them.
    for (const SheetPage& p : pages)
        titles.push_back(text(p.title));
    for (size_t i = 0; made && i < pages.size(); ++i) {
        HMODULE resources = YqFindResInstance(language(), MAKEINTRESOURCEA(pages[i].dialog), (LPCSTR)RT_DIALOG);
        PROPSHEETPAGEA psp = {};
        psp.dwSize = sizeof(psp);
        psp.dwFlags = PSP_USETITLE;
        psp.hInstance = resources ? resources : libraryModule();
        psp.pszTemplate = MAKEINTRESOURCEA(pages[i].dialog);
        psp.pszTitle = titles[i].c_str();
        psp.pfnDlgProc = pageProc;
        psp.lParam = (LPARAM)pages[i].page;
        if (i == 0)
            instance = psp.hInstance;
        HPROPSHEETPAGE h = CreatePropertySheetPageA(&psp);
        made = h != nullptr;
        if (h)
            handles.push_back(h);
    }
    HRESULT result = S_FALSE;
    if (!made) {
        // Pages that were never handed to a sheet have to be destroyed here. Once PropertySheetA
        // has taken them, it does that itself.
        for (HPROPSHEETPAGE h : handles)
            DestroyPropertySheetPage(h);
        result = refused;
    } else {
        PROPSHEETHEADERA psh = {};
        psh.dwSize = sizeof(psh);
        psh.dwFlags = PSH_NOCONTEXTHELP;
        psh.hwndParent = parent;
        psh.hInstance = instance;
        psh.pszCaption = captionText;
        psh.nPages = (UINT)handles.size();
        psh.phpage = handles.data();
        const INT_PTR shown = PropertySheetA(&psh);
        // A negative result means the sheet failed to run, which is treated like a cancel.
        bool cancelled = shown < 0;
        for (const SheetPage& p : pages)
            cancelled = cancelled || p.page->cancelled_;
        // Walks from the last page to the first: with two pages it looks at index 1, then 0. A
        // page that was never opened still has its initial position and is passed over.
        for (size_t i = pages.size(); !cancelled && i-- > 0;) {
            const TemplatePage* p = pages[i].page;
            if (p->position_ != p->initial_) {
                *position = p->position_;
                result = S_OK;
                break;
            }
        }
    }
    // Deleted last, because the loops above read the pages' state after the sheet has closed.
    for (const SheetPage& p : pages)
        delete p.page;
    return result;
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
    // The page now belongs to runSheet. S_FALSE makes a page that can't be created look like a
    // cancel to the caller, whereas the AVI sheet reports E_UNEXPECTED.
    return runSheet({{page, IDD_TEMPLATE_AUDIO, title}}, parent, position, caption, S_FALSE);
}

HRESULT runAviTemplateSheet(IYqTemplateFilter* filter, HWND parent, LONG* position, const WAVEFORMATEX* projectFormat,
                            bool singleFile, DWORD projectOutputs, DWORD highestRate, DWORD highestBits,
                            const DWORD* videoPageParams)
{
    // Both pages start from the same position and share the filter, through which a selection made
    // on one reaches the other when it is next activated.
    AudioTemplatePage* audio = new (std::nothrow)
        AudioTemplatePage(filter, *position, projectFormat, singleFile, projectOutputs, highestRate, highestBits);
    VideoTemplatePage* video = new (std::nothrow) VideoTemplatePage(filter, *position, videoPageParams);
    if (!audio || !video) {
        // Either pointer may be null here, which delete accepts, so the page that was made is not
        // lost.
        delete audio;
        delete video;
        return E_OUTOFMEMORY;
    }
    return runSheet({{audio, IDD_TEMPLATE_AUDIO, kAviTemplateKind.pageTitle}, {video, IDD_TEMPLATE_VIDEO, 20072}},
                    parent, position, kAviTemplateKind.sheetCaption, E_UNEXPECTED);
}

}  // namespace yqfileio
