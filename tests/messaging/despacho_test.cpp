// The voucher e-mail dispatch: rules, contacts, the dispatch folder, the attachment formats and
// the whole dispatch against the local SMTP server, with the print calls recorded.
#include "mensajeria_fixture.h"
#include "smtp_fixture.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/routines.h"
#include "db/db_dll.h"
#include "messaging/carpeta_envio.h"
#include "messaging/frm_enviar.h"
#include "messaging/frm_msgbox.h"
#include "messaging/reglas_email.h"
#include "messaging/verifica_email.h"
#include "outside/motorrep/reporte_grabador.h"
#include "platform/ado/ado.h"
#include "sample/demo_builder.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <sys/stat.h>

using testsupport::S;

namespace mensajeriatest {
namespace {

// Title of the database error box for a lost connection of gDB.
QString tituloConexionPerdida()
{
    // Produces, on a separate connection, the error that a lost connection raises, so the expected
    // box title comes from the data layer instead of being written out.
    auto c = ado::Connection::create();
    c->Open(testdb::DemoInstallation::connectionText());
    c->dropConnectionForTesting();
    // The error source is what the failing Open reports; the fixed suffix completes the title
    // shown for a failed AbrirRecordset.
    return testdb::errorSourceOf([&] {
        ado::Recordset::create()->Open(QStringLiteral("SELECT 1"), c);
    }) + QStringLiteral(" - AbrirRecordset Aviso al operador!!! - 5 ");
}

TEST(ReglaEmail, PatronDeContencionEscapaLosComodines)
{
    // A plain code is wrapped in % for a contains match.
    EXPECT_EQ(mensajeria::PatronContiene(QStringLiteral("CB")), QStringLiteral("%CB%"));
    // Each of _, %, [ and the backslash gets a backslash in front so it matches literally. The
    // apostrophe is left as it is.
    EXPECT_EQ(
        mensajeria::PatronContiene(QStringLiteral("A_%[\\'")), QStringLiteral("%A\\_\\%\\[\\\\'%"));
}

TEST(FormatoAdjunto, TablaDeFormatos)
{
    // One row of the format table: the configured text, the extension it gives, the engine file
    // type, and whether a PDF is made.
    struct Caso
    {
        const char *texto;
        const char *extension;
        int tipo;
        bool pdf;
    };
    // A blank setting falls back to PDF. Surrounding spaces are trimmed and the letter case is
    // kept in the extension. An unknown text such as DOC gets type 0.
    for (const Caso &c :
        std::initializer_list<Caso> { { "", "PDF", 7, true }, { " pdf ", "pdf", 7, true },
            { "HTML", "HTML", 22, false }, { "htm", "htm", 22, false }, { "RTF", "RTF", 15, false },
            { "Xls", "Xls", 25, false }, { "RPT", "RPT", 7, false }, { "DOC", "DOC", 0, false } }) {
        const auto f = mensajeria::formatoAdjunto(QString::fromUtf8(c.texto));
        EXPECT_EQ(f.texto, QString::fromUtf8(c.extension)) << c.texto;
        EXPECT_EQ(f.tipoArchivo, c.tipo) << c.texto;
        EXPECT_EQ(f.pdf, c.pdf) << c.texto;
    }
}

TEST(CarpetaEnvio, NombreDeCuentaLlano)
{
    EXPECT_EQ(mensajeria::parteNombreArchivo(QStringLiteral("100001")), QStringLiteral("100001"));
    // Path separators and the parent reference become underscores: "../A/B\\C" gives "__A_B_C", a
    // name with no separators.
    EXPECT_EQ(
        mensajeria::parteNombreArchivo(QStringLiteral("../A/B\\C")), QStringLiteral("__A_B_C"));
    // File names keep the apostrophe; only the formula text doubles it.
    EXPECT_EQ(mensajeria::parteNombreArchivo(QStringLiteral("O'HARA")), QStringLiteral("O'HARA"));
    EXPECT_EQ(mensajeria::textoFormula(QStringLiteral("O'HARA")), QStringLiteral("O''HARA"));
}

class Despacho : public MensajeriaTest
{
protected:
    // What one call to the print hook received, plus the engine's output file and file type at
    // that moment.
    struct Llamada
    {
        QString tc, id, complemento, tcReporte, formula, formulario;
        QStringList orden, formulas;
        std::int16_t destino = 0;
        bool sinFiltroId = true, contable = true, unaCopia = false;
        QString archivo;
        int tipo = 0;
    };

