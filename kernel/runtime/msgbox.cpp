// msgbox.cpp - the kernel's message boxes and formatted text setters.
//
// Every module shares one owner and caption for its message boxes (set
// by the program with YqMsgBoxSetAppData).  The standard box is centred over
// its owner by a per-call message hook; an answering callback may answer
// boxes instead of the user.  The kernel's own box (YqMsgBox_Custom) offers
// more button sets and a collapsible details part.
#include <windows.h>
#include <string.h>
#include <stdarg.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "kernelstate.h"
#include "printfn.h"
#include "msgboxcore.h"

namespace talunk {
namespace {

constexpr size_t kFormatBufferSize = 2048;
constexpr int kTitleLength = 127;

struct MsgBoxData {
    DWORD threadId = 0;
    HINSTANCE appInstance = nullptr;
    HWND mainWindow = nullptr;
    YQMSGBOXHOOK callback = nullptr;
    LPARAM callbackUser = 0;
    char title[kTitleLength + 1] = "";
};

MsgBoxData& boxData()
{
    static MsgBoxData data;
    return data;
}

// The centring hook of the calling thread: one at a time per thread.
struct CentringHook {
    HHOOK hook = nullptr;
    char caption[256] = "";
};
thread_local CentringHook t_centring;

// Formatting rule of the boxes and setters: only formats holding "%" or "$"
// go through the token printf.
const char* formatText(char* buffer, const char* format, va_list args)
{
    if (!format)
        return "";
    if (!strchr(format, '%') && !strchr(format, '$'))
        return format;
    YqVPrintFn(buffer, kFormatBufferSize, format, args);
    return buffer;
}

bool isDialogClass(HWND window)
{
    char cls[16];
    return GetClassNameA(window, cls, sizeof(cls)) > 0 && strcmp(cls, "#32770") == 0;
}

// Runs after the window procedure: the standard box has its caption, size
// and own position once WM_INITDIALOG returns, so it is centred then.
LRESULT CALLBACK centringHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    HHOOK self = t_centring.hook;
    if (code == HC_ACTION) {
        const CWPRETSTRUCT* msg = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (msg->message == WM_INITDIALOG && isDialogClass(msg->hwnd)) {
            char text[256];
            GetWindowTextA(msg->hwnd, text, sizeof(text));
            if (strcmp(text, t_centring.caption) == 0) {
                YqWndCenter(msg->hwnd, nullptr, nullptr, 0x8001);
                LRESULT r = CallNextHookEx(self, code, wParam, lParam);
                UnhookWindowsHookEx(self);
                t_centring.hook = nullptr;
                return r;
            }
        }
    }
    return CallNextHookEx(self, code, wParam, lParam);
}

// ---- The kernel's own message box ------------------------------------------

struct ButtonDef {
    int id;
    UINT stringId;
};

struct ButtonSet {
    std::vector<ButtonDef> buttons;
    bool closable;
    int set;
};

ButtonSet buttonSet(UINT flags)
{
    const ButtonDef ok{IDOK, 75}, cancel{IDCANCEL, 76}, abort{IDABORT, 77}, retry{IDRETRY, 78},
        ignore{IDIGNORE, 79}, yes{IDYES, 80}, no{IDNO, 81}, yesAll{YQMB_ID_YESTOALL, 82},
        del{YQMB_ID_DELETE, 89}, noAll{YQMB_ID_NOTOALL, 136};
    switch (flags & 0xF) {
    case 1: return {{ok, cancel}, true, 1};
    case 2: return {{abort, retry, ignore}, false, 2};
    case 3: return {{yes, no, cancel}, true, 3};
    case 4: return {{yes, no}, false, 4};
    case 5: return {{retry, cancel}, true, 5};
    case 10: return {{yes, yesAll, no, cancel}, true, 10};
    case 11: return {{yes, no, del}, false, 11};
    case 12: return {{yes, no, noAll, cancel}, true, 12};
    default: return {{ok}, true, 0};
    }
}

LPCSTR iconFor(UINT flags)
{
    switch (flags & 0xF0) {
    case 0x10: return IDI_HAND;
    case 0x20: return IDI_QUESTION;
    case 0x30: return IDI_EXCLAMATION;
    case 0x40: return IDI_ASTERISK;
    default: return nullptr;
    }
}

struct CustomBox {
    UINT flags = 0;
    const char* text = "";
    const char* details = nullptr;  // non-null: the box has the details part
    ButtonSet set;
    bool expanded = false;
    int collapsedHeight = 0;  // window heights of both states
    int expandedHeight = 0;
};

std::string kernelText(UINT id)
{
    return YqGetString(kernelState().language, id);
}

SIZE textExtent(HDC dc, const std::string& text)
{
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), (int)text.size(), &r, DT_CALCRECT | DT_SINGLELINE);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Lays the box out and creates its buttons and the details edit.
void layoutCustomBox(HWND dlg, CustomBox& box)
{
    HFONT font = YqGetUIFont(100);
    SIZE unit{8, 13};  // the "0" extent of the UI font
    if (const SIZE* s = YqGetUIFontSize(100))
        unit = *s;
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    const bool details = box.details != nullptr;
    const int margin = unit.cx;

    HDC dc = GetDC(dlg);
    HGDIOBJ oldFont = SelectObject(dc, font);

    // Buttons: the model button's size, widened to the widest caption.
    RECT model{0, 0, 75, 23};
    if (HWND m = GetDlgItem(dlg, YQMB_ID_MODELBUTTON)) {
        GetWindowRect(m, &model);
        ShowWindow(m, SW_HIDE);
    }
    std::vector<std::pair<int, std::string>> buttons;
    for (const ButtonDef& b : box.set.buttons)
        buttons.emplace_back(b.id, kernelText(b.stringId));
    if (details)
        buttons.emplace_back(YQMB_ID_DETAILS, kernelText(83));
    int btnW = model.right - model.left, btnH = model.bottom - model.top;
    int widest = 0;
    for (auto& b : buttons)
        widest = std::max(widest, (int)textExtent(dc, b.second).cx);
    if (details)
        widest = std::max(widest, (int)textExtent(dc, kernelText(84)).cx);
    btnW = std::max(btnW, widest + (int)unit.cx);

    // Icon.
    HWND iconWnd = GetDlgItem(dlg, YQMB_ID_ICON);
    LPCSTR iconName = iconFor(box.flags);
    int iconW = 0, iconH = 0;
    if (iconName && iconWnd) {
        SendMessageA(iconWnd, STM_SETICON, (WPARAM)LoadIconA(nullptr, iconName), 0);
        iconW = GetSystemMetrics(SM_CXICON);
        iconH = GetSystemMetrics(SM_CYICON);
    } else if (iconWnd) {
        ShowWindow(iconWnd, SW_HIDE);
    }

    // Text: lines split at "\n", each wrapped at the maximum width.
    int maxTextW = screenW * 3 / 4 - (iconW ? iconW + margin : 0) - (details ? btnW + margin : 0);
    maxTextW = std::max(maxTextW, (int)unit.cx * 8);
    int textW = 0, lines = 0;
    const char* p = box.text;
    for (;;) {
        const char* e = strchr(p, '\n');
        size_t n = e ? (size_t)(e - p) : strlen(p);
        std::string line(p, n);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            ++lines;
        } else {
            RECT r{0, 0, maxTextW, 0};
            DrawTextA(dc, line.c_str(), (int)line.size(), &r,
                      DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
            textW = std::max(textW, (int)(r.right - r.left));
            lines += std::max(1, (int)((r.bottom - r.top + unit.cy - 1) / unit.cy));
        }
        if (!e)
            break;
        p = e + 1;
    }
    int textH = std::min(lines * (int)unit.cy, details ? screenH * 3 / 8 : screenH * 3 / 4);
    textW = std::min(textW, maxTextW);
    SelectObject(dc, oldFont);
    ReleaseDC(dlg, dc);

    HWND textWnd = GetDlgItem(dlg, YQMB_ID_TEXT);
    const int textX = margin + (iconW ? iconW + margin : 0);
    const int bodyH = std::max(iconH, textH);
    int clientW, clientH;
    const int n = (int)buttons.size();
    std::vector<POINT> pos(n);
    if (!details) {
        const int rowW = n * btnW + (n - 1) * unit.cx;
        clientW = std::max(textX + textW + margin, rowW + 2 * margin);
        const int rowY = margin + bodyH + margin;
        clientH = rowY + btnH + margin;
        for (int i = 0; i < n; ++i)
            pos[i] = POINT{(clientW - rowW) / 2 + i * (btnW + unit.cx), rowY};
    } else {
        const int columnH = n * btnH + (n - 1) * (unit.cy / 2);
        clientW = std::max(textX + textW + margin + btnW + margin, screenW * 3 / 8);
        clientH = margin + std::max(bodyH, columnH) + margin;
        for (int i = 0; i < n; ++i)
            pos[i] = POINT{clientW - margin - btnW, margin + i * (btnH + unit.cy / 2)};
    }
    if (textWnd) {
        MoveWindow(textWnd, textX, margin, clientW - textX - margin - (details ? btnW + margin : 0), textH, FALSE);
        SendMessageA(textWnd, WM_SETFONT, (WPARAM)font, FALSE);
        SetWindowTextA(textWnd, box.text);
    }
    if (iconWnd && iconW)
        MoveWindow(iconWnd, margin, margin, iconW, iconH, FALSE);

    // Buttons: the default is the one at index min(bits 8-11, count - 1).
    const int defIndex = std::min((int)((box.flags >> 8) & 0xF), n - 1);
    HINSTANCE inst = (HINSTANCE)GetWindowLongPtrA(dlg, GWLP_HINSTANCE);
    HWND defButton = nullptr;
    for (int i = 0; i < n; ++i) {
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                      (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND b = CreateWindowExA(0, "BUTTON", buttons[i].second.c_str(), style, pos[i].x, pos[i].y, btnW, btnH,
                                 dlg, (HMENU)(INT_PTR)buttons[i].first, inst, nullptr);
        if (b)
            SendMessageA(b, WM_SETFONT, (WPARAM)font, FALSE);
        if (i == defIndex)
            defButton = b;
    }
    if (defButton) {
        SendMessageA(dlg, DM_SETDEFID, GetDlgCtrlID(defButton), 0);
        SetFocus(defButton);
    }

    RECT frame{0, 0, clientW, clientH};
    AdjustWindowRectEx(&frame, (DWORD)GetWindowLongPtrA(dlg, GWL_STYLE), FALSE,
                       (DWORD)GetWindowLongPtrA(dlg, GWL_EXSTYLE));
    const int frameW = frame.right - frame.left;
    box.collapsedHeight = frame.bottom - frame.top;
    if (details) {
        int editH = std::min(std::max(screenH / 4, box.collapsedHeight), screenH * 3 / 8);
        HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                        ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                                    margin, clientH + margin, clientW - 2 * margin, editH, dlg,
                                    (HMENU)(INT_PTR)YQMB_ID_DETAILSEDIT, inst, nullptr);
        if (edit) {
            SendMessageA(edit, WM_SETFONT, (WPARAM)font, FALSE);
            SetWindowTextA(edit, box.details);
        }
        box.expandedHeight = box.collapsedHeight + editH + 2 * margin;
    }
    SetWindowPos(dlg, nullptr, 0, 0, frameW, box.collapsedHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    YqWndCenter(dlg, nullptr, nullptr, 0x8001);
}

void toggleDetails(HWND dlg, CustomBox& box)
{
    RECT r;
    GetWindowRect(dlg, &r);
    box.expanded = !box.expanded;
    SetWindowPos(dlg, nullptr, 0, 0, r.right - r.left, box.expanded ? box.expandedHeight : box.collapsedHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetDlgItemTextA(dlg, YQMB_ID_DETAILS, kernelText(box.expanded ? 84 : 83).c_str());
}

INT_PTR CALLBACK customBoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CustomBox* box = reinterpret_cast<CustomBox*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        box = reinterpret_cast<CustomBox*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)box);
        SetWindowTextA(dlg, boxData().title);
        if (!box->set.closable)
            EnableMenuItem(GetSystemMenu(dlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        layoutCustomBox(dlg, *box);
        return FALSE;  // the focus is on the default button
    case WM_HELP:
        return TRUE;
    case WM_COMMAND: {
        if (!box || HIWORD(wParam) > 1)
            break;
        const int id = LOWORD(wParam);
        if (id == YQMB_ID_DETAILS && box->details) {
            toggleDetails(dlg, *box);
            return TRUE;
        }
        if (id == IDCANCEL) {
            if (box->set.set == 0)
                EndDialog(dlg, IDOK);
            else if (box->set.closable)
                EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        for (const ButtonDef& b : box->set.buttons) {
            if (b.id == id && (id == 1 || (id >= 3 && id <= 7) || (id >= 100 && id <= 102))) {
                EndDialog(dlg, id);
                return TRUE;
            }
        }
        break;
    }
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE && box && !box->set.closable)
            return TRUE;
        break;
    }
    return FALSE;
}

}  // namespace

