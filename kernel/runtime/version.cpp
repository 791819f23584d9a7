// version.cpp - the kernel's version number and thread count.
#include "talunk.h"
#include "kernelstate.h"

YQEXPORT DWORD YQAPI YqKernel_GetVersion(void)
{
    return TALUNK_VERSION;
}

YQEXPORT LONG YQAPI YqKernelGetThreadCount(void)
{
    return talunk::kernelState().threadCount;
}