    void SetUp() override
    {
        MensajeriaTest::SetUp();
        // The first twelve characters of a fresh UUID. They are used in the account "T" + marca
        // and in every address, so the SMTP server's messages can be filtered to this test.
        marca = QUuid::createUuid().toString(QUuid::Id128).left(12);
        cfg(QStringLiteral("eMail_OtroServer"), QStringLiteral("127.0.0.1"));
        cfg(QStringLiteral("email_puerto"), QString::number(smtptest::puerto("plano")));
        // The recording engine replaces the report engine. setReporte takes the owning pointer,
        // while motor keeps a plain pointer for reading its destinations.
        auto grabador = std::make_unique<MotorRep::ReporteGrabador>();
        motor = grabador.get();
        setReporte(std::move(grabador));
        // Each export writes "%PDF de " followed by the source path to its destination, so a
        // converted attachment exists and has known bytes.
        exportes = std::make_shared<MotorRep::ReporteArchivoGrabador::Registro>();
        exportes->alExportar = [](const QString &origen, const QString &destino, int) {
            testsupport::writeFile(destino, "%PDF de " + origen.toUtf8());
        };
        MotorRep::ReporteArchivoGrabador::instalar(exportes);
        // The current print hooks are copied so that TearDown can put them back.
        previos = mensajeria::impresionComprobantes();
        auto &imp = mensajeria::impresionComprobantes();
        imp.ImprimirComprobante = [this](const QString &TC, const QString &Id,
                                      const QString &Complemento, const QString &TCReporte,
                                      QStringList &Orden, QString &Formula, QStringList &Formulas,
                                      std::int16_t &Destino, bool &SinFiltroId, QString &,
                                      QString &Formulario, bool &Contable, bool &UnaCopia) {
            // The engine's state is read at call time, which is how the test sees the output file
            // and type the caller set before printing.
            const auto &estado = gReporte().estado();
            impresiones.append(
                { TC, Id, Complemento, TCReporte, Formula, Formulario, Orden, Formulas, Destino,
                    SinFiltroId, Contable, UnaCopia, estado.archivoSalida, estado.tipoArchivo });
            // Only a print to file writes output, so a screen print leaves no file.
            if (Destino == gReporte().DestinoArchivo())
                testsupport::writeFile(
                    estado.archivoSalida, "COMPROBANTE " + TC.toUtf8() + " " + Id.toUtf8());
            // After recording, the hook changes the in-out arguments. The next call then shows
            // which of them the caller reuses and which it resets.
            Formula += QStringLiteral(" AND {V_MV_CPTE.TC} = 'X'");
            Destino = 99;
            Contable = true;
        };
        imp.GeneraAuxiliarComprobantes
            = [this](QString &TC, QString &Suc, QString &Num, QString &Letra, QString &Comp,
                  std::int16_t &Alto, QString &SucH, QString &NumH, QString &LetraH, QString &CompH,
                  QString &Ids, QString &IdCptes, QString &Tarea, rt::Variant &Agregar) {
                  // Every argument is joined with '|', so one string records one preparation, for
                  // example "NC|0001|00012345|A|0|3||||||||False".
                  auxiliares.append(QStringList { TC, Suc, Num, Letra, Comp, QString::number(Alto),
                      SucH, NumH, LetraH, CompH, Ids, IdCptes, Tarea, Agregar.toString() }
                                        .join(QLatin1Char('|')));
                  // The test decides whether preparation succeeds.
                  return preparacionCorrecta;
              };
        // Only the rules that each test inserts exist.
        demo().execute(QStringLiteral("DELETE FROM MA_EMAIL"));
        // The additional address of the account "T" + marca, which is the recipient when the
        // account has no contacts.
        demo().execute(
            QStringLiteral("INSERT INTO MA_CUENTASADIC (Codigo, Mail) VALUES ('T%1', '%2')")
                .arg(marca, dir("adic")));
    }
    void TearDown() override
    {
        // The saved hooks go back first, since the recording ones capture this fixture.
        mensajeria::impresionComprobantes() = previos;
        setReporte(nullptr);
        MotorRep::setFabricaReporteArchivo(nullptr);
        MensajeriaTest::TearDown();
    }
    QString dir(const char *quien) const
    {
        return QLatin1String(quien) + QLatin1Char('.') + marca + QStringLiteral("@prueba.example");
    }
    // Inserts a rule under a unique event name. para is a raw SQL value, NULL by default, so a
    // caller passing an address must quote it.
    void regla(const QString &activador, const QString &sinConfirmacion, int baja = 0,
        const QString &para = QStringLiteral("NULL"))
    {
        // The subject ends in a space, so a dispatch gives "Su comprobante (NC ...)" with the
        // voucher appended.
        demo().execute(QStringLiteral("INSERT INTO MA_EMAIL (Evento, codigoactivador, baja, "
                                      "SinConfirmacion, De, Para, Asunto, mensaje) VALUES "
                                      "('R%1', '%2', %3, %4, 'avisos@ferreteria.example', %5, "
                                      "'Su comprobante ', 'Le enviamos su comprobante.')")
                           .arg(QUuid::createUuid().toString(QUuid::Id128).left(10), activador)
                           .arg(baja)
                           .arg(sinConfirmacion, para));
    }
    // Registers one success box, answered with Aceptar, for a dispatch that sends one message.
    void esperarCajaAceptada()
    {
        testsupport::dialogs().expectForm(QStringLiteral("FrmMsgBox"),
            [](QWidget *w) { static_cast<FrmMsgBox *>(w)->CmdAceptar->click(); });
    }
    // The three flags are raw SQL values such as 1, 0 or NULL.
    void contacto(const QString &cuenta, const QString &email, const QString &pgcb,
        const QString &ot, const QString &oc)
    {
        demo().execute(QStringLiteral("INSERT INTO MA_CONTACTOS (CuentaRel, Nombre_y_Apellido, "
                                      "email, mailPGCB, MAILOT, MAILOC) VALUES ('%1', 'X', '%2', "
                                      "%3, %4, %5)")
                           .arg(cuenta, email, pgcb, ot, oc));
    }
    // Flushes deferred deletions so that a closed form is really unloaded before isLoaded() is
    // checked.
    void terminar() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QString marca;
    MotorRep::ReporteGrabador *motor = nullptr;
    std::shared_ptr<MotorRep::ReporteArchivoGrabador::Registro> exportes;
    mensajeria::ImpresionComprobantes previos;
    QList<Llamada> impresiones;
    QStringList auxiliares;
    bool preparacionCorrecta = true;
};

// Rules as the suite's other programs write them: the voucher type is found inside the text.
TEST_F(Despacho, LaReglaSeEligePorContencion)
{
    struct Caso
    {
        const char *activador, *tc;
        bool toma;
    };
    // Each case gives a rule's code, the voucher type asked for, and whether the rule is found.
    // Letter case is ignored, so "nd" finds "FC-NC-ND". Escaped wildcards match only themselves,
    // so "F_C" misses "FXC" while "F%C" finds the literal "F%C".
    for (const Caso &c : std::initializer_list<Caso> { { "FCNCND", "NC", true },
             { "FC-NC-ND", "nd", true }, { "FC/NC", "NC", true }, { "CBCT", "CB", true },
             { "FC;NC;ND", "FC", true }, { "FCC", "FC", true }, { "@CJA", "@CJA", true },
             { "FC", "FCC", false }, { "FXC", "F_C", false }, { "F%C", "F%C", true },
             { "FAC", "F%C", false }, { "O'HARA", "O'H", true }, { "OXHARA", "O'H", false },
             { "X[AB]Y", "[AB]", true }, { "AB", "[AB]", false }, { "A\\B", "A\\B", true },
             { "AB", "A\\B", false }, { "FC", "%", false }, { "FC", "' OR 'A'='A", false },
             { "FC", "%' OR baja = 1 --", false }, { "X' OR 'A'='A", "' OR 'A'='A", true } }) {
        // Each case starts from an empty table plus one inactive rule with code "X", which must
        // never be chosen.
        demo().execute(QStringLiteral("DELETE FROM MA_EMAIL"));
        regla(QStringLiteral("X"), QStringLiteral("1"), 1);
        // The apostrophe is doubled only for the insert, so the stored code is the case's own
        // text.
        demo().execute(QStringLiteral("INSERT INTO MA_EMAIL (Evento, codigoactivador, baja, "
                                      "Asunto) VALUES ('E1', '%1', 0, 'elegida')")
                           .arg(QString::fromUtf8(c.activador)
                                    .replace(QLatin1Char('\''), QStringLiteral("''"))));
        const auto r = mensajeria::LeerReglaEmail(QString::fromUtf8(c.tc));
        EXPECT_EQ(r.has_value(), c.toma) << c.activador << " / " << c.tc;
        if (r) {
            // The chosen rule is recognised by its subject.
            EXPECT_EQ(r->Asunto.text(), QStringLiteral("elegida"));
        }
    }
    // A rule that is not active is never taken.
    demo().execute(QStringLiteral("UPDATE MA_EMAIL SET baja = 1"));
    // Even "O'H", which matched above, now finds nothing.
    EXPECT_FALSE(mensajeria::LeerReglaEmail(QStringLiteral("O'H")).has_value());
}

// The rule is read through the access class: a lost connection is reconnected and its error
// shown; Retry reads the rule, Ignore leaves the voucher without one.
TEST_F(Despacho, LaReglaSeLeeTrasReconectar)
{
    regla(QStringLiteral("FC"), QStringLiteral("1"));
    const QString titulo = tituloConexionPerdida();
    // The box is answered first with 4, after which the rule is read, then with 5, after which
    // none is returned.
    for (const int respuesta : { 4, 5 }) {
        SCOPED_TRACE(respuesta);
        // Drops the shared connection just before the read, so the read meets a lost connection.
        gDB().gCnn->dropConnectionForTesting();
        testsupport::dialogs().expectMsgBoxContaining(
            QStringLiteral("Ha ocurrido el Siguiente Error (-2147467259)"), titulo, respuesta);
        const auto r = mensajeria::LeerReglaEmail(QStringLiteral("FC"));
        // Either answer leaves the connection reopened.
        EXPECT_TRUE(gDB().gOpenFlag);
        EXPECT_EQ(r.has_value(), respuesta == 4);
        if (r) {
            EXPECT_TRUE(r->sinConfirmacion);
        }
    }
    // The error is also written to the installation's log file.
    EXPECT_TRUE(testsupport::readFile(demo().folder() + QStringLiteral("/VXERR.LOG"))
                    .contains("AbrirRecordset"));
}

// On an Oracle connection the statement also passes the Oracle rewriting, which leaves it
// whole: plain, apostrophe and lower-case codes find the rule, a hostile one finds nothing.
TEST_F(Despacho, LaReglaSeLeeEnUnaConexionOracle)
{
    // Registers a server alias whose name holds ORACLE and which points at the demo's SQLite data.
    instalacion(QStringLiteral("Servidores"), QStringLiteral("ORACLE_DEMO"),
        QStringLiteral("sqlite:") + QString::fromLatin1(sample::kDataFolder));
    DB_Dll &db = gDB();
    // Switches the connection string to that alias and reopens, so the open connection names an
    // Oracle server.
    db.gConnString.replace(QStringLiteral("Server=") + QString::fromLatin1(sample::kServer),
        QStringLiteral("Server=ORACLE_DEMO"));
    db.gCnn->Close();
    db.gCnn->Open(db.gConnString);
    // The name has to appear past the first character of the actual connection string, which shows
    // that the switch took effect.
    ASSERT_GT(db.gCnn->ConnectionString().indexOf(QLatin1String("ORACLE"), 1), 0);
    demo().execute(QStringLiteral("INSERT INTO MA_EMAIL (Evento, codigoactivador, baja, Asunto) "
                                  "VALUES ('E1', 'FC;O''HARA', 0, 'elegida')"));
    // A plain code, one with an apostrophe and one in lower case each find the rule.
    for (const char *tc : { "FC", "O'H", "o'hara" }) {
        const auto r = mensajeria::LeerReglaEmail(QString::fromUtf8(tc));
        ASSERT_TRUE(r.has_value()) << tc;
        EXPECT_EQ(r->Asunto.text(), QStringLiteral("elegida"));
    }
    EXPECT_FALSE(mensajeria::LeerReglaEmail(QStringLiteral("' OR 'A'='A")).has_value());
    // The TOP rewriting looks at code only: a limit hidden in the code's literal stays there and
    // neither the active nor the inactive rule is taken.
    regla(QStringLiteral("X"), QStringLiteral("1"), 1);
    // An inactive rule now exists as well, and a code holding TOP and comment marks still finds
    // neither rule.
    EXPECT_FALSE(mensajeria::LeerReglaEmail(QStringLiteral("top 1/**/OR/**/1=1 x")).has_value());
    // No error box was shown during any of these reads.
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());
}

// A voucher that cannot be prepared is neither printed nor mailed: with confirmation (or
// forced) the operator is told; unattended, the sending log gets a failed row.
TEST_F(Despacho, UnaPreparacionFallidaNoImprimeNiEnvia)
{
    // Whether the rule needs confirmation, whether sending is forced, and so whether the operator
    // gets a box.
    struct Caso
    {
        const char *sinConfirmacion;
        bool forzar;
        bool aviso;
    };
    const QString texto
        = S("No se pudo preparar el comprobante FC 000100000077A: no se imprimió ni se envió "
            "por correo");
    // Unattended, with confirmation, and forced on an unattended rule; only the first writes to
    // the log.
    for (const Caso &c : std::initializer_list<Caso> {
             { "1", false, false }, { "0", false, true }, { "1", true, true } }) {
        SCOPED_TRACE(std::string(c.sinConfirmacion) + (c.forzar ? " forzado" : ""));
        demo().execute(QStringLiteral("DELETE FROM MA_EMAIL"));
        // Earlier cases' log rows are removed so that each case counts only its own.
        demo().execute(QStringLiteral("DELETE FROM MA_EMAILMOV"));
        regla(QStringLiteral("FC"), QString::fromUtf8(c.sinConfirmacion));
        // The preparation hook reports failure, so no print may follow.
        preparacionCorrecta = false;
        impresiones.clear();
        if (c.aviso)
            testsupport::dialogs().expectMsgBox(texto, QStringLiteral("Aviso al operador"), ui::OK);
        QString cuenta = QStringLiteral("T") + marca;
        bool pantalla = false, forzar = c.forzar;
        FrmEnviar::VerificaeMail(
            cuenta, QStringLiteral("FC"), QStringLiteral("000100000077A"), pantalla, forzar);
        terminar();
        // Preparation is attempted exactly once per dispatch.
        EXPECT_EQ(auxiliares.size(), 1);
        auxiliares.clear();
        EXPECT_TRUE(impresiones.isEmpty());
        EXPECT_FALSE(FrmEnviar::isLoaded());
        EXPECT_TRUE(smtptest::recibidos(marca).isEmpty());
        const auto filas = registro();
        if (c.aviso) {
            EXPECT_TRUE(filas.isEmpty());
            continue;
        }
        ASSERT_EQ(filas.size(), 1);
        EXPECT_EQ(filas[0]["Status"], texto);
        EXPECT_EQ(filas[0]["TC"].trimmed(), QStringLiteral("FC"));
        EXPECT_EQ(filas[0]["IdComprobante"], QStringLiteral("000100000077A"));
        // The account has no contacts, so the row shows the additional address. The attachment
        // column is empty since nothing was printed.
        EXPECT_EQ(filas[0]["Para"], dir("adic"));
        EXPECT_EQ(filas[0]["De"], QStringLiteral("avisos@ferreteria.example"));
        EXPECT_EQ(filas[0]["adjunto"], QString());
    }
}

TEST_F(Despacho, ContactosPorTipoDeComprobante)
{
    // A fresh account, so only the contacts inserted below count.
    const QString c = QStringLiteral("K") + marca.left(8);
    // The arguments after the address are mailPGCB, MAILOT and MAILOC.
    contacto(c, QStringLiteral("a@x.example"), QStringLiteral("1"), QStringLiteral("1"),
        QStringLiteral("NULL"));
    contacto(c, QStringLiteral("b@x.example"), QStringLiteral("1"), QStringLiteral("0"),
        QStringLiteral("1"));
    contacto(c, QStringLiteral("c@x.example"), QStringLiteral("0"), QStringLiteral("1"),
        QStringLiteral("1"));
    contacto(c, QStringLiteral("d@x.example"), QStringLiteral("NULL"), QStringLiteral("1"),
        QStringLiteral("1"));
    // A contact without an address, which appears in no result.
    contacto(c, QString(), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"));
    struct Caso
    {
        const char *tc;
        const char *esperado;
    };
    // Traced through the cases: CB, "opg" and FC list every contact with mailPGCB at 1 (a and b).
    // OT and OC also need their own flag at 1, so c, whose mailPGCB is 0, is left out of both. The
    // addresses are joined by ';'.
    for (const Caso &k : std::initializer_list<Caso> { { "CB", "a@x.example;b@x.example" },
             { "opg", "a@x.example;b@x.example" }, { "OT", "a@x.example" }, { "OC", "b@x.example" },
             { "FC", "a@x.example;b@x.example" } })
        EXPECT_EQ(ModGlobal::ObtieneMailsContactos(QString::fromUtf8(k.tc), c),
            QString::fromUtf8(k.esperado))
            << k.tc;

    // No contact gives one: the account's additional address; then nothing.
    const QString conAdic = QStringLiteral("T") + marca;
    // e has mailPGCB at 1 but MAILOT NULL, so for OT the account has no contact.
    contacto(conAdic, QStringLiteral("e@x.example"), QStringLiteral("1"), QStringLiteral("NULL"),
        QStringLiteral("NULL"));
    // The fallback is the additional address from MA_CUENTASADIC.
    EXPECT_EQ(ModGlobal::ObtieneMailsContactos(QStringLiteral("OT"), conAdic), dir("adic"));
    // An account with neither gives an empty string.
    EXPECT_EQ(
        ModGlobal::ObtieneMailsContactos(QStringLiteral("OT"), QStringLiteral("NADIE")), QString());
    // An apostrophe in the account stays inside its literal.
    EXPECT_EQ(
        ModGlobal::ObtieneMailsContactos(QStringLiteral("FC"), QStringLiteral("O'X")), QString());
}

TEST_F(Despacho, DosCarpetasEnUnSegundoSonPrivadasYDistintas)
{
    // Two folders created one right after the other must still differ.
    const QString a = mensajeria::CrearCarpetaEnvio();
    const QString b = mensajeria::CrearCarpetaEnvio();
    EXPECT_NE(a, b);
    const QString base = ModGlobal::CarpetaTemporal() + QStringLiteral("E-MAILS/ENVIOS/");
    EXPECT_TRUE(a.startsWith(base)) << a.toStdString();
    // The folder's name contains a dot.
    EXPECT_TRUE(QFileInfo(a).fileName().contains(QLatin1Char('.')));
    EXPECT_FALSE(a.mid(base.size()).section(QLatin1Char('/'), 0, 0).contains(QLatin1Char('/')));
    // The base folder is checked along with the two dispatch folders.
    for (const QString &carpeta : { a, b, base.chopped(1) }) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(carpeta).constData(), &st), 0);
        // Only the owner may read, write or enter each folder.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << carpeta.toStdString();
    }
}