HWND messageBoxOwner(HWND owner)
{
    if (owner == (HWND)(LONG_PTR)-1)
        return nullptr;
    if (!owner && boxData().mainWindow && IsWindow(boxData().mainWindow))
        return GetLastActivePopup(boxData().mainWindow);
    return owner;
}

int showCustomBox(HWND owner, UINT flags, const char* details, const char* text)
{
    CustomBox box;
    box.flags = flags;
    box.text = text ? text : "";
    if (flags & YQMB_DETAILS) {
        if (!details)
            return 0;
        box.details = details;
    }
    box.set = buttonSet(flags);
    INT_PTR r = YqDialogBoxParam(kernelState().language, MAKEINTRESOURCEA(250), messageBoxOwner(owner),
                                 customBoxProc, (LPARAM)&box);
    return r < 0 ? 0 : (int)r;
}

}  // namespace talunk

using namespace talunk;

YQEXPORT BOOL YQAPI YqMsgBoxSetAppData(HINSTANCE instance, HWND mainWindow, LPCSTR title)
{
    MsgBoxData& d = boxData();
    d.threadId = GetCurrentThreadId();
    d.appInstance = instance;
    d.mainWindow = mainWindow;
    d.callback = nullptr;
    d.callbackUser = 0;
    d.title[0] = 0;
    if (title) {
        // Cut at a whole character so that no lead byte is left alone.
        size_t n = 0;
        for (const char* p = title; *p;) {
            const char* next = CharNextA(p);
            if ((size_t)(next - title) > (size_t)kTitleLength)
                break;
            p = next;
            n = (size_t)(p - title);
        }
        memcpy(d.title, title, n);
        d.title[n] = 0;
    }
    return TRUE;
}

