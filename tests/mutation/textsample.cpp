// textsample.cpp - samples of text for the campaign, cut at chosen
// characters.
#include "campaign.h"

namespace mutation {

Sample textSample(const char* name, const std::string& bytes, const std::string& cuts)
{
    Sample s{name, std::vector<uint8_t>(bytes.begin(), bytes.end()), {}, {}};
    for (size_t i = 0; i < bytes.size(); ++i)
        if (cuts.find(bytes[i]) != std::string::npos)
            s.boundaries.push_back(i);
    return s;
}

}  // namespace mutation
