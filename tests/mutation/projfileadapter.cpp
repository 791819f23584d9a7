// projfileadapter.cpp - project files in the campaign: a saved sample
// project (see projectsample.h) opened by ProjFile_Open.  Every mutant must
// open with a failure or a result the open documents (S_OK or the damaged
// warning); an opened project must save again and that file must open.
#include <string.h>
#include "campaign.h"
#include "projectsample.h"
#include "talun/projfile.h"
#include "appdoubles.h"

#include "../app/projfilereach.h"
namespace mutation {

void setUpTestFilters();  // graphimageadapter.cpp

namespace {

// Record fields of the file form worth damaging: the chunk's GUID and the
// offsets in its data.
struct RecordFields {
    GUID id;
    std::vector<std::pair<size_t, const char*>> fields;
};

std::vector<Sample> samples()
{
    setUpTestFilters();
    std::vector<Sample> all;
    YQPROJECT* doc = buildSampleProject();
    const std::string path = workFolder() + "sample.prj";
    if (!doc || FAILED(ProjFile_SaveAs(doc, path.c_str(), 0, nullptr))) {
        Project_Destroy(doc);
        return all;
    }
    Project_Destroy(doc);
    Sample s{"saved project", readFile(path), {}, {}};
    DeleteFileA(path.c_str());
    describeRiff64(s);
    static const RecordFields kRecords[] = {
        {{0xB28F2D5A, 0x230F, 0x11D2, {0x86, 0xAF, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}},
         {{0, "settings length"}, {64, "video flag"}, {68, "path bytes"}, {80 + 0, "first text"}}},
        {{0xB28F2D5D, 0x230F, 0x11D2, {0x86, 0xAF, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}},
         {{0, "media length"}, {16, "media path bytes"}}},
        {{0x4D6C0749, 0x2316, 0x11D2, {0x86, 0xB0, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}},
         {{0, "track length"}, {12, "track type"}, {16, "track name bytes"}, {24, "ruler flag"}}},
        {{0x168D206A, 0x2321, 0x11D2, {0x86, 0xB0, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}},
         {{0, "event length"}, {8, "event type"}, {32, "active take"}, {36, "event name bytes"}, {120, "group"}}},
        {{0x168D206D, 0x2321, 0x11D2, {0x86, 0xB0, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}},
         {{0, "take length"}, {4, "save number"}, {32, "take name bytes"}}},
        {{0x84701B5C, 0x6863, 0x11D2, {0x86, 0xFD, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}},
         {{0, "envelope length"}, {8, "envelope key"}, {24, "points"}}},
        {{0x69D46C25, 0x7F0B, 0x11D2, {0x87, 0x17, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}},
         {{4, "blob bytes"}, {8 + 28, "blob name length"}}},
        {{0x220D2BE2, 0x7FD3, 0x11D2, {0x87, 0x18, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}},
         {{0, "layout"}, {4, "buses"}, {8, "chains"}, {16, "rate"}, {20, "bits"}}},
        {{0x020881ED, 0xD34E, 0x11D2, {0x87, 0x6C, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}},
         {{0, "group length"}, {4, "group name bytes"}}},
    };
    for (const RecordFields& r : kRecords)
        for (size_t data : chunkData(s.bytes, r.id))
            for (const auto& f : r.fields)
                if (data + f.first + 4 <= s.bytes.size())
                    s.fields.push_back({data + f.first, 4, f.second});
    all.push_back(s);
    return all;
}

void read(Mutant& m)
{
    YQPROJFILEJOB* job = new YQPROJFILEJOB{};
    lstrcpynA(job->szPath, m.path().c_str(), MAX_PATH);
    YQPROJECT* doc = nullptr;
    const HRESULT hr = ProjFile_OpenPath(job, &doc);
    m.require(hr == S_OK, "pristine project file");
    if (SUCCEEDED(hr) && hr != S_OK && hr != YQ_S_PROJECTDAMAGED)
        m.fail("the open answered 0x%08lX", (unsigned long)hr);
    if (SUCCEEDED(hr) != (doc != nullptr))
        m.fail("the open gave 0x%08lX with document %p", (unsigned long)hr, (void*)doc);
    if (hr == YQ_S_PROJECTDAMAGED && (!job->fDamaged || !doc->fUntitled))
        m.fail("a damaged file opened without its warning");
    ProjFile_FreeJobResults(job);
    if (doc) {
        // What was opened saves again, and that file opens cleanly.
        const std::string again = workFolder() + "again.prj";
        HRESULT saved = ProjFile_SaveAs(doc, again.c_str(), 0, nullptr);
        if (FAILED(saved))
            m.fail("the opened project does not save: 0x%08lX", (unsigned long)saved);
        Project_Destroy(doc);
        if (SUCCEEDED(saved)) {
            YQPROJFILEJOB* reopen = new YQPROJFILEJOB{};
            lstrcpynA(reopen->szPath, again.c_str(), MAX_PATH);
            YQPROJECT* back = nullptr;
            HRESULT opened = ProjFile_OpenPath(reopen, &back);
            if (opened != S_OK)
                m.fail("the saved copy opens with 0x%08lX", (unsigned long)opened);
            ProjFile_FreeJobResults(reopen);
            Project_Destroy(back);
            delete reopen;
        }
        DeleteFileA(again.c_str());
    }
    delete job;
    // The doubles of the views keep a log of every call (the keyframe lanes
    // the video effects are given): it is the test program's, not the
    // reader's, and is emptied after every file.
    std::vector<appdoubles::KeyframeLane>().swap(appdoubles::shell().keyframeLanes);
    std::vector<std::string>().swap(appdoubles::shell().viewCalls);
}

}  // namespace

extern const Adapter projFileAdapter = {".prj", samples, read, setUpTestFilters, nullptr};

}  // namespace mutation
