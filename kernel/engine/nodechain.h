// nodechain.h - the effect chain of a bus or an assignable effect: the
// plug-in graph the node renders through, the queue of the graph's output
// buffers, the push of rendered blocks into the graph and the latency
// priming (internal to the kernel).
//
// Threads: install, restart and stop run on an API thread while the node
// takes no render pass (the node's pass lock); push, pull and the priming
// run on the render thread of the pulling device port, or on the thread
// that reads an offline render stream.  The graph calls the output callback
// inside Process on that same thread.  The queue has its own lock (a leaf).
#pragma once
#include "mixernode.h"
#include "talunk/plugingraph.h"

namespace talunk::engine {

class NodeChain {
public:
    NodeChain();
    ~NodeChain();
    NodeChain(const NodeChain&) = delete;
    NodeChain& operator=(const NodeChain&) = delete;

    IYQGraph* graph() const { return graph_; }  // not counted
    // A new empty graph (InitNew), opened with the queue's callback, its
    // block word and duration set.  False when none can be made.
    bool create(DWORD chainBlock, LONGLONG duration);
    // Replaces the graph (one reference taken; null removes it): the old one
    // is stopped, loses its clock and is released.  The new one gets the
    // duration, the queue's callback, the clock and, when given, the format.
    HRESULT install(IYQGraph* graph, LONGLONG duration, IReferenceClock* clock, const WAVEFORMATEX* format);
    // The graph holds at least one effect.
    bool hasEffects() const;
    // Stops and disconnects the graph, empties the queue, gives it the
    // format, connects and runs it again; the priming starts anew.
    HRESULT restart(const WAVEFORMATEX& format);
    void stop();
    bool running() const { return running_; }

    // Hands a block of frames to the graph (silence when `silent`), as
    // many input buffers as it takes; a block after a relocation carries its
    // start position, and the queue is flushed when its first output comes.
    HRESULT push(const BYTE* frames, LONG count, const WAVEFORMATEX& format, bool silent, LONGLONG start);
    LONG queuedFrames(WORD blockAlign);
    // Copies up to `frames` queued frames out; the number copied.
    LONG pop(BYTE* destination, LONG frames, WORD blockAlign);
    void flush();

    // The render state of the chain (render thread only).
    BOOL relocate = TRUE;        // the next block starts a new run of positions
    BOOL continuity = FALSE;     // the next block follows a loop wrap
    BOOL measured = FALSE;       // the latency priming is done
    BOOL lag = FALSE;            // the graph holds back part of each block
    LONG priming = 0;
    LONGLONG renderPosition = 0; // frames

    // One block of a chain render: pushes it, counts the frames queued into
    // *queued and the latency priming for a request of `wanted` frames.
    // False when the graph refused it (written to the debug output under
    // the node's name).
    bool pushBlock(const BYTE* frames, LONG count, const WAVEFORMATEX& format, bool silent, LONGLONG start,
                   LONG wanted, LONG* queued, const char* node);

private:
    struct Entry {
        BYTE* data;              // the buffer
        LONG length;             // bytes in it
        LONG left;               // bytes not yet copied out (the tail of the buffer)
        IMediaSample* sample;    // one reference, handed back when drained
    };
    static void YQAPI outputCallback(IYQGraph* graph, DWORD code, DWORD_PTR user, IMediaSample* sample, BYTE* data,
                                     LONG length, BOOL discontinuity);
    void append(IMediaSample* sample, BYTE* data, LONG length, BOOL discontinuity);
    void release(Entry& e);
    void releaseGraph();

    IYQGraph* graph_ = nullptr;
    volatile bool running_ = false;
    CRITICAL_SECTION queueLock_;
    Entry* ring_ = nullptr;
    LONG capacity_ = 0, read_ = 0, count_ = 0;
    BOOL flushPending_ = FALSE;
};

// Writes a chain failure of a node to the kernel's debug output.
void reportChainFailure(const char* node, HRESULT hr);

// Multiplies each channel of the frames by its gain, in place (PCM 8 to 32
// bits, with saturation, and float and double samples).
void applyChannelGains(const WAVEFORMATEX& format, BYTE* frames, LONG count, const double* gains);

}  // namespace talunk::engine
