// faultreport.cpp - what the program does when a fault reaches the top of a
// thread: it says so and ends with the fault's code.
//
// A fault that no handler takes (a guarded plug-in call's filter declines,
// or the program's own code faults) comes to the process's top-level filter.
// The report names the fault, its address with the module and offset it lies
// in, and for an access violation the address read or written; it goes to
// the standard error and to the debugger output.  The process then ends
// with the fault's code as its exit code (never 0, which a caller takes for
// a clean run), so that a script, a test or the shell that started the
// program sees the crash for what it is.
//
// Threads: any; the filter runs on the faulting thread and takes no lock and
// allocates nothing (the heap may be what is damaged).
#include <windows.h>
#include "talun/mainframe.h"

namespace {

// Appends text to a fixed buffer, never past its end.
struct Line {
    char text[1024];
    int used = 0;
    void add(const char* s)
    {
        while (*s && used < (int)sizeof(text) - 3)
            text[used++] = *s++;
        text[used] = 0;
    }
    void addHex(ULONG_PTR v, int digits)
    {
        char hex[20];
        for (int i = digits - 1; i >= 0; --i, v >>= 4)
            hex[i] = "0123456789ABCDEF"[v & 15];
        hex[digits] = 0;
        add(hex);
    }
};

void writeOut(const char* text, int length)
{
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err && err != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(err, text, (DWORD)length, &written, nullptr);
    }
    OutputDebugStringA(text);
}

LONG WINAPI reportFault(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD* record = exception ? exception->ExceptionRecord : nullptr;
    const DWORD code = record ? record->ExceptionCode : (DWORD)EXCEPTION_NONCONTINUABLE_EXCEPTION;
    const ULONG_PTR address = record ? (ULONG_PTR)record->ExceptionAddress : 0;
    Line line;
    line.add("talun.exe: the program stopped on a fault it could not handle: exception ");
    line.addHex(code, 8);
    if (record && (code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_IN_PAGE_ERROR) &&
        record->NumberParameters >= 2) {
        const ULONG_PTR kind = record->ExceptionInformation[0];
        line.add(kind == 0 ? " (read of " : kind == 8 ? " (execution at " : " (write to ");
        line.addHex(record->ExceptionInformation[1], 16);
        line.add(")");
    }
    line.add(" at ");
    line.addHex(address, 16);
    HMODULE module = nullptr;
    char name[MAX_PATH];
    if (address &&
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(address), &module) &&
        GetModuleFileNameA(module, name, sizeof(name))) {
        const char* base = name;
        for (const char* p = name; *p; ++p)
            if (*p == '\\' || *p == '/')
                base = p + 1;
        line.add(" (");
        line.add(base);
        line.add("+");
        line.addHex(address - (ULONG_PTR)module, 8);
        line.add(")");
    }
    line.add(" on thread ");
    line.addHex(GetCurrentThreadId(), 4);
    line.add("; work not saved is lost.\r\n");
    writeOut(line.text, line.used);
    // The fault's code is the exit code, as the system gives a process that
    // faults; a code whose low byte is 0 would read as success where only
    // that byte is kept, so it becomes 3.
    TerminateProcess(GetCurrentProcess(), (code & 0xFF) ? code : 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void App_InstallFaultReport(void)
{
    SetUnhandledExceptionFilter(reportFault);
}
