// setupdriver.cpp - runs the exports of the installation support libraries
// for the scripts beside it, as the installation script and the uninstaller
// program would, and prints what they answer.
//
//   setupdriver call DLL EXPORT ARG... [; EXPORT ARG...]...
//       ARG: s:text, n (null), i:number, k:HKLM|HKCU|HKCR, b:size[:text] (a
//       buffer, printed after the call with a check of its guard bytes);
//       the pseudo exports "hold PATH" (keeps the file open, shared) and
//       "window CLASS" (makes a hidden top-level window of the class).
//       Prints "EXPORT result=N" and "EXPORT bufK=TEXT" lines.
//   setupdriver -f"log" -zProduct   (as the uninstaller is started)
//       runs UninstInitialize and UninstUnInitialize of the library named
//       by TALUN_SETUP_DLL.
//   setupdriver -y -f"log"          (as a dependent's uninstall is run)
//       appends its command line to dependents.txt in TALUN_OUT.
//   setupdriver ... exit N          ends with exit code N (99 when the
//                                   program file has another name).
//   setupdriver spawn "COMMAND LINE" starts the command line as it stands.
#include <windows.h>

#include <yqis.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The guard bytes sit directly behind the size a script asks for, so a write of up to 16 bytes
// past the end lands in memory the driver owns and can be reported.
constexpr size_t kGuard = 16;
constexpr unsigned char kGuardByte = 0xCD;

// One parsed argument. The kind letter decides which field counts: text for s, number for i, key
// for k. A b argument uses buffer, and number then holds its size without the guard bytes.
struct Arg {
    char kind = 'n';
    std::string text;
    std::vector<char> buffer;  // size + guard bytes
    long long number = 0;
    HKEY key = nullptr;
};

// Left without a general body on purpose of the type check: an export with a parameter type that
// has no specialization below does not build, rather than receiving a wrong value.
template <class T>
T as(Arg& a);
template <>
const char* as<const char*>(Arg& a)
{
    if (a.kind == 'b')
        return a.buffer.data();
    // Only n gives a null pointer; "s:" gives an empty string, so a script can test the two apart.
    return a.kind == 'n' ? nullptr : a.text.c_str();
}
template <>
char* as<char*>(Arg& a)
{
    if (a.kind == 'b')
        return a.buffer.data();
    // Hands out the string's own storage, so an export that edits its text in place changes
    // a.text, and runCalls prints the result. The export has room for the given text only, not for
    // a longer one.
    return a.kind == 'n' ? nullptr : &a.text[0];
}
template <>
int as<int>(Arg& a)
{
    return (int)a.number;
}
template <>
LONG as<LONG>(Arg& a)
{
    return (LONG)a.number;
}
template <>
DWORD as<DWORD>(Arg& a)
{
    // The cast wraps, so i:-1 arrives as 4294967295; in the int version i:0xFFFFFFFF arrives as
    // -1.
    return (DWORD)a.number;
}
template <>
HKEY as<HKEY>(Arg& a)
{
    return a.key;
}
template <>
HWND as<HWND>(Arg&)
{
    // Window and instance parameters are null whatever the script gives, but an argument must
    // still stand in their place to keep the count right.
    return nullptr;
}
template <>
HINSTANCE as<HINSTANCE>(Arg&)
{
    return nullptr;
}

using Caller = std::function<long long(std::vector<Arg>&)>;

template <class R, class... A, size_t... I>
long long invoke(R(WINAPI* f)(A...), std::vector<Arg>& args, std::index_sequence<I...>)
{
    if constexpr (std::is_void_v<R>) {
        f(as<A>(args[I])...);
        return 0;
    } else {
        // Widening keeps the sign of the return type: a signed 32-bit 0x80004005 prints as
        // -2147467259, while an unsigned one stays positive.
        return (long long)f(as<A>(args[I])...);
    }
}

