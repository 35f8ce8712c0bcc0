// The reversal: each record of a text changed by reverseRecord, then the
// repair, on the UTF-16 text or in the repair's own walk over a held text.
#include "quillmere/reversal.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "control_walk.hpp"
#include "text_lines.hpp"
#include "../model/record_writer.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/repair.hpp"

namespace quillmere {

namespace {

namespace msg = reversal_messages;
using detail::WIDTH;
constexpr size_t STRIDE = WIDTH + 2;  // a record and its CR LF

std::optional<std::u16string_view> reversedCode(std::u16string_view code) {
    for (const auto& [from, to] : REVERSAL_TX_MAP)
        if (from == code) return to;
    return std::nullopt;
}

void swapServiceClass(std::u16string& record, const RecordLayout& layout) {
    const std::u16string_view cls = fieldText(record, field(layout, u"serviceClassCode"));
    if (cls == u"220") setText(record, layout, u"serviceClassCode", u"225");
    else if (cls == u"225") setText(record, layout, u"serviceClassCode", u"220");
}

// What a reversal does to each record, and what it did.
struct Reversing {
    LocalMoment now;
    int64_t flipped = 0;                                // Entry Details whose transaction code was exchanged
    std::optional<LocalMoment> created = std::nullopt;  // set once a File Header took `now`
};

// What a reversal does to one record: a File Header takes the present moment
// as its File Creation Date and Time, service classes 220 and 225 change
// places in Batch Headers and Batch Controls, every batch is described as
// "REVERSAL", and an Entry Detail's transaction code is exchanged by
// REVERSAL_TX_MAP.
void reverseRecord(std::u16string& record, Reversing& r) {
    const FieldDef& code = field<ENTRY_DETAIL, u"transactionCode">();
    switch (record[0]) {
        case u'1':
            setText(record, FILE_HEADER, u"fileCreationDate", yymmdd(r.now.date));
            setText(record, FILE_HEADER, u"fileCreationTime", hhmm(r.now));
            r.created = r.now;
            break;
        case u'5':
            swapServiceClass(record, BATCH_HEADER);
            setText(record, BATCH_HEADER, u"companyEntryDescription", u"REVERSAL");
            break;
        case u'6':
            if (auto to = reversedCode(fieldText(record, code))) {
                setText(record, code, *to);
                ++r.flipped;
            }
            break;
        case u'8': swapServiceClass(record, BATCH_CONTROL); break;
        default: break;
    }
}

// Whether a reversal leaves an Entry Detail or an addenda record of 94 ASCII bytes as it stands.
bool reversalLeaves(std::string_view record) {
    if (record[0] != '6') return true;
    const FieldDef& code = field<ENTRY_DETAIL, u"transactionCode">();
    const char16_t units[] = {static_cast<char16_t>(record[code.start - 1]), static_cast<char16_t>(record[code.start])};
    return !reversedCode(std::u16string_view(units, 2));
}

}  // namespace

ReversalResult reverseAchFile(std::u16string_view text, std::optional<LocalMoment> now) {
    ReversalResult result;
    Reversing reversing{now ? *now : localNow()};
    detail::CrLfText out;
    out.out.reserve(text.size() + text.size() / WIDTH * 2 + STRIDE);
    bool adv = false;
    const auto cut = [&](std::u16string warning) { result.warnings.push_back(std::move(warning)); };
    detail::eachFittedRecord(detail::ViewLines(text), true, cut, [&](std::u16string& record) {
        if (isPaddingRecord(record)) return true;
        adv = adv || (record[0] == u'5' && detail::holdsAdvHeader(record));
        reverseRecord(record, reversing);
        out.record(record);
        return true;
    });
    out.end();
    if (adv) return ReversalResult{std::u16string(text), 0, {}, std::u16string(msg::ADV_BATCH_REVERSAL), {}};
    FixResult fixed = autoFixAch(out.out);
    std::u16string().swap(out.out);
    result.flippedCount = reversing.flipped;
    result.created = reversing.created;
    result.text = std::move(fixed.text);
    result.warnings.insert(result.warnings.end(), fixed.warnings.begin(), fixed.warnings.end());
    return result;
}

HeldReversalResult reverseAchFile(const AchText& text, const LineTable& lines, std::optional<LocalMoment> now) {
    HeldReversalResult result;
    if (detail::HeldLines(text, lines).holdsAdvBatch()) {
        result.error = std::u16string(msg::ADV_BATCH_REVERSAL);
        return result;
    }
    Reversing reversing{now ? *now : localNow()};
    const detail::RecordChange reverse{reversalLeaves,
                                       [&](std::u16string& record) { reverseRecord(record, reversing); }};
    std::optional<detail::RepairedText> fixed = detail::repairChanging(text, lines, reverse);
    if (!fixed) return result;
    result.flippedCount = reversing.flipped;
    result.created = reversing.created;
    result.text = std::move(fixed->text);
    result.warnings = std::move(fixed->warnings);
    return result;
}

}  // namespace quillmere
