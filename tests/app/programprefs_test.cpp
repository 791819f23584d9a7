// The Windows half of tests/exe/interop/program_test.py: the preferences
// record that a run of talun.exe wrote at its shut-down, read back from the
// program's own settings by the preferences' load (the store read and the
// validation, without marking a run as started) and dumped as bytes for
// the script's checksum.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include "test_paths.h"
#include "prefsprogram.h"
#include "talun/prefs.h"
#include "talunk.h"

TEST(DISABLED_ProgramPrefs, DumpsTheStoredRecord)
{
    const std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    HYQMETRIC store = nullptr;
    ASSERT_EQ(YqMetric_Open(&store, "Talun", 0x010000D0, nullptr), S_OK);
    tPREFS p{};
    Prefs_ReadStore(store, &p);
    Prefs_Validate(&p);
    YqMetric_Close(store);
    FILE* f = fopen((out + "\\prefs.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(&p, sizeof(p), 1, f);
    fclose(f);
}
