/*
 * Builds the fixed ACH code tables (transaction, service class, SEC, and return or change reason
 * codes) and answers questions about a single code. Transaction codes are put together from an
 * account digit and a second digit, then found through a 100-slot array of pointers;
 * three-character codes are turned into a slot number whose entry gives the row of their table.
 * Tables and indexes are function-local statics, made on the first call that needs them and
 * unchanged afterwards, so later lookups cost no search. An unknown or malformed code gives an
 * empty answer, null or false, not an exception.
 */
#include "quillmere/codes.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace quillmere {

namespace {

using D = TransactionDirection;
using K = TransactionKind;

// The first digit of a transaction code and what it stands for. The two spellings differ only for
// digit 4, where labels write "ledger" in lower case.
struct Account {
    char16_t digit;
    std::u16string_view account;  // the account member
    std::u16string_view word;     // the account as labels write it
};

// The second digit of a transaction code, which settles direction and kind alike for every account
// that uses it.
struct SecondDigit {
    char16_t digit;
    D direction;
    K kind;
    // Begins with a space, because it is appended straight to the account word.
    std::u16string_view pattern;  // label after the account word
};

// The order here is the order of the rows in transactionCodes().
constexpr Account ACCOUNTS[] = {
    {u'2', u"Checking", u"Checking"},
    {u'3', u"Savings", u"Savings"},
    {u'4', u"General Ledger", u"General ledger"},
    {u'5', u"Loan", u"Loan"},
};

// 1 to 4 are credits and 6 to 9 debits. There is no entry for 0 or 5, so 25 is not a code; 55
// exists only because the loan rows add it by hand.
constexpr SecondDigit SECOND_DIGITS[] = {
    {u'1', D::Credit, K::Return, u" credit \u2013 return / NOC"},
    {u'2', D::Credit, K::Live, u" credit"},
    {u'3', D::Credit, K::Prenote, u" credit prenote"},
    {u'4', D::Credit, K::Zero, u" zero-dollar credit with remittance"},
    {u'6', D::Debit, K::Return, u" debit \u2013 return / NOC"},
    {u'7', D::Debit, K::Live, u" debit"},
    {u'8', D::Debit, K::Prenote, u" debit prenote"},
    {u'9', D::Debit, K::Zero, u" zero-dollar debit with remittance"},
};

// Every account has the eight codes of the rule, except Loan: it keeps the four
// credit codes, has 55 as a live reversal debit and 56 as its return debit.
std::vector<TransactionCode> buildTransactionCodes() {
    // Comes to 30 rows: eight for each of three accounts, then 51 to 54 and the two loan debits.
    std::vector<TransactionCode> rows;
    for (const Account& a : ACCOUNTS) {
        for (const SecondDigit& s : SECOND_DIGITS) {
            const bool loan = a.digit == u'5';
            // Without this skip, 57, 58 and 59 would become valid codes and 56 would be listed
            // twice.
            if (loan && s.direction == D::Debit) continue;
            std::u16string label(a.word);
            label += s.pattern;
            // For example, digits 2 and 7 give code "27", labelled "Checking debit", a live debit.
            rows.push_back({std::u16string{a.digit, s.digit}, {label, a.account, s.direction, s.kind}});
        }
        // Stands after the inner loop so that the two rows are added once, following the loan
        // credits.
        if (a.digit == u'5') {
            rows.push_back({u"55", {u"Loan debit (reversal only)", a.account, D::Debit, K::Live}});
            rows.push_back({u"56", {u"Loan debit \u2013 return / NOC", a.account, D::Debit, K::Return}});
        }
    }
    return rows;
}

// Every code of the tables is three digits or capital letters: such a code's
// place among all 36^3 of them indexes a table's rows directly.
constexpr size_t kCodeSlots = 36 * 36 * 36;

// Reads the code as a three-digit number in base 36, with 0 to 9 as themselves and A to Z as 10 to
// 35. "R01" gives (27 * 36 + 0) * 36 + 1 = 34993, and "ZZZ" gives 46655, the last slot. Different
// codes therefore never share a slot. Lower-case letters are refused, which makes every lookup
// built on this case-sensitive.
std::optional<size_t> codeSlot(std::u16string_view code) {
    if (code.size() != 3) return std::nullopt;
    size_t slot = 0;
    for (const char16_t c : code) {
        size_t digit = 0;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (c >= u'A' && c <= u'Z') digit = c - u'A' + 10;
        else return std::nullopt;
        slot = slot * 36 + digit;
    }
    return slot;
}

// A table's rows by codeSlot: 0 for no row, else the first row of the code,
// plus one. Each lives in static storage, zero from the start, so that making
// one writes only its rows' slots.
struct CodeIndex {
    // One byte a slot is enough because fillIndex refuses tables whose row number plus one would
    // pass 255.
    std::array<uint8_t, kCodeSlots> rows{};
};

// Returns the index it was given so that a caller can use the call to initialise a static
// reference, which makes the filling happen exactly once, even with several threads calling.
const CodeIndex& fillIndex(CodeIndex& index, const std::vector<std::u16string_view>& keys) {
    for (size_t row = 0; row < keys.size(); ++row) {
        const std::optional<size_t> slot = codeSlot(keys[row]);
        // Row 254 is the last that fits, stored as 255; row 255 would wrap to 0 and read as no
        // row. A key that is not three digits or capitals also ends here, so a badly typed table
        // entry shows up on the first lookup in that table.
        if (!slot || row >= 255) throw std::logic_error("code table not indexable");
        // A repeated code keeps its earlier row.
        if (index.rows[*slot] == 0) index.rows[*slot] = static_cast<uint8_t>(row + 1);
    }
    return index;
}

// The keys are needed only while an index is filled; the index keeps row numbers, not these views.
std::vector<std::u16string_view> keysOf(const CodeTable& table) {
    std::vector<std::u16string_view> keys;
    for (const auto& row : table) keys.push_back(row.first);
    return keys;
}

// The row of `code` in the table that `index` indexes, if any.
std::optional<size_t> rowOf(const CodeIndex& index, std::u16string_view code) {
    const std::optional<size_t> slot = codeSlot(code);
    // Zero has to be ruled out before the subtraction below, which would otherwise wrap to a huge
    // row number.
    if (!slot || index.rows[*slot] == 0) return std::nullopt;
    // In the service class table "220" is row 1, stored as 2 and given back as 1.
    return index.rows[*slot] - 1;
}

// `index` must have been filled from this same `table`: the row number is used without a bounds
// check.
std::optional<std::u16string_view> lookup(const CodeTable& table, const CodeIndex& index, std::u16string_view code) {
    const std::optional<size_t> row = rowOf(index, code);
    if (!row) return std::nullopt;
    return table[*row].second;
}

}  // namespace

