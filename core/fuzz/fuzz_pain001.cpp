// The pain.001 reader on any text: never crashes or hangs; a text that
// converts is whole blocks of ten 94-unit records ended by CR LF, holds only
// credits (22 or 32), no more entries than transactions were counted and no
// repeated trace number; a result without errors always carries a text; no
// more than the first hundred messages of each list keep their text.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_check.hpp"
#include "quillmere/pain001_read.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string xml = decodeUtf8Lenient(fuzz::bytesOf(data, size), true);
    const ConversionResult r = pain001ToAch(xml, LocalMoment{{2026, 11, 27}, 9, 15});
    require(r.meta.batches >= 0 && r.meta.entries >= 0, "counts are not negative");
    require(r.warnings.count() <= 3 * r.meta.batches, "at most three warnings a block");
    require(r.errors.texts().size() <= PAIN001_LISTED_MESSAGES && r.warnings.texts().size() <= PAIN001_LISTED_MESSAGES,
            "only the first messages keep their text");
    if (r.text.empty()) {
        require(!r.errors.empty(), "no text comes with a reason");
        return 0;
    }
    require(r.text.size() % 96 == 0 && (r.text.size() / 96) % 10 == 0, "whole blocks of 94-unit records");
    std::set<std::u16string> traces;
    int64_t entries = 0;
    for (size_t i = 0; i < r.text.size(); i += 96) {
        require(r.text[i + 94] == u'\r' && r.text[i + 95] == u'\n', "every record ends with CR LF");
        if (r.text[i] != u'6') continue;
        ++entries;
        const std::u16string code = r.text.substr(i + 1, 2);
        require(code == u"22" || code == u"32", "every entry is a credit");
        require(traces.insert(r.text.substr(i + 79, 15)).second, "no trace number repeats");
    }
    require(entries <= r.meta.entries, "no more entries than transactions");
    if (r.errors.empty()) require(entries == r.meta.entries, "without errors every transaction is an entry");
    return 0;
}
