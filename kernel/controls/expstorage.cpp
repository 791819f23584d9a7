// expstorage.cpp - the file-system storage of the explorer: the Desktop
// with the desktop folder, My Computer with the drives, My Documents, the
// network and the favourites, as rows of tab-separated columns.
//
// Threads: the storage has no lock; it runs on the thread of the explorer
// that asks it.  Only the reference count is interlocked.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <new>
#include <string>
#include "exprows.h"
#include "kernelstate.h"

namespace talunk {
namespace controls {
namespace {

// Size of the block of image slots that lies between the system icons known at creation and those
// copied in later. create pads the list to this size, and translate and syncIcons shift by the
// same number, so the three must agree. The Own values use offsets 0 to 11 in it.
constexpr int kOwnIcons = 13;
// Offsets into the block of own pictures; own() adds baseIcon_ to them. The order is that of the
// pictures in the art bitmap, so a value may not be moved without changing the bitmap.
enum Own { kDesktop, kComputer, kNetHood, kEntireNet, kProvider, kDomain, kServer, kCdrom, kFav, kFavOpen, kShare,
           kNoIcon };
// Index into three parallel arrays: texts_, kTextIds and the fallback array in create. The three
// column sets must stay first, adjacent and in this order, because EXPMSG_GETCOLUMNS adds an index
// of 0 to 2 to tFileCols.
enum Text { tFileCols, tDriveCols, tNetCols, tDesktop, tMyDocs, tMyFav, tEntireNet, tSystemFolder, tTexts };
const UINT kTextIds[tTexts] = {22038, 22039, 22040, 22029, 22030, 22031, 22033, 22034};
// Not only a label: this is the path component of the favourites row, and translatePath recognises
// paths below that row by it. The asterisks cannot occur in a Windows file name, so no real folder
// on the desktop can match.
const char kFavNode[] = "*My Favorites*";

// Process-wide names that every storage writes.
char gDesktopPath[MAX_PATH], gPersonalPath[MAX_PATH], gProvider[MAX_PATH], gWorkgroup[MAX_PATH];
// Start values that hold until the first desktop listing replaces them. translatePath compares
// path components with the current contents, so the row's first text and these names must be the
// same.
char gComputerName[MAX_PATH] = "My Computer", gNetworkName[MAX_PATH] = "Network Neighborhood";

void loadText(UINT id, LPSTR out, int size, LPCSTR fallback)
{
    // A missing or empty resource gives the fallback, cut to size.
    if (YqLoadString(kernelState().language, id, out, size) <= 0)
        lstrcpynA(out, fallback, size);
}

// The display name of a shell class from HKCU, else HKLM, else the fallback.
void classDisplayName(LPCSTR clsid, UINT fallbackId, LPCSTR fallback, LPSTR out, int size)
{
    char key[128];
    snprintf(key, sizeof(key), "Software\\Classes\\CLSID\\%s", clsid);
    // The user's own name for the class wins over the one for the whole machine.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY k;
        if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
            continue;
        DWORD type = 0, bytes = (DWORD)size;
        const LONG r = RegQueryValueExA(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(out), &bytes);
        RegCloseKey(k);
        // An empty REG_SZ has one byte, its terminator, so bytes > 1 lets an empty name fall
        // through to the next root and finally to the string table.
        if (r == ERROR_SUCCESS && type == REG_SZ && bytes > 1) {
            out[size - 1] = 0;
            return;
        }
    }
    loadText(fallbackId, out, size, fallback);
}

void readRegText(HKEY root, LPCSTR key, LPCSTR value, LPSTR out, int size)
{
    out[0] = 0;
    HKEY k;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return;
    // One byte is held back because registry text may be stored without a terminator. The final
    // store then puts a zero right after the bytes read, or at out[0] when the value is missing or
    // no REG_SZ.
    DWORD type = 0, bytes = (DWORD)size - 1;
    if (RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(out), &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        bytes = 0;
    out[bytes < (DWORD)size ? bytes : (DWORD)size - 1] = 0;
    RegCloseKey(k);
}

// out must hold MAX_PATH characters. It ends up empty when the folder is unknown or has no
// file-system path, and listDesktop takes an empty path as "leave this out".
void specialFolder(int csidl, LPSTR out)
{
    out[0] = 0;
    LPITEMIDLIST ids = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, csidl, &ids)) && ids) {
        if (!SHGetPathFromIDListA(ids, out))
            out[0] = 0;
        CoTaskMemFree(ids);
    }
}

// Suppresses the system's critical-error boxes for a scan.
struct ErrorMode {
    // The mode belongs to the whole process, not to the thread, so it is put back as soon as the
    // scan ends. Without it, touching a drive with no medium could stop the listing with a system
    // box.
    UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
    ~ErrorMode() { SetErrorMode(old); }
};