std::u16string_view directionName(TransactionDirection d) { return d == D::Credit ? u"credit" : u"debit"; }

std::u16string_view kindName(TransactionKind k) {
    switch (k) {
        case K::Live: return u"live";
        case K::Prenote: return u"prenote";
        case K::Zero: return u"zero";
        case K::Return: return u"return";
    }
    // Reached only by a value outside the four kinds; it keeps the function from ending without a
    // result.
    return u"live";
}

// transactionCode() hands out pointers into this vector, so its rows must stay where they are once
// built.
const std::vector<TransactionCode>& transactionCodes() {
    static const std::vector<TransactionCode> rows = buildTransactionCodes();
    return rows;
}

// Gives null for text that is not two digits and for a number without a row, such as 25. The
// pointer refers to a row of transactionCodes() and is not the caller's to delete.
const TransactionCodeInfo* transactionCode(std::u16string_view code) {
    // Two ASCII digits index the table directly; anything else is not a code.
    static const auto index = [] {
        std::vector<const TransactionCodeInfo*> byNumber(100, nullptr);
        // The loop variable must stay a reference: the address of a copy's info would dangle after
        // each turn.
        for (const TransactionCode& row : transactionCodes())
            byNumber[(row.code[0] - u'0') * 10 + (row.code[1] - u'0')] = &row.info;
        return byNumber;
    }();
    // The size is tested first so that neither character is read from a shorter text; the digit
    // tests then keep the subscript within 0 to 99.
    if (code.size() != 2 || code[0] < u'0' || code[0] > u'9' || code[1] < u'0' || code[1] > u'9') return nullptr;
    return index[(code[0] - u'0') * 10 + (code[1] - u'0')];
}

// A code added to this table, or to the others below, must be three digits or capital letters, or
// filling its index throws. Row order does not affect lookups.
const CodeTable& serviceClassCodes() {
    static const CodeTable table{
        {u"200", u"Mixed debits and credits"},
        {u"220", u"Credits only"},
        {u"225", u"Debits only"},
        {u"280", u"Automated accounting advices"},
    };
    return table;
}

