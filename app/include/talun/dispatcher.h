/* talun/dispatcher.h - the main frame's command dispatcher and the state of
 * its menus.
 *
 * Every menu command, accelerator and toolbar button of the main frame
 * arrives as WM_COMMAND and runs through Command_Dispatch; before a popup
 * of the main menu opens, Menu_UpdatePopup enables, checks and relabels its
 * items from the current state.  UI thread only.
 */
#ifndef TALUN_DISPATCHER_H
#define TALUN_DISPATCHER_H

#include "talun/shellheader.h"

#include <windows.h>
#include "talun/mainframe.h"
#include "talun/results.h"

/* The main menu among the language resources. */
#define TALUN_MAINMENU 100

/* Commands of the main menu. */
#define TALUN_CMD_CANCEL        2
#define TALUN_CMD_NEW           40100
#define TALUN_CMD_OPEN          40101
#define TALUN_CMD_CLOSE         40102
#define TALUN_CMD_CLOSE2        40128
#define TALUN_CMD_SAVE          40103
#define TALUN_CMD_SAVEAS        40104
#define TALUN_CMD_RENDERAS      40105
#define TALUN_CMD_MIXTONEWTRACK 42900
#define TALUN_CMD_MIXTOPREVIEW  42901
#define TALUN_CMD_PROPERTIES    40112
#define TALUN_CMD_EXIT          40113
#define TALUN_CMD_RECENT1       40118
#define TALUN_CMD_RECENT10      40127
#define TALUN_CMD_UNDO          40200
#define TALUN_CMD_REDO          40201
#define TALUN_CMD_UNDOALL       41403
#define TALUN_CMD_CLEARHISTORY  41404
#define TALUN_CMD_CUT           40203
#define TALUN_CMD_COPY          40204
#define TALUN_CMD_PASTE         40205
#define TALUN_CMD_DELETE        40207
#define TALUN_CMD_DELETETRACKS  40231
#define TALUN_CMD_AUDIOTRACK    40210
#define TALUN_CMD_VIDEOTRACK    40211
#define TALUN_CMD_AUTOCROSSFADE 40223
#define TALUN_CMD_RIPPLE        40224
#define TALUN_CMD_CHASE         40540
#define TALUN_CMD_MTCOUT        40541
#define TALUN_CMD_MIDICLOCK     40543
#define TALUN_CMD_HELPCONTENTS  40900
#define TALUN_CMD_ABOUT         40909
#define TALUN_CMD_TIPOFDAY      42887
#define TALUN_CMD_WEBNEWS       40903
#define TALUN_CMD_WEBFAQ        40904
#define TALUN_CMD_WEBSUPPORT    40905
#define TALUN_CMD_WEBPRODUCT    40906
#define TALUN_CMD_FEEDBACK      40907
#define TALUN_CMD_WEBMAKER      40908
#define TALUN_CMD_WEBUPDATES    40914
#define TALUN_CMD_MUTEAUDIO     42862
#define TALUN_CMD_MUTEVIDEO     42863
#define TALUN_CMD_KEYBOARDHELP  42922
#define TALUN_CMD_SIMULPLAYREC  42930
#define TALUN_CMD_FAILALLOC     42937
#define TALUN_CMD_PREFERENCES   40591

/* Popups of the main menu by Menu_IdentifyPopup's index. */
#define TALUN_POPUP_FILE    0
#define TALUN_POPUP_EDIT    2
#define TALUN_POPUP_VIEW    3
#define TALUN_POPUP_INSERT  4
#define TALUN_POPUP_TOOLS   5
#define TALUN_POPUP_OPTIONS 6
#define TALUN_POPUP_HELP    7
#define TALUN_POPUP_GRID    11
#define TALUN_POPUP_RULERFORMAT 12
#define TALUN_POPUP_TOOL    13
#define TALUN_POPUP_AUDIOENVELOPES 14
#define TALUN_POPUP_VIDEOENVELOPES 15

void Command_Dispatch(tMAINFRAME* frame, UINT command, HWND control, UINT code);
/* The menu state greys the items of commands without an action in the
 * dispatcher, and of the commands that work on the Tracks window's view
 * while there is none. */
void Menu_UpdatePopup(tMAINFRAME* frame, HMENU popup, UINT position, BOOL systemMenu);
int  Menu_IdentifyPopup(HMENU popup);

#endif
