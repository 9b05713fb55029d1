// The demo installation made ready for voucher printing with the real report engine: a known
// workstation, the voucher templates of sample/programa in the program folder and the demo's
// report connection. Shared by the voucher printing and the messaging tests.
#pragma once

#include <QString>

namespace testimpresion {

// Workstation CAJA1|juan (gSeccionPC "CAJA1|JUAN"), the templates copied into `programa` (the
// demo's program folder), the engine's program folder and report connection text.
void prepararImpresion(const QString &programa);
// The engine reads its data through gDB's connection, as the program does after its start-up.
void motorSobreGDB();
// Undoes both: a fresh engine, no workstation key, no report connection.
void deshacerImpresion();

} // namespace testimpresion
