/* talun/videopreview.h - the Video Preview pane: the frame's standard pane
 * 6 that shows the project's video through the selected video output
 * device (the other preview calls are the video services of
 * talun/viewservices.h).  UI thread.
 */
#ifndef TALUN_VIDEOPREVIEW_H
#define TALUN_VIDEOPREVIEW_H

#include "talun/docpane.h"

/* The pane's kind, which the frame creates pane 6 with. */
const tDOCPANECLASS* VideoPreview_PaneClass(void);

#endif
