// The four edits of one record of an ACH text: change an Entry Detail's
// fields, add an Entry Detail to a batch, write column ranges of any record,
// delete an Entry Detail with its addenda.
//
// Each takes the whole text and gives the whole new text: the text is split
// into records (line numbers are the engine's), one change is made, every
// record is fitted to 94 units, each Batch Control and File Control is
// recomputed, padding lines after the File Control are rebuilt to a multiple
// of ten records and every record ends with CR LF. A failed check gives its
// one message in `error` and the input text unchanged.
//
// A text that holds an ADV batch keeps its Batch and File Controls as they
// stand (their layout is not the one the recalculation writes; `warnings`
// says so). The entries of an ADV or an IAT batch, whose layouts differ from
// the one these edits write, are neither changed nor added to by
// updateAchEntry, addAchEntry and updateAchRawLine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/ach_text.hpp"
#include "quillmere/split.hpp"
#include "quillmere/text_delta.hpp"

namespace quillmere {

// The values of one Entry Detail. For updateAchEntry an absent member leaves
// its field as it is; for addAchEntry every member but identificationNumber is needed.
struct EntryPatch {
    std::optional<std::u16string> transactionCode{};  // a key of TRANSACTION_CODES
    std::optional<std::u16string> routing{};          // non-digits are removed before it is checked
    std::optional<std::u16string> account{};
    std::optional<double> amountCents{};  // zero or more, below 10,000,000,000
    std::optional<std::u16string> receiverName{};
    std::optional<std::u16string> identificationNumber{};
};

enum class Align { Left, Right };

// One change of a column range of a record (1-based, inclusive).
struct FieldPatch {
    int start = 0;
    int end = 0;
    std::u16string value;               // folded to ASCII before it is written
    std::optional<char16_t> padChar{};  // the fill; a blank when absent
    Align align = Align::Left;          // Right keeps the value's last units, filled on the left
};

struct EditResult {
    std::u16string text;                   // the new text, or the input unchanged on failure
    std::optional<std::u16string> error;   // the failed check's message
    std::vector<std::u16string> warnings;  // figures too wide for their fields; lines cut with text lost
};

// Writes the members of `patch` into the Entry Detail at `lineNumber`.
EditResult updateAchEntry(std::u16string_view text, int64_t lineNumber, const EntryPatch& patch);

// Adds a new Entry Detail as the last entry of batch `batchIndex` (1-based, in
// the order of the Batch Headers); its trace number is the batch's originating
// DFI and one more than the highest trace sequence in the whole text.
EditResult addAchEntry(std::u16string_view text, const EntryPatch& entry, int64_t batchIndex = 1);

// Writes each patch into the record at `lineNumber`, in order. A patch whose
// range is empty or reaches outside columns 1-94 is skipped. A patch of
// exactly an Amount field's columns takes digits (cents) or a dollar amount
// ("900.00", "$900": converted to cents), zero-filled to the field's width;
// any other value refuses the whole edit.
EditResult updateAchRawLine(std::u16string_view text, int64_t lineNumber, const std::vector<FieldPatch>& patches);

// Removes the Entry Detail at `lineNumber` and the addenda right behind it.
// Any other line number gives the input text exactly as it was.
EditResult deleteAchEntry(std::u16string_view text, int64_t lineNumber);

// The same four edits of a held text (an analysis's text and its line table),
// read where it is held: a record of the ASCII road is widened on its own,
// never the whole text. The new text is described over the edited one
// (`change`: written in new memory, or over the edited text where it is
// held; text_delta.hpp), and `undo` makes the edited text again from the new one.
struct HeldEditResult {
    TextDelta change;                      // the new text over the edited one; empty on failure or when nothing changed
    TextDelta undo;                        // the edited text over the new one
    std::optional<std::u16string> error;   // the failed check's message
    bool unchanged = false;                // nothing to change (deleteAchEntry of any other record)
    std::vector<std::u16string> warnings;  // as EditResult's
};

HeldEditResult updateAchEntry(const AchText& text, const LineTable& lines, int64_t lineNumber, const EntryPatch& patch);
HeldEditResult addAchEntry(const AchText& text, const LineTable& lines, const EntryPatch& entry,
                           int64_t batchIndex = 1);
HeldEditResult updateAchRawLine(const AchText& text, const LineTable& lines, int64_t lineNumber,
                                const std::vector<FieldPatch>& patches);
HeldEditResult deleteAchEntry(const AchText& text, const LineTable& lines, int64_t lineNumber);

// The edits' messages, declared once: templates whose ${name} placeholders
// are filled by name.
namespace edit_messages {
inline constexpr std::u16string_view NOT_ENTRY_DETAIL = u"Target line is not an Entry Detail record.";
inline constexpr std::u16string_view INVALID_TRANSACTION_CODE = u"Invalid transaction code \"${code}\".";
inline constexpr std::u16string_view ROUTING_CHECK_DIGIT = u"Routing number \"${routing}\" fails the ABA check digit.";
inline constexpr std::u16string_view ACCOUNT_BLANK = u"Account number cannot be blank.";
inline constexpr std::u16string_view ACCOUNT_TOO_LONG = u"Account number \"${account}\" is longer than 17 characters.";
inline constexpr std::u16string_view AMOUNT_NEGATIVE = u"Amount must be zero or positive.";
inline constexpr std::u16string_view AMOUNT_TOO_LARGE = u"Amount cannot be more than $99,999,999.99.";
inline constexpr std::u16string_view NAME_BLANK = u"Receiver name cannot be blank.";
inline constexpr std::u16string_view NO_BATCH = u"Could not find a valid batch (5/8 records) to add the entry to.";
inline constexpr std::u16string_view NO_TRACE_LEFT =
    u"No trace number is left: the file already uses the highest trace sequence, 9999999.";
inline constexpr std::u16string_view ADV_ENTRY =
    u"Entries of an ADV batch have a layout of their own, which the entry editor does not write.";
inline constexpr std::u16string_view IAT_ENTRY =
    u"Entries of an IAT batch have a layout of their own (the foreign receiver's account stands in columns 40-74), "
    u"which the editor does not write.";
inline constexpr std::u16string_view AMOUNT_TYPED =
    u"Amount \"${value}\" must be digits (cents) or a dollar amount such as 900.00.";
inline constexpr std::u16string_view AMOUNT_TOO_WIDE = u"Amount \"${value}\" does not fit the field's ${width} digits.";
inline constexpr std::u16string_view LINE_MISSING = u"Line ${lineNumber} does not exist.";
}  // namespace edit_messages

}  // namespace quillmere
