// The generator for the page. Values cross as transfer.hpp describes.
//
// Settings come as eleven texts in the order of kConfigTexts (then, for rows
// sent from the page, one packed text of rows); numbers and the switch are
// arguments. A CSV the page loads for the converter is read here once and kept
// behind a handle, so that the preview that runs on every keystroke sends no
// rows. A result is kept behind a handle too: its small parts go out as JSON,
// its text and full message list only when the page asks.
//
// The converter's preview is previewCsvToAch (no text); its result keeps what
// it was made from (the table, the mapping, the settings and the moment), so
// that the text is written by csvToAch when the page first asks for it.
//
// Packed rows: for each row its cell count, then for each cell its length in
// code units and the cell itself, every count followed by U+001F.
#include <emscripten/bind.h>

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "quillmere/csv.hpp"
#include "quillmere/generate.hpp"
#include "quillmere/result_json.hpp"
#include "transfer.hpp"

namespace quillmere::wasm {

namespace {

template <typename T>
struct Store {
    std::unordered_map<uint32_t, std::unique_ptr<T>> items;
    uint32_t next = 0;

    uint32_t put(T value) {
        items[++next] = std::make_unique<T>(std::move(value));
        return next;
    }
    T* find(uint32_t handle) {
        auto it = items.find(handle);
        return it == items.end() ? nullptr : it->second.get();
    }
    void release(uint32_t handle) { items.erase(handle); }
};

// The wasm heap is bounded (4 GiB): a table too large to hold or check
// becomes a message here instead of an exception in the page.
constexpr std::u16string_view kNoMemoryToCheck = u"Not enough memory to check this table.";
constexpr std::u16string_view kNoMemoryToWrite = u"Not enough memory to write this file.";

// Tables are shared with the previews made from them, which may outlive the handle.
using Table = std::shared_ptr<const CsvTable>;

Store<Table>& tables() {
    static Store<Table> s;
    return s;
}

// A result, and for a preview what its text is written from.
struct Kept {
    GenerateResult result;
    Table table;
    ColumnMap map;
    GeneratorConfig config;
    LocalMoment now;

