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
#include "talunk/iir.h"
#include "talunk/resampler.h"
#include "talunk/simpleresample.h"
#include "talunk/channelchange.h"
#include "talunk/fft.h"
#include "talunk/equalizer.h"
#include "talunk/compressor.h"
#include "talunk/timescale.h"
#include "talunk/reverb.h"

#endif