// Deduces the signature from the pointer and hides it behind one common call type. The count
// travels with the call so that runCalls can reject a wrong number of arguments before invoke
// indexes them.
template <class R, class... A>
std::pair<size_t, Caller> caller(R(WINAPI* f)(A...))
{
    return {sizeof...(A),
            [f](std::vector<Arg>& args) { return invoke(f, args, std::index_sequence_for<A...>{}); }};
}

// The signature comes from the declaration in the header, and decltype does not evaluate the name,
// so the driver needs no link to the library. That declaration must match the loaded library,
// since the cast checks nothing.
#define EXPORT(name) \
    {#name, [](FARPROC p) { return caller(reinterpret_cast<decltype(&name)>(reinterpret_cast<void*>(p))); }}

const std::map<std::string, std::function<std::pair<size_t, Caller>(FARPROC)>> kExports = {
    EXPORT(YQSetup_GetInternalBuildNum),
    EXPORT(YQSetup_GetInternalMajorVerNum),
    EXPORT(YQSetup_GetInternalMinorVerNum),
    EXPORT(YQSetup_GetVersionNum),
    EXPORT(YQSetup_DetectDxmedia),
    EXPORT(YQSetup_SilentRunExternalWait),
    EXPORT(YQSetup_GetCopyFileSize),
    EXPORT(YQSetup_CopyFile),
    EXPORT(YqRenameDirectory),
    EXPORT(YQSetup_RemoveSpaces),
    EXPORT(YQSetup_CheckIfAppIsRunning),
    EXPORT(YQSetup_CheckIfAppIsRunningEx),
    EXPORT(YQSetup_GetDLLPathFromCLSID),
    EXPORT(YQSetup_RegSaveKey),
    EXPORT(YQSetup_RegRestoreKey),
    EXPORT(YQSetup_RegKeySubKeyValueExist),
    EXPORT(YQSetup_BackupPendingFileRename),
    EXPORT(YQSetup_RestorePendingFileRename),
    EXPORT(YQSetup_SetRefcountedKey),
    EXPORT(YQSetup_RemoveRefcountedKeys),
    EXPORT(RegisterAutoInsertTag),
    EXPORT(UnregisterAutoInsertTag),
    EXPORT(UnregisterSpecificExtension),
    EXPORT(UnregisterExtensions),
    EXPORT(YqUninstall_RefreshPlugIns),
    EXPORT(YQSetup_RemoveCDInterface),
    EXPORT(YQSetup_RemoveMDMInterface),
    EXPORT(YqUninstall_KeyClean),
    EXPORT(UninstInitialize),
    EXPORT(UninstUnInitialize),
};

// Text for a line of output: bytes outside printable ASCII as \xNN.
std::string printable(const char* text, size_t size)
{
    std::string out;
    // Stops at the first zero byte or at size, whichever comes first, so a buffer left without a
    // terminator is not read beyond its end.
    for (size_t i = 0; i < size && text[i]; ++i) {
        unsigned char c = (unsigned char)text[i];
        // The backslash is escaped too, so that an escape in the output cannot be mistaken for
        // text: a\b prints as a\x5Cb.
        if (c < 0x20 || c > 0x7E || c == '\\') {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += (char)c;
        }
    }
    return out;
}

bool parseArg(const char* text, Arg& arg)
{
    arg.kind = text[0];
    const char* value = text[0] && text[1] == ':' ? text + 2 : nullptr;
    switch (arg.kind) {
    case 'n':
        return true;
    case 's':
        if (!value)
            return false;
        arg.text = value;
        return true;
    case 'i':
        if (!value)
            return false;
        // Base 0 takes the prefix into account: 0x10 is 16 and 010 is 8.
        arg.number = strtoll(value, nullptr, 0);
        return true;
    case 'b': {
        if (!value)
            return false;
        char* rest = nullptr;
        size_t size = strtoul(value, &rest, 0);
        // Everything starts as the guard byte. For b:8:abc that makes 24 bytes: abc, a zero, four
        // more 0xCD inside the buffer and the 16 guard bytes.
        arg.buffer.assign(size + kGuard, (char)kGuardByte);
        // "b:SIZE:TEXT" starts the buffer with a text.
        std::string initial = rest && *rest == ':' ? rest + 1 : "";
        // The text must fit with its terminator: b:4:abc is accepted, b:4:abcd is not. A size of 0
        // leaves guard bytes alone, so whatever an export writes there shows as an overrun.
        if (initial.size() >= size && size)
            return false;
        if (size)
            memcpy(arg.buffer.data(), initial.c_str(), initial.size() + 1);
        arg.number = (long long)size;
        return true;
    }
    case 'k':
        if (!value)
            return false;
        if (!strcmp(value, "HKLM"))
            arg.key = HKEY_LOCAL_MACHINE;
        else if (!strcmp(value, "HKCU"))
            arg.key = HKEY_CURRENT_USER;
        else if (!strcmp(value, "HKCR"))
            arg.key = HKEY_CLASSES_ROOT;
        else
            return false;
        return true;
    }
    return false;
}

LRESULT CALLBACK probeProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    return DefWindowProcA(window, message, w, l);
}

