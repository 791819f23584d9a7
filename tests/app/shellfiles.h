// shellfiles.h - small files for the file-open and command-line suites: a
// PCM WAV, a project header, texts; and a log of what the file-open path
// handed to its handlers.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include <windows.h>
#include "talun/fileopen.h"

namespace shellfiles {

inline std::vector<unsigned char> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

inline void putLe(std::vector<unsigned char>& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back((unsigned char)(v >> (8 * i)));
}

// A mono 16-bit WAV of the given frames at 8000 Hz.
inline std::vector<unsigned char> wav(uint32_t frames)
{
    std::vector<unsigned char> b;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    putLe(b, 36 + frames * 2, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe(b, 16, 4);
    putLe(b, 1, 2);
    putLe(b, 1, 2);
    putLe(b, 8000, 4);
    putLe(b, 16000, 4);
    putLe(b, 2, 2);
    putLe(b, 16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    putLe(b, frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i)
        putLe(b, (uint32_t)(int16_t)(i * 37), 2);
    return b;
}

// The header of a project file: a RIFF form of the project's type.
inline std::vector<unsigned char> projectHeader()
{
    std::vector<unsigned char> b = {'R', 'I', 'F', 'F'};
    putLe(b, 12, 4);
    b.insert(b.end(), {'Y', 'Q', 'X', 'X', 'J', 'U', 'N', 'K'});
    putLe(b, 0, 4);
    return b;
}

// What the handlers of the file-open path were given, in order.
struct Opened {
    std::string what;
    std::string path;
    LONG kind;
};
inline std::vector<Opened>& opened()
{
    static std::vector<Opened> log;
    return log;
}
inline void installLoggingHandlers()
{
    static const YQOPENHANDLERS handlers = {
        [](const tOPENREQUEST* r, DWORD) -> HRESULT {
            opened().push_back({"project", r->szPath, r->eKind});
            return S_OK;
        },
        [](const tOPENREQUEST* r, struct YQPROJECT*) -> HRESULT {
            opened().push_back({"edl", r->szPath, r->eKind});
            return S_OK;
        },
        [](const tOPENREQUEST* r, DWORD) -> HRESULT {
            opened().push_back({"media", r->szPath, r->eKind});
            return S_OK;
        },
        []() { opened().push_back({"rescan", "", 0}); },
    };
    opened().clear();
    FileOpen_SetHandlers(&handlers);
}

}  // namespace shellfiles
