/*
 * Prints one voucher to files in a new send folder and hands them to the sender form, which mails
 * them at once or after the user confirms. VerificaeMail builds a Despacho and runs the forced
 * path or the rule path. Either path calls preparar, which sets the report destination and formula
 * and prints through the replaceable impresionComprobantes table. llenarYEnviar then loads
 * FrmEnviar's static members and fields, and either sends and unloads or waits in EsperarSalida.
 * All steps share one StepRunner whose handler answers through ManejoError. run.left() tells later
 * steps, and VerificaeMail, that the handler left.
 */
#include "messaging/verifica_email.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/routines.h"
#include "db/db_dll.h"
#include "messaging/carpeta_envio.h"
#include "messaging/frm_enviar.h"
#include "messaging/reglas_email.h"
#include "outside/koruval2/koruval2.h"
#include "outside/motorrep/reporte.h"
#include "platform/runtime/step_runner.h"
#include "platform/ui/dialogs.h"
#include "report/email_aux.h"
#include "voucher_prep/genera_auxiliar.h"
#include "voucher_print/imprimir_comprobante.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QUrl>
#include <optional>

namespace mensajeria {

namespace {

// The type lists are matched ignoring case. Collections and payments get their data from
// CargarDatosComprobante, and purchases get an account filter formula before the auxiliary tables
// are built.
const QStringList kCobranzas { QStringLiteral("CB"), QStringLiteral("CBCT"),
    QStringLiteral("CBFP") };
const QStringList kPagos { QStringLiteral("PG"), QStringLiteral("PGFP"), QStringLiteral("OPG"),
    QStringLiteral("IBR"), QStringLiteral("IVA"), QStringLiteral("GAN") };
const QStringList kCompras { QStringLiteral("FCC"), QStringLiteral("NCC"), QStringLiteral("LNCC"),
    QStringLiteral("NDC"), QStringLiteral("LNDC"), QStringLiteral("RMC"), QStringLiteral("FPC"),
    QStringLiteral("NCCP") };
const QString kCierreCaja = QStringLiteral("@CJA");

bool es(const QStringList &tipos, const QString &TC)
{
    return tipos.contains(TC, Qt::CaseInsensitive);
}

// Twips to pixels, as the form lays out its controls.
constexpr int px(int twips)
{
    // Integer division drops the remainder: px(260) is 17 and px(10) is 0.
    return twips / 15;
}

// Raised inside a run step, so it reaches the shared handler like any other step error.
[[noreturn]] void noDisponible()
{
    throw ErrorVB(rt::err::InvalidCall,
        QStringLiteral("La impresión de comprobantes no está disponible"),
        QStringLiteral("VerificaeMail"));
}

// One dispatch: its working values and its steps under one error handler.
class Despacho
{
public:
    Despacho(QString &Cuenta, const QString &TC, const QString &IdComprobante, bool &PorPantalla)
        : run([](const ErrorVB &e) {
            // The handler's answer decides how the runner goes on, so one handler governs every
            // step of the dispatch.
            return int(ModGlobal::ManejoError(e, {}, rt::Variant(QStringLiteral("Aceptar"))));
        })
        , Cuenta(Cuenta)
        , TC(TC)
        , IdComprobante(IdComprobante)
        , PorPantalla(PorPantalla)
    {
    }

    void forzado()
    {
        // A forced send always prints to files. The caller's PorPantalla is cleared too, because
        // the member refers to the caller's variable.
        run([&] { PorPantalla = false; });
        preparar();
        if (preparacionFallida) {
            avisarFalla();
            return;
        }
        // If the handler left during preparation, the form's fields are not filled.
        if (!run.left())
            llenarCasillasForzado();
        llenarYEnviar();
    }

