// plugindiscovery.h - the file-format plug-ins registered with the system
// (internal).
#pragma once
#include "fileiostate.h"
#include <vector>

namespace yqfileio {

// One registered plug-in.
struct PluginRecord {
    CLSID classId;
    char name[260];
    DWORD access;        // kept, not used
    DWORD streamKinds;
};

// The plug-ins of HKLM "SOFTWARE\Halvorn Ostrel\File Formats" in the
// registry's order: each subkey named by a class id in braces with a name
// as its default value, whose class has 4-byte "Access" and "StreamType"
// values; the library's own and other known classes are left out.
std::vector<PluginRecord> discoverPlugins();

// Whether the class is one of the system's and the library's own that are
// never taken for a file-format plug-in or a DirectShow file filter.
bool isExcludedClass(REFCLSID id);

}  // namespace yqfileio
