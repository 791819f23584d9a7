// The explorer control as a user drives it on a scratch tree under drive C:
// of the Wine prefix: a typed path with patterns, new folders, renames that
// stay inside the shown folder, deletes, the state record, the region list
// the host fills, and a region drag carrying its range.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <ctype.h>
#include <functional>
#include <string>
#include <vector>
#include "controlhost.h"
#include "fakenet.h"
#include "scratchtree.h"
#include "talunk.h"
#include "windowcapture.h"

namespace {

// Drives a real explorer control inside a small host window, on a scratch folder that is rebuilt
// for each fixture test. The Host helper creates the control, plays the user by sending commands
// and pumping messages, and records the notifications that come back. Panes are read only after
// the pump, because part of the control's work runs from the message queue. Storage objects are
// reference counted, and several tests end by checking that the count returns to where it began.
// Later tests replace the file-system storage with a minimal one, or talk to the storage without
// any window.
const char kTree[] = "C:\\ex";

using scratchtree::exists;
using scratchtree::makeFile;
using scratchtree::removeTree;

// The windows of these tests belong to the test's own thread, so their posted messages are handled
// only while it pumps.
void pump(int ms = 0) { controltest::Host::pump(ms); }

// Lists the files whose lower-case name matches one of the typed patterns,
// every file when there are none.
BOOL YQAPI patternFilter(HYQLIST patterns, LONG_PTR, BOOL, LPCSTR name)
{
    // Only the name is lowered here; the patterns are compared as they arrive. "b.WAV" becomes
    // "b.wav" and then matches "*.wav".
    std::string lower = name;
    for (char& c : lower)
        c = (char)tolower((unsigned char)c);
    // The list stores pointers to strings, so its storage is read as an array of LPCSTR.
    const LPCSTR* begin = patterns ? reinterpret_cast<LPCSTR*>(patterns->storage) : nullptr;
    const LPCSTR* end = begin ? begin + patterns->count : nullptr;
    // A null list leaves both pointers null and an empty list leaves them equal, so both cases let
    // the file through.
    return begin == end || std::any_of(begin, end, [&](LPCSTR p) { return YqIsMatchWildCard(p, lower.c_str()); });
}

// The host window: it keeps the notifications and answers them through
// `answer` (0 when unset).
class Host {
public:
    Host()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "TalunExplorerTestHost";
        // Later Host objects register the same name again. That call then fails because the class
        // exists, and the window is simply created from the existing class.
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, "Explorer", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20, 760,
                                 520, nullptr, nullptr, wc.hInstance, nullptr);
        // Stored only after the window exists, so proc has to cope with a null pointer for the
        // messages sent during creation.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        pump(30);
    }
    ~Host()
    {
        // The explorer has to go first: it gives up its storage reference while being destroyed,
        // and only then can the release below bring the count to 0.
        if (explorer)
            DestroyWindow(explorer);
        if (storage) {
            EXPECT_EQ(storage->Release(), 0u) << "the explorer released its reference";
        }
        // Detached before the window is destroyed, so that proc no longer reaches into this object
        // during its destruction.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
        pump();
    }
    // A full explorer on the file-system storage (the given record's, or a
    // new one), opened at once.
    HWND create(EXPLORERSTATE* given = nullptr)
    {
        storage = given && given->storage ? given->storage : GetCExpStorageFS(nullptr, 0);
        // This is the Host's own reference, given back in the destructor. The storage starts
        // without one counted for the caller, so even a new one needs it.
        storage->AddRef();
        EXPLORERSTATE s{};
        if (given)
            s = *given;
        if (!given) {
            s.flags = EXPSF_TREE | EXPSF_REGIONS | EXPSF_SUMMARY;
            s.treeWidth = 200;
            s.regionSplit = 300;
        }
        // Storage, filter and pattern list are set here whatever the given record holds; only its
        // other fields reach the control unchanged.
        s.storage = storage;
        s.filter = patternFilter;
        // The list starts empty, so patternFilter lets all files through until a pattern is typed.
        // Its items are pointer sized, as the filter expects.
        YqList_CreateExZ(&s.patterns, sizeof(void*), 4, 4, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
        RECT c;
        GetClientRect(window, &c);
        // The record travels as the creation parameter. EXPS_SYNC makes the start path open within
        // this call, and the child id 0x432 is what proc later recognises notifications by.
        explorer = CreateWindowExA(0, YQKRN_EXPLORER_CLASS, "", WS_CHILD | WS_VISIBLE | EXPS_FULL | EXPS_SYNC, 0, 0,
                                   c.right, c.bottom, window, (HMENU)0x432, GetModuleHandleA(nullptr), &s);
        pump(50);
        return explorer;
    }
    HWND pane(int id) const { return GetDlgItem(explorer, id); }
    // Types a path into the combo's edit field and presses Enter there.
    void type(const char* text)
    {
        HWND combo = pane(EXPPANE_COMBO);
        // The combo is an extended one, so its edit field has to be asked for by message.
        HWND edit = reinterpret_cast<HWND>(SendMessageA(combo, CBEM_GETEDITCONTROL, 0, 0));
        SetFocus(edit);
        SetWindowTextA(edit, text);
        // IDOK sent to the explorer stands for the Enter key. The focus was moved into the edit
        // field first, so that the command applies to the typed path.
        SendMessageA(explorer, WM_COMMAND, IDOK, 0);
        pump(50);
    }
    std::string comboText() const
    {
        HWND edit = reinterpret_cast<HWND>(SendMessageA(pane(EXPPANE_COMBO), CBEM_GETEDITCONTROL, 0, 0));
        char text[MAX_PATH] = "";
        GetWindowTextA(edit, text, sizeof(text));
        return text;
    }
    std::vector<std::string> listed() const
    {
        std::vector<std::string> out;
        HWND list = pane(EXPPANE_LIST);
        const int n = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
        for (int i = 0; i < n; ++i) {
            // Cleared for each row, so a failed read shows up as an empty name and not as the
            // previous one.
            char t[MAX_PATH] = "";
            ListView_GetItemText(list, i, 0, t, sizeof(t));
            out.push_back(t);
        }
        return out;
    }
    // Finds a row by its shown text, or by that text with ".wav" added, so "a.wav" is found
    // whether the row reads "a.wav" or "a". The first match wins, and -1 means there is none.
    int rowOf(const std::string& text) const
    {
        const std::vector<std::string> all = listed();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == text || all[i] + ".wav" == text)
                return (int)i;
        return -1;
    }
    void selectOnly(int row)
    {
        HWND list = pane(EXPPANE_LIST);
        // Index -1 addresses all the rows at once. Clearing them first leaves exactly one selected
        // row, which the delete and region tests depend on.
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        pump();
    }
    // Edits a row's label as the user does: F2, the text, Enter.
    void rename(int row, const char* text)
    {
        HWND list = pane(EXPPANE_LIST);
        // A list view needs the keyboard focus before a label edit can begin.
        SetFocus(list);
        HWND edit = ListView_EditLabel(list, row);
        // A failed assertion leaves only this helper. The calling test goes on and notices the
        // missing rename in its own checks.
        ASSERT_NE(edit, nullptr);
        SetWindowTextA(edit, text);
        // The Return key sent to the edit field ends the edit and commits the text, so the
        // explorer then decides whether to accept it.
        SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
        pump(30);
    }

    HWND window = nullptr, explorer = nullptr;
    IExpStorage* storage = nullptr;
    // Notification codes in the order they arrived, so the last entry is the latest event.
    std::vector<UINT> codes;
    // Lets a test answer notifications; what it returns becomes the result of WM_NOTIFY.
    std::function<LRESULT(EXPNOTIFY*)> answer;

