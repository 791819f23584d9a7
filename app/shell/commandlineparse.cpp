// commandlineparse.cpp - the command line's tokeniser, its switch table and
// parser, and the reading of response files.  Nothing here runs a command.
#include <string.h>
#include "talun/commandline.h"

const YQCMDSWITCH g_CommandLineSwitches[] = {
    {"NOWINDOW", YQCMD_NOWINDOW, FALSE}, {"NOLOGO", YQCMD_NOLOGO, FALSE},   {"LOGO", YQCMD_LOGO, FALSE},
    {"OPEN", YQCMD_OPEN, TRUE},          {"TEMPLATE", YQCMD_TEMPLATE, TRUE}, {"REGION", YQCMD_REGION, TRUE},
    {"SAVEAS", YQCMD_SAVEAS, TRUE},      {"RENDERAS", YQCMD_RENDERAS, TRUE}, {"EXIT", YQCMD_EXIT, FALSE},
    {nullptr, 0, FALSE},
};

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The next character of multi-byte text (a lead byte and its trail byte
// are one character); never past the terminator.
const char* nextChar(const char* p) { return *p ? CharNextExA(CP_ACP, p, 0) : p; }

// One step through quoted text as the tokeniser reads it: a quote opens or
// closes a quoted part, two quotes inside one stand for a quote; returns
// what follows.
const char* stepQuoted(const char* p, bool& quoted)
{
    if (*p == '"') {
        if (quoted && p[1] == '"')
            return p + 2;
        quoted = !quoted;
    }
    return nextChar(p);
}

void problemAt(YQCMDPROBLEM* problem, int kind, const char* token)
{
    if (!problem)
        return;
    problem->kind = kind;
    lstrcpynA(problem->token, token ? token : "", sizeof(problem->token));
}

bool isSwitchToken(const char* t) { return t[0] == '-' || t[0] == '/'; }

// "/folder/file": a slash in what would be the switch's name (before any
// ":"), or an existing file of that name.
bool hostPath(const char* t)
{
    if (t[0] != '/' || !t[1])
        return false;
    const char* colon = strchr(t + 2, ':');
    const char* slash = strchr(t + 1, '/');
    return (slash && (!colon || slash < colon)) || GetFileAttributesA(t) != INVALID_FILE_ATTRIBUTES;
}

// A value that names a file to write: a usable path of the system.
bool usablePath(const char* value)
{
    if (!value[0] || strlen(value) >= MAX_PATH || strpbrk(value, "<>|*?\""))
        return false;
    char full[MAX_PATH];
    char* part = nullptr;
    const DWORD n = GetFullPathNameA(value, sizeof(full), full, &part);
    return n > 0 && n < sizeof(full);
}

// Why the bytes of a response file are no command line: YQCMDERR_NOTTEXT for
// a zero byte or a control character other than white space,
// YQCMDERR_OPENQUOTE when the text ends inside quotes (as the tokeniser
// reads them), else YQCMDERR_NONE.
int textProblem(const char* text, DWORD length)
{
    for (DWORD i = 0; i < length; ++i) {
        const unsigned char c = (unsigned char)text[i];
        if ((c < 0x20 && !isSpace((char)c)) || c == 0x7F)
            return YQCMDERR_NOTTEXT;
    }
    bool quoted = false;
    for (const char* p = text; *p;)
        p = stepQuoted(p, quoted);
    return quoted ? YQCMDERR_OPENQUOTE : YQCMDERR_NONE;
}

}  // namespace