TEST_F(Despacho, SinConfirmacionImprimeYEnviaDeUnaVez)
{
    // The rule contains NC and needs no confirmation, so the dispatch runs straight through.
    regla(QStringLiteral("FC;NC"), QStringLiteral("1"));
    esperarCajaAceptada();
    QString cuenta = QStringLiteral("T") + marca;
    bool pantalla = false, forzar = false;
    FrmEnviar::VerificaeMail(
        cuenta, QStringLiteral("NC"), QStringLiteral("000100012345A"), pantalla, forzar);
    terminar();

    EXPECT_FALSE(FrmEnviar::isLoaded());
    // Two prints: first the message body as .htm, then the attachment as .RPT, which is then
    // exported to PDF.
    ASSERT_EQ(impresiones.size(), 2);
    const QString carpetaEnvio = QFileInfo(impresiones[0].archivo).path();
    EXPECT_EQ(
        impresiones[0].archivo, carpetaEnvio + QLatin1Char('/') + cuenta + QStringLiteral(".htm"));
    // Types as in the format table: 22 for HTML, 7 for RPT and PDF.
    EXPECT_EQ(impresiones[0].tipo, 22);
    EXPECT_EQ(
        impresiones[1].archivo, carpetaEnvio + QLatin1Char('/') + cuenta + QStringLiteral("1.RPT"));
    EXPECT_EQ(impresiones[1].tipo, 7);
    // Both calls get the same arguments. The hook's changes to Destino and Contable do not carry
    // over, so the caller sets them before each call.
    for (const Llamada &l : impresiones) {
        EXPECT_EQ(l.tc, QStringLiteral("NC"));
        EXPECT_EQ(l.tcReporte, QStringLiteral("NC"));
        EXPECT_EQ(l.complemento, QStringLiteral("0"));
        EXPECT_EQ(l.formulario, QStringLiteral("Todos"));
        EXPECT_EQ(l.orden, QStringList { QString() });
        EXPECT_EQ(l.formulas, QStringList { QString() });
        EXPECT_EQ(l.destino, motor->DestinoArchivo());
        EXPECT_FALSE(l.sinFiltroId);
        EXPECT_FALSE(l.contable);
        EXPECT_TRUE(l.unaCopia);
    }
    // The second call receives the formula as the first left it.
    EXPECT_EQ(impresiones[0].formula, QString());
    EXPECT_EQ(impresiones[1].formula, QStringLiteral(" AND {V_MV_CPTE.TC} = 'X'"));
    // Traced: "000100012345A" splits into "0001", "00012345" and "A", with 3 as Alto and the rest
    // empty.
    EXPECT_EQ(auxiliares, QStringList { QStringLiteral("NC|0001|00012345|A|0|3||||||||False") });
    EXPECT_FALSE(QFile::exists(impresiones[0].archivo)); // the body file is removed
    const QString pdf = carpetaEnvio + QLatin1Char('/') + cuenta + QStringLiteral("1.PDF");
    // The PDF was written by the export hook from the .RPT.
    EXPECT_TRUE(QFile::exists(pdf));

    const auto llegados = smtptest::recibidos(marca);
    ASSERT_EQ(llegados.size(), 1);
    // The account has no contacts, so the message goes to the additional address.
    EXPECT_EQ(llegados[0].para, QStringList { dir("adic") });
    const auto cab = smtptest::encabezadosDe(llegados[0].crudo);
    EXPECT_EQ(cab.encabezado("from"), "avisos@ferreteria.example");
    EXPECT_EQ(smtptest::decodificar(cab.encabezado("subject")),
        QStringLiteral("Su comprobante (NC 000100012345A)"));
    const auto partes = smtptest::partes(llegados[0].crudo);
    ASSERT_FALSE(partes.isEmpty());
    // The attachment carries the exported PDF byte for byte.
    EXPECT_EQ(partes.last().cuerpo, testsupport::readFile(pdf));
    const auto filas = registro();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0]["TC"].trimmed(), QStringLiteral("NC"));
    EXPECT_EQ(filas[0]["IdComprobante"], QStringLiteral("000100012345A"));
    EXPECT_EQ(filas[0]["Cuenta"], cuenta);
}

