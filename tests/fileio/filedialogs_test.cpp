// The library's Open and Save As dialogs as a user sees and drives them:
// the type list, the Open panel's description of the selected file, and
// the Save panel's settings page whose choice the saved file carries.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include "../kernel/dialogdriver.h"
#include "display_check.h"
#include "test_paths.h"
#include "wavfixture.h"
#include "windowcapture.h"
#include <algorithm>
#include <string>
#include <vector>

using namespace dialogtest;

namespace {

// The filterIndex values the dialogs must report for the two types. They follow from the order of
// the filters in the list and change with it.
const LONG kWaveCookie = 0, kAiffCookie = 2;

// A folder of its own with a one-second stereo tone, a zero-byte file and
// a text file; the library's Open and Save dialogs start there.
class MediaFolder {
public:
    // The process id in the name keeps two runs at the same time apart. Tests of one process share
    // the path, so each one relies on the destructor of the one before having removed the folder.
    MediaFolder()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        path_ = std::string(temp) + "Talun Dialog Test " + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(path_.c_str(), nullptr);
        // 44100 frames of 4 bytes (two channels of 16 bits) make exactly one second, which the
        // length shown in the panel is checked against.
        std::vector<unsigned char> pcm = rampBytes(44100 * 4);
        IStream* source = memorySource(pcm);
        const WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
        EXPECT_EQ(writeWav(file("tone.wav").c_str(), f, source, f), S_OK);
        source->Release();
        CloseHandle(CreateFileA(file("empty.wav").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        // The dialogs take their start folder from these stored settings, so they have to be
        // written before a dialog opens. Number 100 is the type entry the Open dialog remembers,
        // counted from 1; setting it to 1 keeps the choice of an earlier test from carrying over.
        HYQMETRIC m = nullptr;
        if (SUCCEEDED(YqMetric_Open(&m, "FileIO", 0x010000D0, nullptr))) {
            YqSetMetricString(m, 101, path_.c_str());
            YqSetMetricString(m, 103, path_.c_str());
            YqSetMetric(m, 100, 1);
            YqMetric_Close(m);
        }
    }
    ~MediaFolder()
    {
        // Only files are deleted here: DeleteFileA fails without harm on "." and ".." and also on
        // subfolders. RemoveDirectoryA needs an empty folder, so a test that makes a subfolder has
        // to remove it itself.
        WIN32_FIND_DATAA d;
        HANDLE f = FindFirstFileA((path_ + "\\*").c_str(), &d);
        if (f != INVALID_HANDLE_VALUE) {
            do
                DeleteFileA(file(d.cFileName).c_str());
            while (FindNextFileA(f, &d));
            FindClose(f);
        }
        RemoveDirectoryA(path_.c_str());
    }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Answers 0 when the settings cannot be opened. The callers expect values of 1 or more, so such a
// failure does not pass for a match.
DWORD metric(LONG number)
{
    HYQMETRIC m = nullptr;
    if (FAILED(YqMetric_Open(&m, "FileIO", 0x010000D0, nullptr)))
        return 0;
    DWORD v = YqGetMetric(m, number);
    YqMetric_Close(m);
    return v;
}

// The shell view's list of the dialog, and an item of it selected as a
// click would select it.
HWND fileList(HWND dialog)
{
    // FindWindowExA looks only at direct children, hence the two steps. The null check matters
    // because a null parent would make the second call search the desktop's windows. The result is
    // null until the shell view exists, so callers poll.
    HWND view = FindWindowExA(dialog, nullptr, "SHELLDLL_DefView", nullptr);
    return view ? FindWindowExA(view, nullptr, "SysListView32", nullptr) : nullptr;
}

// Answers false while the list or the file in it is missing, which lets waitFor repeat it until
// the shell has filled the view. The structures can be passed by pointer because the dialog runs
// in this same process.
bool selectFile(HWND dialog, const char* name)
{
    HWND list = fileList(dialog);
    if (!list)
        return false;
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;
    find.psz = name;
    const int i = (int)SendMessageA(list, LVM_FINDITEMA, (WPARAM)-1, (LPARAM)&find);
    if (i < 0)
        return false;
    // Index -1 addresses all items, and a state of 0 under this mask clears selection and focus.
    // Without this step an item chosen earlier would stay selected beside the new one.
    LVITEMA none = {};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&none);
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)i, (LPARAM)&item);
    return true;
}

