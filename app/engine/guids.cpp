// guids.cpp - the program's definitions of the shared class and interface ids.
#include <windows.h>
#include <initguid.h>
#include "talunk/guids.h"
#include "talunk/videoplugin.h"
