// appmode.cpp - the program's mode as the project document and the job
// system ask for it.
#include "talun/mainframe.h"
#include "frameimpl.h"

BOOL shell::isNoWindow(void) { return (getFlags() & APPF_NOWINDOW) != 0; }
