// The second half of a voucher print: payment footer, formulas, destination and printer, the
// destination words that bypass the engine, the copies or the named report, and the extra
// tickets of order notes.
#include "voucher_print/imprime_en_comandera.h"
#include "voucher_print/imprimir_comprobante_p.h"
#include "voucher_print/pagos_comprobante.h"
#include "voucher_print/texto_sql.h"

#include "core/config.h"
#include "core/inicio.h"
#include "core/routines.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variant.h"
#include "platform/ui/dialogs.h"

#include <optional>

namespace ImpresionCpte {

namespace {

using Formula = std::optional<rt::Variant>;

// Text comparison through rt::textEquals, used for the TC and destination word tests.
bool es(const QString &a, const char *b)
{
    return rt::textEquals(a, QLatin1String(b));
}

// Builds a report formula assignment: the name as given, then the value passed through comillas
// between single quotes, as in "Empresa='...'".
QString asignacion(const char *nombre, const QString &valor)
{
    return QLatin1String(nombre) + QLatin1Char('\'') + comillas(valor) + QLatin1Char('\'');
}

// An amount as the workstation writes it: regional decimal sign, no grouping.
QString importe(rt::Currency c)
{
    return rt::Variant(c).toString();
}

void pieDePagina(Trabajo &t, rt::StepRunner &paso)
{
    // Only FC and FP vouchers get the payment footer.
    if (!es(t.TC, "FC") && !es(t.TC, "FP"))
        return;
    rt::Currency efectivo, tarjeta;
    QString descEfectivo, descTarjeta;
    paso([&] {
        ModGlobal::ObtienePagosComprobante(
            t.TC, t.IdComprobante, efectivo, tarjeta, descEfectivo, descTarjeta);
    });
    // The footer names cash and card with their amounts; the card amount is left out when it is
    // zero, but the cash amount is always shown. The footer goes into t.formulas, which is sent to
    // the engine only after this call returns.
    paso([&] {
        ModGlobal::AgregarFormula(t.formulas,
            QStringLiteral("PieDePagina = 'Su pago: ") + comillas(descEfectivo) + QLatin1Char(' ')
                + importe(efectivo) + QLatin1Char(' ') + comillas(descTarjeta) + QLatin1Char(' ')
                + (tarjeta == rt::Currency() ? QString() : importe(tarjeta)) + QLatin1Char('\''));
    });
}

void destino(Trabajo &t)
{
    MotorRep::Reporte &r = gReporte();
    // A Destino of -1 means no destination has been chosen yet. It is resolved from the
    // DestinoDefault word, and "Ninguno" previews on screen just like "Pantalla".
    if (t.Destino == -1) {
        const QString &d = t.DestinoDefault;
        if (es(d, "Pantalla") || es(d, "Ninguno"))
            t.Destino = r.DestinoPantalla();
        else if (es(d, "Impresora"))
            t.Destino = r.DestinoImpresora();
        else if (es(d, "E-M@ail"))
            t.Destino = r.DestinoCorreo();
    }
    // A word not listed above, or none at all, falls to destination 0.
    if (t.Destino == -1)
        t.Destino = 0;
    r.Destino(t.Destino);
}

// The name part of "name|port" is set both as the printer name and as the driver.
void asignarImpresora(const QString &texto)
{
    QString nombre, puerto;
    partirImpresora(texto, nombre, puerto);
    gReporte().NombreImpresora(nombre);
    gReporte().ControladorImpresora(nombre);
    gReporte().PuertoImpresora(puerto);
}

bool enImpresora()
{
    return gReporte().Destino() == gReporte().DestinoImpresora();
}

// Every print goes through here with the job's sort order and the report connection. The five
// formula slots default to none and the three sub-report names to empty.
void imprimir(const QString &reporte, const Trabajo &t, const QString &formula,
    std::array<Formula, 5> f = {}, const QString &s1 = {}, const QString &s2 = {},
    const QString &s3 = {})
{
    gReporte().Imprimir(reporte, t.Orden, formula, ModGlobal::gStrConexionReportes, f[0], f[1],
        f[2], f[3], f[4], s1, s2, s3);
}

// False (after telling the operator) when the report file is missing.
bool existe(const QString &archivo)
{
    if (ModGlobal::ExisteArchivo(archivo))
        return true;
    ui::MsgBox(QStringLiteral("No se encuentra el Formulario ") + archivo,
        ui::Information + ui::OKOnly, QStringLiteral("Atención"));
    return false;
}

// The slots for T3 and LQ reports: the company name from configuration, then the job's own
// address, locality, postal code and phone formulas.
std::array<Formula, 5> formulasEmpresa(const Trabajo &t)
{
    return { rt::Variant(asignacion("Empresa=", ModGlobal::Cfg(QStringLiteral("Nombre")))),
        rt::Variant(t.FormulaDireccion), rt::Variant(t.FormulaLocalidad),
        rt::Variant(t.FormulaCodigoPostal), rt::Variant(t.FormulaTelefono) };
}

// Electronic vouchers fill the same five slots with other contents. Localidad carries the gross
// income number, Direccion the start of activities, Encabezado the address "CALLE NUMERO (CPOSTAL)
// Localidad - PROVINCIA Tel:TELEFONO", and CodigoPostal the copy legend.
std::array<Formula, 5> formulasElectronicas(const Trabajo &t, const QString &leyenda)
{
    auto k = [](const char *c) { return ModGlobal::Cfg(QLatin1String(c)).trimmed(); };
    const QString direccion = k("CALLE") + QLatin1Char(' ') + k("NUMERO") + QStringLiteral(" (")
        + k("CPOSTAL") + QStringLiteral(") ") + k("Localidad") + QStringLiteral(" - ")
        + k("PROVINCIA") + QStringLiteral(" Tel:") + k("TELEFONO");
    return { rt::Variant(asignacion("NombreEmpresa=", t.NombreEmpresa)),
        rt::Variant(
            asignacion("Localidad=", QStringLiteral("Ingresos Brutos: ") + k("NROINGRESOSBRUTOS"))),
        rt::Variant(asignacion(
            "Direccion=", QStringLiteral("Inicio de Actividades: ") + k("INICIOACTIVIDADES"))),
        rt::Variant(asignacion("Encabezado=", direccion)),
        rt::Variant(asignacion("CodigoPostal=", leyenda)) };
}

// Purchase voucher types, which print with the serial and observation sub-reports.
const QStringList &compras()
{
    static const QStringList l { "RMC", "OC", "FCC", "NCCP", "NCC", "LNCC", "NDC", "LNDC", "FPC" };
    return l;
}

// For these report keys, every copy prints t.reporte instead of the copy's own file.
bool esCopiaFija(const QString &tcReporte)
{
    for (const char *r : { "RETIGAN", "RETIBR", "RETIVA", "RETSUSS", "STK5CLIENTE" })
        if (es(tcReporte, r))
            return true;
    return false;
}

// One condition over a list of codes: " (" col='a' or col='b' ") ", or "" for no code.
QString condicionCodigos(const QString &lista, const char *columna)
{
    QString c;
    for (const QString &codigo : lista.split(QLatin1Char(','))) {
        // Blank entries are skipped, so "1,,2" yields two clauses and ",," yields "". Each code
        // goes through FormatearCodigo with width 4 before it is quoted.
        if (codigo.trimmed().isEmpty())
            continue;
        c += (c.isEmpty() ? QString() : QStringLiteral(" or ")) + QLatin1Char(' ')
            + QLatin1String(columna) + QStringLiteral("='")
            + comillas(gFunciones().FormatearCodigo(codigo.trimmed(), 4)) + QLatin1Char('\'');
    }
    return c.trimmed().isEmpty() ? QString() : QStringLiteral(" (") + c + QStringLiteral(") ");
}

// The selection of the voucher's lines whose article matches a ticket's rubros and units:
// Formula AND (one clause per article, joined by OR); "" when no line matches.
QString articulosDelTicket(const Trabajo &t, const QString &valorAux)
{
    // The caller passes only text that holds a bar; the rubros come before the bar and the units
    // after it.
    const int barra = valorAux.indexOf(QLatin1Char('|'));
    const QString rubros = condicionCodigos(valorAux.left(barra), "idrubro");
    const QString unidades = condicionCodigos(valorAux.mid(barra + 1), "unegocio");
    QString condicion = rubros;
    // Units alone are wrapped in parentheses; with rubros as well, the two are joined by "and", so
    // a line must match both.
    if (!unidades.trimmed().isEmpty())
        condicion = rubros.trimmed().isEmpty()
            ? QStringLiteral(" (") + unidades + QStringLiteral(") ")
            : rubros + QStringLiteral(" and (") + unidades + QStringLiteral(") ");
    if (condicion.trimmed().isEmpty())
        return {};
    // Selects the lines of this one voucher whose article rubro, or whose voucher business unit,
    // passes the condition.
    QString sql
        = QStringLiteral(
              "SELECT a.TC,a.IDCOMPROBANTE,a.unegocio,b.IDARTICULO,b.descripcion, c.idrubro ")
        + QStringLiteral(
            " from V_MV_Cpte a LEFT JOIN V_MV_CpteInsumos b on a.TC=b.TC and a.IDCOMPROBANTE = "
            "b.IDCOMPROBANTE and a.IDCOMPLEMENTO = b.IDCOMPLEMENTO ")
        + QStringLiteral(" LEFT JOIN V_MA_ARTICULOS c ON b.IDARTICULO=c.IDARTICULO WHERE a.TC='")
        + comillas(t.TC) + QStringLiteral("' and a.IDCOMPROBANTE='") + comillas(t.IdComprobante)
        + QStringLiteral("' ") + QStringLiteral(" and ") + condicion;
    RecordsetPtr rs;
    gDB().AbrirRecordset(sql, rs);
    // The print preparation writes a line's article code into Columna1 and leaves IDARTICULO
    // empty; a line is found by either.
    QStringList articulos;
    // One OR clause is added per returned line, duplicates included; an empty result means the
    // ticket has nothing to print.
    for (; !abierto(rs).Eof(); rs->MoveNext()) {
        const QString art
            = comillas(gFunciones().ValorATexto(rs->value(QStringLiteral("IdArticulo"))).trimmed());
        articulos << QStringLiteral(" ({AUX_MV_CPTE.IDARTICULO}='") + art
                + QStringLiteral("' OR {AUX_MV_CPTE.Columna1}='") + art + QStringLiteral("') ");
    }
    gDB().CierraRecordset(rs);
    if (articulos.isEmpty())
        return {};
    const QString juntos
        = QLatin1Char('(') + articulos.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    // A blank job formula leaves the article clauses on their own; otherwise both the formula and
    // the clauses must hold.
    return rt::Trim(t.Formula).isEmpty() ? juntos : t.Formula + QStringLiteral(" AND ") + juntos;
}

// Whether the job exports the voucher (to a file, or to a file for the mail): an extra ticket
// printed there would replace the voucher's own file.
bool exporta()
{
    const std::int16_t d = gReporte().Destino();
    return d == gReporte().DestinoArchivo() || d == gReporte().DestinoCorreo();
}

// The extra tickets of an order note after one copy, on the screen or the printer.
void ticketsAdicionales(
    const Trabajo &t, const QString &archivo, const QString &leyenda, rt::StepRunner &paso)
{
    if (exporta())
        return;
    RecordsetPtr rs;
    // Each NPS_IMPRESION_ configuration row is one ticket: ValorAux holds "rubros|units" and Valor
    // holds the printer as "name|port".
    paso([&] {
        QString sql
            = QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE CLAVE LIKE 'NPS_IMPRESION_%'");
        gDB().AbrirRecordset(sql, rs);
    });
    // The loop ends once the runner has been left, at the end of the rows, or when moving to the
    // next row fails.
    while (!paso.left()) {
        bool fin = true;
        paso([&] { fin = abierto(rs).Eof(); });
        if (fin || paso.left())
            break;
        QString valorAux, valor, seleccion;
        paso([&] {
            valorAux = gFunciones().ValorATexto(rs->value(QStringLiteral("ValorAux"))).trimmed();
            valor = gFunciones().ValorATexto(rs->value(QStringLiteral("Valor")));
        });
        // Rows without a bar in ValorAux print nothing.
        if (!valorAux.isEmpty() && valorAux.contains(QLatin1Char('|'))) {
            paso([&] { seleccion = articulosDelTicket(t, valorAux); });
            if (!seleccion.isEmpty()) {
                // Switching the engine's printer here outlasts this ticket; copias sets the job's
                // printer again before the next copy when the destination is the printer.
                paso([&] { asignarImpresora(valor); });
                paso([&] {
                    imprimir(archivo, t, seleccion,
                        { std::nullopt, std::nullopt, std::nullopt,
                            rt::Variant(asignacion("Encabezado = ", leyenda)), std::nullopt });
                });
            }
        }
        bool siguiente = false;
        paso([&] {
            rs->MoveNext();
            siguiente = true;
        });
        if (!siguiente)
            break;
    }
    // The recordset is closed only if opening it produced one.
    if (rs)
        gDB().CierraRecordset(rs);
}

void imprimirCopia(
    Trabajo &t, const QString &archivo, int copia, QString &leyenda, rt::StepRunner &paso)
{
    const QString tc = t.TC.trimmed();
    // The branches are tested in this order, so purchase types never reach the legend branch, and
    // the fixed report keys win over the payment handling.
    if (gFunciones().EstaEnLista(t.TC, compras())) {
        paso([&] {
            imprimir(archivo, t, t.Formula, {}, QStringLiteral("RP_CPTESER"), QString(),
                QStringLiteral("RP_CpteObs"));
        });
    } else if (esCopiaFija(t.TCReporte)) {
        paso([&] { imprimir(t.reporte, t, t.Formula); });
    } else if ((es(tc, "OPG") || es(tc, "PG"))
        && es(ModGlobal::Cfg(QStringLiteral("ImpresionPagosConSubReporte")).trimmed(), "SI")) {
        paso([&] { imprimir(archivo, t, t.Formula, {}, QStringLiteral("OPGSR")); });
    } else if (es(tc, "OPG") || es(tc, "PG")) {
        paso([&] { imprimir(archivo, t, t.Formula); });
    } else if (es(t.TC, "OP")) {
        paso([&] { imprimir(archivo, t, t.Formula, {}, QStringLiteral("opSub")); });
    } else {
        // leyenda belongs to copias and lasts between copies, so every copy after the third keeps
        // the last legend: copy 5 prints "TRIPLICADO".
        static const char *const leyendas[] = { "ORIGINAL", "DUPLICADO", "TRIPLICADO" };
        if (copia <= 3)
            leyenda = QLatin1String(leyendas[copia - 1]);
        if (t.EsElectronico) {
            paso([&] { imprimir(archivo, t, t.Formula, formulasElectronicas(t, leyenda)); });
        } else {
            paso([&] {
                imprimir(archivo, t, t.Formula,
                    { std::nullopt, std::nullopt, std::nullopt,
                        rt::Variant(asignacion("Encabezado = ", leyenda)), std::nullopt });
            });
            // Order-note tickets follow only non-electronic NP vouchers, after each copy that
            // prints.
            if (es(t.TC, "NP"))
                ticketsAdicionales(t, archivo, leyenda, paso);
        }
    }
}

void copias(Trabajo &t, rt::StepRunner &paso)
{
    int indice = 0;
    QString anterior, leyenda;
    // Copies stop early once the step runner has been left.
    for (int copia = 1; copia <= t.Copias && !paso.left(); ++copia) {
        paso([&] {
            if (enImpresora())
                asignarImpresora(t.Impresora);
        });
        // The file index stops at 4, so a job of six copies uses files 1, 2, 3, 4, 4, 4.
        indice = std::min(indice + 1, 4);
        const QString archivo = t.Archivos[indice - 1];
        // T3 and LQ print every copy with the company slots, without the repeated-file check.
        if (es(t.TC, "T3") || es(t.TC, "LQ")) {
            paso([&] {
                if (existe(archivo))
                    imprimir(archivo, t, t.Formula, formulasEmpresa(t));
            });
        } else {
            bool imprime = false;
            paso([&] {
                // On screen, a copy whose file equals the previous copy's file is skipped, so
                // consecutive copies that share a file are previewed once.
                imprime = existe(archivo)
                    && !(gReporte().Destino() == gReporte().DestinoPantalla() && !anterior.isEmpty()
                        && rt::textEquals(anterior, archivo));
            });
            if (imprime)
                imprimirCopia(t, archivo, copia, leyenda, paso);
        }
        // anterior moves on even when a copy is skipped.
        anterior = archivo;
    }
}

// Whether the named report gives way to the withholding or client-stock report: the working
// report is still one of those keys, or a payment order resolved its withholding key to the
// certificate's file.
bool certificadoNombrado(const Trabajo &t)
{
    const bool ordenDePago = es(t.TC.trimmed(), "OPG");
    for (const char *r : { "RETIGAN", "RETIBR", "RETIVA" })
        if (es(t.reporte, r) || (ordenDePago && es(t.TCReporte, r)))
            return true;
    return es(t.reporte, "STK5CLIENTE");
}

void reporteNombrado(Trabajo &t, rt::StepRunner &paso)
{
    // The whole named print is one step; a missing form file shows its message and prints nothing.
    paso([&] {
        if (!existe(t.Formulario))
            return;
        if (es(t.TC, "T3") || es(t.TC, "LQ")) {
            imprimir(t.Formulario, t, t.Formula, formulasEmpresa(t));
        } else if (gFunciones().EstaEnLista(
                       t.TC, { "RMC", "OC", "FCC", "NCC", "LNCC", "LNDC", "NDC", "FPC" })) {
            imprimir(t.Formulario, t, t.Formula, {}, QStringLiteral("RP_CPTESER"), QString(),
                QStringLiteral("RP_CpteObs"));
        } else if (certificadoNombrado(t)) {
            imprimir(t.reporte, t, t.Formula);
        } else {
            imprimir(t.Formulario, t, t.Formula);
        }
    });
}

void comandera(const Trabajo &t)
{
    // Any TC starting with "PE", in any letter case, reaches the kitchen printer as "PE". "PECO"
    // sets the kitchen flag, and "PEBA" or "PEBR" sets the bar flag.
    const bool pedido = t.TC.startsWith(QLatin1String("PE"), Qt::CaseInsensitive);
    const bool cocina = pedido && es(t.TC, "PECO");
    const bool barra = pedido && (es(t.TC, "PEBA") || es(t.TC, "PEBR"));
    ModImprimeEnComandera::ImprimeEnComandera(
        pedido ? QStringLiteral("PE") : t.TC, t.IdComprobante, t.DestinoDefault, cocina, barra);
}

} // namespace

// "Caja | COM1" gives "Caja" and "COM1". Text without a bar is all name with an empty port, and
// blank text leaves both empty.
void partirImpresora(const QString &texto, QString &nombre, QString &puerto)
{
    nombre.clear();
    puerto.clear();
    if (rt::Trim(texto).isEmpty())
        return;
    const int barra = texto.indexOf(QLatin1Char('|'));
    nombre = (barra < 0 ? texto : texto.left(barra)).trimmed();
    puerto = barra < 0 ? QString() : texto.mid(barra + 1).trimmed();
}

void imprimirComprobante(Trabajo &t, rt::StepRunner &paso)
{
    // The footer must be added before the next step sends the formulas to the engine, or it would
    // not print.
    pieDePagina(t, paso);
    paso([&] { gReporte().Formulas(t.formulas.lista, 0); });
    // The destination is resolved before the printer is set, because enImpresora reads it.
    paso([&] { destino(t); });
    paso([&] {
        if (enImpresora())
            asignarImpresora(t.Impresora);
    });
    // A copy count below one (none configured, or a negative setting) prints one copy.
    if (t.Copias < 1)
        t.Copias = 1;
    // "Selectivo" prints nothing here, but only after the formulas, destination and printer have
    // been set.
    if (paso.left() || es(t.DestinoDefault, "Selectivo"))
        return;
    // "Controlador Fiscal:" prints nothing unless the program is Zarpeno.
    if (es(t.DestinoDefault, "Controlador Fiscal:") && !es(rt::exeName(), "Zarpeno"))
        return;
    // Any destination that contains "Comandera" goes to the kitchen printer instead of to a
    // report.
    if (t.DestinoDefault.contains(QLatin1String("Comandera"), Qt::CaseInsensitive)) {
        paso([&] { comandera(t); });
        return;
    }
    const QString formulario = t.Formulario.trimmed();
    if (formulario.isEmpty() || es(formulario, "Todos"))
        copias(t, paso);
    else
        reporteNombrado(t, paso);
}

} // namespace ImpresionCpte