YQEXPORT BOOL YQAPI YqMsgBoxSetHook(YQMSGBOXHOOK callback, LPARAM user)
{
    MsgBoxData& d = boxData();
    if (GetCurrentThreadId() != d.threadId)
        return FALSE;
    d.callback = callback;
    d.callbackUser = user;
    return TRUE;
}

YQEXPORT int YQAPI YqMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    MsgBoxData& d = boxData();
    owner = messageBoxOwner(owner);
    if (d.callback) {
        int answer = d.callback(d.callbackUser, owner, text, caption, type);
        if (answer != -1)
            return answer;
    }
    if (!caption)
        caption = d.title;
    bool installed = false;
    if (type != (MB_SYSTEMMODAL | MB_ICONHAND) && !t_centring.hook) {
        lstrcpynA(t_centring.caption, caption, sizeof(t_centring.caption));
        t_centring.hook = SetWindowsHookExA(WH_CALLWNDPROCRET, centringHookProc, nullptr, GetCurrentThreadId());
        installed = t_centring.hook != nullptr;
    }
    int result = MessageBoxA(owner, text, caption, type);
    if (installed && t_centring.hook) {
        UnhookWindowsHookEx(t_centring.hook);
        t_centring.hook = nullptr;
    }
    return result;
}

YQEXPORT int __cdecl YqMsgBox(HWND owner, UINT type, LPCSTR format, ...)
{
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    const char* text = formatText(buffer, format, args);
    va_end(args);
    return YqMessageBox(owner, text, boxData().title, type);
}