private:
    static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
    {
        Host* h = reinterpret_cast<Host*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        // The message is tested before lp is read as a notification header, because for other
        // messages lp need not point to one. Notifications from other children go to the default
        // handler.
        if (h && msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->idFrom == 0x432) {
            EXPNOTIFY* n = reinterpret_cast<EXPNOTIFY*>(lp);
            h->codes.push_back(n->hdr.code);
            return h->answer ? h->answer(n) : 0;
        }
        return DefWindowProcA(w, msg, wp, lp);
    }
};

struct ExplorerControl : ::testing::Test {
    void SetUp() override
    {
        // Removes what an aborted run may have left, since CreateDirectoryA fails on an existing
        // folder and the file counts in the tests must hold.
        removeTree(kTree);
        ASSERT_TRUE(CreateDirectoryA(kTree, nullptr));
        // Four files, two of them with the .wav extension in different case. The tests count on
        // exactly these numbers.
        for (const char* f : {"a.wav", "b.WAV", "notes.txt", "c.aif"})
            makeFile(std::string(kTree) + "\\" + f);
    }
    void TearDown() override { removeTree(kTree); }
};

}  // namespace

TEST_F(ExplorerControl, TypingAPathWithAPatternListsOnlyTheMatchingFiles)
{
    NEED_DISPLAY();
    Host h;
    ASSERT_NE(h.create(), nullptr);
    h.type("C:\\ex\\*.wav");
    EXPECT_EQ(SendMessageA(h.pane(EXPPANE_LIST), LVM_GETITEMCOUNT, 0, 0), 2) << "only the two .wav files";
    // The combo shows the folder's own name with the pattern behind it, while the window title
    // checked below carries the full path without the pattern.
    EXPECT_EQ(h.comboText(), "ex\\*.wav");
    char title[300] = "";
    GetWindowTextA(h.explorer, title, sizeof(title));
    EXPECT_STREQ(title, "Exploring - C:\\ex");
    // Two patterns separated by a semicolon, in any case.
    h.type("C:\\ex\\*.TXT;*.aif");
    EXPECT_EQ(SendMessageA(h.pane(EXPPANE_LIST), LVM_GETITEMCOUNT, 0, 0), 2);
    // The patterns come back in lower case. That is what lets "*.TXT" find notes.txt, as the
    // filter lowers only the file name.
    EXPECT_EQ(h.comboText(), "ex\\*.txt;*.aif");
    EXPECT_EQ(guitest::shoot(h.window, "explorer_patterns",
                             {EXPPANE_TOOLBAR, {EXPPANE_COMBO, guitest::Fit::none}, EXPPANE_TREE, EXPPANE_LIST}),
              "");
    // Without patterns every file is listed again.
    h.type("C:\\ex");
    EXPECT_EQ(SendMessageA(h.pane(EXPPANE_LIST), LVM_GETITEMCOUNT, 0, 0), 4);
    EXPECT_EQ(h.comboText(), "ex");
}

