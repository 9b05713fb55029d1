// Deterministic demo data of the main and the statistics database.
#pragma once

#include "sample/demo_builder.h"

namespace sample {

class SqliteFile;

// Fills the main database (schema already created) inside the caller's transaction.
Counts fillMainDatabase(SqliteFile &db, const Options &options);

// Fills the statistics database (schema already created).
int fillStatisticsDatabase(SqliteFile &db);

// A code in the fixed width of its column: right-aligned, padded with blanks.
QString fixedCode(const QString &code, int width);

} // namespace sample
