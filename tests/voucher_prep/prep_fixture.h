// Fixture of the voucher print preparation tests: the demo database open on gDB, a workstation
// of the test's own (machine and user names), and readers of the rows the preparation wrote.
#pragma once

#include "tests/db/db_fixture.h"

#include <QString>
#include <QStringList>

namespace preptest {

class PrepTest : public testdb::DemoTest
{
protected:
    void SetUp() override;

    // Makes machine "|" user the workstation key.
    static void estacion(const QString &machine, const QString &user);
    // One voucher as the e-mail dispatch asks for it: its key cut into point of sale, number
    // and letter, IdComplemento "0", height 3, nothing else, Agregar False.
    static bool preparar(
        const QString &tc, const QString &id, const QString &idTarea = {}, bool agregar = false);

    // The rows of a workstation in ID order, each as "col=value" texts joined by "|" (Null:
    // "~"), of the columns named (comma-separated), optionally narrowed by a condition.
    QStringList filas(
        const QString &usuario, const QString &columnas, const QString &condicion = {});
    int cuenta(const QString &sql);
    // ID of a voucher of V_MV_CPTE.
    int idComprobante(const QString &tc, const QString &id, int complemento = 0);
};

} // namespace preptest