TEST_F(ExplorerControl, NewFolderRenameAndDeleteActInsideTheShownFolder)
{
    NEED_DISPLAY();
    const std::string tree = kTree;
    Host h;
    ASSERT_NE(h.create(), nullptr);
    h.type("C:\\ex");
    ASSERT_EQ(h.comboText(), "ex") << "the scratch folder is shown";
    SetFocus(h.pane(EXPPANE_LIST));
    SendMessageA(h.explorer, WM_COMMAND, EXPCMD_NEWFOLDER, 0);
    pump(30);
    // Creating a folder opens its label for editing. Cancelling that edit keeps the default name,
    // so the second command meets an existing "New Folder" and has to choose "New Folder (1)".
    SendMessageA(h.pane(EXPPANE_LIST), LVM_CANCELEDITLABEL, 0, 0);
    SendMessageA(h.explorer, WM_COMMAND, EXPCMD_NEWFOLDER, 0);
    pump(30);
    SendMessageA(h.pane(EXPPANE_LIST), LVM_CANCELEDITLABEL, 0, 0);
    pump(30);
    EXPECT_TRUE(exists(tree + "\\New Folder"));
    EXPECT_TRUE(exists(tree + "\\New Folder (1)"));
    EXPECT_GE(h.rowOf("New Folder (1)"), 0) << "the new folder is shown";

    // A name with path characters is refused and nothing moves.
    CreateDirectoryA((tree + "\\sub").c_str(), nullptr);
    // The listing is refreshed after the folder "sub" was made behind the explorer's back. It has
    // to exist, or a rename to "sub\a.wav" would fail for want of a target and prove nothing.
    h.type("C:\\ex");
    // One name leads to the parent, one into a subfolder and one uses a forward slash, so both
    // kinds of separator are tried.
    for (const char* bad : {"..\\a.wav", "sub\\a.wav", "x/y.wav"}) {
        // The row is looked up anew for each name, because a rename attempt may reload or reorder
        // the list.
        const int r = h.rowOf("a.wav");
        ASSERT_GE(r, 0);
        h.rename(r, bad);
        EXPECT_TRUE(exists(tree + "\\a.wav")) << bad;
    }
    EXPECT_FALSE(exists("C:\\a.wav"));
    EXPECT_FALSE(exists(tree + "\\sub\\a.wav"));
    // A plain name renames in the folder and keeps the extension.
    h.rename(h.rowOf("a.wav"), "take1");
    // The text typed was just "take1", without an extension.
    EXPECT_TRUE(exists(tree + "\\take1.wav"));
    EXPECT_FALSE(exists(tree + "\\a.wav"));
    EXPECT_GE(h.rowOf("take1.wav"), 0);

    // Delete takes the selected file only; the shell's question is answered.
    h.type("C:\\ex");
    const int r = h.rowOf("notes.txt");
    ASSERT_GE(r, 0);
    h.selectOnly(r);
    SetFocus(h.pane(EXPPANE_LIST));
    // A manual-reset event, so it stays signalled once set and the helper sees it at whichever
    // turn of its loop comes next.
    HANDLE answered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The shell's question opens on this thread and blocks it, so another thread must answer and
    // needs this id to find the dialog.
    const DWORD me = GetCurrentThreadId();
    struct Answer {
        DWORD thread;
        HANDLE done;
    } a{me, answered};
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            Answer* a = static_cast<Answer*>(p);
            // At most 400 rounds of 25 ms, about ten seconds. That is below the 15 seconds the
            // test waits for the thread, so the local record it uses is still alive when the loop
            // gives up by itself.
            for (int i = 0; i < 400 && WaitForSingleObject(a->done, 0) != WAIT_OBJECT_0; ++i) {
                EnumThreadWindows(
                    a->thread,
                    [](HWND w, LPARAM) -> BOOL {
                        char cls[32] = "";
                        GetClassNameA(w, cls, sizeof(cls));
                        // "#32770" is the window class of standard dialogs, which keeps the host
                        // and explorer windows from being sent the answer.
                        if (!strcmp(cls, "#32770") && IsWindowVisible(w)) {
                            // A question with a Yes button is answered with Yes, another dialog
                            // with OK. Posting instead of sending keeps the helper from waiting on
                            // the dialog's thread.
                            if (GetDlgItem(w, IDYES))
                                PostMessageA(w, WM_COMMAND, IDYES, 0);
                            else
                                PostMessageA(w, WM_COMMAND, IDOK, 0);
                        }
                        // TRUE continues the enumeration, so further windows of the thread are
                        // looked at as well.
                        return TRUE;
                    },
                    0);
                Sleep(25);
            }
            return 0;
        },
        &a, 0, nullptr);
    // Returns only when the delete and its dialogs are finished, so the event set next marks the
    // end of the helper's work.
    SendMessageA(h.explorer, WM_COMMAND, EXPCMD_DELETE, 0);
    SetEvent(answered);
    // The helper reads a record on this stack and uses the event, so the event handle is closed
    // only after this wait.
    WaitForSingleObject(t, 15000);
    CloseHandle(t);
    CloseHandle(answered);
    pump(30);
    EXPECT_FALSE(exists(tree + "\\notes.txt"));
    for (const char* kept : {"take1.wav", "b.WAV", "c.aif", "sub", "New Folder"})
        EXPECT_TRUE(exists(tree + "\\" + kept)) << kept;
    EXPECT_EQ(h.rowOf("notes.txt"), -1) << "the list was reloaded";
}

