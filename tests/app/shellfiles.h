// shellfiles.h - small files for the file-open and command-line suites: a
// PCM WAV, a project header, texts; and a log of what the file-open path
// handed to its handlers.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include <windows.h>
#include "talun/fileopen.h"
#include "talun/projfile.h"
#include "talunk/riff64.h"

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

inline void putGuid(std::vector<unsigned char>& b, const GUID& g)
{
    putLe(b, g.Data1, 4);
    putLe(b, g.Data2, 2);
    putLe(b, g.Data3, 2);
    b.insert(b.end(), g.Data4, g.Data4 + 8);
}

// The header of an empty project file: the RIFF-64 file header ("riff"
// GUID, the 64-bit size of the whole file, the project's form GUID).
inline std::vector<unsigned char> projectHeader()
{
    const GUID riff = YQRIFF64_GUID_RIFF_INIT;
    const GUID form = YQPROJ_GUID_FORM_INIT;
    std::vector<unsigned char> b;
    putGuid(b, riff);
    putLe(b, 40, 4);
    putLe(b, 0, 4);
    putGuid(b, form);
    return b;
}

// A RIFF form that is not the project's: a four-character RIFF file.
inline std::vector<unsigned char> otherRiffForm()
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
