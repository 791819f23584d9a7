// The Windows half of the project file's interop script
// (interop/projfile_test.py): a project saved for the script's own RIFF-64
// walker, and the older files the script builds opened and dumped.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fstream>
#include "persistfixture.h"
#include "talun/projfile.h"

#include "projfilereach.h"
namespace {

std::string outDir()
{
    const char* out = getenv("TALUN_OUT");
    return out ? std::string(out) + "\\" : std::string();
}

class DISABLED_ProjFileInterop : public PersistDocument {};

TEST_F(DISABLED_ProjFileInterop, SaveForTheWalker)
{
    ASSERT_FALSE(outDir().empty());
    buildProject();
    ASSERT_EQ(S_OK, ProjFile_SaveAs(doc, (outDir() + "walk.prj").c_str(), 0, nullptr));
    std::ofstream(outDir() + "walk.dump") << dump::project(doc);
}

TEST_F(DISABLED_ProjFileInterop, OpenTheOlderFiles)
{
    ASSERT_FALSE(outDir().empty());
    YQPROJFILEJOB job{};
    lstrcpynA(job.szPath, (outDir() + "old.prj").c_str(), MAX_PATH);
    YQPROJECT* back = nullptr;
    const HRESULT hr = ProjFile_OpenPath(&job, &back);
    ProjFile_FreeJobResults(&job);
    ASSERT_EQ(S_OK, hr);
    others.push_back(back);
    std::ofstream(outDir() + "old.dump") << "missing " << job.fMediaMissing << "\n" << dump::project(back);
}

}  // namespace