// The panel of the dialog (the child dialog holding the id).
HWND panelOf(HWND dialog, int id)
{
    // GetDlgItem sees only direct children, so each child window of the dialog is asked whether it
    // holds the control. The result is null until the panel has been created.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgItem(c, id))
            return c;
    return nullptr;
}

std::vector<std::string> typeEntries(HWND dialog) { return comboItems(dialog, cmb1); }

// The dialog's file name box: a combo box of recent names, or an edit.
int nameBox(HWND dialog) { return GetDlgItem(dialog, cmb13) ? cmb13 : edt1; }

// The name goes through the dialog's own message, addressed by control id, so it works for either
// kind of name box.
void typeName(HWND dialog, const char* name)
{
    SendMessageA(dialog, CDM_SETCONTROLTEXT, nameBox(dialog), (LPARAM)name);
}

}  // namespace

// YqFileOpenDlgEx blocks until the dialog closes, so the driver has to work on it meanwhile. It
// copies texts into the variables declared before it, because the windows are gone once the call
// returns, and the checks on them follow afterwards. Being declared earlier, those variables also
// outlive the driver that refers to them.
TEST(FileOpenDialogEx, PanelDescribesTheSelectedFile)
{
    NEED_DISPLAY();
    FileTypes list;
    MediaFolder media;
    std::string panelType, panelStreams, panelLength, panelFormat, panelAttributes, emptied, selection;
    std::vector<std::string> entries;
    Driver d([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, "Open Media Test", 15000);
        if (!d.expect(dlg != nullptr, "the Open dialog shows"))
            return;
        entries = typeEntries(dlg);
        selection = comboSelection(GetDlgItem(dlg, cmb1));
        HWND panel = nullptr;
        // The predicate also stores the panel it finds. Panel and file list are both waited for,
        // as neither need exist at the moment the dialog's window is found.
        d.expect(waitFor([&] { return (panel = panelOf(dlg, YQOPENDLG_ID_TYPE)) != nullptr && fileList(dlg); }),
                 "the panel and the file list");
        if (!panel)
            return;
        // The selection is retried because the shell fills the list on its own time. The panel's
        // texts follow the selection, so they are waited for as well before they are read.
        d.expect(waitFor([&] { return selectFile(dlg, "tone.wav"); }, 8000), "tone.wav is listed");
        d.expect(waitFor([&] { return itemText(panel, YQOPENDLG_ID_TYPE) != ""; }), "the panel fills");
        panelType = itemText(panel, YQOPENDLG_ID_TYPE);
        panelStreams = itemText(panel, YQOPENDLG_ID_STREAMS);
        panelLength = itemText(panel, YQOPENDLG_ID_LENGTH);
        panelFormat = itemText(panel, YQOPENDLG_ID_FORMAT);
        panelAttributes = itemText(panel, YQOPENDLG_ID_ATTRIBUTES);
        std::vector<guitest::Control> controls;
        for (int id : {YQOPENDLG_ID_RECENT, YQOPENDLG_ID_TYPE, YQOPENDLG_ID_STREAMS, YQOPENDLG_ID_LENGTH,
                       YQOPENDLG_ID_FORMAT, YQOPENDLG_ID_ATTRIBUTES})
            controls.push_back(GetDlgItem(panel, id));
        // The system lays the panel under its own controls across the
        // whole dialog: the panel's controls are judged within the panel.
        d.expectEq(guitest::shoot(dlg, "fileopen_ex"), "", "the Open dialog as shown");
        d.expectEq(guitest::shoot(panel, "fileopen_ex_panel", controls), "", "its panel");
        // A file no filter reads empties the panel.
        selectFile(dlg, "empty.wav");
        // The type text serves as the signal that the panel was updated. Length and format are
        // joined, so one comparison with an empty string covers both.
        d.expect(waitFor([&] { return itemText(panel, YQOPENDLG_ID_TYPE) == ""; }), "the panel empties");
        emptied = itemText(panel, YQOPENDLG_ID_LENGTH) + itemText(panel, YQOPENDLG_ID_FORMAT);
        // The empty file was the last one selected, so the tone is selected again and its name
        // typed before the dialog is confirmed.
        selectFile(dlg, "tone.wav");
        typeName(dlg, "tone.wav");
        // Posted rather than sent, so the driver does not wait inside the handler that closes the
        // dialog.
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    char path[MAX_PATH] = {};
    YQFILE_DLG_PARAMS params = {};
    params.title = "Open Media Test";
    params.streamKinds = YQSTREAM_AUDIO | YQSTREAM_VIDEO;
    params.extension = "wav";
    YQFILETYPEINFO type;
    HRESULT hr = YqFileOpenDlgEx(nullptr, path, &params, &type);
    EXPECT_EQ(d.failures(), "");
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(std::string(path), media.file("tone.wav"));
    // The offset is the index of the file name within the path: the folder's length plus 1 for the
    // backslash.
    EXPECT_EQ(params.fileOffset, media.path().size() + 1);
    EXPECT_EQ(type.filterIndex, kWaveCookie);
    EXPECT_STREQ(type.name, "Microsoft Wave (WAV)");
    YqFreeFileTypeInfo(&type);
    EXPECT_EQ(panelType, "Microsoft Wave (WAV)");
    EXPECT_EQ(panelStreams, "1");
    char time[128] = {};
    _yqposfmt format = {};
    format.type = YQPOSFMT_TIME;
    // 10,000,000 units of 100 ns are the one second of the tone. The expected text comes from the
    // library's own formatter, so the test does not depend on how a time is written; the number in
    // brackets is the count of frames.
    YqNanoTimeToText(time, &format, 10000000, FALSE);
    EXPECT_EQ(panelLength, std::string(time) + " (44100)");
    char text[260] = {};
    YqAudio_GetTagText(WAVE_FORMAT_PCM, text, sizeof(text));
    EXPECT_EQ(panelFormat, text);
    const WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    YqAudio_GetAttribsText(&f, text, sizeof(text));
    EXPECT_EQ(panelAttributes, text);
    EXPECT_EQ(emptied, "");
    // The types sorted by filter string, then the two combined entries;
    // the DirectShow AVI type is left out, so AVI is offered once.
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries[entries.size() - 2], "All Project And Media Files");
    EXPECT_EQ(entries.back(), "All Files (*.*)");
    EXPECT_EQ(selection, "Wave (Microsoft) (*.wav)") << "preselected by the extension";
    // Entries that mention the pattern are counted instead of looking for one name, so a second
    // AVI type under another name would be noticed.
    int avi = 0;
    for (const std::string& e : entries)
        avi += e.find("*.avi") != std::string::npos ? 1 : 0;
    EXPECT_EQ(avi, 1);
    // Neighbours are compared, and i + 2 stops short of the two combined entries, which stand
    // outside the sorting: with 10 entries i runs from 1 to 7. Adding to i instead of subtracting
    // from size() avoids unsigned underflow. The strict comparison rules out duplicates too.
    for (size_t i = 1; i + 2 < entries.size(); ++i)
        EXPECT_LT(lstrcmpA(entries[i - 1].c_str(), entries[i].c_str()), 0) << entries[i];
    EXPECT_NE(std::find(entries.begin(), entries.end(), "MP3 Audio (*.mp3)"), entries.end());
    const size_t wave = std::find(entries.begin(), entries.end(), "Wave (Microsoft) (*.wav)") - entries.begin();
    // The remembered number counts from 1 while the index in the vector counts from 0, hence the +
    // 1.
    EXPECT_EQ(metric(100), (DWORD)(wave + 1)) << "the chosen entry is remembered";
}

