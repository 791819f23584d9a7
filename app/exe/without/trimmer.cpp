// trimmer.cpp - the program without the Trimmer window: there is no media
// history list, so no media file enters it and there is nothing to detach
// from a document that goes away.
#include "talun/trackview.h"

void Trimmer_ShowMediaFile(YQPROJECT*, void*) {}

BOOL TrimmerHistory_IsEligible(YQMEDIA*) { return FALSE; }

// S_FALSE: there is no history list for the path to join.
HRESULT TrimmerHistory_Add(YQPROJECT*, LPCSTR, DWORD, DWORD, DWORD, DWORD, DWORD) { return S_FALSE; }
