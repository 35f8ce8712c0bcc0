// The merge of several ACH files into one. It ends with the repair
// (autoFixAch), so what it gives back has 94-unit records ended by CR LF,
// recomputed controls and block padding. The reversal of a file is
// reversal.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/ach_text.hpp"

namespace quillmere {

struct MergeResult {
    std::u16string text;                   // the merged and repaired file; empty when the merge failed
    int64_t batchCount = 0;                // Batch Headers taken over; 0 when the merge failed
    std::vector<std::u16string> errors;    // why the merge failed; empty on success
    std::vector<std::u16string> warnings;  // on success: trace numbers renumbered, lines cut, figures too wide
};

// Joins the batches of every text, in order, under the first text's File
// Header and a File Control, numbering the batches 0000001 upward; a later
// text whose Immediate Destination or Immediate Origin (trimmed) differs from
// the first text's gets a warning naming both, first among the warnings. Fails when
// fewer than two texts are given, when a text lacks a File Header or a File
// Control (one message each) and when no text holds a batch. When the merged
// file would repeat a trace number, every entry is renumbered: it keeps its
// trace's first eight units (its batch's originating DFI) and takes the next
// sequence of the file, and addenda that quoted the old number quote the new
// one; `warnings` says so. A text that holds an ADV batch is refused (one
// message each): the File Control of the merged file could not be written in
// the layout of its ADV controls.
MergeResult mergeAchFiles(const std::vector<std::u16string_view>& texts);

// The same merge of held texts (a file's text as the core holds it: bytes
// when all ASCII), read where they are held, a record at a time: nothing is
// widened as a whole. The texts are given back once their batches are
// joined, before the repair; the merged file is held on the road its records
// allow (`text` is nothing when the merge failed).
struct HeldMergeResult {
    std::optional<AchText> text;
    int64_t batchCount = 0;
    std::vector<std::u16string> errors;
    std::vector<std::u16string> warnings;
};
HeldMergeResult mergeAchFiles(std::vector<AchText> texts);

// The merge's messages, declared once: templates whose ${name} placeholders
// are filled by name.
namespace merge_messages {
inline constexpr std::u16string_view TOO_FEW_FILES = u"Select at least 2 ACH files to merge.";
inline constexpr std::u16string_view MISSING_HEADER_OR_CONTROL =
    u"File #${fileNo} is missing a File Header or File Control record.";
inline constexpr std::u16string_view NO_BATCHES = u"No batches found in the selected files.";
inline constexpr std::u16string_view TOO_MANY_ENTRIES =
    u"The merged files repeat trace numbers and hold more than 9999999 entries, too many to number them anew.";
inline constexpr std::u16string_view ADV_BATCH_IN_FILE =
    u"File #${fileNo} holds an ADV batch, whose control records have a layout of their own; it cannot be merged.";
inline constexpr std::u16string_view RENUMBERED_TRACES =
    u"The merged files repeated trace numbers, so all ${entries} entries were renumbered (each keeps its "
    u"originating DFI, sequence 0000001 to ${lastSequence}); returns and changes will quote the new trace numbers";
// A warning about one of the merged texts.
inline constexpr std::u16string_view IN_FILE = u"File #${fileNo}: ${warning}";
// A later file addressed to another bank or from another originator than the first, whose File Header leads.
inline constexpr std::u16string_view OTHER_HEADER =
    u"File #${fileNo}'s ${field} \"${value}\" differs from File #1's \"${first}\"; the merged file goes out under "
    u"File #1's File Header";
}  // namespace merge_messages

}  // namespace quillmere
