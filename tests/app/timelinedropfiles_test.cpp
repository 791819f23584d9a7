// timelinedropfiles_test.cpp - the Windows halves of the interop scripts that
// drop media files made with python onto a project and judge the saved
// project read back by the project file's reader.
//
// TALUN_OUT is the scratch folder; TALUN_DROP_FILES lists the files
// (separated by '|').  TALUN_PROJECT names a saved project to list.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "mediafixture.h"
#include "timelinedrop.h"
#include "talun/projfile.h"

#include "projfilereach.h"
namespace {

// A file of the scratch folder.
std::string outPath(const std::string& name)
{
    const char* out = getenv("TALUN_OUT");
    return std::string(out ? out : ".") + "\\" + name;
}

std::vector<std::string> dropFiles()
{
    const char* list = getenv("TALUN_DROP_FILES");
    std::vector<std::string> files;
    std::string rest = list ? list : "";
    while (!rest.empty()) {
        const size_t bar = rest.find('|');
        files.push_back(rest.substr(0, bar));
        rest = bar == std::string::npos ? "" : rest.substr(bar + 1);
    }
    return files;
}

// One line per event: track index, media type, start, length, the active take's file.
bool listProject(const std::string& project, const std::string& listing)
{
    YQPROJFILEJOB job{};
    lstrcpynA(job.szPath, project.c_str(), MAX_PATH);
    YQPROJECT* loaded = nullptr;
    const HRESULT hr = ProjFile_OpenPath(&job, &loaded);
    ProjFile_FreeJobResults(&job);
    EXPECT_EQ(hr, S_OK) << project << ": " << job.szDetails;
    if (FAILED(hr) || !loaded)
        return false;
    FILE* f = fopen(listing.c_str(), "w");
    EXPECT_NE(f, nullptr) << listing;
    if (!f) {
        Project_Destroy(loaded);
        return false;
    }
    HYQLIST tracks = Project_GetTrackList(loaded);
    fprintf(f, "tracks %ld\n", (long)tracks->count);
    for (LONG i = 0; i < tracks->count; ++i) {
        YQTRACK* t = reinterpret_cast<YQTRACK**>(tracks->storage)[i];
        for (LONG k = 0; t->hEvents && k < t->hEvents->count; ++k) {
            YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(t->hEvents->storage)[k];
            fprintf(f, "event %ld %ld %lld %lld %s\n", (long)i, (long)e->eMediaType, (long long)e->ntStart,
                    (long long)e->ntLength, e->pActiveTake ? e->pActiveTake->pMedia->szFilePath : "-");
        }
    }
    fclose(f);
    Project_Destroy(loaded);
    return true;
}

class DISABLED_TimelineDropFiles : public MediaDocument {};

// Two projects of two audio tracks each: the files dropped at 10 s on the
// second track across tracks, and across time; saved and listed.
TEST_F(DISABLED_TimelineDropFiles, DropsAndSaves)
{
    const std::vector<std::string> files = dropFiles();
    ASSERT_GE(files.size(), 2u);
    const char* modes[] = {"across_tracks", "across_time"};
    for (int mode = 0; mode < 2; ++mode) {
        YQPROJECT* project = Project_Create();
        ASSERT_NE(project, nullptr);
        appdoubles::shell().currentProject = project;
        for (int i = 0; i < 2; ++i) {
            YQTRACK* t = nullptr;
            ASSERT_EQ(Project_AddTrack(&t, project, YQMT_AUDIO, -1, nullptr), S_OK);
        }
        HYQLIST requests = nullptr;
        for (const std::string& file : files)
            ASSERT_EQ(FileOpen_AddFile(&requests, file.c_str(), 0, -1, 0, nullptr), S_OK) << file;
        const tDROPTARGET at{TLDROP_PANE_DATA, TLDROP_HIT_ROW, 1, 10 * YQ_NT_SECOND, nullptr};
        EXPECT_EQ(TimelineDrop_Drop(project, requests, mode ? TLDROP_CMD_ACROSSTIME : TLDROP_CMD_ACROSSTRACKS, mode,
                                    &at),
                  S_OK);
        FileOpen_FreeList(requests);
        const std::string path = outPath(std::string(modes[mode]) + ".tal");
        EXPECT_EQ(ProjFile_SaveAs(project, path.c_str(), 0, nullptr), S_OK) << path;
        appdoubles::shell().currentProject = doc;
        Project_Destroy(project);
        EXPECT_TRUE(listProject(path, outPath(std::string(modes[mode]) + ".txt")));
    }
}

// Lists the project TALUN_PROJECT names into TALUN_OUT\listing.txt.
TEST_F(DISABLED_TimelineDropFiles, ListsAProject)
{
    const char* project = getenv("TALUN_PROJECT");
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(listProject(project, outPath("listing.txt")));
}

}  // namespace
