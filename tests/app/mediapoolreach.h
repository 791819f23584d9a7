// mediapoolreach.h - what the tests ask of the media pool (defined in app/project; nothing
// in the program calls it)
#pragma once
#include "talun/mediapool.h"

/* ---- Pool ---- */
HRESULT MediaPool_RemoveAt(YQPROJECT* doc, LONG index, BOOL fFree);

HRESULT MediaPool_ResetPeaks(YQPROJECT* doc, YQMEDIA* media, BOOL fDiscard);

/* ---- Readers ---- */
IUnknown* MediaStream_GetAudioReader(YQMEDIASTREAM* stream);
