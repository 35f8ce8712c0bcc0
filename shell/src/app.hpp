// The application around the page: the builder that run() fills, the context
// assembled at start-up, and building and running the GTK application.
#ifndef QUILLMERE_SHELL_APP_HPP
#define QUILLMERE_SHELL_APP_HPP

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands.hpp"
#include "config.hpp"
#include "permissions.hpp"

namespace quillmere::shell {

// The native file dialogs the page may ask for through the bridge: they add the
// commands "dialog|open" and "dialog|save" to the table when the application is
// built.
struct DialogService {};

struct Builder {
    std::optional<DialogService> dialogs;
    CommandTable commands;  // the program's commands; the shell's default has none
};

// Everything the application needs, assembled once at start-up and owned by the
// application from then on.
struct Context {
    std::string_view product_name, version, identifier;
    WindowConfig window;
    std::string_view content_security_policy;
    PackageInfo package;
    const IconPixels* icon;
    PermissionTable permissions;
    std::string_view bridge_script, dialog_script;
    std::size_t asset_count;
};

std::optional<Context> assemble_context();

// Ends the program for a failure that happens inside the running event loop, with
// its reason; it does not return.
using FailureHandler = void (*)(const std::string& reason);

// Builds the application from the builder and the context and runs the event loop
// until the user quits. Fails with the reason when building or running fails; a
// failure that cannot return to the caller (the display connection lost) goes to
// `fail`.
Result<Nothing> build_and_run(Builder builder, Context context, FailureHandler fail);

// Set in the environment by the window-test harness only: lets WebKitWebDriver
// drive the window.
inline constexpr const char* kAutomationVariable = "QUILLMERE_WEBDRIVER";

}  // namespace quillmere::shell

#endif
