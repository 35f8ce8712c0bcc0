// Small ACH files for the engine's tests: a clean file built record by record,
// column edits, and helpers that read the findings back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "quillmere/analyze.hpp"
#include "quillmere/text.hpp"

namespace fixture {

using quillmere::AnalysisResult;
using quillmere::CalendarDate;
using quillmere::Issue;

inline std::string pad(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}

// Writes `text` over the record from the 1-based column `col`.
inline std::string put(std::string record, int col, const std::string& text) {
    if (record.size() < col - 1 + text.size()) record.resize(col - 1 + text.size(), ' ');
    record.replace(static_cast<size_t>(col - 1), text.size(), text);
    return record;
}

inline std::string fileHeader() {
    return "101 0210000211234567890261127"
           "0915A094101" +
           pad("JPMORGAN CHASE", 23) + pad("ACME WIDGETS INC", 23) + std::string(8, ' ');
}

inline std::string batchHeader(const std::string& serviceClass = "220", const std::string& sec = "PPD",
                               const std::string& number = "0000001") {
    return "5" + serviceClass + pad("ACME WIDGETS INC", 16) + std::string(20, ' ') + "1234567890" + sec +
           pad("PAYROLL", 10) + std::string(6, ' ') + "261201" + "   " + "1" + "02100002" + number;
}

inline std::string entry(const std::string& code, const std::string& routing, const std::string& account,
                         const std::string& amount, const std::string& trace, const std::string& indicator = "0",
                         const std::string& name = "ALICE JOHNSON") {
    return "6" + code + routing + pad(account, 17) + amount + pad("EMP0001", 15) + pad(name, 22) + "  " + indicator +
           trace;
}

inline std::string addenda05(const std::string& info, const std::string& seq, const std::string& entrySeq) {
    return "705" + pad(info, 80) + seq + entrySeq;
}

inline std::string batchControl(const std::string& serviceClass, const std::string& count, const std::string& hash,
                                const std::string& debit, const std::string& credit,
                                const std::string& number = "0000001") {
    return "8" + serviceClass + count + hash + debit + credit + "1234567890" + std::string(25, ' ') + "02100002" +
           number;
}

inline std::string fileControl(const std::string& batches, const std::string& blocks, const std::string& count,
                               const std::string& hash, const std::string& debit, const std::string& credit) {
    return "9" + batches + blocks + count + hash + debit + credit + std::string(39, ' ');
}

inline std::string padding() { return std::string(94, '9'); }

// A clean file of ten records: header, one PPD batch of two credits, controls, four padding records.
inline std::vector<std::string> cleanFile() {
    return {fileHeader(),
            batchHeader(),
            entry("22", "021000021", "000123456789", "0000245075", "021000020000001"),
            entry("22", "111000614", "9876543210", "0000198320", "021000020000002", "0", "BRIAN MILLER"),
            batchControl("220", "000002", "0013200063", "000000000000", "000000443395"),
            fileControl("000001", "000001", "00000002", "0013200063", "000000000000", "000000443395"),
            padding(),
            padding(),
            padding(),
            padding()};
}

// The day the fixtures are analysed on: before every effective date in them.
inline constexpr CalendarDate kToday{2026, 11, 27};

// Each byte becomes the code unit of the same value, so that records may hold
// units U+0080 to U+00FF written as "\xA0" and the like.
inline std::u16string join(const std::vector<std::string>& records, const std::string& eol = "\n") {
    std::u16string text;
    for (const std::string& r : records) {
        for (const char c : r + eol) text += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
    return text;
}

inline AnalysisResult analyze(const std::vector<std::string>& records) {
    return quillmere::analyzeAch(join(records), kToday);
}

inline std::string utf8(std::u16string_view s) { return quillmere::encodeUtf8(s); }

// The records of a written ACH text, each ended by CR LF.
inline std::vector<std::string> crlfRecords(std::u16string_view text) {
    std::vector<std::string> out;
    const std::string bytes = utf8(text);
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = bytes.find("\r\n", at);
        out.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// "CODE@line" for each finding, in the result's order ("CODE" when it has no line).
inline std::vector<std::string> found(const AnalysisResult& r) {
    std::vector<std::string> out;
    for (const Issue& i : r.issues) {
        std::string code = utf8(i.code);
        if (i.line) code.append("@").append(std::to_string(*i.line));
        out.push_back(std::move(code));
    }
    return out;
}

// The codes of the findings on one line, in the result's order.
inline std::vector<std::string> codesOn(const AnalysisResult& r, int line) {
    std::vector<std::string> out;
    for (const Issue& i : r.issues) {
        if (i.line == line) out.push_back(utf8(i.code));
    }
    return out;
}

// The first finding with `code`, or a failed test.
inline Issue issue(const AnalysisResult& r, std::u16string_view code) {
    for (const Issue& i : r.issues) {
        if (i.code == code) return i;
    }
    ADD_FAILURE() << "no issue " << utf8(code);
    return Issue{};
}

inline std::string message(const AnalysisResult& r, std::u16string_view code) { return utf8(issue(r, code).message); }

}  // namespace fixture
