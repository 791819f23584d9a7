// skipreport.cpp - linked into every test program: names each skipped test
// with its reason on a line of its own ("TALUN-SKIP: Suite.Test: reason"),
// and, when tests skipped and none failed, ends the output with
// "TALUN-SKIPPED", by which CTest reports the suite as skipped rather than
// passed.  scripts/test.sh then refuses any reason that is not in
// tests/platform-limits.txt.
#include <gtest/gtest.h>
#include <stdio.h>

namespace {

class SkipReport : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const ::testing::TestResult* r = info.result();
        if (!r || !r->Skipped())
            return;
        std::string reason;
        for (int i = 0; i < r->total_part_count(); ++i)
            if (r->GetTestPartResult(i).skipped())
                reason = r->GetTestPartResult(i).message();
        for (char& c : reason)
            if (c == '\n' || c == '\r')
                c = ' ';
        printf("TALUN-SKIP: %s.%s: %s\n", info.test_suite_name(), info.name(),
               reason.empty() ? "(no reason given)" : reason.c_str());
        fflush(stdout);
    }
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override
    {
        if (unit.skipped_test_count() > 0 && unit.failed_test_count() == 0) {
            printf("TALUN-SKIPPED\n");
            fflush(stdout);
        }
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipReport);
    return true;
}();

}  // namespace
