// Whether the tests over the third-party corpus must find it. Where
// QUILLMERE_REQUIRE_CORPUS is set to anything but "" or "0" (the CI run sets
// it: there the corpus is always present), a missing corpus fails those
// tests; elsewhere they are skipped, and reported as skipped.
#pragma once

#include <cstdlib>
#include <string_view>

namespace fixture {

inline bool corpusRequired() {
    const char* v = std::getenv("QUILLMERE_REQUIRE_CORPUS");
    return v != nullptr && std::string_view(v) != "" && std::string_view(v) != "0";
}

}  // namespace fixture
