// aboutbox.cpp - the program's About box: the kernel's box with the
// program's picture, its full title, version and copyright.
#include <windows.h>
#include "talunk.h"
#include "talun/shellextras.h"

namespace {
const char kCopyright[] = "Copyright (C) 2026 Halvorn Ostrel. All rights reserved.";
}  // namespace

void AboutBox_Show(HWND owner)
{
    tYQABOUTINFO info = {};
    LONG width = 0, height = 0;
    info.picture = Res_LockBitmap(YqIsHighColor() ? RESBMP_ABOUT_HIGHCOLOR : RESBMP_ABOUT_256, &width, &height);
    info.pictureWidth = (int)width;
    info.pictureHeight = (int)height;
    info.appName = App_GetFullTitle();
    info.version = TALUN_VERSION_TEXT;
    info.copyright = kCopyright;
    YqAboutBox(owner, &info, sizeof(info));
}
