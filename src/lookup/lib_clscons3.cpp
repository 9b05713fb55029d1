/*
 * Runs the program's lookups through one Lib_ClsCons3, created on first use. ConsultaSearch builds
 * the statement with consultas::armarSentencia and writes the search column and condition back. It
 * then shows either the tree dialog or the list dialog: settings are copied into a new dialog, the
 * dialog runs modally, its results are copied back and it is unloaded. Steps run through runners
 * that pass errors over. Once registered with the start-up, entregaDeInicio sets the connection
 * and the mask file.
 */
#include "lookup/lib_clscons3.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/inicio.h"
#include "db/db_dll.h"
#include "lookup/lib_frmcons3.h"
#include "lookup/lib_frmcons3tree.h"
#include "lookup/mascaras.h"
#include "lookup/rutas.h"
#include "lookup/sentencias.h"
#include "platform/runtime/step_runner.h"
#include "platform/ui/dialogs.h"

#include <QFileInfo>
#include <memory>

namespace {

std::unique_ptr<Lib_ClsCons3> &instancia()
{
    // The instance is function-local, so it is made on the first gConsulta call and resetConsulta
    // can drop it.
    static std::unique_ptr<Lib_ClsCons3> consulta;
    return consulta;
}

rt::Variant nivel(const QString &clave)
{
    const QString valor = ModGlobal::Cfg(clave);
    // An unset key gives the number 0; any other value is kept as text.
    return valor.isEmpty() ? rt::Variant(0) : rt::Variant(valor);
}

} // namespace

Lib_ClsCons3::Lib_ClsCons3()
{
    rt::StepRunner paso = rt::StepRunner::ignoring();
    paso([&] {
        CmpsDevueltos = nuevaColeccion();
        Valores = nuevaColeccion();
    });
    paso([&] { MuestraStock = ModGlobal::Cfg(QStringLiteral("MostrarStockenConsultas")); });
    paso([&] { StkNivel1 = nivel(QStringLiteral("Stk_Nivel1")); });
    paso([&] { StkNivel2 = nivel(QStringLiteral("Stk_Nivel2")); });
    paso([&] { StkNivel3 = nivel(QStringLiteral("Stk_Nivel3")); });
    paso([&] { StkNivel4 = nivel(QStringLiteral("Stk_Nivel4")); });
    paso([&] {
        // Only "SI", in any case, switches it on.
        UsaConsultaLike = ModGlobal::Cfg(QStringLiteral("UsaConsultaLike"))
                              .compare(QLatin1String("SI"), Qt::CaseInsensitive)
            == 0;
    });
}

Lib_ClsCons3::~Lib_ClsCons3() = default;

void Lib_ClsCons3::ConsultaSearch(const QString &SQL, Coleccion *CmpsDevueltos,
    const QString &Clave, QString *CampoBusqueda, QString *Where, const QString &SentenciaOpcional,
    bool TreeView, const QString &ValoresDefault)
{
    QString campo = CampoBusqueda ? *CampoBusqueda : QString();
    QString condicion = Where ? *Where : QString();
    Coleccion sinColumnas;
    Coleccion &cmps = CmpsDevueltos ? *CmpsDevueltos : sinColumnas;
    consultas::Armado a;
    // If building throws, the error is dropped and a keeps its default value.
    rt::ignoreErrors([&] {
        a = consultas::armarSentencia(SQL, campo, condicion, SentenciaOpcional,
            gUsarMascarasConsultas, gRutaMascaraConsultas);
    });
    if (CampoBusqueda)
        *CampoBusqueda = campo;
    if (Where)
        *Where = condicion;
    // With nothing to show, CampoDevuelto and the caller's collection are left as they are; campo
    // and condicion have already been handed back.
    if (!a.mostrar)
        return;
    // The tree dialog receives only the statement, CampoDevuelto and Checks.
    if (TreeView)
        consultaArbol(a.sentencia);
    else
        consultaLista(a.sentencia, cmps, Clave, campo, ValoresDefault);

    CampoDevuelto.clear();
    // cmps refers to the caller's handle: clear empties the shared collection, and reset leaves
    // the caller with none.
    if (cmps) {
        cmps->clear();
        cmps.reset();
    }
    // The class's own list stays usable when a caller passed it back.
    if (!this->CmpsDevueltos)
        this->CmpsDevueltos = nuevaColeccion();
}

