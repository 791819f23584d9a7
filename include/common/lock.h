// lock.h - the one scoped lock of the project's modules: a critical
// section entered for a scope (recursive, as critical sections are).  The
// pointer form takes null for "no lock" (objects made without one).
#pragma once
#include <windows.h>

namespace talun {

class Lock {
public:
    explicit Lock(CRITICAL_SECTION& cs) : cs_(&cs) { EnterCriticalSection(cs_); }
    explicit Lock(CRITICAL_SECTION* cs) : cs_(cs)
    {
        if (cs_)
            EnterCriticalSection(cs_);
    }
    ~Lock()
    {
        if (cs_)
            LeaveCriticalSection(cs_);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION* cs_;
};

// A critical section owned for an object's lifetime.
class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&cs_); }
    ~CriticalSection() { DeleteCriticalSection(&cs_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    CRITICAL_SECTION& get() { return cs_; }
    operator CRITICAL_SECTION&() { return cs_; }

private:
    CRITICAL_SECTION cs_;
};

}  // namespace talun
