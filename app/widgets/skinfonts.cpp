// skinfonts.cpp - the program's two private fonts, written from its
// resources beside it and registered for its own use while the main frame
// lives, and the writing of a resource to a file.
#include <string>
#include "talun/viewservices.h"
#include "talun/skin.h"

namespace {

std::string besideProgram(const char* name)
{
    char path[MAX_PATH] = "";
    YqGetModulePath(GetModuleHandleA(nullptr), path, sizeof(path));
    YqAddSlashToPathName(path, sizeof(path));
    return std::string(path) + name;
}

}  // namespace

HRESULT Res_WriteToFile(LPCSTR id, LPCSTR type, LPCSTR path)
{
    HYQLANG lang = App_GetLanguage();
    HRSRC found = lang ? YqFindResource(lang, id, type) : nullptr;
    if (!found)
        return YQ_E_NOTFOUND;
    HGLOBAL loaded = YqLoadResource(lang, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = YqSizeofResource(lang, found);
    if (!data || !size)
        return E_UNEXPECTED;
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return YQ_E_CANTOPEN;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, data, size, &written, nullptr) && written == size;
    SetEndOfFile(file);
    CloseHandle(file);
    return ok ? S_OK : YQ_E_WRITE;
}

void Fonts_Install(void)
{
    // Every copy of the program writes the same files under the same names:
    // one starting beside this one may hold the file open while it writes
    // it, and one ending removes it.  The handle font, which the event
    // handles cannot be drawn without, is written and registered again when
    // that got in the way.
    const std::string handle = besideProgram("YqHandle.fnt");
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt)
            Sleep(10 * attempt);
        const HRESULT hr = Res_WriteToFile(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(8) /* RT_FONT */, handle.c_str());
        if (hr == S_OK && AddFontResourceA(handle.c_str()) > 0)
            break;
        if (hr != S_OK && hr != YQ_E_CANTOPEN && hr != YQ_E_WRITE)
            break;  // no font to write: nothing another copy could change
    }
    const std::string ttf = besideProgram("YqLogo.ttf");
    const std::string fot = besideProgram("YqLogo.fot");
    if (Res_WriteToFile(MAKEINTRESOURCEA(2), MAKEINTRESOURCEA(8), ttf.c_str()) == S_OK &&
        CreateScalableFontResourceA(0, fot.c_str(), ttf.c_str(), nullptr))
        AddFontResourceA(fot.c_str());
}

void Fonts_Remove(void)
{
    const std::string handle = besideProgram("yqhandle.fnt");
    const std::string fot = besideProgram("YqLogo.fot");
    RemoveFontResourceA(handle.c_str());
    DeleteFileA(handle.c_str());
    RemoveFontResourceA(fot.c_str());
    DeleteFileA(fot.c_str());
    DeleteFileA(besideProgram("YqLogo.ttf").c_str());
}
