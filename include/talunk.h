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
#include "talunk/timeformat.h"
#include "talunk/syncout.h"
#include "talunk/riff.h"
#include "talunk/riff64.h"
#include "talunk/timer.h"

#endif
