// The entry table's search.
#include "quillmere/entry_search.hpp"

#include "quillmere/csv.hpp"
#include "quillmere/case_mapping.hpp"

namespace quillmere {

namespace {

// Writes the entry's search text into `out`, ASCII letters lower-cased;
// returns whether all of it is ASCII (then `out` is fully lower-cased).
bool searchText(std::u16string& out, const ParsedEntry& e, std::u16string_view company) {
    // The buffer is reused from one entry to the next, so the previous entry's text has to go
    // first.
    out.clear();
    const ParsedRecord& r = e.record;
    out.append(r.value(u"receiverName"));
    // The blank between fields keeps a query from matching across two of them: a field ending in
    // 12 and a next one starting with 34 do not answer 1234.
    out.push_back(u' ');
    out.append(r.value(u"identificationNumber"));
    out.push_back(u' ');
    out.append(e.routing);
    out.push_back(u' ');
    out.append(r.value(u"dfiAccountNumber"));
    out.push_back(u' ');
    out.append(r.value(u"traceNumber"));
    out.push_back(u' ');
    out.append(r.value(u"transactionCode"));
    out.push_back(u' ');
    // An entry without an amount adds nothing here; only the blanks on either side remain.
    if (e.amountCents) out.append(plainDollars(*e.amountCents));
    out.push_back(u' ');
    out.append(company);
    for (const ParsedAddenda& ad : e.addenda) {
        out.push_back(u' ');
        out.append(ad.value(u"paymentRelatedInfo"));
    }
    bool ascii = true;
    for (char16_t& c : out) {
        // Units from U+0080 up stay as they are; the false result makes matches map the whole text
        // with toLowerUnicode.
        if (c >= 0x80) ascii = false;
        else if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
    return ascii;
}

bool matches(std::u16string& scratch, const ParsedEntry& e, std::u16string_view company, std::u16string_view query) {
    // An empty query takes any entry before its text is built. Any other query is compared as
    // given, so it must arrive lower-cased.
    if (query.empty()) return true;
    if (searchText(scratch, e, company)) return scratch.find(query) != std::u16string::npos;
    // Beyond ASCII, Unicode's case mapping decides, as the page applies it to the query.
    return toLowerUnicode(scratch).find(query) != std::u16string::npos;
}

}  // namespace

bool entryMatches(const ParsedEntry& entry, std::u16string_view companyName, std::u16string_view query) {
    std::u16string scratch;
    return matches(scratch, entry, companyName, query);
}

std::vector<EntryRef> searchEntries(const AnalysisResult& result, std::u16string_view query, uint32_t limit) {
    std::vector<EntryRef> hits;
    std::u16string scratch;
    const auto& batches = result.batches;
    for (size_t b = 0; b < batches.size(); ++b) {
        const std::u16string_view company = batches[b].header.value(u"companyName");
        const auto& entries = batches[b].entries;
        for (size_t e = 0; e < entries.size(); ++e) {
            if (!matches(scratch, entries[e], company, query)) continue;
            hits.push_back({static_cast<int32_t>(b), static_cast<int32_t>(e)});
            // Tested after a push, when the size is at least 1: a limit of 2 returns at the second
            // hit, and a limit of 0 never stops the search.
            if (hits.size() == limit) return hits;
        }
    }
    return hits;
}

}  // namespace quillmere
