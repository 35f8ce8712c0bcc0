/*
 * Checks that message templates and the values filled into them agree by name. A handler installed
 * before the first test turns a mismatch reported by fillMessage into a test failure. The tests
 * here swap in a collecting handler for the length of one fill, so that they can compare the
 * faults with those they expect, and then put the failing one back. With that they check the
 * filling rules themselves, the catalogue of findings, and the templates of the repair, edit,
 * merge and reversal tools.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "../src/tools/fix_messages.hpp"
#include "../src/engine/issue_catalogue.hpp"
#include "../src/model/messages.hpp"
#include "quillmere/edits.hpp"
#include "quillmere/merge.hpp"
#include "quillmere/reversal.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;

namespace {

// Every fill any test reaches is checked: a placeholder without a value or a
// value without a placeholder fails the test that made it.
void failOnFault(std::u16string_view tmpl, const std::u16string& fault) {
    // Records a failure without ending the test, so one fill can report several faults. The
    // failure is located at this line and not at the fill, which is why the message carries the
    // template's text.
    ADD_FAILURE() << encodeUtf8(fault) << " in \"" << encodeUtf8(tmpl) << "\"";
}

// An environment is set up once before the tests run, which puts the handler in place ahead of the
// first fill, whichever test makes it.
class FailOnMessageFaults : public ::testing::Environment {
public:
    void SetUp() override { onMessageFault(&failOnFault); }
};

// Initialising this variable is what registers the environment, and it happens before main starts
// the tests. GoogleTest takes ownership of the object, so it must not be deleted here. Nothing
// reads the variable, hence the attribute.
[[maybe_unused]] ::testing::Environment* const failOnMessageFaults =
    ::testing::AddGlobalTestEnvironment(new FailOnMessageFaults);

// The handler is a plain function with nowhere to keep results, so it shares this one list with
// filled(). The list lives as long as the program and must be emptied before each use.
std::vector<std::u16string>& collected() {
    static std::vector<std::u16string> faults;
    return faults;
}

// Drops the template, since filled() fills one template at a time and its caller knows which.
void collect(std::u16string_view, const std::u16string& fault) { collected().push_back(fault); }

// The faults of filling `tmpl` with `values`, and the text it gave.
std::pair<std::u16string, std::vector<std::u16string>> filled(std::u16string_view tmpl,
                                                              std::initializer_list<MessageValue> values) {
    // Clears what an earlier fill left; otherwise its faults would be counted against this
    // template.
    collected().clear();
    onMessageFault(&collect);
    std::u16string text = fillMessage(tmpl, values);
    // The failing handler goes back as soon as the fill is done, so fills outside this helper stay
    // checked. The collecting handler must not remain installed, or later mismatches would pass
    // unnoticed.
    onMessageFault(&failOnFault);
    // The faults are returned as a copy, because the shared list is cleared by the next call.
    return {std::move(text), collected()};
}

// The text of the source file `name` under core/src, wherever in its folders it lies.
std::string coreSource(const std::string& name) {
    // QUILLMERE_SOURCE_DIR has to be defined as a string literal by the build, as it is joined
    // here with the literal after it. The search reads the source tree at run time, so the test
    // needs the sources present on the machine it runs on.
    for (const auto& e : std::filesystem::recursive_directory_iterator(QUILLMERE_SOURCE_DIR "/core/src")) {
        if (e.path().filename() != name) continue;
        std::ifstream in(e.path());
        // Reads the first file found with that name, character by character, with spaces and line
        // breaks kept.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // With no such file the text is empty. The catalogue test then counts no declarations and
    // fails on the mismatch, so a moved or renamed header does not go unnoticed.
    return {};
}

}  // namespace

TEST(FillMessage, EachPlaceholderTakesTheValueOfItsName) {
    struct Case {
        std::u16string_view tmpl;
        std::initializer_list<MessageValue> values;
        std::u16string text;
        std::vector<std::u16string> faults;
    };
    // Values go by name and not by position, one value serves every repeat of its placeholder, and
    // an empty value still counts as given. An unclosed "${b" is plain text, and a value without a
    // name is ignored; neither is a fault. A placeholder with no value stays in the text and is
    // reported, followed by any value that found no placeholder: "lines" does not fill "${line}",
    // so that case gives both faults.
    const Case cases[] = {
        {u"Split ${lines} into ${records}", {{u"records", u"4"}, {u"lines", u"2"}}, u"Split 2 into 4", {}},
        {u"${n} of ${n}", {{u"n", u"7"}}, u"7 of 7", {}},
        {u"${a}${b}", {{u"a", u"x"}, {u"b", u""}}, u"x", {}},
        {u"no placeholder", {}, u"no placeholder", {}},
        {u"a ${b", {}, u"a ${b", {}},
        {u"Line ${line}.", {{}, {u"line", u"3"}}, u"Line 3.", {}},
        {u"Line ${line}.", {}, u"Line ${line}.", {u"no value for ${line}"}},
        {u"Line ${line}.",
         {{u"lines", u"3"}},
         u"Line ${line}.",
         {u"no value for ${line}", u"no placeholder for lines"}},
        {u"Line 3.", {{u"line", u"3"}}, u"Line 3.", {u"no placeholder for line"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.tmpl));
        const auto [text, faults] = filled(c.tmpl, c.values);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(faults, c.faults);
    }
}

// Every finding's kind names the values it carries: filled with them, its
// template keeps no placeholder and leaves no value over. The list holds every
// kind the catalogue declares.
TEST(FillMessage, EveryIssueKindNamesExactlyItsPlaceholders) {
    // C++ cannot list the members of a namespace, so the kinds are written out by hand. A kind
    // added to the catalogue must be added here too, or the count below no longer agrees.
    const IssueKind* const kinds[] = {&issue::BOM,
                                      &issue::NO_LINE_BREAKS,
                                      &issue::EMPTY,
                                      &issue::LINE_LENGTH,
                                      &issue::BAD_CHAR,
                                      &issue::AFTER_FILE_CONTROL,
                                      &issue::NO_FILE_HEADER_FIRST,
                                      &issue::NO_FILE_HEADER,
                                      &issue::DUP_FILE_HEADER,
                                      &issue::MISSING_BATCH_CONTROL_NEXT,
                                      &issue::MISSING_BATCH_CONTROL,
                                      &issue::ENTRY_OUTSIDE_BATCH,
                                      &issue::ADDENDA_ORPHAN,
                                      &issue::CONTROL_OUTSIDE_BATCH,
                                      &issue::PADDING_BEFORE_CONTROL,
                                      &issue::UNKNOWN_RECORD,
                                      &issue::ADDENDA_MISSING,
                                      &issue::NO_FILE_CONTROL,
                                      &issue::BATCH_ORDER,
                                      &issue::POSSIBLE_DUPLICATE,
                                      &issue::MORE_FINDINGS_ERROR,
                                      &issue::MORE_FINDINGS_WARNING,
                                      &issue::MORE_FINDINGS_INFO,
                                      &issue::PRIORITY_CODE,
                                      &issue::IMMEDIATE_DESTINATION,
                                      &issue::IMMEDIATE_DESTINATION_CHECK,
                                      &issue::IMMEDIATE_DESTINATION_PAD,
                                      &issue::IMMEDIATE_ORIGIN,
                                      &issue::FILE_DATE,
                                      &issue::FILE_TIME,
                                      &issue::FILE_ID_MODIFIER,
                                      &issue::RECORD_SIZE,
                                      &issue::BLOCKING_FACTOR,
                                      &issue::FORMAT_CODE,
                                      &issue::LOWERCASE,
                                      &issue::SERVICE_CLASS,
                                      &issue::COMPANY_NAME,
                                      &issue::COMPANY_ID,
                                      &issue::SEC_CODE,
                                      &issue::IAT_LIMITED,
                                      &issue::ENTRY_DESCRIPTION,
                                      &issue::EFFECTIVE_DATE,
                                      &issue::EFFECTIVE_WEEKEND,
                                      &issue::EFFECTIVE_HOLIDAY,
                                      &issue::EFFECTIVE_PAST,
                                      &issue::EFFECTIVE_BEFORE_TODAY,
                                      &issue::SETTLEMENT_DATE_SET,
                                      &issue::ORIGINATOR_STATUS,
                                      &issue::ODFI_ID,
                                      &issue::BATCH_NUMBER,
                                      &issue::TRANSACTION_CODE,
                                      &issue::DEBIT_IN_CREDIT_BATCH,
                                      &issue::CREDIT_IN_DEBIT_BATCH,
                                      &issue::CREDIT_NOT_ALLOWED,
                                      &issue::RETURN_CODE,
                                      &issue::RDFI_ID,
                                      &issue::ROUTING_CHECK_DIGIT,
                                      &issue::ACCOUNT_BLANK,
                                      &issue::ACCOUNT_CHARS,
                                      &issue::ACCOUNT_ALIGN,
                                      &issue::AMOUNT_FORMAT,
                                      &issue::PRENOTE_AMOUNT,
                                      &issue::ZERO_AMOUNT,
                                      &issue::RECEIVER_NAME,
                                      &issue::ADDENDA_INDICATOR,
                                      &issue::ZERO_NEEDS_ADDENDA,
                                      &issue::TRACE_FORMAT,
                                      &issue::TRACE_ODFI,
                                      &issue::TRACE_ORDER,
                                      &issue::TRACE_DUPLICATE,
                                      &issue::UNEXPECTED_ADDENDA,
                                      &issue::TOO_MANY_ADDENDA,
                                      &issue::ADDENDA_SEQUENCE,
                                      &issue::ADDENDA_ENTRY_SEQ,
                                      &issue::ADDENDA_TYPE_SEC,
                                      &issue::ADDENDA_TYPE,
                                      &issue::CTX_ADDENDA_MORE,
                                      &issue::CTX_ADDENDA_COUNT,
                                      &issue::EMPTY_BATCH,
                                      &issue::BC_SERVICE_CLASS,
                                      &issue::BC_COMPANY_ID,
                                      &issue::BC_ODFI,
                                      &issue::BC_BATCH_NUMBER,
                                      &issue::BC_COUNT,
                                      &issue::BC_COUNT_FORMAT,
                                      &issue::BC_HASH,
                                      &issue::BC_HASH_FORMAT,
                                      &issue::BC_DEBIT,
                                      &issue::BC_DEBIT_FORMAT,
                                      &issue::BC_CREDIT,
                                      &issue::BC_CREDIT_FORMAT,
                                      &issue::FC_BATCH_COUNT,
                                      &issue::FC_BATCH_COUNT_FORMAT,
                                      &issue::FC_BLOCK_COUNT,
                                      &issue::FC_BLOCK_COUNT_FORMAT,
                                      &issue::FC_COUNT,
                                      &issue::FC_COUNT_FORMAT,
                                      &issue::FC_HASH,
                                      &issue::FC_HASH_FORMAT,
                                      &issue::FC_DEBIT,
                                      &issue::FC_DEBIT_FORMAT,
                                      &issue::FC_CREDIT,
                                      &issue::FC_CREDIT_FORMAT,
                                      &issue::FC_RESERVED,
                                      &issue::NOT_BLOCKED,
                                      &issue::EXTRA_PADDING};
    const std::string catalogue = coreSource("issue_catalogue.hpp");
    // Matches the exact form in which a kind is declared, up to its opening brace. A declaration
    // with other spacing or another order of keywords would not be counted, so new kinds must keep
    // to this form.
    const std::regex declared("inline constexpr IssueKind \\w+\\{");
    // The distance from the first match to a default-made iterator, which marks the end, is the
    // number of declarations in the header's text.
    const auto count =
        std::distance(std::sregex_iterator(catalogue.begin(), catalogue.end(), declared), std::sregex_iterator());
    EXPECT_EQ(static_cast<size_t>(count), std::size(kinds));
    for (const IssueKind* kind : kinds) {
        SCOPED_TRACE(encodeUtf8(kind->code));
        const auto& v = kind->values;
        // Three values are passed whatever the kind needs. Names a kind leaves empty are ignored
        // by the fill, so a kind with one placeholder is filled from v[0] alone, while a name that
        // its template lacks is reported as a fault.
        const auto [text, faults] = filled(kind->message, {{v[0], u"0"}, {v[1], u"1"}, {v[2], u"2"}});
        // Looks for a leftover opening as well as for faults, because an unclosed placeholder is
        // not reported as one. The values are single digits, so a "${" found here can come only
        // from the template.
        EXPECT_EQ(text.find(u"${"), std::u16string::npos);
        EXPECT_EQ(faults, std::vector<std::u16string>{});
    }
}

// The templates of the repair, the edits and the merge, with the names their
// callers fill them by.
TEST(FillMessage, EveryToolTemplateFillsWithItsNames) {
    // Tool templates are bare strings that carry no list of their names, unlike the kinds of
    // findings, so each row states the names beside its template.
    struct Row {
        std::u16string_view tmpl;
        std::vector<std::u16string_view> names;
    };
    // No count guards this table, so a new tool template is checked only once a row is added for
    // it. Renaming a placeholder means changing its row as well as the code that fills it. The
    // order of names within a row does not matter, since values are matched by name.
    const Row rows[] = {
        {fix_messages::REMOVED_BOM, {}},
        {fix_messages::NORMALIZED_LINE_ENDINGS, {}},
        {fix_messages::CONVERTED_NON_ASCII, {u"records"}},
        {fix_messages::SPLIT_LINES, {u"lines", u"records"}},
        {fix_messages::PADDED_TRIMMED, {u"records"}},
        {fix_messages::UPPERCASED, {u"records"}},
        {fix_messages::REMOVED_MISPLACED_PADDING, {u"lines"}},
        {fix_messages::RECALCULATED_BATCH_CONTROLS, {u"records"}},
        {fix_messages::RECALCULATED_FILE_CONTROL, {}},
        {fix_messages::ADJUSTED_BLOCK_PADDING, {u"found", u"added"}},
        {fix_messages::REMOVED_EOF_MARK, {}},
        {fix_messages::CUT_CHARACTERS, {u"line", u"count"}},
        {fix_messages::KEPT_ADV_CONTROLS, {}},
        {fix_messages::FIGURE_TOO_WIDE, {u"line", u"label", u"value", u"width"}},
        {edit_messages::NOT_ENTRY_DETAIL, {}},
        {edit_messages::INVALID_TRANSACTION_CODE, {u"code"}},
        {edit_messages::ROUTING_CHECK_DIGIT, {u"routing"}},
        {edit_messages::ACCOUNT_BLANK, {}},
        {edit_messages::ACCOUNT_TOO_LONG, {u"account"}},
        {edit_messages::AMOUNT_NEGATIVE, {}},
        {edit_messages::AMOUNT_TOO_LARGE, {}},
        {edit_messages::NAME_BLANK, {}},
        {edit_messages::NO_BATCH, {}},
        {edit_messages::NO_TRACE_LEFT, {}},
        {edit_messages::ADV_ENTRY, {}},
        {edit_messages::IAT_ENTRY, {}},
        {edit_messages::AMOUNT_TYPED, {u"value"}},
        {edit_messages::AMOUNT_TOO_WIDE, {u"value", u"width"}},
        {edit_messages::LINE_MISSING, {u"lineNumber"}},
        {merge_messages::TOO_FEW_FILES, {}},
        {merge_messages::MISSING_HEADER_OR_CONTROL, {u"fileNo"}},
        {merge_messages::NO_BATCHES, {}},
        {merge_messages::TOO_MANY_ENTRIES, {}},
        {merge_messages::ADV_BATCH_IN_FILE, {u"fileNo"}},
        {reversal_messages::ADV_BATCH_REVERSAL, {}},
        {merge_messages::RENUMBERED_TRACES, {u"entries", u"lastSequence"}},
        {merge_messages::IN_FILE, {u"fileNo", u"warning"}},
        {merge_messages::OTHER_HEADER, {u"fileNo", u"field", u"value", u"first"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(encodeUtf8(r.tmpl));
        // Works on a copy, as the row is const and the list of names has to grow.
        std::vector<std::u16string_view> n = r.names;
        // Fills up to four names, the longest row's number, with empty ones that the fill ignores.
        // It makes n[0] to n[3] valid even for a row without names. A template with five
        // placeholders would need both this number and the list of values below extended, since
        // resize would cut off its fifth name.
        n.resize(4);
        const auto [text, faults] = filled(r.tmpl, {{n[0], u"0"}, {n[1], u"1"}, {n[2], u"2"}, {n[3], u"3"}});
        EXPECT_EQ(text.find(u"${"), std::u16string::npos);
        // Compared with an empty list instead of merely tested for emptiness, so that a failure
        // prints the faults themselves.
        EXPECT_EQ(faults, std::vector<std::u16string>{});
    }
}
