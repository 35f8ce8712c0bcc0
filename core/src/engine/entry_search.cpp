// The entry table's search.
#include "quillmere/entry_search.hpp"

#include "held_record.hpp"
#include "quillmere/case_mapping.hpp"
#include "quillmere/csv_export.hpp"

namespace quillmere {

namespace {

// Writes the entry's search text into `out`, read in place from the held
// text, ASCII letters lower-cased; returns whether all of it is ASCII (then
// `out` is fully lower-cased).
bool searchText(std::u16string& out, const AnalysisResult& r, const ParsedEntry& e, std::u16string_view company) {
    // The caller reuses one buffer for many entries, so the previous entry's text must go first.
    out.clear();
    const HeldRecord rec(r, e.line);
    rec.appendValue(out, entryField<u"receiverName">(e));
    out.push_back(u' ');
    rec.appendValue(out, entryField<u"identificationNumber">(e));
    out.push_back(u' ');
    rec.appendRaw(out, ENTRY_ROUTING);
    out.push_back(u' ');
    rec.appendValue(out, entryField<u"dfiAccountNumber">(e));
    out.push_back(u' ');
    rec.appendValue(out, entryField<u"traceNumber">(e));
    out.push_back(u' ');
    rec.appendValue(out, entryField<u"transactionCode">(e));
    out.push_back(u' ');
    // An entry without a valid amount adds nothing here, which leaves two blanks in a row.
    if (const auto cents = e.amountCents()) out.append(plainDollars(*cents));
    out.push_back(u' ');
    out.append(company);
    // An entry's addenda sit on the lines right after it, so the k-th is on line e.line + k. Those
    // of another layout than ADDENDA_05 add only the blank.
    for (uint32_t k = 1; k <= e.addendaCount; ++k) {
        out.push_back(u' ');
        const HeldRecord addenda(r, e.line + static_cast<int32_t>(k));
        if (&addenda.addendaLayout() == &ADDENDA_05)
            addenda.appendValue(out, field<ADDENDA_05, u"paymentRelatedInfo">());
    }
    bool ascii = true;
    // The loop runs on past a unit beyond ASCII, so `ascii` covers the whole text.
    for (char16_t& c : out) {
        if (c >= 0x80) ascii = false;
        else if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
    return ascii;
}

// `query` is compared as given, so it must come already lower-cased: "ACME" finds nothing in "acme
// corp".
bool matches(std::u16string& scratch, const AnalysisResult& r, const ParsedEntry& e, std::u16string_view company,
             std::u16string_view query) {
    if (query.empty()) return true;
    if (searchText(scratch, r, e, company)) return scratch.find(query) != std::u16string::npos;
    // Beyond ASCII, Unicode's case mapping decides, as the page applies it to the query.
    return toLowerUnicode(scratch).find(query) != std::u16string::npos;
}

}  // namespace

bool entryMatches(const AnalysisResult& result, const ParsedEntry& entry, std::u16string_view companyName,
                  std::u16string_view query) {
    std::u16string scratch;
    return matches(scratch, result, entry, companyName, query);
}

std::vector<EntryRef> searchEntries(const AnalysisResult& result, std::u16string_view query, uint32_t limit) {
    std::vector<EntryRef> hits;
    // Shared by all entries, so that its storage can be reused from one to the next.
    std::u16string scratch;
    const auto& batches = result.batches;
    for (size_t b = 0; b < batches.size(); ++b) {
        // Read once per batch, since its entries share the company name.
        const std::u16string company(result.header(batches[b]).value(field<BATCH_HEADER, u"companyName">()));
        const auto entries = result.entriesOf(batches[b]);
        for (size_t e = 0; e < entries.size(); ++e) {
            if (!matches(scratch, result, entries[e], company, query)) continue;
            // `e` counts within the batch, not within the whole file.
            hits.push_back({static_cast<int32_t>(b), static_cast<int32_t>(e)});
            // Tested after the push, so a limit of 1 returns at the first hit, while 0 does not
            // stop the search.
            if (hits.size() == limit) return hits;
        }
    }
    return hits;
}

}  // namespace quillmere
