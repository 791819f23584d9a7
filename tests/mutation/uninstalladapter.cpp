// uninstalladapter.cpp - the installation support's readers of outside
// text in the campaign: the uninstaller's command line (its program and
// product, and the dependents' command lines built from them) and the
// Session Manager's lists of deferred renames, joined both ways round.
// Nothing is run and no registry value is written.
#include <string.h>

#include "campaign.h"
#include "renamelist.h"
#include "uninstcommand.h"

namespace mutation {
namespace {

// Cut at the blanks, quotes and switches, and between the list's strings.
const std::string kCuts(" \"-\0", 4);

std::vector<Sample> commandSamples()
{
    return {
        textSample("uninstaller", "\"C:\\Program Files\\Uninst\\uninst.exe\" -f\"C:\\Program Files\\Talun\\talun.isu\" "
                                  "-z\"Talun 1.0\"", kCuts),
        textSample("bare", "C:\\WINDOWS\\UNINST.EXE -fC:\\talun.isu -zTalun", kCuts),
    };
}

bool hasControl(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

void readCommand(Mutant& m)
{
    const std::vector<uint8_t>& bytes = m.bytes();
    char* text = reinterpret_cast<char*>(m.buffer(bytes.size() + 1));
    memcpy(text, bytes.data(), bytes.size());
    text[bytes.size()] = 0;
    const yqsetup::UninstallCommand command = yqsetup::ParseUninstallCommand(text);
    m.require(!command.program.empty() && !command.product.empty(), "the undamaged command line has both parts");
    if (command.program.size() >= 260 || command.product.size() >= 260)
        m.fail("a part of 260 characters or more: %zu, %zu", command.program.size(), command.product.size());
    if (!command.program.empty() && !strstr(text, command.program.c_str()))
        m.fail("the program is not text of the command line");
    if (!command.product.empty() && !strstr(text, command.product.c_str()))
        m.fail("the product is not text of the command line");
    // The product's text stands in for a hostile log file name.
    const std::string line = yqsetup::DependentCommand(command.program, command.product);
    if (line.empty())
        return;
    size_t quotes = 0;
    for (char c : line)
        quotes += c == '"';
    if (quotes != 4 || hasControl(line))
        m.fail("a dependent's command line with %zu quotes or a control character: %s", quotes, line.c_str());
    const std::string expected = "\"" + command.program + "\" -y -f\"" + command.product + "\"";
    if (line != expected)
        m.fail("the dependent's command line is %s", line.c_str());
}

// A literal's bytes with its inner terminators, without the compiler's.
template <size_t N>
std::string bytesOf(const char (&text)[N])
{
    return std::string(text, N - 1);
}

std::string fixedList()
{
    return bytesOf("\\??\\C:\\stage\\c.dll\0!\\??\\C:\\target\\c.dll\0\0");
}

std::vector<Sample> listSamples()
{
    return {
        textSample("renames", bytesOf("\\??\\C:\\stage\\a.dll\0!\\??\\C:\\target\\a.dll\0"
                                      "\\??\\C:\\stage\\b.dll\0\0\0"),
                   kCuts),
    };
}

// The list's text without its terminators at the end, and how many there
// were.
std::string content(const std::string& list, size_t* trailing = nullptr)
{
    size_t end = list.find_last_not_of('\0');
    std::string text = end == std::string::npos ? std::string() : list.substr(0, end + 1);
    if (trailing)
        *trailing = list.size() - text.size();
    return text;
}

bool onlyTerminators(const std::string& text, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < text.size(); ++i)
        if (text[i] != '\0')
            return false;
    return true;
}

void checkJoin(Mutant& m, const std::string& first, const std::string& second, const char* order)
{
    const std::string joined = yqsetup::JoinRenameLists(first, second);
    size_t trailing = 0;
    const std::string a = content(first, &trailing), b = content(second);
    if (joined.empty() || joined.back() != '\0' || ((!a.empty() || !b.empty()) && joined.size() < 2) ||
        ((!a.empty() || !b.empty()) && joined[joined.size() - 2] != '\0'))
        m.fail("%s: the joined list does not end with its terminators", order);
    if (joined.size() > first.size() + second.size() + 3)
        m.fail("%s: %zu bytes joined from %zu and %zu", order, joined.size(), first.size(), second.size());
    // The first list's entries come whole, ended, before the second's; the
    // first list's empty strings before its terminator stay with it.
    if (joined.compare(0, a.size(), a) != 0 || (!a.empty() && joined[a.size()] != '\0'))
        m.fail("%s: the first list's entries are not kept", order);
    const size_t from = a.empty() ? 0 : a.size() + 1;
    const size_t at = b.empty() ? joined.size() - 1 : joined.find(b, from);
    if (at == std::string::npos || !onlyTerminators(joined, from, at) ||
        (!a.empty() && at - a.size() > (trailing > 1 ? trailing - 1 : 1)))
        m.fail("%s: the second list's entries do not follow the first's", order);
    else if (!onlyTerminators(joined, at + b.size(), joined.size()))
        m.fail("%s: bytes after the second list's entries", order);
}

void readList(Mutant& m)
{
    const std::vector<uint8_t>& bytes = m.bytes();
    const uint8_t* copy = m.buffer(bytes.size());
    memcpy((void*)copy, bytes.data(), bytes.size());
    const std::string list(reinterpret_cast<const char*>(copy), bytes.size());
    checkJoin(m, list, fixedList(), "damaged first");
    checkJoin(m, fixedList(), list, "damaged second");
    checkJoin(m, list, list, "damaged both");
}

}  // namespace

extern const Adapter uninstCommandAdapter = {".txt", commandSamples, readCommand, nullptr, nullptr};
extern const Adapter renameListAdapter = {".bin", listSamples, readList, nullptr, nullptr};

}  // namespace mutation
