// Demo data of the voucher print preparation: its configuration keys, the fixed vouchers that
// take every path of the preparation (headers, electronic data, observations), observations of
// the random vouchers and accounting entries.
#pragma once

#include <QString>

namespace sample {

class SqliteFile;

// Point of sale of the fixed vouchers (no random voucher uses it).
inline constexpr const char *kFixedPointOfSale = "0009";

struct VoucherPrintingCounts
{
    int vouchers = 0;
    int electronicVouchers = 0;
};

// Fills the rows above (schema already created, random vouchers and accounts already written)
// inside the caller's transaction. Draws no random numbers.
VoucherPrintingCounts fillVoucherPrinting(SqliteFile &db);

// Writes the company logo IMAGENES/empresa/logo.jpg (key RutaImagenes) in the program folder
// (apart from the sent images kept in IMAGENES); returns
// its path.
QString writeCompanyLogo(const QString &programFolder);

} // namespace sample
