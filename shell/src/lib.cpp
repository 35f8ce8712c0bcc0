// run(): builds the application around the page and runs its event loop.
#include "lib.hpp"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "commands.hpp"

namespace quillmere::shell {

// ---------------------------------------------------------------- run

namespace {

[[noreturn]] void fail(const std::string& line) {
    // Two threads can fail at once (each X connection reports a lost display):
    // the first one writes the one line and ends the program, the others wait.
    static std::atomic<bool> failing{false};
    if (failing.exchange(true)) {
        for (;;) pause();
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    std::_Exit(kFailureStatus);
}

struct Assembly {
    const StartupOptions* options;
    std::optional<Context> context;
};

// An exception out of the assembly (memory exhausted, say) is a failed assembly.
void* assemble_on_thread(void* arg) {
    auto* job = static_cast<Assembly*>(arg);
    pthread_setname_np(pthread_self(), "gen-app-context");
    try {
        job->context = job->options->assemble();
    } catch (...) {
        job->context.reset();
    }
    return nullptr;
}

[[noreturn]] void fail_while_running(const std::string& reason) {
    fail("error while running ACH Quillmere: " + reason);
}

[[noreturn]] void on_terminate() {
    std::string reason = "an unexpected internal error";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            reason = e.what();
        } catch (...) {
        }
    }
    fail_while_running(reason);
}

}  // namespace

void install_failure_handler() { std::set_terminate(on_terminate); }

void run_with(const StartupOptions& options) {
    install_failure_handler();
    Builder builder;
    builder.dialogs = DialogService{};
    builder.commands = file_commands();

    // The context is assembled on a thread with a large stack; the main thread waits.
    Assembly job{&options, std::nullopt};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int err = pthread_attr_setstacksize(&attr, options.stack_bytes);
    pthread_t thread;
    if (!err) err = pthread_create(&thread, &attr, assemble_on_thread, &job);
    pthread_attr_destroy(&attr);
    if (err) fail("unable to create thread with 8MiB stack: " + os_error_text(err));
    pthread_join(thread, nullptr);
    if (!job.context) fail("the generated application context failed during its creation");

    if (auto ran = build_and_run(std::move(builder), std::move(*job.context), fail_while_running); !ran)
        fail_while_running(ran.error);
}

void run() { run_with(StartupOptions{}); }

}  // namespace quillmere::shell
