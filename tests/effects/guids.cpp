// guids.cpp - the library's class and interface ids for the tests.
#include <initguid.h>

#include <yqcorv1.h>
