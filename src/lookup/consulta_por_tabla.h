// The general lookup of a table or view that has no lookup of its own: a fixed map of the
// suite's table names gives its description, key and additional columns, and the lookup runs
// through gConsulta (the table's query mask first, when the mask file is in use).
#pragma once

#include <QString>

namespace consultas {

// The columns of a table; the map fills them in, or keeps them for names it does not know.
struct ColumnasTabla
{
    QString tabla;
    QString descripcion;
    QString devuelto;
    QString adicional;
};

// Applies the map (names compared ignoring case, first matching row decides).
ColumnasTabla columnasPorTabla(const ColumnasTabla &entrada);

// [Programas] key of Instalacion.ini: executables that skip the mask route.
inline const QString SinMascarasPorTabla = QStringLiteral("SinMascarasPorTabla");

// True when "consultas.vlx" exists in the program folder and the running executable is not in
// the SinMascarasPorTabla list.
bool mascarasPorTabla();

} // namespace consultas

namespace ModGlobal {

// Runs the lookup of `Tabla`; CampoDevuelto receives the chosen key ("" when none), or the
// key column when no lookup is shown (no mask route and Forzar false).
void ConsultaPorTabla(QString &Tabla, QString &CampoDescripcion, QString &CampoDevuelto,
    QString &CampoAdicional, bool Forzar, QString &Where);

} // namespace ModGlobal
