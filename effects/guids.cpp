// guids.cpp - holds the definitions of the library's class and interface ids.
#include <initguid.h>

#include <yqcorv1.h>
