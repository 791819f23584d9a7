// File dialog results, type extensions, output names, the free-space text,
// recent-name lists in the settings store and the Open dialog itself.
#include <gtest/gtest.h>
#include <windows.h>
#include <dlgs.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "dialogdriver.h"
#include "windowcapture.h"
#include "test_paths.h"

using namespace dialogtest;

// The number passed after the buffer is the offset of the first file name: 7 in multi, just after
// the NUL that ends the folder, and 3 in single, just after a backslash. GetPathName returns 2 for
// a folder with a list of names and 1 for one full path; GetFileName joins folder and name and
// returns the length.
TEST(FileDialogResult, MultiAndSingleSelections)
{
    // The written NUL after b.wav and the one the compiler adds form the empty string that ends
    // the list.
    const char multi[] = "C:\\dir\0a.wav\0b.wav\0";
    char dir[MAX_PATH], path[MAX_PATH];
    EXPECT_EQ(YqOpenFile_GetPathName(multi, 7, dir, sizeof(dir)), 2);
    EXPECT_STREQ(dir, "C:\\dir");
    // 6 characters of folder, a separator and 5 of name make 12.
    EXPECT_EQ(YqOpenFile_GetFileName(multi, 7, 0, path, sizeof(path)), 12);
    EXPECT_STREQ(path, "C:\\dir\\a.wav");
    YqOpenFile_GetFileName(multi, 7, 1, path, sizeof(path));
    EXPECT_STREQ(path, "C:\\dir\\b.wav");
    // An index past the last name returns 0 and empties the buffer, so a caller can count upwards
    // until it gets 0.
    EXPECT_EQ(YqOpenFile_GetFileName(multi, 7, 2, path, sizeof(path)), 0);
    EXPECT_STREQ(path, "");

    const char single[] = "C:\\x.wav";
    EXPECT_EQ(YqOpenFile_GetPathName(single, 3, dir, sizeof(dir)), 1);
    EXPECT_STREQ(dir, "C:");
    YqOpenFile_GetFileName(single, 3, 0, path, sizeof(path));
    EXPECT_STREQ(path, "C:\\x.wav");
    EXPECT_EQ(YqOpenFile_GetFileName(single, 3, 1, path, sizeof(path)), 0);

    // A folder at the root already ends with its separator.
    const char root[] = "C:\\\0a.wav\0\0";
    YqOpenFile_GetFileName(root, 4, 0, path, sizeof(path));
    EXPECT_STREQ(path, "C:\\a.wav");
    // Small buffers: the folder is cut to fit.
    EXPECT_EQ(YqOpenFile_GetPathName(multi, 7, dir, 4), 2);
    // Four bytes hold three characters and the NUL. The return value still reports the kind of
    // selection, not the cut.
    EXPECT_STREQ(dir, "C:\\");
    // Returns the length that was written, 4, and not the 12 of the full path.
    EXPECT_EQ(YqOpenFile_GetFileName(multi, 7, 0, path, 5), 4);
    EXPECT_STREQ(path, "C:\\d");
}

TEST(FileDialogResult, ExtensionOfTheSelectedType)
{
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 200, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    // Filled beforehand to show that the function clears the text when nothing is selected.
    char ext[32] = "junk";
    YqOpenFile_GetExtensionFromComboBoxType(ext, combo);
    EXPECT_STREQ(ext, "");  // no selection
    // The extension comes from the first pattern inside the parentheses, so the dot in "Wave 1.0"
    // does not count and the second pattern of the first entry is ignored. A wildcard extension, a
    // missing pattern or one without "*." gives an empty text.
    const struct {
        const char* entry;
        const char* ext;
    } cases[] = {{"Wave (*.wav;*.w64)", ".wav"}, {"Project (*.tln)", ".tln"}, {"All Files (*.*)", ""},
                 {"No pattern", ""}, {"Broken (wav)", ""}, {"Wave 1.0 (*.wav)", ".wav"}};
    for (auto& c : cases) {
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)c.entry);
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        // ext still holds the result of the case before, so the empty result for "All Files" also
        // shows that ".tln" was cleared.
        YqOpenFile_GetExtensionFromComboBoxType(ext, combo);
        EXPECT_STREQ(ext, c.ext) << c.entry;
    }
    DestroyWindow(combo);
}

