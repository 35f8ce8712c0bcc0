// The edits and the repair of a held text: the same text as the UTF-16
// operations give, on the road its records allow, and an undo that rebuilds
// the earlier text exactly at the cost of what changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../src/model/messages.hpp"
#include "edit_checks.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/edits.hpp"
#include "quillmere/reversal.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/text_delta.hpp"

namespace {

using namespace quillmere;
using namespace edit_checks;

std::u16string units(const AchText& text) { return text.str(); }

// A copy of `text` with room for `extra` more units.
AchText withRoom(const AchText& text, size_t extra) {
    AchTextBuilder b;
    b.reserve(text.size() + extra);
    if (text.isAscii()) b.appendUtf8(text.bytes());
    else b.appendUnits(text.units());
    return b.finish();
}

// The change written in new memory and over a copy of the source with room
// for it: the same text either way; then the undo, both ways, gives back the source.
std::u16string checkBothWays(const AchText& source, const TextDelta& change, const TextDelta& undo) {
    const AchText made = written(source, change);
    AchText over = withRoom(source, change.size());
    const bool inPlace = writeOver(over, change);
    EXPECT_EQ(inPlace, source.isAscii() && made.isAscii());
    if (inPlace) {
        EXPECT_EQ(units(over), units(made));
    }
    EXPECT_EQ(units(written(made, undo)), units(source));
    AchText back = withRoom(made, undo.size());
    if (writeOver(back, undo)) {
        EXPECT_EQ(units(back), units(source));
    }
    return units(made);
}

std::u16string joined(const std::vector<std::u16string>& recs, std::u16string_view lineBreak) {
    std::u16string out;
    for (const auto& r : recs) out += r + std::u16string(lineBreak);
    return out;
}

// The clean sample in the shapes a loaded file can take.
std::vector<std::pair<const char*, std::u16string>> shapes() {
    const std::u16string lf = cleanSample();
    const std::vector<std::u16string> recs = records(lf);
    std::vector<std::u16string> shortened = recs;
    shortened[2] = shortened[2].substr(0, 80);  // a record cut short
    shortened[3] += u"   ";                     // blanks beyond column 94
    std::u16string mixed = joined(recs, u"\r\n");
    mixed.replace(mixed.find(u"\r\n"), 2, u"\n");  // one LF among CR LF
    std::vector<std::u16string> cased = recs;
    cased[3].replace(54, 5, u"Grace");  // lower case in an entry: the repair upper-cases it
    cased[4][60] = u'\t';               // a control character: the repair folds it
    cased[10].replace(3, 4, u"inv ");   // lower case in an addenda: left as it is
    std::vector<std::u16string> wide = recs;
    wide[3].replace(54, 5, u"J\u00c9R\u00d4M");  // a name beyond ASCII: the UTF-16 road
    return {
        {"LF", lf},
        {"CRLF", joined(recs, u"\r\n")},
        {"CR", joined(recs, u"\r")},
        {"no final break", lf.substr(0, lf.size() - 1)},
        {"trailing empty lines", lf + u"\n\n\n"},
        // The last record (no padding after the File Control) and two units after it, as a CR LF would be.
        {"one trailing empty line",
         joined(std::vector<std::u16string>(recs.begin(), recs.begin() + 14), u"\n") + u"\n"},
        {"short and long records", joined(shortened, u"\n")},
        {"lower case and a control character", joined(cased, u"\r\n")},
        {"mixed breaks", mixed},
        {"no line breaks", joined(recs, u"")},
        {"UTF-16 road", joined(wide, u"\n")},
        {"byte-order mark", u"\uFEFF" + joined(wide, u"\r\n")},
    };
}

struct Case {
    const char* what;
    std::function<EditResult(std::u16string_view)> plain;
    std::function<HeldEditResult(const AnalysisResult&)> held;
};

std::vector<Case> edits() {
    EntryPatch amount;
    amount.amountCents = 4242;
    EntryPatch accented;
    accented.receiverName = u"Jos\u00e9 Ortega";
    EntryPatch added;
    added.transactionCode = u"22";
    added.routing = u"021000021";
    added.account = u"12345";
    added.amountCents = 100;
    added.receiverName = u"NEW PAYEE";
    const std::vector<FieldPatch> name{{55, 76, u"EDITED", std::nullopt, Align::Left}};
    return {
        {"updateAchRawLine", [=](auto t) { return updateAchRawLine(t, 4, name); },
         [=](const AnalysisResult& a) { return updateAchRawLine(*a.text, a.lines, 4, name); }},
        {"updateAchEntry", [=](auto t) { return updateAchEntry(t, 3, amount); },
         [=](const AnalysisResult& a) { return updateAchEntry(*a.text, a.lines, 3, amount); }},
        {"updateAchEntry beyond ASCII", [=](auto t) { return updateAchEntry(t, 6, accented); },
         [=](const AnalysisResult& a) { return updateAchEntry(*a.text, a.lines, 6, accented); }},
        {"addAchEntry", [=](auto t) { return addAchEntry(t, added, 2); },
         [=](const AnalysisResult& a) { return addAchEntry(*a.text, a.lines, added, 2); }},
        {"deleteAchEntry", [](auto t) { return deleteAchEntry(t, 10); },
         [](const AnalysisResult& a) { return deleteAchEntry(*a.text, a.lines, 10); }},
    };
}

TEST(HeldEdits, SameTextAsTheUtf16EditsAndAnUndoThatRebuildsTheInput) {
    for (const auto& [shape, text] : shapes()) {
        const AnalysisResult a = analyzeAch(text);
        for (const Case& c : edits()) {
            SCOPED_TRACE(std::string(shape) + ", " + c.what);
            const EditResult plain = c.plain(text);
            const HeldEditResult held = c.held(a);
            ASSERT_FALSE(held.error.has_value());
            EXPECT_EQ(checkBothWays(*a.text, held.change, held.undo), plain.text);
            EXPECT_EQ(written(*a.text, held.change).isAscii(),
                      AchText::fromUnits(std::u16string(plain.text)).isAscii());
            EXPECT_EQ(held.warnings, plain.warnings);
        }
    }
}

TEST(HeldEdits, RefusalsAndNothingToChange) {
    const AnalysisResult a = analyzeAch(cleanSample());
    EntryPatch bad;
    bad.routing = u"12345";
    const HeldEditResult refused = updateAchEntry(*a.text, a.lines, 3, bad);
    EXPECT_EQ(refused.error, updateAchEntry(cleanSample(), 3, bad).error);
    EXPECT_EQ(refused.change.size(), 0u);
    EXPECT_EQ(updateAchRawLine(*a.text, a.lines, 99, {}).error,
              fillMessage(edit_messages::LINE_MISSING, {{u"lineNumber", u"99"}}));
    const HeldEditResult none = deleteAchEntry(*a.text, a.lines, 1);
    EXPECT_TRUE(none.unchanged);
    EXPECT_FALSE(none.error.has_value());
}

TEST(HeldRepair, SameAsTheUtf16RepairAndAnUndoThatRebuildsTheInput) {
    for (const auto& [shape, text] : shapes()) {
        SCOPED_TRACE(shape);
        const AnalysisResult a = analyzeAch(text);
        const FixResult plain = autoFixAch(text);
        const HeldFixResult held = autoFixAch(*a.text, a.lines, a.lineEnding);
        EXPECT_EQ(held.changed, plain.changed);
        EXPECT_EQ(held.fixes, plain.fixes);
        EXPECT_EQ(held.warnings, plain.warnings);
        if (held.changed) {
            EXPECT_EQ(checkBothWays(*a.text, held.change, held.undo), plain.text);
        }
    }
    const AnalysisResult settled = analyzeAch(autoFixAch(cleanSample()).text);
    EXPECT_FALSE(autoFixAch(*settled.text, settled.lines, settled.lineEnding).changed);
    const AnalysisResult empty = analyzeAch(u"\n\n");
    const HeldFixResult none = autoFixAch(*empty.text, empty.lines, empty.lineEnding);
    EXPECT_FALSE(none.changed);
    EXPECT_EQ(none.change.size(), 0u);
}

TEST(HeldReversal, SameAsTheUtf16Reversal) {
    for (const auto& [shape, text] : shapes()) {
        SCOPED_TRACE(shape);
        const AnalysisResult a = analyzeAch(text);
        const LocalMoment now{{2026, 11, 27}, 9, 30};
        const ReversalResult plain = reverseAchFile(text, now);
        const HeldReversalResult held = reverseAchFile(*a.text, a.lines, now);
        ASSERT_FALSE(held.error.has_value());
        ASSERT_TRUE(held.text.has_value());
        EXPECT_EQ(held.flippedCount, plain.flippedCount);
        EXPECT_EQ(held.warnings, plain.warnings);
        EXPECT_EQ(units(*held.text), plain.text);
        EXPECT_EQ(held.text->isAscii(), AchText::fromUnits(std::u16string(plain.text)).isAscii());
    }
    std::vector<std::u16string> recs = records(cleanSample());
    recs[1].replace(50, 3, u"ADV");
    const std::u16string adv = joined(recs, u"\n");
    const AnalysisResult a = analyzeAch(adv);
    EXPECT_EQ(reverseAchFile(*a.text, a.lines).error, reverseAchFile(adv).error);
    const AnalysisResult empty = analyzeAch(u"");
    EXPECT_FALSE(reverseAchFile(*empty.text, empty.lines).text.has_value());
}

// A large file: batches of entries between a File Header and a File Control.
std::u16string largeFile(size_t entries, std::u16string_view lineBreak) {
    const std::vector<std::u16string> recs = records(cleanSample());
    std::vector<std::u16string> out{recs[0], recs[1]};
    for (size_t i = 0; i < entries; ++i) out.push_back(recs[2]);
    out.push_back(recs[7]);
    out.push_back(recs[13]);
    return joined(out, lineBreak);
}

// The large file in the shapes a first save meets: with an LF file every
// record moves further than its own length, and the undo must give back the
// line ends, the last one and the padding exactly as they were.
std::vector<std::pair<const char*, std::u16string>> largeShapes() {
    const std::u16string lf = largeFile(20000, u"\n");
    std::u16string padded = lf;  // 20,004 records, padded to 20,010
    for (int i = 0; i < 6; ++i) padded += std::u16string(94, u'9') + u"\n";
    return {
        {"CRLF", largeFile(20000, u"\r\n")},
        {"LF", lf},
        {"LF, no final break", lf.substr(0, lf.size() - 1)},
        {"LF, padded to a block", padded},
    };
}

TEST(HeldEdits, TheUndoCostsWhatChangedNotACopy) {
    for (const auto& [shape, text] : largeShapes()) {
        SCOPED_TRACE(shape);
        const AnalysisResult a = analyzeAch(text);
        const std::vector<FieldPatch> name{{55, 76, u"EDITED", std::nullopt, Align::Left}};
        const HeldEditResult edit = updateAchRawLine(*a.text, a.lines, 1000, name);
        EXPECT_LT(edit.undo.cost(), 2048u) << "the text is " << text.size() << " units";
        EXPECT_LT(edit.change.cost(), 2048u);
        checkBothWays(*a.text, edit.change, edit.undo);
    }
}

TEST(TextDelta, WrittenOverOnlyWithRoomAndOnlyOverItsOwnSource) {
    const AnalysisResult a = analyzeAch(cleanSample());  // LF: the edit writes every record with CR LF
    const std::vector<FieldPatch> name{{55, 76, u"EDITED", std::nullopt, Align::Left}};
    const HeldEditResult edit = updateAchRawLine(*a.text, a.lines, 4, name);
    AchText exact = withRoom(*a.text, 0);
    if (exact.bytes().size() < edit.change.size()) {
        const std::u16string before = units(exact);
        EXPECT_FALSE(writeOver(exact, edit.change));
        EXPECT_EQ(units(exact), before);
    }
    AchText wide = AchText::fromUnits(cleanSample(), TextRoad::Utf16);
    EXPECT_FALSE(writeOver(wide, edit.change));
    const AchText made = written(*a.text, edit.change);
    const AchText shorter = AchText::fromUnits(made.substr(0, 96 * 5));
    EXPECT_THROW(written(shorter, edit.undo), std::out_of_range);
}

}  // namespace
