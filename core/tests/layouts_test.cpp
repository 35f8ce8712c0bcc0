/*
 * Checks the tables that divide an ACH record into columns, and the functions that read them. The
 * first test walks each table for gaps and overlaps; the next two hold the CTX and IAT entry
 * tables against the standard entry's. The remaining tests cover how a line and its SEC code
 * choose a table, how a record's text is cut up by one, and which names the record type characters
 * have. The tests share no state of their own, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "quillmere/layouts.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;

TEST(Layouts, EveryLayoutCoversColumnsOneTo94WithoutGapOrOverlap) {
    for (const RecordLayout* layout : allLayouts()) {
        SCOPED_TRACE(encodeUtf8(layout->name));
        // Columns count from 1 and a field's end is inclusive. This holds the column the next
        // field must start at: after a field ending in column 3 it is 4, so a start of 5 is a gap
        // and a start of 3 an overlap.
        int next = 1;
        int width = 0;
        for (const FieldDef& f : layout->fields) {
            EXPECT_EQ(f.start, next) << encodeUtf8(f.key);
            EXPECT_GE(f.end, f.start);
            next = f.end + 1;
            // Adding up width() separately ties it to start and end: a width that forgot the
            // inclusive end would be one short per field even with the columns in order.
            width += f.width();
            // Addresses are compared, not contents. Were two fields to share a key, the lookup
            // could give just one of them, and the check would fail for the other.
            EXPECT_EQ(fieldDef(*layout, f.key), &f) << "keys are unique";
        }
        // After the last field, next stands one past the record's end, so a table that stops early
        // or runs over fails here.
        EXPECT_EQ(next, RECORD_LENGTH + 1);
        EXPECT_EQ(width, RECORD_LENGTH);
        const FieldDef& first = layout->fields.front();
        EXPECT_EQ(first.key, u"recordType");
        EXPECT_EQ(first.label, u"Record Type Code");
        EXPECT_EQ(first.type, FieldType::N);
    }
}

TEST(Layouts, CtxEntrySharesTheStandardEntryApartFromTheReceiverName) {
    // The sizes are asserted first because the loops at the end index both tables by position.
    // Seven leading and three trailing keys are shared, which leaves one field between them in the
    // standard entry (7 + 1 + 3 = 11) and three in the CTX entry (7 + 3 + 3 = 13).
    ASSERT_EQ(ENTRY_DETAIL.fields.size(), 11u);
    ASSERT_EQ(ENTRY_DETAIL_CTX.fields.size(), 13u);
    const FieldDef* ctxName = fieldDef(ENTRY_DETAIL_CTX, u"receiverName");
    ASSERT_NE(ctxName, nullptr);
    EXPECT_EQ(ctxName->start, 59);
    EXPECT_EQ(ctxName->end, 74);
    EXPECT_EQ(ctxName->label, u"Receiving Company Name");
    const FieldDef* name = fieldDef(ENTRY_DETAIL, u"receiverName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->start, 55);
    EXPECT_EQ(name->end, 76);
    EXPECT_EQ(name->label, u"Receiver Name");
    EXPECT_EQ(fieldDef(ENTRY_DETAIL, u"numberOfAddenda"), nullptr);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ENTRY_DETAIL_CTX.fields[i].key, ENTRY_DETAIL.fields[i].key);
    // Counts back from the end, since the CTX entry's two extra fields shift the tail: i = 1
    // compares index 12 with index 10, i = 3 compares 10 with 8.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(ENTRY_DETAIL_CTX.fields[13 - i].key, ENTRY_DETAIL.fields[11 - i].key);
}

// An IAT entry keeps the number of its addenda in columns 13-16 and the
// foreign receiver's account in 40-74, under the key every reader finds the
// account by; routing, amount, indicator and trace are the standard entry's.
TEST(Layouts, IatEntryHoldsTheForeignAccountInColumns40To74) {
    const FieldDef* account = fieldDef(ENTRY_DETAIL_IAT, u"dfiAccountNumber");
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->start, 40);
    EXPECT_EQ(account->end, 74);
    EXPECT_EQ(account->type, FieldType::AN);
    const FieldDef* addenda = fieldDef(ENTRY_DETAIL_IAT, u"numberOfAddenda");
    ASSERT_NE(addenda, nullptr);
    EXPECT_EQ(addenda->start, 13);
    EXPECT_EQ(addenda->end, 16);
    EXPECT_EQ(addenda->type, FieldType::N);
    // These two keys must be absent, so code that looks them up on an IAT entry has to handle a
    // null result.
    EXPECT_EQ(fieldDef(ENTRY_DETAIL_IAT, u"receiverName"), nullptr);
    EXPECT_EQ(fieldDef(ENTRY_DETAIL_IAT, u"identificationNumber"), nullptr);
    for (std::u16string_view key :
         {u"transactionCode", u"rdfiId", u"checkDigit", u"amount", u"addendaIndicator", u"traceNumber"}) {
        const FieldDef* iat = fieldDef(ENTRY_DETAIL_IAT, key);
        const FieldDef* standard = fieldDef(ENTRY_DETAIL, key);
        ASSERT_NE(iat, nullptr) << encodeUtf8(key);
        // Pairs compare start and end in one check, and a failure prints both columns of each
        // side.
        EXPECT_EQ(std::make_pair(iat->start, iat->end), std::make_pair(standard->start, standard->end));
        EXPECT_EQ(iat->label, standard->label);
    }
}

TEST(Layouts, LayoutForLineChoosesByFirstCharacterAndSubtype) {
    // A line of nothing but nines has no layout, whatever its length: 1, 94 and 100 characters all
    // give null. Any other character after the first 9, even a trailing blank, makes it a File
    // Control.
    const std::u16string nines94(94, u'9');
    const std::u16string nines100(100, u'9');
    const std::u16string ninesPadded = std::u16string(50, u'9') + std::u16string(44, u' ');
    struct Case {
        std::u16string line;
        std::optional<std::u16string> sec;
        const RecordLayout* expected;
    };
    // CTX matches in capitals only, while IAT matches in any case; a leading blank defeats both
    // and leaves the standard entry. For a 7 record the next two characters decide: 05, 98 and 99
    // have tables of their own, and anything else, a line too short to hold them included, gets
    // the generic one.
    const Case cases[] = {
        {u"1", std::nullopt, &FILE_HEADER},         {u"5200", std::nullopt, &BATCH_HEADER},
        {u"622", u"CTX", &ENTRY_DETAIL_CTX},        {u"622", u"ctx", &ENTRY_DETAIL},
        {u"622", u" CTX", &ENTRY_DETAIL},           {u"622", std::nullopt, &ENTRY_DETAIL},
        {u"622", u"IAT", &ENTRY_DETAIL_IAT},        {u"622", u"iat", &ENTRY_DETAIL_IAT},
        {u"622", u"iAt", &ENTRY_DETAIL_IAT},        {u"622", u" IAT", &ENTRY_DETAIL},
        {u"705x", std::nullopt, &ADDENDA_05},       {u"798", std::nullopt, &ADDENDA_RETURN},
        {u"799", std::nullopt, &ADDENDA_RETURN},    {u"702", std::nullopt, &ADDENDA_GENERIC},
        {u"75 ", std::nullopt, &ADDENDA_GENERIC},   {u"7", std::nullopt, &ADDENDA_GENERIC},
        {u"8200", std::nullopt, &BATCH_CONTROL},    {nines94, std::nullopt, nullptr},
        {nines100, std::nullopt, nullptr},          {u"9", std::nullopt, nullptr},
        {ninesPadded, std::nullopt, &FILE_CONTROL}, {u"9000001", std::nullopt, &FILE_CONTROL},
        {u"0123", std::nullopt, nullptr},           {u"A123", std::nullopt, nullptr},
        {u" 123", std::nullopt, nullptr},           {u"", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.line.substr(0, 12)));
        // The view borrows the case's own string, which outlives the call. A case without a code
        // passes an unset optional, not an empty code.
        std::optional<std::u16string_view> sec;
        if (c.sec) sec = *c.sec;
        EXPECT_EQ(layoutForLine(c.line, sec), c.expected);
    }
}

TEST(Layouts, ExtractKeepsBlanksAndClipsShortRecords) {
    // Ten characters end inside the third field, columns 4-13, which therefore gets the seven that
    // are there. Fields starting beyond the text still appear, with empty values, so positions in
    // the result match positions in the table.
    const auto values = extract(u"1010210000", FILE_HEADER);
    ASSERT_EQ(values.size(), FILE_HEADER.fields.size());
    EXPECT_EQ(values[0].second, u"1");
    EXPECT_EQ(values[1].second, u"01");
    EXPECT_EQ(values[2].first, u"immediateDestination");
    EXPECT_EQ(values[2].second, u"0210000");
    for (size_t i = 3; i < values.size(); ++i) EXPECT_TRUE(values[i].second.empty());

    std::u16string header = u"101 021000021";
    header.resize(94, u' ');
    // The leading blank is part of the value: extraction does not trim, so callers that want bare
    // digits must do it themselves.
    EXPECT_EQ(extract(header, FILE_HEADER)[2].second, u" 021000021");
}

TEST(Layouts, RecordNames) {
    EXPECT_EQ(recordName(u'1'), u"File Header");
    EXPECT_EQ(recordName(u'5'), u"Batch Header");
    EXPECT_EQ(recordName(u'6'), u"Entry Detail");
    EXPECT_EQ(recordName(u'7'), u"Addenda");
    EXPECT_EQ(recordName(u'8'), u"Batch Control");
    EXPECT_EQ(recordName(u'9'), u"File Control");
    // A character that starts no known record gives an empty result rather than a placeholder
    // name.
    EXPECT_FALSE(recordName(u'2'));
    EXPECT_FALSE(recordName(u' '));
}
