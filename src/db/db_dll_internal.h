// Helpers shared by the source files of the database access class.
#pragma once

#include "platform/runtime/variant.h"

#include <QString>
#include <memory>
#include <optional>

namespace ado {
class Recordset;
}

namespace dbdll {

// The text of a value for a composed statement: numbers with "." as the decimal sign and no
// grouping, whatever the regional settings; anything else by the default conversion.
QString valueText(const rt::Variant &value);

// A number with "." as the decimal sign, without grouping, without decimals when whole.
QString numberLiteral(double value);

// The text between apostrophes, every apostrophe inside doubled.
QString textLiteral(const QString &text);

// The value of a field of the current row.
rt::Variant field(const std::shared_ptr<ado::Recordset> &rs, const QString &name);

// A type code given as a variant ("8" counts as 8); Null gives nullopt, a text that is not a
// number raises the type-mismatch error.
std::optional<double> typeCode(const rt::Variant &code);

// The connection dialog step: loads frmAcceso, puts the data into its boxes (platform list on
// its first entry), shows it modally, reads Aceptar and the boxes back (platform: the list
// index) and unloads it. Returns Aceptar.
struct DatosAcceso
{
    QString base;
    QString servidor;
    QString usuario;
    QString clave;
    int plataforma = 0;
};
bool pedirDatosAcceso(DatosAcceso &datos);

// The statement without its "@Admin_" markers; text literals and comments keep theirs.
QString quitarMarcadores(const QString &sql);

} // namespace dbdll