LPSTR* CommandLine_Tokenize(LPCSTR text, LONG* count)
{
    if (count)
        *count = 0;
    if (!text || !*text)
        return nullptr;
    // Count the tokens first, to size the pointer array.
    const size_t length = strlen(text);
    LONG tokens = 0;
    for (const char* p = text; *p;) {
        while (*p && isSpace(*p))
            p = nextChar(p);
        if (!*p)
            break;
        ++tokens;
        bool quoted = false;
        while (*p && (quoted || !isSpace(*p)))
            p = stepQuoted(p, quoted);
    }
    if (!tokens)
        return nullptr;
    const size_t pointers = ((size_t)tokens + 1) * sizeof(LPSTR);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, pointers + length + 1);
    LPSTR* array = block ? static_cast<LPSTR*>(GlobalLock(block)) : nullptr;
    if (!array) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    char* copy = reinterpret_cast<char*>(array) + pointers;
    memcpy(copy, text, length + 1);
    LONG n = 0;
    char* r = copy;
    while (*r) {
        while (*r && isSpace(*r))
            r = const_cast<char*>(nextChar(r));
        if (!*r)
            break;
        char* w = r;
        array[n++] = w;
        bool quoted = false;
        while (*r && (quoted || !isSpace(*r))) {
            if (*r == '"') {
                if (quoted && r[1] == '"') {
                    *w++ = '"';
                    r += 2;
                } else {
                    quoted = !quoted;
                    ++r;
                }
                continue;
            }
            char* next = const_cast<char*>(nextChar(r));
            while (r < next)
                *w++ = *r++;
        }
        const bool more = *r != 0;
        if (more)
            ++r;
        *w = 0;
        if (!more)
            break;
    }
    array[n] = nullptr;
    if (count)
        *count = n;
    return array;
}

