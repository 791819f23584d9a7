// mixerremap.h - how the mixer manager moves stored device ids to the
// output devices of this machine (internal).
#pragma once
#include <windows.h>
#include <algorithm>
#include <vector>

namespace talunk::engine {

// Device ids saved on another machine, or with other devices, are moved to
// devices that exist: a configuration that played through the mapper stays
// on the mapper; ids beyond the devices take the next devices in turn,
// passing over the mapper.
inline void remapValues(std::vector<LONG>& values, LONG savedMapper, DWORD devices, LONG mapper)
{
    const bool onMapper = std::find(values.begin(), values.end(), savedMapper) != values.end();
    const DWORD last = devices - 1; // compared unsigned: with no devices every value stays
    DWORD k = 0;
    for (LONG& v : values) {
        if ((LONG)k == mapper) {
            if (++k >= devices)
                k = 0;
        }
        if (onMapper) {
            v = mapper;
        } else if ((DWORD)v > last) {
            v = (LONG)k;
            if (++k >= devices)
                k = 0;
        }
    }
}

// The preview device id read back: one beyond the devices goes to the
// mapper when it was the mapper, else to the first device that is not it.
inline LONG remapPreview(LONG preview, LONG savedMapper, DWORD devices, LONG mapper)
{
    if ((DWORD)preview <= devices - 1)
        return preview;
    return preview == savedMapper ? mapper : (mapper == 0 ? 1 : 0);
}

} // namespace talunk::engine