const CodeTable& secCodes() {
    static const CodeTable table{
        {u"ACK", u"ACH payment acknowledgment"}, {u"ADV", u"Automated accounting advice"},
        {u"ARC", u"Accounts receivable entry"},  {u"ATX", u"Financial EDI acknowledgment"},
        {u"BOC", u"Back office conversion"},     {u"CCD", u"Corporate credit or debit"},
        {u"CIE", u"Customer initiated entry"},   {u"COR", u"Notification of change / refused NOC"},
        {u"CTX", u"Corporate trade exchange"},   {u"DNE", u"Death notification entry"},
        {u"ENR", u"Automated enrollment entry"}, {u"IAT", u"International ACH transaction"},
        {u"MTE", u"Machine transfer entry"},     {u"POP", u"Point-of-purchase entry"},
        {u"POS", u"Point-of-sale entry"},        {u"PPD", u"Prearranged payment and deposit"},
        {u"RCK", u"Re-presented check entry"},   {u"SHR", u"Shared network entry"},
        {u"TEL", u"Telephone-initiated entry"},  {u"TRC", u"Truncated entry"},
        {u"TRX", u"Truncated entries exchange"}, {u"WEB", u"Internet-initiated / mobile entry"},
        {u"XCK", u"Destroyed check entry"},
    };
    return table;
}

// Every code here also has a row in secCodes().
const std::vector<std::u16string_view>& singleAddendaSec() {
    static const std::vector<std::u16string_view> set{u"PPD", u"CCD", u"WEB", u"TEL", u"CIE",
                                                      u"POP", u"ARC", u"BOC", u"RCK"};
    return set;
}

// All but XCK are in singleAddendaSec() too.
const std::vector<std::u16string_view>& debitOnlySec() {
    static const std::vector<std::u16string_view> set{u"ARC", u"BOC", u"POP", u"RCK", u"TEL", u"XCK"};
    return set;
}