TEST_F(ExplorerControl, TheStateRecordComesBackAndDamageGivesDefaults)
{
    NEED_DISPLAY();
    Host h;
    EXPLORERSTATE s{};
    s.flags = EXPSF_TREE | EXPSF_REGIONS | EXPSF_SUMMARY | EXPSF_DETAILS;
    s.treeWidth = 210;
    s.regionSplit = 310;
    // Zero on purpose: the record read back must show the default in its place.
    s.previewDelay = 0;
    s.focusPane = 4;
    ASSERT_NE(h.create(&s), nullptr);
    h.type("C:\\ex");
    EXPLORERSTATE got;
    // A fill pattern makes a field that the message leaves unwritten stand out in the comparisons
    // that follow.
    memset(&got, 0xCD, sizeof(got));
    SendMessageA(h.explorer, EXM_GETSTATE, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.storage, h.storage);
    EXPECT_EQ(got.treeWidth, 210);
    EXPECT_EQ(got.regionSplit, 310);
    EXPECT_EQ(got.previewDelay, 1000) << "a delay of 0 means 1000 ms";
    EXPECT_EQ(got.flags, (DWORD)(EXPSF_TREE | EXPSF_REGIONS | EXPSF_SUMMARY | EXPSF_DETAILS));
    // The first index picks a column set. Within a set, index 0 is a width and index 8 is the sort
    // key, which the byte offsets used further down rely on.
    EXPECT_EQ(got.columns[0][8], 1) << "sort key 0 means 1";
    EXPECT_EQ(got.columns[3][0], 100) << "width 0 means 100";
    // The start path is written from the root of the tree, not as the plain file path that was
    // typed.
    EXPECT_STREQ(got.startPath, "Desktop\\My Computer\\C:\\ex");
    // The filter was passed in at creation but is not handed back, since a function pointer has no
    // use in a saved record.
    EXPECT_EQ(got.filter, nullptr);
    EXPECT_EQ(got.filterValue, 0);
    EXPECT_EQ(SendMessageA(h.explorer, EXM_SETMENUCALLBACK, 0, 0), 60000);

    BYTE bytes[EXPSTATE_BYTES];
    Explorer_StateToBytes(&got, bytes);
    // Offset 4 is the place of the storage pointer in the byte form. The damage table below writes
    // garbage there to test the reading side.
    EXPECT_EQ(*reinterpret_cast<DWORD*>(bytes + 4), 0u) << "no pointer is written";
    EXPECT_EQ(*reinterpret_cast<DWORD*>(bytes + 908), 0u);
    EXPLORERSTATE back;
    ASSERT_TRUE(Explorer_StateFromBytes(bytes, sizeof(bytes), &back));
    EXPECT_EQ(back.treeWidth, 210);
    EXPECT_STREQ(back.startPath, got.startPath);
    EXPECT_EQ(back.storage, nullptr);
    // The size has to match exactly; one byte less is enough for a refusal.
    EXPECT_FALSE(Explorer_StateFromBytes(bytes, sizeof(bytes) - 1, &back)) << "any other size is missing";

    // Damaged fields read as their defaults.
    struct Damage {
        // Byte offset of a 32-bit field. The column values begin at 24, so the sort key, index 8
        // of the first set, lies at 24 + 8 * 4 = 56.
        size_t at;
        DWORD value;
        const char* what;
    } damages[] = {{20, 0xFFFFFFFF, "delay"}, {24, 0x7FFFFFFF, "width"}, {24 + 32, 12345, "sort key"},
                   {348, 0, "region width"},   {312, 7, "direction"},   {4, 0xDEADBEEF, "storage"}};
    for (const Damage& d : damages) {
        // A new copy for each round, so only one field is damaged at a time and the others must
        // still read as saved.
        BYTE copy[EXPSTATE_BYTES];
        memcpy(copy, bytes, sizeof(copy));
        memcpy(copy + d.at, &d.value, 4);
        EXPLORERSTATE x;
        ASSERT_TRUE(Explorer_StateFromBytes(copy, sizeof(copy), &x)) << d.what;
        // Only the round that damages offset 20 expects the default; the others compare with the
        // saved value. The checks below work the same way for their own offsets.
        EXPECT_EQ(x.previewDelay, d.at == 20 ? 1000 : got.previewDelay) << d.what;
        EXPECT_EQ(x.columns[0][0], d.at == 24 ? 100 : got.columns[0][0]) << d.what;
        EXPECT_EQ(x.columns[0][8], 1) << d.what;
        EXPECT_EQ(x.regionWidths[0], d.at == 348 ? 80 : got.regionWidths[0]) << d.what;
        EXPECT_EQ(x.regionDirs[0], 1) << d.what;
        // Must be null even in the round that puts 0xDEADBEEF at offset 4: a pointer found in the
        // bytes is not taken over.
        EXPECT_EQ(x.storage, nullptr) << d.what;
    }
    // A state applied later replaces the view.
    EXPLORERSTATE next = got;
    next.flags = EXPSF_TREE;
    // The pattern list is left out of the record handed back, so the new state starts without
    // patterns and the listing shows all files.
    next.patterns = nullptr;
    got.patterns = nullptr;
    EXPECT_EQ(SendMessageA(h.explorer, EXM_SETSTATE, 0, reinterpret_cast<LPARAM>(&next)), 1);
    // The new flags contain only the tree, so the region pane that was visible before has to
    // disappear.
    EXPECT_FALSE(IsWindowVisible(h.pane(EXPPANE_REGIONS)));
    EXPECT_GE(h.rowOf("a.wav"), 0) << "the start path was opened again";
    EXPECT_EQ(h.comboText(), "ex");
}

