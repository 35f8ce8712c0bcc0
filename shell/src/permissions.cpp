// The permission table: the dialog service's permissions and the capability of
// window "main", resolved into the commands each window may call.
#include "permissions.hpp"

#include <algorithm>
#include <iterator>

namespace quillmere::shell {

std::vector<Service> shell_services() {
    // The two arrays run in step: allow_ids[i] permits commands[i]. A new command needs its id at
    // the same place, because the loop below takes its length from `commands` alone.
    static constexpr std::string_view commands[] = {"open", "save", "message", "ask", "confirm"};
    static constexpr std::string_view allow_ids[] = {"dialog:allow-open", "dialog:allow-save", "dialog:allow-message",
                                                     "dialog:allow-ask", "dialog:allow-confirm"};
    Service dialog{"dialog", {std::begin(commands), std::end(commands)}, {}, {}};
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        dialog.permissions.push_back({allow_ids[i], {commands[i]}});
        dialog.default_set.push_back(allow_ids[i]);
    }
    return {dialog};
}

// Window "main", local content only: the open and save dialogs and nothing more of
// the dialog service.
Capability main_capability() { return {{"main"}, {"dialog:allow-open", "dialog:allow-save"}}; }

namespace {

// The pointer leads into `services` and holds only while that vector and its permission lists stay
// unchanged.
const ServicePermission* find_permission(const std::vector<Service>& services, std::string_view id) {
    for (const auto& s : services)
        for (const auto& p : s.permissions)
            if (p.id == id) return &p;
    return nullptr;
}

const Service* find_service(const std::vector<Service>& services, std::string_view name) {
    for (const auto& s : services)
        if (s.name == name) return &s;
    return nullptr;
}

// A command already in the table is left as it is, so a capability that lists both
// "dialog:default" and "dialog:allow-open" yields one entry for "open".
void allow(PermissionTable& table, std::string_view service, std::string_view command, const Capability& cap) {
    for (const auto& a : table.allowed)
        if (a.service == service && a.command == command) return;
    // The closing `true` is local_only: no entry made here serves remote content.
    AllowedCommand entry{std::string(service), std::string(command), {}, true};
    for (const auto w : cap.windows) entry.windows.emplace_back(w);
    table.allowed.push_back(std::move(entry));
}

}  // namespace

std::optional<PermissionTable> resolve_permissions(std::vector<Service> services, const Capability& capability) {
    // The services move into the table first, so the lookups below point into the table's own
    // copy; `services` must not be used after this.
    PermissionTable table{std::move(services), {}};
    for (const auto id : capability.permissions) {
        // An ordinary id stands for itself. "dialog:default" is replaced by the default_set of
        // "dialog", which holds five ids in shell_services().
        std::vector<std::string_view> ids{id};
        const auto colon = id.find(':');
        if (colon != std::string_view::npos && id.substr(colon + 1) == "default") {
            const Service* s = find_service(table.services, id.substr(0, colon));
            if (!s) return std::nullopt;
            ids = s->default_set;
        }
        for (const auto pid : ids) {
            const ServicePermission* p = find_permission(table.services, pid);
            // One unknown id fails the whole capability; a partly filled table is never returned.
            if (!p) return std::nullopt;
            // "dialog:allow-open" gives "dialog". The entry is filed under this prefix, so a
            // permission id must begin with the name of its own service for check_access() to find
            // it.
            const auto service = pid.substr(0, pid.find(':'));
            for (const auto command : p->commands) allow(table, service, command, capability);
        }
    }
    return table;
}

Access check_access(const PermissionTable& table, std::string_view service, std::string_view command,
                    std::string_view window, bool local) {
    const Service* s = find_service(table.services, service);
    // Existence is settled before any grant is looked at. With main_capability(), "dialog"
    // "message" exists without a grant and is refused, while a command missing from the service's
    // list is unknown.
    if (!s || std::find(s->commands.begin(), s->commands.end(), command) == s->commands.end()) return Access::unknown;
    for (const auto& a : table.allowed) {
        if (a.service != service || a.command != command) continue;
        const bool window_ok = std::find(a.windows.begin(), a.windows.end(), window) != a.windows.end();
        // Both conditions must hold in the same entry: "open" from window "main" is allowed for
        // local content, and refused when `local` is false.
        if (window_ok && (local || !a.local_only)) return Access::allowed;
    }
    return Access::refused;
}

// For "dialog", "message" and "main" the text is: dialog.message is not allowed for the window
// "main".
std::string refusal_text(std::string_view service, std::string_view command, std::string_view window) {
    return std::string(service) + "." + std::string(command) + " is not allowed for the window \"" +
           std::string(window) + "\"";
}

}  // namespace quillmere::shell
