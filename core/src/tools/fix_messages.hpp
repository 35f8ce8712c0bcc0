// The repair's messages, declared once: templates whose ${name} placeholders
// are filled by name (fillMessage). The fixes are
// reported in this order, one message per kind of repair.
#pragma once

#include <string_view>

namespace quillmere::fix_messages {

inline constexpr std::u16string_view REMOVED_BOM = u"Removed UTF-8 BOM";
inline constexpr std::u16string_view NORMALIZED_LINE_ENDINGS = u"Normalized line endings to CRLF";
inline constexpr std::u16string_view CONVERTED_NON_ASCII =
    u"Converted non-ASCII characters to ASCII in ${records} record(s)";
// A line whose length is a whole multiple of 94 with text beyond column 94 is
// split into its records, not cut.
inline constexpr std::u16string_view SPLIT_LINES =
    u"Split ${lines} line(s) holding several records into ${records} records of 94 characters";
inline constexpr std::u16string_view PADDED_TRIMMED = u"Padded/trimmed ${records} record(s) to 94 characters";
inline constexpr std::u16string_view UPPERCASED = u"Uppercased alphanumeric text in ${records} record(s)";
inline constexpr std::u16string_view REMOVED_MISPLACED_PADDING = u"Removed ${lines} misplaced padding line(s)";
inline constexpr std::u16string_view RECALCULATED_BATCH_CONTROLS = u"Recalculated ${records} Batch Control record(s)";
inline constexpr std::u16string_view RECALCULATED_FILE_CONTROL = u"Recalculated File Control totals and block count";
inline constexpr std::u16string_view ADJUSTED_BLOCK_PADDING =
    u"Adjusted block-padding lines (${found} \u2192 ${added}) to reach a multiple of 10";
// A DOS end-of-file mark (U+001A, Ctrl+Z) ended the text; reported after the
// byte-order mark, before the line endings.
inline constexpr std::u16string_view REMOVED_EOF_MARK = u"Removed the DOS end-of-file mark (Ctrl+Z) at the end";

// Warnings.
// A line cut to 94 lost characters that were not blanks.
inline constexpr std::u16string_view CUT_CHARACTERS =
    u"Line ${line}: ${count} character(s) beyond column 94 were cut off";
// The text holds an ADV batch, so its controls were left as they stood.
inline constexpr std::u16string_view KEPT_ADV_CONTROLS =
    u"Left the Batch and File Control records as they stand: the file holds an ADV batch, whose "
    u"control records have a layout of their own that this program does not recalculate";
// A control figure that does not fit its field, left as the record held it.
inline constexpr std::u16string_view FIGURE_TOO_WIDE =
    u"Line ${line}: ${label} ${value} does not fit in ${width} digits; the field was left as it stood";

}  // namespace quillmere::fix_messages