TEST_F(ExplorerControl, TheRegionListShowsTheHostsRegionsAndDragsThemWithTheirRange)
{
    NEED_DISPLAY();
    Host h;
    struct Region {
        LONGLONG start, length;
        // The numbers count units of 100 nanoseconds: 40000000 is shown as 4 seconds and 20000000
        // as 2 seconds, which puts the end at 6.
        const char* name;
    } regions[] = {{10000000, 5000000, "Verse"}, {40000000, 20000000, "Chorus"}};
    std::vector<EXPFILEREF> dragged;
    h.answer = [&](EXPNOTIFY* n) -> LRESULT {
        if (n->hdr.code == EXN_GETFILEINFO) {
            EXPFILEINFO* info = reinterpret_cast<EXPFILEINFO*>(n->data);
            for (const Region& r : regions) {
                // A region record as the list expects it: start at byte 0, length at 8 and the
                // name from byte 40. The 64 bytes leave room for a name of 23 characters and its
                // terminator.
                BYTE rec[64] = {};
                memcpy(rec, &r.start, 8);
                memcpy(rec + 8, &r.length, 8);
                strcpy(reinterpret_cast<char*>(rec + 40), r.name);
                // Only the used part is inserted: for "Verse" that is 40 + 5 + 1 = 46 bytes.
                // Inserting at the current count appends, so the host's order is kept.
                YqList_AllocAndInsertItem(info->regions, rec, 40 + (LONG)strlen(r.name) + 1, info->regions->count,
                                          nullptr);
            }
            strcpy(info->text, "Audio: 44,100 Hz");
            return 2;
        }
        if (n->hdr.code == EXN_BEGINDRAG) {
            HYQLIST l = reinterpret_cast<HYQLIST>(n->data);
            // The list holds pointers to the records. They are copied by value, so the checks do
            // not depend on the list after this notification has returned.
            for (int i = 0; i < l->count; ++i)
                dragged.push_back(*reinterpret_cast<EXPFILEREF**>(l->storage)[i]);
            return 200;
        }
        return 0;
    };
    ASSERT_NE(h.create(), nullptr);
    h.type("C:\\ex");
    const int r = h.rowOf("a.wav");
    ASSERT_GE(r, 0);
    // Selecting a single file is what makes the explorer ask the host for its regions and caption.
    h.selectOnly(r);
    HWND list = h.pane(EXPPANE_REGIONS);
    ASSERT_EQ(ListView_GetItemCount(list), 2);
    char text[64] = "";
    ListView_GetItemText(list, 1, 0, text, sizeof(text));
    EXPECT_STREQ(text, "Chorus");
    const char* times[3] = {"00:00:04", "00:00:06", "00:00:02"};  // start, end, length
    for (int c = 1; c <= 3; ++c) {
        ListView_GetItemText(list, 1, c, text, sizeof(text));
        // Only the first eight characters are compared, so whatever the control shows after the
        // seconds does not matter.
        EXPECT_EQ(std::string(text).substr(0, 8), times[c - 1]) << "column " << c;
        EXPECT_GT(ListView_GetColumnWidth(list, c), 20) << "column " << c << " fits its text";
    }
    char caption[64] = "";
    GetWindowTextA(h.pane(EXPPANE_CAPTION), caption, sizeof(caption));
    EXPECT_STREQ(caption, "Audio: 44,100 Hz");
    EXPECT_EQ(guitest::shoot(h.window, "explorer_regions", {EXPPANE_LIST, EXPPANE_REGIONS}), "");

    // A drag of the second region.
    ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    // The list's drag notification is built by hand and sent to the explorer, its parent, so no
    // mouse movement has to be simulated.
    NMLISTVIEW begin{};
    begin.hdr.hwndFrom = list;
    begin.hdr.idFrom = EXPPANE_REGIONS;
    begin.hdr.code = LVN_BEGINDRAG;
    begin.iItem = 1;
    SendMessageA(h.explorer, WM_NOTIFY, EXPPANE_REGIONS, reinterpret_cast<LPARAM>(&begin));
    ASSERT_EQ(dragged.size(), 1u);
    EXPECT_EQ(dragged[0].flags, (DWORD)EXPFR_RANGE);
    // The range is that of the second region in the host's own units, not a value read back from
    // the displayed times.
    EXPECT_EQ(dragged[0].start, 40000000);
    EXPECT_EQ(dragged[0].length, 20000000);
    EXPECT_STREQ(dragged[0].path, "C:\\ex\\a.wav");
    EXPECT_EQ(GetCapture(), h.explorer) << "the drag runs";
    // Escape cancels it; the host hears of it.
    SendMessageA(h.explorer, WM_COMMAND, IDCANCEL, 0);
    EXPECT_NE(GetCapture(), h.explorer);
    // back() on an empty vector is undefined, so an empty record has to end the test here.
    ASSERT_FALSE(h.codes.empty());
    EXPECT_EQ(h.codes.back(), (UINT)EXN_DRAGCANCEL);

    // Two files selected: the region list and the caption are cleared.
    ListView_SetItemState(h.pane(EXPPANE_LIST), h.rowOf("b.WAV"), LVIS_SELECTED, LVIS_SELECTED);
    pump();
    GetWindowTextA(h.pane(EXPPANE_CAPTION), caption, sizeof(caption));
    EXPECT_STREQ(caption, "");
    EXPECT_EQ(ListView_GetItemCount(list), 0);
}

namespace {

// A storage of one root folder "Root" with two rows, without the top-row
// capability; it can be told to give no image list.
class PlainStorage : public IExpStorage {
public:
    // One 16 by 16 image is enough for a storage whose rows are all treated alike.
    PlainStorage() { images_ = ImageList_Create(16, 16, ILC_COLOR24, 1, 1); }
    ~PlainStorage() { ImageList_Destroy(images_); }
    STDMETHODIMP QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return (ULONG)++refs; }
    // Counts without deleting at zero, so the object can live on a test's stack and its count can
    // be read at any time.
    STDMETHODIMP_(ULONG) Release() override { return (ULONG)--refs; }
    STDMETHODIMP ProcessMessage(EXPMSG* m) override
    {
        switch (m->code) {
        // Zero reports no capabilities, which is what makes the explorer leave out the top row.
        case EXPMSG_GETOPTIONS: m->value = 0; return 0;
        // m->value holds the address to fill in. With noImages set it receives null while the
        // message still succeeds.
        case EXPMSG_GETIMAGELIST: *reinterpret_cast<HIMAGELIST*>(m->value) = noImages ? nullptr : images_; return 0;
        case EXPMSG_ENUMCHILDREN: {
            HYQLIST out = reinterpret_cast<HYQLIST>(m->value);
            const char* names[2] = {"Root", nullptr};
            // Without a parent list the top level is asked for and gives the single "Root". With
            // one, the rows "one" and "two" replace the names. A null name is skipped in the loop.
            if (m->list) {
                names[0] = "one";
                names[1] = "two";
            }
            for (const char* n : names) {
                if (!n)
                    continue;
                const size_t len = strlen(n) + 1;
                EXPROW* r = nullptr;
                // A row has a variable size, the fields before its texts plus the string with its
                // terminator, so "Root" takes five bytes there. It is filled in place before being
                // added at the end.
                YqList_AllocItem(out, (LONG)(offsetof(EXPROW, texts) + len), reinterpret_cast<LPVOID*>(&r));
                r->flags = m->list ? 0 : EXPROW_CONTAINER;
                r->cbFirst = (WORD)len;
                memcpy(r->texts, n, len);
                YqList_InsertList(out, out->count, nullptr, -1);
            }
            m->index = 0;
            return 0;
        }
        // The explorer has to get along with a storage that handles only the three messages above.
        default: return EXPERR_NOTIMPL;
        }
    }
    // Begins at 1 for the test itself, so a value of 2 means that one explorer holds a reference.
    int refs = 1;
    bool noImages = false;

private:
    HIMAGELIST images_;
};