// Handles stay here unclosed until the process ends, which keeps each file open during the calls
// that follow on the same command line.
std::vector<HANDLE> g_held;

// Returns true when it has dealt with the name. With a wrong number of arguments it returns false,
// and runCalls then looks the name up as an export.
bool pseudoCall(const std::string& name, const std::vector<std::string>& args)
{
    if (name == "hold" && args.size() == 1) {
        // Delete sharing is left out: others may read and write the file while it is held, but not
        // delete or rename it.
        HANDLE file = CreateFileA(args[0].c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        printf("hold result=%d\n", file != INVALID_HANDLE_VALUE ? 1 : 0);
        g_held.push_back(file);
        return true;
    }
    if (name == "window" && args.size() == 1) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = probeProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = args[0].c_str();
        RegisterClassA(&wc);
        HWND window = CreateWindowExA(0, args[0].c_str(), "probe", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                      wc.hInstance, nullptr);
        printf("window result=%d\n", window ? 1 : 0);
        return true;
    }
    return false;
}

int runCalls(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "setupdriver: call DLL EXPORT ARG...\n");
        return 2;
    }
    // Loaded once for the whole command line, so state the library keeps carries over from one
    // call to the next.
    HMODULE library = LoadLibraryA(argv[2]);
    if (!library) {
        fprintf(stderr, "setupdriver: cannot load %s (%lu)\n", argv[2], GetLastError());
        return 2;
    }
    int i = 3;
    while (i < argc) {
        std::string name = argv[i++];
        std::vector<std::string> texts;
        // Collects one group up to the separator: "A s:1 ; B n" calls A with s:1, then B with n.
        while (i < argc && strcmp(argv[i], ";") != 0)
            texts.push_back(argv[i++]);
        if (i < argc)
            ++i;
        if (pseudoCall(name, texts))
            continue;
        FARPROC proc = GetProcAddress(library, name.c_str());
        auto known = kExports.find(name);
        // An export the library lacks, or one absent from kExports, is reported and skipped; the
        // exit code stays 0.
        if (!proc || known == kExports.end()) {
            printf("%s missing\n", name.c_str());
            continue;
        }
        auto call = known->second(proc);
        std::vector<Arg> args(texts.size());
        bool ok = texts.size() == call.first;
        for (size_t k = 0; ok && k < texts.size(); ++k)
            ok = parseArg(texts[k].c_str(), args[k]);
        // Unlike a missing export, bad arguments end the run, and the calls after this one are not
        // made.
        if (!ok) {
            fprintf(stderr, "setupdriver: bad arguments for %s\n", name.c_str());
            return 2;
        }
        long long result = call.second(args);
        printf("%s result=%lld\n", name.c_str(), result);
        for (size_t k = 0; k < args.size(); ++k) {
            // Printed after the call, because an export taking char* may have changed the text in
            // place.
            if (args[k].kind == 's')
                printf("%s str%u=%s\n", name.c_str(), (unsigned)k,
                       printable(args[k].text.c_str(), args[k].text.size()).c_str());
            if (args[k].kind != 'b')
                continue;
            size_t size = (size_t)args[k].number;
            bool guarded = true;
            for (size_t g = size; g < size + kGuard; ++g)
                guarded = guarded && (unsigned char)args[k].buffer[g] == kGuardByte;
            printf("%s buf%u=%s\n", name.c_str(), (unsigned)k, printable(args[k].buffer.data(), size).c_str());
            if (!guarded)
                printf("%s buf%u overrun\n", name.c_str(), (unsigned)k);
        }
        // Flushed after each call so that its lines are already out if a later export crashes the
        // process.
        fflush(stdout);
    }
    return 0;
}

