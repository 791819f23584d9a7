// errorhandler.cpp - the error box and the error details.
//
// Failing code adds detail lines; the command's top level shows the box:
// the context text (what was being done), the reason text of the HRESULT
// (why) and, behind a details button, the lines collected on the way.
// The box must never take the program down: an argument that cannot be
// read while the text is composed gives the general text instead, and a
// box that cannot be made falls back to the system message box.
#include <windows.h>
#include <commdlg.h>
#include <cderr.h>
#include <setjmp.h>
#include <string.h>
#include <stdarg.h>
#include <string>
#include "talunk.h"
#include "kernelstate.h"
#include "printfn.h"
#include "msgboxcore.h"

namespace talunk {
namespace {

constexpr size_t kMessageSize = 2048;
constexpr size_t kLineSize = 2048;
constexpr size_t kDetailsSize = 8192;

struct ErrorDetails {
    HRESULT lastError = 0;
    volatile LONG threadId = 0;  // 0: no details thread
    int lineCount = 0;
    size_t length = 0;
    char text[kDetailsSize] = "";
    char line[kLineSize] = "";  // formatting buffer of one line
};

ErrorDetails& details()
{
    static ErrorDetails d;
    return d;
}

void clearDetails()
{
    ErrorDetails& d = details();
    d.lastError = 0;
    d.lineCount = 0;
    d.length = 0;
    d.text[0] = 0;
    InterlockedExchange(&d.threadId, 0);
}

// The first thread to add a line owns the details until the next clear.
bool ownDetails()
{
    const LONG me = (LONG)GetCurrentThreadId();
    LONG prev = InterlockedCompareExchange(&details().threadId, me, 0);
    return prev == 0 || prev == me;
}

HRESULT appendLine(HRESULT hr, const char* line)
{
    ErrorDetails& d = details();
    const size_t n = strlen(line);
    if (d.length + n + 2 >= kDetailsSize)
        return E_FAIL;
    memcpy(d.text + d.length, line, n);
    memcpy(d.text + d.length + n, "\r\n", 3);
    d.length += n + 2;
    ++d.lineCount;
    d.lastError = hr;
    return S_OK;
}

// Context code -> kernel string; "argument" marks texts that take the argument.
struct ContextText {
    UINT stringId;
    bool argument;
};

const ContextText kContexts[30] = {
    {300, false}, {301, false}, {325, true}, {302, true}, {326, true}, {303, true}, {304, true}, {305, true},
    {321, true},  {306, true},  {307, true}, {308, true}, {309, true}, {310, true}, {311, true}, {312, true},
    {313, true},  {314, true},  {315, true}, {317, true}, {318, true}, {40040, true}, {319, true}, {320, true},
    {322, true},  {323, true},  {324, false}, {328, true}, {329, true}, {330, true},
};

struct ReasonText {
    HRESULT hr;
    UINT stringId;
};

const ReasonText kReasons[] = {
    {(HRESULT)0x80004005, 94},  {(HRESULT)0x8000FFFF, 95},  {(HRESULT)0x80070057, 96},
    {(HRESULT)0x80004003, 97},  {(HRESULT)0x80004001, 98},  {(HRESULT)0x8007000E, 99},
    {(HRESULT)0x80070006, 131}, {(HRESULT)0x80040154, 100}, {(HRESULT)0x8004E000, 101},
    {(HRESULT)0x0004E005, 40042}, {(HRESULT)0x8004E001, 102}, {(HRESULT)0x8004E002, 103},
    {(HRESULT)0x8004E003, 104}, {(HRESULT)0x8004E004, 105}, {(HRESULT)0x8004E005, 106},
    {(HRESULT)0x8004E00C, 107}, {(HRESULT)0x8004E006, 108}, {(HRESULT)0x8004E032, 140},
    {(HRESULT)0x8004E007, 109}, {(HRESULT)0x8004E009, 110}, {(HRESULT)0x8004E008, 111},
    {(HRESULT)0x8004E00B, 112}, {(HRESULT)0x8004E00D, 113}, {(HRESULT)0x8004E00E, 114},
    {(HRESULT)0x8004E00F, 115}, {(HRESULT)0x8004E010, 116}, {(HRESULT)0x8004E011, 117},
    {(HRESULT)0x8004E012, 118}, {(HRESULT)0x8004E015, 119}, {(HRESULT)0x80040037, 120},
    {(HRESULT)0x80040964, 121}, {(HRESULT)0x800404B0, 122}, {(HRESULT)0x800404E0, 123},
    {(HRESULT)0x8004E0A0, 124}, {(HRESULT)0x8004E016, 125}, {(HRESULT)0x8004E0A1, 126},
    {(HRESULT)0x8004E080, 127}, {(HRESULT)0x8004E081, 128}, {(HRESULT)0x8004E082, 129},
    {(HRESULT)0x8004E083, 130}, {(HRESULT)0x80030070, 99},  {(HRESULT)0x80030005, 132},
    {(HRESULT)0x80030103, 133}, {(HRESULT)0x80030009, 97},  {(HRESULT)0x8003001D, 110},
    {(HRESULT)0x8004E084, 134}, {(HRESULT)0x0004E007, 155}, {(HRESULT)0x0004E003, 135},
    {(HRESULT)0x8004E02E, 137}, {(HRESULT)0x8004E02F, 138}, {(HRESULT)0x8004E030, 139},
    {(HRESULT)0x8004E031, 316}, {(HRESULT)0x8004E0A2, 141}, {(HRESULT)0x8004E051, 142},
    {(HRESULT)0x8004E0A3, 143}, {(HRESULT)0x8004E01F, 40043}, {(HRESULT)0x8004E0A5, 144},
    {(HRESULT)0x8004E019, 145}, {(HRESULT)0x8004E01E, 117}, {(HRESULT)0x8004E0A6, 40044},
    {(HRESULT)0x0004E000, 146}, {(HRESULT)0x0004E006, 40043}, {(HRESULT)0x8004E00A, 147},
    {(HRESULT)0x8004E01A, 148}, {(HRESULT)0x8004E01B, 149}, {(HRESULT)0x8004E01D, 150},
    {(HRESULT)0x8004E023, 151}, {(HRESULT)0x8004E025, 152}, {(HRESULT)0x8004E026, 153},
    {(HRESULT)0x8004E028, 154}, {(HRESULT)0x0004E010, 146}, {(HRESULT)0x8004E0A7, 40047},
};

std::string kernelString(UINT id)
{
    return YqGetString(kernelState().language, id);
}

// Appends a kernel text formatted by the token printf to the message.
size_t appendFormatted(char* message, size_t used, const char* format, ...)
{
    if (used + 1 >= kMessageSize)
        return used;
    va_list args;
    va_start(args, format);
    int n = YqVPrintFn(message + used, kMessageSize - used, format, args);
    va_end(args);
    return used + (size_t)n;
}

// ---- Guard around the reading of the caller's argument ----------------------
// A vectored handler turns an access violation on the guarded thread into a
// jump back to the guard, which then composes the general text instead.

struct Guard {
    bool active = false;
    void* jump[5];  // __builtin_setjmp buffer
};
thread_local Guard t_guard;

[[noreturn]] void faultLanding()
{
    __builtin_longjmp(t_guard.jump, 1);
}

LONG CALLBACK guardHandler(EXCEPTION_POINTERS* info)
{
    if (!t_guard.active || info->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
        return EXCEPTION_CONTINUE_SEARCH;
    t_guard.active = false;
    CONTEXT* c = info->ContextRecord;
#if defined(_M_X64) || defined(__x86_64__)
    c->Rsp = (c->Rsp & ~(DWORD64)15) - 8;  // as if called
    c->Rip = (DWORD64)(ULONG_PTR)&faultLanding;
#else
    c->Esp = (c->Esp & ~(DWORD)15) - 4;
    c->Eip = (DWORD)(ULONG_PTR)&faultLanding;
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

// Composes context and reason; false when the argument could not be read.
__attribute__((noinline)) bool composeGuarded(char* message, const char* context, bool takesArgument,
                                              const char* argument, const char* reason, HRESULT hr)
{
    PVOID handler = AddVectoredExceptionHandler(1, guardHandler);
    if (__builtin_setjmp(t_guard.jump)) {
        t_guard.active = false;
        if (handler)
            RemoveVectoredExceptionHandler(handler);
        return false;
    }
    t_guard.active = handler != nullptr;
    size_t used = 0;
    message[0] = 0;
    if (takesArgument)
        used = appendFormatted(message, used, context, argument ? argument : "");
    else
        used = appendFormatted(message, used, context);
    appendFormatted(message, used, reason, (unsigned)hr);
    t_guard.active = false;
    if (handler)
        RemoveVectoredExceptionHandler(handler);
    return true;
}

}  // namespace
}  // namespace talunk

using namespace talunk;

YQEXPORT HRESULT __cdecl YqErrorHandler_DetailsAddString(HRESULT hr, LPCSTR format, ...)
{
    if (!ownDetails())
        return E_FAIL;
    if (!format)
        return E_POINTER;
    ErrorDetails& d = details();
    const char* line = format;
    if (strchr(format, '%') || strchr(format, '$')) {
        va_list args;
        va_start(args, format);
        YqVPrintFn(d.line, sizeof(d.line), format, args);
        va_end(args);
        line = d.line;
    }
    return appendLine(hr, line);
}

YQEXPORT HRESULT YQAPI YqErrorHandler_DetailsAddText(HRESULT hr, LPCSTR text)
{
    if (!ownDetails())
        return E_FAIL;
    if (!text)
        return E_POINTER;
    return appendLine(hr, text);
}

YQEXPORT HRESULT YQAPI YqErrorHandler_DetailsInit(void)
{
    clearDetails();
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqErrorHandler_GetLastError(void)
{
    return details().lastError;
}

YQEXPORT HRESULT YQAPI YqErrorHandler_TranslateCommDlgError(DWORD code)
{
    switch (code) {
    case 0:
        return S_OK;
    case CDERR_STRUCTSIZE: case CDERR_NOTEMPLATE: case CDERR_NOHINSTANCE: case CDERR_NOHOOK:
    case FNERR_BUFFERTOOSMALL: case FRERR_BUFFERLENGTHZERO: case CDERR_DIALOGFAILURE:
        return E_INVALIDARG;
    case CDERR_INITIALIZATION: case CDERR_LOADSTRFAILURE: case CDERR_LOADRESFAILURE: case CDERR_LOCKRESFAILURE:
    case CDERR_MEMALLOCFAILURE: case CDERR_MEMLOCKFAILURE: case FNERR_SUBCLASSFAILURE:
        return E_OUTOFMEMORY;
    case CDERR_FINDRESFAILURE:
        return (HRESULT)0x8004E00E;
    case FNERR_INVALIDFILENAME:
        return (HRESULT)0x8004E00D;
    default:
        return E_FAIL;
    }
}

namespace talunk {
namespace {

// The system's own text of a code the kernel has no text for (a Win32
// error such as access denied or a full disk, a COM code), as a reason
// format with the code after it; "" when the system has none either.
std::string systemReason(HRESULT hr)
{
    char text[512] = "";
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD lang = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);
    DWORD n = 0;
    if (HRESULT_FACILITY(hr) == FACILITY_WIN32)
        n = FormatMessageA(flags, nullptr, (DWORD)HRESULT_CODE(hr), lang, text, sizeof(text), nullptr);
    if (!n)
        n = FormatMessageA(flags, nullptr, (DWORD)hr, lang, text, sizeof(text), nullptr);
    if (!n)
        return std::string();
    std::string reason = "\n\n";
    for (const char* p = text; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            if (!reason.empty() && reason.back() != ' ')
                reason += ' ';
            continue;
        }
        if (*p == '%' || *p == '$')
            reason += *p;  // the token printf's own characters, doubled
        reason += *p;
    }
    while (!reason.empty() && reason.back() == ' ')
        reason.pop_back();
    return reason + " (Code=%.08Xh)";
}

// The text of the error box and a copy of the details; the details are
// cleared, as the box clears them.  False for a cancel, which has no text.
bool composeErrorText(int context, HRESULT hr, LPCSTR argument, BOOL warning, std::string* text,
                      std::string* detailsCopy)
{
    if (hr == YQ_E_CANCELLED)
        return false;
    std::string warningText = kernelString(20006).substr(0, 49);

    // Context text: contexts outside the table show the general text;
    // context 21 shows the argument itself, or the sample-rate text.
    ContextText ctx = (context >= 0 && context < 30) ? kContexts[context] : kContexts[0];
    if (context == YQERR_CTX_SAMPLERATE && !argument)
        ctx = ContextText{40041, false};
    std::string contextText = kernelString(ctx.stringId);
    std::string reasonText;
    const ReasonText* reason = nullptr;
    for (const ReasonText& r : kReasons)
        if (r.hr == hr) {
            reason = &r;
            break;
        }
    // A code the kernel has no text for is told in the system's words when
    // it has some; a code of the table whose text is empty leaves only the
    // context.
    if (reason)
        reasonText = kernelString(reason->stringId);
    else if ((reasonText = systemReason(hr)).empty())
        reasonText = kernelString(93);

    static char message[kMessageSize];
    if (!composeGuarded(message, contextText.c_str(), ctx.argument, argument, reasonText.c_str(), hr))
        composeGuarded(message, kernelString(300).c_str(), false, nullptr, reasonText.c_str(), hr);

    detailsCopy->clear();
    ErrorDetails& d = details();
    if (d.lineCount > 0 && d.text[0])
        detailsCopy->assign(d.text, d.length);
    *text = warning ? warningText + message : std::string(message);
    if (text->size() >= kMessageSize)
        text->resize(kMessageSize - 1);
    clearDetails();
    return true;
}

}  // namespace
}  // namespace talunk

YQEXPORT int YQAPI YqErrorHandler_MsgBox(HWND owner, UINT flags, int context, HRESULT hr, LPCSTR argument,
                                         BOOL warning)
{
    std::string text, detailsCopy;
    if (!talunk::composeErrorText(context, hr, argument, warning, &text, &detailsCopy))
        return 1;
    flags &= ~(UINT)YQMB_DETAILS;
    if (!detailsCopy.empty())
        flags |= YQMB_DETAILS;

    int answer = showCustomBox(owner, flags, (flags & YQMB_DETAILS) ? detailsCopy.c_str() : nullptr, text.c_str());
    if (answer == 0) {
        // The kernel's box could not be made: the system box still tells the user.
        if (!detailsCopy.empty()) {
            text += "\n\n";
            text += detailsCopy;
        }
        answer = MessageBoxA(messageBoxOwner(owner), text.c_str(), nullptr, flags & 0x3FFF);
    }
    return answer;
}

YQEXPORT HRESULT YQAPI YqErrorHandler_GetText(int context, HRESULT hr, LPCSTR argument, BOOL warning, LPSTR buffer,
                                              int size)
{
    if (!buffer || size <= 0)
        return E_POINTER;
    buffer[0] = 0;
    std::string text, detailsCopy;
    if (!talunk::composeErrorText(context, hr, argument, warning, &text, &detailsCopy))
        return 1;
    if (!detailsCopy.empty()) {
        text += "\r\n\r\n";
        text += detailsCopy;
    }
    lstrcpynA(buffer, text.c_str(), size);
    return (int)text.size() < size ? S_OK : 2;
}
