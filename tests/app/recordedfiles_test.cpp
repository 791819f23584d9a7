// The Recorded Files dialog as a user sees it after a recording session:
// the takes just recorded, renamed in place or marked for deletion; what
// Done keeps, what Cancel leaves as it was, and a name that is taken.
#include <windows.h>
#include <gtest/gtest.h>
#include <commctrl.h>
#include "recordfixture.h"
#include "../kernel/dialogdriver.h"
#include "../../app/playback/recordedfiles.h"
#include "talun/prefs.h"
#include "windowcapture.h"
#include "recordingreach.h"

namespace {

const WAVEFORMATEX kStereo16 = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);

std::vector<std::string> listItems(HWND dlg)
{
    std::vector<std::string> out;
    HWND lv = GetDlgItem(dlg, IDC_RECFILES_LIST);
    const int n = (int)SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        char text[MAX_PATH] = {};
        LVITEMA item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(lv, LVM_GETITEMTEXTA, i, (LPARAM)&item);
        out.push_back(text);
    }
    return out;
}

void selectOnly(HWND dlg, int row)
{
    HWND lv = GetDlgItem(dlg, IDC_RECFILES_LIST);
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = 0;
    SendMessageA(lv, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&item);
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(lv, LVM_SETITEMSTATE, row, (LPARAM)&item);
}

// Types a new name into the label editor that Rename opened and commits it with Enter.
bool renameTo(dialogtest::Driver& d, HWND dlg, const char* name)
{
    HWND lv = GetDlgItem(dlg, IDC_RECFILES_LIST);
    dialogtest::pressButton(dlg, IDC_RECFILES_RENAME);
    HWND edit = nullptr;
    if (!dialogtest::waitFor([&] { return (edit = (HWND)SendMessageA(lv, LVM_GETEDITCONTROL, 0, 0)) != nullptr; })) {
        d.fail("Rename opened no label editor");
        return false;
    }
    SendMessageA(edit, WM_SETTEXT, 0, (LPARAM)name);
    PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(edit, WM_KEYUP, VK_RETURN, 0);
    return dialogtest::waitFor([&] { return SendMessageA(lv, LVM_GETEDITCONTROL, 0, 0) == 0; });
}

class RecordedFiles : public RecordDocument {
protected:
    void SetUp() override
    {
        RecordDocument::SetUp();
        appdoubles::setPref(YQPREF_POSTRECORDDIALOG, (LONG)1);
        second = addArmedTrack("Gtr", 0);
        code(17, 0, &kStereo16);
        ASSERT_EQ(S_OK, RecordTrack_OpenAll(doc, 0, -1, 0));
        voxPath = RecordTrack_GetFilePath(track);
        gtrPath = RecordTrack_GetFilePath(second);
        deliver(0, kStereo16, rampFrames(20000), 441, 0);
        code(1, 0, &kStereo16);
    }
    YQTRACK* second = nullptr;
    std::string voxPath, gtrPath;
};

}  // namespace

// The dialog lists both takes under the record folder, the first selected;
// the first is renamed (".wav" added), the second deleted; Done keeps that.
TEST_F(RecordedFiles, RenameAndDeleteThenDone)
{
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, "Recorded Files");
        if (!d.expect(dlg != nullptr, "the dialog opens after the session"))
            return;
        // The folder's static shortens a long path with an ellipsis: its
        // text is not expected to fit whole.
        std::vector<guitest::Control> controls = guitest::visibleControls(dlg);
        for (guitest::Control& c : controls)
            if (GetDlgCtrlID(c.window) == IDC_RECFILES_FOLDER)
                c.fit = guitest::Fit::none;
        d.expectEq(guitest::shoot(dlg, "recordedfiles", controls), "", "the dialog as shown");
        d.expectEq(dialogtest::itemText(dlg, IDC_RECFILES_FOLDER), folder, "the record folder");
        const auto items = listItems(dlg);
        d.expect(items == std::vector<std::string>({"Vox Recording 1.wav", "Gtr Recording 1.wav"}),
                 "both takes listed");
        HWND lv = GetDlgItem(dlg, IDC_RECFILES_LIST);
        d.expect((SendMessageA(lv, LVM_GETITEMSTATE, 0, LVIS_SELECTED) & LVIS_SELECTED) != 0, "the first selected");
        d.expect(IsDlgButtonChecked(dlg, IDC_RECFILES_SHOWAFTER) == BST_CHECKED, "the setting is shown");
        if (renameTo(d, dlg, "Lead vocal"))
            d.expect(listItems(dlg)[0] == "Lead vocal.wav", "the new name with .wav: " + listItems(dlg)[0]);
        selectOnly(dlg, 1);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_RECFILES_DELETE, BN_CLICKED), 0);
        d.expect(listItems(dlg) == std::vector<std::string>({"Lead vocal.wav"}), "the deleted take left the list");
        d.expectEq(guitest::shoot(dlg, "recordedfiles_renamed", {IDC_RECFILES_LIST, IDOK}), "", "after the edits");
        dialogtest::pressButton(dlg, IDOK);
    });
    ASSERT_EQ(S_OK, RecordTrack_CloseAll(doc, FALSE, 0));
    EXPECT_EQ("", driver.failures());
    const std::string renamed = folder + "\\Lead vocal.wav";
    EXPECT_TRUE(exists(renamed));
    EXPECT_TRUE(exists(folder + "\\Lead vocal.yqk"));
    EXPECT_FALSE(exists(voxPath));
    EXPECT_EQ(1, peaksValid(renamed));
    EXPECT_EQ(20000 * 4u, takeData(renamed).size());
    EXPECT_FALSE(exists(gtrPath)) << "the deleted take is gone";
    EXPECT_FALSE(exists(peakPath(gtrPath)));
    ASSERT_EQ(1, poolCount());
    EXPECT_STREQ(renamed.c_str(), poolAt(0)->szFilePath);
    EXPECT_EQ(1, track->hEvents->count);
    EXPECT_EQ(0, second->hEvents->count) << "the event made for the deleted take went with it";
}

