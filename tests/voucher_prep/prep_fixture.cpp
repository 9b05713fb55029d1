/*
 * Gives the voucher preparation tests a fixed workstation, a way to run the preparation for one
 * voucher, and readers of what it wrote. SetUp first runs DemoTest's own set-up, then makes
 * "PC-CAJA1" and "ana" the workstation. preparar cuts a 13-character voucher key into the
 * arguments of GeneraAuxiliarComprobantes. filas, cuenta and idComprobante then query the demo
 * database. filas turns the AUX_MV_CPTE rows of one workstation into texts that whole lists can be
 * compared against, so a test calls preparar before reading.
 */
#include "tests/voucher_prep/prep_fixture.h"

#include "tests/support/test_support.h"
#include "voucher_prep/genera_auxiliar.h"

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace preptest {

void PrepTest::SetUp()
{
    DemoTest::SetUp();
    // This pair gives the workstation key "PC-CAJA1|ana" that the tests pass to filas; a test that
    // changes it must change that text too.
    estacion(QStringLiteral("PC-CAJA1"), QStringLiteral("ana"));
}

void PrepTest::estacion(const QString &machine, const QString &user)
{
    testsupport::shell().machine = machine;
    testsupport::shell().user = user;
}

bool PrepTest::preparar(const QString &tc, const QString &id, const QString &idTarea, bool agregar)
{
    QString codigo = tc;
    // tc is copied because the call takes its type code as a non-const reference. For
    // "000900000001X" the parts are "0009", "00000001" and "X"; a shorter key leaves the later
    // parts empty.
    return ModGlobal::GeneraAuxiliarComprobantes(codigo, id.mid(0, 4), id.mid(4, 8), id.mid(12, 1),
        QStringLiteral("0"), 3, {}, {}, {}, {}, {}, {}, idTarea, rt::Variant(agregar));
}

QStringList PrepTest::filas(
    const QString &usuario, const QString &columnas, const QString &condicion)
{
    // Only the user text has its single quotes doubled; the column list and the condition go into
    // the SQL as given.
    QString sql
        = QStringLiteral("SELECT %1 FROM AUX_MV_CPTE WHERE Usuario = '%2'")
              .arg(columnas, QString(usuario).replace(QLatin1Char('\''), QStringLiteral("''")));
    if (!condicion.isEmpty())
        sql += QStringLiteral(" AND ") + condicion;
    // Ordering by ID keeps the row list stable, so tests can compare whole lists and index rows by
    // position.
    sql += QStringLiteral(" ORDER BY ID");
    const auto rs = demo().checker()->Execute(sql);
    QStringList salida;
    while (!rs->Eof()) {
        QStringList fila;
        for (long i = 0; i < rs->Fields()->Count(); ++i) {
            const rt::Variant v = rs->Fields()->Item(i)->Value();
            fila.append(rs->Fields()->Item(i)->Name() + QLatin1Char('=')
                + (v.isNull() ? QStringLiteral("~") : v.toString()));
        }
        salida.append(fila.join(QLatin1Char('|')));
        rs->MoveNext();
    }
    return salida;
}

int PrepTest::cuenta(const QString &sql)
{
    // The scalar goes through text to int, so a result that is no number reads as 0.
    return demo().scalar(sql).toString().toInt();
}

int PrepTest::idComprobante(const QString &tc, const QString &id, int complemento)
{
    // tc and id go into the SQL unescaped, so they must not hold quotes.
    return demo()
        .scalar(QStringLiteral("SELECT ID FROM V_MV_CPTE WHERE TC = '%1' AND IdComprobante = '%2' "
                               "AND IdComplemento = %3")
                    .arg(tc, id)
                    .arg(complemento))
        .toString()
        .toInt();
}

} // namespace preptest
