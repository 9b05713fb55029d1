/*
 * Prints order tickets on a serial printer. ImprimeEnComandera checks that a comandera is
 * configured and guards the shared port with a static flag. It prepares the MSComm control from
 * the installation's port settings and opens the port. ArmarTicket then reads the voucher's header
 * and lines from gDB and composes each piece of the ticket in a scratch Ticket that joins the
 * whole only after its step finishes. The finished bytes go out in one Output call. The helpers
 * build SQL with doubled quotes, map handshake names and lay out the header, table and waiter,
 * customer, item and closing rows.
 */
#include "voucher_print/imprime_en_comandera.h"

#include "voucher_print/comanderas.h"
#include "voucher_print/frm_mv_ventas.h"
#include "voucher_print/ticket_comandera.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/instalacion.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "platform/runtime/oledate.h"
#include "platform/runtime/step_runner.h"
#include "platform/serial/code_page.h"
#include "platform/ui/dialogs.h"

#include <QRegularExpression>
#include <QScopeGuard>

namespace ModImprimeEnComandera {

namespace {

using comandera::sinControles;
using comandera::Ticket;

// This is the routine name that every StepRunner error of the print reports to ManejoError.
const QString Rutina = QStringLiteral("ImprimeEnComandera");

QString texto(const RecordsetPtr &rs, const char *columna)
{
    // A recordset that was never opened raises ObjectNotSet here, inside the caller's step,
    // instead of being dereferenced.
    if (!rs)
        throw ErrorVB(rt::err::ObjectNotSet);
    return gFunciones().ValorATexto(rs->value(QString::fromLatin1(columna)));
}

// The column's text, or nothing for a null.
std::optional<QString> textoONulo(const RecordsetPtr &rs, const char *columna)
{
    if (!rs)
        throw ErrorVB(rt::err::ObjectNotSet);
    const rt::Variant v = rs->value(QString::fromLatin1(columna));
    if (v.isNull())
        return std::nullopt;
    return gFunciones().ValorATexto(v);
}

QString literal(const QString &valor)
{
    // Single quotes are doubled so the value stays inside its SQL literal: "A'B" becomes "A''B".
    return QString(valor).replace(QLatin1Char('\''), QLatin1String("''"));
}

serial::Handshake handshakeDe(const QString &nombre)
{
    // The comparison ignores case and surrounding blanks, so " rts " and "RTSCTS" both give
    // RtsCts. Any other name, including an empty one, gives no handshake.
    const QString n = nombre.trimmed().toUpper();
    if (n == QLatin1String("RTS") || n == QLatin1String("RTSCTS"))
        return serial::Handshake::RtsCts;
    if (n == QLatin1String("XONXOFF"))
        return serial::Handshake::XonXoff;
    if (n == QLatin1String("RTSXONXOFF"))
        return serial::Handshake::RtsCtsXonXoff;
    return serial::Handshake::None;
}

// Port number, device, handshake and time-out of the control; the printer's code page.
void prepararPuerto(serial::MSComm &comm, const QString &campoPuerto, QString &codigoPagina)
{
    const int numero = NumeroDePuerto(campoPuerto);
    // The port number is clamped into 16 bits for the control: 70000 becomes 32767.
    comm.setCommPort(std::int16_t(qBound(-32768, numero, 32767)));
    const Instalacion::PuertoSerie puerto = Instalacion::puertoSerie(numero);
    comm.setDispositivo(puerto.dispositivo);
    comm.setHandshaking(handshakeDe(puerto.handshake));
    comm.setTimeOutSalida(puerto.timeOut);
    // An unknown code page makes encodeText raise its error inside this step. The port is then
    // never opened and codigoPagina stays unset.
    if (!serial::codePageKnown(puerto.codigoPagina))
        serial::encodeText(QString(), puerto.codigoPagina); // raises the error
    codigoPagina = puerto.codigoPagina;
}

// Rows 1 to 4: the header lines.
void encabezados(Ticket &t, const RegistroComandera &r)
{
    if (esSi(r.ImprimeEncabezado1)) {
        QString linea = gFunciones().LimpiarCampoFijo(r.Encabezado1).trimmed();
        // A blank first header falls back to the company's NOMBRE setting, with control characters
        // removed.
        if (linea.isEmpty())
            linea = sinControles(ModGlobal::Cfg(QStringLiteral("NOMBRE")));
        t.modo(32, 1);
        t.linea(linea);
    }
    if (esSi(r.ImprimeEncabezado2)) {
        QString linea = gFunciones().LimpiarCampoFijo(r.Encabezado2).trimmed();
        // A blank second header is built from CALLE, NUMERO and LOCALIDAD, for example "San Martin
        // 120 - Rosario".
        if (linea.isEmpty())
            linea = sinControles(ModGlobal::Cfg(QStringLiteral("CALLE")) + QLatin1Char(' ')
                + ModGlobal::Cfg(QStringLiteral("NUMERO")) + QStringLiteral(" - ")
                + ModGlobal::Cfg(QStringLiteral("LOCALIDAD")));
        t.modo(0, 1);
        t.linea(linea);
    }
}

// Rows 5 to 8: date and time, table and waiter.
void mesaYMozo(Ticket &t, const RecordsetPtr &cabecera)
{
    const QString mesa = sinControles(texto(cabecera, "transporte").trimmed());
    const QString vendedor = texto(cabecera, "IdVendedor").trimmed();
    // The waiter's name is looked up in V_TA_VENDEDORES by the voucher's IdVendedor.
    const QString nombre = sinControles(gFunciones().ValorATexto(
        gDB().DatosTabla(QStringLiteral("V_TA_VENDEDORES"), vendedor, QStringLiteral("NOMBRE"),
            QStringLiteral("IdVendedor"), rt::Variant(8), QString(), true, false)));
    const rt::Variant ahora(rt::OleDate::fromDateTime(rt::now()));
    t.modo(0, 2);
    t.lf();
    t.linea(rt::Format(ahora, QStringLiteral("DD/MM/YY")) + QLatin1Char(' ')
        + rt::Format(ahora, QStringLiteral("HH:MM")));
    // The waiter's name is fitted to 15 characters and then trimmed of its padding, so a long name
    // is cut and a short one adds no trailing blanks.
    t.linea(QStringLiteral("MESA:") + mesa + QStringLiteral("  Mozo:")
        + gFunciones().AlinearIzquierda(nombre, 15).trimmed());
}

// Rows 9 to 13: voucher and customer.
void comprobanteYCliente(Ticket &t, const RegistroComandera &r, const RecordsetPtr &cabecera,
    const QString &TC, const QString &IdComprobante)
{
    if (esSi(r.ImprimeComprobante)) {
        t.modo(0, 2);
        t.linea(TC + QLatin1Char(' ') + IdComprobante);
    }
    if (esSi(r.ImprimeCliente)) {
        const QString cliente = sinControles(texto(cabecera, "Nombre").trimmed());
        t.modo(0, 0);
        t.linea(cliente);
        t.lf(2);
    }
}

// Row 14 for one line of the lines recordset (nothing when the ticket leaves it out).
void item(
    Ticket &t, const RegistroComandera &r, const RecordsetPtr &lineas, bool cocina, bool barra)
{
    const QString descripcion = sinControles(texto(lineas, "DESCRIPCION"));
    const rt::Currency precio = gFunciones().TextoAMoneda(texto(lineas, "IMPORTE"));
    // Null columns are passed as nullopt, so cantidadDelItem can tell a missing quantity from a
    // zero one. It returns nothing when this line does not belong on the chosen ticket.
    const std::optional<double> cantidad = comandera::cantidadDelItem(
        textoONulo(lineas, "CANTIDAD"), textoONulo(lineas, "Cantidadpreparada"),
        textoONulo(lineas, "CANTIDADAFACTURAR"), texto(lineas, "talledefault"), cocina, barra);
    if (cantidad)
        comandera::escribirItem(
            t, descripcion, precio, *cantidad, cocina || barra, esSi(r.DetalleConPrecio));
}

// Rows 15 to 25: total, ticket kind, footer and cut.
void cierre(
    Ticket &t, const RegistroComandera &r, const RecordsetPtr &cabecera, bool cocina, bool barra)
{
    // Kitchen and bar tickets leave out both the total and the footer. Only the full ticket reads
    // the voucher's Importe.
    const bool preparacion = cocina || barra;
    QString total;
    if (!preparacion) {
        const rt::Currency importe = gFunciones().TextoAMoneda(texto(cabecera, "Importe"));
        total = QStringLiteral("TOTAL $")
            + gFunciones().AlinearDerecha(
                rt::Format(rt::Variant(importe), QStringLiteral("#######0.00")), 9);
    }
    t.lf(2);
    t.modo(32, 2);
    // On a preparation ticket, a blank line stands where the total would go.
    if (preparacion)
        t.lf();
    else
        t.linea(total);
    t.lf();
    if (cocina)
        t.linea(QStringLiteral("** COCINA **"));
    if (barra)
        t.linea(QStringLiteral("** BARRA **"));
    t.lf(2);
    // The footer prints only when the record asks for it and the ticket is the full one.
    if (esSi(r.ImprimePie) && !preparacion) {
        t.modo(0, 1);
        t.linea(gFunciones().LimpiarCampoFijo(r.Pie).trimmed());
    }
    t.lf(3);
    t.corte();
}

QString sentenciaCabecera(const QString &TC, const QString &IdComprobante)
{
    return QStringLiteral("SELECT * FROM V_MV_CPTE WITH(NOLOCK) WHERE TC = '") + literal(TC)
        + QStringLiteral("' AND IDCOMPROBANTE = '") + literal(IdComprobante) + QLatin1Char('\'');
}

QString sentenciaLineas(const QString &TC, const QString &IdComprobante)
{
    // The LEFT JOIN keeps lines that have no article row, whose talledefault then reads as NULL.
    // ORDER BY ID prints the lines in the order they were entered.
    return QStringLiteral(
               "SELECT V_MV_CpteInsumos.IDARTICULO,V_MV_CpteInsumos.DESCRIPCION,"
               "V_MV_CpteInsumos.CANTIDAD,V_MV_CpteInsumos.Cantidadpreparada,"
               "V_MV_CpteInsumos.CANTIDADAFACTURAR, V_MV_CpteInsumos.IMPORTE_S_IVA, "
               "V_MV_CpteInsumos.IMPORTE, v_ma_articulos.Pesable, v_ma_articulos.talledefault "
               "FROM V_MV_CPTEINSUMOS LEFT OUTER JOIN dbo.V_MA_ARTICULOS ON "
               "dbo.V_MV_CpteInsumos.IDARTICULO = dbo.V_MA_ARTICULOS.IDARTICULO WHERE TC = '")
        + literal(TC) + QStringLiteral("' AND IDCOMPROBANTE = '") + literal(IdComprobante)
        + QStringLiteral("' ORDER BY V_MV_CpteInsumos.ID");
}

// Runs one step that composes a piece of the ticket; the piece joins the ticket only whole.
template<typename F> void componer(rt::StepRunner &paso, Ticket &ticket, F &&f)
{
    paso([&] {
        // The scratch piece uses the ticket's code page, so its text is encoded the same way as
        // the rest of the ticket.
        Ticket parte(ticket.codigoPagina());
        f(parte);
        // This line is reached only when the piece was composed without an error. A failed piece
        // is dropped, and a retry composes it again from scratch, so no row is printed twice.
        ticket.agregar(parte);
    });
}

} // namespace

int NumeroDePuerto(const QString &Puerto)
{
    static const QRegularExpression com(
        QStringLiteral("COM"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression numero(QStringLiteral("^ *[0-9]+ *$"));
    // Every "COM" in any case is removed first: "COM3" leaves "3" and "com 12 " leaves " 12 ".
    const QString resto = QString(Puerto).remove(com);
    // A rest that is not digits with optional blanks raises TypeMismatch, for example "COM1A" or
    // "".
    if (!numero.match(resto).hasMatch())
        throw ErrorVB(rt::err::TypeMismatch, {}, QStringLiteral("ModImprimeEnComandera"));
    bool ok = false;
    const int n = resto.trimmed().toInt(&ok);
    // Digits that do not fit an int, such as "99999999999", pass the pattern but fail toInt, so
    // they raise Overflow instead.
    if (!ok)
        throw ErrorVB(rt::err::Overflow, {}, QStringLiteral("ModImprimeEnComandera"));
    return n;
}

QString LineaConImporte(const QString &Texto, rt::Currency Importe, double Ancho)
{
    // Nine columns are kept for "$ " and the 7-character amount. With Ancho 40, the text takes 31
    // columns and the line is 40 wide.
    const int ancho = int(Ancho) - 9;
    return gFunciones().AlinearIzquierda(Texto.left(qMax(0, ancho)), ancho) + QStringLiteral("$ ")
        + gFunciones().AlinearDerecha(
            rt::Format(rt::Variant(Importe), QStringLiteral("###0.00")), 7);
}

QByteArray ArmarTicket(rt::StepRunner &paso, const RegistroComandera &registro, const QString &TC,
    const QString &IdComprobante, bool Cocina, bool Barra, const QString &codigoPagina)
{
    RecordsetPtr cabecera;
    RecordsetPtr lineas;
    QString sqlCabecera = sentenciaCabecera(TC, IdComprobante);
    QString sqlLineas = sentenciaLineas(TC, IdComprobante);
    // Both recordsets are opened before anything is composed. A failure here is reported by paso,
    // and the pieces that follow then meet a null recordset.
    paso([&] { gDB().AbrirRecordset(sqlCabecera, cabecera); });
    paso([&] { gDB().AbrirRecordset(sqlLineas, lineas); });

    Ticket ticket(codigoPagina);
    componer(paso, ticket, [&](Ticket &t) { encabezados(t, registro); });
    componer(paso, ticket, [&](Ticket &t) { mesaYMozo(t, cabecera); });
    componer(paso, ticket,
        [&](Ticket &t) { comprobanteYCliente(t, registro, cabecera, TC, IdComprobante); });
    while (!paso.left()) {
        // fin starts true, so an ignored error while reading Eof ends the loop instead of printing
        // from an unknown position.
        bool fin = true;
        paso([&] {
            if (!lineas)
                throw ErrorVB(rt::err::ObjectNotSet);
            fin = lineas->Eof();
        });
        if (fin || paso.left())
            break;
        componer(paso, ticket, [&](Ticket &t) { item(t, registro, lineas, Cocina, Barra); });
        // siguiente stays false when MoveNext failed and was ignored, which stops the loop before
        // the same line could be printed again.
        bool siguiente = false;
        paso([&] {
            lineas->MoveNext();
            siguiente = true;
        });
        if (!siguiente)
            break;
    }
    componer(paso, ticket, [&](Ticket &t) { cierre(t, registro, cabecera, Cocina, Barra); });
    // Both recordsets are closed even when paso was left part-way.
    gDB().CierraRecordset(cabecera);
    gDB().CierraRecordset(lineas);
    return ticket.bytes();
}

namespace {

// The port could not be had (missing, held by another program or busy): nothing is printed.
void errorDeComunicacion(const QString &puerto)
{
    ui::MsgBox(QStringLiteral("Error de Comunicacion con el Puerto seleccionado (") + puerto
            + QStringLiteral(") verifiquelo y vuelva a intentarlo. EL COMPROBANTE NO SE HA "
                             "IMPRESO"),
        ui::Critical, QStringLiteral("Aviso al operador!!"));
}

} // namespace

void ImprimeEnComandera(const QString &TC, const QString &IdComprobante, const QString &Impresora,
    bool Cocina, bool Barra)
{
    static const QRegularExpression rotulo(
        QStringLiteral("Comandera :"), QRegularExpression::CaseInsensitiveOption);
    // Every "Comandera :" label is removed: "Comandera : Barra" becomes "Barra".
    const QString impresora = QString(Impresora).remove(rotulo).trimmed();
    bool existe = false;
    ModGlobal::ExisteComanderaConfigurada(existe, impresora);
    if (!existe) {
        ui::MsgBox(QStringLiteral("No se ha configurado una comandera en este equipo, "
                                  "verifiquelo y vuelva a intentarlo!!!"),
            ui::Critical + ui::OKOnly, QStringLiteral("Aviso al operador!!! - 7"));
        return;
    }
    const RegistroComandera registro = gComandera();
    serial::MSComm &comm = FrmMvVentas::instance().MSComm1();
    // The port is shared: a ticket started while another is still being sent (the window
    // stays alive meanwhile) is refused as a busy port, and the first one goes on.
    static bool enCurso = false;
    // A second ticket is refused both while this routine is still running and while the control
    // still reports bytes being sent.
    if (enCurso || comm.Enviando()) {
        errorDeComunicacion(registro.Puerto);
        return;
    }
    enCurso = true;
    // The guard clears the flag on every return below, the early ones included.
    const auto fin = qScopeGuard([] { enCurso = false; });
    // The port is closed before its number and settings are changed.
    comm.setPortOpen(false);

    rt::StepRunner paso([](const ErrorVB &e) {
        return ModGlobal::ManejoError(e, std::nullopt, rt::Variant(Rutina));
    });
    QString codigoPagina;
    paso([&] { prepararPuerto(comm, registro.Puerto, codigoPagina); });
    if (paso.left())
        return; // the port was never opened
    try {
        // A failure to open the port is reported here with the port message rather than through
        // ManejoError, and nothing is sent.
        comm.setPortOpen(true);
    } catch (const ErrorVB &) {
        errorDeComunicacion(registro.Puerto);
        return;
    }

    // The whole ticket is composed before a byte is sent: an error half-way leaves nothing
    // on the paper.
    const QByteArray ticket
        = ArmarTicket(paso, registro, TC, IdComprobante, Cocina, Barra, codigoPagina);
    bool enviado = false;
    paso([&] {
        // The ticket is queued once; a retry goes on with the bytes the port has not taken.
        const bool primeraVez = !enviado;
        enviado = true;
        // A retry passes an empty array, so the bytes already queued are not queued a second time.
        comm.Output(primeraVez ? ticket : QByteArray());
    });
    // When the print was left after an error, the bytes still waiting in the output buffer are
    // dropped before the port is closed.
    if (paso.left() && comm.PortOpen())
        comm.setOutBufferCount(0);
    comm.setPortOpen(false);
}

} // namespace ModImprimeEnComandera
