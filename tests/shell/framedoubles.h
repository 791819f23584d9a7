// framedoubles.h - what the shell test program's doubles of the frame's
// absent parts were told (framedoubles.cpp).
#pragma once
#include <string>
#include <vector>

namespace framedoubles {

struct Log {
    int overlayShown = 0;
    int overlayHidden = 0;
    std::vector<std::string> progress;  // texts of StatusBar_ShowProgress, "<off>" when hidden
};
Log& log();

}  // namespace framedoubles
