// typedkeys.h - keys typed as a user types them, through the system's
// input queue (SendInput): pressed in order, a modifier first, then
// released in the reverse order.  The window with the keyboard focus of
// the foreground window gets them once its thread reads its messages.
#pragma once
#include <windows.h>
#include <vector>

namespace guitest {

inline void typeKeys(std::vector<WORD> keys)
{
    std::vector<INPUT> in(keys.size() * 2);
    for (size_t k = 0; k < keys.size(); ++k) {
        INPUT& down = in[k];
        INPUT& up = in[in.size() - 1 - k];
        down.type = up.type = INPUT_KEYBOARD;
        down.ki.wVk = up.ki.wVk = keys[k];
        up.ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendInput((UINT)in.size(), in.data(), sizeof(INPUT));
}

}  // namespace guitest
