// The program's commands. Each takes the arguments after its name and gives
// the exit status; a wrong command line or an unreadable file ends it with a
// Failure (exit_status.hpp), which main() reports in one line.
#pragma once

#include <string>
#include <vector>

namespace cli {

using Args = std::vector<std::string>;

int runCheck(const Args& args);
int runFix(const Args& args);
int runExport(const Args& args);
int runConvert(const Args& args);

}  // namespace cli
