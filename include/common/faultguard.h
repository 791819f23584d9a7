// faultguard.h - calls that survive a fault raised inside them.
//
// talun::callGuarded runs a function with a guard record on the calling
// thread.  A fault that no handler of the call's own frames takes reaches
// the process's top-level exception filter; with a guard on the thread the
// guard's decider is asked, and when it answers EXCEPTION_EXECUTE_HANDLER the
// thread resumes at the guard's jump point: the call is abandoned and its
// caller goes on with the fault's code.  Without a guard, or when the decider
// declines, the fault goes to the filter that was installed before.
//
// Abandoning a call skips the rest of its code and its destructors: guard
// only code that acquires nothing it must give back (a plug-in entry point, a
// sample loop over buffers it does not own); the caller takes and releases
// its locks around the guarded call.  Guards nest: the innermost one decides.
//
// Threads: any; each thread has its own chain of guards.  The filter is
// installed once per module that uses the guard, chaining to the previous one.
#pragma once
#include <windows.h>

namespace talun {

// Decides about a fault inside a guarded call: EXCEPTION_EXECUTE_HANDLER
// abandons the call, anything else passes the fault on.
typedef LONG (*FaultDecider)(EXCEPTION_POINTERS* exception, void* context);

namespace faultguard {

struct Guard {
    void* jump[5];  // __builtin_setjmp buffer
    FaultDecider decide;
    void* context;
    DWORD code;     // the fault that abandoned the call
    BOOL deciding;  // the decider runs: a fault inside it is not this guard's
    Guard* outer;
};

inline thread_local Guard* t_guard = nullptr;
inline LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
inline INIT_ONCE g_filterOnce = INIT_ONCE_STATIC_INIT;

// Where a thread resumes after its guarded call was abandoned.
[[noreturn]] inline void resumeAtGuard()
{
    __builtin_longjmp(t_guard->jump, 1);
}

inline LONG WINAPI topLevelFilter(EXCEPTION_POINTERS* exception)
{
    Guard* guard = t_guard;
    if (!guard || guard->deciding || !exception || !exception->ContextRecord)
        return g_previousFilter ? g_previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
    guard->deciding = TRUE;
    const LONG decision = guard->decide ? guard->decide(exception, guard->context) : EXCEPTION_EXECUTE_HANDLER;
    guard->deciding = FALSE;
    if (decision != EXCEPTION_EXECUTE_HANDLER)
        return g_previousFilter ? g_previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
    guard->code = exception->ExceptionRecord && exception->ExceptionRecord->ExceptionCode
                      ? exception->ExceptionRecord->ExceptionCode
                      : (DWORD)EXCEPTION_NONCONTINUABLE_EXCEPTION;
    // Resume on a fresh, aligned stretch of stack below the faulting frame.
    CONTEXT* context = exception->ContextRecord;
#if defined(__x86_64__) || defined(_M_X64)
    context->Rsp = ((context->Rsp - 512) & ~(DWORD64)15) - 8;
    context->Rip = reinterpret_cast<DWORD64>(&resumeAtGuard);
#else
    context->Esp = ((context->Esp - 512) & ~(DWORD)15) - 4;
    context->Eip = reinterpret_cast<DWORD>(&resumeAtGuard);
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

inline void installFilter()
{
    InitOnceExecuteOnce(
        &g_filterOnce,
        [](PINIT_ONCE, PVOID, PVOID*) -> BOOL {
            g_previousFilter = SetUnhandledExceptionFilter(topLevelFilter);
            return TRUE;
        },
        nullptr, nullptr);
}

}  // namespace faultguard

// Runs fn(context) under a guard: 0 when it returned, else the code of the
// fault that abandoned it (the decider null: every fault abandons it).
// Kept out of line so that the jump buffer's frame stays this call's own.
__attribute__((noinline)) inline DWORD callGuarded(void (*fn)(void*), void* context, FaultDecider decide,
                                                   void* decideContext)
{
    faultguard::installFilter();
    faultguard::Guard guard = {};
    guard.decide = decide;
    guard.context = decideContext;
    guard.outer = faultguard::t_guard;
    faultguard::t_guard = &guard;
    DWORD code = 0;
    if (__builtin_setjmp(guard.jump) == 0)
        fn(context);
    else  // the filter wrote the code through t_guard: read it from memory
        code = static_cast<volatile faultguard::Guard&>(guard).code;
    faultguard::t_guard = guard.outer;
    return code;
}

// The faults of a computation gone wrong (a bad pointer, a bad instruction,
// an integer or floating-point fault), as opposed to exceptions
// that code raises on purpose for its own handlers.
inline LONG decideOnProgramFaults(EXCEPTION_POINTERS* exception, void*)
{
    switch (exception->ExceptionRecord ? exception->ExceptionRecord->ExceptionCode : 0) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
        return EXCEPTION_EXECUTE_HANDLER;
    default:
        return EXCEPTION_CONTINUE_SEARCH;
    }
}

}  // namespace talun
