/* talun/mixerwindow.h - the Mixer window: a docking pane of the main frame
 * (the standard pane DPID_MIXER, title "Mixer") that shows one strip per
 * output-side node of the engine's current mixer: the preview port, every
 * bus and every assignable effect, with faders, meters, mute and solo,
 * effect-chain and output buttons.
 *
 * The shell creates the pane with the class of MixerWindow_PaneClass; the
 * mixer exists from the pane's creation until its window is destroyed, one
 * at a time.  While it exists the mixer's meters are fed through
 * MixerWindow_UpdateMeters (talun/viewservices.h).
 *
 * Threads: UI thread only. */
#ifndef TALUN_MIXERWINDOW_H
#define TALUN_MIXERWINDOW_H

#include <windows.h>
#include "talun/docpane.h"
#include "talun/records.h"

/* The operations of the Mixer's docking pane. */
const tDOCPANECLASS* MixerWindow_PaneClass(void);
/* TRUE while the mixer's view exists. */
BOOL    MixerWindow_Exists(void);
/* Follows the project's pending-refresh bits: 0x100000 rebuilds the strips,
 * 0x200000 refreshes their state. */
void    MixerWindow_Rebuild(DWORD bits);
/* Reloads the look (fonts, thumb sizes) and repaints. */
void    MixerWindow_ReloadLook(LONG id);
/* 1 when the strip is one of the mixer's, else 0. */
BOOL    MixerWindow_HasStripFor(const void* strip);
/* Opens the effect chain of assignable FX `index` from its strip, as a
 * click on the strip's chain button does (the strip scrolled into view
 * first); nothing without the Mixer window or such a strip. */
void    MixerWindow_OpenAssignableFxChain(LONG index);
/* The strips as the effect chain window sees them. */
LPCSTR  MixerStrip_GetName(const void* strip);
LONG    MixerStrip_GetIndex(const void* strip);
BOOL    MixerStrip_IsSilent(const void* view, const void* strip);
BOOL    MixerStrip_IsMuted(const void* view, const void* strip);
BOOL    MixerStrip_IsSoloed(const void* view, const void* strip);
void    MixerWindow_ToggleStripMute(void* view, void* strip);
void    MixerWindow_ToggleStripSolo(void* view, void* strip);
void    MixerWindow_DrawStripNamePlate(HDC dc, const RECT* rect, void* view, void* strip);

/* The view's scroll state: offset, visible width and content width. */
void    MixerWindow_GetView(LONG* offset, LONG* visible, LONG* content);


#endif
