// threadobject.h - an object of each thread's own, made at the thread's
// first use and deleted when the thread ends.
//
// Use it instead of a thread_local object whose type has a destructor.
// This compiler's thread-local storage is emulated: at a thread's end the
// emulation frees the thread's blocks of every thread_local object before
// the C++ runtime runs their destructors, so a thread_local std::vector
// frees whatever the heap wrote into its freed block.  Most such frees
// are refused; some fault inside the system loader's end of the thread,
// which under Wine swallows the fault with the threads library's key lock
// still taken, and the process then hangs in its exit.
//
// The object lives in a fiber-local slot whose callback deletes it: the
// system calls it at the thread's end, before the modules hear of it.
// Declare one as a static (constant-initialised, nothing to destroy).
#pragma once
#include <windows.h>
#include <new>

namespace talun {

template <class T>
class ThreadObject {
public:
    constexpr ThreadObject() = default;
    ThreadObject(const ThreadObject&) = delete;
    ThreadObject& operator=(const ThreadObject&) = delete;

    // The calling thread's object, made now when it has none; null when
    // it cannot be made.
    T* get()
    {
        const DWORD slot = index();
        if (slot == FLS_OUT_OF_INDEXES)
            return nullptr;
        T* object = static_cast<T*>(FlsGetValue(slot));
        if (!object) {
            object = new (std::nothrow) T();
            if (object && !FlsSetValue(slot, object)) {
                delete object;
                object = nullptr;
            }
        }
        return object;
    }

private:
    static void WINAPI release(void* object) { delete static_cast<T*>(object); }
    static BOOL CALLBACK allocate(INIT_ONCE*, void* self, void**)
    {
        static_cast<ThreadObject*>(self)->slot_ = FlsAlloc(release);
        return TRUE;
    }
    DWORD index()
    {
        InitOnceExecuteOnce(&once_, allocate, this, nullptr);
        return slot_;
    }

    INIT_ONCE once_ = INIT_ONCE_STATIC_INIT;
    DWORD slot_ = FLS_OUT_OF_INDEXES;
};

}  // namespace talun
