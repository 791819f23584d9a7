// winmain.cpp - the entry point of talun.exe: the program's whole run.
#include <windows.h>
#include "talun/mainframe.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return App_Run(instance);
}
