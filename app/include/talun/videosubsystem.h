/* talun/videosubsystem.h - the start and stop of the program's video side:
 * its table of services (talun/viewservices.h), the frame cache worker and
 * the engine's video output devices.  UI thread.
 */
#ifndef TALUN_VIDEOSUBSYSTEM_H
#define TALUN_VIDEOSUBSYSTEM_H

#include <windows.h>

/* Registers the video side's services (no thread is started). */
void    Video_RegisterOwnServices(void);
/* Registers the services and starts the frame cache worker; the engine's
 * video output devices are listed by VideoDevices_Enumerate when a preview
 * needs them. */
HRESULT Video_Start(void);
/* Stops the worker, frees the thumbnail caches and the device lists. */
void    Video_Stop(void);

#endif
