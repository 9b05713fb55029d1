// The mail object against the local SMTP test servers, and the message it builds.
#include "smtp_fixture.h"

#include "outside/qmemail/qmemail.h"
#include "platform/runtime/errorvb.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

using testsupport::S;

namespace {

// Twelve random characters from a UUID. Each test puts its own tag in its addresses, so
// recibidos(m) returns only that test's messages from servers shared by all tests.
QString marca()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

QString direccion(const QString &marca, const char *quien = "dest")
{
    return QLatin1String(quien) + QLatin1Char('.') + marca + QStringLiteral("@prueba.example");
}

// The error number raised inside f, compared below against the QmEmail::Err codes.
long errorDe(const std::function<void()> &f)
{
    return testsupport::errorOf(f);
}

TEST(QmMime, DireccionesQueNoSonUnBuzonSeRechazan)
{
    for (const char *valida : { "juan@x.example", "a.b+c@sub.x.example", "ñandu@x.example" }) {
        EXPECT_TRUE(QmMime::direccionValida(S(valida))) << valida;
    }
    // Everything here is refused: empty or half addresses, two @, spaces, a display name, lists,
    // CR/LF or control characters, a trailing ';' and quoted local parts. A refused address can
    // never put a second recipient or command into RCPT TO.
    for (const char *mala : { "", "juan", "@x.example", "juan@", "a@b@c", "juan @x.example",
             "Juan <juan@x.example>", "a@x.example,b@x.example", "a@x.example\r\nRCPT TO:<b@x>",
             "a@x.example\n", "a\x01@x.example", "a@x.example;", "\"a\"@x.example" }) {
        EXPECT_FALSE(QmMime::direccionValida(S(mala))) << mala;
    }
}

TEST(QmMime, UnBuzonConNombreSeLeeYUnaListaNo)
{
    struct Caso
    {
        const char *texto, *nombre, *direccion;
    };
    for (const Caso &c :
        std::initializer_list<Caso> { { "ventas@x.example", "", "ventas@x.example" },
            { " Ventas <ventas@x.example> ", "Ventas", "ventas@x.example" },
            { "<ventas@x.example>", "", "ventas@x.example" },
            { "Ferretería  del Plata <v@x.example>", "Ferretería del Plata", "v@x.example" },
            { "\"Pérez, Juan \\\"JP\\\"\" <jp@x.example>", "Pérez, Juan \"JP\"", "jp@x.example" },
            { "ñandú@x.example", "", "ñandú@x.example" },
            // Words and quoted strings together, as a mail reader reads them.
            { "Ventas \"Norte\" <v@x.example>", "Ventas Norte", "v@x.example" },
            { "\"Ventas\"   \"del  Norte\" S.A. <v@x.example>", "Ventas del  Norte S.A.",
                "v@x.example" },
            { "Ventas\"Norte\" <v@x.example>", "VentasNorte", "v@x.example" },
            { "Ventas \"<Norte>, \\\"2\\\" a\\\\b\" <v@x.example>", "Ventas <Norte>, \"2\" a\\b",
                "v@x.example" },
            { "Núñez \"Ventas; Norte\" <v@x.example>", "Núñez Ventas; Norte", "v@x.example" } }) {
        const auto b = QmMime::leerBuzon(S(c.texto));
        ASSERT_TRUE(b.has_value()) << c.texto;
        EXPECT_EQ(b->nombre, S(c.nombre)) << c.texto;
        EXPECT_EQ(b->direccion, S(c.direccion)) << c.texto;
    }
    // Refused: no address, a line break anywhere, more than one mailbox, a comma or parenthesis in
    // an unquoted name, unbalanced quotes, text after the angle address, or a space inside it.
    for (const char *malo : { "", "Ventas", "Ventas <>", "Ventas <v@x.example>\r\nBcc: a@y.example",
             "Ventas\n<v@x.example>", "Ventas <v@x.example\r\n>", "a@x.example, b@x.example",
             "a@x.example, Ventas <b@x.example>", "Ventas <a@x.example> <b@x.example>",
             "Ventas, Norte <v@x.example>", "\"Ven\"tas\" <v@x.example>",
             "Ventas <a@x.example>, b@y.example", "Ventas <a b@x.example>",
             "Ventas \"Norte <v@x.example>", "Ventas \"Norte\\\" <v@x.example>",
             "Ventas \"Norte\"\r\n <v@x.example>", "Ventas (Norte) <v@x.example>",
             "Ventas \"Norte\" x@y <v@x.example>", "\"Ventas\" <v@x.example> \"x\"" }) {
        EXPECT_FALSE(QmMime::leerBuzon(S(malo)).has_value()) << malo;
    }
    // A non-ASCII domain is sent in its IDNA form while a non-ASCII local part stays UTF-8.
    // localNoAscii is true only for the latter, which is what the SMTPUTF8 test further down
    // depends on.
    EXPECT_EQ(QmMime::encabezadoBuzones("To",
                  { { QString(), S("nandu@ñ.example") }, { S("Ana"), S("ñandú@x.example") } }),
        S("To: nandu@xn--ida.example, Ana <ñandú@x.example>\r\n").toUtf8());
    EXPECT_TRUE(QmMime::localNoAscii(S("ñandú@x.example")));
    EXPECT_FALSE(QmMime::localNoAscii(S("nandu@ñ.example")));
}

TEST(QmMime, UnSaltoDeLineaNuncaEmpiezaUnEncabezado)
{
    // The CR LF becomes a space, so the injected "Bcc:" stays inside the subject text instead of
    // starting a header.
    const QByteArray h
        = QmMime::encabezado("Subject", QStringLiteral("Hola\r\nBcc: otro@x.example"));
    EXPECT_EQ(h, QByteArray("Subject: Hola Bcc: otro@x.example\r\n"));
    const QByteArray acentos
        = QmMime::encabezado("Subject", S("Informe de insumos por rango — año 2026\nBcc: x@y"));
    EXPECT_FALSE(acentos.contains("\nBcc")) << acentos.constData();
    // mid(9) skips "Subject: ". The decoded value is the text with its line break turned into a
    // space.
    EXPECT_EQ(smtptest::decodificar(acentos.mid(9).trimmed()),
        S("Informe de insumos por rango — año 2026 Bcc: x@y"));
    // 77 is 76 characters plus the '\r' each piece keeps after splitting on '\n'.
    for (const QByteArray &linea : acentos.split('\n')) {
        EXPECT_LE(linea.size(), 77);
    }
}

TEST(QmMime, Base64EnLineasDe76)
{
    // Sizes sit at and beside multiples of 57, the bytes one 76-character base64 line holds (57 /
    // 3 * 4 = 76).
    for (const int n : { 0, 1, 2, 3, 56, 57, 58, 113, 114, 115, 1000 }) {
        QByteArray datos(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            datos[i] = char(i * 37 + 11);
        const QByteArray b = QmMime::base64EnLineas(datos);
        EXPECT_EQ(QByteArray(b).replace("\r\n", ""), datos.toBase64()) << n;
        // One CRLF per line, rounded up: n = 57 gives 1, n = 58 gives (58 + 56) / 57 = 2, and n =
        // 0 gives none.
        EXPECT_EQ(b.count("\r\n"), (n + 56) / 57) << n;
        for (const QByteArray &linea : b.split('\n'))
            EXPECT_LE(linea.size(), 77) << n;
    }
}

TEST(QmMime, MensajeConPartesYAdjuntoConNombreAcentuado)
{
    QmMime::Mensaje m;
    m.remitente = QStringLiteral("de@x.example");
    m.responderA = m.remitente;
    m.destinatarios = { QStringLiteral("para@x.example") };
    m.motivo = S("Señal");
    m.texto = S("Línea 1\r\nLínea 2");
    m.html = S("<HTML><BODY>Línea 1<BR>\nLínea 2</BODY></HTML>");
    m.adjuntos.append(QmMime::adjuntoEnMemoria(S("informe año.pdf"), QByteArray(5000, '\x07')));
    // The whole message is built in memory. The parts expected are text, HTML and the attachment,
    // in that order.
    const QByteArray crudo = QmMime::construir(m);
    const auto cab = smtptest::encabezadosDe(crudo);
    EXPECT_EQ(cab.encabezado("from"), "de@x.example");
    EXPECT_EQ(cab.encabezado("reply-to"), "de@x.example");
    EXPECT_EQ(smtptest::decodificar(cab.encabezado("subject")), S("Señal"));
    EXPECT_FALSE(cab.encabezado("date").isEmpty());
    EXPECT_TRUE(cab.encabezado("message-id").endsWith("@x.example>"));
    const auto partes = smtptest::partes(crudo);
    ASSERT_EQ(partes.size(), 3);
    EXPECT_EQ(QString::fromUtf8(partes[0].cuerpo), S("Línea 1\r\nLínea 2"));
    EXPECT_TRUE(partes[1].encabezado("content-type").startsWith("text/html; charset=UTF-8"));
    EXPECT_EQ(partes[2].cuerpo, QByteArray(5000, '\x07'));
    EXPECT_TRUE(partes[2].encabezado("content-type").startsWith("application/pdf"));
    // The non-ASCII filename uses the UTF-8'' percent form: the space becomes %20 and ñ becomes
    // %C3%B1.
    EXPECT_TRUE(partes[2]
                    .encabezado("content-disposition")
                    .contains("filename*=UTF-8''informe%20a%C3%B1o.pdf"));
    // Every line stays under SMTP's 1000-octet limit: 999 after splitting on '\n' is 998
    // characters plus the kept '\r'.
    for (const QByteArray &linea : crudo.split('\n'))
        ASSERT_LE(linea.size(), 999);
}

// The message read in pieces of any size is the message whole: the size told beforehand, and
// each attachment encoded as the one encoder encodes it whole, across the blocks it is read in.
TEST(QmMime, ElMensajeEnTrozosEsElMensajeEntero)
{
    QmMime::Mensaje m;
    m.remitente = S("Ventas \"Norte\" <de@x.example>");
    m.destinatarios = { QStringLiteral("para@x.example") };
    m.motivo = S("Señal");
    m.texto = S("Línea");
    QList<QByteArray> datos;
    // Empty, one byte, exactly 1024 base64 lines of 57 bytes, one byte more, and three such blocks
    // plus 100. Read boundaries thus fall both on and beside line boundaries.
    for (const qsizetype n : { 0, 1, 57 * 1024, 57 * 1024 + 1, 3 * 57 * 1024 + 100 }) {
        QByteArray d(n, Qt::Uninitialized);
        for (qsizetype i = 0; i < n; ++i)
            d[i] = char((i * 2654435761u) >> 13);
        datos.append(d);
        m.adjuntos.append(QmMime::adjuntoEnMemoria(QStringLiteral("a%1.bin").arg(n), d));
    }
    // Piece sizes go from one byte, through about a base64 line and a page, to 16 MiB, larger than
    // the whole message.
    for (const qint64 trozo : { 1, 77, 4096, 65536, 1 << 24 }) {
        SCOPED_TRACE(trozo);
        QmMime::Flujo flujo(m);
        QByteArray crudo;
        QByteArray bloque(trozo, Qt::Uninitialized);
        // leer returns the bytes it placed and 0 at the end. A negative value would also stop the
        // loop, but the empty error below rules that out.
        for (qint64 n; (n = flujo.leer(bloque.data(), trozo)) > 0;)
            crudo.append(bloque.constData(), n);
        EXPECT_TRUE(flujo.error().isEmpty());
        EXPECT_EQ(crudo.size(), flujo.tamano());
        const auto partes = smtptest::partes(crudo);
        // The attachments follow the first two parts, in the order they were added.
        ASSERT_EQ(partes.size(), 2 + datos.size());
        for (qsizetype i = 0; i < datos.size(); ++i) {
            EXPECT_EQ(partes[2 + i].cuerpo, datos[i]) << i;
            // Each attachment appears exactly as base64EnLineas encodes its whole data, followed
            // by a boundary's "--". Reading in pieces therefore never moves a line break.
            EXPECT_TRUE(crudo.contains("Content-Transfer-Encoding: base64\r\n\r\n"
                + QmMime::base64EnLineas(datos[i]) + "--"))
                << i;
        }
    }
}

// An attachment file that changes while the message is produced ends the stream with an error:
// never a message with a mix of two versions, or one cut short.
TEST(QmMime, UnAdjuntoQueCambiaMientrasSeEnviaCortaElMensaje)
{
    QTemporaryDir dir;
    // The first 4096-byte read leaves most of this 200000-byte attachment unread when the file is
    // changed.
    const QByteArray original(200000, 'a');
    struct Caso
    {
        const char *nombre;
        std::function<void(const QString &)> cambiar;
    };
    const Caso casos[] = {
        { "crece",
            [](const QString &ruta) {
                QFile f(ruta);
                ASSERT_TRUE(f.open(QIODevice::Append));
                f.write("mas");
            } },
        { "se acorta", [](const QString &ruta) { ASSERT_TRUE(QFile::resize(ruta, 1000)); } },
        { "se reescribe igual de largo",
            [](const QString &ruta) {
                QFile f(ruta);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                f.write(QByteArray(200000, 'b'));
                f.flush();
                f.setFileTime(
                    QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
            } },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString ruta = testsupport::writeFile(dir.filePath(S("informe año.pdf")), original);
        // The open handle is shared with the message, so the stream reads through it while the
        // file at the path changes.
        auto archivo = std::make_shared<QFile>(ruta);
        ASSERT_TRUE(archivo->open(QIODevice::ReadOnly));
        QmMime::Mensaje m;
        m.remitente = QStringLiteral("de@x.example");
        m.destinatarios = { QStringLiteral("para@x.example") };
        m.adjuntos.append({ S("informe año.pdf"), archivo });
        QmMime::Flujo flujo(m);
        QByteArray bloque(4096, Qt::Uninitialized);
        // A full first block proves the stream had started before the change.
        ASSERT_EQ(flujo.leer(bloque.data(), bloque.size()), bloque.size());
        c.cambiar(ruta);
        qint64 n;
        while ((n = flujo.leer(bloque.data(), bloque.size())) > 0) { }
        // The stream ends in -1 rather than 0, with an error naming the attachment. Any later read
        // also returns -1.
        EXPECT_EQ(n, -1);
        EXPECT_EQ(flujo.error(), S("El adjunto informe año.pdf cambió mientras se enviaba"));
        EXPECT_EQ(flujo.leer(bloque.data(), bloque.size()), -1);
    }
}

class QmEmailServidor : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString adjunto(const QByteArray &datos, const QString &nombre = QStringLiteral("informe.pdf"))
    {
        // Writes the data into this test's temporary folder and returns its path.
        return testsupport::writeFile(dir.filePath(nombre), datos);
    }
    // One message through `mail` to `para`.
    bool enviar(QmEmail &mail, const QString &para, const QString &archivo = {})
    {
        // Failures along the way are reported with EXPECT, but Enviar is still attempted and its
        // result returned.
        EXPECT_TRUE(mail.Crear());
        mail.setRemitente(QStringLiteral("remitente@prueba.example"));
        mail.setResponderA(QStringLiteral("remitente@prueba.example"));
        EXPECT_TRUE(mail.AgregarDestinatario(para));
        mail.setMotivo(S("Informe de Insumos — señales"));
        mail.setMensajeTexto(QStringLiteral("Texto"));
        mail.setMensajeHTML(QStringLiteral("<HTML><BODY>Texto</BODY></HTML>"));
        if (!archivo.isEmpty()) {
            EXPECT_TRUE(mail.Adjuntar(archivo));
        }
        return mail.Enviar();
    }
};

TEST_F(QmEmailServidor, DosMensajesPorUnaSesionConElAdjuntoIntacto)
{
    QByteArray pdf("%PDF-1.4\n");
    for (int i = 0; i < 70000; ++i)
        pdf.append(char(i * 7));
    const QString m = marca();
    QmEmail mail;
    ASSERT_TRUE(mail.Conectar(QStringLiteral("127.0.0.1"), {}, {}, smtptest::puerto("plano")));
    EXPECT_TRUE(enviar(mail, direccion(m, "a"), adjunto(pdf)));
    EXPECT_TRUE(enviar(mail, direccion(m, "b")));
    const auto llegados = smtptest::recibidos(m);
    ASSERT_EQ(llegados.size(), 2);
    // The same client port for both messages shows one TCP connection carried them.
    EXPECT_EQ(llegados[0].puertoCliente, llegados[1].puertoCliente);
    EXPECT_EQ(llegados[0].para, QStringList { direccion(m, "a") });
    EXPECT_EQ(llegados[1].para, QStringList { direccion(m, "b") });
    const auto partes = smtptest::partes(llegados[0].crudo);
    ASSERT_EQ(partes.size(), 3);
    EXPECT_EQ(partes[2].cuerpo, pdf);
    EXPECT_EQ(
        smtptest::decodificar(smtptest::encabezadosDe(llegados[0].crudo).encabezado("subject")),
        S("Informe de Insumos — señales"));
    // Conectar's NOOP and both messages went through one connection.
    int noops = 0;
    for (const QString &c : smtptest::comandos("plano"))
        noops += c == QString::number(llegados[0].puertoCliente) + QStringLiteral(" NOOP");
    EXPECT_EQ(noops, 1);
}

TEST_F(QmEmailServidor, UnDestinatarioRechazadoNoImpideElSiguiente)
{
    const QString m = marca();
    QmEmail mail;
    ASSERT_TRUE(mail.Conectar(QStringLiteral("127.0.0.1"), {}, {}, smtptest::puerto("plano")));
    // The server refuses this recipient. Enviar returns false and UltimoError holds the reason,
    // yet the same connection sends the next message.
    EXPECT_FALSE(enviar(mail, direccion(m, "rechazado")));
    EXPECT_FALSE(mail.UltimoError().isEmpty());
    EXPECT_TRUE(enviar(mail, direccion(m, "bueno")));
    const auto llegados = smtptest::recibidos(m);
    ASSERT_EQ(llegados.size(), 1);
    EXPECT_EQ(llegados[0].para, QStringList { direccion(m, "bueno") });
}

TEST_F(QmEmailServidor, UnSaltoDeLineaEnElDestinatarioNoLlegaAlServidor)
{
    const QString m = marca();
    QmEmail mail;
    ASSERT_TRUE(mail.Conectar(QStringLiteral("127.0.0.1"), {}, {}, smtptest::puerto("plano")));
    ASSERT_TRUE(mail.Crear());
    // AgregarDestinatario refuses both a CR LF injection and a display-name form. setRemitente
    // returns nothing, so its bad sender surfaces at Enviar as ErrFaltanDatos, and nothing with
    // this tag reaches the server.
    EXPECT_FALSE(mail.AgregarDestinatario(direccion(m) + QStringLiteral("\r\nRCPT TO:<otro.") + m
        + QStringLiteral("@prueba.example>")));
    EXPECT_FALSE(
        mail.AgregarDestinatario(QStringLiteral("Juan <") + direccion(m) + QLatin1Char('>')));
    mail.setRemitente(QStringLiteral("remitente@prueba.example\r\nRCPT TO:<x@y.example>"));
    EXPECT_TRUE(mail.AgregarDestinatario(direccion(m)));
    EXPECT_EQ(errorDe([&] { mail.Enviar(); }), QmEmail::ErrFaltanDatos);
    EXPECT_TRUE(smtptest::recibidos(m).isEmpty());
}

TEST_F(QmEmailServidor, StarttlsYLoginConLaCaDeLaPrueba)
{
    const QString m = marca();
    QmEmail mail;
    // The test CA lets the client verify the server's certificate.
    mail.ArchivoCA = smtptest::archivoCA();
    ASSERT_TRUE(mail.Conectar(QStringLiteral("127.0.0.1"), smtptest::usuario(), smtptest::clave(),
        smtptest::puerto("tls")));
    EXPECT_TRUE(enviar(mail, direccion(m)));
    const auto llegados = smtptest::recibidos(m);
    ASSERT_EQ(llegados.size(), 1);
    EXPECT_EQ(llegados[0].servidor, QStringLiteral("tls"));
    // On the connection that carried the message, the login came after STARTTLS.
    const QString cliente = QString::number(llegados[0].puertoCliente) + QLatin1Char(' ');
    QStringList log;
    for (const QString &c : smtptest::comandos("tls")) {
        if (c.startsWith(cliente))
            log.append(c.mid(cliente.size()));
    }
    // Both indexes come from this client's own commands. AUTH PLAIN after STARTTLS means the
    // credentials only crossed the encrypted session.
    const qsizetype tls = log.indexOf(QStringLiteral("STARTTLS"));
    const qsizetype auth = log.indexOf(QStringLiteral("AUTH PLAIN"));
    EXPECT_GE(tls, 0) << log.join(QLatin1Char(',')).toStdString();
    EXPECT_GT(auth, tls) << log.join(QLatin1Char(',')).toStdString();
}

TEST_F(QmEmailServidor, ClaveEquivocadaDaFalse)
{
    QmEmail mail;
    mail.ArchivoCA = smtptest::archivoCA();
    EXPECT_FALSE(mail.Conectar(QStringLiteral("127.0.0.1"), smtptest::usuario(),
        QStringLiteral("otra"), smtptest::puerto("tls")));
    // Without a session, Crear also fails. The error text must not echo the wrong password.
    EXPECT_FALSE(mail.Crear());
    EXPECT_FALSE(mail.UltimoError().contains(QStringLiteral("otra")));
}

TEST_F(QmEmailServidor, SinTlsConfiableLaClaveNoSale)
{
    struct Caso
    {
        const char *servidor;
        QString ca;
    };
    // For each server Conectar raises ErrConexionSegura. Neither log holds an AUTH or LOGIN
    // command, so the credentials were never sent.
    for (const Caso &c : { Caso { "nocert", smtptest::archivoCA() }, Caso { "sintls", {} } }) {
        QmEmail mail;
        mail.ArchivoCA = c.ca;
        EXPECT_EQ(errorDe([&] {
            mail.Conectar(QStringLiteral("127.0.0.1"), smtptest::usuario(), smtptest::clave(),
                smtptest::puerto(c.servidor));
        }),
            QmEmail::ErrConexionSegura)
            << c.servidor;
        EXPECT_TRUE(smtptest::comandos(c.servidor).filter(QStringLiteral("AUTH")).isEmpty())
            << c.servidor;
        EXPECT_TRUE(smtptest::comandos(c.servidor).filter(QStringLiteral("LOGIN")).isEmpty())
            << c.servidor;
    }
}

TEST_F(QmEmailServidor, NadieEscuchaOFaltaElServidor)
{
    QmEmail mail;
    // Five seconds bound the attempt on the closed port.
    mail.SegundosEspera = 5;
    EXPECT_EQ(errorDe([&] {
        mail.Conectar(QStringLiteral("127.0.0.1"), {}, {}, smtptest::puerto("cerrado"));
    }),
        QmEmail::ErrSinConexion);
    // A blank host or port 0 is refused as ErrFaltanDatos.
    EXPECT_EQ(
        errorDe([&] { mail.Conectar(QStringLiteral("  "), {}, {}, 25); }), QmEmail::ErrFaltanDatos);
    EXPECT_EQ(errorDe([&] { mail.Conectar(QStringLiteral("127.0.0.1"), {}, {}, 0); }),
        QmEmail::ErrFaltanDatos);
}

// A server that never answers after the final dot: the wait ends after SegundosEspera, and the
// caller is called back all along.
TEST_F(QmEmailServidor, UnServidorMudoTrasElPuntoNoDetieneLaEspera)
{
    QmEmail mail;
    // With a one-second wait the send fails well under 15 s. AlEsperar is called at least five
    // times meanwhile.
    mail.SegundosEspera = 1;
    int llamadas = 0;
    mail.AlEsperar = [&] { ++llamadas; };
    ASSERT_TRUE(mail.Conectar(QStringLiteral("127.0.0.1"), {}, {}, smtptest::puerto("mudo")));
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(enviar(mail, direccion(marca())));
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_GE(llamadas, 5);
    EXPECT_FALSE(mail.UltimoError().isEmpty());
}

// What a reader shows: the display name as written (encoded when not ASCII), the subject as
// typed even when it looks like an encoded word.
TEST_F(QmEmailServidor, ElLectorVeElNombreYElAsuntoComoSeEscribieron)
{
    struct Caso
    {
        const char *remitente, *nombre, *asunto;
    };
    // Each case is sender, the name a reader should show, and subject. Subjects that look like
    // encoded words must read back exactly as typed.
    for (const Caso &c : std::initializer_list<Caso> {
             { "Ventas <remitente@prueba.example>", "Ventas", "=?UTF-8?B?w7E=?=" },
             { "\"Núñez, Ventas\" <remitente@prueba.example>", "Núñez, Ventas",
                 "Factura =?ISO-8859-1?Q?=F1?= año" },
             { "Ventas S.A. <remitente@prueba.example>", "Ventas S.A.", "Hola" },
             { "Ventas \"Norte\" <remitente@prueba.example>", "Ventas Norte", "Hola" },
             { "Ventas \"Norte, \\\"2\\\"\" <remitente@prueba.example>", "Ventas Norte, \"2\"",
                 "Hola" },
             { "Núñez \"Ventas\" <remitente@prueba.example>", "Núñez Ventas", "Hola" } }) {
        SCOPED_TRACE(c.remitente);
        const QString m = marca();
        QmEmail mail;
        ASSERT_TRUE(mail.Conectar(QStringLiteral("127.0.0.1"), {}, {}, smtptest::puerto("plano")));
        ASSERT_TRUE(mail.Crear());
        mail.setRemitente(S(c.remitente));
        mail.setResponderA(S(c.remitente));
        ASSERT_TRUE(mail.AgregarDestinatario(direccion(m)));
        mail.setMotivo(S(c.asunto));
        EXPECT_TRUE(mail.Enviar());
        const auto llegados = smtptest::recibidos(m);
        ASSERT_EQ(llegados.size(), 1);
        // The envelope sender is the bare address, without the display name.
        EXPECT_EQ(llegados[0].de, QStringLiteral("remitente@prueba.example"));
        const QJsonObject leido = smtptest::leerComoLector(llegados[0].crudo);
        EXPECT_EQ(leido.value(QLatin1String("Subject")).toString(), S(c.asunto));
        EXPECT_EQ(leido.value(QLatin1String("from_addresses")).toArray(),
            (QJsonArray { QJsonValue(
                QJsonArray { S(c.nombre), QStringLiteral("remitente@prueba.example") }) }));
        EXPECT_EQ(leido.value(QLatin1String("Reply-To")), leido.value(QLatin1String("From")));
        // The reader found no defects in the message.
        EXPECT_EQ(leido.value(QLatin1String("defects")).toArray(), QJsonArray());
    }
}

// A local part beyond ASCII goes only to a server that offers SMTPUTF8.
TEST_F(QmEmailServidor, UnaDireccionInternacionalSoloConSmtputf8)
{
    const QString m = marca();
    const QString dest = S("ñandú.") + m + QStringLiteral("@prueba.example");
    // Both servers get the same tag. "ascii" must raise ErrSinSmtpUtf8 and receive nothing, so
    // after the loop only the "plano" copy exists.
    for (const char *servidor : { "ascii", "plano" }) {
        SCOPED_TRACE(servidor);
        QmEmail mail;
        ASSERT_TRUE(mail.Conectar(QStringLiteral("127.0.0.1"), {}, {}, smtptest::puerto(servidor)));
        ASSERT_TRUE(mail.Crear());
        mail.setRemitente(QStringLiteral("Ventas <remitente@prueba.example>"));
        ASSERT_TRUE(mail.AgregarDestinatario(dest));
        mail.setMotivo(QStringLiteral("Hola"));
        if (QLatin1String(servidor) == QLatin1String("ascii")) {
            EXPECT_EQ(errorDe([&] { mail.Enviar(); }), QmEmail::ErrSinSmtpUtf8);
            EXPECT_TRUE(smtptest::recibidos(m).isEmpty());
        } else {
            EXPECT_TRUE(mail.Enviar());
        }
    }
    const auto llegados = smtptest::recibidos(m);
    ASSERT_EQ(llegados.size(), 1);
    EXPECT_EQ(llegados[0].servidor, QStringLiteral("plano"));
    EXPECT_EQ(llegados[0].para, QStringList { dest });
    EXPECT_EQ(
        smtptest::leerComoLector(llegados[0].crudo).value(QLatin1String("To")).toString(), dest);
}

// A real MTA: exim with STARTTLS and login only after TLS. The message it delivers reads back
// whole (name, subject, text and a 1 MB attachment) and its log shows TLS and the login.
TEST_F(QmEmailServidor, EximConStarttlsEntregaElMensajeEntero)
{
    // The exim state provides the CA, user, password, port and directory used below.
    const QJsonObject exim = smtptest::estadoExim();
    QByteArray pdf("%PDF-1.4\n");
    // One MiB of varied bytes, checked after delivery by size and SHA-256.
    for (int i = 0; i < 1024 * 1024; ++i)
        pdf.append(char((i * 2654435761u) >> 13));
    const QString m = marca();
    QmEmail mail;
    mail.ArchivoCA = exim.value(QLatin1String("ca")).toString();
    ASSERT_TRUE(
        mail.Conectar(QStringLiteral("127.0.0.1"), exim.value(QLatin1String("user")).toString(),
            exim.value(QLatin1String("password")).toString(),
            exim.value(QLatin1String("port")).toInt()));
    ASSERT_TRUE(mail.Crear());
    mail.setRemitente(S("Ventas \"Ñandú\" <remitente@prueba.example>"));
    ASSERT_TRUE(mail.AgregarDestinatario(direccion(m)));
    mail.setMotivo(S("Factura de marzo — año 2026 ") + m);
    // A line holding only a dot would end SMTP data unless escaped; it must read back unchanged.
    mail.setMensajeTexto(S("Línea 1\r\n.\r\nLínea 3"));
    mail.setMensajeHTML(QStringLiteral("<HTML><BODY>x</BODY></HTML>"));
    ASSERT_TRUE(mail.Adjuntar(adjunto(pdf, S("informe año.pdf"))));
    ASSERT_TRUE(mail.Enviar()) << mail.UltimoError().toStdString();

    const auto entregados = smtptest::entregadosPorExim(m);
    ASSERT_EQ(entregados.size(), 1);
    const QJsonObject leido = smtptest::leerComoLector(entregados[0]);
    EXPECT_EQ(
        leido.value(QLatin1String("Subject")).toString(), S("Factura de marzo — año 2026 ") + m);
    EXPECT_EQ(leido.value(QLatin1String("from_addresses")).toArray(),
        (QJsonArray { QJsonValue(
            QJsonArray { S("Ventas Ñandú"), QStringLiteral("remitente@prueba.example") }) }));
    EXPECT_EQ(leido.value(QLatin1String("To")).toString(), direccion(m));
    EXPECT_EQ(leido.value(QLatin1String("text")).toString(), S("Línea 1\r\n.\r\nLínea 3"));
    EXPECT_EQ(leido.value(QLatin1String("defects")).toArray(), QJsonArray());
    const QJsonArray adjuntos = leido.value(QLatin1String("attachments")).toArray();
    ASSERT_EQ(adjuntos.size(), 1);
    const QJsonObject a = adjuntos[0].toObject();
    EXPECT_EQ(a.value(QLatin1String("filename")).toString(), S("informe año.pdf"));
    EXPECT_EQ(a.value(QLatin1String("size")).toInt(), pdf.size());
    EXPECT_EQ(a.value(QLatin1String("sha256")).toString(),
        QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex()));
    QFile log(exim.value(QLatin1String("dir")).toString() + QStringLiteral("/log/mainlog"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The first mainlog line with "<= sender" is the arrival. X=TLS and A=plain: or A=login: with
    // the user show TLS and the login.
    const QString arribo = QString::fromUtf8(log.readAll())
                               .split(QLatin1Char('\n'))
                               .filter(QStringLiteral("<= remitente@prueba.example"))
                               .value(0);
    EXPECT_TRUE(arribo.contains(QStringLiteral(" X=TLS"))) << arribo.toStdString();
    EXPECT_TRUE(
        arribo.contains(QStringLiteral(" A=plain:") + exim.value(QLatin1String("user")).toString())
        || arribo.contains(
            QStringLiteral(" A=login:") + exim.value(QLatin1String("user")).toString()))
        << arribo.toStdString();
}

// A server that takes the message and never answers QUIT: releasing the object waits no more
// than SegundosEspera, and QUIT was asked for once.
TEST_F(QmEmailServidor, UnServidorQueNoContestaQuitNoDetieneElCierre)
{
    const QString m = marca();
    QElapsedTimer t;
    {
        QmEmail mail;
        mail.SegundosEspera = 1;
        ASSERT_TRUE(
            mail.Conectar(QStringLiteral("127.0.0.1"), {}, {}, smtptest::puerto("callado")));
        EXPECT_TRUE(enviar(mail, direccion(m)));
        // The timer starts after Enviar, so it measures only the object's release at the end of
        // this block.
        t.start();
    }
    EXPECT_LT(t.elapsed(), 15000);
    const auto llegados = smtptest::recibidos(m);
    ASSERT_EQ(llegados.size(), 1);
    const QString cliente = QString::number(llegados[0].puertoCliente);
    // Exactly one QUIT came from the client port that carried the message.
    EXPECT_EQ(smtptest::comandos("callado").filter(cliente + QStringLiteral(" QUIT")).size(), 1);
}

TEST_F(QmEmailServidor, UnAdjuntoQueNoSePuedeLeerDaFalse)
{
    QmEmail mail;
    ASSERT_TRUE(mail.Conectar(QStringLiteral("127.0.0.1"), {}, {}, smtptest::puerto("plano")));
    ASSERT_TRUE(mail.Crear());
    // A missing file and a directory are refused; a small regular file is accepted.
    EXPECT_FALSE(mail.Adjuntar(dir.filePath(QStringLiteral("no-existe.pdf"))));
    EXPECT_FALSE(mail.Adjuntar(dir.path()));
    EXPECT_TRUE(mail.Adjuntar(adjunto("x")));
    // Neither a FIFO (whose open would wait for a writer) nor a device is attached.
    const QString tubo = testsupport::makeFifo(dir.filePath(QStringLiteral("tubo.pdf")));
    for (const QString &ruta :
        { tubo, QStringLiteral("/dev/zero"), QStringLiteral("/dev/urandom") }) {
        SCOPED_TRACE(ruta.toStdString());
        // Each path must be refused without blocking; the watchdog on the FIFO lives through every
        // attempt.
        const testsupport::FifoWatchdog guardia(tubo);
        EXPECT_FALSE(mail.Adjuntar(ruta));
    }
}

} // namespace
