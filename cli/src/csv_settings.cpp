/*
 * Turns a JSON settings document into a generator configuration and a column mapping for one
 * particular CSV. The bytes are parsed first, then a single Reader fills the result in layers: the
 * default date, the preset, then the members given, so a later layer overwrites an earlier one.
 * Names are matched against two tables of member pointers, and columns are resolved against the
 * CSV's headers. The first wrong member ends the reading with a Failure, so the caller gets no
 * partly filled settings.
 */
#include "csv_settings.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <ctime>
#include <utility>

#include "analysed.hpp"
#include "exit_status.hpp"
#include "files.hpp"
#include "quillmere/ach_text.hpp"
#include "quillmere/text.hpp"

namespace cli {

namespace {

using Json = nlohmann::json;

// Ties a JSON name to the field it fills, so that one loop in member() serves all the text
// settings; a new one needs a row here and no new branch.
struct TextMember {
    const char* name;
    std::u16string quillmere::GeneratorConfig::*member;
};
constexpr std::array<TextMember, 11> TEXT_MEMBERS{{
    {"destRouting", &quillmere::GeneratorConfig::destRouting},
    {"destName", &quillmere::GeneratorConfig::destName},
    {"originId", &quillmere::GeneratorConfig::originId},
    {"originName", &quillmere::GeneratorConfig::originName},
    {"companyName", &quillmere::GeneratorConfig::companyName},
    {"companyId", &quillmere::GeneratorConfig::companyId},
    {"secCode", &quillmere::GeneratorConfig::secCode},
    {"entryDesc", &quillmere::GeneratorConfig::entryDesc},
    {"effectiveDate", &quillmere::GeneratorConfig::effectiveDate},
    {"offsetRouting", &quillmere::GeneratorConfig::offsetRouting},
    {"offsetAccount", &quillmere::GeneratorConfig::offsetAccount},
}};

// `optional` decides what null or -1 means in column(): "left out" for an optional column, a
// Failure for a required one.
struct MapMember {
    const char* name;
    int quillmere::ColumnMap::*member;
    bool optional;
};
// The flag is consulted only for columns the mapping names. One it doesn't name is never visited,
// even a required one, and keeps the default that ColumnMap gives it.
constexpr std::array<MapMember, 7> MAP_MEMBERS{{
    {"nameCol", &quillmere::ColumnMap::nameCol, false},
    {"routingCol", &quillmere::ColumnMap::routingCol, false},
    {"accountCol", &quillmere::ColumnMap::accountCol, false},
    {"amountCol", &quillmere::ColumnMap::amountCol, false},
    {"typeCol", &quillmere::ColumnMap::typeCol, true},
    {"idCol", &quillmere::ColumnMap::idCol, true},
    {"addendaCol", &quillmere::ColumnMap::addendaCol, true},
}};

// The SEC codes the CSV screen offers.
constexpr std::array<std::u16string_view, 3> SEC_CHOICES{u"PPD", u"CCD", u"WEB"};

// JSON strings arrive as UTF-8 while the configuration and the headers hold UTF-16, so texts pass
// through here before they are stored or compared.
std::u16string utf16(const std::string& s) { return quillmere::decodeUtf8Lenient(s, false); }

// The CSV screen's default effective date: the UTC calendar date a day from now.
std::u16string tomorrow() {
    // UTC has no daylight saving, so adding 86400 seconds moves on exactly one calendar day: 23:30
    // on 31 December gives 1 January.
    const std::time_t t = std::time(nullptr) + 86400;
    std::tm u{};
    gmtime_r(&t, &u);
    // `tm_year` counts from 1900 and `tm_mon` from 0, so 126 and 0 become 2026 and 1.
    return quillmere::isoDate({u.tm_year + 1900, u.tm_mon + 1, u.tm_mday});
}

// Folds A-Z only, on its own copy: "NAME" matches "name", but accented capitals stay different
// from their small letters.
std::u16string lowerAscii(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return s;
}

// Holds the headers by reference, so they must outlive it; readCsvSettings uses it within one
// expression.
class Reader {
public:
    Reader(std::string path, const std::vector<std::u16string>& headers) : path_(std::move(path)), headers_(headers) {}

    CsvSettings read(const Json& doc) {
        if (!doc.is_object()) fail("it must hold one JSON object");
        CsvSettings s;
        s.config.effectiveDate = tomorrow();
        // The preset must come before the loop. Json iterates its keys in sorted order, not file
        // order, so "balancedOffset" comes up before "preset" and would be overwritten if the
        // preset were applied in its turn.
        if (doc.contains("preset")) applyPreset(s.config, text(doc, "preset"));
        for (auto it = doc.begin(); it != doc.end(); ++it) member(s, it.key(), it.value());
        return s;
    }

private:
    // Never returns, which is why the checks below can go on to use a value without an else, and
    // why column() may end on a call to it.
    [[noreturn]] void fail(const std::string& why) const { throw Failure("settings " + path_ + ": " + why); }

