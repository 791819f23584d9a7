// quickfades_test.cpp - the Windows half of interop/quickfades_test.py: the
// quick fades at the edges a split or a trim cuts into an event's media,
// heard through the play engine.
//
// The folder's "source.wav" (12 s of 16-bit stereo at 44.1 kHz) is played
// by three audio tracks: an event of 10 s from the file's start at 0 s with
// fades of 1 s at both ends; an event of 3 s from 1 s into the file at 11 s;
// an event of 3 s from the file's start at 15 s.  The project is saved as
// "cases.tal" unedited.  The edits: the first event is split at 4 s, the
// second trimmed to end at 13 s, the third trimmed to start at 15.5 s.
// They are made in the document that built the events ("fresh.wav") and
// in the document read back from the saved project ("reopened.wav"); each
// render is the whole of bus 0 as float stereo.
#include <string>
#include <vector>
#include "playrender.h"
#include "talun/projfile.h"

#include "projfilereach.h"
namespace {

constexpr NANOTIME kSecond = 10000000;
constexpr DWORD kRate = 44100;

YQTRACK* trackOf(YQPROJECT* p, LONG i) { return reinterpret_cast<YQTRACK**>(p->hTracks->storage)[i]; }
YQTRACKEVENT* firstEvent(YQTRACK* t) { return reinterpret_cast<YQTRACKEVENT**>(t->hEvents->storage)[0]; }

void edit(YQPROJECT* p)
{
    ASSERT_EQ(p->hTracks->count, 3);
    YQTRACKEVENT* right = nullptr;
    ASSERT_EQ(Event_Split(p, firstEvent(trackOf(p, 0)), 4 * kSecond, 0, FALSE, &right), S_OK);
    ASSERT_NE(right, nullptr);
    ASSERT_EQ(Event_TrimEnd(p, firstEvent(trackOf(p, 1)), 13 * kSecond), S_OK);
    ASSERT_EQ(Event_TrimStart(p, firstEvent(trackOf(p, 2)), 155 * kSecond / 10), S_OK);
}

}  // namespace

class DISABLED_QuickFades : public PlayRenderDocument {
protected:
    // An event on a new track of the fixture's document playing its first
    // media file, with fade-in and fade-out of the given length.
    void addCase(NANOTIME start, NANOTIME length, NANOTIME offset, NANOTIME fades)
    {
        YQTRACKEVENT* e = addEvent(addTrack(), media[0], start, length, offset);
        ASSERT_NE(e, nullptr);
        if (fades > 0) {
            YQFADE f = e->Fade;
            f.ntIn = f.ntOut = fades;
            ASSERT_EQ(Event_SetFades(e, &f), S_OK);
        }
    }
    // The whole project p through bus 0, written to the folder as name.
    void renderTo(YQPROJECT* p, const std::string& name)
    {
        appdoubles::shell().currentProject = p;
        user.pProject = p;
        for (LONG i = 0; i < p->hTracks->count; ++i)
            Track_RebuildSegments(trackOf(p, i));
        ASSERT_EQ(Project_UpdateLength(p), S_OK);
        const LONG frames = (LONG)(Project_GetLength(p) * kRate / kSecond);
        EXPECT_EQ(frames, (LONG)(18 * kRate));
        const std::vector<float> mixed = render(0, frames);
        stop();
        writeFloatWav(outFolder() + name, mixed);
        appdoubles::shell().currentProject = doc;
        user.pProject = doc;
    }
};

TEST_F(DISABLED_QuickFades, SplitsAndTrimsOfNewAndReopenedEvents)
{
    const std::string folder = outFolder();
    ASSERT_FALSE(folder.empty()) << "TALUN_OUT names the folder of the source";
    // The program's defaults: quick fades on, 10 ms long.
    appdoubles::setPref<LONG>(YQPREF_QUICKFADES, 1);
    appdoubles::setPref<LONGLONG>(YQPREF_QUICKFADELEN, 100000);
    YQMEDIA* m = nullptr;
    ASSERT_EQ(MediaPool_AddFile(doc, (folder + "source.wav").c_str(), nullptr, &m), S_OK);
    media.push_back(m);
    addCase(0, 10 * kSecond, 0, kSecond);
    addCase(11 * kSecond, 3 * kSecond, kSecond, 0);
    addCase(15 * kSecond, 3 * kSecond, 0, 0);
    lstrcpyA(doc->szRecordFolder, "C:\\");
    ASSERT_EQ(ProjFile_SaveAs(doc, (folder + "cases.tal").c_str(), 0, nullptr), S_OK);

    edit(doc);
    renderTo(doc, "fresh.wav");

    YQPROJFILEJOB job{};
    lstrcpynA(job.szPath, (folder + "cases.tal").c_str(), MAX_PATH);
    YQPROJECT* loaded = nullptr;
    ASSERT_EQ(ProjFile_OpenPath(&job, &loaded), S_OK) << job.szDetails;
    ProjFile_FreeJobResults(&job);
    ASSERT_NE(loaded, nullptr);
    edit(loaded);
    renderTo(loaded, "reopened.wav");
    Project_Destroy(loaded);
}
