/* talun/mixerwindow.h - what the engine connection and the transport wrapper
 * use of the mixer window and the effect-chain windows. */
#ifndef TALUN_MIXERWINDOW_H
#define TALUN_MIXERWINDOW_H

#include "talun/records.h"

/* Feeds the strips' meters while the mixer window is shown. */
void MixerWindow_UpdateMeters(NANOTIME playPosition, NANOTIME previewPosition);
/* Closes the effect window of the assignable effect chain (-1: of all of them). */
void FxChainWindow_CloseAssignable(LONG index);

/* Records the open effect window's pending effect change as an undoable action. */
void FxChainWindow_RecordUndo(void);

#endif