TEST(FileDialogResult, ChangeOutputName)
{
    const struct {
        const char* name;
        const char* ext;
        const char* result;
    } cases[] = {{"C:\\take.aif", ".wav", "C:\\take.wav"},
                 {"C:\\my.dir\\take", ".wav", "C:\\my.wav"},
                 {"C:\\take.wav", "", "C:\\take"},
                 {"take", ".tln", "take.tln"}};
    for (auto& c : cases) {
        // The name is changed in place, so the buffer needs room for a longer extension: "take"
        // grows from 4 to 8 characters. The return value is the new length.
        char name[MAX_PATH];
        strcpy(name, c.name);
        EXPECT_EQ(YqChangeOutputName(name, c.ext), (int)strlen(c.result));
        EXPECT_STREQ(name, c.result);
    }
    char empty[8] = "";
    // An empty name stays empty; it does not turn into a bare extension.
    EXPECT_EQ(YqChangeOutputName(empty, ".wav"), 0);
    EXPECT_STREQ(empty, "");
}

TEST(FileDialogResult, FreeSpaceText)
{
    char text[64];
    YqFormatDiskFreeSpace("", text);
    // An empty path and a null one both give dashes in place of a number.
    EXPECT_STREQ(text, "-- Megabytes");
    YqFormatDiskFreeSpace(nullptr, text);
    EXPECT_STREQ(text, "-- Megabytes");
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    ULARGE_INTEGER free{};
    ASSERT_TRUE(GetDiskFreeSpaceExA(windows, &free, nullptr, nullptr));
    YqFormatDiskFreeSpace(windows, text);
    std::string t(text);
    ASSERT_GT(t.size(), strlen(" Megabytes"));
    EXPECT_EQ(t.substr(t.size() - 10), " Megabytes");
    // Units of 102400 bytes with one decimal: "1,234.5" for 126,412,800 bytes.
    std::string number = t.substr(0, t.size() - 10);
    std::string digits;
    for (char c : number)
        if (isdigit((unsigned char)c))
            digits += c;
    // Only digits were collected, so the grouping and decimal marks of the locale do not matter,
    // and dividing by 10 puts the one decimal back. 1,264,128,000 free bytes are 12345 units of
    // 102400, which is 1234.5 on both sides.
    const double shown = atof(digits.c_str()) / 10.0;
    const double expected = (double)(free.QuadPart / 102400) / 10.0;
    // Leaves 1 percent and 0.2 of slack, because other programs can change the free space between
    // the two queries.
    EXPECT_NEAR(shown, expected, expected * 0.01 + 0.2) << text;
}

namespace {

const char* const kList = "TalunTest MRU";

// Deletes the list under both the user's and the machine's root. The results are ignored, because
// usually at least one of the keys does not exist.
void removeList(const char* name)
{
    std::string key = std::string("Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics\\") + name;
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
}

// Loads up to max names and takes over their memory. Each name is a locked global block that the
// caller must free, so the text is copied first, then the block is found from its pointer,
// unlocked and freed.
std::vector<std::string> loaded(const char* list, int max = 300)
{
    std::vector<LPSTR> names((size_t)max);
    int n = YqLoadMRUNames(list, names.data(), max);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(names[(size_t)i]);
        HGLOBAL block = GlobalHandle(names[(size_t)i]);
        EXPECT_NE(block, nullptr);
        GlobalUnlock(block);
        GlobalFree(block);
    }
    return out;
}

class RecentNames : public ::testing::Test {
protected:
    // Clears the list before the test as well as after it, so that leftovers of an interrupted run
    // cannot change the order or length a test expects.
    void SetUp() override { removeList(kList); }
    void TearDown() override { removeList(kList); }
};

}  // namespace

TEST_F(RecentNames, NewestFirstAndMovedUp)
{
    // A list that was never written has a length of 15, which the test of the full list relies on.
    EXPECT_EQ(YqGetMRUNum(kList), 15);
    for (const char* n : {"C", "B", "A"})
        EXPECT_EQ(YqAddMRUNames(kList, n), 1);
    EXPECT_EQ(loaded(kList), (std::vector<std::string>{"A", "B", "C"}));
    YqAddMRUNames(kList, "b");  // found without case: moves up, keeps the new spelling
    EXPECT_EQ(loaded(kList), (std::vector<std::string>{"b", "A", "C"}));
    // A smaller array receives the newest names; the stored list keeps all three.
    EXPECT_EQ(loaded(kList, 2), (std::vector<std::string>{"b", "A"}));
    EXPECT_EQ(YqLoadMRUNames(kList, nullptr, 5), 0);
    std::vector<LPSTR> none(1);
    EXPECT_EQ(YqLoadMRUNames(kList, none.data(), 0), 0);
}

