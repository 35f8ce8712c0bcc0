// The window's page loads and the stamps of the bridge's calls.
#include "page_loads.hpp"

#include <string>

#include "config.hpp"

namespace quillmere::shell {

// `local` stays as it is, since the old page is still the committed one until the new load
// commits.
void note_load_started(PageLoads& loads) { ++loads.generation; }

void note_load_committed(PageLoads& loads, std::string_view uri) {
    // Counted again at the commit: if a start makes the generation 5 and the commit 6, a call the
    // old page made in between carries 5 and is turned away.
    ++loads.generation;
    loads.local = is_local_address(uri);
}

bool is_local_address(std::string_view uri) {
    // The slash must follow at once, or a longer host name that merely begins with kOrigin would
    // pass. The size test keeps the index in range.
    return uri.size() > kOrigin.size() && uri.starts_with(kOrigin) && uri[kOrigin.size()] == '/';
}

CallStamp stamp_message(const PageLoads& loads) { return {loads.generation, loads.local}; }

CallStamp stamp_request(const PageLoads& loads, const RequestSource& source) {
    const bool from_page = source.referrer && is_local_address(*source.referrer);
    // A missing Origin is accepted, while a missing Referer is not.
    const bool origin_fits = !source.origin || *source.origin == kOrigin;
    return {loads.generation, loads.local && from_page && origin_fits};
}

CallCheck check_call(const PageLoads& now, const CallStamp& stamp) {
    if (!stamp.local) return CallCheck::remote;
    if (stamp.generation != now.generation) return CallCheck::page_left;
    return CallCheck::served;
}

}  // namespace quillmere::shell
