// printfn.h - the bounded form of the kernel's token printf (internal).
//
// YqVPrintF and YqPrintF have no size argument; they format through these
// with the size the kernel's callers use for their buffers.  Output that
// does not fit is cut at a character boundary and always terminated.
// Text that comes from outside (file names, user input, plug-in names) must
// be passed as an argument of "%s", never as the format.
#pragma once
#include <stdarg.h>
#include <stddef.h>

namespace talunk {

// Buffer size that the unbounded exports assume.
constexpr size_t kPrintFBufferSize = 2048;

// Formats into out (size bytes, terminator included); returns the length
// written.  size 0 writes nothing and returns 0.
int YqVPrintFn(char* out, size_t size, const char* format, va_list args);
int YqPrintFn(char* out, size_t size, const char* format, ...);

// Creates the token list at kernel start-up (E_OUTOFMEMORY when it cannot
// be made; the list is otherwise created on first use) and destroys it at
// process detach.
HRESULT tokenListStartup();
void tokenListShutdown();

}  // namespace talunk
