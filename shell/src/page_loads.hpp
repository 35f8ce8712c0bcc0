// Which page a bridge call came from. A call is served only for the window's
// own page, and only while the page load that made it is still the one shown:
// each call is stamped when it reaches the shell (a request before its body is
// read) and checked against the window's loads when it is run.
#ifndef QUILLMERE_SHELL_PAGE_LOADS_HPP
#define QUILLMERE_SHELL_PAGE_LOADS_HPP

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere::shell {

// The window's main-frame loads as the shell has seen them.
struct PageLoads {
    std::uint64_t generation = 0;  // counts every start and every commit of a load
    bool local = false;            // the committed page is the embedded page
};

// A load starts: calls stamped before it are no longer served.
void note_load_started(PageLoads& loads);
// A load commits at `uri`, which is now the page that calls come from.
void note_load_committed(PageLoads& loads, std::string_view uri);

// Whether `uri` is an address of the embedded page (under kOrigin).
bool is_local_address(std::string_view uri);

// Where a call came from, taken when it reached the shell.
struct CallStamp {
    std::uint64_t generation;
    bool local;
};

// What a request says of the page that made it: its Referer, the address of that
// page (the browser sets it, and a page cannot name another origin's), and its
// Origin header (WebKit gives a request of the page's own scheme none).
struct RequestSource {
    std::optional<std::string_view> referrer, origin;
};

// A call of the message channel, which reaches the shell from the committed page.
CallStamp stamp_message(const PageLoads& loads);
// A call that came as a request: since a request may reach the shell after the
// page that made it was left, it must also come from the page by its own
// source: a Referer under the page's origin, and no other Origin.
CallStamp stamp_request(const PageLoads& loads, const RequestSource& source);

enum class CallCheck { served, remote, page_left };
// Whether the call stamped `stamp` is served now: `remote` when it did not come
// from the embedded page, `page_left` when a load started or committed since.
CallCheck check_call(const PageLoads& now, const CallStamp& stamp);

}  // namespace quillmere::shell

#endif
