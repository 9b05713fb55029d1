/*
 * Builds SQL text from field/value lists. AgregarCampoValor fills gCamposValores with CampoValor
 * literals, ArmarInsertUpdate and ArmarValoresInsert turn a list passed as Pares into statement
 * text, and AdaptarSQLMotor rewrites text for an Oracle main connection. The builders share
 * gCamposValores only when a caller passes it as Pares. Each entry point that needs an existing
 * list raises ErrorVB SubscriptOutOfRange on an empty one.
 */
#include "db/sql_builders.h"

#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"

namespace ModGlobal {

QList<CampoValor> gCamposValores;

namespace {

constexpr auto CI = Qt::CaseInsensitive;

// Raises ErrorVB SubscriptOutOfRange when a list has no entries, the check each builder makes
// before it uses a list.
void exigirEntradas(qsizetype n)
{
    if (n == 0)
        throw ErrorVB(rt::err::SubscriptOutOfRange);
}

QString listaCampos(const QList<CampoValor> &pares)
{
    QStringList campos;
    for (const CampoValor &p : pares)
        campos << p.Campo;
    return campos.join(QLatin1Char(','));
}

QString listaValores(const QList<CampoValor> &pares)
{
    QStringList valores;
    for (const CampoValor &p : pares)
        valores << p.Valor;
    return valores.join(QLatin1Char(','));
}

} // namespace

void AgregarCampoValor(const QString &Campo, QString &Valor, const QString &Tipo, bool Reiniciar)
{
    if (Reiniciar) {
        // Restarting leaves exactly one blank entry, which the steps below fill, so the first pair
        // sits at index 0.
        gCamposValores = { CampoValor {} };
    } else {
        exigirEntradas(gCamposValores.size());
        gCamposValores.append(CampoValor {});
    }
    // Apostrophes are removed before the NULL test, so "'null'" also gives Null.
    Valor.remove(QLatin1Char('\''));
    CampoValor &ultimo = gCamposValores.last();
    ultimo.Campo = Campo;
    if (Valor.compare(QLatin1String("NULL"), CI) == 0) {
        ultimo.Valor = QStringLiteral("Null");
        return;
    }
    ultimo.Valor = gDB().SQLValue(rt::Variant(Valor), Tipo).toString();
}

void ArmarInsertUpdate(QList<CampoValor> &Pares, QStringList &Sentencias, const QString &Tabla,
    bool EsUpdate, QString &Where, bool Conservar)
{
    exigirEntradas(Pares.size());
    exigirEntradas(Sentencias.size());
    QString sentencia;
    if (!EsUpdate) {
        sentencia = QStringLiteral("INSERT INTO ") + Tabla + QStringLiteral(" ")
            + QStringLiteral("(") + listaCampos(Pares) + QStringLiteral(")")
            + QStringLiteral(" VALUES (") + listaValores(Pares) + QStringLiteral(")");
    } else {
        QStringList asignaciones;
        for (const CampoValor &p : Pares)
            asignaciones << p.Campo + QStringLiteral(" = ") + p.Valor;
        // Example: Where "ID=3" becomes " WHERE ID=3", giving "UPDATE T SET A = 'x'  WHERE ID=3".
        if (!Where.contains(QLatin1String("WHERE"), CI))
            Where = QStringLiteral(" WHERE ") + Where;
        sentencia = QStringLiteral("UPDATE ") + Tabla + QStringLiteral(" SET ")
            + asignaciones.join(QLatin1Char(',')) + QStringLiteral(" ") + Where;
    }
    Sentencias.append(sentencia);
    Sentencias.append(QString());
    if (!Conservar)
        Pares = { CampoValor {} };
}

void ArmarValoresInsert(QString &Texto, QList<CampoValor> &Pares, bool Borrar)
{
    exigirEntradas(Pares.size());
    Texto += QStringLiteral("(") + listaCampos(Pares) + QStringLiteral(")")
        + QStringLiteral(" VALUES (") + listaValores(Pares) + QStringLiteral(")");
    if (Borrar)
        Pares.clear();
}

QString AdaptarSQLMotor(const QString &SQL)
{
    if (!gDB().gConnString.contains(QLatin1String("oracle"), CI))
        return SQL;
    // A single word is taken as a function name, and only LEN is renamed.
    if (gFunciones().ContarPalabras(SQL) <= 1)
        return SQL.compare(QLatin1String("LEN"), CI) == 0 ? QStringLiteral("LENGTH") : SQL;
    if (!SQL.contains(QLatin1String("top "), CI))
        return SQL;
    // Example: "SELECT TOP 5 * FROM T" gives head "SELECT ", count " 5 " and tail " FROM T", so
    // the result is "SELECT  *  FROM T WHERE ROWNUM <=  5 ".
    const qsizetype p = SQL.indexOf(QLatin1String("top"), 0, CI);
    const QString head = SQL.left(p);
    const QString rest = SQL.mid(p + 3);
    const qsizetype star = rest.indexOf(QLatin1Char('*'));
    if (star < 0) // the count would have a negative length
        throw ErrorVB(rt::err::InvalidCall);
    const QString count = rest.left(star);
    const QString tail = rest.mid(star + 1);
    return head + QStringLiteral(" * ") + tail + QStringLiteral(" WHERE ROWNUM <= ") + count;
}

} // namespace ModGlobal
