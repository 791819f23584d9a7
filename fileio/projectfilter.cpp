// projectfilter.cpp - the project file type: names the type, recognises
// project files by their RIFF form, and reads and writes nothing itself
// (the program's project code does).
#include "basefilter.h"
#include "projectpage.h"

namespace yqfileio {
namespace {

// The page's settings as exchanged with its holder: 20 bytes; the fifth
// field, a pointer on the systems the layout comes from, is always 0 here
// (the page keeps its filter beside the block).
struct ProjectSettings {
    // Stays 0: allocBlock hands the page a zeroed state and nothing in the page writes this field.
    DWORD reserved;
    DWORD embedMedia;
    DWORD externalInfo;
    // Keeps its value while externalInfo is off. The box is then only disabled, so turning
    // externalInfo on again brings the earlier choice back.
    DWORD externalUnicode;
    DWORD filterSlot;
};
// Five DWORDs of 4 bytes make 20. With a real pointer as the fifth field a 64-bit build would give
// 16 + 8 = 24 and break the exchanged layout.
static_assert(sizeof(ProjectSettings) == 20, "the project settings block is 20 bytes");

// The dialog's state: the exchanged block and the filter it belongs to.
struct ProjectPageState {
    ProjectSettings settings;
    IYqFileFilter* filter;
};

// The state block travels in through the creation parameter, is parked in the window's user data,
// follows each click, and is freed with the window. GetFormat reads the same block through the
// window handle, so settings can be fetched only while the window exists.
INT_PTR CALLBACK projectPageProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp)
{
    // Null until WM_INITDIALOG has stored the block. Windows sends some messages before that one,
    // hence the null checks below.
    ProjectPageState* st = (ProjectPageState*)GetWindowLongPtrA(dialog, GWLP_USERDATA);
    switch (message) {
    case WM_INITDIALOG:
        st = (ProjectPageState*)lp;
        SetWindowLongPtrA(dialog, GWLP_USERDATA, (LONG_PTR)st);
        // The click handlers flip the stored values and never read the boxes back, so box and
        // value have to start out equal.
        CheckDlgButton(dialog, IDC_PROJECT_EMBED, st->settings.embedMedia ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_PROJECT_EXTERNAL, st->settings.externalInfo ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_PROJECT_UNICODE, st->settings.externalUnicode ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog, IDC_PROJECT_UNICODE), st->settings.externalInfo != 0);
        return TRUE;
    case WM_COMMAND:
        if (!st || HIWORD(wp) != BN_CLICKED)
            break;
        switch (LOWORD(wp)) {
        case IDC_PROJECT_EMBED:
            st->settings.embedMedia = !st->settings.embedMedia;
            return TRUE;
        case IDC_PROJECT_EXTERNAL:
            st->settings.externalInfo = !st->settings.externalInfo;
            EnableWindow(GetDlgItem(dialog, IDC_PROJECT_UNICODE), st->settings.externalInfo != 0);
            return TRUE;
        case IDC_PROJECT_UNICODE:
            st->settings.externalUnicode = !st->settings.externalUnicode;
            return TRUE;
        }
        break;
    // The last message a window gets, so no later message can reach the freed block.
    case WM_NCDESTROY:
        if (st)
            freeBlock(st);
        SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
        break;
    }
    return FALSE;
}

// The settings page object of the project type.
class ProjectPage : public IYqFileFormatPage {
public:
    explicit ProjectPage(IYqFileFilter* filter) : filter_(filter) {}
    ~ProjectPage()
    {
        // The window goes first, because its state block is freed by its own WM_NCDESTROY.
        Destroy();
        freeBlock(copy_);
    }

