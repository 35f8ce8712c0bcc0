// The command-line program `quillmere`: check, repair, export and convert ACH
// files with the native core, for scripts and pipelines.
#include <exception>
#include <map>
#include <new>
#include <string>

#include "commands.hpp"
#include "console.hpp"
#include "exit_status.hpp"
#include "help.hpp"

// The command handlers share one signature, so adding a command means one more entry in the map,
// plus its name in the three usage messages below.
int main(int argc, char** argv) {
    using namespace cli;
    const Args all(argv + 1, argv + argc);
    static const std::map<std::string, int (*)(const Args&)> commands = {
        {"check", runCheck}, {"fix", runFix}, {"export", runExport}, {"convert", runConvert}};
    try {
        if (all.empty())
            throw usageError("a command is needed: check, fix, export or convert (see 'quillmere --help')");
        const std::string& name = all.front();
        if (name == "--help" || name == "-h" || name == "help") {
            // Only the word help takes a topic: "help fix" gives the help of fix, while "--help
            // fix" gives the program's.
            const std::string topic = all.size() > 1 && name == "help" ? all[1] : "";
            if (!topic.empty() && commands.count(topic) == 0)
                throw usageError("no help for '" + topic + "': check, fix, export or convert (see 'quillmere --help')");
            return printHelp(topic);
        }
        const auto it = commands.find(name);
        if (it == commands.end())
            throw usageError("unknown command '" + name + "': check, fix, export or convert (see 'quillmere --help')");
        // The command gets the arguments after its own name, so for "check a.ach" it sees just
        // "a.ach".
        const int status = it->second(Args(all.begin() + 1, all.end()));
        // Buffered text may meet a write error only when it is flushed, so the flush comes before
        // the test; a failure here replaces the command's own status.
        out().flush();
        if (out().failed()) throw Failure("cannot write to standard output");
        return status;
    } catch (const Failure& f) {
        note("quillmere: " + std::string(f.what()));
        return f.status;
    } catch (const std::bad_alloc&) {
        note("quillmere: not enough memory for this file");
        return kCannot;
    }
}
