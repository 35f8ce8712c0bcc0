// The program's exit statuses and the failures that end a command early.
#pragma once

#include <stdexcept>
#include <string>

#include "quillmere/analysis_result.hpp"

namespace cli {

enum ExitStatus : int {
    kPass = 0,    // every file passed; a command did what it was asked
    kWarn = 1,    // the worst finding is a warning
    kFail = 2,    // a file has an error; a repair or conversion could not be made
    kCannot = 3,  // a wrong command line, or a file that could not be read or written
};

// The status of one analysis.
inline ExitStatus statusOf(quillmere::AnalysisStatus s) {
    if (s == quillmere::AnalysisStatus::Fail) return kFail;
    return s == quillmere::AnalysisStatus::Warn ? kWarn : kPass;
}

// A command that cannot go on: its one line for standard error and the exit status.
struct Failure : std::runtime_error {
    ExitStatus status;
    Failure(const std::string& line, ExitStatus s = kCannot) : std::runtime_error(line), status(s) {}
};

// A wrong command line (an unknown option, a missing argument): exit status 3.
inline Failure usageError(const std::string& line) { return Failure(line, kCannot); }

}  // namespace cli