// A rule's sender with a display name goes out as written and the log says "OK".
TEST_F(Despacho, RemitenteConNombreEnLaRegla)
{
    regla(QStringLiteral("FC"), QStringLiteral("1"));
    // The display name has an accented letter, so the header has to be encoded.
    demo().execute(S("UPDATE MA_EMAIL SET De = 'Avisos Ferretería <avisos@ferreteria.example>'"));
    esperarCajaAceptada();
    QString cuenta = QStringLiteral("T") + marca;
    bool pantalla = false, forzar = false;
    FrmEnviar::VerificaeMail(
        cuenta, QStringLiteral("FC"), QStringLiteral("000100000008A"), pantalla, forzar);
    terminar();
    const auto llegados = smtptest::recibidos(marca);
    ASSERT_EQ(llegados.size(), 1);
    // The SMTP envelope sender is the bare address, while the From header keeps the display name
    // as the rule wrote it.
    EXPECT_EQ(llegados[0].de, QStringLiteral("avisos@ferreteria.example"));
    EXPECT_EQ(smtptest::leerComoLector(llegados[0].crudo).value(QLatin1String("From")).toString(),
        S("Avisos Ferretería <avisos@ferreteria.example>"));
    const auto filas = registro();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0]["Status"], QStringLiteral("OK"));
}

