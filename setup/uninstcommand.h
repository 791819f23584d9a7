// uninstcommand.h - the uninstaller's command line as the uninstall driver
// reads it: program -f"log file" -zProduct.
#pragma once

#include <string>

namespace yqsetup {

struct UninstallCommand {
    std::string program;  // the uninstaller program: the text before " -f"
    std::string product;  // the product: the text after "-z"
};

// Each part has one leading and one trailing double quote removed; a part
// that is missing, or holds 260 characters or more, is empty.
UninstallCommand ParseUninstallCommand(const char* commandLine);

// The command line that uninstalls a dependent product with its log file:
// "program" -y -f"log".  Empty when either text holds a double quote or a
// control character (it would change the arguments), or is empty.
std::string DependentCommand(const std::string& program, const std::string& log);

}  // namespace yqsetup
