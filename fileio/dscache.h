// dscache.h - the DirectShow filters that read (sources) or write (sinks)
// files, found by scanning the system's DirectShow registrations and kept
// in the registry cache "DXFilterCacheIO" while the registrations do not
// change (internal).
//
// Threads: the scan runs on one short-lived thread with its own COM
// apartment; the list builder waits for it (bounded).  The cache is read
// as untrusted data: every value's type and size is checked.
#pragma once
#include "fileiostate.h"
#include "darvix.h"
#include <vector>

namespace yqfileio {

// One cached DirectShow filter.
struct DsFilterRecord {
    CLSID classId;
    char name[260];
    DWORD role;  // 1 source, 2 sink
};

// The filter's cached description.
struct DsCacheEntry {
    DWORD outPins = 0;
    DWORD inPins = 0;
    DWORD source = 0;
    DWORD formats[5] = {};
    DWORD formatCount = 0;  // at most 5
    WCHAR name[128] = {};
};

// The sources and sinks: from the cache when its version and the checksum
// of the registrations hold (and neither Ctrl nor Shift is held down), else
// from a new scan, which rewrites the cache.
std::vector<DsFilterRecord> loadDirectShowFilters();
// The cache key of a filter; false when it is missing or unreadable.
bool readCacheEntry(REFCLSID classId, DsCacheEntry* entry);
// Writes the cache key of a filter from the reader's description.
HRESULT writeCacheEntry(REFCLSID classId, const DARVIX_INFO& info);

// The format filter over one cached DirectShow filter (dsmediafilter.cpp).
class CYqFileFilter;
CYqFileFilter* createDirectShowFilter(const DsFilterRecord& record);

}  // namespace yqfileio