    void conRegla()
    {
        std::optional<ReglaEmail> leida;
        run([&] { leida = LeerReglaEmail(TC); });
        // When no rule matches, the dispatch returns with nothing printed. VerificaeMail then
        // unloads the form, unless the handler left.
        if (run.left() || !leida)
            return;
        regla = *leida;
        sinConfirmacion = regla.sinConfirmacion;
        preparar();
        if (preparacionFallida) {
            // Without confirmation and not on screen there is no user to tell, so a failed row
            // goes to the sending log. Otherwise a message box tells the operator.
            if (sinConfirmacion && !PorPantalla)
                registrarFalla();
            else
                avisarFalla();
            return;
        }
        // On screen the voucher has already been shown. The form is not filled, nothing is mailed,
        // and terminaSinDescargar keeps the form loaded.
        if (!run.left() && PorPantalla)
            enPantalla = true;
        if (!run.left() && !enPantalla)
            llenarCasillasConRegla();
        llenarYEnviar();
    }

    // The procedure ends without unloading the form (screen print or left by the handler).
    bool terminaSinDescargar() const { return run.left() || enPantalla; }
    void descargar()
    {
        run([] { FrmEnviar::Unload(); });
    }

private:
    void preparar()
    {
        run([&] {
            // A blank account becomes the voucher id. That value also names the files and, because
            // Cuenta is a reference, reaches the caller.
            if (Cuenta.trimmed().isEmpty())
                Cuenta = IdComprobante;
        });
        run([&] {
            // Example: with nombre "X", the body file is the new folder followed by "/X.htm".
            carpeta = CrearCarpetaEnvio() + QLatin1Char('/');
            nombre = parteNombreArchivo(Cuenta);
            cuerpo = carpeta + nombre + QStringLiteral(".htm");
        });
        run([&] {
            gReporte().AsignarPropiedad(QStringLiteral("PrintFileName"), rt::Variant(cuerpo));
            gReporte().AsignarPropiedad(
                QStringLiteral("PrintFileType"), rt::Variant(QStringLiteral("22")));
        });
        // The destination is set before any print, and imprimir reads it back from gReporte.
        run([&] {
            gReporte().Destino(
                PorPantalla ? gReporte().DestinoPantalla() : gReporte().DestinoArchivo());
        });
        run([&] {
            // The formula is cleared first, so only purchases and cash closings carry one.
            formula.clear();
            if (es(kCompras, TC))
                formula = QStringLiteral("{C_MV_CPTE.CUENTA}= '") + textoFormula(Cuenta.trimmed())
                    + QLatin1Char('\'');
        });
        // A cash closing only gets a filter on its closing id. No print call is made in this
        // branch, so no body or attachment is written here.
        if (TC.compare(kCierreCaja, Qt::CaseInsensitive) == 0) {
            run([&] {
                formula = QStringLiteral("{V_MV_CIERRECAJA.IDCIERRE}= ") + IdComprobante.trimmed();
            });
        } else if (es(kCobranzas, TC) || es(kPagos, TC)) {
            run([&] { prepararCobroOPago(); });
            imprimirPar(QString());
        } else {
            bool preparado = false;
            run([&] { preparado = generarAuxiliares(); });
            // Rows left from an earlier preparation must not go out as this voucher.
            if (!preparado && !run.left()) {
                // A failed preparation stops here. The callers check the flag and mail nothing.
                preparacionFallida = true;
                return;
            }
            imprimirPar(QStringLiteral("Todos"));
        }
        // The footer preview is built only when the voucher goes to files.
        if (!PorPantalla)
            vistaPie();
    }

    void prepararCobroOPago()
    {
        copiasPorPagina
            = gFunciones().TextoAEntero(ModGlobal::Cfg(QStringLiteral("CobranzasCopiasPorPagina")));
        itemsPorPagina
            = gFunciones().TextoAEntero(ModGlobal::Cfg(QStringLiteral("CobranzasItems")));
        // The id is sliced by position: "000100001234A" gives branch "0001", number "00001234" and
        // letter "A".
        QString tc = TC, sucursal = IdComprobante.mid(0, 4), numero = IdComprobante.mid(4, 8),
                letra = IdComprobante.mid(12, 1);
        // Collections pass an empty account, and payments pass the dispatch's account.
        QString cuenta = es(kCobranzas, TC) ? QString() : Cuenta;
        Module1::CargarDatosComprobante(
            tc, sucursal, numero, letra, cuenta, formulas, copiasPorPagina, itemsPorPagina);
    }

