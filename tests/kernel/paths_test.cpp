/*
 * Checks the path, date, disk and folder functions of talunk.h against literal tables of input and
 * expected result. The plain tests work on strings alone, giving buffers of chosen sizes so that
 * the limit, the returned length and the text left behind on failure are all pinned down. The
 * fixture tests first make real files in a scratch folder named after the process, then compare
 * the functions with what the Windows calls report. The disabled test at the end is one half of an
 * exchange with a script: it writes a report instead of checking values.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include "talunk.h"
#include "test_paths.h"

namespace {

// A fresh scratch folder under the temporary folder, removed afterwards.
class KernelPathsFiles : public ::testing::Test {
protected:
    char dir[MAX_PATH];
    void SetUp() override
    {
        char tmp[MAX_PATH];
        GetTempPathA(sizeof(tmp), tmp);
        snprintf(dir, sizeof(dir), "%stalun_paths_%lu", tmp, GetCurrentProcessId());
        // CreateDirectoryA fails on a folder that exists, so remains under the same process number
        // must go first.
        removeTree(dir);
        ASSERT_TRUE(CreateDirectoryA(dir, nullptr));
    }
    void TearDown() override { removeTree(dir); }
    // Goes depth first, since RemoveDirectoryA takes empty folders only. A path that does not
    // exist gives no search handle, and the final removal then fails without effect, so SetUp can
    // call this blindly.
    static void removeTree(const std::string& path)
    {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                std::string n = fd.cFileName;
                // Following ".." would climb out of the scratch folder and delete its neighbours.
                if (n == "." || n == "..")
                    continue;
                std::string full = path + "\\" + n;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    removeTree(full);
                else
                    DeleteFileA(full.c_str());
            } while (FindNextFileA(h, &fd));
            // The search handle keeps the folder in use, so it is closed before the folder is
            // removed.
            FindClose(h);
        }
        RemoveDirectoryA(path.c_str());
    }
    // Replaces a file of the same name. The handle shares nothing, so it is closed before
    // returning; otherwise the tests could not open the file themselves.
    std::string writeFile(const char* name, const char* text)
    {
        std::string p = std::string(dir) + "\\" + name;
        HANDLE f = CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n;
        WriteFile(f, text, (DWORD)strlen(text), &n, nullptr);
        CloseHandle(f);
        return p;
    }
};

}  // namespace

TEST(KernelPaths, FileNameAndExtensionPointers)
{
    // The name starts after the last backslash or colon. The extension starts at the last dot even
    // when a backslash follows it, so "C:\a.b\file" gives ".b\file", while "name.tmp 1" has none.
    struct Case { const char* path; const char* name; const char* ext; } cases[] = {
        {"C:\\dir\\file.wav", "file.wav", ".wav"},
        {"C:file.wav", "file.wav", ".wav"},
        {"C:\\a.b\\file", "file", ".b\\file"},
        {"name.tmp 1", "name.tmp 1", ""},
        {"noext", "noext", ""},
        {"dir\\", "", ""},
        {"a.b.c", "a.b.c", ".c"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(YqGetFileNamePtr(c.path), c.name) << c.path;
        const char* ext = YqGetFileNameExtensionPtr(c.path);
        EXPECT_STREQ(ext, c.ext) << c.path;
        if (!*c.ext) {
            // Equal text is not enough here: with no extension the pointer must be the path's own
            // terminator, not some other empty string.
            EXPECT_EQ(ext, c.path + strlen(c.path)) << "end of " << c.path;
        }
    }
}

TEST(KernelPaths, ValidateFileNameReplacesEveryForbiddenCharacter)
{
    char a[] = "a?b";
    EXPECT_FALSE(YqValidateFileName(a, TRUE));
    EXPECT_STREQ(a, "a_b");
    char all[] = "\"*/:<>?\\|x";
    // With FALSE the name is only judged and stays as it was, which lets the next call repair the
    // same array. A repaired name still returns FALSE.
    EXPECT_FALSE(YqValidateFileName(all, FALSE));
    EXPECT_STREQ(all, "\"*/:<>?\\|x");
    EXPECT_FALSE(YqValidateFileName(all, TRUE));
    EXPECT_STREQ(all, "_________x");
    char ok[] = "Take 1 (final).wav";
    EXPECT_TRUE(YqValidateFileName(ok, TRUE));
    EXPECT_STREQ(ok, "Take 1 (final).wav");
}