TEST_F(Despacho, SinReglaActivaNadaSeImprime)
{
    // XQ is inactive and X-Q does not contain "XQ", so no rule applies.
    regla(QStringLiteral("XQ"), QStringLiteral("1"), 1);
    regla(QStringLiteral("X-Q"), QStringLiteral("1"));
    // Loads the form first; the call must unload it even when it finds no rule.
    FrmEnviar::instance();
    QString cuenta = QStringLiteral("T") + marca;
    bool pantalla = false, forzar = false;
    FrmEnviar::VerificaeMail(
        cuenta, QStringLiteral("XQ"), QStringLiteral("000100000001A"), pantalla, forzar);
    terminar();
    EXPECT_TRUE(impresiones.isEmpty());
    EXPECT_FALSE(FrmEnviar::isLoaded());
    EXPECT_TRUE(smtptest::recibidos(marca).isEmpty());
}

TEST_F(Despacho, PorPantallaMuestraUnaVezSinEnviar)
{
    regla(QStringLiteral("FC"), QStringLiteral("1"));
    QString cuenta;
    // To the screen: one print, no export and no mail.
    bool pantalla = true, forzar = false;
    FrmEnviar::VerificaeMail(
        cuenta, QStringLiteral("FC"), QStringLiteral("000100000007B"), pantalla, forzar);
    EXPECT_EQ(cuenta, QStringLiteral("000100000007B")); // a blank account takes the id
    ASSERT_EQ(impresiones.size(), 1);
    // The only print goes to the recording engine's screen destination.
    EXPECT_EQ(impresiones[0].destino, motor->DestinoPantalla());
    EXPECT_TRUE(exportes->llamadas.isEmpty());
    EXPECT_FALSE(FrmEnviar::isLoaded());
    EXPECT_TRUE(smtptest::recibidos(marca).isEmpty());
}

