// splash.cpp - the program without the splash window: none is shown, so
// there is none to close.
#include "talun/shell.h"

void Splash_Close(void) {}