    bool generarAuxiliares()
    {
        auto &generar = impresionComprobantes().GeneraAuxiliarComprobantes;
        if (!generar)
            noDisponible();
        QString tc = TC, sucursal = IdComprobante.mid(0, 4), numero = IdComprobante.mid(4, 8),
                letra = IdComprobante.mid(12, 1), complemento = QStringLiteral("0");
        std::int16_t altoTitulo = 3;
        QString sucursalHasta, numeroHasta, letraHasta, complementoHasta, ids, idComprobantes,
            tarea;
        rt::Variant agregar(false);
        // Every range end is left empty and the complement is "0", so the range covers this single
        // voucher.
        return generar(tc, sucursal, numero, letra, complemento, altoTitulo, sucursalHasta,
            numeroHasta, letraHasta, complementoHasta, ids, idComprobantes, tarea, agregar);
    }

    void imprimir(const QString &Formulario)
    {
        auto &imprimirComprobante = impresionComprobantes().ImprimirComprobante;
        if (!imprimirComprobante)
            noDisponible();
        // The current destination is read back, so both prints follow the one preparar set.
        std::int16_t destino = gReporte().Destino();
        bool sinFiltroId = false, contable = false, unaCopia = true;
        QString fecha, formulario = Formulario;
        imprimirComprobante(TC, IdComprobante, QStringLiteral("0"), TC, orden, formula, formulas,
            destino, sinFiltroId, fecha, formulario, contable, unaCopia);
    }

    // The body copy, then the attachment in the configured format. On the screen the voucher is
    // shown once and nothing is exported.
    void imprimirPar(const QString &Formulario)
    {
        run([&] { imprimir(Formulario); });
        if (PorPantalla)
            return;
        run([&] {
            // The attachment name is the body name with "1." and the configured extension. A PDF
            // attachment is first printed as "RPT".
            formato = formatoAdjunto(ModGlobal::Cfg(QStringLiteral("eMail_formatoadjunto")));
            adjunto = carpeta + nombre + QStringLiteral("1.")
                + (formato.pdf ? QStringLiteral("RPT") : formato.texto);
            gReporte().AsignarPropiedad(QStringLiteral("PrintFileName"), rt::Variant(adjunto));
            gReporte().AsignarPropiedad(
                QStringLiteral("PrintFileType"), rt::Variant(std::int32_t(formato.tipoArchivo)));
        });
        run([&] { imprimir(Formulario); });
        run([&] {
            // The setting is read again here, so this step decides from the configuration and not
            // from whatever the previous step left.
            formato = formatoAdjunto(ModGlobal::Cfg(QStringLiteral("eMail_formatoadjunto")));
            if (!formato.pdf)
                return;
            const QString pdf = carpeta + nombre + QStringLiteral("1.") + formato.texto;
            // The RPT print is exported to the PDF name, and the attachment path then points at
            // the exported file.
            eMailAux::ExportarArchivo(adjunto, pdf, 31);
            adjunto = pdf;
        });
    }

    // The footer preview (the first touch of a control loads the form).
    void vistaPie()
    {
        run([&] {
            FrmEnviar &f = FrmEnviar::instance();
            f.WebBrowser1->setVisible(true);
            // The browser starts at x 0 and is 17 pixels narrower than the form.
            f.WebBrowser1->setGeometry(
                px(10), f.WebBrowser1->y(), f.width() - px(260), f.WebBrowser1->height());
            QString pie;
            ModGlobal::CrearPiePaginaHtml(pie);
            f.WebBrowser1->setSource(QUrl::fromLocalFile(pie));
            f.update();
        });
    }

