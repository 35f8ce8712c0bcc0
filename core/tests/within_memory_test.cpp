#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "../src/model/within_memory.hpp"

namespace quillmere {
namespace {

constexpr std::u16string_view kSentence = u"Not enough memory for this.";

TEST(WithinMemory, GivesTheWorksValueAndNoSentence) {
    Within<std::u16string> r = tryWithin(kSentence, [] { return std::u16string(u"done"); });
    ASSERT_TRUE(r);
    EXPECT_EQ(*r.value, u"done");
    EXPECT_TRUE(r.failure.empty());

    int calls = 0;
    const auto nothing = tryWithin(kSentence, [&] { ++calls; });
    EXPECT_TRUE(nothing);
    EXPECT_EQ(calls, 1);
}

// Each way memory runs out, as the containers report it, ends with the sentence.
TEST(WithinMemory, MemoryRunningOutGivesTheSentence) {
    // Past what the container can hold: refused before any allocation (a real
    // allocation of that size would stop the sanitizers' run instead).
    const auto tooLarge = [] {
        std::vector<char> v;
        v.reserve(v.max_size() + 1);
        return v.size();
    };
    const auto badAlloc = []() -> size_t { throw std::bad_alloc(); };
    const auto tooLong = []() -> size_t { throw std::length_error("too long"); };
    for (const auto& r :
         {tryWithin(kSentence, tooLarge), tryWithin(kSentence, badAlloc), tryWithin(kSentence, tooLong)}) {
        EXPECT_FALSE(r);
        EXPECT_EQ(r.failure, kSentence);
    }
    EXPECT_EQ(tryWithin(kSentence, badAlloc).valueOr([](std::u16string_view s) { return s.size(); }), kSentence.size());
}

// Only allocation failures are caught: any other fault reaches the caller.
TEST(WithinMemory, OtherFaultsPassThrough) {
    EXPECT_THROW(tryWithin(kSentence, []() -> int { throw std::out_of_range("not this text"); }), std::out_of_range);
    EXPECT_THROW(tryWithin([]() -> int { throw std::invalid_argument("no such thing"); }), std::invalid_argument);
}

}  // namespace
}  // namespace quillmere