YQEXPORT int __cdecl YqMsgBoxId(HYQLANG lang, HWND owner, UINT type, UINT stringId, ...)
{
    std::string format = YqGetString(lang, stringId);
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, stringId);
    const char* text = formatText(buffer, format.c_str(), args);
    va_end(args);
    return YqMessageBox(owner, text, boxData().title, type);
}

YQEXPORT int __cdecl YqMsgBox_Custom(HWND owner, UINT flags, LPCSTR details, LPCSTR format, ...)
{
    if ((flags & YQMB_DETAILS) && !details)
        return 0;
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    const char* text = formatText(buffer, format, args);
    va_end(args);
    return showCustomBox(owner, flags, details, text);
}

namespace {

int setWindowTextV(HWND window, const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    const char* text = formatText(buffer, format, args);
    return SetWindowTextA(window, text) ? (int)strlen(text) : 0;
}

int setDlgItemTextV(HWND dialog, int item, const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    const char* text = formatText(buffer, format, args);
    return SetDlgItemTextA(dialog, item, text) ? (int)strlen(text) : 0;
}

}  // namespace

YQEXPORT int __cdecl YqSetWindowText(HWND window, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int n = setWindowTextV(window, format, args);
    va_end(args);
    return n;
}

YQEXPORT int __cdecl YqSetWindowTextId(HYQLANG lang, HWND window, UINT stringId, ...)
{
    std::string format = YqGetString(lang, stringId);
    va_list args;
    va_start(args, stringId);
    int n = setWindowTextV(window, format.c_str(), args);
    va_end(args);
    return n;
}

