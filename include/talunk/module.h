/* talunk/module.h - kernel module state and system queries. */
#ifndef TALUNK_MODULE_H
#define TALUNK_MODULE_H

#include <commctrl.h>
#include "base.h"

#define TALUNK_VERSION 0x010000D0UL /* 1.0, build 208 */

/* Processor feature word of YqGetCPUSupport. */
#define YQCPU_CLASSMASK 0x0007 /* processor class 0..5 */
#define YQCPU_MMX       0x0010 /* MMX */
#define YQCPU_SSE       0x0020 /* SSE, executed by the operating system */
#define YQCPU_CMOV      0x0100 /* conditional moves */
#define YQCPU_CMOVFPU   0x0200 /* conditional moves with an on-chip FPU */
#define YQCPU_TSC       0x0400 /* time-stamp counter */

YQEXPORT DWORD YQAPI YqKernel_GetVersion(void);     /* 0x010000D0 */
YQEXPORT LONG  YQAPI YqKernelGetThreadCount(void);  /* threads attached to the kernel */
/* The check each client runs at its start-up.  Kind 2: 0 when the kernel is
   at least the required version; any other kind is refused.  A refusal (and
   an operating system older than major version 4) shows why in a message
   box (caption "Halvorn Ostrel Kernel") and returns E_FAIL. */
YQEXPORT HRESULT YQAPI YqKernel_CheckVersion(HWND owner, LPCSTR client, DWORD required, DWORD kind, DWORD reserved);
/* The main window procedure's hook: WM_SYSCOLORCHANGE reloads the kernel's
   colours, brushes and pens and reaches its controls; always returns
   DefWindowProcA of the arguments. */
YQEXPORT LRESULT YQAPI YqKernel_UserPrefChanges(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/* TRUE on the Windows 95 family; cached after the first call. */
YQEXPORT BOOL  YQAPI YqIsWin95(void);
/* TRUE when the screen has more than 15 bits per pixel; cached. */
YQEXPORT BOOL  YQAPI YqIsHighColor(void);
/* The processor feature word AND mask (mask 0: the whole word). */
YQEXPORT DWORD YQAPI YqGetCPUSupport(DWORD mask);
/* The process command line after the program path and the blanks after it. */
YQEXPORT LPSTR YQAPI YqGetCommandLine(void);
/* TRUE when the file name matches the wildcard pattern ("*", "?"). */
YQEXPORT BOOL  YQAPI YqIsMatchWildCard(LPCSTR pattern, LPCSTR fileName);
/* A copy of the image list (ImageList_Duplicate of COMCTL32.DLL); null when missing. */
YQEXPORT HIMAGELIST YQAPI YqImageList_Duplicate(HIMAGELIST imageList);

#endif
