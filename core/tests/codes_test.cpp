/*
 * Checks the lookup tables for transaction codes, SEC codes, service classes and return reasons,
 * both as whole tables and through single lookups. Row counts pin each table's size, loops hold
 * its rows to shared rules, and spot checks pin exact labels. Lookups must match the full code
 * exactly, and an unknown code yields an empty result instead of a nearest match.
 */
#include <gtest/gtest.h>

#include "quillmere/codes.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;

TEST(Codes, TransactionCodesFollowTheAccountAndDigitRule) {
    const auto& rows = transactionCodes();
    ASSERT_EQ(rows.size(), 30u);
    // Strictly ascending order also rules out duplicates, since two equal neighbours would fail
    // the comparison.
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].code, rows[i].code);
    for (const auto& row : rows) {
        SCOPED_TRACE(encodeUtf8(row.code));
        const char16_t last = row.code[1];
        // The rule runs one way: a prenote must end in 3 or 8, as 28 does, but a row with that
        // ending is not required to be a prenote.
        if (row.info.kind == TransactionKind::Prenote) {
            EXPECT_TRUE(last == u'3' || last == u'8');
        }
        if (row.info.kind == TransactionKind::Zero) {
            EXPECT_TRUE(last == u'4' || last == u'9');
        }
        // Compares addresses, not contents: the lookup must return a pointer into this same table,
        // so a copied row would fail.
        EXPECT_EQ(transactionCode(row.code), &row.info);
    }
    // Besides gaps in the numbering, these cover a code cut short, an empty one and one with a
    // digit too many, so a prefix match would fail.
    for (const char* missing : {"20", "25", "30", "57", "58", "59", "2", "", "220"})
        EXPECT_EQ(transactionCode(widen(missing)), nullptr) << missing;
    EXPECT_EQ(transactionCode(u" 22"), nullptr);

    const auto* c55 = transactionCode(u"55");
    // Stops the test here on null, before the pointer is dereferenced below.
    ASSERT_TRUE(c55);
    EXPECT_EQ(c55->label, u"Loan debit (reversal only)");
    EXPECT_EQ(c55->direction, TransactionDirection::Debit);
    EXPECT_EQ(c55->kind, TransactionKind::Live);
    EXPECT_EQ(transactionCode(u"56")->kind, TransactionKind::Return);
    EXPECT_EQ(transactionCode(u"56")->direction, TransactionDirection::Debit);
    EXPECT_EQ(transactionCode(u"54")->kind, TransactionKind::Zero);

    const auto* c42 = transactionCode(u"42");
    EXPECT_EQ(c42->account, u"General Ledger");
    EXPECT_EQ(c42->label, u"General ledger credit");
    EXPECT_EQ(transactionCode(u"21")->label, u"Checking credit \u2013 return / NOC");
    EXPECT_EQ(transactionCode(u"39")->label, u"Savings zero-dollar debit with remittance");
    EXPECT_EQ(transactionCode(u"28")->label, u"Checking debit prenote");
}

TEST(Codes, SecSetsAndLookupsAreExact) {
    EXPECT_EQ(secCodes().size(), 23u);
    EXPECT_EQ(serviceClassCodes().size(), 4u);
    // The two SEC sets overlap without either standing for the other: TEL is in both, XCK only in
    // the debit-only one.
    EXPECT_TRUE(isSingleAddendaSec(u"TEL") && isDebitOnlySec(u"TEL"));
    EXPECT_TRUE(isDebitOnlySec(u"XCK") && !isSingleAddendaSec(u"XCK"));
    for (auto sec : {u"WEB", u"PPD", u"CCD", u"CIE"}) {
        EXPECT_TRUE(isSingleAddendaSec(sec));
        EXPECT_FALSE(isDebitOnlySec(sec));
    }
    for (auto sec : {u"CTX", u"IAT"}) {
        EXPECT_FALSE(isSingleAddendaSec(sec));
        EXPECT_FALSE(isDebitOnlySec(sec));
    }
    EXPECT_EQ(secDescription(u"PPD"), u"Prearranged payment and deposit");
    EXPECT_FALSE(secDescription(u"ppd"));
    EXPECT_FALSE(secDescription(u" PPD"));
    EXPECT_EQ(serviceClassDescription(u"225"), u"Debits only");
}

TEST(Codes, ReturnReasonCodes) {
    const auto& table = returnReasonCodes();
    EXPECT_EQ(table.size(), 83u);
    // Codes starting with C must carry the NOC prefix in their text; other rows go unchecked here.
    for (const auto& [code, description] : table)
        if (code[0] == u'C') {
            EXPECT_EQ(description.substr(0, 5), u"NOC: ");
        }
    // Numbers skipped inside the R range, plus C14, must have no description.
    for (auto gap : {u"R48", u"R49", u"R54", u"R60", u"R63", u"R66", u"R78", u"R79", u"C14"})
        EXPECT_FALSE(returnReasonDescription(gap)) << encodeUtf8(gap);
    EXPECT_TRUE(returnReasonDescription(u"R61"));
    EXPECT_EQ(returnReasonDescription(u"R01"), u"Insufficient funds");
    EXPECT_EQ(returnReasonDescription(u"R10"), u"Customer advises unauthorized / improper / ineligible");
    EXPECT_EQ(returnReasonDescription(u"R41"), u"Invalid transaction code (ENR)");
    EXPECT_EQ(returnReasonDescription(u"C07"), u"NOC: Incorrect routing number, account number, and transaction code");
}
