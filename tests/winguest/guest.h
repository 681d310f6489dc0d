// The simulated Windows guest's entry: one call of one of its programs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "winguest/machine.h"

namespace winguest {

// The program a call is for: argv[0]'s base name in lower case without ".exe".
std::string ProgramName(std::string_view argv0);

// Runs one call (argv[0] the program as started): appends argv to the
// journal named by WINGUEST_JOURNAL, loads the machine from the file named
// by WINGUEST_STATE, answers from an injected failure or the command itself,
// and writes the machine back when the call changed it.
Reply Main(const std::vector<std::string>& argv);

}  // namespace winguest