TEST_F(RecentNames, FullListDropsTheOldest)
{
    // Fills the list exactly to its default length, so N1 is still there, and the sixteenth name
    // is the first to push one out.
    for (int i = 1; i <= 15; ++i)
        YqAddMRUNames(kList, ("N" + std::to_string(i)).c_str());
    auto names = loaded(kList);
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names.front(), "N15");
    EXPECT_EQ(names.back(), "N1");
    YqAddMRUNames(kList, "New");
    names = loaded(kList);
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names.front(), "New");
    EXPECT_EQ(names.back(), "N2");
}

TEST_F(RecentNames, LengthLimits)
{
    EXPECT_EQ(YqSetMRUNum(kList, 0), S_OK);
    EXPECT_EQ(YqGetMRUNum(kList), 0);
    // Adding reports success even though a list of length 0 keeps nothing.
    EXPECT_EQ(YqAddMRUNames(kList, "kept nowhere"), 1);
    EXPECT_TRUE(loaded(kList).empty());
    EXPECT_EQ(YqSetMRUNum(kList, 3), S_OK);
    for (const char* n : {"1", "2", "3", "4"})
        YqAddMRUNames(kList, n);
    EXPECT_EQ(loaded(kList), (std::vector<std::string>{"4", "3", "2"}));
    // Reading clamps the length to 0..300.
    YqSetMRUNum(kList, 1000);
    // Setting the length accepts 1000; the limit shows when it is read back.
    EXPECT_EQ(YqGetMRUNum(kList), 300);
    // Names longer than 258 characters are cut.
    std::string longName(400, 'x');
    YqAddMRUNames(kList, longName.c_str());
    EXPECT_EQ(loaded(kList).front(), std::string(258, 'x'));
}

TEST_F(RecentNames, DataWithAName)
{
    YqAddMRUNames(kList, "C:\\a.tln");
    YqAddMRUNames(kList, "C:\\b.tln");
    unsigned char data[40];
    // The first byte is 0 and the values pass 255 and wrap (39 * 7 = 273 gives 17), so data that
    // was handled as text would not come back whole.
    for (int i = 0; i < 40; ++i)
        data[i] = (unsigned char)(i * 7);
    // The name is matched without regard to case, as it is when a name is added, so this data
    // belongs to the entry "C:\a.tln".
    EXPECT_EQ(YqSetMRUNamesData(kList, "c:\\A.TLN", data, sizeof(data)), S_OK);
    int size = -1;
    EXPECT_EQ(YqGetMRUNamesDataSize(kList, "C:\\a.tln", &size), S_OK);
    EXPECT_EQ(size, 40);
    EXPECT_EQ(YqGetMRUNamesDataSize(kList, "C:\\b.tln", &size), S_OK);
    // The size was 40 from the call before, so 0 shows that an entry without data sets it.
    EXPECT_EQ(size, 0);
    unsigned char back[64] = {};
    EXPECT_EQ(YqGetMRUNamesData(kList, "C:\\a.tln", back, sizeof(back)), 40);
    EXPECT_EQ(memcmp(back, data, 40), 0);
    // Data that does not fit is refused as a whole and gives 0, the same result as for a missing
    // name; the size call tells how much room is needed.
    EXPECT_EQ(YqGetMRUNamesData(kList, "C:\\a.tln", back, 10), 0);  // does not fit
    EXPECT_EQ(YqGetMRUNamesData(kList, "missing", back, sizeof(back)), 0);
    // Data can only be attached to a name already in the list. An unknown one gives a success code
    // of its own, and asking for its size succeeds with 0.
    EXPECT_EQ(YqSetMRUNamesData(kList, "missing", data, 4), YQ_S_NOTHINGDONE);
    EXPECT_EQ(YqGetMRUNamesDataSize(kList, "missing", &size), S_OK);
    EXPECT_EQ(size, 0);
}