// Unlike Host::create this passes the record on untouched and does not register the window with
// the Host. The test has to destroy the window and settle the storage reference itself.
HWND createWith(HWND parent, DWORD style, EXPLORERSTATE* s)
{
    RECT c;
    GetClientRect(parent, &c);
    return CreateWindowExA(0, YQKRN_EXPLORER_CLASS, "", WS_CHILD | WS_VISIBLE | style, 0, 0, c.right, c.bottom, parent,
                           (HMENU)0x432, GetModuleHandleA(nullptr), s);
}

}  // namespace

TEST_F(ExplorerControl, RefusesMissingDataAndOpensTheStartPathOnceItsThreadGetsToIt)
{
    NEED_DISPLAY();
    Host h;
    EXPECT_EQ(createWith(h.window, EXPS_FULL, nullptr), nullptr) << "no state record";
    EXPLORERSTATE s{};
    EXPECT_EQ(createWith(h.window, EXPS_FULL, &s), nullptr) << "no storage";
    PlainStorage plain;
    plain.noImages = true;
    s.storage = &plain;
    EXPECT_EQ(createWith(h.window, EXPS_FULL, &s), nullptr) << "no image list";
    // Read after all three refusals, though only the last one got as far as seeing this storage.
    EXPECT_EQ(plain.refs, 1) << "a refused creation keeps no reference";

    // Without style bit 1 the start path opens from the window's own queue,
    // the window disabled until then.
    IExpStorage* fs = GetCExpStorageFS(nullptr, 0);
    fs->AddRef();
    EXPLORERSTATE start{};
    start.flags = EXPSF_TREE;
    start.treeWidth = 180;
    start.storage = fs;
    strcpy(start.startPath, "Desktop\\My Computer\\C:\\ex");
    HWND later = createWith(h.window, EXPS_FULL, &start);
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(IsWindowEnabled(later)) << "disabled while the start path opens";
    EXPLORERSTATE during;
    // Asked before any pumping, so the opening is still pending in the queue.
    SendMessageA(later, EXM_GETSTATE, 0, reinterpret_cast<LPARAM>(&during));
    EXPECT_STREQ(during.startPath, start.startPath) << "the path being opened";
    // Pumping lets the pending start-up run, which enables the window and fills the list.
    pump(50);
    EXPECT_TRUE(IsWindowEnabled(later));
    EXPECT_EQ(ListView_GetItemCount(GetDlgItem(later, EXPPANE_LIST)), 4) << "the folder is shown";
    DestroyWindow(later);
    // Destroyed before its start-up ran: nothing of it runs afterwards.
    HWND early = createWith(h.window, EXPS_FULL, &start);
    ASSERT_NE(early, nullptr);
    // No message is pumped between creation and destruction, so the queued start-up is still
    // outstanding when the window goes.
    DestroyWindow(early);
    pump(50);
    // Two explorers used this storage. A reference left over would give more than 0 here.
    EXPECT_EQ(fs->Release(), 0u) << "each explorer released the storage exactly once";
}

TEST_F(ExplorerControl, AStorageWithoutTheTopRowShowsTheTreeAndNoRegions)
{
    NEED_DISPLAY();
    Host h;
    PlainStorage plain;
    EXPLORERSTATE s{};
    s.flags = EXPSF_REGIONS;  // neither is kept: the tree shows, the regions do not
    s.treeWidth = 150;
    s.regionSplit = 200;
    s.storage = &plain;
    HWND e = createWith(h.window, EXPS_FULL | EXPS_SYNC, &s);
    ASSERT_NE(e, nullptr);
    pump(30);
    // One reference is the test's own and the other the explorer's. After the window is destroyed
    // it has to be 1 again.
    EXPECT_EQ(plain.refs, 2);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(e, EXPPANE_COMBO)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(e, EXPPANE_TOOLBAR)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(e, EXPPANE_REGIONS)));
    HWND tree = GetDlgItem(e, EXPPANE_TREE);
    ASSERT_TRUE(IsWindowVisible(tree));
    RECT r;
    GetWindowRect(tree, &r);
    // Converted to the explorer's client area, so a top of 0 means that the tree begins right at
    // the upper edge.
    MapWindowPoints(nullptr, e, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.top, 0) << "no top row";
    EXPECT_EQ(r.right - r.left, 150);
    // Two rows, "one" and "two", are what PlainStorage gives for the children of its root.
    EXPECT_EQ(ListView_GetItemCount(GetDlgItem(e, EXPPANE_LIST)), 2) << "the root folder is selected";
    DestroyWindow(e);
    EXPECT_EQ(plain.refs, 1);
}

