// The generator for the page. Values cross as transfer.hpp describes.
//
// Settings, the column map and the page's moment come as the call's named
// arguments (call_args.hpp); rows sent from the page come as one packed text.
// A CSV the page loads for the converter is read here once and kept behind a
// handle, so that the preview that runs on every keystroke sends no
// rows. A result is kept behind a handle too: its small parts go out as JSON,
// its text and full message list only when the page asks. A table or a
// result the page no longer holds answers a failure with a sentence.
//
// The converter's preview is previewCsvToAch (no text); its result keeps what
// it was made from (the table, the mapping, the settings and the moment), so
// that the text is written by csvToAch when the page first asks for it.
//
// Packed rows: for each row its cell count, then for each cell its length in
// code units and the cell itself, every count followed by U+001F.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "quillmere/csv_reader.hpp"
#include "quillmere/generate.hpp"
#include "quillmere/money.hpp"
#include "quillmere/result_json.hpp"
#include "../src/model/within_memory.hpp"
#include "bindings.hpp"
#include "registry.hpp"
#include "transfer.hpp"

namespace quillmere::wasm {

namespace {

// The sentences for a handle the page no longer holds.
constexpr std::u16string_view TABLE_GONE = u"This CSV table was released.";
constexpr std::u16string_view GENERATED_GONE = u"This generated file was released.";

// Tables are shared with the previews made from them, which may outlive the handle.
using Table = std::shared_ptr<const CsvTable>;

Registry<Table>& tables() {
    static Registry<Table> s;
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
            result = writePreviewed(std::move(result), *table, map, config, now);
            table.reset();
        }
        return result.text;
    }
};

Registry<Kept>& results() {
    static Registry<Kept> s;
    return s;
}

// The generator's settings: member "config" of the call's arguments, its
// texts by name and the switch "balancedOffset".
GeneratorConfig configFrom(const CallArgs& args) {
    const CallArgs c = args.object("config");
    GeneratorConfig out;
    out.destRouting = c.text("destRouting");
    out.destName = c.text("destName");
    out.originId = c.text("originId");
    out.originName = c.text("originName");
    out.companyName = c.text("companyName");
    out.companyId = c.text("companyId");
    out.secCode = c.text("secCode");
    out.entryDesc = c.text("entryDesc");
    out.effectiveDate = c.text("effectiveDate");
    out.offsetRouting = c.text("offsetRouting");
    out.offsetAccount = c.text("offsetAccount");
    out.balancedOffset = c.flag("balancedOffset");
    return out;
}

// Member "map": each column by name; a column left out takes ColumnMap's own.
ColumnMap mapFrom(const CallArgs& args) {
    const CallArgs m = args.object("map");
    const ColumnMap d;
    return {m.integer("nameCol", d.nameCol),       m.integer("routingCol", d.routingCol),
            m.integer("accountCol", d.accountCol), m.integer("amountCol", d.amountCol),
            m.integer("typeCol", d.typeCol),       m.integer("idCol", d.idCol),
            m.integer("addendaCol", d.addendaCol)};
}