YQEXPORT int __cdecl YqSetDlgItemText(HWND dialog, int itemId, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int n = setDlgItemTextV(dialog, itemId, format, args);
    va_end(args);
    return n;
}

YQEXPORT int __cdecl YqSetDlgItemTextId(HYQLANG lang, HWND dialog, int itemId, UINT stringId, ...)
{
    std::string format = YqGetString(lang, stringId);
    va_list args;
    va_start(args, stringId);
    int n = setDlgItemTextV(dialog, itemId, format.c_str(), args);
    va_end(args);
    return n;
}

YQEXPORT int __cdecl YqMEditPrintF(HWND edit, LPCSTR format, ...)
{
    if (!format) {
        SetWindowTextA(edit, "");
        return 0;
    }
    bool lineBreak = true;
    while (*format == '~') {
        lineBreak = false;
        ++format;
    }
    char buffer[kFormatBufferSize + 2];
    va_list args;
    va_start(args, format);
    int n = YqVPrintFn(buffer, kFormatBufferSize, format, args);
    va_end(args);
    if (lineBreak)
        memcpy(buffer + n, "\r\n", 3);
    const int end = GetWindowTextLengthA(edit);
    SendMessageA(edit, EM_SETSEL, end, end);
    SendMessageA(edit, EM_REPLACESEL, FALSE, (LPARAM)buffer);
    return n;
}
