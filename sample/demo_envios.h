// Demo data of the voucher e-mail dispatch: the e-mail rules, the clients' WhatsApp numbers and
// the configuration keys of the attachment and of receipts.
#pragma once

namespace sample {

class SqliteFile;

void fillEnvios(SqliteFile &db);

} // namespace sample
