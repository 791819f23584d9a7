// mutator.h - damages a valid sample into a mutant, deterministically from
// a random source: bit flips, byte overwrites in header fields, fields set
// to extreme sizes and counts, truncations at structure boundaries.
#pragma once
#include "campaign.h"

namespace mutation {

// Applies one to four damages to a copy of the sample's bytes; describes
// them in *what ("field fmt.nBlockAlign=0x0; cut at 44").
std::vector<uint8_t> mutate(const Sample& sample, Random& random, std::string* what);

}  // namespace mutation