// Decides whether a row gets its EXPROW_HASCHILDREN flag. It stops at the first real subfolder,
// and a folder that cannot be read counts as having none.
bool hasSubFolder(LPCSTR folder)
{
    char pattern[MAX_PATH + 8];
    if (!joinPath(pattern, sizeof(pattern), folder, "*.*"))
        return false;
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA(pattern, &f);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    do {
        if ((f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && strcmp(f.cFileName, ".") && strcmp(f.cFileName, ".."))
            found = true;
    } while (!found && FindNextFileA(h, &f));
    FindClose(h);
    return found;
}

// Keeps the focus across a shell operation.
struct FocusKeeper {
    HWND focus = GetFocus();
    ~FocusKeeper()
    {
        // The shell operation runs its own windows and messages, so the window that had the focus
        // may be gone by now.
        if (focus && IsWindow(focus))
            SetFocus(focus);
    }
};

// Item i of a selection list: each item begins with a row index.
int selectedIndex(HYQLIST list, int i)
{
    // The list's own item size is the stride, so items may carry more data after the index. i is
    // not checked; callers keep it below the count.
    return *reinterpret_cast<const int*>(list->storage + (size_t)i * (size_t)list->itemSize);
}

bool pathExists(LPCSTR path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The favourite's path inside "*path*".
void favouritePath(LPCSTR first, LPSTR out, int size)
{
    out[0] = 0;
    if (first[0] != '*')
        return;
    // "*C:\Work*" gives "C:\Work". With no closing asterisk the whole rest is taken, and a text
    // that does not start with one leaves out empty.
    const char* end = strchr(first + 1, '*');
    size_t n = end ? (size_t)(end - first - 1) : strlen(first + 1);
    if (n >= (size_t)size)
        n = (size_t)size - 1;
    memcpy(out, first + 1, n);
    out[n] = 0;
}

// texts holds two strings back to back, and cbFirst counts the first one's terminator, so texts +
// cbFirst is the start of the second. A record without a second string is known by its first, the
// "*path*" form.
LPCSTR favName(const EXPFAVORITE* f) { return f->cbSecond ? f->texts + f->cbFirst : f->texts; }

// Characters a name typed by the user may not hold.
bool isPlainName(LPCSTR name)
{
    if (!name[0] || !strcmp(name, ".") || !strcmp(name, ".."))
        return false;
    // The cast keeps characters above 127 from turning negative and being refused as control
    // characters.
    for (const char* p = name; *p; ++p)
        if ((unsigned char)*p < 32 || strchr("\\/:*?\"<>|", *p))
            return false;
    return true;
}

// Answers the explorer's messages through ProcessMessage. Rows carry tree paths such as
// "Desktop\My Computer\C:\Temp"; translatePath turns these into file-system or network paths, and
// enumChildren uses the result to fill a list with child rows. The favourites and the image list
// belong to the object and die with it. It lives in a GlobalAlloc block, so it can be made only by
// create and ended only by the last Release.
class StorageFS final : public IExpStorage {
public:
    static StorageFS* create(EXPSTORAGECALLBACK callback, LONG_PTR value);

    STDMETHODIMP QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // Only IID_IExpStorage is accepted; a request for IUnknown gets E_NOINTERFACE too.
        if (!IsEqualGUID(riid, IID_IExpStorage))
            return E_NOINTERFACE;
        *out = static_cast<IExpStorage*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override
    {
        const LONG n = InterlockedIncrement(&refs_);
        return n < 1 ? 1 : (ULONG)n;
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG n = InterlockedDecrement(&refs_);
        if (n == 0) {
            // The handle must be fetched before the destructor runs and the block freed after it.
            // The object was built by placement new, so a plain delete would hand the memory to
            // the wrong heap.
            HGLOBAL block = GlobalHandle(this);
            this->~StorageFS();
            GlobalUnlock(block);
            GlobalFree(block);
            return 0;
        }
        return n < 1 ? 1 : (ULONG)n;
    }
    STDMETHODIMP ProcessMessage(EXPMSG* m) override;

private:
    ~StorageFS()
    {
        if (favourites_)
            YqList_Destroy(favourites_);
        if (images_)
            ImageList_Destroy(images_);
    }
    // Image index of one of the Own pictures. It means something only after create has set
    // baseIcon_.
    int own(int n) const { return baseIcon_ + n; }
    // Maps a system image index to one in images_. With a baseIcon_ of 100, system icon 99 stays
    // 99, while 100 becomes 113 because the 13 own pictures occupy 100 to 112.
    int translate(int systemIcon) const { return systemIcon < baseIcon_ ? systemIcon : systemIcon + kOwnIcons; }
    void syncIcons();
    HRESULT enumChildren(EXPMSG* m);
    // Appends the entries unsorted and returns the list's total count, rows that were there before
    // included, or -1 when the folder cannot be read.
    int listFolder(LPCSTR folder, HYQLIST out);
    void listDrives(HYQLIST out);
    void listDesktop(HYQLIST out);
    void listFavourites(HYQLIST out);
    void translatePath(DWORD kind, LPCSTR p, LPSTR out, int size) const;
    HRESULT rename(EXPMSG* m);
    HRESULT remove(EXPMSG* m);
    HRESULT newFolder(EXPMSG* m);
    HRESULT copyMove(EXPMSG* m, UINT op);
    HRESULT addFavourite(LPCSTR path, LPSTR treePath);
    HRESULT setFavourites(EXPMSG* m);
    int compare(const EXPROW* a, const EXPROW* b, int sortKey) const;
    int findFavourite(LPCSTR name) const;
    bool canBeFavourite(const EXPROW* row) const;
    void sortFavourites();
    EXPFAVORITE* makeFavourite(LPCSTR first, LPCSTR name);

    // Number of images in images_ before the own pictures were added; fixed after create, even
    // when the system list grows.
    int baseIcon_ = 0;
    // Starts at 0, so create hands out an object nobody holds yet. The first AddRef makes it 1,
    // and the Release that brings it back to 0 destroys the object.
    LONG refs_ = 0;
    // Null until the first EXPMSG_ADDFAVORITE or EXPMSG_SETFAVORITES. Null and empty differ:
    // listDesktop shows the favourites row for an empty list but not for a missing one.
    HYQLIST favourites_ = nullptr;
    HIMAGELIST images_ = nullptr;
    // The shell's shared list, only borrowed. It is read by syncIcons and must not be destroyed
    // here.
    HIMAGELIST system_ = nullptr;
    int folderIcon_ = 0, folderOpenIcon_ = 0;
    char texts_[tTexts][70] = {};
    // The host's hook; ProcessMessage offers it each message before the storage handles it, with
    // value_ passed through untouched.
    EXPSTORAGECALLBACK callback_ = nullptr;
    LONG_PTR value_ = 0;
};

// Builds a storage ready for use, or returns null when the memory cannot be had. Later steps may
// fail without ending it: missing texts get their fallbacks and missing pictures get blanks.
StorageFS* StorageFS::create(EXPSTORAGECALLBACK callback, LONG_PTR value)
{
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(StorageFS));
    void* at = block ? GlobalLock(block) : nullptr;
    if (!at) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    StorageFS* s = new (at) StorageFS();
    s->callback_ = callback;
    s->value_ = value;
    const char* fallback[tTexts] = {"\rName\tSize\t\rType\t\rModified", "\rName\t\rType\tTotal Size\tFree Space",
                                    "\rName\t\rComment", "Desktop", "My Documents", "My Favorites", "Entire Network",
                                    "System Folder"};
    for (int i = 0; i < tTexts; ++i)
        loadText(kTextIds[i], s->texts_[i], sizeof(s->texts_[i]), fallback[i]);
    // The column headers hold \r and \t, which a string table cannot show
    // plainly: "\\r" and "\\t" in the table stand for them.
    for (int i = tFileCols; i <= tNetCols; ++i) {
        // The text is rewritten in place. This works because two characters shrink to one, so the
        // write pointer w never passes the read pointer r.
        char* w = s->texts_[i];
        for (const char* r = s->texts_[i]; *r; ++r) {
            if (r[0] == '\\' && (r[1] == 'r' || r[1] == 't')) {
                *w++ = r[1] == 'r' ? '\r' : '\t';
                ++r;
            } else {
                *w++ = *r;
            }
        }
        *w = 0;
    }
    specialFolder(CSIDL_DESKTOPDIRECTORY, gDesktopPath);
    specialFolder(CSIDL_PERSONAL, gPersonalPath);
    readRegText(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\LanmanWorkstation\\networkprovider", "name",
                gProvider, sizeof(gProvider));
    readRegText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "DefaultDomainName",
                gWorkgroup, sizeof(gWorkgroup));
    // The Windows folder serves as a sample of an ordinary folder; its closed and open icons
    // become the defaults for folders whose own icon cannot be found.
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, sizeof(windows));
    SHFILEINFOA info{};
    s->system_ = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA(windows, 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    s->folderIcon_ = info.iIcon;
    SHGetFileInfoA(windows, 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON);
    s->folderOpenIcon_ = info.iIcon;
    // The own pictures go into a duplicate, since adding them to the system list would change it
    // for everyone who uses it.
    if (s->system_)
        s->images_ = YqImageList_Duplicate(s->system_);
    if (!s->images_)
        s->images_ = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, kOwnIcons, 16);
    if (s->images_) {
        // Must be read before any own picture is added. If the duplicate failed and an empty list
        // was made, this is 0 and every system icon moves up by 13.
        s->baseIcon_ = ImageList_GetImageCount(s->images_);
        HBITMAP art = LoadBitmapA(kernelState().instance, MAKEINTRESOURCEA(YqIsHighColor() ? 380 : 394));
        if (art) {
            ImageList_AddMasked(s->images_, art, RGB(255, 0, 255));
            DeleteObject(art);
        }
        // Without the art the indices still line up.
        HICON blank = nullptr;
        // Pads to exactly baseIcon_ + 13 images when the art is missing or holds fewer. Otherwise
        // the next system icon copied by syncIcons would land at an index translate does not
        // expect. IDI_APPLICATION is a shared icon and needs no DestroyIcon.
        while (ImageList_GetImageCount(s->images_) < s->baseIcon_ + kOwnIcons)
            if (ImageList_AddIcon(s->images_, blank ? blank : (blank = LoadIconA(nullptr, IDI_APPLICATION))) < 0)
                break;
        ImageList_SetBkColor(s->images_, CLR_NONE);
    }
    // Both indices were read as system indices and can be translated only now that baseIcon_ is
    // known.
    s->folderIcon_ = s->translate(s->folderIcon_);
    s->folderOpenIcon_ = s->translate(s->folderOpenIcon_);
    return s;
}

// The system list grows as the shell meets new file types, so rows can carry indices that images_
// does not have yet. Image have of images_ is system icon have - 13: with a baseIcon_ of 100 and
// 113 images, a system list grown to 102 makes want 115, and system icons 100 and 101 go in as 113
// and 114.
void StorageFS::syncIcons()
{
    if (!images_ || !system_)
        return;
    const int want = ImageList_GetImageCount(system_) + kOwnIcons;
    for (int have = ImageList_GetImageCount(images_); have < want; ++have) {
        HICON icon = ImageList_GetIcon(system_, have - kOwnIcons, ILD_NORMAL);
        const int added = icon ? ImageList_AddIcon(images_, icon) : -1;
        if (icon)
            DestroyIcon(icon);
        // Skipping a failed icon would shift every later one by a place, so copying stops here and
        // the next call resumes at the same index.
        if (added < 0)
            break;
    }
}

