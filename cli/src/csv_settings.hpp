// The settings of a CSV conversion, read from a JSON file: the CSV screen's
// "Bank & Batch Settings" under the names the page keeps them by, an optional
// bank preset, and the column mapping.
//
//   {
//     "preset": "chase_balanced",          a bank preset: destination, balancing and offset routing
//     "destRouting": "021000021", "destName": "JPMORGAN CHASE",
//     "originId": "1234567890", "originName": "ACME WIDGETS INC",
//     "companyName": "ACME WIDGETS", "companyId": "1234567890",
//     "secCode": "PPD", "entryDesc": "PAYROLL", "effectiveDate": "2026-01-05",
//     "balancedOffset": false, "offsetRouting": "021000021", "offsetAccount": "",
//     "mapping": { "nameCol": "Name", "routingCol": 1, "typeCol": null, ... }
//   }
//
// Members given override the preset's. A mapping names a column by its
// header (in any letter case) or its number from 0; null or -1 leaves an
// optional column out. Columns not mapped take the generator's order (name,
// routing, account, amount, type, id, addenda). An effective date left out is
// the CSV screen's default: tomorrow.
#pragma once

#include <string>
#include <vector>

#include "quillmere/generate.hpp"

namespace cli {

struct CsvSettings {
    quillmere::GeneratorConfig config;
    quillmere::ColumnMap map;
};

// The settings in the file at `path` for a CSV with `headers`; a Failure
// (exit status 3) naming what is wrong.
CsvSettings readCsvSettings(const std::string& path, const std::vector<std::u16string>& headers);

}  // namespace cli