// Member "now": the page's moment (the machine's clock when it sent none).
LocalMoment momentFrom(const CallArgs& args) {
    const std::optional<PageMoment> m = args.moment();
    return m ? m->local : localNow();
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

// The messages past those a list keeps, by kind: [{ kind, count }], each
// kind named by kindLabel.
std::u16string unlistedJson(const MessageList& errors) {
    std::u16string out = u"[";
    for (const MessageList::Unlisted& u : errors.unlisted()) {
        if (out.size() > 1) out += u',';
        out += json::Object().string(u"kind", kindLabel(u.kind)).number(u"count", u.count).close();
    }
    return out + u"]";
}

// Keeps the result and answers its small parts: a tool's answer
// (json::toolResult, with the first `errorLimit` messages and the count of
// all; when `listed` counted them, the first it kept and "unlisted", the rest
// by kind) with the handle, the counts and totals and the label (null on failure).
Answer keep(Kept kept, uint32_t errorLimit, const MessageList* listed = nullptr) {
    const GenerateResult& r = kept.result;
    const bool counted = listed && !listed->empty();
    json::Object out = counted ? json::toolResult(*listed, MessageList{}) : json::toolResult(r.errors, {}, errorLimit);
    out.raw(u"unlisted", counted ? unlistedJson(*listed) : u"[]");
    out.number(u"entryCount", r.entryCount)
        .number(u"totalCreditCents", r.totalCreditCents)
        .number(u"totalDebitCents", r.totalDebitCents)
        .number(u"creditCount", r.creditCount)
        .number(u"debitCount", r.debitCount)
        .number(u"prenoteCount", r.prenoteCount)
        .stringOrNull(u"summaryLabel", r.summaryLabel);
    const uint32_t handle = results().put(std::move(kept));
    return Answer::json(out.number(u"handle", handle).close());
}

// Items `from` to `from + count` of the list `member` of a kept table, each
// written by `write`, as a JSON list: { table, from, count }.
template <typename Item, typename Write>
Answer keptTableSlice(const CallArgs& args, std::vector<Item> CsvTable::*member, Write write) {
    const uint32_t from = args.count("from"), count = args.count("count");
    const Table* kept = tables().find(args.count("table"));
    if (kept == nullptr) return Answer::failure(TABLE_GONE);
    const std::vector<Item>& list = kept->get()->*member;
    std::u16string out = u"[";
    for (size_t i = from; i < list.size() && i - from < count; ++i) {
        if (out.size() > 1) out += u',';
        out += write(list[i]);
    }
    return Answer::json(out + u"]");
}

}  // namespace

// ---- CSV tables ----------------------------------------------------------------

// Reads the text sent: { handle, headers, rowCount }; a failure with the
// reader's sentence for a text it refused, or with the one that says memory ran out.
Answer binding::csvTableOpen(const CallArgs&) {
    Within<CsvTable> read = tryWithin(CSV_TOO_LARGE_TO_READ, [] { return parseCsv(takeText()); });
    if (!read) return Answer::failure(read.failure);
    CsvTable& table = *read.value;
    if (!table.refusal.empty()) return Answer::failure(table.refusal);
    json::Object out;
    out.strings(u"headers", table.headers).number(u"rowCount", static_cast<int64_t>(table.rows.size()));
    const uint32_t handle = tables().put(std::make_shared<CsvTable>(std::move(table)));
    return Answer::json(out.number(u"handle", handle).close());
}

// Rows `from` to `from + count` of a kept table as a JSON list of lists: { table, from, count }.
Answer binding::csvTableRows(const CallArgs& args) {
    return keptTableSlice(args, &CsvTable::rows, [](const auto& row) { return json::strings(row); });
}

// The lines of the file on which rows `from` to `from + count` of a kept table
// start, as a JSON list: { table, from, count }.
Answer binding::csvTableLines(const CallArgs& args) {
    return keptTableSlice(args, &CsvTable::rowLines, [](auto line) { return decimal(line); });
}

// { table }: the table is given up (a preview made from it keeps its own share).
Answer binding::csvTableRelease(const CallArgs& args) {
    tables().release(args.count("table"));
    return Answer::null();
}

// Rows the page holds, kept here between previews: { table, at, removed }
// replaces `removed` rows from `at` with the packed rows sent (a new table
// when "table" is 0). A table a preview still shares is copied first, so the
// preview keeps what it was made from. Answers the table's handle; a failure
// with the sentence that says so when memory ran out (the table is then gone,
// and the page sends every row again).
Answer binding::csvTableSplice(const CallArgs& args) {
    uint32_t handle = args.count("table");
    const uint32_t at = args.count("at"), removed = args.count("removed");
    const std::u16string packed = takeText();
    const Within<std::monostate> done = tryWithin(CSV_ROWS_DO_NOT_FIT, [&] {
        if (tables().find(handle) == nullptr) handle = tables().put(std::make_shared<CsvTable>());
        Table* kept = tables().find(handle);
        if (kept->use_count() > 1) *kept = std::make_shared<CsvTable>(**kept);
        // Every table here is made as a CsvTable (csvTableOpen too), so the one owner may change it.
        CsvRows& rows = const_cast<CsvTable&>(**kept).rows;
        const size_t from = std::min<size_t>(at, rows.size());
        const auto first = rows.begin() + static_cast<std::ptrdiff_t>(from);
        rows.erase(first, first + static_cast<std::ptrdiff_t>(std::min<size_t>(removed, rows.size() - from)));
        CsvRows added = unpackRows(packed);
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(from), std::make_move_iterator(added.begin()),
                    std::make_move_iterator(added.end()));
        const_cast<CsvTable&>(**kept).rowLines.clear();  // rows the page sent have no line in a file
    });
    if (done) return Answer::number(handle);
    tables().release(handle);
    return Answer::failure(done.failure);
}

