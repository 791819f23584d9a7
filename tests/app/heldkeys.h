// heldkeys.h - keys held in the thread's keyboard state for the time of a
// scope, as the program's key handlers read them with GetKeyState.
#pragma once
#include <windows.h>
#include <string.h>
#include <initializer_list>

class HeldKeys {
public:
    explicit HeldKeys(std::initializer_list<int> held)
    {
        GetKeyboardState(saved_);
        BYTE keys[256];
        memcpy(keys, saved_, sizeof keys);
        for (int k : held)
            keys[k] = 0x80;
        SetKeyboardState(keys);
    }
    ~HeldKeys() { SetKeyboardState(saved_); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    BYTE saved_[256];
};
