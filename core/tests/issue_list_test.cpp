// The compact list of findings: messages made on request from places in the
// text, numbers and fixed texts; past its limit, findings counted by code and
// told by one finding per code.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../src/engine/issue_catalogue.hpp"
#include "engine_fixture.hpp"
#include "quillmere/ach_text.hpp"
#include "quillmere/layouts.hpp"

using namespace quillmere;
using fixture::utf8;

TEST(IssueList, MessagesAreMadeFromTheirValuesWhenRead) {
    for (const TextRoad road : {TextRoad::Auto, TextRoad::Utf16}) {
        SCOPED_TRACE(road == TextRoad::Auto ? "bytes" : "UTF-16");
        // The record "5220PADDED" read into a window of 12 units: 10 from the
        // text at 2, then two blanks.
        auto text = std::make_shared<const AchText>(AchText::fromUnits(u"X\n5220PADDED", road));
        std::u16string record = u"5220PADDED  ";
        IssueList list;
        list.holdText(text);
        list.setWindow({record.data(), 10, 2});
        const std::u16string_view window = record;
        const FieldDef& f = field<BATCH_HEADER, u"serviceClassCode">();
        std::u16string transient = u"made here";
        list.add(issue::SERVICE_CLASS, 2, &f, {window.substr(1, 3)});
        list.add(issue::SEC_CODE, 3, nullptr, {window.substr(4, 8)});  // runs into the blanks
        list.add(issue::ADDENDA_SEQUENCE, 4, nullptr, {IssueArg::decimal(7, 4), std::u16string_view(transient)});
        list.add(issue::BC_CREDIT, 5, nullptr, {issue::LABEL_CREDIT, IssueArg::money(-123456), IssueArg::money(5)});
        list.add(issue::LINE_LENGTH, 6, nullptr, {IssueArg::decimal(-12), issue::LINE_LENGTH_HINT});
        list.add(issue::EMPTY, std::nullopt, nullptr, {});
        // The window is reused for the next record and the transient value is
        // gone: a value inside the written units is read from the held text, any
        // other was copied.
        transient = u"overwritten";
        record.assign(record.size(), u'Z');

        ASSERT_EQ(list.size(), 6u);
        EXPECT_EQ(utf8(list[0].message), "Service Class Code \"220\" is invalid (expected 200, 220, 225 or 280).");
        EXPECT_EQ(list[0].start, f.start);
        EXPECT_EQ(list[0].end, f.end);
        EXPECT_EQ(list[0].field, f.label);
        EXPECT_EQ(list[0].line, 2);
        EXPECT_EQ(utf8(list[1].message), "Standard Entry Class code \"PADDED  \" is not recognised.");
        EXPECT_EQ(utf8(list[2].message), "Addenda Sequence Number should be 0007 (found \"made here\").");
        EXPECT_EQ(utf8(list[3].message), "Total Credit is -$1,234.56 but the records add up to $0.05.");
        EXPECT_EQ(utf8(list[4].message),
                  "Record is -12 characters long; every record must be exactly 94." + utf8(issue::LINE_LENGTH_HINT));
        EXPECT_EQ(utf8(list[5].message), "The file is empty.");
        EXPECT_FALSE(list[5].line.has_value());
        EXPECT_FALSE(list[5].start.has_value());

        // The written units stand for the text's own: a value inside them is
        // held as a place and read back from the text, not from the window.
        std::u16string other = u"999";
        list.setWindow({other.data(), 3, 3});
        list.add(issue::SERVICE_CLASS, 7, &f, {std::u16string_view(other)});
        EXPECT_EQ(utf8(list[6].message), "Service Class Code \"220\" is invalid (expected 200, 220, 225 or 280).");
    }
}