// "All Project And Media Files" is preselected with the all-media flag;
// confirming there gives the last sorted type and remembers the count.
TEST(FileOpenDialogEx, AllMediaEntry)
{
    NEED_DISPLAY();
    FileTypes list;
    MediaFolder media;
    std::string selection;
    size_t count = 0;
    Driver d([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, "Open All Media", 15000);
        if (!d.expect(dlg != nullptr, "the Open dialog shows"))
            return;
        selection = comboSelection(GetDlgItem(dlg, cmb1));
        // The count includes the two combined entries at the end, so the number of real types, and
        // the one-based position of the last of them, is count - 2.
        count = typeEntries(dlg).size();
        // No item is selected in the list here: the typed name alone is resolved against the start
        // folder.
        typeName(dlg, "tone.wav");
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    char path[MAX_PATH] = {};
    YQFILE_DLG_PARAMS params = {};
    params.title = "Open All Media";
    params.allMedia = 1;
    YQFILETYPEINFO type;
    HRESULT hr = YqFileOpenDlgEx(nullptr, path, &params, &type);
    EXPECT_EQ(d.failures(), "");
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(selection, "All Project And Media Files");
    ASSERT_GE(count, 3u);
    EXPECT_EQ(metric(100), (DWORD)(count - 2)) << "the type count";
    EXPECT_NE(type.name[0], 0) << "the last sorted type";
    YqFreeFileTypeInfo(&type);
}

// Choosing a folder of "Recent:" while a name is typed moves the dialog
// there and keeps the typed name.
TEST(FileOpenDialogEx, RecentFolderKeepsTheTypedName)
{
    NEED_DISPLAY();
    FileTypes list;
    MediaFolder media;
    const std::string other = media.file("Other takes");
    ASSERT_TRUE(CreateDirectoryA(other.c_str(), nullptr));
    // The folder has to be among the recent names before the dialog opens, since the test then
    // looks for it in the panel's list.
    YqAddMRUNames(YQMRU_FOLDERS, other.c_str());
    std::string folderAfter, nameAfter;
    Driver d([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, "Open Recent", 15000);
        if (!d.expect(dlg != nullptr, "the Open dialog shows"))
            return;
        HWND panel = nullptr;
        d.expect(waitFor([&] { return (panel = panelOf(dlg, YQOPENDLG_ID_RECENT)) != nullptr; }), "the panel");
        if (!panel)
            return;
        HWND recent = GetDlgItem(panel, YQOPENDLG_ID_RECENT);
        // Starting at -1 searches the whole list, and the exact form requires the full path to
        // match, so a longer path with the same beginning is not taken for it.
        const LRESULT i = SendMessageA(recent, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)other.c_str());
        if (!d.expect(i != CB_ERR, "the folder is listed"))
            return;
        // The name is typed before the folder is chosen, so that the move finds a half-finished
        // name in the box that has to survive it.
        typeName(dlg, "half typed");
        // CB_SETCURSEL changes the selection without notifying anyone, so the CBN_SELCHANGE a real
        // choice would cause is sent by hand, to the panel as the combo box's parent.
        SendMessageA(recent, CB_SETCURSEL, i, 0);
        SendMessageA(panel, WM_COMMAND, MAKEWPARAM(YQOPENDLG_ID_RECENT, CBN_SELCHANGE), (LPARAM)recent);
        auto folder = [&] {
            char f[MAX_PATH] = {};
            SendMessageA(dlg, CDM_GETFOLDERPATH, sizeof(f), (LPARAM)f);
            return std::string(f);
        };
        // The folder change and the return of the typed name are two separate waits, because the
        // name may come back later than the move. Both values are then copied out before Cancel
        // closes the dialog.
        d.expect(waitFor([&] { return folder() == other; }, 8000), "the dialog moves to the folder");
        d.expect(waitFor([&] { return itemText(dlg, nameBox(dlg)) == "half typed"; }), "the typed name is back");
        folderAfter = folder();
        nameAfter = itemText(dlg, nameBox(dlg));
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    char path[MAX_PATH] = {};
    YQFILE_DLG_PARAMS params = {};
    params.title = "Open Recent";
    // The caller may pass null for the type record when it does not want one; cancelling still
    // answers S_FALSE.
    EXPECT_EQ(YqFileOpenDlgEx(nullptr, path, &params, nullptr), S_FALSE);
    EXPECT_EQ(d.failures(), "");
    EXPECT_EQ(folderAfter, other);
    EXPECT_EQ(nameAfter, "half typed");
    // The fixture's cleanup deletes only files, so the subfolder is removed here, before the
    // fixture tries to remove its own folder.
    RemoveDirectoryA(other.c_str());
}

// Cancelling leaves the type record zeroed and answers S_FALSE.
TEST(FileOpenDialogEx, Cancel)
{
    NEED_DISPLAY();
    FileTypes list;
    MediaFolder media;
    Driver d([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, "Open Cancel", 15000);
        if (d.expect(dlg != nullptr, "the Open dialog shows"))
            PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    char path[MAX_PATH] = {};
    YQFILE_DLG_PARAMS params = {};
    params.title = "Open Cancel";
    YQFILETYPEINFO type;
    // The record is filled with a non-zero pattern first, so the zeros checked below can only come
    // from the call. An untouched filterIndex would read 0x5A5A5A5A.
    memset(&type, 0x5A, sizeof(type));
    EXPECT_EQ(YqFileOpenDlgEx(nullptr, path, &params, &type), S_FALSE);
    EXPECT_EQ(d.failures(), "");
    EXPECT_EQ(type.filterIndex, 0);
    EXPECT_EQ(type.name[0], 0);
}

// The Windows half of interop/savedialog_test.py: the Save dialog, driven
// to the AIFF type and its 24-bit sample size, writes the chosen file.
TEST(DISABLED_FileSaveDialogEx, SettingsPageChoosesTheWrittenFormat)
{
    // Googletest skips tests with the DISABLED_ prefix unless told to run them, so this one runs
    // on request. The file goes to the interop folder and not to a MediaFolder, whose destructor
    // would delete it before the other half could read it.
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FileTypes list;
    HYQMETRIC m = nullptr;
    ASSERT_EQ(YqMetric_Open(&m, "FileIO", 0x010000D0, nullptr), S_OK);
    // Setting 103 makes the Save dialog start in the output folder, so it must be stored before
    // the dialog opens. The bare name typed later then ends up there.
    YqSetMetricString(m, 103, out.c_str());
    YqSetMetric(m, 102, 1);
    YqMetric_Close(m);
    std::string nameAfterType, sizes;
    bool streamsListed = false;
    Driver d([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, "Render Test", 15000);
        if (!d.expect(dlg != nullptr, "the Save dialog shows"))
            return;
        HWND panel = nullptr;
        d.expect(waitFor([&] { return (panel = panelOf(dlg, YQSAVEDLG_ID_STREAMS)) != nullptr; }), "the panel");
        if (!panel)
            return;
        // The panel's stream list must hold exactly the one stream passed in, under the name set
        // in src.
        streamsListed = comboItems(panel, YQSAVEDLG_ID_STREAMS) == std::vector<std::string>{"Stereo mix"};
        // WAV first, with a name of its extension; then AIFF.
        HWND types = GetDlgItem(dlg, cmb1);
        auto chooseType = [&](const char* prefix) {
            // CB_FINDSTRING matches by prefix, so the test need not know the patterns that follow
            // in an entry. If nothing matches, the failure is recorded and the driver goes on.
            const LRESULT i = SendMessageA(types, CB_FINDSTRING, (WPARAM)-1, (LPARAM)prefix);
            d.expect(i != CB_ERR, std::string(prefix) + " is offered");
            // As a click in the list: the selection changes, then ends.
            SendMessageA(types, CB_SETCURSEL, i, 0);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), (LPARAM)types);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), (LPARAM)types);
        };
        chooseType("Wave");
        typeName(dlg, "mix.wav");
        d.expectEq(guitest::shoot(dlg, "filesave_ex_wav"), "", "the Save dialog on the WAV type");
        chooseType("AIFF");
        // The typed name had the WAV extension, and choosing AIFF must replace only that part:
        // mix.wav becomes mix.aif.
        d.expect(waitFor([&] { return itemText(dlg, nameBox(dlg)) == "mix.aif"; }), "the extension follows the type");
        nameAfterType = itemText(dlg, nameBox(dlg));
        // The AIFF settings page in the panel: its sample sizes.
        HWND size = nullptr;
        // "#32770" is the window class of Windows dialogs. The settings page is a dialog nested in
        // the panel, and it is waited for because it appears only after the type has changed.
        d.expect(waitFor([&] { return (size = FindWindowExA(panel, nullptr, "#32770", nullptr)) != nullptr; }),
                 "the settings page shows");
        HWND attributes = size ? GetDlgItem(size, 1006) : nullptr;
        // The offered sizes are gathered into one string that is printed when a check on the
        // resulting format fails.
        for (const std::string& s : comboItems(size, 1006))
            sizes += s + ";";
        // Pressing Enter with a list of the panel dropped keeps the dialog.
        HWND streamList = GetDlgItem(panel, YQSAVEDLG_ID_STREAMS);
        // WM_NEXTDLGCTL with TRUE takes a window handle and lets the dialog move the focus itself.
        // SetFocus would not do from here, as it works only on windows of the calling thread.
        SendMessageA(dlg, WM_NEXTDLGCTL, (WPARAM)streamList, TRUE);
        SendMessageA(streamList, CB_SHOWDROPDOWN, TRUE, 0);
        // Sent, not posted as in the final confirmation, so the handler has finished before the
        // next line looks at the dialog and the list.
        SendMessageA(dlg, WM_COMMAND, IDOK, 0);
        d.expect(IsWindow(dlg) && !SendMessageA(streamList, CB_GETDROPPEDSTATE, 0, 0),
                 "Enter closes the dropped list, not the dialog");
        // The entry is searched for by its text, so the order of the sizes does not matter. CB_ERR
        // stays in place when no entry contains "24 bit", and the check below reports it.
        LRESULT bits24 = CB_ERR;
        const std::vector<std::string> offered = comboItems(size, 1006);
        for (size_t i = 0; i < offered.size(); ++i)
            if (offered[i].find("24 bit") != std::string::npos)
                bits24 = (LRESULT)i;
        d.expect(bits24 != CB_ERR, "a 24-bit size is offered");
        SendMessageA(attributes, CB_SETCURSEL, bits24, 0);
        // The notification goes to the settings page, the parent of this combo box. Without it the
        // page would not learn of the selection set above.
        SendMessageA(size, WM_COMMAND, MAKEWPARAM(1006, CBN_SELCHANGE), (LPARAM)attributes);
        d.expectEq(guitest::shoot(dlg, "filesave_ex_aiff"), "", "the Save dialog with the AIFF page");
        d.expectEq(guitest::shoot(panel, "filesave_ex_aiff_panel",
                                  {GetDlgItem(panel, YQSAVEDLG_ID_RECENT), GetDlgItem(panel, YQSAVEDLG_ID_STREAMS),
                                   attributes}),
                   "", "its panel");
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    char path[MAX_PATH] = {};
    YQFILE_DLG_PARAMS params = {};
    params.title = "Render Test";
    params.streamKinds = YQSTREAM_AUDIO;
    const WAVEFORMATEX source = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    YQSTREAMINFO src = {}, dest = {};
    // Only the kind of dest is set here. The dialog fills in its format from the settings page,
    // and YqFreeStreamInfo releases it at the end.
    src.kind = dest.kind = YQSTREAM_AUDIO;
    strcpy(src.name, "Stereo mix");
    src.format = &const_cast<WAVEFORMATEX&>(source);
    YQFILEINFO info;
    HRESULT hr = YqFileSaveDlgEx(nullptr, path, &params, &info, &dest, &src, 1);
    EXPECT_EQ(d.failures(), "");
    ASSERT_EQ(hr, S_OK);
    EXPECT_TRUE(streamsListed);
    EXPECT_EQ(nameAfterType, "mix.aif");
    EXPECT_EQ(std::string(path), out + "\\mix.aif");
    EXPECT_EQ(info.type.filterIndex, kAiffCookie);
    EXPECT_EQ(info.streamCount, 1);
    // This has to be an ASSERT, since the next line dereferences the format.
    ASSERT_NE(dest.format, nullptr) << sizes;
    EXPECT_EQ(((WAVEFORMATEX*)dest.format)->wBitsPerSample, 24) << sizes;
    // The file the choices describe.
    std::vector<unsigned char> pcm = rampBytes(4 * 22050);
    IStream* stream = memorySource(pcm);
    YQCREATEINFO ci = {};
    // The dialog's result is handed on unchanged: the type selects the file format, and streams
    // holds the chosen 24-bit format, while sourceFormats describes the 16-bit samples in memory.
    // Saving therefore has to convert between the two.
    ci.type = info.type;
    YQSTREAMINFO* streams[1] = {&dest};
    void* formats[1] = {(void*)&source};
    IStream* sources[1] = {stream};
    ci.streamCount = 1;
    ci.sources = sources;
    ci.sourceFormats = formats;
    ci.streams = streams;
    HYQFILE file = nullptr;
    ASSERT_EQ(YqCreateFile(&file, path, &ci), S_OK);
    EXPECT_EQ(YqSaveData(file, nullptr, nullptr), S_OK);
    EXPECT_EQ(YqCloseFile(file), S_OK);
    stream->Release();
    // ci.type was copied from info and streams points to dest, so both are released only after the
    // file has been saved and closed.
    YqFreeFileInfo(&info);
    YqFreeStreamInfo(&dest);
}
