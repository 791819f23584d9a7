// renamelist.cpp - joining two lists of deferred renames.
#include "renamelist.h"

namespace yqsetup {
namespace {

// The list's strings without the list terminator: every string ends with
// its own terminator.
std::string entries(const std::string& list)
{
    std::string body = list;
    // An empty list holds nothing but terminators.
    if (body.find_first_not_of('\0') == std::string::npos)
        return std::string();
    if (body.back() != '\0')
        body += '\0';
    else if (body.size() >= 2 && body[body.size() - 2] == '\0')
        body.pop_back();
    return body;
}

}  // namespace

std::string JoinRenameLists(const std::string& first, const std::string& second)
{
    std::string joined = entries(first) + entries(second);
    joined += '\0';
    return joined;
}

}  // namespace yqsetup