    const std::u16string& text() {
        if (table && result.errors.empty() && result.text.empty()) {
            try {
                result = csvToAch(table->rows, map, config, now);
            } catch (const std::bad_alloc&) {
                result.summaryLabel.reset();
                result.errors.emplace_back(kNoMemoryToWrite);
            }
            table.reset();
        }
        return result.text;
    }
};

Store<Kept>& results() {
    static Store<Kept> s;
    return s;
}

// destRouting, destName, originId, originName, companyName, companyId,
// secCode, entryDesc, effectiveDate, offsetRouting, offsetAccount.
constexpr size_t kConfigTexts = 11;

GeneratorConfig configFrom(TextArgs& texts, bool balancedOffset) {
    GeneratorConfig c;
    std::u16string* members[kConfigTexts] = {&c.destRouting, &c.destName,   &c.originId,      &c.originName,
                                             &c.companyName, &c.companyId,  &c.secCode,       &c.entryDesc,
                                             &c.effectiveDate, &c.offsetRouting, &c.offsetAccount};
    for (size_t i = 0; i < kConfigTexts; ++i) *members[i] = std::move(texts[i]);
    c.balancedOffset = balancedOffset;
    return c;
}

// YYYYMMDD and HHMM of the page's local clock.
LocalMoment momentOf(int32_t ymd, int32_t hhmm) {
    return {{ymd / 10000, ymd / 100 % 100, ymd % 100}, hhmm / 100, hhmm % 100};
}

// Reads one count of the packed form; false at the end or on a malformed count.
bool readCount(std::u16string_view s, size_t& at, size_t& count) {
    count = 0;
    const size_t start = at;
    while (at < s.size() && s[at] >= u'0' && s[at] <= u'9' && at - start < 10) count = count * 10 + (s[at++] - u'0');
    if (at == start || at >= s.size() || s[at] != u'\u001F') return false;
    ++at;
    return true;
}

CsvRows unpackRows(std::u16string_view packed) {
    CsvRows rows;
    size_t at = 0, cells = 0, length = 0;
    while (readCount(packed, at, cells)) {
        auto& row = rows.emplace_back();
        for (size_t i = 0; i < cells && readCount(packed, at, length); ++i) {
            row.emplace_back(packed.substr(at, length));
            at += std::min(length, packed.size() - at);
        }
    }
    return rows;
}

// Keeps the result and puts its small parts in the out slot: handle, the first
// `errorLimit` messages, their full count, the counts and totals and the
// label (null on failure).
uint32_t keep(Kept kept, uint32_t errorLimit) {
    const GenerateResult& r = kept.result;
    const std::span<const std::u16string> errors(r.errors);
    json::Object out;
    out.strings(u"errors", errors.first(std::min<size_t>(errors.size(), errorLimit)))
        .number(u"errorCount", static_cast<int64_t>(errors.size()))
        .number(u"entryCount", r.entryCount)
        .number(u"totalCreditCents", r.totalCreditCents)
        .number(u"totalDebitCents", r.totalDebitCents)
        .stringOrNull(u"summaryLabel", r.summaryLabel);
    const uint32_t handle = results().put(std::move(kept));
    return textOut(out.number(u"handle", handle).close());
}

// ---- CSV tables ----------------------------------------------------------------

// Reads the text sent; { handle, headers, rowCount }, { refusal } for a text
// the reader refused, or { outOfMemory: true }.
uint32_t csvTableOpen() {
    CsvTable table;
    try {
        table = parseCsv(takeText());
    } catch (const std::bad_alloc&) {
        return textOut(u"{\"outOfMemory\":true}");
    }
    if (!table.refusal.empty()) return textOut(json::Object().string(u"refusal", table.refusal).close());
    json::Object out;
    out.strings(u"headers", table.headers).number(u"rowCount", static_cast<int64_t>(table.rows.size()));
    const uint32_t handle = tables().put(std::make_shared<CsvTable>(std::move(table)));
    return textOut(out.number(u"handle", handle).close());
}

// Rows `from` to `from + count` of a kept table as a JSON list of lists.
uint32_t csvTableRows(uint32_t handle, uint32_t from, uint32_t count) {
    const Table* kept = tables().find(handle);
    const CsvTable* t = kept ? kept->get() : nullptr;
    std::u16string out = u"[";
    for (size_t i = from; t && i < t->rows.size() && i - from < count; ++i) {
        if (out.size() > 1) out += u',';
        out += json::strings(t->rows[i]);
    }
    return textOut(out + u"]");
}

void csvTableRelease(uint32_t handle) { tables().release(handle); }

// Rows the page holds, kept here between previews: replaces `removed` rows
// from `at` with the packed rows sent (a new table when `handle` is 0). A
// table a preview still shares is copied first, so the preview keeps what it
// was made from. The table's handle, or 0 when memory ran out (the table is
// then gone, and the page sends every row again).
uint32_t csvTableSplice(uint32_t handle, uint32_t at, uint32_t removed) {
    const std::u16string packed = takeText();
    Table* kept = tables().find(handle);
    try {
        if (kept == nullptr) handle = tables().put(std::make_shared<CsvTable>());
        kept = tables().find(handle);
        if (kept->use_count() > 1) *kept = std::make_shared<CsvTable>(**kept);
        // Every table here is made as a CsvTable (csvTableOpen too), so the one owner may change it.
        CsvRows& rows = const_cast<CsvTable&>(**kept).rows;
        const size_t from = std::min<size_t>(at, rows.size());
        const auto first = rows.begin() + static_cast<std::ptrdiff_t>(from);
        rows.erase(first, first + static_cast<std::ptrdiff_t>(std::min<size_t>(removed, rows.size() - from)));
        CsvRows added = unpackRows(packed);
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(from), std::make_move_iterator(added.begin()),
                    std::make_move_iterator(added.end()));
        return handle;
    } catch (const std::bad_alloc&) {
        tables().release(handle);
        return 0;
    }
}

// ---- Generating --------------------------------------------------------------

// The preview over a kept table (previewCsvToAch); the settings texts were sent.
uint32_t generateFromTable(uint32_t table, int32_t nameCol, int32_t routingCol, int32_t accountCol,
                           int32_t amountCol, int32_t typeCol, int32_t idCol, int32_t addendaCol,
                           bool balancedOffset, int32_t ymd, int32_t hhmm, uint32_t errorLimit) {
    TextArgs texts = takeTexts();
    static const Table none = std::make_shared<const CsvTable>();
    const Table* found = tables().find(table);
    Kept kept{{}, found ? *found : none, {nameCol, routingCol, accountCol, amountCol, typeCol, idCol, addendaCol},
              configFrom(texts, balancedOffset), momentOf(ymd, hhmm)};
    try {
        kept.result = previewCsvToAch(kept.table->rows, kept.map, kept.config);
    } catch (const std::bad_alloc&) {
        kept.result = {};
        kept.result.errors.emplace_back(kNoMemoryToCheck);
    }
    return keep(std::move(kept), errorLimit);
}

// csvToAch (or, with `prenote`, buildPrenoteBatch) over packed rows sent after the settings texts.
uint32_t generateFromRows(int32_t nameCol, int32_t routingCol, int32_t accountCol, int32_t amountCol,
                          int32_t typeCol, int32_t idCol, int32_t addendaCol, bool balancedOffset, bool prenote,
                          int32_t ymd, int32_t hhmm, uint32_t errorLimit) {
    TextArgs texts = takeTexts();
    const GeneratorConfig config = configFrom(texts, balancedOffset);
    const LocalMoment now = momentOf(ymd, hhmm);
    const ColumnMap map{nameCol, routingCol, accountCol, amountCol, typeCol, idCol, addendaCol};
    Kept kept{};
    try {
        const CsvRows rows = unpackRows(texts[kConfigTexts]);
        kept.result = prenote ? buildPrenoteBatch(rows, config, now) : csvToAch(rows, map, config, now);
    } catch (const std::bad_alloc&) {
        kept.result = {};
        kept.result.errors.emplace_back(kNoMemoryToCheck);
    }
    return keep(std::move(kept), errorLimit);
}

// The text of a kept result (a preview's is written now) as a view in the out
// slot: the result keeps it. Empty when writing refused a value; the message
// is then among the result's messages.
uint32_t generatedText(uint32_t handle) {
    Kept* k = results().find(handle);
    return k ? textViewOut(k->text()) : textOut({});
}

// Holds a copy of the text of a kept result (a preview's is written now) for
// the page to have it analysed where it is (transfer.hpp); its length, 0 when
// writing refused a value.
uint32_t generatedHold(uint32_t handle) {
    Kept* k = results().find(handle);
    return holdText(k ? k->text() : std::u16string());
}

// Every message of a kept result as a JSON list.
uint32_t generatedErrors(uint32_t handle) {
    const Kept* k = results().find(handle);
    return textOut(k ? json::strings(k->result.errors) : u"[]");
}

void generatedRelease(uint32_t handle) { results().release(handle); }

// BANK_PRESETS as a JSON list of { key, label, destRouting, destName, balancedOffset }.
uint32_t bankPresets() {
    std::u16string out = u"[";
    for (const BankPreset& p : BANK_PRESETS) {
        if (out.size() > 1) out += u',';
        out += json::Object()
                   .string(u"key", p.key)
                   .string(u"label", p.label)
                   .string(u"destRouting", p.destRouting)
                   .string(u"destName", p.destName)
                   .boolean(u"balancedOffset", p.balancedOffset)
                   .close();
    }
    return textOut(out + u"]");
}

}  // namespace

EMSCRIPTEN_BINDINGS(quillmere_generate) {
    using emscripten::function;
    function("csvTableOpen", &csvTableOpen);
    function("csvTableRows", &csvTableRows);
    function("csvTableRelease", &csvTableRelease);
    function("csvTableSplice", &csvTableSplice);
    function("generateFromTable", &generateFromTable);
    function("generateFromRows", &generateFromRows);
    function("generatedHold", &generatedHold);
    function("generatedText", &generatedText);
    function("generatedErrors", &generatedErrors);
    function("generatedRelease", &generatedRelease);
    function("bankPresets", &bankPresets);
}

}  // namespace quillmere::wasm