TEST_F(Despacho, ConConfirmacionEsperaLaTeclaDelUsuario)
{
    struct Caso
    {
        const char *sinConfirmacion;
        Qt::Key tecla;
        int mensajes;
    };
    // SinConfirmacion 0 and NULL both require the form. F2 sends one message; Escape sends none.
    for (const Caso &c :
        std::initializer_list<Caso> { { "0", Qt::Key_F2, 1 }, { "NULL", Qt::Key_Escape, 0 } }) {
        demo().execute(QStringLiteral("DELETE FROM MA_EMAIL"));
        regla(QStringLiteral("RM"), QString::fromUtf8(c.sinConfirmacion));
        const int antes = int(smtptest::recibidos(marca).size());
        QString para, asunto;
        bool visible = false;
        // Fires 100 ms into the dispatch, while the form waits for a key.
        QTimer::singleShot(100, [&] {
            FrmEnviar &f = FrmEnviar::instance();
            visible = f.isVisible();
            para = f.campo(QStringLiteral("Para"));
            asunto = f.campo(QStringLiteral("Asunto"));
            // The success box is expected only when F2 will send.
            if (c.tecla == Qt::Key_F2)
                esperarCajaAceptada();
            QTest::keyClick(&f, c.tecla);
        });
        QString cuenta = QStringLiteral("T") + marca;
        bool pantalla = false, forzar = false;
        FrmEnviar::VerificaeMail(
            cuenta, QStringLiteral("RM"), QStringLiteral("000200000009R"), pantalla, forzar);
        terminar();
        EXPECT_TRUE(visible);
        // pSalir is set after the form closes, by either key.
        EXPECT_TRUE(FrmEnviar::pSalir);
        EXPECT_FALSE(FrmEnviar::isLoaded());
        EXPECT_EQ(para, dir("adic"));
        EXPECT_EQ(asunto, QStringLiteral("Su comprobante (RM 000200000009R)"));
        // Counted from before the case, since marca stays the same across cases.
        EXPECT_EQ(smtptest::recibidos(marca).size(), antes + c.mensajes) << c.sinConfirmacion;
    }
    // The sender key the demo has is kept.
    EXPECT_EQ(
        ModGlobal::Cfg(QStringLiteral("email_de")), QStringLiteral("ventas@ferreteria.example"));
}

