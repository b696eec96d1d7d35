// The lngtool command line, apart from the process around it so that tests
// can run whole commands.
#pragma once

#include <string>
#include <vector>

namespace lngtool {

// Runs `arguments` (without the program name). What the command writes to
// standard output goes to `out` (the template's bytes, check's findings),
// messages to `err`. Returns the exit status: 0 done and clean, 1 check found
// problems, 2 wrong usage or an input that cannot be read.
int RunLngtool(const std::vector<std::string>& arguments, std::string* out, std::string* err);

}  // namespace lngtool
