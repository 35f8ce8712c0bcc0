// The command line of one command: its switches, its options with a value
// ("-o OUT", "--to pain001", "--today=2026-01-02") and its operands (files;
// "-" is standard input). "--" ends the options. Anything else that starts
// with "-" is refused as an unknown option (exit status 3).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cli {

struct OptionSpec {
    std::set<std::string> switches;  // e.g. "--json", "--quiet"
    std::set<std::string> valued;    // e.g. "-o", "--today"
};

struct ParsedOptions {
    std::set<std::string> switches;
    std::map<std::string, std::string> values;
    std::vector<std::string> operands;
    bool help = false;  // -h or --help

    bool has(const std::string& s) const { return switches.count(s) > 0; }
    std::optional<std::string> value(const std::string& name) const;
};

// Throws the usage Failure for `command` on a wrong command line.
ParsedOptions parseOptions(const std::string& command, const std::vector<std::string>& args, const OptionSpec& spec);

// The one file a command takes, and its -o OUT: a usage Failure without them.
std::string singleInput(const ParsedOptions& o, const std::string& command);
std::string requiredOutput(const ParsedOptions& o, const std::string& command);

}  // namespace cli
