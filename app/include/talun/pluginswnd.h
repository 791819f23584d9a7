/* talun/pluginswnd.h - the Plug-Ins window: standard pane 5 of the main
 * frame (View menu command 40415), the kernel's explorer control browsing
 * the plug-in tree (the installed audio plug-ins and the saved effect
 * packages in their folders).  Plug-ins and packages dragged out of it
 * travel as open requests of kinds 8 and 9 with the plug-in chooser's drag
 * records (talun/pluginchooser.h).
 *
 * Threads: UI thread only. */
#ifndef TALUN_PLUGINSWND_H
#define TALUN_PLUGINSWND_H

#include "talun/shellheader.h"

#include <windows.h>
#include "talun/docpane.h"
#include "talun/plugintree.h"

/* The pane class and the size of its tail (for DocPane_Create). */
const tDOCPANECLASS* PluginsWnd_Class(void);
LONG PluginsWnd_TailSize(void);

#endif
