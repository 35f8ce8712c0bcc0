// Which bridge calls are served: only those of the embedded page, stamped when
// they reached the shell, and only while the page load that made them is shown.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string_view>

#include "page_loads.hpp"

using namespace quillmere::shell;

namespace {

constexpr const char* kPage = "quillmere://localhost/index.html";
constexpr const char* kRemote = "http://127.0.0.1:8080/page.html";

// The window's loads from the first one: `uri` started and committed.
PageLoads showing(const char* uri) {
    PageLoads loads;
    note_load_started(loads);
    note_load_committed(loads, uri);
    return loads;
}

const char* name_of(CallCheck c) {
    switch (c) {
        case CallCheck::served: return "served";
        case CallCheck::remote: return "remote";
        case CallCheck::page_left: return "page_left";
    }
    return "?";
}

}  // namespace

TEST(PageLoads, KnowsTheEmbeddedPageByItsOriginAndAPathUnderIt) {
    const std::pair<const char*, bool> cases[] = {
        {kPage, true},
        {"quillmere://localhost/", true},
        {"quillmere://localhost/.bridge/call?x", true},
        {"quillmere://localhost", false},
        {"quillmere://localhost.evil/index.html", false},
        {"quillmere://localhostx/index.html", false},
        {"quillmere://other/index.html", false},
        {"quillmere:index.html", false},
        {"QUILLMERE://localhost/index.html", false},
        {kRemote, false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& [uri, local] : cases) EXPECT_EQ(is_local_address(uri), local) << uri;
}

// Each case: the page shown when the call arrives, how the call came (a message
// of the channel, or a request with its Referer and Origin headers), what
// happens to the window's loads before the call runs, and the decision.
TEST(PageLoads, ServesOnlyTheEmbeddedPagesCallsWhileItsLoadIsShown) {
    using Step = std::function<void(PageLoads&)>;
    const Step nothing = [](PageLoads&) {};
    const Step back_to_page = [](PageLoads& l) {
        note_load_started(l);
        note_load_committed(l, kPage);
    };
    const Step to_remote = [](PageLoads& l) {
        note_load_started(l);
        note_load_committed(l, kRemote);
    };
    const Step load_started = [](PageLoads& l) { note_load_started(l); };

    using Header = std::optional<std::string_view>;
    const Header none = std::nullopt, page_origin = "quillmere://localhost";
    struct Case {
        const char* what;
        const char* shown;
        bool request;
        Header referrer, origin;
        Step meanwhile;
        CallCheck expected;
    };
    const Case cases[] = {
        {"the page's message", kPage, false, none, none, nothing, CallCheck::served},
        {"the page's request", kPage, true, kPage, none, nothing, CallCheck::served},
        {"the page's request with its origin", kPage, true, kPage, page_origin, nothing, CallCheck::served},
        {"a remote page's message", kRemote, false, none, none, nothing, CallCheck::remote},
        {"a remote page's request", kRemote, true, kRemote, none, nothing, CallCheck::remote},
        // The attack: a remote page posts a large body and goes back to the page.
        {"a remote page's request, then back", kRemote, true, kRemote, none, back_to_page, CallCheck::remote},
        // The same request reaching the shell only after the page came back.
        {"a remote page's request while the page shows", kPage, true, kRemote, none, nothing, CallCheck::remote},
        {"a request without a referrer", kPage, true, none, none, nothing, CallCheck::remote},
        {"a request of a look-alike referrer", kPage, true, "quillmere://localhost.evil/index.html", none, nothing,
         CallCheck::remote},
        {"a request of another origin", kPage, true, kPage, "http://127.0.0.1:8080", nothing, CallCheck::remote},
        {"a request of origin null", kPage, true, kPage, "null", nothing, CallCheck::remote},
        {"the page's request, then a remote page", kPage, true, kPage, none, to_remote, CallCheck::page_left},
        {"the page's request, then a reload", kPage, true, kPage, none, back_to_page, CallCheck::page_left},
        {"the page's request while a load starts", kPage, true, kPage, none, load_started, CallCheck::page_left},
        {"the page's message while a load starts", kPage, false, none, none, load_started, CallCheck::page_left},
    };
    for (const auto& c : cases) {
        PageLoads loads = showing(c.shown);
        const CallStamp stamp = c.request ? stamp_request(loads, {c.referrer, c.origin}) : stamp_message(loads);
        c.meanwhile(loads);
        EXPECT_STREQ(name_of(check_call(loads, stamp)), name_of(c.expected)) << c.what;
    }
}

TEST(PageLoads, ALoadThatStartedButDidNotCommitLeavesThePageItsLaterCalls) {
    PageLoads loads = showing(kPage);
    note_load_started(loads);  // a navigation away that is then refused or fails
    EXPECT_EQ(check_call(loads, stamp_message(loads)), CallCheck::served);
    // While a remote page is committed, a provisional load back to the page
    // does not make its calls local.
    PageLoads remote = showing(kRemote);
    note_load_started(remote);
    EXPECT_EQ(check_call(remote, stamp_message(remote)), CallCheck::remote);
    EXPECT_EQ(check_call(PageLoads{}, stamp_message(PageLoads{})), CallCheck::remote);  // before the first commit
}
