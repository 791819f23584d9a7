// projectsample.h - the project that the project file's and the project
// stream's adapters damage: an audio track with takes, fades, envelopes and
// two effect chain entries of the test float filter, a video track with
// the empty pan/crop records the program stores without its video
// subsystem, a group, markers, a summary and a cart record.  The media are files that do not exist (they open offline).
#pragma once
#include "campaign.h"
#include "talun/project.h"

namespace mutation {

// A new document holding the sample project; the caller destroys it.
YQPROJECT* buildSampleProject();
// Every event of the document, track by track (a list the caller destroys).
HYQLIST projectEvents(YQPROJECT* doc);
// The offsets of the data of every chunk of the GUID in a RIFF-64 file.
std::vector<size_t> chunkData(const std::vector<uint8_t>& bytes, const GUID& id);

}  // namespace mutation
