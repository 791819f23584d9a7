// audiofileread.h - reading a mutant through the file library's flat
// calls as a program does: its file information, then the one audio
// stream's format and length, and reads into guarded buffers at the start,
// near the end and at a random place (shared by the readers of
// one-audio-stream files).
#pragma once
#include "campaign.h"

namespace mutation {

struct AudioFileLimits {
    // The most sample frames a file of that many bytes can hold.
    long long (*mostFrames)(size_t fileBytes, unsigned long align);
    // The most frames one read asks for.
    long readFrames;
    // The largest frame the filter may hand out, in bytes.
    unsigned long largestAlign;
};

void readAudioFile(Mutant& m, const AudioFileLimits& limits);

}  // namespace mutation
