// The reversal of an ACH file: every credit becomes a debit and every debit a
// credit. It ends with the repair (autoFixAch), so what it gives back has
// 94-unit records ended by CR LF, recomputed controls and block padding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillmere/ach_text.hpp"
#include "quillmere/generate.hpp"
#include "quillmere/split.hpp"

namespace quillmere {

// The transaction codes a reversal exchanges, each pair in both directions.
inline constexpr std::pair<std::u16string_view, std::u16string_view> REVERSAL_TX_MAP[] = {
    {u"22", u"27"}, {u"27", u"22"}, {u"23", u"28"}, {u"28", u"23"}, {u"32", u"37"}, {u"37", u"32"}, {u"33", u"38"},
    {u"38", u"33"}, {u"42", u"47"}, {u"47", u"42"}, {u"43", u"48"}, {u"48", u"43"}, {u"52", u"55"}, {u"55", u"52"},
};

struct ReversalResult {
    std::u16string text;                   // the repaired reversal, or the input unchanged when refused
    int64_t flippedCount = 0;              // Entry Details whose transaction code was exchanged
    std::vector<std::u16string> warnings;  // lines cut, figures too wide
    std::optional<std::u16string> error;   // why the reversal was refused
    std::optional<LocalMoment> created;    // the File Creation Date and Time written; nothing without a File Header
};

// Every credit becomes a debit and every debit a credit (REVERSAL_TX_MAP),
// service classes 220 and 225 change places in Batch Headers and Batch
// Controls, and every batch is described as "REVERSAL". The File Header takes
// `now` (the machine's clock when not given) as its File Creation Date and
// Time, so that the bank does not take the reversal for the original file
// sent again. A run of nines after the File Control is padding, as for the
// edits, whatever its length. Refuses only a text that holds an ADV batch,
// whose entries and controls have a layout of their own.
ReversalResult reverseAchFile(std::u16string_view text, std::optional<LocalMoment> now = std::nullopt);

// The same reversal of a held text (an analysis's text and line table), read
// where it is held and repaired in the same walk: nothing is widened as a
// whole, and the reversal is held on the road its records allow. A text
// without records has none (`text` is nothing): reverse its UTF-16 copy.
struct HeldReversalResult {
    std::optional<AchText> text;
    int64_t flippedCount = 0;
    std::vector<std::u16string> warnings;
    std::optional<std::u16string> error;
    std::optional<LocalMoment> created;
};
HeldReversalResult reverseAchFile(const AchText& text, const LineTable& lines,
                                  std::optional<LocalMoment> now = std::nullopt);

// The reversal's messages, declared once.
namespace reversal_messages {
inline constexpr std::u16string_view ADV_BATCH_REVERSAL =
    u"This file holds an ADV batch, whose entries and control records have a layout of their own; "
    u"it cannot be reversed.";
}  // namespace reversal_messages

}  // namespace quillmere
