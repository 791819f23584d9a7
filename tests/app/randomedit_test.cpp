// randomedit_test.cpp - random edits from four threads under the document
// lock, with readers walking the document meanwhile, leave a document whose
// invariants hold.
#include <atomic>
#include <random>
#include <set>
#include <string>
#include <thread>
#include "appfixture.h"
#include "projectinvariants.h"

using invariants::brokenInvariant;
using invariants::item;

using ProjectInvariants = AppDocument;

// Results of the edits are ignored on purpose of the check: an edit may be refused, but the
// invariants must hold whenever the lock is free.
TEST_F(ProjectInvariants, RandomEditsFromFourThreads)
{
    // Takes start at most 29 s into the media and last at most 10 s when created, so 60 s covers
    // them.
    TestMedia media(YQMT_AUDIO, sec(60));
    YQTRACK* tracks[3];
    for (auto& t : tracks)
        t = addTrack(YQMT_AUDIO);

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, readFailures{0};
    std::string readerBroke;
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            while (!stop) {
                // A failed lock is not held, so this path must skip both the check and the unlock.
                if (FAILED(Project_Lock(doc, FALSE))) {
                    ++readFailures;
                    continue;
                }
                std::string broken = brokenInvariant(doc);
                if (!broken.empty() && readerBroke.empty())
                    readerBroke = broken;
                Project_Unlock(doc, FALSE);
                ++reads;
                // Sleeping after the unlock gives the editors a chance to take the lock
                // exclusively.
                Sleep(1);
            }
        });

    std::atomic<int> done{0};
    auto editor = [&](unsigned seed) {
        // Each thread owns its generator, since std::mt19937 is not synchronized; pick(n) yields 0
        // to n - 1 and needs n above 0.
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
        for (int op = 0; op < 250; ++op) {
            Project_Lock(doc, TRUE);
            YQTRACK* track = tracks[pick(3)];
            const LONG n = track->hEvents->count;
            YQTRACKEVENT* e = n ? item<YQTRACKEVENT>(track->hEvents, pick(n)) : nullptr;
            // An empty track always gets case 0, so the other cases can rely on e not being null.
            switch (n ? pick(7) : 0) {
            case 0: {
                YQTRACKEVENT* created = nullptr;
                if (SUCCEEDED(Event_CreateWithLength(&created, doc, track, sec(pick(100)), sec(1 + pick(10))))) {
                    YQREGION templ{};
                    templ.ntStrmStart = sec(pick(30));
                    templ.ntStrmLength = created->ntLength;
                    Event_CreateAndAddTake(doc, created, &media.media, &templ, 0, TRUE, TRUE);
                }
                break;
            }
            case 1: {
                YQTRACKEVENT* right = nullptr;
                // The split point runs from 1 to ntLength + 1 units after the start: a length of
                // 10 gives offsets 1 to 11, so the event's end and one unit past it are tried too.
                Event_Split(doc, e, e->ntStart + 1 + (NANOTIME)(rng() % (unsigned)(e->ntLength + 1)), 0, FALSE,
                            &right);
                break;
            }
            case 2:
                if (pick(2))
                    Event_TrimStart(doc, e, e->ntStart + e->ntLength / 3);
                else
                    Event_TrimEnd(doc, e, e->ntStart + e->ntLength / 2);
                break;
            case 3:
                if (pick(2))
                    Event_SetStart(doc, e, sec(pick(100)), nullptr);
                else
                    Event_MoveToTrack(doc, tracks[pick(3)], e, sec(pick(100)), FALSE);
                break;
            case 4:
                Event_Delete(doc, e, TRUE);
                break;
            case 5: {
                HYQLIST objects = nullptr;
                YqList_CreateExZ(&objects, sizeof(void*), 0, 4, 0, nullptr, nullptr, nullptr);
                // One to three draws, skipping empty tracks, so the list may end up empty or hold
                // the same event twice.
                for (int k = 1 + pick(3); k > 0; --k) {
                    YQTRACK* t = tracks[pick(3)];
                    if (t->hEvents->count) {
                        void* ev = item<YQTRACKEVENT>(t->hEvents, pick(t->hEvents->count));
                        YqList_InsertList(objects, -1, &ev, 1);
                    }
                }
                YQEVENTGROUP* g = nullptr;
                Project_CreateGroup(&g, doc, objects);
                YqList_Destroy(objects);
                break;
            }
            case 6: {
                YQFADE f = e->Fade;
                // Each fade is 0 to 7 s, so the two together can be longer than the event.
                f.ntIn = sec(pick(8));
                f.ntOut = sec(pick(8));
                Event_SetFades(e, &f);
                if (e->pGroup && pick(2))
                    Group_RemoveEvent(doc, e, FALSE, TRUE);
                break;
            }
            }
            Project_Unlock(doc, TRUE);
            // Counts attempts, not successes, which makes the total exactly 4 * 250 = 1000.
            ++done;
        }
    };
    std::vector<std::thread> editors;
    // The seeds are fixed (1234, 1311, 1388, 1465), but the interleaving of the threads still
    // varies between runs.
    for (unsigned s = 0; s < 4; ++s)
        editors.emplace_back(editor, 1234 + s * 77);
    for (auto& t : editors)
        t.join();
    // Set only after the editors are joined, so the readers keep checking during the whole run of
    // edits.
    stop = true;
    for (auto& t : readers)
        t.join();

    EXPECT_EQ(done, 1000);
    EXPECT_EQ(brokenInvariant(doc), "");
    EXPECT_EQ(readerBroke, "") << "a reader saw a half-made change";
    EXPECT_GT(reads, 0);
    // Both counts return to zero only if every lock was matched by its unlock.
    EXPECT_EQ(doc->cExclusive, 0);
    EXPECT_EQ(doc->cSharedHolders, 0);
    LONG events = 0;
    for (auto& t : tracks)
        events += t->hEvents->count;
    // An empty document could satisfy the invariants trivially, so some events must survive.
    EXPECT_GT(events, 0);
    // Project_Destroy in TearDown frees everything that is left.
}