// ---- Generating --------------------------------------------------------------

// The preview over a kept table (previewCsvToAch): { table, map, config, now,
// errorLimit }. Its messages past `errorLimit` are only counted, by kind, so
// that a table of many faulty rows makes no text for each.
Answer binding::generateFromTable(const CallArgs& args) {
    static const Table none = std::make_shared<const CsvTable>();
    const Table* found = tables().find(args.count("table"));
    Kept kept{{}, found ? *found : none, mapFrom(args), configFrom(args), momentFrom(args)};
    const uint32_t limit = args.count("errorLimit", UINT32_MAX);
    MessageList errors(limit == UINT32_MAX ? MessageList::kUnbounded : limit);
    kept.result = tryWithin(NO_MEMORY_TO_CHECK, [&] {
                      return csvToAch(rowSourceOf(*kept.table), kept.map, kept.config, std::nullopt, errors);
                  }).valueOr(generationFailed);
    if (!errors.empty()) kept.result.errors = errors.texts();
    return keep(std::move(kept), limit, &errors);
}

// csvToAch (or, with "prenote", buildPrenoteBatch) over the packed rows sent:
// { map, config, prenote, now, errorLimit }.
Answer binding::generateFromRows(const CallArgs& args) {
    const std::u16string packed = takeText();
    const GeneratorConfig config = configFrom(args);
    const LocalMoment now = momentFrom(args);
    const ColumnMap map = mapFrom(args);
    const bool prenote = args.flag("prenote");
    Kept kept{};
    kept.result = tryWithin(NO_MEMORY_TO_CHECK, [&] {
                      const CsvRows rows = unpackRows(packed);
                      return prenote ? buildPrenoteBatch(rows, config, now) : csvToAch(rows, map, config, now);
                  }).valueOr(generationFailed);
    return keep(std::move(kept), args.count("errorLimit", UINT32_MAX));
}

// { generated }: the text of a kept result (a preview's is written now) as a
// view in the out slot: the result keeps it. Empty when writing refused a
// value; the message is then among the result's messages.
Answer binding::generatedText(const CallArgs& args) {
    Kept* k = results().find(args.count("generated"));
    if (k == nullptr) return Answer::failure(GENERATED_GONE);
    textViewOut(k->text());
    return Answer::outText();
}

// { generated }: holds a copy of the text of a kept result (a preview's is
// written now; bytes when all ASCII, as a file opened is) for the page to
// have it analysed where it is (transfer.hpp); answers its length, 0 when
// writing refused a value.
Answer binding::generatedHold(const CallArgs& args) {
    Kept* k = results().find(args.count("generated"));
    if (k == nullptr) return Answer::failure(GENERATED_GONE);
    return Answer::number(holdText(AchText::fromUnits(std::u16string(k->text()))));
}

// { generated }: every message of a kept result as a JSON list.
Answer binding::generatedErrors(const CallArgs& args) {
    const Kept* k = results().find(args.count("generated"));
    if (k == nullptr) return Answer::failure(GENERATED_GONE);
    return Answer::json(json::strings(k->result.errors));
}

// { generated }: the result is given up.
Answer binding::generatedRelease(const CallArgs& args) {
    results().release(args.count("generated"));
    return Answer::null();
}

// BANK_PRESETS as a JSON list of { key, label, destRouting, destName, balancedOffset }.
Answer binding::bankPresets(const CallArgs&) {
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
    return Answer::json(out + u"]");
}

// { text }: a typed amount (dollarInput) with two decimals, or null for none.
Answer binding::dollarInput(const CallArgs& args) {
    const std::optional<std::u16string> amount = quillmere::dollarInput(args.text("text"));
    return amount ? Answer::text(*amount) : Answer::null();
}

}  // namespace quillmere::wasm
