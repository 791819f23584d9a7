// pluginstore.h - the files and registry values of the preset and effect
// package stores (internal).
//
// Both stores keep small states in the registry value itself and larger
// ones in a file under the store's folder ("DefLocation"), in a sub-folder
// named by a class id or package id.  A path read back from the registry is
// acted on only when it lies inside that sub-folder and has the store's
// extension; user-typed names become file names only in a safe form.
#pragma once
#include <windows.h>
#include <objbase.h>

namespace talunk::plugins {

constexpr DWORD kStoreInline = 256;   // states up to this size stay in the registry

// A user-typed name as a file name: reserved characters become underscores,
// trailing dots and spaces go, device names (CON, NUL, COM1...) get a "_"
// in front; false when nothing usable remains.
bool safeFileName(const char* name, char* out, int size);
// True when the path lies directly in the folder and ends with the extension.
bool pathInside(const char* path, const char* folder, const char* extension);
// The expanded "DefLocation" of the store key (S_OK), or S_FALSE.
HRESULT getStoreFolder(const char* keyPath, char* dst, DWORD size);
HRESULT setStoreFolder(const char* keyPath, const char* folder);
// The store's folder: "DefLocation", else the program's folder + tail
// (created), else the fallback; a chosen folder is stored as "DefLocation".
void resolveStoreFolder(const char* keyPath, const char* tail, const char* fallback, char* out, DWORD size);
// The sub-folder of an id in the store folder, with a trailing backslash.
void idFolder(const char* storeFolder, const GUID& id, char* out, DWORD size);
// Reads a whole file (at most limit bytes) into a new memory stream, rewound.
HRESULT fileToStream(const char* path, IStream** out, DWORD limit);
// Writes the first size bytes of a stream into the file (created or replaced).
HRESULT streamToFile(IStream* stream, ULONG size, const char* path);
// A new memory stream holding the bytes, rewound.
HRESULT bytesToStream(const void* data, ULONG size, IStream** out);
// Copies the first size bytes of a stream into a buffer.
HRESULT streamBytes(IStream* stream, void* out, ULONG size);

}  // namespace talunk::plugins
