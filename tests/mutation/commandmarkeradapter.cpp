// commandmarkeradapter.cpp - the stored texts of command markers in the
// campaign: damaged "type:parameter" texts split into buffers of every size
// from none to more than enough, and composed again.  The splits must stay
// inside their buffers and end terminated; a split that fits composes back
// into a text that splits into the same two parts.
#include <string.h>
#include <string>
#include "campaign.h"
#include "markerlist.h"

namespace mutation {
namespace {

std::vector<Sample> samples()
{
    return {
        textSample("url", "URL:http://example.org/a:b", ":\t"),
        textSample("escaped", "ty\t:pe\t\twith\ttabs:para:meter\t:x", ":\t"),
        textSample("plain", "Chapter without parameter", ":\t"),
    };
}

void readText(Mutant& m)
{
    const std::vector<uint8_t>& bytes = m.bytes();
    char* text = reinterpret_cast<char*>(m.buffer(bytes.size() + 1));
    memcpy(text, bytes.data(), bytes.size());
    text[bytes.size()] = 0;
    const int sizes[] = {1, 2, 7, (int)bytes.size() + 1};
    for (int typeSize : sizes) {
        for (int parameterSize : sizes) {
            char* type = reinterpret_cast<char*>(m.buffer((size_t)typeSize));
            char* parameter = reinterpret_cast<char*>(m.buffer((size_t)parameterSize));
            CommandMarker_SplitText(type, typeSize, parameter, parameterSize, text);
            if (!memchr(type, 0, (size_t)typeSize) || !memchr(parameter, 0, (size_t)parameterSize))
                m.fail("a split of sizes %d, %d is not terminated", typeSize, parameterSize);
        }
    }
    // With room for the whole text the split composes back to the same parts.
    const size_t whole = bytes.size() + 1;
    std::string type(whole, '\0'), parameter(whole, '\0');
    CommandMarker_SplitText(&type[0], (int)whole, &parameter[0], (int)whole, text);
    type.resize(strlen(type.c_str()));
    parameter.resize(strlen(parameter.c_str()));
    const size_t room = 2 * whole + 2;
    char* composed = reinterpret_cast<char*>(m.buffer(room));
    if (FAILED(CommandMarker_ComposeText(composed, (int)room, type.c_str(), parameter.c_str()))) {
        m.fail("the parts of a split do not compose into %zu bytes", room);
        return;
    }
    std::string type2(room, '\0'), parameter2(room, '\0');
    CommandMarker_SplitText(&type2[0], (int)room, &parameter2[0], (int)room, composed);
    if (strcmp(type.c_str(), type2.c_str()) != 0 || strcmp(parameter.c_str(), parameter2.c_str()) != 0)
        m.fail("composing and splitting again changes the parts");
    // Too small a buffer is refused whole.
    if (CommandMarker_ComposeText(composed, (int)strlen(composed), type.c_str(), parameter.c_str()) == S_OK)
        m.fail("a text composed into a buffer one byte short");
}

}  // namespace

extern const Adapter commandMarkerAdapter = {".txt", samples, readText, nullptr, nullptr, nullptr};

}  // namespace mutation
