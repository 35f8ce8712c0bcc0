// The four edits on any text, with a fuzzed line number and patch: never
// crash; a refused edit gives the text back as it was; a successful one gives
// whole blocks of ten 94-unit records, each ended by CR LF, with controls the
// engine accepts (whenever it accepted the input's), and for an input the
// repair would leave alone, an output it leaves alone too. The same edit of
// the text as an analysis holds it gives the same answer and text, written
// anew or over the text where it is held, and an undo that gives the text back.
//
// Input: byte 0 picks the edit, bytes 1-2 the line number, bytes 3-10 the
// patch; the rest is the text (UTF-8).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/edits.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/split.hpp"
#include "quillmere/text.hpp"
#include "quillmere/text_delta.hpp"

using namespace quillmere;
using fuzz::require;
using fuzz::withRoom;

namespace {

constexpr std::u16string_view CONTROL_CODES[] = {
    u"BC_SERVICE_CLASS", u"BC_COUNT",        u"BC_HASH",        u"BC_DEBIT",       u"BC_CREDIT",  u"BC_COMPANY_ID",
    u"BC_ODFI",          u"BC_BATCH_NUMBER", u"FC_BATCH_COUNT", u"FC_BLOCK_COUNT", u"FC_COUNT",   u"FC_HASH",
    u"FC_DEBIT",         u"FC_CREDIT",       u"FC_RESERVED",    u"NOT_BLOCKED",    u"LINE_LENGTH"};

bool controlsAccepted(const AnalysisResult& a) {
    return std::none_of(a.issues.begin(), a.issues.end(), [](const Issue& i) {
        return std::find(std::begin(CONTROL_CODES), std::end(CONTROL_CODES), i.code) != std::end(CONTROL_CODES);
    });
}

// Small values the patch members are drawn from.
const std::u16string TEXTS[] = {u"",          u"  ",          u"22",    u"27",          u"99",
                                u"021000021", u"021-000-021", u"12345", u"stra\u00DFe", u"123456789012345678",
                                u"Jane Doe",  u"\u00BD"};
const double AMOUNTS[] = {0, 1, 1234.5, -1, NAN, 9999999999.0, 1e10, INFINITY};

const std::u16string& pick(uint8_t b) { return TEXTS[b % std::size(TEXTS)]; }

EntryPatch patchOf(const uint8_t* p) {
    EntryPatch e;
    const uint8_t present = p[0];
    if (present & 1) e.transactionCode = pick(p[1]);
    if (present & 2) e.routing = pick(p[2]);
    if (present & 4) e.account = pick(p[3]);
    if (present & 8) e.amountCents = AMOUNTS[p[4] % std::size(AMOUNTS)];
    if (present & 16) e.receiverName = pick(p[5]);
    if (present & 32) e.identificationNumber = pick(p[6]);
    return e;
}

std::vector<FieldPatch> fieldPatchesOf(const uint8_t* p) {
    std::vector<FieldPatch> out;
    for (int i = 0; i < 2; ++i) {
        FieldPatch f;
        f.start = static_cast<int>(p[i * 3]) - 10;
        f.end = f.start + static_cast<int>(p[i * 3 + 1] % 40) - 5;
        f.value = pick(p[i * 3 + 2]);
        f.align = (p[i * 3 + 2] & 0x80) ? Align::Right : Align::Left;
        if (p[i * 3 + 2] & 0x40) f.padChar = u'0';
        out.push_back(std::move(f));
    }
    return out;
}

void checkShape(const std::u16string& text) {
    if (text == u"\r\n") return;
    require(text.size() % 96 == 0, "output is whole 94-unit records with CR LF");
    const size_t records = text.size() / 96;
    bool fileControl = false;
    for (size_t i = 0; i < records; ++i) {
        require(text[i * 96 + 94] == u'\r' && text[i * 96 + 95] == u'\n', "every record ends with CR LF");
        fileControl = fileControl || isFileControlRecord(std::u16string_view(text).substr(i * 96, 94));
    }
    // Without a File Control no padding is added: it would stand before one.
    require(!fileControl || records % 10 == 0, "output with a File Control is whole blocks of ten records");
}

void checkHeld(const std::u16string& text, const EditResult& r, const AnalysisResult& a, const HeldEditResult& held) {
    require(held.error == r.error, "the held edit gives the same answer");
    if (r.error || held.unchanged) {
        require(!held.unchanged || r.text == text, "an edit that changes nothing changes nothing held");
        return;
    }
    const AchText made = written(*a.text, held.change);
    require(made.str() == r.text, "the held edit gives the same text");
    require(written(made, held.undo).str() == text, "its undo gives the text back");
    AchText over = withRoom(*a.text, held.change.size());
    if (writeOver(over, held.change)) {
        require(over.str() == r.text, "written over the text where it is held, the same text");
        AchText back = withRoom(over, held.undo.size());
        if (writeOver(back, held.undo)) require(back.str() == text, "the undo written over it gives the text back");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 11 || size > 60'000) return 0;
    const std::u16string text = decodeUtf8Lenient(fuzz::bytesOf(data + 11, size - 11), false);
    const int64_t line = (data[1] | (data[2] << 8)) % 64;
    EditResult r;
    HeldEditResult held;
    const AnalysisResult a = analyzeAch(text);
    switch (data[0] % 4) {
        case 0:
            r = updateAchEntry(text, line, patchOf(data + 3));
            held = updateAchEntry(*a.text, a.lines, line, patchOf(data + 3));
            break;
        case 1:
            r = addAchEntry(text, patchOf(data + 3), 1 + data[10] % 3);
            held = addAchEntry(*a.text, a.lines, patchOf(data + 3), 1 + data[10] % 3);
            break;
        case 2:
            r = updateAchRawLine(text, line, fieldPatchesOf(data + 3));
            held = updateAchRawLine(*a.text, a.lines, line, fieldPatchesOf(data + 3));
            break;
        default:
            r = deleteAchEntry(text, line);
            held = deleteAchEntry(*a.text, a.lines, line);
            break;
    }
    checkHeld(text, r, a, held);
    if (r.error) {
        require(r.text == text, "a refused edit gives the text back as it was");
        return 0;
    }
    if (data[0] % 4 == 3 && r.text == text) return 0;  // not an entry: nothing done
    checkShape(r.text);
    if (!r.warnings.empty()) return 0;  // a figure left as it stood, or a cut line
    if (controlsAccepted(analyzeAch(text)) || !autoFixAch(text).changed) {
        const AnalysisResult after = analyzeAch(r.text);
        const bool unclosed = std::any_of(after.issues.begin(), after.issues.end(), [](const Issue& i) {
            return i.code == u"MISSING_BATCH_CONTROL" || i.code == u"AFTER_FILE_CONTROL" || i.code == u"ADDENDA_ORPHAN";
        });
        if (!unclosed) require(controlsAccepted(after), "the engine accepts the edited controls");
    }
    if (!autoFixAch(text).changed) require(!autoFixAch(r.text).changed, "a settled text stays settled after an edit");
    return 0;
}