// The Windows half of the interop test: a list whose order and length are
// then read back with Wine's own "reg" tool.
TEST(DISABLED_RecentNamesRegistry, WriteList)
{
    const char* list = "TalunInterop MRU";
    removeList(list);
    ASSERT_EQ(YqSetMRUNum(list, 4), S_OK);
    // With a length of 4, "C:\five" pushes out "C:\one", then "C:\TWO" replaces "C:\two" at the
    // top. The list left behind is TWO, five, four, three; it is not removed, because it is read
    // after this test ends.
    for (const char* n : {"C:\\one", "C:\\two", "C:\\three", "C:\\four", "C:\\five", "C:\\TWO"})
        ASSERT_EQ(YqAddMRUNames(list, n), 1);
    unsigned char data[3] = {0xAB, 0xCD, 0xEF};
    ASSERT_EQ(YqSetMRUNamesData(list, "C:\\five", data, 3), S_OK);
}

TEST(DISABLED_RecentNamesRegistry, ReadRegAdd)
{
    // The list has to be in the store before this test starts, with "D:\first" as the newest. The
    // test removes it at the end.
    auto names = loaded("TalunInterop MRU");
    ASSERT_EQ(names, (std::vector<std::string>{"D:\\first", "D:\\second"}));
    EXPECT_EQ(YqGetMRUNum("TalunInterop MRU"), 2);
    removeList("TalunInterop MRU");
}

TEST(FileOpenDialog, OpensCentredAndCancels)
{
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 100, 50, 900, 700, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    // The dialog opens in the current folder: a folder of its own with one
    // take, so that the screenshot is the same on every run.
    char temp[MAX_PATH], before[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    GetCurrentDirectoryA(MAX_PATH, before);
    const std::string folder = std::string(temp) + "Talun Open Test";
    const std::string take = folder + "\\Harbour take 1.wav";
    CreateDirectoryA(folder.c_str(), nullptr);
    HANDLE h = CreateFileA(take.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    char file[MAX_PATH] = "";
    // Counts from 1 and selects the second pair of the filter, which is why the type box must show
    // the Wave entry.
    int index = 2;
    const char filter[] = "Projects (*.tln)\0*.tln\0Wave (*.wav;*.w64)\0*.wav;*.w64\0All Files (*.*)\0*.*\0";
    RECT box{};
    std::string typeText;
    // YqFileOpenDlg does not return until the dialog closes, so these steps run beside it: they
    // wait for the window, measure and capture it, then cancel it. box and typeText are filled
    // here and checked after the call.
    Driver driver([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, "Open Test Project", 15000);
        if (!d.expect(dlg != nullptr, "open dialog shown"))
            return;
        Sleep(500);
        GetWindowRect(dlg, &box);
        typeText = itemText(dlg, cmb1);
        // Every control but the platform's "Look in" box, which its own
        // label overlaps.
        std::vector<guitest::Control> controls;
        for (const guitest::Control& c : guitest::visibleControls(dlg))
            if (GetDlgCtrlID(c.window) != cmb2)
                controls.push_back(c);
        d.expectEq(guitest::shoot(dlg, "openfile", controls), "", "open dialog as shown");
        // Posted, not sent, so the driver does not wait inside the dialog's own closing.
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    HRESULT hr = YqFileOpenDlg(owner, "Open Test Project", file, sizeof(file), filter, &index, nullptr, 0, 0, FALSE,
                               nullptr, nullptr);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(index, 2);  // unchanged on cancel
    EXPECT_EQ(typeText, "Wave (*.wav;*.w64)");
    RECT o;
    GetWindowRect(owner, &o);
    // Only the horizontal centre is compared, within 2 pixels; the owner spans 100 to 1000, so its
    // centre is 550.
    EXPECT_NEAR((box.left + box.right) / 2, (o.left + o.right) / 2, 2);
    DestroyWindow(owner);
    // Must come before the folder is removed, because Windows does not delete the current folder
    // of a running process. The take goes first, since RemoveDirectory needs an empty folder.
    SetCurrentDirectoryA(before);
    DeleteFileA(take.c_str());
    RemoveDirectoryA(folder.c_str());
}
