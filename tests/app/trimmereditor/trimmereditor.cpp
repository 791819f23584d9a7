// trimmereditor.cpp - a stand-in for the sound editor: writes the command
// line it was started with into the file that TALUN_EDITOR_LOG names and
// ends.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char log[MAX_PATH] = "";
    if (!GetEnvironmentVariableA("TALUN_EDITOR_LOG", log, sizeof(log)) || !log[0])
        return 2;
    HANDLE f = CreateFileA(log, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return 1;
    const char* line = GetCommandLineA();
    DWORD written = 0;
    WriteFile(f, line, (DWORD)lstrlenA(line), &written, nullptr);
    CloseHandle(f);
    return 0;
}
