// MessageList: the first messages kept with their text, the rest counted by kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmere/message_list.hpp"

namespace {

using namespace quillmere;

constexpr std::u16string_view KIND_A = u"A ${n}";
constexpr std::u16string_view KIND_B = u"B";

TEST(KindLabel, ShowsEachPlaceholderAsAnEllipsis) {
    EXPECT_EQ(kindLabel(u"CSV row ${rowNo}: Invalid amount \"${amountCell}\"."), u"CSV row …: Invalid amount \"…\".");
    EXPECT_EQ(kindLabel(KIND_B), u"B");
    // A placeholder that is never closed is ordinary text and stays as written.
    EXPECT_EQ(kindLabel(u"open ${end"), u"open ${end");
}

TEST(MessageList, KeepsTheFirstAndCountsTheRestByKind) {
    MessageList list(3);
    int made = 0;
    const auto add = [&](std::u16string_view kind, std::u16string text) {
        // The text is passed as a function so that the list can skip building it; made counts how
        // often it was really built.
        list.add(kind, [&] {
            ++made;
            return text;
        });
    };
    add(KIND_A, u"A 1");
    list.add(KIND_B);
    EXPECT_EQ(list.room(), 1u);

    MessageList other(2);
    other.add(KIND_A, [] { return std::u16string(u"A 2"); });
    other.add(KIND_B);
    other.add(KIND_A, [] { return std::u16string(u"A 3"); });  // past its limit: counted
    // One place is left, so "A 2" takes it with the prefix, and B is counted instead. The "A 3"
    // that the other list had only counted is carried over as a count.
    list.append(other, u"Batch 1: ");

    add(KIND_A, u"A 4");  // past the limit: its text is never made
    EXPECT_EQ(made, 1);
    EXPECT_EQ(list.texts(), (std::vector<std::u16string>{u"A 1", u"B", u"Batch 1: A 2"}));
    // Three kept and three counted. Kinds stand in the order they first overflowed: B during the
    // append, then A for "A 3" and "A 4".
    EXPECT_EQ(list.count(), 6);
    ASSERT_EQ(list.unlisted().size(), 2u);
    EXPECT_EQ(list.unlisted()[0].kind, KIND_B);
    EXPECT_EQ(list.unlisted()[0].count, 1);
    EXPECT_EQ(list.unlisted()[1].kind, KIND_A);
    EXPECT_EQ(list.unlisted()[1].count, 2);

    MessageList unbounded;
    for (int i = 0; i < 1000; ++i) unbounded.add(KIND_B);
    EXPECT_EQ(unbounded.texts().size(), 1000u);
    EXPECT_TRUE(unbounded.unlisted().empty());
}

}  // namespace
