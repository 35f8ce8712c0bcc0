// Start-up: the assembled context, and every start-up failure writing its one line
// and ending with status 101.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>

#include "lib.hpp"

using namespace quillmere::shell;

TEST(Startup, ContextHoldsTheConfiguration) {
    const auto context = assemble_context();
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(context->product_name, "ACH Quillmere");
    EXPECT_EQ(context->version, "0.1.0");
    EXPECT_EQ(context->window.label, "main");
    EXPECT_EQ(context->window.page, "index.html");
    EXPECT_EQ(context->window.title, "ACH Quillmere");
    EXPECT_EQ(context->window.width, 1220);
    EXPECT_EQ(context->window.height, 820);
    EXPECT_EQ(context->window.min_width, 900);
    EXPECT_EQ(context->window.min_height, 600);
    EXPECT_EQ(context->package.description, "Offline ACH (NACHA-formatted) file viewer and quillmere validator.");
    EXPECT_EQ(context->package.package_name, "ach-quillmere");
    EXPECT_EQ(context->permissions.allowed.size(), 2u);
    EXPECT_NE(context->bridge_script.find("__QUILLMERE__"), std::string_view::npos);
    EXPECT_NE(context->dialog_script.find("dialog|save"), std::string_view::npos);
    EXPECT_GT(context->asset_count, 0u);
}

TEST(Startup, WindowIconIsACheckMarkOnARoundedBlueSquare) {
    const auto& px = window_icon();
    // 32 by 32 pixels of four bytes each give 4096. The size is asserted first because the lookups
    // below index without a check.
    ASSERT_EQ(px.size(), 4096u);
    // Gives the first of a pixel's four bytes, with rows stored from the top: at(16, 3) starts at
    // byte (3 * 32 + 16) * 4 = 448. Byte 3 of a pixel is its alpha.
    const auto at = [&](int x, int y) { return &px[static_cast<std::size_t>((y * 32 + x) * 4)]; };
    EXPECT_EQ(at(0, 0)[3], 0);  // corners transparent
    EXPECT_EQ(at(31, 31)[3], 0);
    const auto* blue = at(16, 3);
    EXPECT_EQ((std::array<int, 4>{blue[0], blue[1], blue[2], blue[3]}), (std::array<int, 4>{37, 84, 217, 255}));
    const auto* white = at(13, 21);  // the check mark's corner
    EXPECT_EQ((std::array<int, 4>{white[0], white[1], white[2], white[3]}), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST(StartupDeathTest, AFailedContextAssemblyWritesOneLineAndExits101) {
    // In this style the child process runs the test binary afresh up to the death test instead of
    // carrying on from a bare fork, which is unreliable once threads are involved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StartupOptions options;
    options.assemble = [] { return std::optional<Context>{}; };
    // The pattern is anchored at both ends, so any further output on standard error fails the test
    // as well.
    EXPECT_EXIT(run_with(options), ::testing::ExitedWithCode(101),
                "^the generated application context failed during its creation\n$");
}

TEST(StartupDeathTest, AnExceptionInTheContextAssemblyIsAFailedAssembly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StartupOptions options;
    // A throw must end just like an empty result, with the same line and status, and not with the
    // "error while running" line of an uncaught exception.
    options.assemble = []() -> std::optional<Context> { throw std::bad_alloc(); };
    EXPECT_EXIT(run_with(options), ::testing::ExitedWithCode(101),
                "^the generated application context failed during its creation\n$");
}

TEST(StartupDeathTest, AnUncaughtExceptionWhileRunningWritesOneLineAndExits101) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An exception leaving a thread's function calls std::terminate, so the installed handler has
    // to write the line and exit with 101 before the default abort would end the process by a
    // signal.
    EXPECT_EXIT(
        {
            install_failure_handler();
            // Escapes a frame that has no handler, as from inside a toolkit callback.
            std::thread([] { throw std::runtime_error("a bridge call went wrong"); }).join();
        },
        ::testing::ExitedWithCode(101), "^error while running ACH Quillmere: a bridge call went wrong\n$");
}

TEST(StartupDeathTest, AThreadThatCannotBeCreatedWritesOneLineAndExits101) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StartupOptions options;
    // 2^62 bytes is more than the address space can hold, so creating the thread fails. The
    // expected line names 8MiB all the same, and its pattern accepts any system error text and
    // number.
    options.stack_bytes = std::size_t{1} << 62;
    EXPECT_EXIT(run_with(options), ::testing::ExitedWithCode(101),
                "^unable to create thread with 8MiB stack: .+ \\(os error [0-9]+\\)\n$");
}

TEST(StartupDeathTest, NoDisplayWritesOneLineAndExits101) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child process, so clearing the variables does not affect other
    // tests. Both are cleared because either one could lead to a display.
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            run();
        },
        ::testing::ExitedWithCode(101), "^error while running ACH Quillmere: cannot open display\n$");
}
