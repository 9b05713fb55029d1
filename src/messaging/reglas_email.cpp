/*
 * Reads what the voucher e-mail dispatch needs from the database: the active rule whose activator
 * contains a voucher type, and the addresses of an account's contacts. Each reader opens a
 * recordset through gDB, reads it and closes it, with SQL built from quoted literals.
 * CargarDatosComprobante has an empty body, so its reference arguments come back unchanged.
 */
#include "messaging/reglas_email.h"

#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/recordset.h"

namespace {

// The text is copied before its quotes are doubled, so the caller's string is untouched: O'Neil
// gives 'O''Neil'.
QString literal(const QString &texto)
{
    return QLatin1Char('\'') + QString(texto).replace(QLatin1Char('\''), QStringLiteral("''"))
        + QLatin1Char('\'');
}

// A Boolean column: Null and Empty count as False.
bool verdadero(const rt::Variant &v)
{
    // Null and Empty are tested first, so toBool is only asked about a real value.
    return !v.isNull() && !v.isEmpty() && v.toBool();
}

} // namespace

namespace mensajeria {

QString PatronContiene(const QString &TC)
{
    // Example: TC "C_B" gives "%C\_B%". The escaped underscore matches only an underscore, and the
    // two outer percent signs let it sit anywhere in the text.
    QString patron(QLatin1Char('%'));
    for (const QChar c : TC) {
        if (c == u'%' || c == u'_' || c == u'[' || c == u'\\')
            patron += u'\\';
        patron += c;
    }
    return patron + QLatin1Char('%');
}

std::optional<ReglaEmail> LeerReglaEmail(const QString &TC)
{
    // The code goes in as a text literal of the access class, its wildcards escaped: the
    // rule's text contains it as written.
    QString sql = QStringLiteral("SELECT * FROM v_ma_email WHERE codigoactivador LIKE ")
        + gDB().SQLValue(rt::Variant(PatronContiene(TC))).text()
        + QStringLiteral(" ESCAPE '\\' AND baja = 0");
    RecordsetPtr rs;
    gDB().AbrirRecordset(sql, rs);
    std::optional<ReglaEmail> regla;
    // State is tested before Eof, so a recordset that did not open yields no rule and no field is
    // read.
    if (rs->State() == ado::adStateOpen && !rs->Eof()) {
        const auto campo = [&](const char *nombre) { return rs->Fields()->Item(nombre)->Value(); };
        regla = ReglaEmail { verdadero(campo("SinConfirmacion")), campo("De"), campo("Para"),
            campo("Asunto"), campo("mensaje") };
    }
    gDB().CierraRecordset(rs);
    return regla;
}

} // namespace mensajeria

namespace ModGlobal {

QString ObtieneMailsContactos(const QString &TC, const QString &Cuenta)
{
    QString sql = QStringLiteral("SELECT * FROM MA_CONTACTOS WHERE mailPGCB = 1 AND CuentaRel = ")
        + literal(Cuenta) + QStringLiteral(" AND email <> ''");
    RecordsetPtr rs;
    gDB().AbrirRecordset(sql, rs);
    // The type is matched ignoring letter case, so "pg" selects the MAILPGCB flag just as "PG"
    // does.
    static const QStringList pagosYCobros { QStringLiteral("PG"), QStringLiteral("OPG"),
        QStringLiteral("PGFP"), QStringLiteral("CB"), QStringLiteral("CBFP"),
        QStringLiteral("CBCT") };
    QString lista;
    while (!rs->Eof()) {
        const auto campo = [&](const char *nombre) { return rs->Fields()->Item(nombre)->Value(); };
        const QString direccion = gFunciones().ValorATexto(campo("EMail"));
        bool toma;
        // Payment and collection types use the contact's MAILPGCB flag, "OT" uses MAILOT and "OC"
        // uses MAILOC. Any other type takes the contact whenever its address is not empty.
        if (pagosYCobros.contains(TC, Qt::CaseInsensitive))
            toma = verdadero(campo("MAILPGCB"));
        else if (TC.compare(QLatin1String("OT"), Qt::CaseInsensitive) == 0)
            toma = verdadero(campo("MAILOT"));
        else if (TC.compare(QLatin1String("OC"), Qt::CaseInsensitive) == 0)
            toma = verdadero(campo("MAILOC"));
        else
            toma = !direccion.isEmpty();
        if (toma)
            lista += direccion + QLatin1Char(';');
        rs->MoveNext();
    }
    gDB().CierraRecordset(rs);
    // The account's own address from MA_CUENTASADIC is used only when no contact added one.
    if (lista.trimmed().isEmpty())
        lista = gDB()
                    .DatosTabla(QStringLiteral("MA_CUENTASADIC"), Cuenta, QStringLiteral("mail"))
                    .text();
    const QString recortada = lista.trimmed();
    // Example: "a@x;b@y;" returns "a@x;b@y". A list without a final ";" is returned as it was
    // built, not trimmed.
    if (!recortada.isEmpty() && recortada.endsWith(QLatin1Char(';')))
        return recortada.chopped(1);
    return lista;
}

} // namespace ModGlobal

namespace Module1 {

void CargarDatosComprobante(
    QString &, QString &, QString &, QString &, QString &, QStringList &, int &, int &)
{
}

} // namespace Module1
