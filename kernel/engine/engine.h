// engine.h - the audio engine's threading contract (internal to the kernel).
// Every file of kernel/engine keeps to it; read it before changing one.
//
// THREADS
//   API threads      the program's threads (its UI thread above all) calling
//                    the transport, the mixer manager, the mixer, its nodes
//                    and the audio devices.
//   render threads   one per attached device port (devportengine.cpp): render
//                    ahead into the port's ring, pulling the buses upstream,
//                    which call the program's render callback, pull the
//                    assignable effects that return into them (fxnode.cpp)
//                    and run their effect chains (nodechain.cpp): the
//                    plug-ins process on the render thread, inside the pull.
//                    A port that carries the preview channel
//                    (devportpreview.cpp) renders the preview's blocks on the
//                    same thread, through the preview's render source (the
//                    program's code 19), with the node lock left as for
//                    every pull.
//   device threads   the playback thread of each wave output (waveout.cpp),
//                    the null output's thread (nullout.cpp) and the wave
//                    input's driver callbacks (wavein.cpp): feed the device
//                    from the port's ring (DevicePort::fill) or hand recorded
//                    blocks on.  An input device's thread hands each
//                    captured buffer to its record port (recordport.cpp),
//                    which meters it and calls the program's record callback
//                    through the mixer (Mixer::recordTrampoline).
//   clock thread     the transport's (transportruns.cpp): advances the
//                    position, ends runs at their end and on a mixer abort.
//   Offline rendering (mixeroffline.cpp) renders on the API thread that
//   reads the render stream.
//
// WHAT EACH THREAD MAY CALL
//   The program's render callback runs on a render thread.  It may call the
//   mixer's and the nodes' position, loop, rate, direction, level, mute, solo,
//   pan and meter operations (GetPosition, SetLoop, SetPlayRate, SetReverse,
//   Invalidate, ReadMeter, ...): none of them waits for a render pass.  It
//   must not call the stage operations (Prepare/Open/Start/Stop/Close/
//   Unprepare and their mixer fan-outs, UpdatePlay with a new position),
//   CreateBus, CreateEffect, DeleteNode, SetRenderCallback,
//   ClearRenderCallback, or a node's GetGraph, SetGraph and LoadGraph: they
//   wait for render passes and device threads, so from a render thread they
//   could wait for themselves.
//   ClearRenderCallback (and SetRenderCallback replacing a callback) returns
//   only when no render pass or notice is inside the old callback any more
//   (Mixer::CallbackCall counts them; the wait is bounded by kStageWaitMs
//   and answers E_UNEXPECTED when a pass stays inside), so the program may
//   free the callback's context right after.
//   The preview's stage operations (the preview port's Prepare, Open,
//   Preroll, Start, Stop, Close, Unprepare and the mixer's preview stages)
//   wait for the render thread and the device like the play stages: they
//   too must not be called from the render callback.  A preview stop waits
//   for its device only when the preview had it alone; beside a playing
//   port it only leaves the ring.
//   Device threads call only the port's fill and clock steps and the mixer's
//   rate sharing and port synchronisation; they call the program only with
//   recorded buffers (the record callback) and, when an input device closes
//   without being asked (it went away), with its port's closed notice after
//   setting the mixer's abort bit, which ends the transport's run.  The
//   record callback must not call the record family (Open/CloseRecordPorts,
//   Start/StopRecord, the monitor operations): those stop the device whose
//   thread is calling.
//   The clock thread calls the mixer's GetStatus and the transport's own run
//   steps.  When it outlives Close (its wait is bounded), Close leaves it the
//   engine objects it may be using (orphanObjects_), and it releases them
//   when it ends.
//
// LOCKS, AND WHAT EACH GUARDS
//   Transport::runGate_     a mutex that serialises the run operations (Play,
//                           Stop, UpdatePlay, StartPreview, StopPreview, and
//                           SyncState, which waits for one in progress).  Held
//                           across their host notices and device work;
//                           recursive, so a notice may call run operations on
//                           its own thread; another thread waits for it at
//                           most Transport::kRunGateWaitMs (E_UNEXPECTED).  A
//                           Stop while a stop is under way answers S_FALSE
//                           without waiting.  No other call takes it, so a
//                           host may wait in a notice for a thread that reads
//                           the transport, sets its loop or parameters, or
//                           calls the mixer.
//   Mixer::stageGate_       a mutex that serialises the mixer's stage
//                           operations (the play, preview, record and monitor
//                           stages, UpdatePlay and UpdatePreview with a new
//                           position, offline render set-up and end), the
//                           changes of its node list and routes (CreateBus,
//                           CreateAuxSend, CreateEffect, SetEffectSource,
//                           RerouteNode, SetBusOutputs, DeleteNode,
//                           SetPreviewOutput) and the render and record
//                           callbacks' registration, so that two API threads
//                           never interleave the nodes' stage counts and the
//                           events a stage waits for.  Held across the
//                           nodes' stages, the waits for their render
//                           threads and devices and the notices to the
//                           program; recursive, so a notice may call the
//                           next stage on its own thread; another thread
//                           waits for it at most kStageWaitMs (E_UNEXPECTED).
//                           Never taken by a call the render callback or a
//                           device thread may make.
//   Transport::stateLock_   the run state words of the transport (state_,
//                           running_, run flags, the monitor count).  Held
//                           only while they change or are copied: never
//                           across a host notice, a device call or a wait.
//   Transport::posLock_     the transport's position fields and the preview
//                           node held during a preview run; the preview
//                           position is read from that node's clock under it
//                           (it takes only the device port's node lock).
//                           The mixer's preview stages and the video
//                           classes' preview calls (PreparePreview,
//                           StartPreview, StopPreview, LocatePreview) are made
//                           outside it and outside the state lock, under the
//                           run gate alone.
//   Mixer::mixerLock_       the links of the node list (nodes_, retired_,
//                           clockMaster_), the loop region, the shared rate
//                           cycle and the port events of the stages.  Held
//                           for those words only: never while calling a node,
//                           the program or another thread.
//   Mixer::callbackLock_    the render callback with its user value, read and
//                           written together; never held while the callback
//                           runs.
//   DevicePort::passLock_   one render pass of the port, and the stage
//                           operations that change what a pass uses (links,
//                           buffers, render position).  Held across the pull
//                           of the inputs, so the program must not call stage
//                           operations from its render callback (above).
//   DevicePort::transportLock_  the port's stage state bits during a stop
//                           and a region change, and the preview channel's
//                           stage bits where the render thread reads them
//                           (its prepare, its stop, its region change).
//   NodeBase::nodeLock_     a node's render and clock state; on a device port
//                           also the preview channel's clock, region, end,
//                           gains and render source.  A port's render
//                           pass leaves it while it pulls its inputs
//                           (DevicePort::unlockedForPull), so the calls the
//                           render callback makes never wait for a pass.  A
//                           bus takes its own only to copy the callback, its
//                           context and its format before calling out.
//   BusNode::passLock_      one render pass of a bus (its links' pull state and
//                           its effect chain), so that ports sharing the bus
//                           render it in turn.  Taken by the ports' pulls and
//                           by the chain operations (GetGraph, SetGraph, the
//                           chain's restart at prepare), never by a call the
//                           render callback may make; held across the
//                           callback and the chain's processing.
//   FxNode::passLock_       one render pass of an assignable effect, pulled by
//                           the bus it returns into; and its chain operations.
//   NodeChain::queueLock_   the queue of a chain's output buffers.  A leaf: the
//                           graph calls the output callback under its own lock,
//                           which comes before it; buffers go back to the graph
//                           after it is released.
//   DevicePort::ringLock_   the ring's read and write indices and fill count.
//   NodeMeter::lock_        a meter ring (also the preview channel's ring).
//   RecordPort::meterLock_  a record port's software meter (a leaf).
//   DeviceCommon::mainLock, positionLock   a wave device's state and position.
//   WaveClass::findLock_, the built-in MIDI class's findLock_ and the built-in
//                           video class's findLock_: a class's first look for
//                           its devices (the system's device calls, and for the
//                           wave class the found devices' settings loads).
//                           Taken by the first ask, on whatever thread asks;
//                           once the devices are found no call takes it again.
//   The video classes, their devices and the engine's property pages take
//   no locks of their own: they run on the API thread that drives the
//   transport or shows the sheet, and a screen output calls the host's
//   preview player from that thread.
//
// THE ONE LOCK ORDER (take only in this order; release in any order)
//   Transport::runGate_ > Mixer::stageGate_ > a device class's findLock_ >
//   Transport::stateLock_ >
//   Transport::posLock_ > DevicePort::passLock_ > DevicePort::transportLock_ >
//   BusNode::passLock_ > FxNode::passLock_ > the plug-in graph's lock >
//   NodeBase::nodeLock_ (port, then the bus it pulls) > DevicePort::ringLock_ >
//   NodeMeter::lock_ > Mixer::mixerLock_ > Mixer::callbackLock_ > the wave
//   device's locks.
//   NodeChain::queueLock_ is a leaf (nothing is taken or called under it).
//   The mixer's two locks are leaves: nothing is called while they are held,
//   so a node may take them under its own locks (a state change records
//   itself in the mixer's list under the node's locks).
//
// THE NODE LIST
//   Entries are linked and unlinked under mixerLock_ and walked by any thread
//   inside a NodeWalk (mixer.h).  DeleteNode unlinks an entry and retires it;
//   the retired entries and their node references are freed when the last
//   walk ends, so a walk that stands on an entry never meets freed memory.
//   A node's state (NodeBase::state_) and the mixer's copy in its entry are
//   each one 32-bit word, changed with InterlockedCompareExchange; the copy is
//   written again until it matches the node's state read after the write.
//
// ATOMICS
//   One idiom: shared words are volatile LONG (or DWORD) written with the
//   Interlocked functions and read plainly (aligned 32-bit reads are atomic);
//   anything wider or any group of words is guarded by a lock above.
//
// MIDI DEVICES AND SYNC
//   Threads: one feeder thread per open MIDI output stream device
//   (midiout.cpp) fills the device's stream buffers through its client's
//   callback and restarts the stream after a pre-roll; the system's MIDI
//   driver threads call the input and output devices back (midiin.cpp,
//   midiout.cpp): they hand input to the client (and thru) and wake the
//   feeder.
//   Locks and what each guards:
//   BuiltinMidiClass::outputLock_  the output group state; start and pause
//                           take it per device, stop and the tempo fan-outs
//                           for their whole loop (midiclasses.cpp).
//   MidiOutputDevice::lock_ a stream device's flags, feeder command, buffer
//                           bookkeeping and queue durations.  The feeder
//                           calls the client's fill callback under it; the
//                           driver callback never takes it.
//   MidiInputDevice::recordLock_  the armed-recording fields, shared by the
//                           owner and the driver's thread; a leaf (the client
//                           hears of a finished buffer after it is left).
//   Order: BuiltinMidiClass::outputLock_ > MidiOutputDevice::lock_ >
//   MidiInputDevice::recordLock_.  No MIDI lock is held while the engine's
//   other locks are taken.
//   Sync threads: the MIDI clock generator's and the time code generator's
//   correction threads while armed (midiclock.cpp, mtcgenerator.cpp), and
//   the time code reader's thread while open (mtcreader.cpp), which cues,
//   starts and stops chase runs: the transport's chase operations run on
//   it.  The reader decodes on the MIDI driver's thread and only wakes its
//   own thread there: no transport, device or host call.
//   MidiClockGenerator::runLock_, TimecodeGenerator::runLock_  a generator's
//                           run state (armed, running, start values), so a
//                           correction never restarts what was just stopped.
//   MidiClockGenerator::mapLock_  the tempo map.
//   TimecodeReader::decodeLock_  the reader's decoder, position and message
//                           queue: a leaf.
//   Order: Transport::runGate_ > a generator's runLock_ > Transport::posLock_
//   (a correction reads the play position) > MidiClockGenerator::mapLock_ >
//   MidiOutputDevice::lock_.  The transport calls no generator operation
//   that takes a runLock_ while it holds its state or position lock.
#pragma once
#include "mixer.h"
#include "devport.h"
#include "transportobject.h"