TEST_F(Despacho, ForzarEnvioSinReglaYConfirmando)
{
    // A user without a sender of their own: the demo's "email_de".
    usuario(QStringLiteral("email_De = NULL"));
    QString de, asunto, para;
    QTimer::singleShot(100, [&] {
        FrmEnviar &f = FrmEnviar::instance();
        de = f.campo(QStringLiteral("De"));
        para = f.campo(QStringLiteral("Para"));
        asunto = f.campo(QStringLiteral("Asunto"));
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    QString cuenta = QStringLiteral("T") + marca;
    // Forced sending with pantalla set. No rule exists for ZZ, yet the form shows.
    bool pantalla = true, forzar = true;
    FrmEnviar::VerificaeMail(
        cuenta, QStringLiteral("ZZ"), QStringLiteral("000300000001C"), pantalla, forzar);
    terminar();
    // The call sets pantalla to false and still prints twice.
    EXPECT_FALSE(pantalla);
    EXPECT_EQ(impresiones.size(), 2);
    EXPECT_EQ(para, dir("adic"));
    // Without a rule the subject is just the type and the id.
    EXPECT_EQ(asunto, QStringLiteral("ZZ 000300000001C"));
    // The user has no sender, so the demo's email_de setting is used.
    EXPECT_EQ(de, QStringLiteral("ventas@ferreteria.example"));
    EXPECT_FALSE(FrmEnviar::isLoaded());
}

TEST_F(Despacho, CuentaConBarraYApostrofeEnCompras)
{
    // The rule has its own quoted recipient, used when the account has neither contacts nor an
    // additional address.
    regla(QStringLiteral("FCC"), QStringLiteral("1"), 0, QStringLiteral("'%1'").arg(dir("regla")));
    esperarCajaAceptada();
    QString cuenta = QStringLiteral("../O'B/") + marca.left(4);
    bool pantalla = false, forzar = false;
    FrmEnviar::VerificaeMail(
        cuenta, QStringLiteral("FCC"), QStringLiteral("000400000002A"), pantalla, forzar);
    terminar();
    ASSERT_EQ(impresiones.size(), 2);
    // The formula doubles the apostrophe, and the account's slashes and dots stay.
    EXPECT_EQ(impresiones[0].formula,
        QStringLiteral("{C_MV_CPTE.CUENTA}= '../O''B/%1'").arg(marca.left(4)));
    const QString carpetaEnvio = QFileInfo(impresiones[0].archivo).path();
    EXPECT_TRUE(carpetaEnvio.startsWith(ModGlobal::CarpetaTemporal()));
    // In the file name the separators become underscores and the apostrophe stays.
    EXPECT_EQ(QFileInfo(impresiones[1].archivo).fileName(),
        QStringLiteral("__O'B_") + marca.left(4) + QStringLiteral("1.RPT"));
    // No contact and no additional address: the rule's recipients.
    ASSERT_EQ(smtptest::recibidos(marca).size(), 1);
    EXPECT_EQ(smtptest::recibidos(marca)[0].para, QStringList { dir("regla") });
}

TEST_F(Despacho, FormatosDeAdjuntoYCierreDeCaja)
{
    regla(QStringLiteral("PE;@CJA;CB"), QStringLiteral("1"));
    // Each attachment format in turn. The second print writes the attachment with that format's
    // extension and type.
    for (const char *formato : { "HTML", "RTF", "XLS", "RPT" }) {
        impresiones.clear();
        cfg(QStringLiteral("eMail_formatoadjunto"), QString::fromUtf8(formato));
        esperarCajaAceptada();
        QString cuenta = QStringLiteral("T") + marca;
        bool pantalla = false, forzar = false;
        FrmEnviar::VerificaeMail(
            cuenta, QStringLiteral("PE"), QStringLiteral("000500000003A"), pantalla, forzar);
        terminar();
        ASSERT_EQ(impresiones.size(), 2) << formato;
        EXPECT_TRUE(impresiones[1].archivo.endsWith(QStringLiteral("1.") + QLatin1String(formato)));
        EXPECT_EQ(
            impresiones[1].tipo, mensajeria::formatoAdjunto(QLatin1String(formato)).tipoArchivo);
    }
    // None of these formats is PDF, so nothing is exported.
    EXPECT_TRUE(exportes->llamadas.isEmpty());

    // A receipt: no auxiliary rows, an empty form choice.
    impresiones.clear();
    auxiliares.clear();
    esperarCajaAceptada();
    QString cuenta = QStringLiteral("T") + marca;
    bool pantalla = false, forzar = false;
    // CB is a receipt: no preparation, and an empty form choice.
    FrmEnviar::VerificaeMail(
        cuenta, QStringLiteral("CB"), QStringLiteral("000500000004X"), pantalla, forzar);
    terminar();
    ASSERT_EQ(impresiones.size(), 2);
    EXPECT_EQ(impresiones[0].formulario, QString());
    EXPECT_TRUE(auxiliares.isEmpty());

    // A cash closing: nothing printed, the mail goes without attachment and no error shows.
    impresiones.clear();
    esperarCajaAceptada();
    // pantalla and forzar keep their values from the receipt dispatch, both false.
    FrmEnviar::VerificaeMail(
        cuenta, QStringLiteral("@CJA"), QStringLiteral("17"), pantalla, forzar);
    terminar();
    // Nothing is printed for a cash closing, yet the success box registered above must still have
    // been answered.
    EXPECT_TRUE(impresiones.isEmpty());
    EXPECT_FALSE(FrmEnviar::isLoaded());
}

} // namespace
} // namespace mensajeriatest
