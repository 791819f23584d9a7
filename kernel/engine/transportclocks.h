// transportclocks.h - the transport's clocks, clock list and chase links (internal).
#pragma once
#include "talunk/transport.h"

namespace talunk::engine {

class Transport;

// The kernel millisecond clock as an IClock.
HRESULT createDefaultClock(IClock** out);
// A clock reading the transport's play position (which 0) or preview position (1).
HRESULT createPositionClock(Transport* transport, int which, IClock** out);
// The transport's reference clock: its time is the play position.
HRESULT createReferenceClock(IClock* playClock, IReferenceClock** out);
// A clock source wrapping an output device (its play time) or an input device.
HRESULT createOutputDeviceClock(IAudioOutputDevice* device, IClockSource** out);
HRESULT createInputDeviceClock(IAudioInputDevice* device, IClockSource** out);
// A clock list holding only the default clock.
HRESULT createClockList(IClockList** out);
// An enumerator over a clock list made by createClockList.
HRESULT enumClockList(IClockList* list, IEnumClockSources** out);
// The notification object through which a chase reader drives the transport.
HRESULT createChaseNotify(Transport* transport, IChaseNotify** out);

}  // namespace talunk::engine