void CommandLine_FreeTokens(LPSTR* tokens)
{
    if (!tokens)
        return;
    HGLOBAL block = GlobalHandle(tokens);
    if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

BOOL CommandLine_FindSwitch(const YQCMDSWITCH* table, LPCSTR name, YQCMDITEM* item)
{
    for (const YQCMDSWITCH* s = table; s && s->name; ++s)
        if (!lstrcmpiA(s->name, name)) {
            if (item) {
                item->code = s->code;
                item->takesValue = s->takesValue;
                item->value = nullptr;
            }
            return TRUE;
        }
    return FALSE;
}

HRESULT CommandLine_ParseEx(HYQLIST* items, LPSTR* tokens, LONG first, LONG count, YQCMDPROBLEM* problem)
{
    if (items)
        *items = nullptr;
    if (problem)
        problem->kind = YQCMDERR_NONE;
    if (!items)
        return E_POINTER;
    HYQLIST list = nullptr;
    auto refuse = [&](int kind, const char* token) {
        problemAt(problem, kind, token);
        if (list)
            YqList_Destroy(list);
        return E_INVALIDARG;
    };
    for (LONG i = first < 0 ? 0 : first; tokens && i < count && tokens[i]; ++i) {
        char* token = tokens[i];
        YQCMDITEM item{0, FALSE, nullptr};
        if (token[0] == '@') {
            item.code = YQCMD_RESPONSE;
            item.takesValue = TRUE;
            item.value = token + 1;
            if (!*item.value) {
                if (i + 1 >= count || !tokens[i + 1])
                    return refuse(YQCMDERR_NOVALUE, token);
                item.value = tokens[++i];
            }
        } else if (isSwitchToken(token)) {
            char* name = token + 1;
            if (!*name)
                return refuse(YQCMDERR_EMPTYNAME, token);
            char shortName[64];
            char* colon = strchr(name + 1, ':');
            const size_t nameLength = colon ? (size_t)(colon - name) : strlen(name);
            lstrcpynA(shortName, name, (int)(nameLength < 63 ? nameLength : 63) + 1);
            if (!CommandLine_FindSwitch(g_CommandLineSwitches, shortName, &item)) {
                // An absolute path of the host system ("/home/me/x.tal") is
                // a file to open, not a switch: no switch name holds a "/".
                if (!hostPath(token))
                    return refuse(YQCMDERR_UNKNOWN, token);
                item.code = YQCMD_OPEN;
                item.takesValue = TRUE;
                item.value = token;
                if (strlen(token) >= MAX_PATH)
                    return refuse(YQCMDERR_BADPATH, token);
            } else if (!item.takesValue) {
                if (colon)
                    return refuse(YQCMDERR_UNEXPECTED, token);
            } else {
                if (colon && colon[1])
                    item.value = colon + 1;
                else if (!colon && i + 1 < count && tokens[i + 1] &&
                         (!isSwitchToken(tokens[i + 1]) || hostPath(tokens[i + 1])))
                    item.value = tokens[++i];
                else
                    return refuse(YQCMDERR_NOVALUE, token);
                if (strlen(item.value) >= MAX_PATH)
                    return refuse(YQCMDERR_BADPATH, item.value);
                if ((item.code == YQCMD_SAVEAS || item.code == YQCMD_RENDERAS) && !usablePath(item.value))
                    return refuse(YQCMDERR_BADPATH, item.value);
            }
        } else {
            item.code = YQCMD_OPEN;
            item.takesValue = TRUE;
            item.value = token;
            if (strlen(token) >= MAX_PATH)
                return refuse(YQCMDERR_BADPATH, token);
        }
        if (!list) {
            HRESULT hr = YqList_CreateExZ(&list, (LONG)sizeof(YQCMDITEM), count > 0 ? count : 1, 0,
                                          YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr);
            if (FAILED(hr))
                return hr;
        }
        HRESULT hr = YqList_InsertList(list, list->count, &item, 1);
        if (FAILED(hr)) {
            YqList_Destroy(list);
            return hr;
        }
    }
    *items = list;
    return S_OK;
}

HRESULT CommandLine_Parse(HYQLIST* items, LPSTR* tokens, LONG first, LONG count)
{
    return CommandLine_ParseEx(items, tokens, first, count, nullptr);
}

HRESULT CommandLine_ReadResponseFile(LPCSTR path, LPSTR** tokens, LONG* count, YQCMDPROBLEM* problem)
{
    *tokens = nullptr;
    *count = 0;
    if (!path || !*path)
        return E_INVALIDARG;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        problemAt(problem, YQCMDERR_CANTREAD, path);
        return YQ_E_CANTOPEN;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        problemAt(problem, YQCMDERR_CANTREAD, path);
        return YQ_E_READ;
    }
    if (size.QuadPart > YQCMD_MAXRESPONSEBYTES) {
        CloseHandle(file);
        problemAt(problem, YQCMDERR_TOOLARGE, path);
        return E_INVALIDARG;
    }
    const DWORD bytes = (DWORD)size.QuadPart;
    char* text = static_cast<char*>(calloc(bytes + 2, 1));
    if (!text) {
        CloseHandle(file);
        return E_OUTOFMEMORY;
    }
    DWORD got = 0;
    const BOOL read = ReadFile(file, text, bytes, &got, nullptr);
    CloseHandle(file);
    if (!read) {
        free(text);
        problemAt(problem, YQCMDERR_CANTREAD, path);
        return YQ_E_READ;
    }
    text[got] = 0;
    // A file of other bytes than text (a media file, a zero byte, a control
    // character), or one that ends inside quotes, is refused whole: running
    // the part that looks like switches could do what nobody asked for.
    const int kind = textProblem(text, got);
    if (kind != YQCMDERR_NONE) {
        free(text);
        problemAt(problem, kind, path);
        return E_INVALIDARG;
    }
    *tokens = CommandLine_Tokenize(text, count);
    free(text);
    return S_OK;
}

DWORD CommandLine_ApplyFlag(LONG code, DWORD flags)
{
    switch (code) {
    case YQCMD_NOWINDOW:
        return flags | YQAPP_NOWINDOW | YQAPP_EXIT;
    case YQCMD_NOLOGO:
        return (flags | YQAPP_LOGOSET) & ~(DWORD)YQAPP_SHOWLOGO;
    case YQCMD_LOGO:
        return flags | YQAPP_LOGOSET | YQAPP_SHOWLOGO;
    case YQCMD_EXIT:
        return flags | YQAPP_EXIT;
    default:
        return flags;
    }
}