// Return reasons (R) and notification of change codes (C) share one table, as their first letters
// keep them apart; descriptions of the latter start with "NOC:". Numbers left out, such as R48,
// get no description.
const CodeTable& returnReasonCodes() {
    static const CodeTable table{
        {u"R01", u"Insufficient funds"},
        {u"R02", u"Account closed"},
        {u"R03", u"No account / unable to locate account"},
        {u"R04", u"Invalid account number structure"},
        {u"R05", u"Unauthorized debit to consumer account using corporate SEC code"},
        {u"R06", u"Returned per ODFI's request"},
        {u"R07", u"Authorization revoked by customer"},
        {u"R08", u"Payment stopped"},
        {u"R09", u"Uncollected funds"},
        {u"R10", u"Customer advises unauthorized / improper / ineligible"},
        {u"R11", u"Customer advises entry not in accordance with the terms of the authorization"},
        {u"R12", u"Account sold to another DFI"},
        {u"R13", u"Invalid ACH routing number"},
        {u"R14", u"Representative payee deceased / unable to continue in that capacity"},
        {u"R15", u"Beneficiary or account holder deceased"},
        {u"R16", u"Account frozen / entry returned per OFAC instruction"},
        {u"R17", u"File record edit criteria (RDFI edit rejection)"},
        {u"R18", u"Improper effective entry date"},
        {u"R19", u"Amount field error"},
        {u"R20", u"Non-transaction account"},
        {u"R21", u"Invalid company identification"},
        {u"R22", u"Invalid individual ID number"},
        {u"R23", u"Credit entry refused by receiver"},
        {u"R24", u"Duplicate entry"},
        {u"R25", u"Addenda error"},
        {u"R26", u"Mandatory field error"},
        {u"R27", u"Trace number error"},
        {u"R28", u"Routing number check digit error"},
        {u"R29", u"Corporate customer advises not authorized"},
        {u"R30", u"RDFI not participant in check truncation program"},
        {u"R31", u"Permissible return entry (CCD/CTX)"},
        {u"R32", u"RDFI non-settlement"},
        {u"R33", u"Return of XCK entry"},
        {u"R34", u"Limited participation DFI"},
        {u"R35", u"Return of improper debit entry"},
        {u"R36", u"Return of improper credit entry"},
        {u"R37", u"Source document presented for payment (ARC/BOC/POP)"},
        {u"R38", u"Stop payment on source document (ARC/BOC)"},
        {u"R39", u"Improper source document / source document presented for payment (ARC/BOC/POP)"},
        {u"R40", u"Return of ENR entry by federal government agency (ENR)"},
        {u"R41", u"Invalid transaction code (ENR)"},
        {u"R42", u"Routing number / check digit error (ENR)"},
        {u"R43", u"Invalid DFI account number (ENR)"},
        {u"R44", u"Invalid individual ID number / identification number (ENR)"},
        {u"R45", u"Invalid individual name / company name (ENR)"},
        {u"R46", u"Invalid representative payee indicator (ENR)"},
        {u"R47", u"Duplicate enrollment (ENR)"},
        {u"R50", u"State law affecting RCK acceptance (RCK)"},
        {u"R51", u"Item related to RCK entry is ineligible or RCK entry is improper (RCK)"},
        {u"R52", u"Stop payment on item related to RCK entry (RCK)"},
        {u"R53", u"Item and RCK entry presented for payment (RCK)"},
        {u"R61", u"Misrouted return"},
        {u"R62", u"Return of erroneous or reversing debit"},
        {u"R67", u"Duplicate return"},
        {u"R68", u"Untimely return"},
        {u"R69", u"Field error(s) in return entry"},
        {u"R70", u"Permissible return entry not accepted / return not requested by ODFI"},
        {u"R71", u"Misrouted dishonored return"},
        {u"R72", u"Untimely dishonored return"},
        {u"R73", u"Timely original return"},
        {u"R74", u"Corrected return"},
        {u"R75", u"Return not a duplicate"},
        {u"R76", u"No errors found"},
        {u"R77", u"Non-acceptance of R62 dishonored return"},
        {u"R80", u"IAT entry coding error (IAT)"},
        {u"R81", u"Non-participant in IAT program (IAT)"},
        {u"R82", u"Invalid foreign receiving DFI identification (IAT)"},
        {u"R83", u"Foreign receiving DFI unable to settle (IAT)"},
        {u"R84", u"Entry not processed by gateway (IAT)"},
        {u"R85", u"Incorrectly coded outbound international payment (IAT)"},
        {u"C01", u"NOC: Incorrect DFI account number"},
        {u"C02", u"NOC: Incorrect routing number"},
        {u"C03", u"NOC: Incorrect routing number and DFI account number"},
        {u"C04", u"NOC: Incorrect individual name / receiving company name"},
        {u"C05", u"NOC: Incorrect transaction code"},
        {u"C06", u"NOC: Incorrect DFI account number and transaction code"},
        {u"C07", u"NOC: Incorrect routing number, account number, and transaction code"},
        {u"C08", u"NOC: Incorrect foreign receiving DFI identification (IAT)"},
        {u"C09", u"NOC: Incorrect individual identification number"},
        {u"C10", u"NOC: Incorrect company name"},
        {u"C11", u"NOC: Incorrect company identification"},
        {u"C12", u"NOC: Incorrect company name and company identification"},
        {u"C13", u"NOC: Addenda format error"},
    };
    return table;
}

std::optional<std::u16string_view> serviceClassDescription(std::u16string_view code) {
    // Each lookup function has its own storage, since row numbers mean something only for the
    // table they came from.
    static CodeIndex storage;
    static const CodeIndex& index = fillIndex(storage, keysOf(serviceClassCodes()));
    return lookup(serviceClassCodes(), index, code);
}
std::optional<std::u16string_view> secDescription(std::u16string_view code) {
    static CodeIndex storage;
    static const CodeIndex& index = fillIndex(storage, keysOf(secCodes()));
    return lookup(secCodes(), index, code);
}
std::optional<std::u16string_view> returnReasonDescription(std::u16string_view code) {
    static CodeIndex storage;
    static const CodeIndex& index = fillIndex(storage, keysOf(returnReasonCodes()));
    return lookup(returnReasonCodes(), index, code);
}
// Only whether a row exists matters here, not which. An unknown code gives false, just like a
// known code that is not in the list.
bool isSingleAddendaSec(std::u16string_view sec) {
    static CodeIndex storage;
    static const CodeIndex& index = fillIndex(storage, singleAddendaSec());
    return rowOf(index, sec).has_value();
}
bool isDebitOnlySec(std::u16string_view sec) {
    static CodeIndex storage;
    static const CodeIndex& index = fillIndex(storage, debitOnlySec());
    return rowOf(index, sec).has_value();
}

}  // namespace quillmere
