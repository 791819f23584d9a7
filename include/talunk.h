/*
 * talunk.h - public interface of the Talun kernel (talunk.dll).
 *
 * Declares every exported function and every record shared with the other
 * deliverables.  The declarations are kept per concept in include/talunk/.
 */
#ifndef TALUNK_H
#define TALUNK_H

#include "talunk/base.h"
#include "talunk/sampletypes.h"
#include "talunk/module.h"
#include "talunk/pixeltypes.h"
#include "talunk/pixelxchg.h"
#include "talunk/colorquantizer.h"
#include "talunk/dibfill.h"
#include "talunk/dibcopy.h"
#include "talunk/scaling.h"
#include "talunk/subpixel.h"
#include "talunk/interlace.h"

#endif