TEST(KernelPaths, AddSlashNeedsRoomForSlashAndTerminator)
{
    char p[16] = "C:\\dir";
    // "C:\dir" has 6 characters, so with the slash and the terminator it needs 8 bytes: 7 is
    // refused and 8 returns the new length 7.
    EXPECT_EQ(YqAddSlashToPathName(p, 7), 0);
    EXPECT_STREQ(p, "C:\\dir");
    EXPECT_EQ(YqAddSlashToPathName(p, 6), 0);
    EXPECT_EQ(YqAddSlashToPathName(p, 8), 7);
    EXPECT_STREQ(p, "C:\\dir\\");
    EXPECT_EQ(YqAddSlashToPathName(p, 8), 7);  // already there
    EXPECT_STREQ(p, "C:\\dir\\");
    char e[4] = "";
    EXPECT_EQ(YqAddSlashToPathName(e, 4), 0);
    EXPECT_STREQ(e, "");
}

TEST(KernelPaths, AddExtensionReplacesUnlessEqual)
{
    // An extension may come with or without its dot. One that is equal apart from case is left as
    // spelled. "song.wave" needs 10 bytes, so a size of 8 keeps 7 characters, "song.wa", and the
    // result is that shorter length.
    struct Case { const char* path; const char* ext; int size; const char* result; } cases[] = {
        {"C:\\a\\song.wav", "mp3", 64, "C:\\a\\song.mp3"},
        {"C:\\a\\song.wav", ".mp3", 64, "C:\\a\\song.mp3"},
        {"C:\\a\\song.WAV", "wav", 64, "C:\\a\\song.WAV"},
        {"C:\\a\\song", "wav", 64, "C:\\a\\song.wav"},
        {"song", "wave", 8, "song.wa"},  // cut to the buffer with its terminator
    };
    for (const Case& c : cases) {
        char buf[64];
        memset(buf, 'x', sizeof(buf));
        strcpy(buf, c.path);
        EXPECT_EQ(YqAddExtensionToPathName(buf, c.size, c.ext), (int)strlen(c.result)) << c.path;
        EXPECT_STREQ(buf, c.result) << c.path;
        // Just the short case has a byte after its size inside buf; it must still hold the filler
        // from memset.
        if (c.size < 64) {
            EXPECT_EQ(buf[c.size], 'x') << "no write past the buffer size";
        }
    }
}

TEST(KernelPaths, PathAndRootParts)
{
    char out[64];
    EXPECT_EQ(YqGetPathNameFromFilePath("C:\\dir\\file.wav", out, sizeof(out)), 7);
    EXPECT_STREQ(out, "C:\\dir\\");
    EXPECT_EQ(YqGetPathNameFromFilePath("file.wav", out, sizeof(out)), 0);
    EXPECT_STREQ(out, "");
    // Too small: the length is still returned, nothing is copied.
    EXPECT_EQ(YqGetPathNameFromFilePath("C:\\dir\\file.wav", out, 7), 7);
    EXPECT_STREQ(out, "");

    // A share counts as a root only when a backslash follows it: "\\srv\share\" is 2 + 3 + 1 + 5 +
    // 1 = 12 characters. Each path without a root must also clear the old text in out.
    struct Case { const char* path; int len; const char* root; } roots[] = {
        {"C:\\dir\\file.wav", 3, "C:\\"},
        {"\\\\srv\\share", 0, ""},
        {"\\\\srv\\share\\x", 12, "\\\\srv\\share\\"},
        {"\\\\srv", 0, ""},
        {"file.wav", 0, ""},
    };
    for (const Case& c : roots) {
        strcpy(out, "garbage");
        EXPECT_EQ(YqGetRootPathFromFilePath(c.path, out, sizeof(out)), c.len) << c.path;
        EXPECT_STREQ(out, c.root) << c.path;
    }
}

TEST(KernelPaths, ModulePathAndQualify)
{
    char out[MAX_PATH], exe[MAX_PATH];
    int n = YqGetModulePath(nullptr, out, sizeof(out));
    GetModuleFileNameA(nullptr, exe, sizeof(exe));
    ASSERT_GT(n, 0);
    // The result is the folder with its last backslash, so its length equals the offset of the
    // file name in the full module path.
    EXPECT_EQ(n, (int)(YqGetFileNamePtr(exe) - exe));
    EXPECT_EQ(strncmp(out, exe, (size_t)n), 0);
    EXPECT_EQ(out[n - 1], '\\');

    char full[MAX_PATH];
    EXPECT_TRUE(YqQualifyPath("C:\\a\\..\\b\\c.wav", full, sizeof(full)));
    EXPECT_STREQ(full, "C:\\b\\c.wav");
    EXPECT_FALSE(YqQualifyPath("C:\\a\\b.wav", full, 4));
    EXPECT_FALSE(YqQualifyPath("C:\\a\\b.wav", full, 0));
}

