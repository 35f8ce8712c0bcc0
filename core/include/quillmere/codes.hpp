// The code tables of the ACH format: transaction, service class, SEC and
// return/NOC reason codes. Every lookup is exact and case-sensitive.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmere {

enum class TransactionDirection { Credit, Debit };
enum class TransactionKind { Live, Prenote, Zero, Return };

std::u16string_view directionName(TransactionDirection d);  // "credit" / "debit"
std::u16string_view kindName(TransactionKind k);            // "live", "prenote", "zero", "return"

struct TransactionCodeInfo {
    std::u16string label;
    std::u16string_view account;  // "Checking", "Savings", "General Ledger", "Loan"
    TransactionDirection direction;
    TransactionKind kind;
};

struct TransactionCode {
    std::u16string code;  // two digits
    TransactionCodeInfo info;
};

// TRANSACTION_CODES in ascending code order (30 rows), built by the account/digit rule.
const std::vector<TransactionCode>& transactionCodes();
const TransactionCodeInfo* transactionCode(std::u16string_view code);

using CodeTable = std::vector<std::pair<std::u16string_view, std::u16string_view>>;

const CodeTable& serviceClassCodes();                        // SERVICE_CLASS_CODES
const CodeTable& secCodes();                                 // SEC_CODES
const CodeTable& returnReasonCodes();                        // RETURN_REASON_CODES
const std::vector<std::u16string_view>& singleAddendaSec();  // SINGLE_ADDENDA_SEC
const std::vector<std::u16string_view>& debitOnlySec();      // DEBIT_ONLY_SEC

std::optional<std::u16string_view> serviceClassDescription(std::u16string_view code);
std::optional<std::u16string_view> secDescription(std::u16string_view code);
std::optional<std::u16string_view> returnReasonDescription(std::u16string_view code);
bool isSingleAddendaSec(std::u16string_view sec);
bool isDebitOnlySec(std::u16string_view sec);

}  // namespace quillmere
