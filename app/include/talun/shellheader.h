/* talun/shellheader.h - included first by every header in talun/ that
 * declares what only the shell defines (its frame, dispatcher, panes,
 * project commands, command line, shortcuts, status bar, time display,
 * Explorer and Plug-Ins windows).  The libraries beneath the shell are
 * compiled with TALUN_BENEATH_SHELL (app/CMakeLists.txt), so that such a
 * header included there stops the build: they reach the shell only through
 * talun/viewservices.h. */
#ifndef TALUN_SHELLHEADER_H
#define TALUN_SHELLHEADER_H

#ifdef TALUN_BENEATH_SHELL
#error "a header of the shell's is included beneath the shell: reach the shell through talun/viewservices.h"
#endif

#endif