void Lib_ClsCons3::consultaLista(const QString &sentencia, Coleccion &cmps, const QString &Clave,
    const QString &CampoBusqueda, const QString &ValoresDefault)
{
    rt::StepRunner paso = rt::StepRunner::ignoring();
    auto dlg = std::make_unique<Lib_FrmCons3>();
    paso([&] {
        dlg->StkNivel1 = StkNivel1;
        dlg->StkNivel2 = StkNivel2;
        dlg->StkNivel3 = StkNivel3;
        dlg->StkNivel4 = StkNivel4;
        dlg->MuestraStock = MuestraStock;
        dlg->CfgUsaConsultaLIKE = UsaConsultaLike;
        // When ORDER BY appears nowhere in the statement, the dialog sorts by its first column
        // after loading.
        dlg->OrdenarPorLwv = !sentencia.contains(QLatin1String("ORDER BY"), Qt::CaseInsensitive);
        dlg->FiltroInicial = Clave;
        dlg->CampoBusqueda = CampoBusqueda;
    });
    paso([&] {
        if (gConnString.isEmpty())
            gConnString = gDB().gConnString;
    });
    paso([&] {
        dlg->SQL = sentencia;
        dlg->gConnString = gConnString;
        dlg->CampoDevuelto = CampoDevuelto;
        dlg->CheckBoxes = Checks;
        dlg->UsaCantidades = UsaCantidades;
        dlg->ValoresDefault = ValoresDefault;
    });
    // Both sides start with none, so what the dialog sets is exactly what comes back.
    Valores.reset();
    Cantidades.reset();
    dlg->CmpsDevueltos = cmps;
    dlg->Valores.reset();
    dlg->Cantidades.reset();
    // Multiple choice starts with no row checked (touching the list loads the dialog).
    paso([&] {
        if (!Checks)
            return;
        ModeloLista &l = dlg->lista();
        for (int r = 0; r < l.cantidadFilas(); ++r) {
            if (l.marcada(r))
                l.setMarcada(r, false);
        }
    });
    paso([&] { ui::dialogs().showModal(dlg.get(), QStringLiteral("Lib_FrmCons3")); });
    // Checks applies to one lookup only.
    Checks = false;
    Valores = dlg->Valores;
    Cantidades = dlg->Cantidades;
    ValorDevuelto = dlg->ValorDevuelto;
    dlg->CampoDevuelto.clear();
    // Form_Unload saves the column widths when GrabarCfg is set and drops the rows.
    paso([&] { dlg->Form_Unload(); });
}

void Lib_ClsCons3::consultaArbol(const QString &sentencia)
{
    rt::StepRunner paso = rt::StepRunner::ignoring();
    auto dlg = std::make_unique<Lib_FrmCons3Tree>();
    paso([&] {
        dlg->SQL = sentencia;
        dlg->CampoDevuelto = CampoDevuelto;
        dlg->CheckBoxes = Checks;
    });
    Valores.reset();
    paso([&] { ui::dialogs().showModal(dlg.get(), QStringLiteral("Lib_FrmCons3Tree")); });
    ValorDevuelto = dlg->ValorDevuelto;
    Valores = dlg->Valores;
    Checks = false;
    paso([&] { dlg->Form_Unload(); });
}

Lib_ClsCons3 &gConsulta()
{
    // The instance is made on first use and lives until resetConsulta.
    std::unique_ptr<Lib_ClsCons3> &c = instancia();
    if (!c)
        c = std::make_unique<Lib_ClsCons3>();
    return *c;
}

void resetConsulta()
{
    instancia().reset();
}

namespace consultas {

void entregaDeInicio(const QString &carpetaPrograma)
{
    rt::StepRunner paso = rt::StepRunner::ignoring();
    Lib_ClsCons3 &c = gConsulta();
    paso([&] { c.gConnString = gDB().gConnString; });
    paso([&] { c.gUsarMascarasConsultas = true; });
    paso([&] { c.gRutaMascaraConsultas = resolverRuta(carpetaPrograma + ArchivoMascaras); });
    // A failure writing the default masks reaches the start-up, which ends there.
    if (!QFileInfo(c.gRutaMascaraConsultas).isFile())
        ModGlobal::AgregarMascarasBasicas();
}

void registrarEnInicio()
{
    inicio::setEntregaConsultas(&entregaDeInicio);
}

} // namespace consultas
