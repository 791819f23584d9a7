// videotestfx.h - the class ids of the test video plug-ins (videotestfx.dll)
// and the ids of the invert page's controls.
#pragma once
#include <objbase.h>

// "Invert": one input; amount 0..1 (default 1, a full invert of the colour
// channels, alpha kept); keyframeable; persisted as 4 bytes (the float);
// one property page.
static const CLSID CLSID_TalunTestInvert = {0x5F2C6A10, 0x3B7E, 0x4C21, {0x9A, 0x61, 0x7E, 0x10, 0x22, 0xC4, 0x51, 0x01}};
// "Cross-Fade": two inputs, first x (1 - progress) + second x progress.
static const CLSID CLSID_TalunTestCrossFade = {0x5F2C6A10, 0x3B7E, 0x4C21, {0x9A, 0x61, 0x7E, 0x10, 0x22, 0xC4, 0x51, 0x02}};
// The invert's property page.
static const CLSID CLSID_TalunTestInvertPage = {0x5F2C6A10, 0x3B7E, 0x4C21, {0x9A, 0x61, 0x7E, 0x10, 0x22, 0xC4, 0x51, 0x03}};

#define VIDEOTESTFX_ID_LABEL 101
#define VIDEOTESTFX_ID_AMOUNT 102
