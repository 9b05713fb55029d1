// Demo data of the lookup dialogs: stock colours and price headings in the configuration,
// the four stock cases and a missing reorder point among the articles, and the rows of the
// tables behind the default query masks.
#pragma once

namespace sample {

class SqliteFile;

// Runs after the main data (schema/consultas.sql already created), inside its transaction.
void fillLookupData(SqliteFile &db);

} // namespace sample
