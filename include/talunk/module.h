/* talunk/module.h - kernel module state and system queries. */
#ifndef TALUNK_MODULE_H
#define TALUNK_MODULE_H

#include "base.h"

#define TALUNK_VERSION 0x010000D0UL /* 1.0, build 208 */

YQEXPORT DWORD YQAPI YqKernel_GetVersion(void);     /* 0x010000D0 */
YQEXPORT LONG  YQAPI YqKernelGetThreadCount(void);  /* threads attached to the kernel */

#endif
