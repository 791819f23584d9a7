/* talun/videofx.h - the video effect chains of events, the video track and
 * the video outputs; transition carriers; the keyframes of effects kept in
 * step with their keyframe lanes (effect-parameter envelopes keyed by the
 * effect's cookie).  UI thread, under the document's exclusive lock where
 * chains and keyframes change.
 */
#ifndef TALUN_VIDEOFX_H
#define TALUN_VIDEOFX_H

#include "talun/records.h"
#include "talunk/videoplugin.h"

/* Plug-in kinds of the catalogue. */
#define VIDEOFX_KIND_TRANSITION 5
#define VIDEOFX_KIND_COMPOSITOR 10
/* Lane bindings. */
#define VIDEOFX_BIND_EVENT      1
#define VIDEOFX_BIND_TRACK      2
#define VIDEOFX_BIND_COMPOSITOR 3
/* The envelope type of keyframe lanes. */
#define VIDEOFX_LANE_TYPE       6

/* A new effect appended to the chain (created when null); null on failure. */
tYQVIDEOFILTERCACHE* VideoFxChain_AddEffect(HYQLIST* chain, const tYQVIDEOPLUGINENTRY* info);
tYQVIDEOFILTERCACHE* VideoFxChain_FindByCookie(HYQLIST chain, LONG cookie);
HRESULT VideoFx_AddEffectToEvent(YQTRACKEVENT* event, const tYQVIDEOPLUGINENTRY* info, NANOTIME time);
/* Adds the plug-ins of a chooser list (an HYQLIST of tYQVIDEOPLUGINENTRY
 * pointers; null items are skipped) to the video track: a transition
 * becomes a carrier at the time, a compositor replaces the track's
 * compositor, anything else is appended to the track's effect chain; each
 * new effect gets its keyframe lane over the whole track.  Optionally under
 * the exclusive lock.  The result of the last step. */
HRESULT VideoFx_AddTrackEffects(YQTRACK* track, HYQLIST items, NANOTIME time, BOOL lock);
/* Appends the list's plug-ins to the project's output effects, under the
 * exclusive lock; output effects have no keyframes.  0, or E_OUTOFMEMORY
 * with the effects added before it kept. */
HRESULT VideoFx_AddOutputEffects(YQPROJECT* doc, HYQLIST items);
/* Adds the list's plug-ins to a video event that is not skipped
 * (VideoFx_AddEffectToEvent for each), optionally under the exclusive
 * lock.  0. */
HRESULT VideoFx_AddEventEffects(YQTRACKEVENT* event, HYQLIST items, NANOTIME time, BOOL lock);
/* VideoFx_AddEventEffects for every event selected in the Tracks window.
 * 0. */
HRESULT VideoFx_AddEffectsToEventList(HYQLIST items, NANOTIME time, BOOL lock);
/* Appends an item per effect of the chain: the plug-in's name, the command
 * first id + cookie (items outside [first id, last id] are left out), greyed
 * with " (No Automation Interface) " when the effect has no automation. */
void    VideoFx_AppendEffectsToMenu(HMENU menu, HYQLIST chain, UINT firstId, UINT lastId);
/* The region a transition dropped at a time takes: the overlap of the base
 * and overlay events there; returns 1 forward, 0 from the overlay back. */
LONG    Transition_ComputeRegion(NANOTIME* start, NANOTIME* length, NANOTIME time, YQTRACK* track);
HRESULT VideoFx_AddTransitionAt(YQPROJECT* doc, YQTRACK* track, NANOTIME time, const tYQVIDEOPLUGINENTRY* info);
HRESULT VideoFx_AttachKeyframeLane(tENVELOPESET* set, tYQVIDEOFILTERCACHE* effect, void* owner, int binding,
                                   NANOTIME extent);
void    VideoFx_RemoveKeyframeLanes(tENVELOPESET* set);
/* The change sink of an effect with automation: its state at 0 becomes its
 * first keyframe, the sink goes into the record's ownerSink and is
 * registered with the effect.  Null (nothing changed) without automation or
 * when the sink cannot be made. */
IUnknown* VideoFx_CreateChangeSink(tYQVIDEOFILTERCACHE* effect);
/* Records the effect's present parameters as the keyframe at its current
 * time (the record's user1/user2 words) and mirrors it into its lane; ORs
 * YQPR_VIDEOFX into the project's refresh bits.  No undo action.  0. */
HRESULT VideoFxSink_OnChange(IUnknown* sink);

#endif
