// Demo data of voucher printing: printer settings for every workstation, the voucher types and
// keys the print reads, fixed vouchers (point of sale 0007) with receipts applied to them and
// accounting entries, and the report files of the voucher types.
#pragma once

namespace sample {

class SqliteFile;

struct ImpresionCounts
{
    int vouchers = 0;
    int electronicVouchers = 0;
};

ImpresionCounts fillImpresion(SqliteFile &db);

} // namespace sample
