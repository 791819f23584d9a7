// version.cpp - the version numbers the installation script asks for, and
// the media runtime check.
#include <yqis.h>

#include <cstdio>

namespace {
constexpr int kMajor = 1;
constexpr int kMinor = 0;
constexpr int kBuild = 208;
}

extern "C" int WINAPI YQSetup_GetInternalBuildNum(void)
{
    return kBuild;
}

extern "C" int WINAPI YQSetup_GetInternalMajorVerNum(void)
{
    return kMajor;
}

extern "C" int WINAPI YQSetup_GetInternalMinorVerNum(void)
{
    return kMinor;
}

extern "C" int WINAPI YQSetup_GetVersionNum(char* text)
{
    if (text)
        sprintf(text, "%d.%d.0.%d", kMajor, kMinor, kBuild);
    return kBuild;
}

// The system's media runtime is part of every supported system.
extern "C" BOOL WINAPI YQSetup_DetectDxmedia(void)
{
    return TRUE;
}
