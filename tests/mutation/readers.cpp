// readers.cpp - the campaign's table: every reader of outside bytes, the
// mutants it gets in CI, and its adapter.  The CTest test of a line is
// mutation.<name>; the build finds the names in the lines below.
#include "campaign.h"

namespace mutation {

extern const Adapter wavAdapter;

const Reader kReaders[] = {
    {"wav", 2500, &wavAdapter},
};

const size_t kReaderCount = sizeof(kReaders) / sizeof(kReaders[0]);

}  // namespace mutation