    // Builds the child dialog and hands it a fresh zeroed state, so a new page starts with all
    // three options off. After a successful creation the window owns the state block.
    HRESULT STDMETHODCALLTYPE Create(HWND parent, const RECT* rect) override
    {
        // Allocated before the old window is closed, so running out of memory leaves an existing
        // page as it was.
        ProjectPageState* st = (ProjectPageState*)allocBlock(sizeof(ProjectPageState));
        if (!st)
            return E_OUTOFMEMORY;
        st->filter = filter_;
        HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        // Mouse input goes to the parent while the old page is swapped for the new one.
        SetCapture(parent);
        Destroy();
        window_ = YqCreateDialogParam(language(), MAKEINTRESOURCEA(IDD_PROJECT_PAGE), parent, projectPageProc,
                                      (LPARAM)st);
        if (window_) {
            // Without a rectangle the page keeps the place and size it was created with.
            if (rect)
                MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
            ShowWindow(window_, SW_SHOW);
        }
        ReleaseCapture();
        SetCursor(old);
        if (!window_) {
            freeBlock(st);
            return YQ_E_NODIALOG;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Destroy() override
    {
        if (window_)
            DestroyWindow(window_);  // frees its state block
        // Cleared so that a second Destroy, such as the destructor's, does nothing, and so that
        // GetFormat reports no data.
        window_ = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSize(SIZE* size) override
    {
        ProjectPageState st = {};
        return YqGetDialogSize(language(), MAKEINTRESOURCEA(IDD_PROJECT_PAGE), projectPageProc, (LPARAM)&st, size)
                   ? S_OK : YQ_E_NODIALOG;
    }
    // Keeps a private copy of the caller's bytes. The new block is obtained before the old one is
    // freed, so a failed allocation leaves the earlier copy and its size unchanged. Null data sets
    // the size only.
    HRESULT STDMETHODCALLTYPE SetFormat(const void* data, DWORD size) override
    {
        // copySize_ is the last size given, not the capacity: after 40 and then 20 bytes, a call
        // with 30 allocates again although the block would hold them.
        if (size > copySize_ || !copy_) {
            void* p = allocBlock(size);
            if (!p)
                return E_OUTOFMEMORY;
            freeBlock(copy_);
            copy_ = p;
        }
        if (data && size)
            memcpy(copy_, data, size);
        copySize_ = size;
        return S_OK;
    }
    // Works in two steps: a null buffer asks for the size, 20, and a second call fetches the
    // bytes. With no window it succeeds with 0 bytes, which the save dialog takes as nothing to
    // keep.
    HRESULT STDMETHODCALLTYPE GetFormat(void* buffer, DWORD size, DWORD* used) override
    {
        if (used)
            *used = 0;
        if (!window_)
            return S_OK;
        if (!buffer) {
            if (used)
                *used = sizeof(ProjectSettings);
            return S_OK;
        }
        ProjectPageState* st = (ProjectPageState*)GetWindowLongPtrA(window_, GWLP_USERDATA);
        if (!st)
            return E_UNEXPECTED;
        // Copies the smaller of the two sizes: a 12-byte buffer gets the first three fields, a
        // 64-byte buffer gets 20 bytes and used says 20.
        DWORD n = size < sizeof(ProjectSettings) ? size : (DWORD)sizeof(ProjectSettings);
        memcpy(buffer, &st->settings, n);
        if (used)
            *used = n;
        return S_OK;
    }

private:
    // Plain pointer without a counted reference. The page is a member of this filter, so a
    // reference of its own would keep the filter alive for good.
    IYqFileFilter* filter_;
    HWND window_ = nullptr;
    void* copy_ = nullptr;
    DWORD copySize_ = 0;
};

// The position kept behind a stream handle of the placeholder.
struct PlaceholderStream {
    LONGLONG position;
    LONGLONG length;  // -1: unknown
    DWORD userValue;
};

class CProjectFileFilter : public CYqFileFilter {
public:
    CProjectFileFilter() : page_(this) {}

    // The page is handed out as a pointer into this object, so it must not be used after the
    // filter is gone.
    void* queryOther(REFIID iid) override
    {
        return IsEqualIID(iid, IID_IYqFileFormatPage) ? static_cast<IYqFileFormatPage*>(&page_) : nullptr;
    }
    BOOL STDMETHODCALLTYPE Sniff(HANDLE file, LPCSTR) override
    {
        if (file == INVALID_HANDLE_VALUE || !file)
            return FALSE;
        LARGE_INTEGER zero{};
        // Starts from the beginning wherever an earlier probe left the file pointer. The pointer
        // is not put back afterwards.
        SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
        DWORD size = 0;
        FOURCC form = 0;
        return riff_ReadFileID(file, &size, &form) == S_OK && form == YQRIFF_FOURCC('Y', 'Q', 'X', 'X');
    }
    HRESULT STDMETHODCALLTYPE GetName(LPSTR text, int size) override { loadText(38, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR text, int size) override { loadText(39, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFilterString(LPSTR text, int size) override { loadText(37, text, size); return S_OK; }
    // GetFormatInfo refuses every index while formatCount_ is 0, so a caller builds the list
    // before asking for entries.
    HRESULT STDMETHODCALLTYPE BuildFormatList(LONG* count) override
    {
        if (formatCount_ == 0)
            formatCount_ = 1;
        if (count)
            *count = formatCount_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFormatInfo(LONG index, YQFILEFORMATINFO* format) override
    {
        if (!format || index < 0 || index >= formatCount_)
            return E_INVALIDARG;
        format->name[0] = 0;
        format->streamKind = 0;
        if (index == 0) {
            loadText(4, format->name, sizeof(format->name));
            format->streamKind = YQSTREAM_AUDIO;
        } else if (index == 1) {
            loadText(8, format->name, sizeof(format->name));
            format->streamKind = YQSTREAM_VIDEO;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCaps(DWORD* caps) override { *caps = YQFILECAPS_OPEN | YQFILECAPS_WRITE; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetStreamKinds(DWORD* kinds) override { *kinds = YQSTREAM_PROJECT; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags) override
    {
        return fillTypeOnlyFileInfo(file, info, flags);
    }
    HRESULT STDMETHODCALLTYPE FreeStreamInfo(YQSTREAMINFO* info) override
    {
        // The pointer is cleared because YqFreeStreamInfo calls this first and then frees whatever
        // format is still set.
        if (info && (info->kind == YQSTREAM_AUDIO || info->kind == YQSTREAM_VIDEO)) {
            freeBlock(info->format);
            info->format = nullptr;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(YQFILTERSTREAM stream, LONGLONG position, DWORD origin, LONGLONG* out) override
    {
        PlaceholderStream* s = (PlaceholderStream*)stream;
        if (!s)
            return E_INVALIDARG;
        LONGLONG target;
        switch (origin) {
        case YQSEEK_SET: target = position; break;
        case YQSEEK_CUR: target = s->position + position; break;
        case YQSEEK_END:
            // A stream of unknown length has no end to measure from, so the position stays
            // unchanged.
            if (s->length < 0)
                return E_INVALIDARG;
            target = s->length - position;
            break;
        default: return E_INVALIDARG;
        }
        s->position = target;
        if (out)
            *out = target;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetUserValue(UINT_PTR handle, DWORD value) override
    {
        PlaceholderStream* s = (PlaceholderStream*)handle;
        if (!s)
            return E_INVALIDARG;
        s->userValue = value;
        return S_OK;
    }

private:
    ProjectPage page_;
};

}  // namespace

// Returns null when memory runs out, so the caller has to check the result.
CYqFileFilter* createProjectFilter()
{
    return new (std::nothrow) CProjectFileFilter();
}

}  // namespace yqfileio
