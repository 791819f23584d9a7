// debugtrace.cpp - the library's debug trace for its consistency checks.
#include <windows.h>

#include <common/lock.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "textformat.h"

namespace corv {

namespace {

// Fixed settings of this library's trace.
struct TraceSettings {
    bool enabled = true;
    // A message is traced when its level is at most this: at 0, level 0 passes and level 1 is
    // dropped.
    int level = 0;
    bool fileLine = true;
    bool threadId = true;
    bool breakOnAssert = false;
    bool shortNames = false;
    int assertBell = 0;
    int allegeBell = 0;
};

struct TraceState {
    // Guards file and line, which one call stores and the next trace uses up; YqDebugTrace holds
    // it until the text is out.
    talun::CriticalSection lock;
    TraceSettings settings;
    char file[MAX_PATH] = {};
    int line = 0;
};

TraceState& trace()
{
    static TraceState s;
    return s;
}

// A type of -2 means silence; other values go to MessageBeep as its sound type.
void bell(int type)
{
    if (type != -2)
        MessageBeep(UINT(type));
}

}  // namespace

void YqDebugTraceSetSource(const char* file, int line)
{
    TraceState& t = trace();
    talun::Lock l(t.lock);
    snprintf(t.file, sizeof t.file, "%s", file ? file : "");
    t.line = line;
}

void YqDebugTrace(int level, const char* format, ...)
{
    TraceState& t = trace();
    const TraceSettings& s = t.settings;
    if (!s.enabled || level > s.level || !format)
        return;
    bool assertion = false, allegation = false, raw = false, noEnd = false;
    // Leading flag characters are taken in any order and stripped from the format: "!~text" is an
    // assertion without a line end.
    for (;; ++format) {
        char c = *format;
        if (c == '!' || c == '@')
            assertion = true;
        else if (c == '^')
            allegation = true;
        else if (c == '`')
            raw = true;
        else if (c == '~')
            noEnd = true;
        else
            break;
    }
    char text[1024];
    size_t n = 0;
    talun::Lock l(t.lock);
    if (assertion)
        text[n++] = '\a';
    if (!raw) {
        char prefix[MAX_PATH + 48];
        if (!s.fileLine || !t.file[0]) {
            snprintf(prefix, sizeof prefix, "DEBUG:");
        } else if (s.shortNames) {
            const char* name = strrchr(t.file, '\\');
            snprintf(prefix, sizeof prefix, "..\\DEBUG\\%s(%d):", name ? name + 1 : t.file, t.line);
        } else {
            snprintf(prefix, sizeof prefix, "%s(%d):", t.file, t.line);
        }
        CharLowerA(prefix);
        n += snprintf(text + n, sizeof text - n, "%s", prefix);
        if (s.threadId && n < sizeof text)
            n += snprintf(text + n, sizeof text - n, "%lX: ", GetCurrentThreadId());
    }
    if (n < sizeof text) {
        va_list args;
        va_start(args, format);
        int w = vsnprintf(text + n, sizeof text - n, format, args);
        va_end(args);
        if (w > 0)
            n += size_t(w);
    }
    // The formatting calls return the length they wanted, not what fitted. Cutting n to 1021
    // leaves indexes 1021 to 1023 for the line end and the terminating zero.
    if (n > sizeof text - 3)
        n = sizeof text - 3;
    if (!noEnd) {
        text[n++] = '\r';
        text[n++] = '\n';
    }
    text[n] = 0;
    OutputDebugStringA(text);
    // A source position serves one trace. Without a new YqDebugTraceSetSource the next prefix is
    // just "debug:".
    t.file[0] = 0;
    t.line = 0;
    if (assertion) {
        if (s.breakOnAssert)
            DebugBreak();
        else
            bell(s.assertBell);
    } else if (allegation) {
        bell(s.allegeBell);
    }
}

}  // namespace corv
