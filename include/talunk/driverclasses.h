/* talunk/driverclasses.h - the driver-class enumerator: the class ids of
 * the device driver classes registered under HKCU "Software\Halvorn
 * Ostrel\Drivers" for a kind of device, which the engine's device classes
 * create.  Used by one thread at a time.
 */
#ifndef TALUNK_DRIVERCLASSES_H
#define TALUNK_DRIVERCLASSES_H

#include "base.h"
#include "audiodevice.h"

#ifdef __cplusplus
/* The enumerator's own name; its slots are those of IEnumDriverClasses. */
typedef IEnumDriverClasses IYqEnumDriverClasses;

/* Driver kinds of the mask. */
#define YQDRIVER_AUDIO 1
#define YQDRIVER_MIDI  2
#define YQDRIVER_VIDEO 4

/* A new, empty list with one reference in *list; E_POINTER, E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI DriverClassList_Init(IYqEnumDriverClasses** list);
/* Fills the list with the registered classes whose "Type" has a bit of the mask; the count. */
YQEXPORT DWORD YQAPI DriverClassList_Load(IYqEnumDriverClasses* list, DWORD mask);
#endif

#endif
