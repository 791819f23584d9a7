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
#include "talunk/list.h"
#include "talunk/queue.h"
#include "talunk/debug.h"
#include "talunk/threadbuf.h"
#include "talunk/memfill.h"
#include "talunk/random.h"
#include "talunk/metrics.h"
#include "talunk/paths.h"
#include "talunk/language.h"
#include "talunk/printf.h"
#include "talunk/numtext.h"
#include "talunk/timeformat.h"
#include "talunk/syncout.h"
#include "talunk/riff.h"
#include "talunk/riff64.h"
#include "talunk/timer.h"
#include "talunk/audioformat.h"
#include "talunk/audiocopy.h"
#include "talunk/audiopeaks.h"
#include "talunk/audiomix.h"
#include "talunk/audiomixex.h"
#include "talunk/audiochannels.h"
#include "talunk/iir.h"
#include "talunk/resampler.h"
#include "talunk/simpleresample.h"
#include "talunk/channelchange.h"
#include "talunk/fft.h"
#include "talunk/guids.h"
#include "talunk/kernelobject.h"
#include "talunk/transport.h"
#include "talunk/audiodevice.h"

#endif
