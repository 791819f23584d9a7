// videomotionreach.h - what the tests call of the pan/crop records (defined
// in app/video; nothing in the program calls them)
#pragma once
#include "talun/videomotion.h"

HRESULT VideoMotion_InitEventData(tVIDEOMOTION* m, YQTRACKEVENT* event, BOOL lock);
HRESULT VideoMotion_InitTrackData(tVIDEOMOTION* m, YQTRACK* track, BOOL lock);
void    VideoMotion_ScaleToFrame(tVIDEOMOTION* m, SIZE size);
