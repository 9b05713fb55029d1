// Demo data of the voucher print preparation's lines: tasks and work diaries, supply lines with
// lots, series and customs dispatches, order lines, other concepts and exchange quotations of
// the fixed vouchers (sample/README.md).
#pragma once

namespace sample {

class SqliteFile;

// Fills the rows above inside the caller's transaction, after the fixed vouchers' headers.
// Draws no random numbers.
void fillVoucherLines(SqliteFile &db);

} // namespace sample