TEST(KernelPaths, RelativeTailKeepsWholeComponents)
{
    // The tail is returned in the spelling of this second path, as the upper-case row shows, and
    // it begins only where a whole component begins.
    const char* b = "C:\\Old\\Media\\x.wav";
    struct Case { const char* a; const char* tail; } cases[] = {
        {"D:\\New\\Media\\x.wav", "Media\\x.wav"},
        {"d:\\new\\MEDIA\\X.WAV", "Media\\x.wav"},   // ignoring case
        {"D:\\New\\xMedia\\x.wav", "x.wav"},         // "xMedia" is another folder
        {"C:\\Old\\Media\\x.wav", "C:\\Old\\Media\\x.wav"},  // B used up
        {"E:\\y.wav", ""},                           // only ".wav" shared
        {"Media\\x.wav", "Media\\x.wav"},            // all of A is B's tail
        {"x.wav", "x.wav"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(YqGetFileNamePtrRelative(c.a, b), c.tail) << c.a;
}

TEST(KernelPaths, BasePathRelativeAndReplace)
{
    char out[64];
    EXPECT_EQ(YqGetBasePathRelative("D:\\New\\Media\\x.wav", "C:\\Old\\Media\\x.wav", out, sizeof(out)), S_OK);
    EXPECT_STREQ(out, "C:\\Old\\");
    // On failure the buffer holds what fitted: 4 characters and the terminator in 5 bytes.
    EXPECT_EQ(YqGetBasePathRelative("D:\\New\\Media\\x.wav", "C:\\Old\\Media\\x.wav", out, 5), E_FAIL);
    EXPECT_STREQ(out, "C:\\O");

    EXPECT_EQ(YqReplaceBasePathRelative("C:\\Old\\a.wav", "c:\\old\\", "D:\\New\\", out, sizeof(out)), S_OK);
    EXPECT_STREQ(out, "D:\\New\\a.wav");
    EXPECT_EQ(YqReplaceBasePathRelative("C:\\Other\\a.wav", "c:\\old\\", "D:\\New\\", out, sizeof(out)), E_FAIL);
    EXPECT_STREQ(out, "");
    // The new base takes exactly 8 bytes with its terminator, so it is copied and the tail "a.wav"
    // is not.
    EXPECT_EQ(YqReplaceBasePathRelative("C:\\Old\\a.wav", "c:\\old\\", "D:\\New\\", out, 8), E_FAIL);
    EXPECT_STREQ(out, "D:\\New\\");
    // The base has 3 + 255 + 1 = 259 characters, and "a.wav" brings the path to 264. That exceeds
    // MAX_PATH, so it fails although the 512-byte buffer has room.
    std::string longBase = "D:\\" + std::string(255, 'n') + "\\";
    char big[512];
    EXPECT_EQ(YqReplaceBasePathRelative("C:\\Old\\a.wav", "C:\\Old\\", longBase.c_str(), big, sizeof(big)), E_FAIL);
    EXPECT_STREQ(big, "");
}

TEST_F(KernelPathsFiles, ExistenceDatesAndSharing)
{
    std::string f = writeFile("a.txt", "hello");
    EXPECT_TRUE(YqDoesFileExist(f.c_str()));
    EXPECT_FALSE(YqDoesFileExist((std::string(dir) + "\\missing.txt").c_str()));
    // Held open without sharing by someone else: it still exists.
    HANDLE locked = CreateFileA(f.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(YqDoesFileExist(f.c_str()));
    EXPECT_EQ(YqDosGetDateTime(f.c_str()), 0u);  // cannot be opened now
    CloseHandle(locked);

    // 2021-03-04 05:06:08 local time.
    SYSTEMTIME st = {2021, 3, 0, 4, 5, 6, 8, 0};
    FILETIME local, utc;
    SystemTimeToFileTime(&st, &local);
    // File times are kept in UTC while the packed date is expected in local time, so the stamp is
    // converted before it is set.
    LocalFileTimeToFileTime(&local, &utc);
    HANDLE h = CreateFileA(f.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &utc));
    CloseHandle(h);
    DWORD dt = YqDosGetDateTime(f.c_str());
    // The date is the low word and the time the high word. Here the date is 41 * 512 + 3 * 32 + 4
    // = 21092. Seconds are stored halved, so the even 8 survives as 4.
    WORD date = (WORD)(dt & 0xFFFF), time = (WORD)(dt >> 16);
    EXPECT_EQ(date, (WORD)(((2021 - 1980) << 9) | (3 << 5) | 4));
    EXPECT_EQ(time, (WORD)((5 << 11) | (6 << 5) | (8 / 2)));
}

TEST(KernelPaths, CurrentDateTimePacked)
{
    DWORD w[2];
    SYSTEMTIME before;
    GetLocalTime(&before);
    EXPECT_EQ(YqGetDateTime(w), S_OK);
    EXPECT_EQ(w[0] & 0xFFFF, before.wYear);
    EXPECT_EQ(w[0] >> 24, before.wMonth);
    EXPECT_EQ((w[0] >> 16) & 0xFF, before.wDay);
    // The clock runs on between the two calls, so the time fields are checked for their ranges
    // only.
    EXPECT_LE(w[1] & 0xFF, 99u);
    EXPECT_LE(w[1] >> 24, 23u);
    EXPECT_LE((w[1] >> 16) & 0xFF, 59u);
}

TEST_F(KernelPathsFiles, DiskFreeSpaceDividesAndCaps)
{
    std::string f = writeFile("b.txt", "x");
    ULARGE_INTEGER avail, total, totalFree;
    std::string folder = std::string(dir) + "\\";
    ASSERT_TRUE(GetDiskFreeSpaceExA(folder.c_str(), &avail, &total, &totalFree));
    DWORD mb = YqGetDiskFreeSpace(f.c_str(), 1 << 20);
    unsigned long long expect = avail.QuadPart >> 20;
    // Other programs may write to the disk between the two queries, hence the margin of 64 MB.
    EXPECT_NEAR((double)mb, (double)(expect > 0xFFFFFFFFull ? 0xFFFFFFFFull : expect), 64.0);
    DWORD bytes = YqGetDiskFreeSpace(f.c_str(), 0);
    if (avail.QuadPart > 0xFFFFFFFFull) {
        EXPECT_EQ(bytes, 0xFFFFFFFFu);
    }
    // A path without a drive or share has no disk to ask about and gives 0, as does a drive that
    // is not there.
    EXPECT_EQ(YqGetDiskFreeSpace("file.wav", 1), 0u);
    EXPECT_EQ(YqGetDiskFreeSpace("Q:\\nowhere\\x.wav", 1), 0u);
}

TEST_F(KernelPathsFiles, CreateDirectoryMakesEveryMissingFolder)
{
    std::string deep = std::string(dir) + "\\one\\two\\three";
    EXPECT_TRUE(YqCreateDirectory(deep.c_str(), nullptr));
    DWORD a = GetFileAttributesA(deep.c_str());
    EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_TRUE(YqCreateDirectory((deep + "\\").c_str(), nullptr));  // all exist: TRUE again
    // A file in the way: the folder cannot be made.
    std::string file = writeFile("blocker", "x");
    EXPECT_FALSE(YqCreateDirectory((file + "\\sub").c_str(), nullptr));
    // A relative path is refused, not created under the current folder.
    EXPECT_FALSE(YqCreateDirectory("relative\\dir", nullptr));
    EXPECT_FALSE(YqCreateDirectory("Q:\\nowhere\\x", nullptr));
}

// Windows half of paths_files_test.py: reports the last-write time of the
// file the script stamped and the free space of the folder.
TEST(DISABLED_PathsInterop, Report)
{
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    std::string stamped = out + "\\stamp.txt";
    std::string report = out + "\\report.txt";
    FILE* f = fopen(report.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "exists %d\n", YqDoesFileExist(stamped.c_str()) ? 1 : 0);
    fprintf(f, "missing %d\n", YqDoesFileExist((out + "\\none.txt").c_str()) ? 1 : 0);
    fprintf(f, "dos %lu\n", (unsigned long)YqDosGetDateTime(stamped.c_str()));
    fprintf(f, "free_mb %lu\n", (unsigned long)YqGetDiskFreeSpace(stamped.c_str(), 1 << 20));
    fclose(f);
}
