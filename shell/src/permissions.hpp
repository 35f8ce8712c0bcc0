// The shell's allow-list of its own services that the page may call through the
// bridge. The program's two commands are outside it (commands.hpp).
#ifndef QUILLMERE_SHELL_PERMISSIONS_HPP
#define QUILLMERE_SHELL_PERMISSIONS_HPP

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::shell {

// One permission a service defines: an id such as "dialog:allow-open" and the
// commands it allows.
struct ServicePermission {
    std::string_view id;
    std::vector<std::string_view> commands;
};

struct Service {
    std::string_view name;                   // "dialog"
    std::vector<std::string_view> commands;  // every command the service has
    std::vector<ServicePermission> permissions;
    std::vector<std::string_view> default_set;  // permission ids of "<name>:default"
};

// A grant for some windows, for local content only.
struct Capability {
    std::vector<std::string_view> windows;
    std::vector<std::string_view> permissions;  // permission ids or "<service>:default"
};

struct AllowedCommand {
    std::string service, command;
    std::vector<std::string> windows;
    bool local_only;
};

struct PermissionTable {
    std::vector<Service> services;
    std::vector<AllowedCommand> allowed;
};

// The services this shell offers the page and the one capability of window "main".
std::vector<Service> shell_services();
Capability main_capability();

// Expands the capability into the commands it allows; nullopt when it names a
// permission that no service defines.
std::optional<PermissionTable> resolve_permissions(std::vector<Service> services, const Capability& capability);

enum class Access { allowed, refused, unknown };
Access check_access(const PermissionTable& table, std::string_view service, std::string_view command,
                    std::string_view window, bool local);

// The shell's answer to a refused call, e.g. for "dialog" "message" on "main".
std::string refusal_text(std::string_view service, std::string_view command, std::string_view window);

}  // namespace quillmere::shell

#endif
