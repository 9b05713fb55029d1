// What the voucher e-mail dispatch reads: the e-mail rule of a voucher type (v_ma_email), the
// addresses of an account's contacts, and the voucher data hook called before receipts,
// payments and withholdings are printed.
#pragma once

#include "platform/runtime/variant.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mensajeria {

// The columns of v_ma_email the dispatch uses.
struct ReglaEmail
{
    bool sinConfirmacion = false; // Null counts as False
    rt::Variant De, Para, Asunto, mensaje;
};

// The LIKE pattern (escape character "\\") of a text that contains TC anywhere: TC's own
// wildcards ("%", "_", "[") and escape character match themselves.
QString PatronContiene(const QString &TC);

// The first active rule (baja = 0) whose codigoactivador contains TC (so "CB" also takes a
// "CBCT" rule, and "FC" a "FC-NC-ND" one), read through gDB's AbrirRecordset with TC as a text
// literal; letter case as the database compares. None when there is no such rule, or when the
// operator skipped the error of the read.
std::optional<ReglaEmail> LeerReglaEmail(const QString &TC);

} // namespace mensajeria

namespace ModGlobal {

// The addresses of the account's contacts for the voucher type, joined with ";" and without a
// final ";"; MA_CUENTASADIC.mail of the account when no contact gives one. Errors reach the
// caller.
QString ObtieneMailsContactos(const QString &TC, const QString &Cuenta);

} // namespace ModGlobal

namespace Module1 {

// Voucher data of receipts, payments and withholding certificates before they are printed
// (type, point of sale, number, letter, account, formula list, copies and items per page).
// Nothing is written yet.
void CargarDatosComprobante(QString &TC, QString &Sucursal, QString &Numero, QString &Letra,
    QString &Cuenta, QStringList &Formulas, int &CopiasPorPagina, int &ItemsPorPagina);

} // namespace Module1
