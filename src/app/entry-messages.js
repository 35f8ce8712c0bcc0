// Messages of the payment-row checks that the Payee Vault, the wizard and the
// CSV-to-ACH screen share, so that each text stands in one place.
export const ENTRY_MSG = Object.freeze({
  routing: 'Invalid 9-digit ABA routing number (check digit failed).',
  prenote: 'Prenote entries must have a $0.00 amount.',
  editAmount: 'Enter a valid non-negative dollar amount.',
  editPrenote: 'Prenote amount must be $0.00.',
  csvTooLarge: 'CSV file is larger than 200 MB.',
});
