/*
 * Checks the functions that put a value into a fixed-width record. blankRecord gives 94 columns
 * holding only the kind digit, and setText, setNumber or setField then overwrites the field named
 * by a key. The FieldWrite they return is true on success and otherwise carries a WriteError,
 * which fieldWriteMessage turns into a sentence. The tests follow that path from blank record to
 * write to message. The rule they hold is that a write changes its own field and no other, and
 * that a refused write changes nothing.
 */
#include <gtest/gtest.h>

#include "../src/model/record_writer.hpp"

using namespace quillmere;

namespace {

// Columns are 1-based with both ends included, so cols(r, 88, 94) is r.substr(87, 7). A first
// column more than one past the end of r makes substr throw.
std::u16string cols(const std::u16string& r, int first, int last) {
    return r.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

TEST(RecordWriter, BlankRecordHasItsKindOnly) {
    const std::pair<const RecordLayout*, char16_t> kinds[] = {
        {&FILE_HEADER, u'1'}, {&BATCH_HEADER, u'5'},  {&ENTRY_DETAIL, u'6'}, {&ENTRY_DETAIL_CTX, u'6'},
        {&ADDENDA_05, u'7'},  {&BATCH_CONTROL, u'8'}, {&FILE_CONTROL, u'9'}};
    for (auto [layout, kind] : kinds) {
        const std::u16string r = blankRecord(*layout);
        ASSERT_EQ(r.size(), 94u);
        EXPECT_EQ(r[0], kind);
        EXPECT_EQ(r.find_first_not_of(u' ', 1), std::u16string::npos);
    }
}

TEST(RecordWriter, WritesTextNumbersAndFieldsByType) {
    struct Case {
        const char* what;
        std::u16string_view key;
        int kind;  // 0 setText, 1 setNumber, 2 setField
        std::u16string_view text;
        int64_t number;
        WriteError error;
        std::u16string_view expected;  // columns of the field after the write
    };
    // Text is blank-filled on the right and numbers are zero-filled on the left, so "22" in three
    // columns becomes "022". An N field refuses empty text as well as non-digits. Widths are tried
    // on both sides of the limit: 9999999 fits the seven columns of batchNumber, 10000000 does
    // not.
    const Case cases[] = {
        {"text blank-filled", u"companyName", 0, u"ACME", 0, WriteError::None, u"ACME            "},
        {"text of full width", u"companyName", 0, u"ABCDEFGHIJKLMNOP", 0, WriteError::None, u"ABCDEFGHIJKLMNOP"},
        {"text too wide kept out", u"companyName", 0, u"ABCDEFGHIJKLMNOPQ", 0, WriteError::TooWide,
         u"OLD             "},
        {"number zero-filled", u"batchNumber", 1, u"", 42, WriteError::None, u"0000042"},
        {"number of full width", u"batchNumber", 1, u"", 9999999, WriteError::None, u"9999999"},
        {"number too wide", u"batchNumber", 1, u"", 10000000, WriteError::TooWide, u"OLD    "},
        {"negative number", u"batchNumber", 1, u"", -1, WriteError::NotANumber, u"OLD    "},
        {"N field from digits", u"serviceClassCode", 2, u"22", 0, WriteError::None, u"022"},
        {"N field from non-digits", u"serviceClassCode", 2, u"2a", 0, WriteError::NotANumber, u"OLD"},
        {"N field from nothing", u"serviceClassCode", 2, u"", 0, WriteError::NotANumber, u"OLD"},
        {"AN field by type", u"secCode", 2, u"PP", 0, WriteError::None, u"PP "},
        {"unknown key", u"nope", 0, u"X", 0, WriteError::UnknownField, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string r = blankRecord(BATCH_HEADER);
        const FieldDef* f = fieldDef(BATCH_HEADER, c.key);
        // OLD marks the field so that a refused write can be told from one that blanked it. Three
        // units replace three, which fits even serviceClassCode, so the record stays 94 long.
        if (f) r.replace(static_cast<size_t>(f->start - 1), 3, u"OLD");
        const std::u16string before = r;
        FieldWrite w = c.kind == 0   ? setText(r, BATCH_HEADER, c.key, c.text)
                       : c.kind == 1 ? setNumber(r, BATCH_HEADER, c.key, c.number)
                                     : setField(r, BATCH_HEADER, c.key, c.text);
        EXPECT_EQ(w.error, c.error);
        EXPECT_EQ(static_cast<bool>(w), c.error == WriteError::None);
        ASSERT_EQ(r.size(), 94u);
        // The continue also keeps the unknown key away from the column checks below, where its
        // null f would be read.
        if (c.error != WriteError::None) {
            EXPECT_EQ(r, before);
            continue;
        }
        EXPECT_EQ(cols(r, f->start, f->end), c.expected);
        // Nothing outside the field moved.
        EXPECT_EQ(cols(r, 1, f->start - 1), cols(before, 1, f->start - 1));
        if (f->end < 94) {
            EXPECT_EQ(cols(r, f->end + 1, 94), cols(before, f->end + 1, 94));
        }
    }
}

TEST(RecordWriter, ShortRecordIsFilledLongRecordKeepsItsTail) {
    std::u16string shortOne = u"5";
    ASSERT_TRUE(setNumber(shortOne, BATCH_HEADER, u"batchNumber", 7));
    EXPECT_EQ(shortOne.size(), 94u);
    EXPECT_EQ(cols(shortOne, 88, 94), u"0000007");

    // The four units after column 94 must survive a write, so the length stays 98.
    std::u16string longOne = blankRecord(BATCH_HEADER) + u"TAIL";
    ASSERT_TRUE(setText(longOne, BATCH_HEADER, u"companyName", u"X"));
    EXPECT_EQ(longOne.size(), 98u);
    EXPECT_EQ(longOne.substr(94), u"TAIL");
}

TEST(RecordWriter, MessagesNameFieldValueAndWidth) {
    std::u16string r = blankRecord(BATCH_HEADER);
    EXPECT_EQ(fieldWriteMessage(setText(r, BATCH_HEADER, u"companyName", u"ACME HOLDINGS INTERNATIONAL"),
                                u"ACME HOLDINGS INTERNATIONAL"),
              u"Company Name \"ACME HOLDINGS INTERNATIONAL\" does not fit in 16 characters.");
    // The number goes in a second time as text because the message quotes it: eight digits for a
    // field of seven.
    EXPECT_EQ(fieldWriteMessage(setNumber(r, BATCH_HEADER, u"batchNumber", 12345678), u"12345678"),
              u"Batch Number \"12345678\" does not fit in 7 digits.");
    EXPECT_EQ(fieldWriteMessage(setField(r, BATCH_HEADER, u"batchNumber", u"1x"), u"1x"),
              u"Batch Number \"1x\" must be a whole number of at most 7 digits.");
    EXPECT_EQ(fieldWriteMessage(setText(r, BATCH_HEADER, u"companyName", u"OK"), u"OK"), u"");
}

}  // namespace
