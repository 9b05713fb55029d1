// The first half of a voucher print: family, formulas, printer settings, copies, selection
// formula, sort field and report files.
#include "voucher_print/impresora_comprobante.h"
#include "voucher_print/imprimir_comprobante.h"
#include "voucher_print/imprimir_comprobante_p.h"
#include "voucher_print/texto_sql.h"

#include "core/config.h"
#include "core/inicio.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variant.h"
#include "voucher_prep/empresa_asiento.h"

namespace ImpresionCpte {

namespace {

// Every code test in this file goes through rt::textEquals against a Latin-1 literal.
bool es(const QString &a, const char *b)
{
    return rt::textEquals(a, QLatin1String(b));
}

bool esUno(const QString &a, std::initializer_list<const char *> lista)
{
    for (const char *b : lista)
        if (es(a, b))
            return true;
    return false;
}

// Withholding certificates are recognised by the working report name, not by TC, and tipoPagos
// uses this to choose its branch.
bool esRetencion(const QString &reporte)
{
    return esUno(reporte, { "RETIGAN", "RETIBR", "RETIVA", "RETSUSS" });
}

// A key value inside a formula's quotes.
QString clave(const char *nombre)
{
    // The setting is read by name through Cfg and its apostrophes are doubled before it goes
    // between formula quotes.
    return comillas(ModGlobal::Cfg(QLatin1String(nombre)));
}

void agregar(Trabajo &t, const QString &formula)
{
    ModGlobal::AgregarFormula(t.formulas, formula);
}

// Formula continued with " AND " when it already holds something.
void clausula(Trabajo &t, const QString &texto)
{
    // Emptiness is judged after Trim, so a Formula of blanks only gets the text with no AND. For
    // example, empty then A gives A, and A then B gives A AND B.
    t.Formula += (rt::Trim(t.Formula).isEmpty() ? QString() : QStringLiteral(" AND ")) + texto;
}

void ordenCero(Trabajo &t, const QString &valor)
{
    // Orden must already hold an element, and an empty sort list raises error 9 instead of
    // growing.
    if (t.Orden.isEmpty())
        throw ErrorVB(rt::err::SubscriptOutOfRange);
    t.Orden[0] = valor;
}

bool sistema(const QString &TC, const char *nombre)
{
    // True when V_TA_CPTE has a row for TC whose SISTEMA equals the given name; this tells
    // accounting and stock voucher types apart.
    return gDB().ExisteEnTabla(QStringLiteral("V_TA_CPTE"), TC, QStringLiteral("CODIGO"), nullptr,
        rt::Variant(8),
        QStringLiteral("CODIGO='") + comillas(TC) + QStringLiteral("' AND SISTEMA='")
            + QLatin1String(nombre) + QLatin1Char('\''),
        true);
}

// The complement as a bare whole number; anything else is error 13.
QString complemento(const Trabajo &t)
{
    bool ok = false;
    // Blanks around the value are dropped before parsing and the number is written back out, so "
    // 007" becomes 7. An empty complement also fails.
    const qlonglong n = t.IdComplemento.trimmed().toLongLong(&ok);
    if (!ok)
        throw ErrorVB(rt::err::TypeMismatch,
            QStringLiteral("El complemento no es un número entero: ") + t.IdComplemento);
    return QString::number(n);
}

QString id(const Trabajo &t)
{
    return comillas(t.IdComprobante.trimmed());
}

QString tc4(const QString &tc)
{
    return comillas(gFunciones().FormatearCodigo(tc, 4));
}

QString puesto()
{
    // The workstation key is the machine name and the user name joined by a bar, compared with the
    // USUARIO column of the auxiliary table.
    return comillas(gEntorno().NombreMaquina() + QLatin1Char('|') + gEntorno().NombreUsuario());
}

// Report calls: the result becomes the working report, the copies fill Archivos.
void reporte(Trabajo &t, QString nombre, const QString &sinPrefijo = {}, const QString &idCpte = {})
{
    // NombreReporte fills Archivos with the copy files, and its result replaces t.reporte.
    t.reporte = ModGlobal::NombreReporte(nombre, sinPrefijo, &t.Archivos, idCpte);
}

QString llave(const Trabajo &t)
{
    // Untrimmed TC, a dash and the letter; for example FC and A give FC-A.
    return t.TC + QLatin1Char('-') + t.Letra;
}

// The id, complement and workstation clause of the commercial vouchers.
QString clausulaId(const Trabajo &t)
{
    return QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + id(t)
        + QStringLiteral("' AND {V_MV_CPTE.IDCOMPLEMENTO} = ") + complemento(t)
        + QStringLiteral(" AND {Aux_MV_CPte.USUARIO} = '") + puesto() + QLatin1Char('\'');
}

QString conDosRpt(const QString &archivo)
{
    // The last four characters are replaced by 2.rpt, so FACT.rpt becomes FACT2.rpt. A name
    // shorter than four characters raises error 5.
    if (archivo.size() < 4)
        throw ErrorVB(rt::err::InvalidCall);
    return archivo.left(archivo.size() - 4) + QStringLiteral("2.rpt");
}

QString clausulaPedido(const Trabajo &t)
{
    return QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + id(t)
        + QStringLiteral("' AND {V_MV_CPTE.TC} = 'PE'");
}

void tipoComercial(Trabajo &t, rt::StepRunner &paso)
{
    // The working report is captured before the steps run, because the report step below replaces
    // t.reporte and the OT2 check must see the earlier value.
    const QString valor = t.reporte;
    paso([&] {
        clausula(t, QStringLiteral(" {V_MV_CPTE.TC} = '") + tc4(t.TC) + QLatin1Char('\''));
    });
    paso([&] {
        if (!t.SinFiltroId)
            clausula(t, clausulaId(t));
    });
    paso([&] { reporte(t, llave(t), QString(), t.IdComprobante.trimmed()); });
    paso([&] {
        if (!es(valor.trimmed(), "OT2"))
            return;
        // The working report and every copy file are all switched to their 2.rpt variant.
        t.reporte = conDosRpt(t.reporte);
        for (QString &a : t.Archivos)
            a = conDosRpt(a);
    });
}

void tipoPagos(Trabajo &t, rt::StepRunner &paso, bool ordenDePago)
{
    // Decided from the report set before these steps, since the final report step replaces it.
    const bool retencion = esRetencion(t.reporte);
    // Payment vouchers start from an empty Formula, which discards any clause added earlier by the
    // stock family.
    paso([&] { t.Formula.clear(); });
    if (ordenDePago || retencion) {
        paso([&] {
            clausula(t, QStringLiteral("{V_MV_CPTE.TC} = '") + tc4(t.TC) + QLatin1Char('\''));
        });
        paso([&] {
            if (t.SinFiltroId)
                return;
            QString c
                = QStringLiteral(" {V_MV_CPTE.IDCOMPROBANTE} = '") + id(t) + QLatin1Char('\'');
            // Withholding certificates are filtered by TC and id only; other pay orders are also
            // filtered by this workstation's section.
            if (!retencion)
                c += QStringLiteral(" and {AUX_MV_CPTE.USUARIO} = '")
                    + comillas(ModGlobal::gSeccionPC) + QLatin1Char('\'');
            clausula(t, c);
        });
        // A withholding certificate resolves its own key, so that its copies have files.
        paso([&] { reporte(t, retencion ? t.reporte : llave(t)); });
        return;
    }
    // PG and PGFP filter the auxiliary table by TC, section, and id with complement, and always
    // print LiqOPG.
    paso([&] {
        clausula(t, QStringLiteral("{AUX_MV_CPTE.TC} = '") + tc4(t.TC) + QLatin1Char('\''));
    });
    paso([&] {
        clausula(t,
            QStringLiteral("{AUX_MV_CPTE.USUARIO} = '") + comillas(ModGlobal::gSeccionPC)
                + QLatin1Char('\''));
    });
    paso([&] {
        if (!t.SinFiltroId)
            clausula(t,
                QStringLiteral(" {AUX_MV_CPTE.IDCOMPROBANTE} = '") + id(t)
                    + QStringLiteral("' AND {AUX_MV_CPTE.IDCOMPLEMENTO} = ") + complemento(t));
    });
    paso([&] { reporte(t, QStringLiteral("LiqOPG")); });
}

void tipoCobranza(Trabajo &t, rt::StepRunner &paso)
{
    paso([&] {
        clausula(t, QStringLiteral(" {AUX_MV_CPTE.TC} = '") + tc4(t.TC) + QLatin1Char('\''));
    });
    paso([&] {
        clausula(t,
            QStringLiteral(" {AUX_MV_CPTE.IDCOMPROBANTE} = '") + id(t)
                + QStringLiteral("' AND {AUX_MV_CPTE.IDCOMPLEMENTO} = ") + complemento(t));
    });
    paso([&] {
        clausula(t,
            QStringLiteral(" {AUX_MV_CPTE.USUARIO} = '") + comillas(ModGlobal::gSeccionPC)
                + QLatin1Char('\''));
    });
    // Collections replace the sort list with a single empty field, so the later steps can index
    // it.
    paso([&] { t.Orden = QStringList { QString() }; });
    paso([&] { reporte(t, llave(t)); });
}

// The voucher-type table: the first row that lists TC (trimmed) applies.
void porTipo(Trabajo &t, rt::StepRunner &paso)
{
    // Only the table lookup uses the trimmed TC; tc4 and llave still read t.TC as given.
    const QString tc = t.TC.trimmed();
    if (esUno(tc,
            { "OT", "PR", "RM", "FC", "NC", "NCFP", "ND", "FP", "NP", "GF", "TK", "TKFC",
                "REC" })) {
        tipoComercial(t, paso);
    } else if (es(tc, "OP")) {
        paso([&] {
            clausula(t, QStringLiteral(" {V_MV_CPTE.TC} = '") + tc4(t.TC) + QLatin1Char('\''));
        });
        paso([&] {
            if (!t.SinFiltroId)
                clausula(t,
                    QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + id(t) + QStringLiteral("' "));
        });
        // OP sorts ascending on the insumo line id.
        paso([&] { ordenCero(t, QStringLiteral("+{V_Mv_CpteInsumos.Id}")); });
        paso([&] { reporte(t, llave(t)); });
    } else if (es(tc, "PE")) {
        paso([&] { ordenCero(t, QString()); });
        paso([&] { reporte(t, QStringLiteral("ParteConsumoPE")); });
    } else if (es(tc, "IR")) {
        paso([&] { clausula(t, QStringLiteral(" {V_MV_STOCK.TC} = 'IR'")); });
        paso([&] {
            if (!t.SinFiltroId)
                clausula(t,
                    QStringLiteral("{V_MV_STOCK.IDCOMPROBANTE} = '") + id(t)
                        + QStringLiteral("' "));
        });
        paso([&] { ordenCero(t, QString()); });
        paso([&] { reporte(t, QStringLiteral("IR-OC")); });
    } else if (esUno(tc, { "PEC", "PECO", "PEBA", "PEBR" })) {
        if (es(tc, "PEC")) {
            paso([&] {
                // PEC goes to the printer only when the type's default destination is Impresora,
                // and to the screen otherwise; the other command types keep the current
                // destination.
                if (es(t.DestinoDefault, "Impresora")) {
                    t.Destino = gReporte().DestinoImpresora();
                    gReporte().Destino(t.Destino);
                } else {
                    gReporte().Destino(gReporte().DestinoPantalla());
                }
            });
        }
        paso([&] { clausula(t, clausulaPedido(t)); });
        // Of the four command codes, the fall-through COMANDA_BAR2 is reached only by PEBR.
        const char *nombre = es(tc, "PEC") ? "COMANDA"
            : es(tc, "PECO")               ? "COMANDA_COCINA"
            : es(tc, "PEBA")               ? "COMANDA_BAR"
                                           : "COMANDA_BAR2";
        paso([&] { reporte(t, QLatin1String(nombre)); });
    } else if (es(tc, "T3")) {
        paso([&] {
            // T3 replaces Formula outright, and with SinFiltroId set it leaves whatever Formula
            // already held.
            if (!t.SinFiltroId)
                t.Formula = QStringLiteral("({v_mv_cpte.tc} = 'OT') and (")
                    + QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + id(t) + QStringLiteral("' ")
                    + QStringLiteral(")");
        });
        paso([&] { reporte(t, QStringLiteral("RP_MV_3ros"), ModGlobal::gSeccionPC); });
    } else if (es(tc, "LQ")) {
        paso([&] {
            // LQ filters by id even when SinFiltroId is set, and replaces any earlier Formula.
            t.Formula = QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + id(t)
                + QStringLiteral("' AND {V_MV_CPTE.TC} = 'OT'");
        });
        paso([&] { reporte(t, QStringLiteral("RP_Liq_Com"), ModGlobal::gSeccionPC); });
    } else if (esUno(tc, { "STK5", "STK7" })) {
        paso([&] {
            // A STK5CLIENTE report chosen beforehand is kept; otherwise the TC-letter key picks
            // the report.
            if (!es(t.reporte.trimmed(), "STK5CLIENTE"))
                reporte(t, llave(t));
        });
    } else if (es(tc, "OPG")) {
        tipoPagos(t, paso, true);
    } else if (esUno(tc, { "PG", "PGFP" })) {
        tipoPagos(t, paso, false);
    } else if (esUno(tc, { "CB", "CBCT", "CBFP" })) {
        tipoCobranza(t, paso);
    } else if (es(tc, "AutOt")) {
        paso([&] {
            clausula(t,
                QStringLiteral(" {V_MV_CPTE.TC} = '") + tc4(QStringLiteral("OT"))
                    + QLatin1Char('\''));
        });
        paso([&] {
            if (!t.SinFiltroId)
                clausula(t, clausulaId(t));
        });
        paso([&] { ordenCero(t, QStringLiteral("+{Aux_Mv_Cpte.ID}")); });
        paso([&] { reporte(t, QStringLiteral("AutOT")); });
        // Every copy file becomes the resolved AutOT report.
        paso([&] { t.Archivos.fill(t.reporte); });
    } else if (esUno(tc,
                   { "RMC", "OC", "FCC", "NCC", "LNCC", "NCCP", "NDC", "LNDC", "FPC", "LQCO" })) {
        // Purchase vouchers resolve the report before adding their clause, and the clause uses the
        // trimmed TC rather than the four-character code.
        paso([&] { reporte(t, llave(t)); });
        paso([&] {
            clausula(t,
                QStringLiteral("{C_MV_CPTE.IDCOMPROBANTE} = '") + id(t)
                    + QStringLiteral("' AND {C_MV_CPTE.TC} = '") + comillas(t.TC.trimmed())
                    + QLatin1Char('\''));
        });
    }
}

void empresa(Trabajo &t, rt::StepRunner &paso)
{
    QString unidad;
    paso([&] {
        // Only sales and collection types look up their business unit; for any other TC the unit
        // passed on below is empty. This list is matched against the untrimmed TC.
        if (!esUno(t.TC,
                { "OT", "PR", "RM", "FC", "NC", "NCFP", "ND", "FP", "NP", "GF", "TK", "TKFC", "CB",
                    "CBFP", "CBCT", "OPG", "PG", "REC" }))
            return;
        RecordsetPtr rs;
        QString sql = QStringLiteral("Select UNegocio from v_mv_cpte WHERE TC = '") + comillas(t.TC)
            + QStringLiteral("' AND IDCOMPROBANTE = '") + comillas(t.IdComprobante)
            + QLatin1Char('\'');
        gDB().AbrirRecordset(sql, rs);
        // Without a row the unit stays empty.
        if (!abierto(rs).Eof())
            unidad = gFunciones().ValorATexto(rs->value(QStringLiteral("unegocio")));
        gDB().CierraRecordset(rs);
    });
    paso([&] { ModGlobal::ObtenerEmpresaUnidadNegocio(unidad, t.NombreEmpresa, t.Cuit); });
}

void formulasEmpresa(Trabajo &t, rt::StepRunner &paso)
{
    // The list is reset first, so it holds only the assignments added below.
    paso([&] { ModGlobal::ReiniciarFormulas(t.formulas); });
    auto direccion = [] {
        return QStringLiteral("Direccion = '") + clave("CALLE") + QLatin1Char(' ') + clave("NUMERO")
            + QStringLiteral("  ") + clave("PISO") + QLatin1Char(' ') + clave("Departamento")
            + QLatin1Char('\'');
    };
    auto localidad
        = [] { return QStringLiteral("Localidad= '") + clave("LOCALIDAD") + QLatin1Char('\''); };
    auto postal
        = [] { return QStringLiteral("CodigoPostal= '") + clave("CPOSTAL") + QLatin1Char('\''); };
    auto telefono = [] {
        return QStringLiteral("Telefono= 'Telefono:")
            + comillas(ModGlobal::Cfg(QStringLiteral("TELEFONO")).trimmed()) + QLatin1Char('\'');
    };
    // The company name and address assignments are left out for IR and for stock vouchers, but the
    // address texts are still stored on Trabajo for IR.
    if (!es(t.TC, "IR") && !t.stock) {
        paso([&] {
            agregar(t,
                QStringLiteral("NombreEmpresa = '") + comillas(t.NombreEmpresa)
                    + QLatin1Char('\''));
        });
        paso([&] { agregar(t, direccion()); });
        paso([&] { agregar(t, localidad()); });
        paso([&] { agregar(t, postal()); });
        paso([&] { agregar(t, telefono()); });
    }
    if (!t.stock) {
        paso([&] { t.FormulaDireccion = direccion(); });
        paso([&] { t.FormulaLocalidad = localidad(); });
        paso([&] { t.FormulaCodigoPostal = postal(); });
        paso([&] { t.FormulaTelefono = telefono(); });
    }
    // The VAT condition and CUIT are added except for stock and RMC reports, T3, IR and stock
    // vouchers.
    if (!esUno(t.reporte.trimmed(), { "STK5", "STK7", "RMC", "STK5CLIENTE" })
        && !esUno(t.TC, { "T3", "IR" }) && !t.stock) {
        paso([&] {
            const QString iva
                = gDB()
                      .DatosTabla(QStringLiteral("TA_CONDIVA"),
                          ModGlobal::Cfg(QStringLiteral("CONDIVA")), QStringLiteral("DESCRIPCION"),
                          QStringLiteral("Codigo"), rt::Variant(8), QString(), true, false)
                      .text();
            agregar(t, QStringLiteral("Condicion IVA= 'IVA:") + comillas(iva) + QLatin1Char('\''));
        });
        paso([&] {
            agregar(t, QStringLiteral("CUIT= 'CUIT:") + comillas(t.Cuit) + QLatin1Char('\''));
        });
    }
    if (!t.stock) {
        paso([&] {
            // An empty caller list raises error 9 before any of its items is appended.
            if (t.Formulas.isEmpty())
                throw ErrorVB(rt::err::SubscriptOutOfRange);
        });
        // The caller's formulas follow the company ones, one step each, in their order.
        for (const QString &f : std::as_const(t.Formulas))
            paso([&] { agregar(t, f); });
    }
}

void impresoraYCopias(Trabajo &t, rt::StepRunner &paso)
{
    paso([&] {
        // The letter is the thirteenth character of the id, the same position the payment lookup
        // uses.
        t.Letra = t.IdComprobante.mid(12, 1);
        // PEC takes the printer settings of PE.
        QString tc = es(t.TC, "PEC") ? QStringLiteral("PE") : t.TC;
        QString usuario;
        std::int16_t lineas = 0;
        ModGlobal::ObtieneImpresoraComprobante(
            tc, t.Letra, t.Impresora, t.Copias, lineas, t.DestinoDefault, usuario);
    });
    paso([&] {
        // An electronic voucher takes its copy count from copias_efactura instead, and a value
        // that reads as zero gives one copy.
        if (!gDB().ExisteEnTabla(QStringLiteral("V_MV_CPTE_ELECTRONICOS"), t.TC,
                QStringLiteral("TC"), nullptr, rt::Variant(8),
                QStringLiteral(" TC='") + comillas(t.TC) + QStringLiteral("' AND IDCOMPROBANTE='")
                    + comillas(t.IdComprobante) + QLatin1Char('\''),
                true))
            return;
        t.Copias = rt::Variant(
            gFunciones().TextoAMoneda(ModGlobal::Cfg(QStringLiteral("copias_efactura"))))
                       .toInteger();
        if (t.Copias == 0)
            t.Copias = 1;
        t.EsElectronico = true;
    });
    paso([&] {
        // UnaCopia overrides both the configured and the electronic copy counts, which is why it
        // runs last.
        if (t.UnaCopia)
            t.Copias = 1;
    });
}

void familiaStock(Trabajo &t, rt::StepRunner &paso)
{
    paso([&] {
        clausula(t, QStringLiteral(" {V_MV_STOCK.TC} = '") + comillas(t.TC) + QLatin1Char('\''));
    });
    paso([&] {
        if (!t.SinFiltroId)
            clausula(
                t, QStringLiteral("{V_MV_STOCK.IDCOMPROBANTE} = '") + id(t) + QStringLiteral("' "));
    });
    // Stock vouchers sort on an empty field and print STK5, and porTipo may still change the
    // report afterwards.
    paso([&] { ordenCero(t, QString()); });
    paso([&] { reporte(t, QStringLiteral("STK5")); });
}

} // namespace

bool prepararComprobante(Trabajo &t, rt::StepRunner &paso)
{
    paso([&] {
        // NCPE and RN count as accounting vouchers whatever their SISTEMA is.
        if (sistema(t.TC, "CONTABLE") || esUno(t.TC, { "NCPE", "RN" }))
            t.Contable = true;
    });
    paso([&] { t.stock = sistema(t.TC, "STOCK"); });
    // When Contable is set and paso.left() is false, the entries are printed and true is returned,
    // so none of the report setup below runs.
    if (t.Contable && !paso.left()) {
        bool centroCosto = es(t.Formulario, "Asientos con Centro de Costo");
        paso([&] {
            ModGlobal::ImprimirAsientosComprobante(t.TC, t.IdComprobante, t.Fecha, centroCosto);
        });
        return true;
    }
    // The order matters. The business unit fills the company name and CUIT before the formulas use
    // them. The printer step sets Letra before porTipo builds report keys. The stock family runs
    // before porTipo, which may override its report or sort.
    empresa(t, paso);
    formulasEmpresa(t, paso);
    impresoraYCopias(t, paso);
    if (t.stock)
        familiaStock(t, paso);
    porTipo(t, paso);
    // False tells the caller that a report job was prepared rather than accounting entries
    // printed.
    return false;
}

} // namespace ImpresionCpte
