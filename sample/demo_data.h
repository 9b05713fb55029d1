// Deterministic demo data of the main and the statistics database.
#pragma once

#include "sample/demo_builder.h"

namespace sample {

class SqliteFile;

// Fills the main database (schema already created) inside the caller's transaction.
Counts fillMainDatabase(SqliteFile &db, const Options &options);

// Fills the statistics database (schema already created).
int fillStatisticsDatabase(SqliteFile &db);

// A code in the fixed width of its column, as the program fits codes: digits only right-aligned,
// any other code padded with blanks on the right; never cut.
QString fixedCode(const QString &code, int width);

} // namespace sample