    void llenarCasillasForzado()
    {
        FrmEnviar &f = FrmEnviar::instance();
        // Forced sends always clear the message. The other fields are filled only when blank, so
        // anything already on the form is kept.
        run([&] { f.setCampo(QStringLiteral("Mensaje"), QString()); });
        run([&] {
            if (f.campo(QStringLiteral("De")).trimmed().isEmpty())
                f.setCampo(
                    QStringLiteral("De"), ModGlobal::Cfg(QStringLiteral("email_de")).trimmed());
        });
        run([&] {
            // Contacts are looked up only for a non-blank account, and only when Para is still
            // empty.
            if (!Cuenta.trimmed().isEmpty() && f.campo(QStringLiteral("Para")).trimmed().isEmpty())
                f.setCampo(QStringLiteral("Para"), ModGlobal::ObtieneMailsContactos(TC, Cuenta));
        });
        run([&] {
            if (f.campo(QStringLiteral("Asunto")).trimmed().isEmpty())
                f.setCampo(QStringLiteral("Asunto"), TC + QLatin1Char(' ') + IdComprobante);
        });
    }

    void llenarCasillasConRegla()
    {
        FrmEnviar &f = FrmEnviar::instance();
        run([&] { f.setCampo(QStringLiteral("Mensaje"), regla.mensaje.text()); });
        run([&] { f.setCampo(QStringLiteral("De"), regla.De.text()); });
        run([&] {
            // Contact addresses come first. The rule's own Para is used only when the contacts and
            // the account fallback give nothing.
            f.setCampo(QStringLiteral("Para"), ModGlobal::ObtieneMailsContactos(TC, Cuenta));
            if (f.campo(QStringLiteral("Para")).trimmed().isEmpty())
                f.setCampo(QStringLiteral("Para"), regla.Para.text());
        });
        run([&] {
            // Example: rule subject "Aviso", TC "FC" and id "0001" give "Aviso(FC 0001)".
            f.setCampo(QStringLiteral("Asunto"),
                regla.Asunto.text() + QLatin1Char('(') + TC + QLatin1Char(' ') + IdComprobante
                    + QLatin1Char(')'));
        });
    }

    QString textoFalla() const
    {
        return QStringLiteral("No se pudo preparar el comprobante %1 %2: no se imprimió ni se "
                              "envió por correo")
            .arg(TC, IdComprobante);
    }

    void avisarFalla()
    {
        run([&] { ui::MsgBox(textoFalla(), ui::Critical, QStringLiteral("Aviso al operador")); });
    }

    // Unattended: the log row of the message that could not go, filled as it would have been.
    void registrarFalla()
    {
        // The fields are filled as a real send would fill them, so the failed log row carries the
        // rule's sender, recipients and subject.
        llenarCasillasConRegla();
        run([&] {
            FrmEnviar::TC = TC;
            FrmEnviar::IdComprobante = IdComprobante;
            FrmEnviar::Cuenta = Cuenta;
            // The attachment is cleared, because no file was produced for the failed voucher.
            FrmEnviar::archAdjunto.clear();
            FrmEnviar::instance().txtAttach->clear();
        });
        run([&] { FrmEnviar::instance().RegistrarEnvio(true, textoFalla(), QString(), false); });
    }

    // The common part of the filling, then the sending or the wait for the user.
    void llenarYEnviar()
    {
        // When the handler left, or the voucher went to the screen, nothing is filled or sent.
        if (run.left() || enPantalla)
            return;
        run([&] {
            QString pie;
            ModGlobal::CrearPiePaginaHtml(pie);
            // The static members are set before CargaMensaje runs in a later step.
            FrmEnviar::ArchivoWeb = pie;
            FrmEnviar::TC = TC;
            FrmEnviar::IdComprobante = IdComprobante;
            FrmEnviar::Cuenta = Cuenta;
        });
        run([&] {
            FrmEnviar::instance().txtAttach->setText(adjunto);
            FrmEnviar::archAdjunto = adjunto;
        });
        run([&] {
            if (Cuenta.trimmed().isEmpty())
                return;
            // The customer's fax column is used as the WhatsApp number, and only when there is an
            // account.
            const QString numero
                = gDB()
                      .DatosTabla(QStringLiteral("VT_CLIENTES"), Cuenta, QStringLiteral("fax"))
                      .text();
            FrmEnviar::instance().txtParaWhatsapp->setText(numero);
            FrmEnviar::instance().LblMailWSapp->setText(numero);
        });
        run([&] {
            FrmEnviar &f = FrmEnviar::instance();
            f.WebBrowser1->setVisible(false);
            f.altoMensaje(5460);
            f.CargaMensaje();
        });
        run([&] { FrmEnviar::MostrarAntes = false; });
        // Without confirmation the form sends and unloads on its own. Otherwise the form is shown
        // and the call blocks until pSalir is set.
        if (sinConfirmacion) {
            run([&] { FrmEnviar::instance().cmdSend_Click(); });
            run([&] { FrmEnviar::Unload(); });
        } else {
            run([&] {
                FrmEnviar::pSalir = false;
                FrmEnviar::MostrarAntes = true;
            });
            run([&] { EsperarSalida(); });
        }
        // Nothing is left to delete for a cash closing.
        run([&] {
            // The body file is removed only if it was named and exists. A removal that fails
            // raises PermissionDenied to the handler.
            if (!cuerpo.isEmpty() && QFile::exists(cuerpo) && !QFile::remove(cuerpo))
                throw ErrorVB(rt::err::PermissionDenied, QStringLiteral("Permission denied"),
                    QStringLiteral("VerificaeMail"));
        });
    }

