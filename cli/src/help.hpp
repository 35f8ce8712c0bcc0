// The help texts: the program's and each command's, written for a person.
#pragma once

#include <string>

namespace cli {

// Prints the help of `command` ("" for the program) on standard output; gives exit status 0.
int printHelp(const std::string& command);

}  // namespace cli