TEST_F(ExplorerControl, ToolbarTooltipsAndTheViewCycle)
{
    NEED_DISPLAY();
    Host h;
    EXPLORERSTATE s{};
    s.flags = EXPSF_TREE;
    s.treeWidth = 200;
    s.regionSplit = 250;
    ASSERT_NE(h.create(&s), nullptr);
    HWND bar = h.pane(EXPPANE_TOOLBAR);
    ASSERT_EQ(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0), 12) << "the full toolbar";
    const char* tips[] = {"Up One Level", "Refresh", "New", "Delete", "Add to Favorites", "Play", "Stop",
                          "Auto Preview", "View"};
    // The nine command ids follow one another from EXPCMD_UP, so index 2 is the third command and
    // must answer "New". Renumbering the commands breaks this pairing.
    for (int i = 0; i < 9; ++i) {
        NMTTDISPINFOA tip{};
        tip.hdr.hwndFrom = bar;
        tip.hdr.idFrom = (UINT_PTR)(EXPCMD_UP + i);
        tip.hdr.code = TTN_NEEDTEXTA;
        // The request goes straight to the explorer as the toolbar would send it, and the answer
        // is read from the same structure.
        SendMessageA(h.explorer, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
        EXPECT_STREQ(tip.lpszText, tips[i]) << EXPCMD_UP + i;
    }
    // Tree only, tree and regions, regions only, neither, tree only again.
    const bool steps[5][2] = {{true, false}, {true, true}, {false, true}, {false, false}, {true, false}};
    for (int i = 0; i < 5; ++i) {
        // The panes are checked before the press, so the first row of the table describes the
        // starting state and the fifth press comes after the last check.
        EXPECT_EQ(IsWindowVisible(h.pane(EXPPANE_TREE)) != FALSE, steps[i][0]) << "step " << i;
        EXPECT_EQ(IsWindowVisible(h.pane(EXPPANE_REGIONS)) != FALSE, steps[i][1]) << "step " << i;
        SendMessageA(h.explorer, WM_COMMAND, EXPCMD_VIEW, 0);
    }
    // Shrinking below the tree width moves the splitter; growing restores it.
    RECT tree;
    auto treeWidth = [&] {
        GetWindowRect(h.pane(EXPPANE_TREE), &tree);
        return (int)(tree.right - tree.left);
    };
    ASSERT_TRUE(IsWindowVisible(h.pane(EXPPANE_TREE)));  // five presses: tree and regions
    const int wide = treeWidth();
    // 150 pixels is less than the tree width of 200 set at the start, so the splitter has to give
    // way.
    SetWindowPos(h.explorer, nullptr, 0, 0, 150, 400, SWP_NOMOVE | SWP_NOZORDER);
    pump();
    EXPECT_LT(treeWidth(), wide);
    SetWindowPos(h.explorer, nullptr, 0, 0, 700, 400, SWP_NOMOVE | SWP_NOZORDER);
    pump();
    EXPECT_EQ(treeWidth(), wide) << "the earlier width comes back";
}

