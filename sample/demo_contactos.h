// Demo data of the contacts of client accounts: mobile numbers and e-mail addresses.
#pragma once

namespace sample {

class SqliteFile;

// Fills the contacts' numbers and addresses and adds second contacts to some clients.
void fillContactos(SqliteFile &db);

} // namespace sample