    std::string text(const Json& doc, const std::string& key) const {
        if (!doc.at(key).is_string()) fail("\"" + key + "\" must be a text");
        return doc.at(key).get<std::string>();
    }

    void applyPreset(quillmere::GeneratorConfig& c, const std::string& key) const {
        const quillmere::BankPreset* p = quillmere::bankPreset(utf16(key));
        if (p == nullptr) {
            std::string known;
            for (const quillmere::BankPreset& b : quillmere::BANK_PRESETS)
                known += (known.empty() ? "" : ", ") + quillmere::encodeUtf8(b.key);
            fail("no bank preset \"" + key + "\" (the presets: " + known + ")");
        }
        c.destRouting = p->destRouting;
        c.destName = p->destName;
        // The offset entry's routing starts as the destination bank's own; an "offsetRouting"
        // member can still replace it.
        c.offsetRouting = p->destRouting;
        c.balancedOffset = p->balancedOffset;
    }

    void member(CsvSettings& s, const std::string& key, const Json& value) const {
        if (key == "preset") return;
        if (key == "mapping") return mapping(s.map, value);
        if (key == "balancedOffset") {
            if (!value.is_boolean()) fail("\"balancedOffset\" must be true or false");
            s.config.balancedOffset = value.get<bool>();
            return;
        }
        for (const TextMember& m : TEXT_MEMBERS) {
            if (key != m.name) continue;
            if (!value.is_string()) fail("\"" + key + "\" must be a text");
            s.config.*m.member = utf16(value.get<std::string>());
            // The screen's date field gives only days that exist; YYMMDD keeps the years 2000-2099.
            if (key == "effectiveDate") {
                const auto day = parseDay(value.get<std::string>());
                if (!day || day->year < 2000 || day->year > 2099)
                    fail("\"effectiveDate\" must be a day from 2000 to 2099 written YYYY-MM-DD, not \"" +
                         value.get<std::string>() + "\"");
            }
            // An empty code passes; otherwise the match is exact, so "ppd" is refused.
            if (key == "secCode" && !s.config.secCode.empty() &&
                std::find(SEC_CHOICES.begin(), SEC_CHOICES.end(), s.config.secCode) == SEC_CHOICES.end())
                fail("\"secCode\" must be PPD, CCD or WEB");
            return;
        }
        // A misspelt name stops the conversion instead of quietly leaving a default in force.
        fail("unknown setting \"" + key + "\"");
    }

    void mapping(quillmere::ColumnMap& map, const Json& value) const {
        if (!value.is_object()) fail("\"mapping\" must be an object of columns");
        for (auto it = value.begin(); it != value.end(); ++it) {
            const MapMember* m = nullptr;
            for (const MapMember& candidate : MAP_MEMBERS)
                if (it.key() == candidate.name) m = &candidate;
            if (m == nullptr) fail("unknown column \"" + it.key() + "\" in \"mapping\"");
            map.*(m->member) = column(*m, it.value());
        }
    }

    int column(const MapMember& m, const Json& v) const {
        const std::string where = "\"mapping\".\"" + std::string(m.name) + "\"";
        if (v.is_null() || (v.is_number_integer() && v.get<int64_t>() == -1)) {
            if (!m.optional) fail(where + " is required");
            return -1;
        }
        if (v.is_number_integer()) {
            const int64_t n = v.get<int64_t>();
            // With 5 headers, 4 is accepted and 5 is refused with "columns 0 to 4".
            if (n < 0 || n >= static_cast<int64_t>(headers_.size()))
                fail(where + " is column " + std::to_string(n) + ", but the CSV has columns 0 to " +
                     std::to_string(static_cast<int64_t>(headers_.size()) - 1));
            return static_cast<int>(n);
        }
        if (!v.is_string()) fail(where + " must be a header or a column number");
        // A string is always sought as a header: "2" means a column titled 2, not column number 2.
        const std::u16string wanted = lowerAscii(utf16(v.get<std::string>()));
        // When headers repeat, the leftmost match wins.
        for (size_t i = 0; i < headers_.size(); ++i)
            if (lowerAscii(headers_[i]) == wanted) return static_cast<int>(i);
        fail(where + ": the CSV has no column \"" + v.get<std::string>() + "\"");
    }

    std::string path_;
    const std::vector<std::u16string>& headers_;
};

}  // namespace

CsvSettings readCsvSettings(const std::string& path, const std::vector<std::u16string>& headers) {
    const quillmere::TextBytes bytes = readFileBytes(path);
    // The last argument turns parse exceptions off: bad syntax yields a discarded value, which the
    // next line reports as a Failure.
    const Json doc = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded()) throw Failure("settings " + path + ": not valid JSON");
    return Reader(path, headers).read(doc);
}

}  // namespace cli