TEST_F(ExplorerControl, HitTestingADropNamesTheRowTheTreeItemOrTheShownFolder)
{
    NEED_DISPLAY();
    Host h;
    ASSERT_NE(h.create(), nullptr);
    CreateDirectoryA("C:\\ex\\inner", nullptr);
    // Typing the path again refreshes the list, because the folder was made outside the explorer.
    h.type("C:\\ex");
    HWND list = h.pane(EXPPANE_LIST), tree = h.pane(EXPPANE_TREE);
    const int r = h.rowOf("inner");
    ASSERT_GE(r, 0);
    RECT box{};
    ListView_GetItemRect(list, r, &box, LVIR_LABEL);
    // Two pixels inside the label and halfway down, so that the point clearly hits the text. It is
    // then turned into screen coordinates, which the message takes packed into wParam.
    POINT at{box.left + 2, (box.top + box.bottom) / 2};
    ClientToScreen(list, &at);
    char path[EXPSTATE_PATHCHARS] = "";
    EXPDROPHIT hit{};
    hit.pathBuffer = path;
    EXPECT_EQ(SendMessageA(h.explorer, EXM_HITTESTDROP, MAKEWPARAM(at.x, at.y), reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_STREQ(path, "Desktop\\My Computer\\C:\\ex\\inner");
    EXPECT_EQ(hit.item, r);
    EXPECT_EQ(hit.folderPath, nullptr) << "a list hit";
    // The tree's selected item.
    RECT item{};
    // TRUE asks for the rectangle of the item's text only, not of the whole line.
    TreeView_GetItemRect(tree, TreeView_GetSelection(tree), &item, TRUE);
    POINT onTree{item.left + 2, (item.top + item.bottom) / 2};
    ClientToScreen(tree, &onTree);
    EXPDROPHIT th{};
    th.pathBuffer = path;
    EXPECT_EQ(SendMessageA(h.explorer, EXM_HITTESTDROP, MAKEWPARAM(onTree.x, onTree.y), reinterpret_cast<LPARAM>(&th)),
              1);
    EXPECT_STREQ(path, "Desktop\\My Computer\\C:\\ex");
    // For a tree hit folderPath refers to the caller's own buffer, whereas a list hit leaves it
    // null. This is how the two results can be told apart.
    EXPECT_EQ(th.folderPath, path);
    // Empty space of the list: 0, but the shown folder is named.
    RECT client;
    GetClientRect(list, &client);
    // Five pixels from the lower right corner. The few rows of the scratch folder do not reach
    // that far, so no row is hit.
    POINT empty{client.right - 5, client.bottom - 5};
    ClientToScreen(list, &empty);
    EXPDROPHIT eh{};
    eh.pathBuffer = path;
    EXPECT_EQ(SendMessageA(h.explorer, EXM_HITTESTDROP, MAKEWPARAM(empty.x, empty.y), reinterpret_cast<LPARAM>(&eh)), 0);
    EXPECT_STREQ(path, "Desktop\\My Computer\\C:\\ex");
    EXPECT_NE(eh.folder, nullptr);
}

TEST_F(ExplorerControl, AFavouriteAndATypedServerPathOpenTheirFolders)
{
    NEED_DISPLAY();
    fakenet::FakeNet net;
    fakenet::install(net);
    Host h;
    // The host hands over its favourites (none yet) before the explorer opens.
    IExpStorage* s = GetCExpStorageFS(nullptr, 0);
    // The test's own reference, needed because the storage is used before the Host takes its
    // share.
    s->AddRef();
    HYQLIST none = nullptr;
    YqList_CreateExZ(&none, sizeof(void*), 4, 4, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
    EXPMSG set{};
    set.code = EXPMSG_SETFAVORITES;
    set.list = none;
    ASSERT_EQ(s->ProcessMessage(&set), 0);
    // The test frees its list right after the message, so the storage has to take what it needs
    // during the call.
    YqList_Destroy(none);
    EXPLORERSTATE st{};
    st.flags = EXPSF_TREE;
    st.treeWidth = 220;
    st.storage = s;
    ASSERT_NE(h.create(&st), nullptr);
    // From here on the Host and the explorer hold the storage. Keeping this reference would make
    // the Host's final count check fail.
    s->Release();
    h.type("C:\\ex");
    // Adds the folder currently shown, so the path has to be opened first.
    SendMessageA(h.explorer, WM_COMMAND, EXPCMD_FAVORITES, 0);
    pump(30);
    HWND tree = h.pane(EXPPANE_TREE);
    HTREEITEM desktop = TreeView_GetRoot(tree);
    HTREEITEM favourite = nullptr;
    auto textOf = [&](HTREEITEM item) {
        char text[64] = "";
        TVITEMA it{};
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = text;
        it.cchTextMax = sizeof(text);
        TreeView_GetItem(tree, &it);
        return std::string(text);
    };
    // Walks the direct children of the root until one is called "My Favorites" and has a child.
    // The list was empty before, so its first child is the new favourite.
    for (HTREEITEM c = TreeView_GetChild(tree, desktop); c && !favourite; c = TreeView_GetNextSibling(tree, c))
        if (textOf(c) == "My Favorites")
            favourite = TreeView_GetChild(tree, c);
    ASSERT_NE(favourite, nullptr) << "the favourite is under My Favorites";
    EXPECT_EQ(textOf(favourite), "ex") << "the folder's own name, which has lower-case letters";
    TreeView_SelectItem(tree, favourite);
    pump();
    EXPECT_EQ(ListView_GetItemCount(h.pane(EXPPANE_LIST)), 4) << "the favourite shows the folder";

    // A server of another domain, typed with "\\", is found below Entire Network.
    h.type("\\\\tapevault");
    // The order ignores case: by plain character codes "Masters" would come before "dailies".
    EXPECT_EQ(h.listed(), (std::vector<std::string>{"dailies", "Masters"}));
    char title[300] = "";
    GetWindowTextA(h.explorer, title, sizeof(title));
    // The name was typed in lower case, but the title uses the server's own spelling.
    EXPECT_STREQ(title, "Exploring - \\\\Tapevault") << "the server's UNC path";
    fakenet::remove();
    // As many network enumerations must have been closed as were opened.
    EXPECT_EQ(net.opened, net.closed);
}

// A message about entry 0 of a folder's list, its header of three words (the
// background menu of a top folder sends one), reads nothing of a row: the
// header lies at the very end of readable memory, so that reading a row's
// field after its flags faults.
TEST(ExplorerFolderHeader, MessagesAboutItReadNoRowFields)
{
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    // Two pages are reserved but only the first is committed below, so touching the second one
    // faults at once.
    BYTE* pages = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * si.dwPageSize, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(VirtualAlloc(pages, si.dwPageSize, MEM_COMMIT, PAGE_READWRITE), nullptr);
    struct Header {
        DWORD flags;
        int entry;
        int columnSet;
    };
    // The header is three 4-byte words, so it starts 12 bytes before the end of the committed page
    // and the very next byte is unreadable.
    Header* header = reinterpret_cast<Header*>(pages + si.dwPageSize - sizeof(Header));
    *header = Header{EXPROW_HEADER, 0, 0};
    HYQLIST list = nullptr;
    // No ownership option here, unlike the other lists: the entry points into the page memory,
    // which the list must not free.
    ASSERT_EQ(YqList_CreateExZ(&list, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr), S_OK);
    void* entry0 = header;
    // The items are pointers, so the address of the pointer variable is passed and not the header
    // itself.
    ASSERT_EQ(YqList_InsertList(list, 0, &entry0, 1), S_OK);
    IExpStorage* s = GetCExpStorageFS(nullptr, 0);
    ASSERT_NE(s, nullptr);
    s->AddRef();
    HMENU popup = CreatePopupMenu();
    // Paths that name nothing: no file is touched whatever the storage does.
    char text[MAX_PATH] = "C:\\talun-no-such-folder\\a", text2[MAX_PATH] = "C:\\talun-no-such-folder\\b";
    const DWORD codes[] = {EXPMSG_CONTEXTMENU, EXPMSG_DRAWITEM, EXPMSG_GETPATH, EXPMSG_RENAME, EXPMSG_DELETE,
                           EXPMSG_ADDFAVORITE, EXPMSG_MENUCOMMAND};
    for (DWORD code : codes) {
        EXPMSG m{};
        m.code = code;
        m.list = list;
        m.index = 0;
        m.text = text;
        m.text2 = text2;
        // Only the context menu message gets a menu to fill; the other messages are sent with 0.
        m.value = code == EXPMSG_CONTEXTMENU ? reinterpret_cast<LONG_PTR>(popup) : 0;
        const HRESULT hr = s->ProcessMessage(&m);
        // Only these two have to report a failure. For the other messages it is enough that they
        // return without a fault.
        if (code == EXPMSG_RENAME || code == EXPMSG_DELETE) {
            EXPECT_TRUE(FAILED(hr)) << "a header is no row to rename or delete: message " << std::hex << code;
        }
    }
    EXPECT_EQ(GetMenuItemCount(popup), 0) << "no favourite command for a header";
    DestroyMenu(popup);
    s->Release();
    YqList_Destroy(list);
    // MEM_RELEASE needs a size of 0 and frees the whole reservation. The list goes first, as its
    // entry still points into these pages.
    VirtualFree(pages, 0, MEM_RELEASE);
}
