// readahead.h - the read-ahead stream that a file created with create flag
// bit 0 reads its sources through (internal).
#pragma once
#include <windows.h>
#include <objidl.h>

namespace yqfileio {

// {FD7F6940-C8E4-11D1-9A7C-006097201411}: answered by the read-ahead stream
// with itself, beside IUnknown and IStream.
extern const GUID IID_IYqReadAheadStream;

// Wraps source (one reference kept) in a read-ahead stream and starts its
// worker thread.  *stream gets the object with one reference; null on
// failure.  E_INVALIDARG for a null source, the failure of the source's
// size query, E_OUTOFMEMORY, or E_UNEXPECTED when the thread cannot start.
HRESULT createReadAheadStream(IStream* source, IStream** stream);

}  // namespace yqfileio
