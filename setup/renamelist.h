// renamelist.h - the Session Manager's list of renames that wait for the
// next start of the system: a multi-string of (source, target) pairs, an
// empty target meaning deletion, ended by one more terminator.
#pragma once

#include <string>

namespace yqsetup {

// The renames of first followed by those of second, as one list: first is
// cut at its final terminator.  A list without its terminators (damaged)
// is ended first, so that no entry of one list runs into the other.
std::string JoinRenameLists(const std::string& first, const std::string& second);

}  // namespace yqsetup