namespace {

DWORD preScanTokens(LPSTR* tokens, LONG first, LONG count, DWORD appFlags, int depth);

// The start-up flags of a response file's switches, as if they stood on the
// command line; a file that cannot be read, or one nested too deeply (a file
// that names itself), adds nothing: its run reports it.
DWORD preScanResponseFile(LPCSTR path, DWORD appFlags, int depth)
{
    if (depth >= YQCMD_MAXDEPTH)
        return appFlags;
    LPSTR* tokens = nullptr;
    LONG count = 0;
    if (SUCCEEDED(CommandLine_ReadResponseFile(path, &tokens, &count, nullptr)) && tokens)
        appFlags = preScanTokens(tokens, 0, count, appFlags, depth + 1);
    CommandLine_FreeTokens(tokens);
    return appFlags;
}

DWORD preScanTokens(LPSTR* tokens, LONG first, LONG count, DWORD appFlags, int depth)
{
    HYQLIST items = nullptr;
    if (CommandLine_Parse(&items, tokens, first, count) == S_OK) {
        for (LONG i = 0; items && i < items->count; ++i) {
            const YQCMDITEM* item = reinterpret_cast<YQCMDITEM*>(items->storage) + i;
            if (item->code == YQCMD_RESPONSE)
                appFlags = preScanResponseFile(item->value, appFlags, depth);
            else
                appFlags = CommandLine_ApplyFlag(item->code, appFlags);
        }
        if (items)
            YqList_Destroy(items);
        return appFlags;
    }
    // A command line that will be refused still asks for no window: the
    // refusal is then written out instead of waiting in a box.
    for (LONG i = first; i < count && tokens[i]; ++i) {
        YQCMDITEM item{0, FALSE, nullptr};
        if (isSwitchToken(tokens[i]) && CommandLine_FindSwitch(g_CommandLineSwitches, tokens[i] + 1, &item) &&
            (item.code == YQCMD_NOWINDOW || item.code == YQCMD_EXIT))
            appFlags = CommandLine_ApplyFlag(item.code, appFlags);
        else if (tokens[i][0] == '@' && tokens[i][1])
            appFlags = preScanResponseFile(tokens[i] + 1, appFlags, depth);
    }
    return appFlags;
}

}  // namespace

DWORD CommandLine_PreScan(LPCSTR commandLine, DWORD appFlags)
{
    LONG count = 0;
    LPSTR* tokens = CommandLine_Tokenize(commandLine ? commandLine : GetCommandLineA(), &count);
    if (!tokens)
        return appFlags;
    // Switches in response files change start-up as they would on the
    // command line: a batch run named in one never shows its window.
    if (count > 1)
        appFlags = preScanTokens(tokens, 1, count, appFlags, 0);
    CommandLine_FreeTokens(tokens);
    return appFlags;
}

BOOL CommandLine_HasWork(LPCSTR commandLine)
{
    LONG count = 0;
    LPSTR* tokens = CommandLine_Tokenize(commandLine ? commandLine : GetCommandLineA(), &count);
    if (!tokens)
        return TRUE;
    BOOL work = FALSE;
    HYQLIST items = nullptr;
    if (count > 1 && CommandLine_Parse(&items, tokens, 1, count) != S_OK)
        work = TRUE;
    for (LONG i = 0; items && i < items->count; ++i) {
        const LONG code = reinterpret_cast<YQCMDITEM*>(items->storage)[i].code;
        if (code != YQCMD_NOWINDOW && code != YQCMD_NOLOGO && code != YQCMD_LOGO && code != YQCMD_EXIT)
            work = TRUE;
    }
    if (items)
        YqList_Destroy(items);
    CommandLine_FreeTokens(tokens);
    return work;
}
