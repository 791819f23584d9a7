// uninstcommand.cpp - reading the uninstaller's command line and building
// the command lines of the dependents' uninstalls.
#include "uninstcommand.h"

#include <cstring>

#include "setup.h"

namespace yqsetup {
namespace {

// The two quotes are tested apart, so a text quoted at one end only still loses that quote. The
// length is measured after they are gone: 259 characters are kept, 260 give the empty string.
std::string unquoted(std::string text)
{
    if (!text.empty() && text.front() == '"')
        text.erase(0, 1);
    if (!text.empty() && text.back() == '"')
        text.pop_back();
    if (text.size() >= kTextMax)
        return std::string();
    return text;
}

bool isArgumentText(const std::string& text)
{
    if (text.empty() || text.size() >= kTextMax)
        return false;
    // Read as unsigned, so letters from 0x80 up pass; as signed chars they would be negative and
    // fall below 0x20.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F || c == '"')
            return false;
    return true;
}

}  // namespace

UninstallCommand ParseUninstallCommand(const char* commandLine)
{
    UninstallCommand command;
    if (!commandLine)
        return command;
    // Copies at most 32768 characters, even if no terminator comes before that.
    std::string line(commandLine, strnlen(commandLine, 32768));
    size_t f = line.find(" -f");
    if (f != std::string::npos)
        command.program = unquoted(line.substr(0, f));
    size_t z = line.find("-z");
    if (z != std::string::npos)
        command.product = unquoted(line.substr(z + 2));
    return command;
}

std::string DependentCommand(const std::string& program, const std::string& log)
{
    if (!isArgumentText(program) || !isArgumentText(log))
        return std::string();
    return "\"" + program + "\" -y -f\"" + log + "\"";
}

}  // namespace yqsetup
