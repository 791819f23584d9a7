// mixerwindowreach.h - what the tests read of the Mixer window's strips
// and meters (defined in app/mixer, beside the window they read; nothing in
// the program calls them).
#pragma once
#include <windows.h>

/* The mixer's window, or null. */
HWND    MixerWindow_GetWindow(void);
/* Resets every meter of the mixer. */
void    MixerWindow_ClearMeters(void);
/* The number of strips, and the kind (1 preview, 2 assignable effect, 3 dry,
 * 4 bus, 5 spacer) and index of the strip at a position (-1 past the end). */
LONG    MixerWindow_StripCount(void);
LONG    MixerWindow_StripKind(LONG position);
LONG    MixerWindow_StripIndex(LONG position);
/* The strip's state bits (0x1 soloed, 0x2 muted, 0x4 silent, 0x80 chain holds plug-ins). */
DWORD   MixerWindow_StripState(LONG position);
/* The client rectangle of a part of the strip at a position (hit code 65
 * output fader, 67 output meter, 130 mute, 131 solo, 132 FX, 133 output
 * device, 135 pan or output bus, 69 input fader, 70 input meter); FALSE
 * when it has none. */
BOOL    MixerWindow_StripPartRect(LONG position, LONG part, RECT* rect);
/* The items of the output device menu of the strip at a position, as it
 * would open: for each device port from 1 its state (MF_GRAYED or 0, with
 * MF_CHECKED for the current one); the count written. */
LONG    MixerWindow_DeviceMenuStates(LONG position, UINT* states, LONG max);
/* The level the output (or input) meter of the strip at a position shows
 * for channel 0 (1.0 = full scale, 0.0 once cleared), -1.0 without a
 * meter; and that meter's floor (-1 without a meter). */
double  MixerWindow_MeterPeak(LONG position, BOOL input);
LONG    MixerWindow_MeterFloorOf(LONG position, BOOL input);
/* The meter floor all the mixer's meters share. */
LONG    MixerWindow_MeterFloor(void);
void    MixerWindow_ApplyMeterFloor(LONG floor);

/* Gains and fader values in tenths of a decibel (-720 to 120). */
LONG    Mixer_GainToValue(double gain);

/* Gains and fader values in tenths of a decibel (-720 to 120). */
double  Mixer_ValueToGain(LONG value);
