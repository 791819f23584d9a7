// Tests of the record inspectors as the user sees them: the kernel's field
// dialog over a copy of a document record, edited through its grid from a
// driver thread, with screenshots; what is copied back on OK (the table's
// fields only, under the refresh bits of the record kind), what Cancel
// keeps, the refusals (a project length, a format with a zero block align,
// channel count or rate) and the nested format inspectors of a stream.
#include <gtest/gtest.h>
#include <stddef.h>
#include <string.h>
#include <string>
#include <vector>
#include "talun/fieldview.h"
#include "talun/project.h"
#include "talunk/msgbox.h"
#include "../kernel/dialogdriver.h"
#include "appdoubles.h"
#include "appfixture.h"
#include "display_check.h"
#include "windowcapture.h"

#include "fieldviewreach.h"
namespace {

using dialogtest::Driver;

// The message boxes the inspectors show, answered with OK.
struct Boxes {
    // Filled by the hook below. Drivers poll it until it is non-empty as the sign that a refusal
    // was shown, and the tests count its entries once the dialog has returned.
    std::vector<std::string> texts;
    // Static because a plain function pointer is wanted; the object comes back through the user
    // value. The returned IDOK stands for the button, so no box waits for input.
    static int CALLBACK hook(LPARAM user, HWND, LPCSTR text, LPCSTR, UINT)
    {
        reinterpret_cast<Boxes*>(user)->texts.push_back(text ? text : "");
        return IDOK;
    }
    // The hook keeps this object's address, so a Boxes has to stay where it was created until its
    // destructor takes the hook off.
    Boxes()
    {
        YqMsgBoxSetAppData(GetModuleHandleA(nullptr), nullptr, "Talun");
        EXPECT_TRUE(YqMsgBoxSetHook(hook, (LPARAM)this));
    }
    ~Boxes() { YqMsgBoxSetHook(nullptr, 0); }
};

// Carries a search through EnumThreadWindows: the title goes in, the window comes out. found stays
// null when the enumeration ends without a match.
struct FindInspector {
    std::string title;
    HWND found;
};

// Returning FALSE ends the enumeration at the first match, and TRUE goes on to the next window.
BOOL CALLBACK findInspector(HWND w, LPARAM lp)
{
    auto* f = reinterpret_cast<FindInspector*>(lp);
    // "#32770" is the class Windows gives dialog boxes. The title has to match too, because a
    // nested inspector and the one that opened it are both visible on the same thread.
    if (IsWindowVisible(w) && guitest::className(w) == "#32770" &&
        dialogtest::itemText(w, YQVF_ID_TITLE) == f->title) {
        f->found = w;
        return FALSE;
    }
    return TRUE;
}

// The visible inspector of the thread that shows the record name.
HWND waitForInspector(DWORD thread, const std::string& title, int timeoutMs = 10000)
{
    HWND found = nullptr;
    // With a timeout of 0 this becomes a probe for whether the inspector is still there, which the
    // stream test uses to wait for a nested one to close.
    dialogtest::waitFor(
        [&] {
            FindInspector f{title, nullptr};
            EnumThreadWindows(thread, findInspector, (LPARAM)&f);
            found = f.found;
            return found != nullptr;
        },
        timeoutMs);
    // A visible window may still be finishing its start-up on its own thread, so a found inspector
    // gets a short pause before the driver talks to it.
    if (found)
        Sleep(150);
    return found;
}

std::string cellText(HWND grid, DWORD row, DWORD column)
{
    tSPREADCELLQUERY q{};
    q.row = row;
    q.column = column;
    SendMessageA(grid, SPM_GETCELL, 0, (LPARAM)&q);
    return q.answered && q.text ? std::string(q.text, q.length) : "<none>";
}

// The rows' names as the grid shows them.
std::vector<std::string> rowNames(HWND grid)
{
    std::vector<std::string> names;
    const LRESULT n = SendMessageA(grid, SPM_GETROWCOUNT, 0, 0);
    for (LRESULT r = 0; r < n; ++r)
        names.push_back(cellText(grid, (DWORD)r, 0));
    return names;
}

// Gives the first row with that name, or -1 when there is none; separators count as rows here, so
// the index can go straight to the grid.
int rowOf(HWND grid, const std::string& name)
{
    const std::vector<std::string> names = rowNames(grid);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return (int)i;
    return -1;
}

// Makes the value cell of the row current, presses F2 and waits up to three seconds. Null means no
// visible editor came up, which is the expected answer for a row that opens its own inspector
// instead.
HWND openEditor(HWND grid, int row)
{
    SendMessageA(grid, SPM_SETCURRENTCELL, (WPARAM)row, 1);
    // Posted, not sent: the key may open a message box or a nested inspector, and a sent message
    // would hold the driver until that was closed again.
    PostMessageA(grid, WM_KEYDOWN, VK_F2, 1);
    HWND editor = nullptr;
    dialogtest::waitFor([&] {
        HWND e = (HWND)SendMessageA(grid, SPM_GETEDITWINDOW, 0, 0);
        editor = e && IsWindowVisible(e) ? e : nullptr;
        return editor != nullptr;
    }, 3000);
    return editor;
}

// Types a value into a row as a user does: the row current, F2, the text, Enter.
bool editRow(Driver& d, HWND grid, const std::string& name, const char* value)
{
    const int row = rowOf(grid, name);
    if (!d.expect(row >= 0, "a row " + name))
        return false;
    HWND editor = openEditor(grid, row);
    if (!d.expect(editor != nullptr, "the editor opens on " + name))
        return false;
    // Read before typing, so that a value the grid reformats still counts as taken when the cell
    // differs from this. A value equal to the present one but written differently would pass
    // neither comparison, so callers type a real change.
    const std::string before = cellText(grid, (DWORD)row, 1);
    SendMessageA(editor, WM_SETTEXT, 0, (LPARAM)value);
    PostMessageA(editor, WM_KEYDOWN, VK_RETURN, 1);
    // The value is shown in the field's own format (grouped digits, decimals).
    return d.expect(dialogtest::waitFor([&] {
        // The editor must have closed as well; the cell alone does not prove that Enter was
        // handled.
        return !IsWindowVisible(editor) && (cellText(grid, (DWORD)row, 1) == value ||
                                            cellText(grid, (DWORD)row, 1) != before);
    }), name + " took " + value + ", shows " + cellText(grid, (DWORD)row, 1));
}

// Reads the descriptor table directly, without a dialog. Separator rows are left out, so indices
// into the result are not grid rows, and an unknown record kind gives an empty list.
std::vector<std::string> names(const char* record, LONG type)
{
    int n = 0;
    const _yqviewfield* t = FieldView_Table(record, type, &n);
    std::vector<std::string> v;
    for (int i = 0; t && i < n; ++i)
        if (t[i].label && *t[i].label)
            v.push_back(t[i].label);
    return v;
}

// For the cases that open dialogs on a document. The table test below is a plain TEST because it
// needs neither.
class Inspectors : public AppDocument {
protected:
    void SetUp() override
    {
        NEED_DISPLAY();
        AppDocument::SetUp();
    }
};

TEST(InspectorTables, RowsPerRecordKind)
{
    using V = std::vector<std::string>;
    // The rows are compared in order, not just as a set. For a YQTRACK the media type picks the
    // tail: -1 leaves the four common rows, while audio drops ixColor and adds its two Audio rows.
    const struct {
        const char* record;
        LONG type;
        V rows;
    } cases[] = {
        {"YQTRACK", YQMT_AUDIO, V{"eMediaType", "fdwState", "cvSize", "Audio.ixIn", "Audio.ixOut"}},
        {"YQTRACK", YQMT_VIDEO,
         V{"eMediaType", "fdwState", "cvSize", "ixColor", "Video.ixIn", "Video.ixOut", "Video.fdwVideo"}},
        {"YQTRACK", YQMT_MIDI, V{"eMediaType", "fdwState", "cvSize", "ixColor", "MIDI.ixIn", "MIDI.ixOut"}},
        {"YQTRACK", YQMT_TEXT, V{"eMediaType", "fdwState", "cvSize", "ixColor", "Text.ixIn", "Text.ixOut"}},
        {"YQTRACK", -1, V{"eMediaType", "fdwState", "cvSize", "ixColor"}},
        {"YQTRACKEVENT", YQMT_AUDIO,
         V{"fdwState", "ntLength", "ixLayer", "dRate", "Fade.fdwState", "Fade.dGain", "Fade.ntIn", "Fade.ntOut",
           "Fade.iCurveIn", "Fade.iCurveOut"}},
        {"YQTRACKEVENT", YQMT_VIDEO,
         V{"fdwState", "ntLength", "ixLayer", "dRate", "Video.fdwVideo", "Video.dZoomX", "Video.dZoomY",
           "Fade.fdwState", "Fade.dGain", "Fade.ntIn", "Fade.ntOut", "Fade.iCurveIn", "Fade.iCurveOut"}},
        {"YQREGION", 0, V{"ntStrmStart", "ntStrmLength"}},
        {"YQMEDIA", 0, V{"szFilePath"}},
        {"YQMEDIASTREAM", YQMT_AUDIO, V{"ntLength", "Audio.ccLength", "Audio.Format.pwfx"}},
        {"YQMEDIASTREAM", YQMT_MIDI, V{"ntLength", "MIDI.ctLength"}},
        {"YQMEDIASTREAM", YQMT_TEXT, V{"ntLength", "Text.Format.pText"}},
        {"WAVEFORMATEX", 0,
         V{"wFormatTag", "nChannels", "nSamplesPerSec", "nAvgBytesPerSec", "nBlockAlign", "wBitsPerSample"}},
        {"YQAUDIOEXTENSION", 0,
         V{"ruvo.fdwRuvo", "ruvo.Binar.fdwBinar", "ruvo.dFineTune", "ruvo.cBeats", "ruvo.TimeSignature.fdwTimeSig",
           "ruvo.flTempo"}},
        {"BITMAPINFOHEADER", 0,
         V{"biSize", "biWidth", "biHeight", "biPlanes", "biBitCount", "biCompression", "biSizeImage",
           "biXPelsPerMeter", "biYPelsPerMeter", "biClrUsed", "biClrImportant"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rows, names(c.record, c.type)) << c.record << " " << c.type;
    // The project: 57 rows with the separators, the colours as r, g, b, a.
    int n = 0;
    ASSERT_TRUE(FieldView_Table("YQPROJECT", 0, &n));
    // 57 rows in all against the 45 named ones below leaves 12 separators.
    EXPECT_EQ(57, n);
    const V project = names("YQPROJECT", 0);
    // Asserted, because the fixed indices and end() - 2 below would run out of range on a shorter
    // list.
    ASSERT_EQ(45u, project.size());
    EXPECT_EQ("Video.cxRender", project.front());
    EXPECT_EQ("Video.pxlSurface.r", project[19]);
    // Index 42 is the last colour component; 43 and 44 are the closing pair, szFilePath and
    // ntLength.
    EXPECT_EQ("Video.pxlErrFill.a", project[42]);
    EXPECT_EQ((V{"szFilePath", "ntLength"}), V(project.end() - 2, project.end()));
    // Two-byte format fields are read as unsigned 16-bit.
    const _yqviewfield* wfx = FieldView_Table("WAVEFORMATEX", 0, &n);
    ASSERT_TRUE(wfx);
    // Row 1 is nChannels, a WORD.
    EXPECT_EQ(2u, wfx[1].size);
    EXPECT_EQ(YQVF_UINT, wfx[1].type);
    // Unlike a track, a stream has no common rows to fall back on: a media type of -1 gives no
    // table at all.
    EXPECT_FALSE(FieldView_Table("YQMEDIASTREAM", -1, &n));
    // -1 differs from both IDOK and IDCANCEL, so a caller can tell "no inspector" from a user's
    // answer.
    EXPECT_EQ(-1, FieldView_NoOp(nullptr, nullptr));
}

TEST_F(Inspectors, ProjectEditsVideoSettingsAndRefusesTheLength)
{
    Boxes boxes;
    doc->Video.cxRender = 640;
    doc->ntLength = sec(12);
    lstrcpyA(doc->szFilePath, "C:\\Music\\song.yqp");
    // Cleared so that the refresh bit checked at the end can only come from this edit.
    doc->fdwRefresh = 0;
    // The driver has to exist before the modal call below, which does not return until a button is
    // pressed. Every path in it that finds its dialog therefore ends by pressing one.
    Driver d([&](Driver& dr, DWORD thread) {
        HWND dlg = waitForInspector(thread, "YQPROJECT");
        if (!dr.expect(dlg != nullptr, "the project inspector shows"))
            return;
        HWND grid = GetDlgItem(dlg, YQVF_ID_GRID);
        dr.expect(SendMessageA(grid, SPM_GETROWCOUNT, 0, 0) == 57, "57 rows");
        dr.expectEq(cellText(grid, 0, 0), "Video.cxRender", "first row");
        dr.expectEq(cellText(grid, 0, 1), "640", "its value");
        dr.expectEq(guitest::shoot(dlg, "inspector_project", {YQVF_ID_TITLE, YQVF_ID_GRID, IDOK, IDCANCEL}), "",
                    "the project inspector");
        editRow(dr, grid, "Video.cxRender", "720");
        editRow(dr, grid, "szFilePath", "C:\\Music\\take2.yqp");
        // The length cannot be edited: a message, no editor.
        const int length = rowOf(grid, "ntLength");
        // Done by hand and not through openEditor, which would sit out its whole timeout waiting
        // for an editor that is not meant to appear.
        SendMessageA(grid, SPM_SETCURRENTCELL, (WPARAM)length, 1);
        PostMessageA(grid, WM_KEYDOWN, VK_F2, 1);
        dr.expect(dialogtest::waitFor([&] { return !boxes.texts.empty(); }), "a message for the length");
        HWND e = (HWND)SendMessageA(grid, SPM_GETEDITWINDOW, 0, 0);
        // IsWindowVisible is FALSE for a null handle too, so this holds whether the grid has no
        // edit window or a hidden one.
        dr.expect(!IsWindowVisible(e), "no editor on the length");
        // Meanwhile something else changes a field the table does not show.
        doc->Time.dTempo = 77.0;
        dialogtest::pressButton(dlg, IDOK);
    });
    // The dialog edits a copy. Were the whole record copied back on OK, the tempo of 77 set
    // meanwhile in the live document would be lost.
    EXPECT_EQ(IDOK, FieldView_EditProject(nullptr, doc));
    EXPECT_EQ("", d.failures());
    EXPECT_EQ(720, doc->Video.cxRender);
    EXPECT_STREQ("C:\\Music\\take2.yqp", doc->szFilePath);
    EXPECT_EQ(sec(12), doc->ntLength);
    EXPECT_EQ(77.0, doc->Time.dTempo) << "a field outside the table is not copied back";
    EXPECT_TRUE(doc->fdwRefresh & YQPR_SETTINGS);
    // One message for the length and none for the two accepted edits. It is asserted because the
    // text is indexed next.
    ASSERT_EQ(1u, boxes.texts.size());
    EXPECT_EQ("YO!!!", boxes.texts[0]);
}

TEST_F(Inspectors, TrackAndEventCopyBackOnOkOnly)
{
    YQTRACK* track = addTrack(YQMT_AUDIO, "Drums");
    ASSERT_TRUE(track);
    YQTRACKEVENT* event = addEvent(track, sec(1), sec(4));
    ASSERT_TRUE(event);
    // Kept to prove that the 333 typed below reaches only the dialog's copy when the user cancels.
    const LONG size = track->cvSize;
    // Cancel keeps the track.
    Driver cancel([&](Driver& dr, DWORD thread) {
        HWND dlg = waitForInspector(thread, "YQTRACK");
        if (!dr.expect(dlg != nullptr, "the track inspector shows"))
            return;
        editRow(dr, GetDlgItem(dlg, YQVF_ID_GRID), "cvSize", "333");
        dialogtest::pressButton(dlg, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, FieldView_EditTrack(nullptr, track));
    EXPECT_EQ("", cancel.failures());
    EXPECT_EQ(size, track->cvSize);
    // OK stores it; the name, a field the table does not show, stays.
    doc->fdwRefresh = 0;
    // Each modal call gets a driver of its own, since a driver's script runs through once.
    Driver ok([&](Driver& dr, DWORD thread) {
        HWND dlg = waitForInspector(thread, "YQTRACK");
        if (!dr.expect(dlg != nullptr, "the track inspector shows"))
            return;
        HWND grid = GetDlgItem(dlg, YQVF_ID_GRID);
        dr.expectEq(cellText(grid, rowOf(grid, "Audio.ixOut"), 1), std::to_string(track->Audio.ixOut), "output");
        editRow(dr, grid, "cvSize", "150");
        dr.expectEq(guitest::shoot(dlg, "inspector_track", {YQVF_ID_TITLE, YQVF_ID_GRID, IDOK, IDCANCEL}), "",
                    "the track inspector");
        dialogtest::pressButton(dlg, IDOK);
    });
    EXPECT_EQ(IDOK, FieldView_EditTrack(nullptr, track));
    EXPECT_EQ("", ok.failures());
    EXPECT_EQ(150, track->cvSize);
    EXPECT_STREQ("Drums", track->pszName);
    EXPECT_TRUE(doc->fdwRefresh & YQPR_SETTINGS);

    // The track edit above has just set refresh bits; cleared, so the bits checked next belong to
    // the event.
    doc->fdwRefresh = 0;
    Driver ev([&](Driver& dr, DWORD thread) {
        HWND dlg = waitForInspector(thread, "YQTRACKEVENT");
        if (!dr.expect(dlg != nullptr, "the event inspector shows"))
            return;
        editRow(dr, GetDlgItem(dlg, YQVF_ID_GRID), "Fade.dGain", "0.5");
        dialogtest::pressButton(dlg, IDOK);
    });
    EXPECT_EQ(IDOK, FieldView_EditEvent(nullptr, event));
    EXPECT_EQ("", ev.failures());
    EXPECT_FLOAT_EQ(0.5f, event->Fade.dGain);
    // pTrack has no row in the event's table, so the link to the track must come through the copy
    // back untouched.
    EXPECT_EQ(track, event->pTrack);
    // Both bits must be set; the mask leaves any other refresh bits out of the comparison.
    EXPECT_EQ((DWORD)(YQPR_EVENTPOS | YQPR_EVENTBODY), doc->fdwRefresh & (YQPR_EVENTPOS | YQPR_EVENTBODY));
}

TEST_F(Inspectors, WaveFormatWithAZeroFieldIsRefused)
{
    Boxes boxes;
    // A consistent PCM format: 2 channels of 16 bits make a block of 4 bytes, and 44100 * 4 gives
    // the 176400 bytes per second.
    WAVEFORMATEX w{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    // WAVEFORMATEX is a packed structure, so memcmp can compare it whole without meeting padding
    // bytes.
    const WAVEFORMATEX before = w;
    Driver d([&](Driver& dr, DWORD thread) {
        HWND dlg = waitForInspector(thread, "WAVEFORMATEX");
        if (!dr.expect(dlg != nullptr, "the format inspector shows"))
            return;
        editRow(dr, GetDlgItem(dlg, YQVF_ID_GRID), "nChannels", "0");
        dialogtest::pressButton(dlg, IDOK);
        // Refused: the inspector comes back with the edit, the user cancels.
        dr.expect(dialogtest::waitFor([&] { return !boxes.texts.empty(); }), "the refusal is told");
        // Time for the message to be answered and the inspector to come back. The search goes by
        // title and could not tell the refused window from the one shown after it.
        Sleep(300);
        HWND again = waitForInspector(thread, "WAVEFORMATEX");
        if (!dr.expect(again != nullptr, "the inspector shows again"))
            return;
        HWND grid = GetDlgItem(again, YQVF_ID_GRID);
        // Row 1 is nChannels; the refused 0 is still there and not the 2 from the record.
        dr.expectEq(cellText(grid, 1, 1), "0", "the edit is kept for correction");
        dialogtest::pressButton(again, IDCANCEL);
    });
    // One call covers both showings of the inspector, and its result is that of the last one.
    EXPECT_EQ(IDCANCEL, FieldView_EditWaveFormat(nullptr, &w));
    EXPECT_EQ("", d.failures());
    EXPECT_EQ(0, memcmp(&before, &w, sizeof w)) << "nothing copied back";
    ASSERT_EQ(1u, boxes.texts.size());

    // Block align or rate of 0 too; a sound edit is taken.
    for (const char* row : {"nBlockAlign", "nSamplesPerSec"}) {
        // Takes over the hook from the outer boxes. Its destructor clears the hook and does not
        // hand it back, so the outer count has to be checked before this loop.
        Boxes more;
        Driver z([&](Driver& dr, DWORD thread) {
            HWND dlg = waitForInspector(thread, "WAVEFORMATEX");
            if (!dr.expect(dlg != nullptr, "shown"))
                return;
            editRow(dr, GetDlgItem(dlg, YQVF_ID_GRID), row, "0");
            dialogtest::pressButton(dlg, IDOK);
            dr.expect(dialogtest::waitFor([&] { return !more.texts.empty(); }), "refused");
            Sleep(300);
            // The inspector shown again must be cancelled, or the modal call below would never
            // return.
            if (HWND again = waitForInspector(thread, "WAVEFORMATEX"))
                dialogtest::pressButton(again, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, FieldView_EditWaveFormat(nullptr, &w)) << row;
        EXPECT_EQ("", z.failures()) << row;
        EXPECT_EQ(0, memcmp(&before, &w, sizeof w)) << row;
    }
    Driver good([&](Driver& dr, DWORD thread) {
        HWND dlg = waitForInspector(thread, "WAVEFORMATEX");
        if (!dr.expect(dlg != nullptr, "shown"))
            return;
        // Only the rate is typed. The average bytes per second is not edited along with it (48000
        // * 4 would be 192000), and OK is accepted all the same.
        editRow(dr, GetDlgItem(dlg, YQVF_ID_GRID), "nSamplesPerSec", "48000");
        dialogtest::pressButton(dlg, IDOK);
    });
    EXPECT_EQ(IDOK, FieldView_EditWaveFormat(nullptr, &w));
    EXPECT_EQ("", good.failures());
    EXPECT_EQ(48000u, w.nSamplesPerSec);
    EXPECT_EQ(2, w.nChannels);
}

TEST_F(Inspectors, StreamOpensItsFormatInspectors)
{
    TestMedia media(YQMT_VIDEO, sec(2), 20);
    YQMEDIASTREAM* stream = &media.stream;
    // A known start value, so that the 2.2 found at the end can only come from the nested edit.
    stream->Video.Format.vex.dGamma = 1.0;
    Driver d([&](Driver& dr, DWORD thread) {
        HWND dlg = waitForInspector(thread, "YQMEDIASTREAM");
        if (!dr.expect(dlg != nullptr, "the stream inspector shows"))
            return;
        HWND grid = GetDlgItem(dlg, YQVF_ID_GRID);
        // The bitmap header's row opens its own inspector.
        HWND e = openEditor(grid, rowOf(grid, "Video.Format.pbi"));
        // openEditor runs out its three seconds here while the key it posted opens the header's
        // inspector.
        dr.expect(e == nullptr, "no editor on the header's row");
        HWND header = waitForInspector(thread, "BITMAPINFOHEADER");
        if (dr.expect(header != nullptr, "the header inspector shows")) {
            HWND hg = GetDlgItem(header, YQVF_ID_GRID);
            dr.expectEq(cellText(hg, 1, 1), "64", "width");
            editRow(dr, hg, "biHeight", "50");
            dialogtest::pressButton(header, IDOK);
        }
        // Waits until the nested inspector is gone, as the outer grid is to be used again only
        // after that.
        dialogtest::waitFor([&] { return waitForInspector(thread, "BITMAPINFOHEADER", 0) == nullptr; });
        // The extension row opens the extension's; its edit shows here and survives OK.
        openEditor(grid, rowOf(grid, "Video.Format.vex.eSpace"));
        HWND vex = waitForInspector(thread, "YQVIDEOEXTENSION");
        if (dr.expect(vex != nullptr, "the extension inspector shows")) {
            editRow(dr, GetDlgItem(vex, YQVF_ID_GRID), "dGamma", "2.2");
            dialogtest::pressButton(vex, IDOK);
        }
        dialogtest::waitFor([&] { return waitForInspector(thread, "YQVIDEOEXTENSION", 0) == nullptr; });
        // The outer grid takes the new gamma over after the nested dialog has closed. Only the
        // leading 2 is compared, because the grid may show more decimals than were typed; the old
        // value began with 1.
        dialogtest::waitFor([&] {
            return cellText(grid, rowOf(grid, "Video.Format.vex.dGamma"), 1).find("2") == 0;
        });
        dr.expectEq(guitest::shoot(dlg, "inspector_stream", {YQVF_ID_TITLE, YQVF_ID_GRID, IDOK, IDCANCEL}), "",
                    "the stream inspector");
        dialogtest::pressButton(dlg, IDOK);
    });
    EXPECT_EQ(IDOK, FieldView_EditMediaStream(nullptr, stream));
    EXPECT_EQ("", d.failures());
    // The header lies outside the stream record, behind pbi, so its new height shows in media.bih.
    // The extension is part of the record itself and is checked there.
    EXPECT_EQ(50, media.bih.biHeight);
    EXPECT_EQ(&media.bih, stream->Video.Format.pbi) << "the pointer row changes nothing";
    EXPECT_NEAR(2.2, stream->Video.Format.vex.dGamma, 1e-9) << "the nested edit is not put back";
}

}  // namespace