TEST(IssueList, PastItsLimitFindingsAreCountedByCodeAndToldOnce) {
    IssueList list(3);
    for (int32_t line = 1; line <= 6; ++line)
        list.add(issue::LINE_LENGTH, line, nullptr, {IssueArg::decimal(1), std::u16string_view{}});
    list.add(issue::ZERO_AMOUNT, 9, nullptr, {});
    list.add(issue::ZERO_AMOUNT, 8, nullptr, {});
    list.add(issue::SETTLEMENT_DATE_SET, 7, nullptr, {});
    list.closeCounts();
    list.closeCounts();  // once only
    list.sort();

    EXPECT_EQ(list.unlisted(), 6);
    EXPECT_EQ(list.found(Severity::Error), 6);
    EXPECT_EQ(list.found(Severity::Warning), 2);
    EXPECT_EQ(list.found(Severity::Info), 1);
    std::vector<std::string> seen;
    for (const Issue& i : list) {
        std::string row =
            utf8(severityName(i.severity)) + " " + utf8(i.code) + "@" + std::to_string(i.line.value_or(0));
        if (i.code == u"MORE_FINDINGS") row.append(" ").append(utf8(i.message));
        seen.push_back(std::move(row));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "error MORE_FINDINGS@0 3 more LINE_LENGTH findings were found but are not listed: the list "
                        "keeps the first 3 findings.",
                        "error LINE_LENGTH@1", "error LINE_LENGTH@2", "error LINE_LENGTH@3",
                        "warning MORE_FINDINGS@0 2 more ZERO_AMOUNT findings were found but are not listed: the list "
                        "keeps the first 3 findings.",
                        "info MORE_FINDINGS@0 1 more SETTLEMENT_DATE_SET findings were found but are not listed: the "
                        "list keeps the first 3 findings."}));
}

// Long lists are ordered by counting passes: the order must be the stable
// sort's (severity, then line with none first, then the order found).
TEST(IssueList, ALongListSortsAsAStableSortWould) {
    struct Added {
        const IssueKind* kind;
        std::optional<int32_t> line;
        size_t found;
    };
    // Each kind writes its first value into its message, which tells the findings apart.
    const IssueKind* kinds[] = {&issue::LINE_LENGTH, &issue::BATCH_ORDER, &issue::POSSIBLE_DUPLICATE,
                                &issue::RETURN_CODE};
    std::vector<Added> added;
    IssueList list;
    uint32_t seed = 12345;
    for (size_t i = 0; i < 5000; ++i) {
        seed = seed * 1103515245U + 12345U;
        const IssueKind* kind = kinds[(seed >> 16) % 4];
        const uint32_t pick = (seed >> 8) % 300;
        // Lines from none to past 65,536, so that both halves of the line take part.
        const std::optional<int32_t> line =
            pick == 0 ? std::nullopt : std::optional<int32_t>(static_cast<int32_t>(pick * pick * 3 % 200000) + 1);
        added.push_back({kind, line, i});
        const IssueArg first = IssueArg::decimal(static_cast<int64_t>(i), 5);
        if (kind == &issue::LINE_LENGTH) list.add(*kind, line, nullptr, {first, std::u16string_view{}});  // no hint
        else list.add(*kind, line, nullptr, {first});
    }
    std::stable_sort(added.begin(), added.end(), [](const Added& a, const Added& b) {
        if (a.kind->severity != b.kind->severity) return a.kind->severity < b.kind->severity;
        return a.line.value_or(0) < b.line.value_or(0);
    });
    list.sort();
    ASSERT_EQ(list.size(), added.size());
    for (size_t i = 0; i < added.size(); ++i) {
        const Issue got = list[i];
        ASSERT_EQ(got.code, added[i].kind->code) << "at " << i;
        ASSERT_EQ(got.line, added[i].line) << "at " << i;
        std::string number = std::to_string(added[i].found);
        number.insert(0, 5 - number.size(), '0');
        ASSERT_NE(got.message.find(std::u16string(number.begin(), number.end())), std::u16string::npos) << "at " << i;
    }
}