int runUninstall()
{
    const char* dll = getenv("TALUN_SETUP_DLL");
    HMODULE library = dll ? LoadLibraryA(dll) : nullptr;
    if (!library) {
        fprintf(stderr, "setupdriver: TALUN_SETUP_DLL does not load\n");
        return 2;
    }
    auto init = reinterpret_cast<decltype(&UninstInitialize)>(
        reinterpret_cast<void*>(GetProcAddress(library, "UninstInitialize")));
    auto uninit = reinterpret_cast<decltype(&UninstUnInitialize)>(
        reinterpret_cast<void*>(GetProcAddress(library, "UninstUnInitialize")));
    if (!init || !uninit) {
        fprintf(stderr, "setupdriver: the library has no uninstall driver\n");
        return 2;
    }
    printf("commandline=%s\n", printable(GetCommandLineA(), 32768).c_str());
    printf("UninstInitialize result=%ld\n", (long)init(nullptr, nullptr, 0));
    printf("UninstUnInitialize result=%ld\n", (long)uninit(nullptr, nullptr, 0));
    return 0;
}

// Starts a command line exactly as given, as the installer's own program
// is started, and passes on its exit code; its output goes to ours.
int runSpawn(const char* commandLine)
{
    // CreateProcess takes a writable command line, hence the copy, terminator included.
    std::vector<char> line(commandLine, commandLine + strlen(commandLine) + 1);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    // The child writes to the same output handle, so what is buffered here must go out first to
    // keep the lines in order.
    fflush(stdout);
    // With no program name given, Windows takes the program from the start of the command line, so
    // its quoting decides what runs. Handle inheritance is on to let the child use the standard
    // handles above.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        fprintf(stderr, "setupdriver: cannot start %s (%lu)\n", commandLine, GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 2;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return (int)code;
}

int runDependent()
{
    const char* out = getenv("TALUN_OUT");
    if (!out)
        return 2;
    std::string path = std::string(out) + "\\dependents.txt";
    // Append mode gathers one line per run, so a script can see how many dependents ran and in
    // which order.
    FILE* f = fopen(path.c_str(), "ab");
    if (!f)
        return 2;
    fprintf(f, "%s\n", GetCommandLineA());
    fclose(f);
    return 0;
}

// A copy of the driver under another name (planted where a program is
// looked for) ends with 99, so that a test sees which one ran.
int exitCode(const char* text)
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const char* name = strrchr(path, '\\');
    name = name ? name + 1 : path;
    if (_stricmp(name, "setupdriver.exe") != 0)
        return 99;
    return (int)strtoul(text, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && !strcmp(argv[1], "call"))
        return runCalls(argc, argv);
    if (argc == 3 && !strcmp(argv[1], "spawn"))
        return runSpawn(argv[2]);
    // Checked after call and spawn, whose own arguments may contain "exit", but before -y and -f,
    // so an uninstall command line with "exit 3" in it only ends with 3. The word needs an
    // argument after it to count.
    for (int i = 1; i + 1 < argc; ++i)
        if (!strcmp(argv[i], "exit"))
            return exitCode(argv[i + 1]);
    if (argc >= 2 && !strcmp(argv[1], "-y"))
        return runDependent();
    if (argc >= 2 && !strncmp(argv[1], "-f", 2))
        return runUninstall();
    fprintf(stderr, "setupdriver: call | exit | -f... -z... | -y -f...\n");
    return 2;
}
