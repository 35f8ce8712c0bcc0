// The program's entry: run() builds the application and runs its event loop.
#ifndef QUILLMERE_SHELL_LIB_HPP
#define QUILLMERE_SHELL_LIB_HPP

#include <cstddef>
#include <functional>
#include <optional>

#include "app.hpp"

namespace quillmere::shell {

// Every start-up or run failure writes one line to standard error and ends the
// process with this status.
inline constexpr int kFailureStatus = 101;
inline constexpr std::size_t kStartupStackBytes = 8 * 1024 * 1024;

// What run() uses to build the context. Tests replace parts of it to reach the
// failure paths; the program itself always runs with the defaults.
struct StartupOptions {
    std::size_t stack_bytes = kStartupStackBytes;
    std::function<std::optional<Context>()> assemble = assemble_context;
};

void run();
void run_with(const StartupOptions& options);

// Makes an exception that nothing catches (while the application runs) a failure
// like the others: one line on standard error and kFailureStatus. run_with()
// installs it first.
void install_failure_handler();

}  // namespace quillmere::shell

#endif
