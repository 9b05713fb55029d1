// SQL statement builders: a field/value list of literals turned into INSERT and UPDATE
// statements, and the adaptation of a statement or function name to Oracle.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One column of a statement being built: its name and its value written as an SQL literal
// (a quoted text, a bare number or Null).
struct CampoValor
{
    QString Campo;
    QString Valor;
};

namespace ModGlobal {

// The program-wide field/value list.
extern QList<CampoValor> gCamposValores;

// Adds a pair to gCamposValores (Reiniciar: the list starts anew). Every apostrophe is removed
// from Valor, also in the caller's variable; "NULL" in any case gives the bare Null; otherwise
// the literal is DB_Dll::SQLValue of gDB for the code Tipo. ErrorVB 9 when Reiniciar is False
// and the list has no entries.
void AgregarCampoValor(const QString &Campo, QString &Valor, const QString &Tipo, bool Reiniciar);

// Appends "INSERT INTO <Tabla> (<campos>) VALUES (<valores>)" or "UPDATE <Tabla> SET ..." and an
// empty entry to Sentencias. A Where without the word WHERE gets " WHERE " in front, also in the
// caller's variable. Without Conservar, Pares becomes one empty entry. ErrorVB 9 on an empty
// Pares or Sentencias.
void ArmarInsertUpdate(QList<CampoValor> &Pares, QStringList &Sentencias, const QString &Tabla,
    bool EsUpdate, QString &Where, bool Conservar);

// Appends "(<campos>) VALUES (<valores>)" to Texto; Borrar empties Pares. ErrorVB 9 on an empty
// Pares.
void ArmarValoresInsert(QString &Texto, QList<CampoValor> &Pares, bool Borrar);

// The statement adapted to the main connection's engine: on Oracle "LEN" becomes "LENGTH" and
// a TOP clause a ROWNUM condition at the end.
QString AdaptarSQLMotor(const QString &SQL);

} // namespace ModGlobal
