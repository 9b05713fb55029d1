// The report formula language: record-selection formulas compiled to a SQL condition whose
// values are bound ("?" markers, never pasted into the text), and formula assignments
// ("empresa = 'ACME'").
#pragma once

#include "platform/runtime/variant.h"

#include <QList>
#include <QString>
#include <functional>

namespace MotorRep {

// A compiled condition: SQL text with "?" markers and the values that go into them, in order.
struct CondicionSql
{
    QString sql;
    QList<rt::Variant> valores;
};

// Error number of a formula that does not parse or names an unknown field.
constexpr long kErrorFormula = 20515;

// Turns a field reference ({View.Column}: `vista`, `columna`) into its SQL expression; raises
// ErrorVB kErrorFormula when the template does not read that view.
using ResolverCampo = std::function<QString(const QString &vista, const QString &columna)>;

// Compiles a selection formula: fields in braces, = <> >= <= < >, AND OR NOT, parentheses,
// text in apostrophes (doubled apostrophe inside), numbers, LIKE with * and ?,
// TrimLeft/TrimRight/Trim/UpperCase/LowerCase/tonumber, Date(y,m,d) and
// DateTime(y,m,d,h,n,s), True/False. An empty or blank formula gives an empty condition.
// Raises ErrorVB kErrorFormula with the position and what was expected.
CondicionSql compilarFormula(const QString &formula, const ResolverCampo &campo);

// The tokens of a formula, up to the first it cannot read: at least as many as the terms and
// values compiling it gives.
quint64 tokensFormula(const QString &formula);

// One formula assignment "name = 'value'" (also "name='value'", "name = value", doubled
// apostrophes inside the quotes). Returns false when the text is not an assignment.
bool leerAsignacion(const QString &texto, QString *nombre, QString *valor);

} // namespace MotorRep
