// Confidential synonym views: users who are not administrators read seven tables through
// their "SS_" views. The marker "@Admin_" in front of a table name keeps it on the base table
// and never reaches the database.
#include "db/db_dll.h"
#include "db/db_dll_internal.h"

#include "core/config.h"
#include "core/instalacion.h"
#include "platform/ado/dialect/sql_scanner.h"
#include "platform/runtime/environment.h"

#include <vector>

namespace {

struct Sinonimo
{
    const char *tabla;
    const char *vista;
    const QString *exentos; // list of programs that keep the base table, or nullptr
    bool llave; // also rewritten as a field of a selection formula ("{TABLA.")
};

const Sinonimo sinonimos[] = {
    { "MA_CUENTAS", "SS_MA_CUENTAS", nullptr, true },
    { "V_TA_DEPOSITO", "SS_V_TA_DEPOSITO", &Instalacion::ExentosDeposito, false },
    { "MV_ASIENTOS", "SS_MV_ASIENTOS", nullptr, false },
    { "V_TA_FAMILIAS", "SS_V_TA_FAMILIAS", &Instalacion::ExentosFamilias, false },
    { "V_TA_CAJAS", "SS_V_TA_CAJAS", nullptr, false },
    { "AC_CUENTASDIARIO", "SS_AC_CUENTASDIARIO", nullptr, false },
    { "AC_CUENTASDIARIO_CCOSTO", "SS_AC_CUENTAS_DIARIO_CCOSTO", nullptr, false },
};

bool esCaracterDeNombre(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@')
        || c == QLatin1Char('#') || c == QLatin1Char('$');
}

// Replaces, in a piece of code, every occurrence of the table name that stands as a whole
// name: the character in front of it is not part of a name (so "@Admin_TABLA" and "SS_TABLA"
// stay), and the character after it, if any, is not part of a name. A brace in front counts
// only when `llave` is set.
QString reemplazarTabla(const QString &sql, const QString &tabla, const QString &vista, bool llave)
{
    QString out;
    qsizetype desde = 0;
    for (;;) {
        const qsizetype p = sql.indexOf(tabla, desde, Qt::CaseInsensitive);
        if (p < 0)
            break;
        const qsizetype fin = p + tabla.size();
        bool entero = true;
        if (p > 0) {
            const QChar antes = sql.at(p - 1);
            if (esCaracterDeNombre(antes) || (antes == QLatin1Char('{') && !llave))
                entero = false;
        }
        if (fin < sql.size() && esCaracterDeNombre(sql.at(fin)))
            entero = false;
        out += QStringView(sql).mid(desde, p - desde);
        out += entero ? vista : QStringView(sql).mid(p, tabla.size()).toString();
        desde = fin;
    }
    if (desde == 0)
        return sql;
    out += QStringView(sql).mid(desde);
    return out;
}

} // namespace

namespace {

// The statement with each piece of code and quoted name passed through `cambio`; text
// literals and comments hold what a user wrote and stay as they are.
template<class Cambio> QString enCodigo(const QString &SQL, Cambio cambio)
{
    using ado::dialect::SqlSpan;
    QString sql;
    sql.reserve(SQL.size() + 16);
    for (const SqlSpan &span : ado::dialect::scanSql(SQL)) {
        QString pieza = SQL.mid(span.begin, span.length);
        if (span.kind == SqlSpan::Kind::Code || span.kind == SqlSpan::Kind::QuotedName)
            cambio(pieza);
        sql += pieza;
    }
    return sql;
}

void quitarMarcador(QString &pieza)
{
    pieza.replace(QLatin1String("@Admin_"), QString(), Qt::CaseInsensitive);
}

} // namespace

QString dbdll::quitarMarcadores(const QString &sql)
{
    return enCodigo(sql, quitarMarcador);
}

QString DB_Dll::SS_TSinonimos(const QString &SQL)
{
    const bool confidencial = !gEsAdmin
        && (!SQL.contains(QLatin1String("MV_ASIENTOS"), Qt::CaseInsensitive)
            || ModGlobal::gConfidencialidad);
    std::vector<const Sinonimo *> activos;
    if (confidencial) {
        const QString programa = rt::exeName();
        for (const Sinonimo &s : sinonimos)
            if (!s.exentos || !Instalacion::enLista(*s.exentos, programa))
                activos.push_back(&s);
    }
    return enCodigo(SQL, [&](QString &pieza) {
        for (const Sinonimo *s : activos)
            pieza = reemplazarTabla(
                pieza, QLatin1String(s->tabla), QLatin1String(s->vista), s->llave);
        quitarMarcador(pieza);
    });
}
