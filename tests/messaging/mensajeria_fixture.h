// Fixture of the messaging tests: the demo installation with gDB open, the logged user, the
// report and lookup routines of the sender form replaced by test doubles, and helpers for the
// configuration, the installation settings and the sending log.
#pragma once

#include "messaging/enlaces.h"
#include "tests/db/db_fixture.h"

#include <QString>
#include <QStringList>

namespace mensajeriatest {

class MensajeriaTest : public testdb::DemoTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a configuration key of the main database.
    void cfg(const QString &clave, const QString &valor);
    // Sets a key of the demo's Instalacion.ini (the section is added when missing).
    void instalacion(const QString &seccion, const QString &clave, const QString &valor);
    // Sets columns of the logged user's row of TA_USUARIOS ("col = value" pairs, values quoted
    // as given).
    void usuario(const QString &asignaciones);
    // Rows of the sending log, oldest first, each as column -> value.
    QList<QMap<QString, QString>> registro();

    // What the test doubles of the sender form's routines were given or return.
    QStringList exportados; // "<report>|<destination>|<format>"
    QStringList valoresConsulta; // what the recipient lookup returns
    QString carpeta; // temporary folder of the test (ends in "/")

private:
    mensajeria::Enlaces m_enlacesPrevios;
};

} // namespace mensajeriatest
