// The one-step repair of an ACH text, the test for offering it, and the
// helpers every change of a text shares: field writers, upper-casing, the
// recomputation of the control records and block padding, and the repair's
// walk with a change made to each record first.
//
// A count or total that does not fit its control field (more than 999,999
// entries and addenda in a batch, more than 999,999,999,999 cents, ...) is
// never written cut to its width: that field keeps what the record held, the
// rest of the record is recomputed, and a sentence about it goes to `warnings`.
// The entry hash is the one figure that is reduced (modulo HASH_MOD).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/ach_text.hpp"
#include "quillmere/ascii.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/split.hpp"
#include "quillmere/text_delta.hpp"

namespace quillmere {

// `value` left-aligned in exactly `n` units: blank-filled on the right, cut on the right.
std::u16string pad(std::u16string_view value, int n);

// `value` in decimal digits, zero-filled on the left to `n` units; a negative
// value counts as 0. Never cut: callers keep the value within `n` digits.
std::u16string zp(int64_t value, int n);
// The same for any number: not-a-number counts as 0, rounding is half upward.
std::u16string zp(double value, int n);

// `record` with columns `first`..`last` (1-based, inclusive) replaced by `value`
// fitted to their width (blank-filled or cut on the right). Every other column
// stays; a record shorter than `first - 1` is first filled with blanks so the
// value lands in its columns.
std::u16string setSlice(std::u16string_view record, int first, int last, std::u16string_view value);

struct UppercaseResult {
    std::u16string line;
    bool changed = false;
};

// Upper-cases ("a"-"z") each field of type "AN" of `layout` whose key is not in
// `skip`; a field that changed is written back with setSlice (so a record that
// ends inside it is blank-filled to the field's end).
UppercaseResult uppercaseLayoutFields(std::u16string_view record, const RecordLayout& layout,
                                      const std::vector<std::u16string_view>& skip = {});

struct RecalcResult {
    std::vector<std::u16string> body;      // every record 94 units, padding lines appended
    int64_t batchFixed = 0;                // Batch Controls whose text changed
    bool fileControlFixed = false;         // a File Control's text changed
    int64_t padAdded = 0;                  // padding lines appended
    std::vector<std::u16string> warnings;  // figures too wide for their fields (left as they stood)
};

// Normalises every record to 94 units, rewrites each Batch Control from its
// batch and header and each File Control from the batches closed before it,
// then appends padding lines to a multiple of BLOCKING_FACTOR records. With
// `stripTrailingPadFirst`, padding lines after the first File Control are dropped first.
//
// Records that hold the Batch Header of an ADV batch (SEC code "ADV", in any
// case) keep every Batch Control and File Control of the list as it stands:
// ADV controls have a layout of their own (20-digit totals) that this
// recalculation does not write. `warnings` then says so. The same holds for
// the repair and the edits.
RecalcResult recalcControlsAndPad(std::vector<std::u16string> records, bool stripTrailingPadFirst = false);

struct FixResult {
    std::u16string text;                   // the repaired text (CR LF after every record)
    std::vector<std::u16string> fixes;     // one message per kind of repair, in a fixed order
    bool changed = false;                  // fixes is not empty (and the text differs from the input)
    std::vector<std::u16string> warnings;  // figures the repair could not write (see above)
};

// The whole repair. Never fails; a text without records comes back unchanged.
// When the repaired text equals the input, there are no fixes and `changed` is false.
FixResult autoFixAch(std::u16string_view text);

// The repair of a held text (an analysis's text, line table and line ending),
// read where it is held: a record of the ASCII road is widened on its own,
// never the whole text. When the repair changed it, `change` describes the
// repaired text over the input (written in new memory, or over the input
// where it is held; text_delta.hpp), and `undo` makes the input again from
// the repaired text. A text without records: nothing changes.
struct HeldFixResult {
    TextDelta change;
    TextDelta undo;
    std::vector<std::u16string> fixes;
    bool changed = false;
    std::vector<std::u16string> warnings;
};
HeldFixResult autoFixAch(const AchText& text, const LineTable& lines, LineEnding lineEnding);

// What autoFixAch reports, without building the repaired text (`text` stays
// empty). One walk over the records and no output: the cheap test for offering the repair.
FixResult autoFixPreview(std::u16string_view text);

// Whether autoFixAch would change `text`: autoFixPreview(text).changed.
// Answered before the repair's walk when a fix that always changes the text
// is certain (a byte-order mark, or line ends other than CR LF), so only a
// settled CR LF file takes the whole walk.
bool autoFixWouldChange(std::u16string_view text);

struct AnalysisResult;
// The same for the text an analysis read, without splitting it again (false
// when the analysis holds no text).
bool autoFixWouldChange(const AnalysisResult& analysed);

// ---- The repair's walk with a change made to each record first -------------
// For the tools that end in the repair (the reversal): one walk over a held
// text, read where it is held, writes the changed and repaired text on the
// road its records allow.
namespace detail {

struct RecordChange {
    // Whether a record of 94 ASCII bytes, an Entry Detail or an addenda record, is left as it stands.
    std::function<bool(std::string_view record)> leaves;
    // The change of a record of 94 units, fitted from its line.
    std::function<void(std::u16string& record)> apply;
};

struct RepairedText {
    AchText text;
    std::vector<std::u16string> warnings;  // as FixResult's
};

// The repair of `text` (its line table as the analysis found it) with
// `change` made to each record first. A text without records gives nothing.
std::optional<RepairedText> repairChanging(const AchText& text, const LineTable& lines, const RecordChange& change);

}  // namespace detail

}  // namespace quillmere
