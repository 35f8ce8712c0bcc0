// The two embedded sample files: the clean one passes, the broken one raises
// exactly what its five changes imply.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_fixture.hpp"

using namespace quillmere;
using Codes = std::vector<std::string>;

namespace {

// Returns the raw bytes of a sample under the source tree. A file that won't open is only a
// non-fatal failure here, so the caller carries on with an empty string and its size check fails
// too.
std::string readSample(const std::string& name) {
    const std::filesystem::path p = std::filesystem::path(QUILLMERE_SOURCE_DIR) / "src" / "samples" / name;
    // Binary mode keeps line endings untranslated, which the exact byte counts below rely on.
    std::ifstream in(p, std::ios::binary);
    EXPECT_TRUE(in.good()) << p;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(Samples, CleanPayrollPassesWithItsTotals) {
    const std::string bytes = readSample("valid-payroll.ach");
    // 20 lines of 94 characters plus one newline each: 20 * 95 = 1900.
    EXPECT_EQ(bytes.size(), 1900u);
    const AnalysisResult r = analyzeAch(decodeUtf8Lenient(bytes, true), fixture::kToday);
    EXPECT_EQ(fixture::found(r), Codes{});
    EXPECT_EQ(r.summary.status, AnalysisStatus::Pass);
    EXPECT_EQ(r.lineCount, 20);
    EXPECT_EQ(r.paddingLines, 6);
    EXPECT_EQ(r.summary.batchCount, 2);
    EXPECT_EQ(r.summary.entryCount, 7);
    EXPECT_EQ(r.summary.addendaCount, 1);
    EXPECT_EQ(r.summary.creditCount, 6);
    EXPECT_EQ(r.summary.debitCount, 1);
    EXPECT_EQ(r.summary.prenotes, 1);
    EXPECT_EQ(r.summary.totalCreditCents, 2093540);
    EXPECT_EQ(r.summary.totalDebitCents, 1250000);
    // Credits minus debits: 2093540 - 1250000 = 843540 cents.
    EXPECT_EQ(r.summary.netCents, 843540);
    // Fatal on purpose, since the next lines dereference it.
    ASSERT_TRUE(r.computed);
    // Sum of the two batch hashes below: 64507177 + 4700961.
    EXPECT_EQ(r.computed->entryHash, 69208138);
    EXPECT_EQ(r.computed->blockCount, 2);
    EXPECT_EQ(r.totals(r.batches[0])->entryHash, 64507177);
    EXPECT_EQ(r.totals(r.batches[1])->entryHash, 4700961);
    EXPECT_EQ(r.addenda(r.entriesOf(r.batches[1])[0], 0).value(u"paymentRelatedInfo"), u"INV 20931 NET30 PO 4471");
}

TEST(Samples, BrokenPayrollRaisesExactlyItsFiveFaults) {
    const std::string bytes = readSample("broken-payroll.ach");
    // 15 bytes fewer than the valid sample, matching the record cut from 94 to 79 characters.
    EXPECT_EQ(bytes.size(), 1885u);
    const AnalysisResult r = analyzeAch(decodeUtf8Lenient(bytes, true), fixture::kToday);
    EXPECT_EQ(fixture::found(r), (Codes{"LINE_LENGTH@1", "ROUTING_CHECK_DIGIT@4", "PRENOTE_AMOUNT@7", "BC_CREDIT@8",
                                        "FC_CREDIT@14", "LOWERCASE@6"}));
    std::vector<std::string> messages;
    for (const Issue& i : r.issues) messages.push_back(fixture::utf8(i.message));
    // Expected digit 4: weights 3, 7, 1 over 11100061 give 3+7+1+18+7 = 36, and 40 - 36 = 4.
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "Record is 79 characters long; every record must be exactly 94. Trailing spaces may have been "
                  "stripped by a text editor or spreadsheet.",
                  "Routing number 111000615 fails the ABA check digit (expected 4). This entry will be rejected.",
                  "Transaction code 23 (Checking credit prenote) must have a zero amount.",
                  "Total Credit is $8,435.40 but the records add up to $8,437.40.",
                  "Total Credit is $20,935.40 but the records add up to $20,937.40.",
                  "Receiver Name contains lowercase letters; some banks only accept uppercase."}));
    EXPECT_EQ(r.summary.status, AnalysisStatus::Fail);
    EXPECT_EQ(r.summary.prenotes, 1);
    // 200 cents above the valid sample, the same $2.00 gap both Total Credit messages report.
    EXPECT_EQ(r.summary.totalCreditCents, 2093740);
}
