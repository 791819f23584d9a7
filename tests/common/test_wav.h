// test_wav.h - small 16-bit stereo PCM WAV files for the tests that need
// some media to open: a saw-tooth of a given period and step, the same in
// both channels; and the sample bytes of a WAV file a test got back.
#pragma once
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>

// The bytes of a 44-byte-header WAV of `frames` stereo frames at `rate`;
// frame i holds (i % period) * step - 2000 in both channels.
inline std::vector<BYTE> stereoSawWav(DWORD rate, DWORD frames, DWORD period = 100, int step = 40)
{
    std::vector<BYTE> data(44 + (size_t)frames * 4);
    auto put32 = [&](size_t at, DWORD v) { memcpy(&data[at], &v, 4); };
    auto put16 = [&](size_t at, WORD v) { memcpy(&data[at], &v, 2); };
    memcpy(&data[0], "RIFF", 4);
    put32(4, (DWORD)data.size() - 8);
    memcpy(&data[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, rate);
    put32(28, rate * 4);
    put16(32, 4);
    put16(34, 16);
    memcpy(&data[36], "data", 4);
    put32(40, frames * 4);
    for (DWORD i = 0; i < frames; ++i) {
        const WORD v = (WORD)(SHORT)((int)(i % period) * step - 2000);
        put16(44 + (size_t)i * 4, v);
        put16(46 + (size_t)i * 4, v);
    }
    return data;
}

// Writes such a file; false when it could not be written whole.
inline bool writeStereoSawWav(const std::string& path, DWORD rate, DWORD frames, DWORD period = 100, int step = 40)
{
    const std::vector<BYTE> data = stereoSawWav(rate, frames, period, step);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    return fclose(f) == 0 && ok;
}

// The bytes of the data chunk of the WAV file at path (up to the file's
// end when the chunk claims more), empty when it has none or is unreadable.
inline std::vector<BYTE> wavDataOf(const std::string& path)
{
    std::vector<BYTE> all;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        BYTE buffer[65536];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), f)) > 0;)
            all.insert(all.end(), buffer, buffer + n);
        fclose(f);
    }
    for (size_t at = 12; at + 8 <= all.size();) {
        DWORD size;
        memcpy(&size, &all[at + 4], 4);
        if (!memcmp(&all[at], "data", 4)) {
            const size_t body = at + 8;
            return std::vector<BYTE>(all.begin() + body, all.begin() + body + std::min<size_t>(size, all.size() - body));
        }
        at += 8 + (size_t)size + (size & 1);
    }
    return {};
}
