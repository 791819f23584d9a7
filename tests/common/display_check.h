// display_check.h - GUI tests need an X display under Wine; without one
// they skip themselves.
#pragma once
#include <stdlib.h>

inline bool haveDisplay()
{
    return getenv("DISPLAY") != nullptr;
}

#define NEED_DISPLAY() \
    do { if (!haveDisplay()) GTEST_SKIP() << "needs DISPLAY"; } while (0)