int StorageFS::listFolder(LPCSTR folder, HYQLIST out)
{
    ErrorMode mode;
    char am[16], pm[16], folderType[64], pattern[MAX_PATH + 8];
    loadText(22035, am, sizeof(am), "AM");
    loadText(22036, pm, sizeof(pm), "PM");
    loadText(21009, folderType, sizeof(folderType), "File Folder");
    if (!joinPath(pattern, sizeof(pattern), folder, "*.*"))
        return -1;
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA(pattern, &f);
    // The root of an empty drive has no "." entry, so finding nothing there is an empty folder and
    // not a failure. Any other error is reported as -1.
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? out->count : -1;
    do {
        if (!strcmp(f.cFileName, ".") || !strcmp(f.cFileName, ".."))
            continue;
        const bool dir = (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Hidden folders are left out, but hidden files are listed.
        if (dir && (f.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN))
            continue;
        char full[MAX_PATH];
        // An entry whose full path does not fit in MAX_PATH is left out rather than shown with a
        // cut path.
        if (!joinPath(full, sizeof(full), folder, f.cFileName))
            continue;
        SHFILEINFOA sh{};
        const UINT ask = SHGFI_DISPLAYNAME | SHGFI_TYPENAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON;
        SHGetFileInfoA(full, 0, &sh, sizeof(sh), ask);
        // Icon index 0 is taken as "the shell gave none" and shows the kNoIcon picture; for a
        // folder the block below then puts the default pair in its place.
        int icon = sh.iIcon ? translate(sh.iIcon) : own(kNoIcon), open = icon;
        if (dir) {
            SHFILEINFOA so{};
            SHGetFileInfoA(full, 0, &so, sizeof(so), SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON);
            // Closed and open icon are replaced together, so a folder does not mix its own picture
            // with the default one.
            if (!sh.iIcon || !so.iIcon) {
                icon = folderIcon_;
                open = folderOpenIcon_;
            } else {
                open = translate(so.iIcon);
            }
        }
        const char* name = sh.szDisplayName[0] ? sh.szDisplayName : f.cFileName;
        char type[96];
        // The type text comes from the shell where possible. A folder falls back to the "File
        // Folder" text and a file to its extension: with the English fallback, "notes.xyz" gives
        // "XYZ File", and a name with no extension or a final dot gives just "File".
        if (dir && !sh.szDisplayName[0]) {
            lstrcpynA(type, folderType, sizeof(type));
        } else if (sh.szTypeName[0]) {
            lstrcpynA(type, sh.szTypeName, sizeof(type));
        } else if (dir) {
            lstrcpynA(type, folderType, sizeof(type));
        } else {
            const char* dot = strrchr(f.cFileName, '.');
            char ext[64] = "";
            if (dot && dot[1]) {
                // One byte less than the buffer is offered, to leave room for the space appended
                // below.
                lstrcpynA(ext, dot + 1, sizeof(ext) - 1);
                CharUpperA(ext);
                strcat(ext, " ");
            }
            char format[64];
            loadText(22037, format, sizeof(format), "%sFile");
            snprintf(type, sizeof(type), format, ext);
        }
        FILETIME local;
        SYSTEMTIME t{};
        FileTimeToLocalFileTime(&f.ftLastWriteTime, &local);
        FileTimeToSystemTime(&local, &t);
        char date[64];
        // Hours 0 and 12 both show as 12, and 13 shows as 1; the AM or PM text tells them apart.
        const unsigned hour12 = t.wHour % 12 ? t.wHour % 12 : 12;
        snprintf(date, sizeof(date), "%u/%u/%02u %u:%02u %s", t.wMonth, t.wDay, t.wYear, hour12, t.wMinute,
                 t.wHour < 12 ? am : pm);
        const ULONGLONG size = dir ? 0 : ((ULONGLONG)f.nFileSizeHigh << 32) | f.nFileSizeLow;
        char sizeText[64] = "";
        if (!dir)
            YqGetByteSizeText((LONGLONG)size, sizeText);
        char display[1024];
        // The columns are name, size, type and date, in the order of the tFileCols headings.
        // compare reads the type back as column 2, so the order may not change on one side only. A
        // folder keeps an empty size column.
        snprintf(display, sizeof(display), "%s\t%s\t%s\t%s", name, sizeText, type, date);
        // The low attribute bits become row flags. Among them is FILE_ATTRIBUTE_DIRECTORY (0x10),
        // which sortRows, compare and canBeFavourite test later.
        DWORD flags = f.dwFileAttributes & 0xFFFF;
        if (dir) {
            flags |= EXPROW_CONTAINER;
            if (hasSubFolder(full))
                flags |= EXPROW_HASCHILDREN;
        }
        // The info record keeps the unconverted UTC time as one 64-bit number, so sorting by date
        // does not depend on the displayed text.
        const ULONGLONG time = ((ULONGLONG)f.ftLastWriteTime.dwHighDateTime << 32) | f.ftLastWriteTime.dwLowDateTime;
        // The first text is the real file name, which tree paths are built from; the display text
        // may carry the shell's version of the name and must not be used for paths.
        addRow(out, -1, flags, icon, open, f.cFileName, display, EXPKIND_FSENTRY, 0, size, time);
    } while (FindNextFileA(h, &f));
    FindClose(h);
    return out->count;
}

void StorageFS::listDrives(HYQLIST out)
{
    ErrorMode mode;
    // Bit 0 stands for A:, bit 25 for Z:.
    const DWORD mask = GetLogicalDrives();
    for (int d = 0; d < 26; ++d) {
        if (!(mask & (1u << d)))
            continue;
        char root[4] = {(char)('A' + d), ':', '\\', 0}, letter[3] = {(char)('A' + d), ':', 0};
        const UINT type = GetDriveTypeA(root);
        UINT typeId;
        const char* typeText;
        // Cleared for removable drives, so that listing them does not access the medium. Such a
        // drive also gets no EXPROW_HASCHILDREN, because subTest starts from this value.
        bool query = true;
        switch (type) {
        case DRIVE_REMOVABLE: typeId = 21004; typeText = "Removable Drive"; query = false; break;
        case DRIVE_FIXED: typeId = 21008; typeText = "Local Disk"; break;
        case DRIVE_REMOTE: typeId = 21005; typeText = "Network Connection"; break;
        case DRIVE_CDROM: typeId = 21007; typeText = "CD-ROM Disc"; break;
        case DRIVE_RAMDISK: typeId = 21006; typeText = "RAM Disk"; break;
        // This continue belongs to the for loop: a drive of unknown type or without a root gets no
        // row.
        default: continue;
        }
        char typeName[64];
        loadText(typeId, typeName, sizeof(typeName), typeText);
        char label[MAX_PATH] = "", fs[MAX_PATH] = "";
        // Tells whether the volume answered. An empty CD-ROM drive fails the query, still gets its
        // row, and is not searched for subfolders.
        bool subTest = query;
        if (query && !GetVolumeInformationA(root, label, sizeof(label), nullptr, nullptr, nullptr, fs, sizeof(fs)))
            subTest = false;
        if (type == DRIVE_FIXED && subTest && !fs[0])
            continue;
        SHFILEINFOA sh{};
        SHGetFileInfoA(root, 0, &sh, sizeof(sh), SHGFI_DISPLAYNAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
        int icon = type == DRIVE_CDROM ? own(kCdrom) : (sh.iIcon ? translate(sh.iIcon) : own(kNoIcon));
        char display[512];
        ULONGLONG total = 0, free = 0;
        if (type == DRIVE_REMOVABLE || type == DRIVE_RAMDISK) {
            snprintf(display, sizeof(display), "%s\t%s", sh.szDisplayName[0] ? sh.szDisplayName : letter, typeName);
        } else if (type == DRIVE_REMOTE) {
            snprintf(display, sizeof(display), " (%s)\t%s", letter, typeName);
        } else {
            properCase(label);
            ULARGE_INTEGER avail, tot, fr;
            // When the sizes cannot be read the row ends after its type, column() gives empty
            // texts for the missing columns, and both totals stay 0.
            if (GetDiskFreeSpaceExA(root, &avail, &tot, &fr)) {
                total = tot.QuadPart;
                free = fr.QuadPart;
                char a[64], b[64];
                YqGetByteSizeText((LONGLONG)total, a);
                YqGetByteSizeText((LONGLONG)free, b);
                snprintf(display, sizeof(display), "%s (%s)\t%s\t%s\t%s", label, letter, typeName, a, b);
            } else {
                snprintf(display, sizeof(display), "%s (%s)\t%s", label, letter, typeName);
            }
        }
        DWORD flags = 0x190000;
        if (subTest && hasSubFolder(letter))
            flags |= EXPROW_HASCHILDREN;
        if (type == DRIVE_CDROM && callback_) {
            // The host may change the row before it is added.
            EXPROW* row = addRow(out, -1, flags, icon, icon, letter, display, EXPKIND_DRIVE, (DWORD)d, total, free);
            if (row) {
                // The row is already in the list at note.index when the host is told of it, and
                // note.value points to the row itself. The host's result is ignored.
                EXPMSG note{};
                note.code = EXPMSG_CDROMROW;
                note.list = out;
                note.index = out->count - 1;
                note.value = reinterpret_cast<LONG_PTR>(row);
                HRESULT ignored = 0;
                callback_(this, &note, value_, &ignored);
            }
            continue;
        }
        addRow(out, -1, flags, icon, icon, letter, display, EXPKIND_DRIVE, (DWORD)d, total, free);
    }
}

void StorageFS::listDesktop(HYQLIST out)
{
    if (gDesktopPath[0])
        listFolder(gDesktopPath, out);
    // The folder's entries are sorted before the fixed rows go in. These are then inserted from
    // index 0 upwards, which keeps them in front in a set order whatever their names are.
    sortRows(out, 0);
    // Both names are refreshed before the rows are made, since each one becomes the row's first
    // text and thus the component translatePath looks for.
    classDisplayName("{20D04FE0-3AEA-1069-A2D8-08002B30309D}", 21022, "My Computer", gComputerName,
                     sizeof(gComputerName));
    classDisplayName("{208D2C60-3AEA-1069-A2D7-08002B30309D}", 21023, "Network Neighborhood", gNetworkName,
                     sizeof(gNetworkName));
    int at = 0;
    char display[512];
    // The empty second column is the size, so that "System Folder" falls under the type heading.
    snprintf(display, sizeof(display), "%s\t\t%s", gComputerName, texts_[tSystemFolder]);
    addRow(out, at++, 0x1F0000, own(kComputer), own(kComputer), gComputerName, display, EXPKIND_MYCOMPUTER);
    if (gPersonalPath[0]) {
        SHFILEINFOA sh{}, so{};
        SHGetFileInfoA(gPersonalPath, 0, &sh, sizeof(sh), SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
        SHGetFileInfoA(gPersonalPath, 0, &so, sizeof(so), SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON);
        snprintf(display, sizeof(display), "%s\t\t%s", texts_[tMyDocs], texts_[tSystemFolder]);
        addRow(out, at++, 0x1D0000, sh.iIcon ? translate(sh.iIcon) : folderIcon_,
               so.iIcon ? translate(so.iIcon) : folderOpenIcon_, texts_[tMyDocs], display, EXPKIND_MYDOCS);
    }
    // Only the lowest bit of SM_NETWORK tells whether a network is present; the others are
    // reserved.
    if (GetSystemMetrics(SM_NETWORK) & 1) {
        snprintf(display, sizeof(display), "%s\t\t%s", gNetworkName, texts_[tSystemFolder]);
        addRow(out, at++, 0x1F0000, own(kNetHood), own(kNetHood), gNetworkName, display, EXPKIND_NETHOOD);
    }
    if (favourites_)
        addRow(out, at++, favourites_->count ? 0x1F0000 : 0x1D0000, own(kFav), own(kFavOpen), kFavNode,
               texts_[tMyFav], EXPKIND_FAVORITES);
}

void StorageFS::listFavourites(HYQLIST out)
{
    for (int i = 0; favourites_ && i < favourites_->count; ++i) {
        const EXPFAVORITE* f = reinterpret_cast<EXPFAVORITE**>(favourites_->storage)[i];
        char path[MAX_PATH];
        favouritePath(f->texts, path, sizeof(path));
        DWORD flags = EXPROW_CONTAINER;
        // A favourite that is neither a drive path nor a UNC path names a computer as
        // provider\domain\computer. It is assumed to have children, which spares a network query
        // for each one listed.
        if ((!isDrivePath(path) && !isUncPath(path)) || hasSubFolder(path))
            flags |= EXPROW_HASCHILDREN;
        // The first text keeps the asterisks, so a tree path below a favourite contains the target
        // itself, and translatePath can find where it ends although it has backslashes of its own.
        addRow(out, -1, flags, own(kFav), own(kFavOpen), f->texts, f->cbSecond ? favName(f) : nullptr,
               EXPKIND_FAVORITE);
    }
}

// Turns the tree path p of a row of the given kind into the path the system understands. The kind
// must be that of the row p leads to, since it decides how many leading components are dropped.
// The work is done in buf, so out is written only at the end, cut to size.
void StorageFS::translatePath(DWORD kind, LPCSTR p, LPSTR out, int size) const
{
    char buf[2 * MAX_PATH];
    buf[0] = 0;
    switch (kind) {
    case EXPKIND_NONE: break;
    case EXPKIND_MYDOCS: lstrcpynA(buf, gPersonalPath, sizeof(buf)); break;
    case EXPKIND_FAVORITES: lstrcpynA(buf, texts_[tMyFav], sizeof(buf)); break;
    case EXPKIND_MYCOMPUTER: lstrcpynA(buf, skipComponents(p, 1), sizeof(buf)); break;
    case EXPKIND_FAVORITE: {
        // "Desktop\*My Favorites*\*C:\Work*" gives "*C:\Work*" here and "C:\Work" after the
        // asterisks are removed. A network favourite "prov\dom\srv" passes through uncRule below
        // and becomes "\\srv".
        const char* r = skipComponents(p, 2);
        if (r[0] == '*') {
            const char* close = strchr(r + 1, '*');
            if (close)
                snprintf(buf, sizeof(buf), "%.*s%s", (int)(close - r - 1), r + 1, close + 1);
            else
                lstrcpynA(buf, r + 1, sizeof(buf));
        } else {
            lstrcpynA(buf, r, sizeof(buf));
        }
        if (!isDrivePath(buf) && !isUncPath(buf)) {
            char unc[sizeof(buf)];
            uncRule(buf, unc, sizeof(unc));
            lstrcpynA(buf, unc, sizeof(buf));
        }
        break;
    }
    case EXPKIND_DRIVE:
    case EXPKIND_FSENTRY: {
        const char* c = skipComponents(p, 1);
        if (beginsWith(c, gNetworkName)) {
            // "Desktop\Network Neighborhood\srv\share" becomes "\\srv\share". Below Entire Network
            // three more components come first (that name, the provider and the domain), and they
            // are skipped.
            const char* d = skipComponents(c, 1);
            snprintf(buf, sizeof(buf), "\\\\%s", beginsWith(d, texts_[tEntireNet]) ? skipComponents(d, 3) : d);
        } else if (beginsWith(c, gComputerName)) {
            lstrcpynA(buf, skipComponents(c, 1), sizeof(buf));
        } else if (beginsWith(c, kFavNode)) {
            // "*My Favorites*\*D:\Work*\a" becomes "D:\Work\a": the text between the asterisks,
            // then what follows the closing one.
            const char* r = skipComponents(c, 1);
            if (r[0] == '*')
                ++r;
            const char* close = strchr(r, '*');
            if (close)
                snprintf(buf, sizeof(buf), "%.*s%s", (int)(close - r), r, close + 1);
            else
                lstrcpynA(buf, r, sizeof(buf));
        } else if (beginsWith(c, texts_[tMyDocs])) {
            snprintf(buf, sizeof(buf), "%s\\%s", gPersonalPath, skipComponents(c, 1));
        } else {
            // A component that matches none of the special names is an entry of the desktop folder
            // itself: "Desktop\Projects" becomes Projects inside gDesktopPath.
            snprintf(buf, sizeof(buf), "%s\\%s", gDesktopPath, c);
        }
        break;
    }
    case EXPKIND_PROVIDER:
    case EXPKIND_DOMAIN: lstrcpynA(buf, skipComponents(p, 3), sizeof(buf)); break;
    case EXPKIND_SERVER: {
        // A server is wanted as provider\domain\computer. Below Entire Network the path already
        // holds all three; directly below the network row only the computer is known, so the
        // machine's own provider and default domain are put in front.
        const char* d = skipComponents(p, 2);
        if (beginsWith(d, texts_[tEntireNet]))
            lstrcpynA(buf, skipComponents(d, 1), sizeof(buf));
        else
            snprintf(buf, sizeof(buf), "%s\\%s\\%s", gProvider, gWorkgroup, d);
        break;
    }
    case EXPKIND_SHARE: {
        const char* c = skipComponents(p, 1);
        if (beginsWith(c, kFavNode)) {
            char rest[sizeof(buf)];
            const char* r = skipComponents(c, 1);
            if (r[0] == '*')
                ++r;
            const char* close = strchr(r, '*');
            if (close)
                snprintf(rest, sizeof(rest), "%.*s%s", (int)(close - r), r, close + 1);
            else
                lstrcpynA(rest, r, sizeof(rest));
            // A share below a network favourite: "*prov\dom\srv*\share" is first freed of its
            // asterisks, then loses provider and domain, which gives "\\srv\share".
            snprintf(buf, sizeof(buf), "\\\\%s", skipComponents(rest, 2));
        } else {
            const char* d = skipComponents(c, 1);
            snprintf(buf, sizeof(buf), "\\\\%s", beginsWith(d, texts_[tEntireNet]) ? skipComponents(d, 3) : d);
        }
        break;
    }
    default: lstrcpynA(buf, p ? p : "", sizeof(buf)); break;
    }
    // A trailing backslash of an empty rest goes ("C:\ex\" becomes "C:\ex").
    size_t n = strlen(buf);
    if (n > 3 && buf[n - 1] == '\\')
        buf[n - 1] = 0;
    lstrcpynA(out, buf, size);
}

// Adds the children of the row m->index of m->list to the list passed in m->value; without m->list
// it adds the Desktop root. On return m->index is the number of the column set that fits the
// children, ready for EXPMSG_GETCOLUMNS: 0 files, 1 drives, 2 network. A folder that cannot be
// read gives 3, a positive value that SUCCEEDED accepts, so callers have to compare with 0.
HRESULT StorageFS::enumChildren(EXPMSG* m)
{
    HYQLIST out = reinterpret_cast<HYQLIST>(m->value);
    if (!out)
        return E_POINTER;
    const EXPROW* parent = m->list ? rowAt(m->list, m->index) : nullptr;
    const DWORD kind = m->list ? rowKind(parent) : EXPKIND_NONE;
    // Sorting starts here in most cases, so rows already in the list keep their places.
    const int start = out->count;
    char path[2 * MAX_PATH];
    HRESULT hr = 0;
    switch (kind) {
    case EXPKIND_NONE:
        addRow(out, 0, 0x1F0000, own(kDesktop), own(kDesktop), texts_[tDesktop], nullptr, EXPKIND_DESKTOP);
        syncIcons();
        return 0;
    case EXPKIND_DESKTOP: listDesktop(out); m->index = 0; break;
    case EXPKIND_MYCOMPUTER: listDrives(out); m->index = 1; break;
    case EXPKIND_MYDOCS:
        if (listFolder(gPersonalPath, out) < 0)
            hr = 3;
        sortRows(out, start);
        m->index = 0;
        break;
    case EXPKIND_NETHOOD: {
        char where[2 * MAX_PATH + 2];
        snprintf(where, sizeof(where), "%s\\%s", gProvider, gWorkgroup);
        ExpStorage_EnumNetworkServers(baseIcon_, out, where);
        sortRows(out, start);
        char display[160];
        snprintf(display, sizeof(display), "%s\t%s", texts_[tEntireNet], texts_[tEntireNet]);
        // Inserted after the sort, so that Entire Network stays ahead of the computers.
        addRow(out, start, 0x1F0000, own(kEntireNet), own(kEntireNet), display, nullptr, EXPKIND_ENTIRENET);
        m->index = 2;
        break;
    }
    case EXPKIND_FAVORITES: listFavourites(out); m->index = 0; break;
    case EXPKIND_FAVORITE: {
        // The favourite is looked up by its shown name because the row does not refer to its
        // record. That is why addFavourite and rename keep the names unique.
        const int f = findFavourite(EXPROW_DISPLAY(parent));
        char fp[MAX_PATH] = "";
        if (f >= 0)
            favouritePath(reinterpret_cast<EXPFAVORITE**>(favourites_->storage)[f]->texts, fp, sizeof(fp));
        // Neither a drive nor a UNC path means a computer, whose children are shares; anything
        // else is listed as a folder.
        if (f >= 0 && !isDrivePath(fp) && !isUncPath(fp))
            ExpStorage_EnumNetworkShares(baseIcon_, out, fp);
        else if (f < 0 || listFolder(fp, out) < 0)
            hr = 3;
        sortRows(out, start);
        m->index = 0;
        break;
    }
    case EXPKIND_ENTIRENET:
    case EXPKIND_PROVIDER:
    case EXPKIND_DOMAIN:
    case EXPKIND_SERVER:
        translatePath(kind, m->text, path, sizeof(path));
        if (kind == EXPKIND_ENTIRENET)
            ExpStorage_EnumNetworkProviders(baseIcon_, out);
        else if (kind == EXPKIND_PROVIDER)
            ExpStorage_EnumNetworkDomains(baseIcon_, out, path);
        else if (kind == EXPKIND_DOMAIN)
            ExpStorage_EnumNetworkServers(baseIcon_, out, path);
        else
            ExpStorage_EnumNetworkShares(baseIcon_, out, path);
        sortRows(out, start);
        m->index = 2;
        break;
    case EXPKIND_DRIVE:
    case EXPKIND_FSENTRY:
    case EXPKIND_SHARE: {
        translatePath(kind, m->text, path, sizeof(path));
        if (!isDrivePath(path) && !isUncPath(path)) {
            char unc[sizeof(path)];
            uncRule(path, unc, sizeof(unc));
            lstrcpynA(path, unc, sizeof(path));
        }
        if (strlen(path) == 2 && path[1] == ':')
            strcat(path, "\\");
        // A drive root lists as "C:\*.*", a folder as "C:\x\*.*".
        const size_t n = strlen(path);
        // joinPath puts its own backslash before "*.*", so the path must not bring one.
        if (n && path[n - 1] == '\\')
            path[n - 1] = 0;
        if (listFolder(path, out) < 0)
            hr = 3;
        sortRows(out, start);
        m->index = 0;
        break;
    }
    default: break;
    }
    // Listing may have made the shell add icons, so the images are brought up to date before the
    // new rows are drawn.
    syncIcons();
    return hr;
}

// Renames a favourite or a file-system entry and puts a new row in place of the old one, because a
// row's texts lie inside it and cannot grow. After success, pointers to the old row are dead,
// while its index and its info record carry on. Every failure is non-zero, though 5 and 183 are
// positive and pass SUCCEEDED.
HRESULT StorageFS::rename(EXPMSG* m)
{
    EXPROW* row = rowAt(m->list, m->index);
    if (!row || isHeader(row) || !m->text || !m->text2)
        return E_POINTER;
    if (rowKind(row) == EXPKIND_FAVORITE) {
        LPCSTR old = EXPROW_DISPLAY(row);
        // The comparison ignores case, so a change of case alone is turned down here and does not
        // reach the duplicate check, which would find the favourite itself.
        if (!lstrcmpiA(old, m->text2))
            return 5;
        if (findFavourite(m->text2) >= 0) {
            char format[256], text[600], caption[64];
            loadText(21018, format, sizeof(format),
                     "Cannot rename '%s' to '%s'. A shortcut with the same name already exists.\n\nPlease use a "
                     "different name.");
            loadText(21019, caption, sizeof(caption), "Error Renaming File");
            snprintf(text, sizeof(text), format, old, m->text2);
            MessageBoxA(m->hwnd, text, caption, MB_OK | MB_ICONEXCLAMATION);
            return 183;
        }
        // Looked up under the old name, before the row that holds that name is deleted.
        const int f = findFavourite(old);
        char first[MAX_PATH + 4];
        lstrcpynA(first, row->texts, sizeof(first));
        const EXPROW copy = *row;
        // The new row goes in behind the old one, which is deleted afterwards, so it ends at the
        // same index. If it cannot be made, the old row is still whole.
        EXPROW* fresh = addRow(m->list, m->index + 1, copy.flags, copy.icon, copy.openIcon, first, m->text2, 0);
        if (!fresh)
            return E_OUTOFMEMORY;
        free(fresh->info);
        fresh->info = copy.info;  // the same info record moves to the new row
        YqList_DeleteList(m->list, m->index, 1, FALSE);
        if (f >= 0) {
            EXPFAVORITE* rebuilt = makeFavourite(first, m->text2);
            if (rebuilt) {
                EXPFAVORITE** slots = reinterpret_cast<EXPFAVORITE**>(favourites_->storage);
                free(slots[f]);
                // Only the record is exchanged, so the list's count and the other favourites stay
                // as they are.
                slots[f] = rebuilt;
            }
        }
        return 0;
    }
    // A file-system row: the new path must name an entry of the same folder.
    char newPath[MAX_PATH];
    lstrcpynA(newPath, m->text2, sizeof(newPath));
    const char* oldSlash = strrchr(m->text, '\\');
    const char* newSlash = strrchr(newPath, '\\');
    // Both paths must have the same folder part, ignoring case: "C:\A\x.txt" may become
    // "C:\a\y.txt" but not "C:\B\y.txt". A rename can thus not turn into a move.
    if (!oldSlash || !newSlash || oldSlash - m->text != newSlash - newPath ||
        _strnicmp(m->text, newPath, (size_t)(oldSlash - m->text)) || !isPlainName(newSlash + 1)) {
        MessageBeep(MB_ICONEXCLAMATION);
        return ERROR_INVALID_NAME;
    }
    // The search starts at the last backslash, so a dot in a folder name does not count. If the
    // new name has no dot, the old extension is kept: "x.txt" renamed to "y" becomes "y.txt".
    const char* oldDot = strrchr(oldSlash, '.');
    const char* newDot = strrchr(newSlash, '.');
    if (!newDot && oldDot && oldDot[1] && strlen(newPath) + strlen(oldDot) < sizeof(newPath))
        strcat(newPath, oldDot);
    // SHFileOperation reads lists that end with two zeros. The buffers are cleared and at most
    // MAX_PATH - 1 characters are copied, so the second zero is always there.
    char from[MAX_PATH + 2] = {}, to[MAX_PATH + 2] = {};
    lstrcpynA(from, m->text, MAX_PATH);
    lstrcpynA(to, newPath, MAX_PATH);
    SHFILEOPSTRUCTA op{};
    op.hwnd = m->hwnd;
    op.wFunc = FO_RENAME;
    op.pFrom = from;
    op.pTo = to;
    {
        FocusKeeper keep;
        // The shell can return 0 although the user cancelled, so the abort flag and the presence
        // of the new path are checked as well.
        if (SHFileOperationA(&op) != 0 || op.fAnyOperationsAborted || !pathExists(to))
            return 5;
    }
    char name[MAX_PATH];
    lstrcpynA(name, strrchr(to, '\\') + 1, sizeof(name));
    char shown[MAX_PATH];
    lstrcpynA(shown, name, sizeof(shown));
    properCase(shown);
    // This writes into the caller's own buffer, so m->text2 must be writable. The offset found in
    // newPath is valid there because newPath began as a copy of it.
    properCase(m->text2 + (newSlash - newPath) + 1);
    const EXPROW copy = *row;
    EXPROW* fresh = addRow(m->list, m->index + 1, copy.flags, copy.icon, copy.openIcon, name,
                           copy.cbSecond ? shown : nullptr, 0);
    if (!fresh)
        return E_OUTOFMEMORY;
    free(fresh->info);
    fresh->info = copy.info;
    YqList_DeleteList(m->list, m->index, 1, FALSE);
    return 0;
}

// Asks and removes favourites, or lets the shell delete files. An m->index below 0 means the whole
// selection in m->value, whose first item then decides which of the two it is. The rows in m->list
// are left to the caller.
HRESULT StorageFS::remove(EXPMSG* m)
{
    HYQLIST selected = reinterpret_cast<HYQLIST>(m->value);
    int index = m->index;
    if (index < 0 && selected && selected->count)
        index = selectedIndex(selected, 0);
    const EXPROW* row = rowAt(m->list, index);
    if (!row || isHeader(row) || !m->text)
        return E_POINTER;
    if (rowKind(row) == EXPKIND_FAVORITE) {
        char format[256], text[600], caption[64];
        if (m->index < 0) {
            loadText(21020, format, sizeof(format), "Are you sure you want to remove $u shortcut items from '%s'?");
            YqPrintF(text, format, (unsigned)(selected ? selected->count : 0), texts_[tMyFav]);
        } else {
            loadText(21021, format, sizeof(format), "Are you sure you want to remove the shortcut '%s' from '%s'?");
            char name[MAX_PATH];
            column(EXPROW_DISPLAY(row), 0, name, sizeof(name));
            YqPrintF(text, format, name, texts_[tMyFav]);
        }
        loadText(21016, caption, sizeof(caption), "Delete Confirmation");
        if (MessageBoxA(m->hwnd, text, caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return 995;
        const int n = m->index < 0 && selected ? selected->count : 1;
        // Each favourite is searched by name again, as every deletion moves the later ones up. The
        // row indices stay valid because m->list does not change.
        for (int i = 0; i < n; ++i) {
            const int at = m->index < 0 ? selectedIndex(selected, i) : m->index;
            const EXPROW* r = rowAt(m->list, at);
            const int f = r && !isHeader(r) ? findFavourite(EXPROW_DISPLAY(r)) : -1;
            if (f >= 0)
                YqList_DeleteList(favourites_, f, 1, FALSE);
        }
        return 0;
    }
    // The paths, each zero-terminated, end with an empty text.
    size_t total = 0;
    for (const char* p = m->text; *p; p += strlen(p) + 1)
        total += strlen(p) + 1;
    // Two spare zero bytes close the list for the shell. Two paths "C:\a" and "C:\b" take 5 bytes
    // each, so total is 10 and 12 are allocated.
    char* from = static_cast<char*>(calloc(total + 2, 1));
    if (!from)
        return E_OUTOFMEMORY;
    memcpy(from, m->text, total);
    SHFILEOPSTRUCTA op{};
    op.hwnd = m->hwnd;
    op.wFunc = FO_DELETE;
    op.pFrom = from;
    op.fFlags = FOF_ALLOWUNDO;
    {
        FocusKeeper keep;
        SHFileOperationA(&op);
    }
    bool gone = false;
    // The files themselves decide and not the shell's result: one path that no longer exists is
    // enough for success, so after a partial delete the caller still has to refresh its rows.
    for (const char* p = from; *p; p += strlen(p) + 1)
        gone = gone || !pathExists(p);
    free(from);
    return gone ? 0 : 995;
}

HRESULT StorageFS::newFolder(EXPMSG* m)
{
    if (!m->list || !m->text)
        return E_POINTER;
    char base[64], path[MAX_PATH], name[MAX_PATH];
    loadText(21017, base, sizeof(base), "New Folder");
    lstrcpynA(name, base, sizeof(name));
    if (!joinPath(path, sizeof(path), m->text, name))
        return 82;
    // Tries "New Folder", then "New Folder (1)", "New Folder (2)" and so on until a name is free,
    // and gives up after 9999 or when the path gets too long.
    for (unsigned n = 1; pathExists(path); ++n) {
        snprintf(name, sizeof(name), "%s (%u)", base, n);
        if (!joinPath(path, sizeof(path), m->text, name) || n > 9999)
            return 82;
    }
    if (!CreateDirectoryA(path, nullptr))
        return 82;
    // Appended without sorting; the name serves as both texts, so the size, type and date columns
    // are empty until the folder is listed again.
    return addRow(m->list, -1, 0x10010, folderIcon_, folderOpenIcon_, name, name, EXPKIND_FSENTRY) ? 0
                                                                                                     : E_OUTOFMEMORY;
}

// Here m->list holds plain path strings, not rows, m->value points to the info record of the
// target and m->text2 is the target folder. 0 is returned when there is nothing to do and also
// after the shell has run, whatever it did, so the result does not prove that anything was copied.
HRESULT StorageFS::copyMove(EXPMSG* m, UINT op)
{
    const EXPROWINFO* dest = reinterpret_cast<const EXPROWINFO*>(m->value);
    HYQLIST sources = m->list;
    if (!dest || (dest->kind != EXPKIND_DRIVE && dest->kind != EXPKIND_FSENTRY) || !sources || !m->text2)
        return 0;
    std::string from;
    for (int i = 0; i < sources->count; ++i) {
        const char* src = reinterpret_cast<const char**>(sources->storage)[i];
        if (!src || !src[0])
            continue;
        // A folder dropped onto itself or a file onto its own folder stays.
        char folder[MAX_PATH];
        lstrcpynA(folder, src, sizeof(folder));
        // A file is compared by the folder it lies in, a folder by its own path. Dropping
        // "C:\A\x.txt" on "C:\A" is skipped, and so is dropping "C:\A" on itself.
        const DWORD attr = GetFileAttributesA(src);
        if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
            char* slash = strrchr(folder, '\\');
            if (slash)
                *slash = 0;
        }
        if (!lstrcmpiA(folder, m->text2) || !lstrcmpiA(src, m->text2))
            continue;
        from.append(src).push_back(0);
    }
    if (from.empty())
        return 0;
    // Each path brought its own zero; this one ends the list.
    from.push_back(0);
    char to[MAX_PATH + 2] = {};
    lstrcpynA(to, m->text2, MAX_PATH);
    SHFILEOPSTRUCTA shop{};
    shop.hwnd = m->hwnd;
    shop.wFunc = op;
    shop.pFrom = from.data();
    shop.pTo = to;
    shop.fFlags = FOF_RENAMEONCOLLISION;
    FocusKeeper keep;
    SHFileOperationA(&shop);
    return 0;
}

// Position of the first favourite with this shown name, ignoring case, or -1; a missing list
// counts as empty.
int StorageFS::findFavourite(LPCSTR name) const
{
    for (int i = 0; favourites_ && i < favourites_->count; ++i)
        if (!lstrcmpiA(favName(reinterpret_cast<EXPFAVORITE**>(favourites_->storage)[i]), name))
            return i;
    return -1;
}

// Builds one block with both strings and their lengths, terminators included: "*C:\A*" and "A"
// give cbFirst 7 and cbSecond 2. The lengths are WORDs, hence the limit. The caller owns the block
// until it passes it to insertFavourite or stores it in the list.
EXPFAVORITE* StorageFS::makeFavourite(LPCSTR first, LPCSTR name)
{
    const size_t a = strlen(first) + 1, b = strlen(name) + 1;
    if (a > 0xFFFF || b > 0xFFFF)
        return nullptr;
    EXPFAVORITE* f = static_cast<EXPFAVORITE*>(calloc(1, offsetof(EXPFAVORITE, texts) + a + b));
    if (!f)
        return nullptr;
    f->cbFirst = (WORD)a;
    f->cbSecond = (WORD)b;
    memcpy(f->texts, first, a);
    memcpy(f->texts + a, name, b);
    return f;
}

// Insertion sort on the pointers themselves. Only a strictly greater name is moved, so equal names
// keep their order.
void StorageFS::sortFavourites()
{
    if (!favourites_)
        return;
    EXPFAVORITE** f = reinterpret_cast<EXPFAVORITE**>(favourites_->storage);
    for (int i = 1; i < favourites_->count; ++i) {
        EXPFAVORITE* x = f[i];
        int j = i - 1;
        while (j >= 0 && CompareStringA(LOCALE_USER_DEFAULT, 0, favName(f[j]), -1, favName(x), -1) == CSTR_GREATER_THAN) {
            f[j + 1] = f[j];
            --j;
        }
        f[j + 1] = x;
    }
}

bool StorageFS::canBeFavourite(const EXPROW* row) const
{
    // A header has kind 0 and is judged by its flags alone. Servers and shares qualify by kind,
    // other rows only with the directory attribute, and My Documents is left out in any case.
    const DWORD kind = rowKind(row);
    return row && (kind == EXPKIND_SERVER || kind == EXPKIND_SHARE ||
                   ((row->flags & FILE_ATTRIBUTE_DIRECTORY) && kind != EXPKIND_MYDOCS));
}

// Inserts a favourite record into the owned list (which frees it).
bool insertFavourite(HYQLIST list, EXPFAVORITE* f)
{
    if (!f)
        return false;
    const LONG size = (LONG)(offsetof(EXPFAVORITE, texts) + f->cbFirst + f->cbSecond);
    const bool ok = SUCCEEDED(YqList_AllocAndInsertItem(list, f, size, list->count, nullptr));
    // The record is freed whether or not the insertion worked, so a caller may not touch it after
    // this call.
    free(f);
    return ok;
}

HRESULT StorageFS::addFavourite(LPCSTR path, LPSTR treePath)
{
    if (!favourites_ && !(favourites_ = newRowList(16, 16)))
        return E_OUTOFMEMORY;
    char clean[MAX_PATH];
    lstrcpynA(clean, path, sizeof(clean));
    // The path may come with display columns behind it; the first tab ends it.
    if (char* tab = strchr(clean, '\t'))
        *tab = 0;
    const size_t n = strlen(clean);
    if (n > 3 && clean[n - 1] == '\\')
        clean[n - 1] = 0;
    char first[MAX_PATH + 4], last[MAX_PATH], name[MAX_PATH + 16];
    snprintf(first, sizeof(first), "*%s*", clean);
    const char* slash = strrchr(clean, '\\');
    // A drive root such as "C:\" has nothing after its backslash, so the whole path becomes the
    // name.
    lstrcpynA(last, slash && slash[1] ? slash + 1 : clean, sizeof(last));
    lstrcpynA(name, last, sizeof(name));
    properCase(name);
    // Each try starts again from last, so the numbers do not pile up: a second "ALPHA" becomes
    // "Alpha (1)" and a third "Alpha (2)".
    for (unsigned k = 1; findFavourite(name) >= 0; ++k) {
        snprintf(name, sizeof(name), "%s (%u)", last, k);
        properCase(name);
    }
    if (!insertFavourite(favourites_, makeFavourite(first, name)))
        return E_OUTOFMEMORY;
    sortFavourites();
    if (treePath)
        snprintf(treePath, 2 * MAX_PATH, "%s\\%s", texts_[tDesktop], kFavNode);
    return 0;
}

HRESULT StorageFS::setFavourites(EXPMSG* m)
{
    // The old list goes before the given one is read, so m->list must be a separate list and not
    // the storage's own.
    if (favourites_)
        YqList_Destroy(favourites_);
    favourites_ = newRowList(16, 16);
    if (!favourites_)
        return E_OUTOFMEMORY;
    HYQLIST given = m->list;
    for (int i = 0; given && i < given->count; ++i) {
        const EXPFAVORITE* f = reinterpret_cast<EXPFAVORITE**>(given->storage)[i];
        if (!f || !f->cbFirst)
            continue;
        char first[MAX_PATH + 4], name[MAX_PATH];
        // cbFirst counts the terminator, as the length given to lstrcpynA does, so the text is
        // copied whole unless the buffer is smaller.
        lstrcpynA(first, f->texts, (int)(f->cbFirst < sizeof(first) ? f->cbFirst : sizeof(first)));
        lstrcpynA(name, f->cbSecond ? f->texts + f->cbFirst : first,
                  (int)(f->cbSecond && f->cbSecond < sizeof(name) ? f->cbSecond : sizeof(name)));
        char path[MAX_PATH];
        favouritePath(first, path, sizeof(path));
        // A UNC path is tested only when it goes deeper than the share: "\\srv\share\dir" is,
        // "\\srv\share" is not and is kept unasked.
        const bool deepUnc = isUncPath(path) && strchr(path + 2, '\\') && strchr(strchr(path + 2, '\\') + 1, '\\');
        if ((isDrivePath(path) || deepUnc) && !pathExists(path)) {
            char format[256], text[600], caption[64];
            loadText(21014, format, sizeof(format),
                     "Shortcut folder '%s' no longer exists.\n\nDo you still want to keep it in 'My Favorites'?");
            loadText(21015, caption, sizeof(caption), "Warning");
            snprintf(text, sizeof(text), format, path);
            if (MessageBoxA(m->hwnd, text, caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
                continue;
        }
        insertFavourite(favourites_, makeFavourite(first, name));
    }
    sortFavourites();
    return 0;
}

// Orders two rows by column: sortKey is the column number counted from 1, negative for descending.
// The kind of a selects the rules, so both rows should come from the same listing. 0 means equal,
// or that rows of this kind are not sorted.
int StorageFS::compare(const EXPROW* a, const EXPROW* b, int sortKey) const
{
    if (!a || !b)
        return 0;
    const int c = sortKey < 0 ? -sortKey : sortKey;
    const int s = sortKey < 0 ? -1 : 1;
    const DWORD kind = rowKind(a);
    const EXPROWINFO none{};
    const EXPROWINFO& ia = a->info ? *a->info : none;
    const EXPROWINFO& ib = b->info ? *b->info : none;
    auto text = [](const EXPROW* r, int n, char* out) { column(EXPROW_DISPLAY(r), n, out, MAX_PATH); };
    auto cmpText = [&](int n) {
        char x[MAX_PATH], y[MAX_PATH];
        text(a, n, x);
        text(b, n, y);
        // CompareStringA returns 1, 2 or 3 for less, equal and greater; taking 2 away gives the
        // usual sign.
        return CompareStringA(LOCALE_USER_DEFAULT, 0, x, -1, y, -1) - 2;
    };
    auto cmp64 = [](ULONGLONG x, ULONGLONG y) { return x < y ? -1 : x > y ? 1 : 0; };
    if (kind < EXPKIND_MYCOMPUTER || kind > EXPKIND_SHARE)
        return 0;
    if (kind == EXPKIND_DRIVE) {
        const int d = (int)ia.drive - (int)ib.drive;
        int r = 0;
        switch (c) {
        case 1: return s * d;
        case 2: r = cmpText(1); break;
        case 3: r = cmp64(ia.size, ib.size); break;
        case 4: r = cmp64(ia.time, ib.time); break;
        default: break;
        }
        // Equal drives fall back to the order of their letters, which is not reversed for a
        // descending sort.
        return r ? s * r : d;
    }
    if (kind >= EXPKIND_ENTIRENET) {
        // Entire Network comes first when ascending and last when descending, whatever its text.
        const bool ea = rowKind(a) == EXPKIND_ENTIRENET, eb = rowKind(b) == EXPKIND_ENTIRENET;
        if (ea != eb)
            return (ea ? -1 : 1) * s;
        return c >= 1 ? s * cmpText(c - 1) : 0;
    }
    // Folders and files stay in separate groups; s turns the groups around too, so a descending
    // sort puts the folders last.
    const bool fa = (a->flags & FILE_ATTRIBUTE_DIRECTORY) != 0, fb = (b->flags & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (fa != fb)
        return (fa ? -1 : 1) * s;
    const int n = cmpText(0);
    int r = 0;
    switch (c) {
    case 1: return s * n;
    case 2: r = cmp64(ia.size, ib.size); break;
    case 3: r = cmpText(2); break;
    case 4: r = cmp64(ia.time, ib.time); break;
    default: return 0;
    }
    // Entries equal in size, type or date are ordered by name, in the same direction as the sort.
    return r ? s * r : s * n;
}

// The single entry point. The host's callback sees each message first, and a non-zero return ends
// the handling with the host's result. Many messages use the fields of EXPMSG for input and output
// alike, so a caller has to set them again before reusing the record.
STDMETHODIMP StorageFS::ProcessMessage(EXPMSG* m)
{
    if (!m)
        return E_POINTER;
    if (callback_) {
        HRESULT result = 0;
        if (callback_(this, m, value_, &result))
            return result;
    }
    // A message about a folder's header (index 0 of its list: the control's
    // background menu of a top folder, an item's data of 0) concerns no row.
    const EXPROW* row = m->list ? rowAt(m->list, m->index) : nullptr;
    if (isHeader(row))
        row = nullptr;
    const DWORD kind = rowKind(row);
    switch (m->code) {
    case EXPMSG_GETOPTIONS: m->value = -1; return 0;
    case EXPMSG_ENUMCHILDREN: return enumChildren(m);
    case EXPMSG_GETPATH:
        if (!m->text2)
            return E_POINTER;
        translatePath(m->list ? kind : EXPKIND_NONE, m->text ? m->text : "", m->text2, MAX_PATH);
        return 0;
    case EXPMSG_GETIMAGELIST:
        if (!m->value)
            return E_POINTER;
        *reinterpret_cast<HIMAGELIST*>(m->value) = images_;
        return 0;
    case EXPMSG_FREEROW:
        // Frees only the info record, not the row. Clearing the pointer makes a second call
        // harmless, and a header is passed over because it has no info field.
        if (EXPROW* r = rowAt(m->list, m->index)) {
            if (!(r->flags & EXPROW_HEADER)) {
                free(r->info);
                r->info = nullptr;
            }
        }
        return 0;
    case EXPMSG_RENAME: return rename(m);
    case EXPMSG_DELETE: return remove(m);
    case EXPMSG_NEWFOLDER: return newFolder(m);
    case EXPMSG_COPY: return copyMove(m, FO_COPY);
    case EXPMSG_MOVE: return copyMove(m, FO_MOVE);
    case EXPMSG_CONTEXTMENU: {
        // m->value is the menu to extend. The new item goes to the top, with a separator only if
        // the menu already had items.
        if (!canBeFavourite(row) || !m->value)
            return EXPERR_NOTIMPL;
        HMENU menu = reinterpret_cast<HMENU>(m->value);
        char text[96];
        loadText(22041, text, sizeof(text), "&Add to 'My Favorites'");
        const bool had = GetMenuItemCount(menu) > 0;
        InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING, 50001, text);
        if (had)
            InsertMenuA(menu, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        return 0;
    }
    case EXPMSG_ADDFAVORITE:
        if (m->value != 1 || !m->text)
            return EXPERR_NOTIMPL;
        return addFavourite(m->text, m->text2);
    case EXPMSG_GETCOLUMNS:
        if (m->index >= 0 && m->index <= 2)
            m->text2 = texts_[tFileCols + m->index];
        return 0;
    case EXPMSG_COMPARE:
        // value carries the sort key in and the result out; text and text2 are row pointers here,
        // not strings.
        m->value = compare(reinterpret_cast<const EXPROW*>(m->text), reinterpret_cast<const EXPROW*>(m->text2),
                           (int)m->value);
        return 0;
    case EXPMSG_GETFAVORITES:
        for (int i = 0; favourites_ && m->list && i < favourites_->count; ++i) {
            const EXPFAVORITE* f = reinterpret_cast<EXPFAVORITE**>(favourites_->storage)[i];
            YqList_AllocAndInsertItem(m->list, f, (LONG)(offsetof(EXPFAVORITE, texts) + f->cbFirst + f->cbSecond),
                                      m->list->count, nullptr);
        }
        return 0;
    case EXPMSG_SETFAVORITES: return setFavourites(m);
    case EXPMSG_GETMYCOMPUTERPATH:
    case EXPMSG_GETNETWORKPATH:
    case EXPMSG_GETENTIRENETWORKPATH:
        if (!m->text2)
            return E_POINTER;
        if (m->code == EXPMSG_GETENTIRENETWORKPATH)
            snprintf(m->text2, MAX_PATH, "%s\\%s\\%s", texts_[tDesktop], gNetworkName, texts_[tEntireNet]);
        else
            snprintf(m->text2, MAX_PATH, "%s\\%s", texts_[tDesktop],
                     m->code == EXPMSG_GETMYCOMPUTERPATH ? gComputerName : gNetworkName);
        return 0;
    case EXPMSG_FINDCOMPUTER:
        if (!m->text || !m->text2)
            return E_POINTER;
        ExpStorage_FindServerLocation(m->text, m->text2, MAX_PATH);
        return 0;
    case EXPMSG_GETDISPLAYPATH: {
        if (!m->text2)
            return E_POINTER;
        char p[MAX_PATH];
        translatePath(m->list ? kind : EXPKIND_NONE, m->text ? m->text : "", p, sizeof(p));
        // Shortens the path for the user: "prov\dom" shows as "dom", the Entire Network row as its
        // bare name, and a server "prov\dom\srv" as "\\srv".
        if (kind == EXPKIND_NETHOOD || kind == EXPKIND_DOMAIN)
            lstrcpynA(m->text2, skipComponents(p, 1), MAX_PATH);
        else if (kind == EXPKIND_ENTIRENET)
            lstrcpynA(m->text2, skipComponents(p, 2), MAX_PATH);
        else if ((kind == EXPKIND_FSENTRY && !isDrivePath(p) && !isUncPath(p)) || kind == EXPKIND_SERVER)
            uncRule(p, m->text2, MAX_PATH);
        else
            lstrcpynA(m->text2, p, MAX_PATH);
        return 0;
    }
    case EXPMSG_CANADDFAVORITE: m->value = canBeFavourite(row) ? 1 : 0; return 0;
    default: return EXPERR_NOTIMPL;
    }
}

}  // namespace
}  // namespace controls
}  // namespace talunk

// Returns null when the storage cannot be made. The object comes with a reference count of 0, so
// the caller must call AddRef before anything that pairs AddRef with Release, or that pair would
// destroy it.
YQEXPORT IExpStorage* YQAPI GetCExpStorageFS(EXPSTORAGECALLBACK callback, LONG_PTR value)
{
    return talunk::controls::StorageFS::create(callback, value);
}
