// The statements of a lookup: the one the lookup class builds from a table name or a given
// SELECT, and the new database search (F5) of the list dialog.
#pragma once

#include <QString>

namespace consultas {

// What the lookup class hands to its dialog.
struct Armado
{
    QString sentencia;
    bool mostrar = true; // false: the mask has a single column and no search column was given
};

// Builds the lookup's statement (see the table in lib_clscons3.h). CampoBusqueda and Where
// are written back as the lookup gives them to its caller. `rutaMascaras` is the mask file
// (used when `usarMascaras`). The one message, for a one-column mask without a search
// column, is shown here.
Armado armarSentencia(const QString &SQL, QString &CampoBusqueda, QString &Where,
    const QString &SentenciaOpcional, bool usarMascaras, const QString &rutaMascaras);

// The row limit of built statements: key "TopConsArt" rounded, 1000 when it reads as 0, held
// within 32 bits.
int limiteFilas();

// A lookup only reads: a statement built over the query mask of `tabla` runs when it is one
// SELECT (esUnaLectura); otherwise the operator is told which mask to correct and the result
// is false.
bool lecturaDeMascara(const QString &sentencia, const QString &tabla);

// The F5 search: `base` (the statement without its tail), the statement's GROUP BY/ORDER BY
// tail, the column heading `campo` searched with `texto`. `sqlActual` is the statement whose
// WHERE decides between " and " and " where ".
struct BusquedaF5
{
    QString sqlActual;
    QString campo;
    QString texto;
    bool usaLike = false; // match anywhere, blanks as "%"
};
QString sentenciaF5(const BusquedaF5 &b);

// The column the F5 condition names: the expression of an alias of the select list, else
// the heading qualified by "stk_ma_articulos." or "v_ma_articulos." when the base names it.
QString columnaF5(const QString &base, const QString &campo);

} // namespace consultas
