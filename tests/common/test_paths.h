// test_paths.h - where the Windows side of an interop test writes its files.
#pragma once
#include <stdlib.h>
#include <string>

// The scratch folder given by the interop script (TALUN_OUT), or an empty
// string when the test runs on its own; such tests skip themselves then.
inline std::string interopOutDir()
{
    const char* d = getenv("TALUN_OUT");
    return d ? std::string(d) : std::string();
}
