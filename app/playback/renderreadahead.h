// renderreadahead.h - a render stream read ahead on a thread of its own, so
// that the mix of the next stretch runs while the file library writes the
// last one (internal to app/playback).
//
// Threads: the stream's reader (the job thread) calls Read and Seek; the
// read-ahead thread, started by the first Read, reads the inner stream (so
// it is the thread that reads an offline render stream, and runs the mix
// callback) into a ring of a few fixed buffers, never more: memory stays
// flat.  A seek before the first read goes to the inner stream; later ones
// move the reader's place only, and a read from a place other than the
// ring's stops the thread and reads on from there; the stream's release
// stops the thread first.  The
// ring's lock is a leaf; the read-ahead thread never waits for its reader
// while it reads, and neither waits for the UI thread.
#pragma once
#include <windows.h>
#include <objidl.h>

// Makes the stream over inner (which it references): its end reads as
// S_FALSE with nothing read, a failure of the inner stream as that failure
// once the data before it has been read.  E_OUTOFMEMORY without a stream.
HRESULT RenderReadAhead_Create(IStream* inner, ULONG blockAlign, IStream** out);
