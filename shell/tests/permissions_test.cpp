// The permission table: window "main" and local content may open the open and save
// dialogs and nothing more of the dialog service.
#include <gtest/gtest.h>

#include "permissions.hpp"

using namespace quillmere::shell;

TEST(Permissions, MainMayOpenOnlyTheOpenAndSaveDialogs) {
    const auto table = resolve_permissions(shell_services(), main_capability());
    // Stops the test here on failure, since the lines below dereference the optional.
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->allowed.size(), 2u);
    for (const auto& a : table->allowed) {
        EXPECT_EQ(a.service, "dialog");
        EXPECT_EQ(a.windows, std::vector<std::string>{"main"});
        EXPECT_TRUE(a.local_only);
    }
    struct Case {
        const char *service, *command, *window;
        bool local;
        Access access;
    };
    // Refused and unknown are different answers: "message" is a command the service has but this
    // window was not given, while "execute" and the service "shell" are not found at all. An
    // allowed command is still refused when the window or the locality does not match, as with
    // "save" from "other" or "open" from content that is not local.
    const Case cases[] = {
        {"dialog", "open", "main", true, Access::allowed},    {"dialog", "save", "main", true, Access::allowed},
        {"dialog", "message", "main", true, Access::refused}, {"dialog", "ask", "main", true, Access::refused},
        {"dialog", "confirm", "main", true, Access::refused}, {"dialog", "open", "main", false, Access::refused},
        {"dialog", "save", "other", true, Access::refused},   {"dialog", "execute", "main", true, Access::unknown},
        {"shell", "open", "main", true, Access::unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check_access(*table, c.service, c.command, c.window, c.local), c.access)
            << c.service << "|" << c.command << " on " << c.window;
    EXPECT_EQ(refusal_text("dialog", "message", "main"), "dialog.message is not allowed for the window \"main\"");
}

TEST(Permissions, ResolvesDefaultSetsAndRejectsUnknownPermissions) {
    // The first list names the windows, the second the permissions. The one name "dialog:default"
    // expands to five entries, against the two that main_capability() yields.
    const auto all = resolve_permissions(shell_services(), Capability{{"main"}, {"dialog:default"}});
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->allowed.size(), 5u);
    // A name that cannot be resolved makes the whole result empty, whether its service is known,
    // as here, or not, as with "fs:default" below.
    EXPECT_FALSE(resolve_permissions(shell_services(), Capability{{"main"}, {"dialog:allow-everything"}}));
    EXPECT_FALSE(resolve_permissions(shell_services(), Capability{{"main"}, {"fs:default"}}));
}
