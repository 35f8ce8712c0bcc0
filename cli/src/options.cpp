/*
 * Sorts a command's arguments into switches, values and operands by the spec passed in, and
 * refuses what does not fit with a usageError that points to that command's help. A help option
 * sets a flag and parsing goes on, so a later wrong option still throws. singleInput and
 * requiredOutput work on the parsed result, which lets a caller look at that flag before it asks
 * for files.
 */
#include "options.hpp"

#include "exit_status.hpp"

namespace cli {

std::optional<std::string> ParsedOptions::value(const std::string& name) const {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

ParsedOptions parseOptions(const std::string& command, const std::vector<std::string>& args, const OptionSpec& spec) {
    const std::string see = " (see 'quillmere " + command + " --help')";
    ParsedOptions out;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a == "-" || a.empty() || a[0] != '-') {
            out.operands.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "-h" || a == "--help") {
            out.help = true;
            continue;
        }
        // Only names with two dashes split at "=": "--today=2026-01-02" gives "--today", while
        // "-o=x" stays whole and ends as unknown.
        const size_t eq = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
        const std::string name = a.substr(0, eq);
        if (spec.switches.count(name) > 0 && eq == std::string::npos) {
            out.switches.insert(name);
        } else if (spec.valued.count(name) > 0) {
            std::string value;
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like, so "-o -" gives the value
                // "-"; ++i keeps it from being read again.
                value = args[++i];
            } else {
                throw usageError("option " + name + " needs a value" + see);
            }
            if (out.values.count(name) > 0) throw usageError("option " + name + " is given twice" + see);
            out.values[name] = value;
        } else if (spec.switches.count(name) > 0) {
            // Reached for a switch written with "=", as in "--json=1".
            throw usageError("option " + name + " takes no value" + see);
        } else {
            throw usageError("unknown option " + a + " for '" + command + "'" + see);
        }
    }
    return out;
}

std::string singleInput(const ParsedOptions& o, const std::string& command) {
    if (o.operands.size() != 1)
        throw usageError(command + (o.operands.empty() ? " needs a file" : " takes one file, not several") +
                         " (see 'quillmere " + command + " --help')");
    return o.operands.front();
}

std::string requiredOutput(const ParsedOptions& o, const std::string& command) {
    const auto target = o.value("-o");
    // An explicit empty value, as in -o "", counts as missing.
    if (!target || target->empty())
        throw usageError(command + " needs an output file: -o OUT (see 'quillmere " + command + " --help')");
    return *target;
}

}  // namespace cli
