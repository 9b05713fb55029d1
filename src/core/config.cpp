/*
 * Reads and writes keyed rows of a configuration table through a DB_Dll connection and loads them
 * into the ModGlobal values. leer and grabar do the work for the main and the statistics
 * connection alike. Each splits its work into runner steps so that failures are handled one step
 * at a time. Readers ask ManejoError and return an empty text unless told to ignore; writers only
 * log. LeerConfiguracion calls Cfg once per key and converts each text with one of the regla
 * functions. It stops running steps once the main connection is no longer open.
 */
#include "core/config.h"

#include "core/errors.h"
#include "core/instalacion.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/ado.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"

#include <cmath>

namespace ModGlobal {

QString gTablaConfiguracion;

bool gMostrarStockenConsultas = false;
QString gTituloClientes;
QString gTituloProveedores;
QString gArchivoTareas;
bool gExigeClaveConsultaLike = false;
bool gUsaConsultaLike = false;
QString gCantidadDecimales;
bool gConfidencialidad = false;
bool gUsaMultilesMonedas = false;
bool gUsaFacturaProforma = false;
bool gUsaCentroCosto = false;
bool gUsaStockUdKg = false;
QString gUnidadNegocio;
QString gUnidadMedidaM3;
QString gUnidadMedidaBL;
QString gUnidadMedidaKG;
std::int16_t gPeriodo = 0;
bool gRazonSocialPorUneg = false;
bool gValidaCodigoBarra = false;
bool gConfiguracionLeida = false;
std::int32_t gColorFondo = 0;
std::int32_t gColorLetra = 0;
bool gModuloOrdenTrabajo = false;
bool gVentasModificaCPrecio = false;
bool gComprasModificaCPrecio = false;
bool gMaderera = false;
QString gMadTiras;
QString gMadP2;
QString gMadML;
QString gMadM2;
QString gMadHojas;
QString gMadMLP2;
QString gMadM2P2;
QString gMadMLM2;
QString gCuentaCtroDist;
rt::Currency gMaxDto;
rt::Currency gMaxDtoProforma;
bool gPideClaveStockNeg = false;
bool gPideClaveMarkUpBase = false;
bool gPideClaveLimiteCredito = false;
bool gBloqueoActivo = false;
bool gUtilizarFechaDia = false;
bool gAsignaLoteIng = false;
bool gAsignaLoteIngOP = false;
std::int16_t gCondIvaEmpresa = 0;
QString gTopDefault;

QString gUsuarioLogeado;

namespace {

// Quotes a text as an SQL string literal by doubling each single quote, so it's becomes 'it''s'.
QString literal(const QString &texto)
{
    QString t = texto;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Used on the early-exit path. The close is attempted with its errors swallowed, and the pointer
// is reset whether or not a recordset existed.
void cerrar(DB_Dll &db, RecordsetPtr &rs)
{
    if (rs)
        rt::ignoreErrors([&] { db.CierraRecordset(rs); });
    rs.reset();
}

// The steps fill resultado and aux in order, and the recordset is closed as the last step. rutina
// only names the routine for the error dialog.
QString leer(DB_Dll &db, const QString &rutina, const QString &Clave, QString *ValorAux)
{
    QString resultado;
    QString aux;
    bool hayAux = false;
    RecordsetPtr rs;
    bool sinFila = true;
    const QString clave = rt::Trim(Clave);
    QString sql;

    // Ignore goes on with the next step; any other answer leaves with an empty text.
    rt::StepRunner paso([&](const ErrorVB &e) {
        const int respuesta = ManejoError(e, std::nullopt, rt::Variant(rutina));
        return respuesta == rt::AnswerIgnore ? rt::AnswerIgnore : 0;
    });
    paso([&] {
        if (rt::Trim(gTablaConfiguracion).isEmpty())
            gTablaConfiguracion = QStringLiteral("TA_CONFIGURACION");
    });
    paso([&] {
        sql = QStringLiteral("SELECT VALOR, valoraux FROM ") + gTablaConfiguracion
            + QStringLiteral(" with(nolock)  WHERE CLAVE = ") + literal(clave);
    });
    // Only these two date keys have the whole statement turned to upper case, including the table
    // name and the quoted key.
    paso([&] {
        if (rt::textEquals(clave, QStringLiteral("[FECHA DESDE]"))
            || rt::textEquals(clave, QStringLiteral("[FECHA HASTA]")))
            sql = sql.toUpper();
    });
    paso([&] {
        rs = ado::Recordset::create();
        db.AbrirRecordset(sql, rs);
    });
    paso([&] { sinFila = rs->Eof(); });
    // A missing key yields a single blank and an empty auxiliary value, distinguishing it from a
    // stored empty text. hayAux makes ValorAux get written in both branches.
    paso([&] {
        if (sinFila) {
            resultado = QStringLiteral(" ");
            aux.clear();
            hayAux = true;
        } else {
            resultado = gFunciones().ValorATexto(rs->value(QStringLiteral("VALOR")));
        }
    });
    paso([&] {
        if (!sinFila) {
            aux = gFunciones().ValorATexto(rs->value(QStringLiteral("valoraux")));
            hayAux = true;
        }
    });
    paso([&] {
        db.CierraRecordset(rs);
        rs.reset();
    });
    // left() is true once a handler answered anything but Ignore. The recordset may still be open
    // then, so it is closed with errors ignored, and ValorAux is left untouched.
    if (paso.left()) {
        cerrar(db, rs);
        return QString();
    }
    if (hayAux && ValorAux)
        *ValorAux = aux;
    // The THEME test uses the key as passed and the result trimmed, so a missing THEME key, which
    // produced " ", also becomes "1".
    if (Clave.compare(QLatin1String("THEME"), Qt::CaseInsensitive) == 0
        && rt::Trim(resultado).isEmpty())
        resultado = QStringLiteral("1");
    return resultado;
}

// A failure of a configuration writer goes to the error log; nothing is shown.
void registrarFallo(const QString &rutina, const ErrorVB &e)
{
    // Logging runs with its own errors ignored, so a failure while writing the log never reaches
    // the caller of the writer.
    rt::ignoreErrors([&] {
        const QString linea = ErrorLog::line(
            rt::Variant(rutina), ErrorLog::prompt(e.number, ErrorLog::scrub(e.description)), 0);
        ErrorLog::append(ErrorLog::folder() + QStringLiteral("VXERR.LOG"), linea);
    });
}

void grabar(DB_Dll &db, const QString &rutina, const QString &Clave, const rt::Variant &Valor,
    const QString &ValorAux, bool PoliticaNegocio, const QString &Grupo, bool TrimValor)
{
    // A writer called before any reader still names the table.
    if (rt::Trim(gTablaConfiguracion).isEmpty())
        gTablaConfiguracion = QStringLiteral("TA_CONFIGURACION");
    RecordsetPtr rs = ado::Recordset::create();
    QString sql = QStringLiteral("SELECT * FROM ") + gTablaConfiguracion
        + QStringLiteral(" with(nolock)  WHERE CLAVE = ") + literal(Clave);
    // AbrirRecordset reports a statement that fails itself; a recordset that did not open
    // leaves nothing to write.
    rt::ignoreErrors([&] { db.AbrirRecordset(sql, rs, db.gCnn.ptr(), 2, 3, -1, true); });
    // A closed recordset after the open leaves no row to update or add to. The failure is logged
    // with number 3704, and the writer returns before any step runs.
    if (rs->State() == ado::adStateClosed) {
        registrarFallo(rutina,
            ErrorVB(3704,
                QStringLiteral("No se pudo leer la clave ") + rt::Trim(Clave)
                    + QStringLiteral(" de ") + gTablaConfiguracion));
        return;
    }

    // Each failing step is logged and skipped, so the remaining fields are still assigned and
    // Update is still attempted.
    rt::StepRunner paso([&](const ErrorVB &e) {
        registrarFallo(rutina, e);
        return rt::AnswerIgnore;
    });
    bool hayFila = false;
    paso([&] { hayFila = !rs->Eof(); });
    // An existing row is overwritten in place; otherwise a new row is started and filled by the
    // steps below.
    paso([&] {
        if (hayFila)
            rs->MoveFirst();
        else
            rs->AddNew();
    });
    // Every field but PoliticaNegocio is stored as the text ValorATexto makes of the value. Each
    // goes in its own step, so one bad column does not stop the others.
    const auto asignar = [&](const char *campo, const rt::Variant &valor) {
        paso([&] {
            rs->Fields()
                ->Item(QLatin1String(campo))
                ->setValue(rt::Variant(gFunciones().ValorATexto(valor)));
        });
    };
    asignar("Grupo", Grupo);
    asignar("Clave", rt::UCase(rt::Trim(Clave)));
    if (TrimValor && !Valor.isNull())
        asignar("Valor", rt::Trim(Valor.text()));
    else
        asignar("Valor", Valor);
    // The flag is set as a Boolean variant, not converted to text like the other fields.
    paso([&] {
        rs->Fields()
            ->Item(QStringLiteral("PoliticaNegocio"))
            ->setValue(rt::Variant(PoliticaNegocio));
    });
    if (!ValorAux.isEmpty())
        asignar("ValorAux", rt::Trim(ValorAux));
    paso([&] { rs->Update(); });
    paso([&] { db.CierraRecordset(rs); });
}

// Rules of the loader.
bool reglaSI(const QString &v)
{
    // Exact match against "SI" with no trimming, so " SI" gives false.
    return rt::textEquals(v, QStringLiteral("SI"));
}
bool reglaSIRecortado(const QString &v)
{
    return reglaSI(rt::Trim(v));
}
bool reglaNoNO(const QString &v)
{
    // True for everything except "NO" after trimming, so a missing key, read as " ", turns the
    // option on.
    return !rt::textEquals(rt::Trim(v), QStringLiteral("NO"));
}
bool reglaBandera(const QString &v)
{
    // A missing key, read as " ", trims to empty and gives false; any other text except "NO" gives
    // true.
    return !(rt::Trim(v).isEmpty() || rt::textEquals(v, QStringLiteral("NO")));
}
std::int16_t reglaEntero(const QString &v)
{
    // The text is parsed with Val, and the result is narrowed with toInteger to the 16-bit field.
    return rt::Variant(rt::Val(v)).toInteger();
}
rt::Currency reglaImporte(const QString &v)
{
    return gFunciones().TextoAMoneda(v);
}
std::int32_t reglaColor(const QString &v)
{
    // The colour text is parsed as a currency amount and then narrowed to a 32-bit integer with
    // toLong.
    return rt::Variant(gFunciones().TextoAMoneda(v)).toLong();
}

// Whether the connection can still serve statements: opened and not closed since.
bool conexionUtil(DB_Dll &db)
{
    // gOpenFlag alone is not enough: the connection is asked for its state too, so one that was
    // closed after opening counts as unusable.
    return db.gOpenFlag && db.gCnn->State() == ado::adStateOpen;
}

} // namespace

QString Cfg(const QString &Clave)
{
    // Only the flag is tested here; a closed connection with the flag set still goes to leer and
    // its error handling.
    if (!gDB().gOpenFlag)
        return QString();
    return leer(gDB(), QStringLiteral("Cfg"), Clave, nullptr);
}

QString Cfg(const QString &Clave, QString &ValorAux)
{
    if (!gDB().gOpenFlag)
        return QString();
    return leer(gDB(), QStringLiteral("Cfg"), Clave, &ValorAux);
}

QString CfgVX(const QString &Clave)
{
    return leer(gDBEstadisticas(), QStringLiteral("CfgVX"), Clave, nullptr);
}

QString CfgVX(const QString &Clave, QString &ValorAux)
{
    return leer(gDBEstadisticas(), QStringLiteral("CfgVX"), Clave, &ValorAux);
}

void GrabaDfg(const QString &Clave, const rt::Variant &Valor, const QString &ValorAux,
    bool PoliticaNegocio, const QString &Grupo, bool TrimValor)
{
    grabar(gDB(), QStringLiteral("GrabaDfg"), Clave, Valor, ValorAux, PoliticaNegocio, Grupo,
        TrimValor);
}

void GrabaCfgVX(const QString &Clave, const rt::Variant &Valor, const QString &ValorAux,
    bool PoliticaNegocio, const QString &Grupo, bool TrimValor)
{
    grabar(gDBEstadisticas(), QStringLiteral("GrabaCfgVX"), Clave, Valor, ValorAux, PoliticaNegocio,
        Grupo, TrimValor);
}

void LeerConfiguracion(const QString &CarpetaPrograma)
{
    // Every step that fails is skipped; each key read shows its reader's own dialogs. Once the
    // main connection is lost the remaining steps are not run: each would only ask about the
    // same failure again.
    rt::StepRunner ignorando = rt::StepRunner::ignoring();
    // The wrapper checks the connection before every step, so once it is lost all later steps are
    // skipped. That includes the one setting gConfiguracionLeida, which then keeps its earlier
    // value.
    const auto paso = [&ignorando](auto &&paso) {
        if (conexionUtil(gDB()))
            ignorando(paso);
    };
    const auto clave = [](const char *k) { return Cfg(QLatin1String(k)); };

    paso([&] { gTablaConfiguracion = QStringLiteral("ta_configuracion"); });
    paso([&] { gMostrarStockenConsultas = reglaSI(clave("MostrarStockenConsultas")); });
    paso([&] { gTituloClientes = rt::Trim(clave("TituloClientes")); });
    paso([&] { gTituloProveedores = rt::Trim(clave("TituloProveedores")); });
    paso([&] { gArchivoTareas = CarpetaPrograma + QStringLiteral("VXDOCTareas.vlx"); });
    paso([&] { gExigeClaveConsultaLike = reglaSI(clave("EXIGECLAVECONSULTALIKEARTICULOS")); });
    paso([&] { gUsaConsultaLike = reglaSI(clave("UsaConsultaLike")); });
    paso([&] { gCantidadDecimales = clave("CantidadDecimales"); });
    paso([&] { gConfidencialidad = reglaSI(clave("SS_CONFIDENCIALIDAD")); });
    paso([&] {
        // The sales decimals replace the general value only for a program in the sales list, and
        // only when Val of the text is above 0. A missing key, " ", keeps the general value.
        if (Instalacion::enLista(Instalacion::Ventas, rt::exeName())) {
            const QString ventas = clave("CantidadDecimalesVentas");
            if (rt::Val(ventas) > 0)
                gCantidadDecimales = ventas;
        }
    });
    paso([&] { gUsaMultilesMonedas = reglaSI(clave("UsaMultilesMonedas")); });
    paso([&] { gUsaFacturaProforma = reglaSI(clave("UsaFacturaProforma")); });
    paso([&] { gUsaCentroCosto = reglaSI(clave("USACCOSTO")); });
    paso([&] { gUsaStockUdKg = reglaSI(clave("USA_STK_STOCK_UDKG")); });

    // The user's row: business unit and pro-forma invoices.
    RecordsetPtr rs;
    QString sql;
    // The user name is quoted with literal, so a name holding a quote still forms a well-formed
    // statement.
    paso([&] {
        sql = QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = ")
            + literal(gUsuarioLogeado);
        rs = ado::Recordset::create();
        gDB().AbrirRecordset(sql, rs);
    });
    bool hayUsuario = false;
    paso([&] { hayUsuario = !rs->Eof(); });
    paso([&] {
        if (hayUsuario)
            gUnidadNegocio = gFunciones().ValorATexto(rs->value(QStringLiteral("unegocio")));
    });
    paso([&] {
        // The user's verproforma column can only override a global yes. With the global flag off
        // it is not read, and a Null column keeps the global value.
        if (hayUsuario && gUsaFacturaProforma) {
            const rt::Variant ver = rs->value(QStringLiteral("verproforma"));
            if (!ver.isNull())
                gUsaFacturaProforma = ver.toBool();
        }
    });
    paso([&] {
        // The default applies both when no user row was found and when the row's unegocio read as
        // empty.
        if (gUnidadNegocio.isEmpty())
            gUnidadNegocio = QStringLiteral("   1");
    });
    paso([&] { gDB().CierraRecordset(rs); });

    paso([&] { gUnidadMedidaM3 = rt::Trim(clave("UNIDADDEMEDIDA_M3")); });
    paso([&] { gUnidadMedidaBL = rt::Trim(clave("UNIDADDEMEDIDA_BL")); });
    paso([&] { gUnidadMedidaKG = rt::Trim(clave("UNIDADDEMEDIDA_KG")); });
    paso([&] { gPeriodo = reglaEntero(clave("PERIODO")); });
    paso([&] { gRazonSocialPorUneg = reglaSIRecortado(clave("RazonSocialPorUneg")); });
    paso([&] { gValidaCodigoBarra = reglaSIRecortado(clave("VALIDACODIGOBARRA")); });
    // Set before the colours and later keys are read, so true here does not mean every later step
    // ran.
    paso([&] { gConfiguracionLeida = true; });
    paso([&] { gColorFondo = reglaColor(clave("CFondo")); });
    // A stored or parsed 0 is replaced by the fixed default; the text colour has no such default.
    paso([&] {
        if (gColorFondo == 0)
            gColorFondo = 16776960;
    });
    paso([&] { gColorLetra = reglaColor(clave("CLetra")); });
    paso([&] { gModuloOrdenTrabajo = reglaNoNO(clave("ModuloOrdenDeTrabajo")); });
    paso([&] { gVentasModificaCPrecio = reglaBandera(clave("V_ModificaCPrecio")); });
    paso([&] { gComprasModificaCPrecio = reglaBandera(clave("C_ModificaCPrecio")); });
    paso([&] { gMaderera = reglaBandera(clave("MADERERA")); });
    paso([&] { gMadTiras = rt::Trim(clave("MAD_TIRAS")); });
    paso([&] { gMadP2 = rt::Trim(clave("MAD_P2")); });
    paso([&] { gMadML = rt::Trim(clave("MAD_ML")); });
    paso([&] { gMadM2 = rt::Trim(clave("MAD_M2")); });
    paso([&] { gMadHojas = rt::Trim(clave("MAD_HOJAS")); });
    paso([&] { gMadMLP2 = rt::Trim(clave("MAD_ML_P2")); });
    paso([&] { gMadM2P2 = rt::Trim(clave("MAD_M2_P2")); });
    paso([&] { gMadMLM2 = rt::Trim(clave("MAD_ML_M2")); });
    paso([&] { gCuentaCtroDist = rt::Trim(clave("CuentaCtroDist")); });
    paso([&] { gMaxDto = reglaImporte(rt::Trim(clave("MaxDto"))); });
    paso([&] { gMaxDtoProforma = reglaImporte(rt::Trim(clave("MaxDtoProforma"))); });
    paso([&] { gPideClaveStockNeg = reglaBandera(clave("PideClave_StockNeg")); });
    paso([&] { gPideClaveMarkUpBase = reglaBandera(clave("PideClave_MarkUpBase")); });
    paso([&] { gPideClaveLimiteCredito = reglaBandera(clave("PideClave_LimiteCredito")); });
    paso([&] { gBloqueoActivo = reglaSI(clave("SS_BloqueoActivo")); });
    paso([&] { gUtilizarFechaDia = reglaSI(clave("UTILIZARFECHADIA")); });
    paso([&] { gAsignaLoteIng = reglaSI(clave("AsignacionAutomaticaDeLoteING")); });
    paso([&] { gAsignaLoteIngOP = reglaSI(clave("AsignacionAutomaticaDeLoteINGOP")); });
    paso([&] { gCondIvaEmpresa = reglaEntero(clave("CONDIVAEMPRESA")); });
    // Fallback chain: CONDIVAEMPRESA, then CONDIVA when that gives 0, then 1 when both give 0. A
    // load that runs to the end therefore never leaves the value at 0.
    paso([&] {
        if (gCondIvaEmpresa == 0)
            gCondIvaEmpresa = reglaEntero(clave("CONDIVA"));
    });
    paso([&] {
        if (gCondIvaEmpresa == 0)
            gCondIvaEmpresa = 1;
    });
    paso([&] { gTopDefault = clave("Top_Default"); });
    // A missing key reads as " ", which trims to empty and so also gets "1000". A stored value is
    // kept untrimmed.
    paso([&] {
        if (rt::Trim(gTopDefault).isEmpty())
            gTopDefault = QStringLiteral("1000");
    });
}

} // namespace ModGlobal
