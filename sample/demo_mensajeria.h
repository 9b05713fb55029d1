// Demo data of messaging: e-mail addresses of client and supplier accounts, and the update rule
// of the sending log view.
#pragma once

namespace sample {

class SqliteFile;

// Gives every fifth client and supplier account an address in MA_CUENTASADIC.
void fillMensajeria(SqliteFile &db);

} // namespace sample