// Cancel keeps every take under its recorded name; Delete All empties the
// list and leaves nothing to delete or rename.
TEST_F(RecordedFiles, CancelKeepsTheTakes)
{
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, "Recorded Files");
        if (!d.expect(dlg != nullptr, "the dialog opens"))
            return;
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_RECFILES_DELETEALL, BN_CLICKED), 0);
        d.expect(listItems(dlg).empty(), "Delete All empties the list");
        for (int id : {IDC_RECFILES_DELETE, IDC_RECFILES_DELETEALL, IDC_RECFILES_RENAME})
            d.expect(!IsWindowEnabled(GetDlgItem(dlg, id)), "disabled with an empty list: " + std::to_string(id));
        d.expectEq(guitest::shoot(dlg, "recordedfiles_empty", {IDC_RECFILES_LIST, IDCANCEL}), "", "emptied");
        dialogtest::pressButton(dlg, IDCANCEL);
    });
    ASSERT_EQ(S_OK, RecordTrack_CloseAll(doc, FALSE, 0));
    EXPECT_EQ("", driver.failures());
    EXPECT_TRUE(exists(voxPath));
    EXPECT_TRUE(exists(gtrPath));
    EXPECT_EQ(2, poolCount());
}

// A name that a file in the record folder has is refused with the error
// box; the take keeps its name.  The check box writes the setting.
TEST_F(RecordedFiles, ATakenNameIsRefused)
{
    const std::string taken = folder + "\\Taken.wav";
    FILE* f = fopen(taken.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fputs("not a take", f);
    fclose(f);
    g_Prefs.ShowPostRecordDialog = TRUE;
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, "Recorded Files");
        if (!d.expect(dlg != nullptr, "the dialog opens"))
            return;
        if (renameTo(d, dlg, "Taken"))
            d.expect(listItems(dlg)[0] == "Vox Recording 1.wav", "the old name stays: " + listItems(dlg)[0]);
        SendMessageA(GetDlgItem(dlg, IDC_RECFILES_SHOWAFTER), BM_CLICK, 0, 0);
        dialogtest::pressButton(dlg, IDOK);
    });
    ASSERT_EQ(S_OK, RecordTrack_CloseAll(doc, FALSE, 0));
    EXPECT_EQ("", driver.failures());
    ASSERT_EQ(1u, appdoubles::shell().errorBoxes.size());
    EXPECT_EQ(23, appdoubles::shell().errorBoxes[0].context);
    EXPECT_EQ(YQ_E_NAMEEXISTS, appdoubles::shell().errorBoxes[0].hr);
    EXPECT_EQ("Taken.wav", appdoubles::shell().errorBoxes[0].detail);
    EXPECT_TRUE(exists(voxPath));
    const std::vector<BYTE> kept = readFile(taken);
    EXPECT_EQ(std::string("not a take"), std::string(kept.begin(), kept.end()));
    EXPECT_FALSE(g_Prefs.ShowPostRecordDialog) << "the check box was cleared";
}

// A stop that the transport announced with its notice flag (a chase or an
// external stop) closes the takes without asking: no dialog, both kept.
TEST_F(RecordedFiles, NoDialogWithTheNoticeFlag)
{
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        d.expect(dialogtest::waitForDialog(thread, "Recorded Files", 1500) == nullptr, "no dialog opens");
    });
    ASSERT_EQ(S_OK, RecordTrack_CloseAll(doc, FALSE, 1));
    EXPECT_EQ("", driver.failures());
    EXPECT_TRUE(exists(voxPath));
    EXPECT_TRUE(exists(gtrPath));
}
