// The merge and the reversal on any texts: never crash; a failed merge gives
// empty text and at least one message; every result is 94-unit records ended
// by CR LF, in whole blocks of ten when it has a File Control, that the repair
// leaves as they are, and a merge repeats no trace number.
//
// Input: byte 0 picks the operation; for the merge the rest is cut at byte
// 0x1E into up to four texts (UTF-8).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/merge.hpp"
#include "quillmere/reversal.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;
using fuzz::require;

namespace {

void checkSettled(const std::u16string& text) {
    if (text == u"\r\n") return;
    require(text.size() % 96 == 0, "output is whole 94-unit records with CR LF");
    bool fileControl = false;
    for (size_t i = 0; i < text.size(); i += 96) {
        require(text[i + 94] == u'\r' && text[i + 95] == u'\n', "every record ends with CR LF");
        fileControl = fileControl || isFileControlRecord(std::u16string_view(text).substr(i, 94));
    }
    // A text without a File Control (a reversal's) gets no padding: it would stand before one.
    require(!fileControl || (text.size() / 96) % 10 == 0, "output with a File Control is whole blocks of ten records");
    require(!autoFixAch(text).changed, "repairing the result changes nothing");
}

void checkMerge(const std::vector<std::u16string>& texts) {
    const std::vector<std::u16string_view> views(texts.begin(), texts.end());
    const MergeResult r = mergeAchFiles(views);
    if (!r.errors.empty()) {
        require(r.text.empty() && r.batchCount == 0, "a failed merge gives nothing");
        return;
    }
    require(r.batchCount > 0, "a merge takes at least one batch");
    checkSettled(r.text);
    std::set<std::u16string> traces;
    for (size_t i = 0; i < r.text.size(); i += 96)
        if (r.text[i] == u'6')
            require(traces.insert(r.text.substr(i + 79, 15)).second, "a merge repeats no trace number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 60'000) return 0;
    const std::string_view rest = fuzz::bytesOf(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        const ReversalResult r = reverseAchFile(decodeUtf8Lenient(rest, false));
        require(r.flippedCount >= 0, "a count is never negative");
        checkSettled(r.text);
        return 0;
    }
    std::vector<std::u16string> texts;
    size_t at = 0;
    while (texts.size() < 4) {
        const size_t cut = rest.find('\x1e', at);
        texts.push_back(decodeUtf8Lenient(rest.substr(at, cut == std::string_view::npos ? cut : cut - at), false));
        if (cut == std::string_view::npos) break;
        at = cut + 1;
    }
    checkMerge(texts);
    return 0;
}
