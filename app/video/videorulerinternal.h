// videorulerinternal.h - the Tracks window's video ruler lane, as the
// video side's table of services hands it out.
#ifndef TALUN_VIDEO_VIDEORULERINTERNAL_H
#define TALUN_VIDEO_VIDEORULERINTERNAL_H

#include <windows.h>

struct tTVPANECLASS;
struct tTVPANE;
struct tTRACKVIEW;
struct YQTRACK;

// The lane's pane class (pane 5 of the Tracks window's view).
const tTVPANECLASS* VideoRuler_Lane(void);
// The lane's height for the Tracks window while the program runs: at least
// the small UI font's height and 12; the view is laid out again.
void VideoRuler_SetHeight(tTRACKVIEW* view, LONG height);
LONG VideoRuler_GetHeight(void);
// Binds the lane of a view other than the Tracks window's to a track (null:
// none); the lane shows that track's event and edits nothing.  A pane that
// is not this lane is left alone; the lane's destruction ends the binding.
void VideoRuler_BindTrack(tTRACKVIEW* view, tTVPANE* pane, YQTRACK* track);
// A command of the lane's menu on the ruler event: 42919 lock, 40207
// delete, 41427 hide the lane, 41428 frame numbers, 42877-42879 groups.
void VideoRuler_Command(tTRACKVIEW* view, UINT command);

#endif