    rt::StepRunner run;
    // Cuenta and PorPantalla refer to the caller's variables, so a change made during the dispatch
    // is seen by the caller.
    QString &Cuenta;
    const QString TC;
    const QString IdComprobante;
    bool &PorPantalla;
    ReglaEmail regla;
    bool sinConfirmacion = false;
    bool enPantalla = false;
    bool preparacionFallida = false;
    QString carpeta, nombre, cuerpo, adjunto, formula;
    // Orden and Formulas start as one-element lists holding an empty string, and are passed in
    // that form to the print call.
    QStringList orden { QString() }, formulas { QString() };
    int copiasPorPagina = 0, itemsPorPagina = 0;
    FormatoAdjunto formato;
};

} // namespace

ImpresionComprobantes &impresionComprobantes()
{
    // The table is built once, on the first call, bound to the ModGlobal functions. A member
    // assigned later applies to every dispatch after it.
    static ImpresionComprobantes servicios { &ModGlobal::ImprimirComprobante,
        [](QString &TC, QString &SucursalDesde, QString &NumeroDesde, QString &LetraDesde,
            QString &IdComplementoDesde, std::int16_t &AltoTitulo, QString &SucursalHasta,
            QString &NumeroHasta, QString &LetraHasta, QString &IdComplementoHasta,
            QString &ListaIds, QString &ListaIdComprobantes, QString &IdTarea,
            rt::Variant &Agregar) {
            return ModGlobal::GeneraAuxiliarComprobantes(TC, SucursalDesde, NumeroDesde, LetraDesde,
                IdComplementoDesde, AltoTitulo, SucursalHasta, NumeroHasta, LetraHasta,
                IdComplementoHasta, ListaIds, ListaIdComprobantes, IdTarea, Agregar);
        } };
    return servicios;
}

void VerificaeMail(QString &Cuenta, const QString &TC, const QString &IdComprobante,
    bool &PorPantalla, bool &ForzarEnvio)
{
    Despacho despacho(Cuenta, TC, IdComprobante, PorPantalla);
    if (ForzarEnvio)
        despacho.forzado();
    else
        despacho.conRegla();
    // A handler that left, or a screen print, keeps the form loaded. Every other ending unloads
    // it.
    if (despacho.terminaSinDescargar())
        return;
    despacho.descargar();
}

} // namespace mensajeria

void FrmEnviar::VerificaeMail(QString &Cuenta, const QString &TC, const QString &IdComprobante,
    bool &PorPantalla, bool &ForzarEnvio)
{
    // The form's entry point only forwards its arguments, so the same dispatch logic serves both
    // names.
    mensajeria::VerificaeMail(Cuenta, TC, IdComprobante, PorPantalla, ForzarEnvio);
}

namespace mensajeria {

void EsperarSalida()
{
    // Each pass shows the form without waiting, then sleeps until an event arrives. Only an event
    // handler that sets pSalir ends the loop.
    while (!FrmEnviar::pSalir) {
        FrmEnviar::instance().Mostrar(false);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace mensajeria
