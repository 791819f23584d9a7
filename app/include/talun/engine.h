/* talun/engine.h - the program's one transport and its current mixer, and
 * the transport state queries. */
#ifndef TALUN_ENGINE_H
#define TALUN_ENGINE_H

#include "talunk/transport.h"
#include "talunk/mixer.h"

/* The program's transport (no reference added); null while there is none. */
IYQTransport* Engine_GetTransport(void);
/* Makes the transport the program's (a reference is kept; null releases it). */
void          Engine_SetTransport(IYQTransport* transport);
/* The current mixer (no reference added); null until a project is current. */
IYQMixer*     Engine_GetMixer(void);
void          Engine_SetMixer(IYQMixer* mixer);

/* The transport state word, 0 without a transport or when it cannot be read. */
BOOL TransportCtl_IsPlaying(void);
BOOL TransportCtl_IsStopped(void);
BOOL TransportCtl_IsRecording(void);
BOOL TransportCtl_IsMonitoring(void);
BOOL TransportCtl_IsPreviewing(void);
BOOL TransportCtl_IsPlayingOrPreviewing(void);
BOOL TransportCtl_IsBusy(void);

#endif
