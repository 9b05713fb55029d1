// The report form's range-box lookups end to end with the program's lookup service: the
// article list, the LIKE lookup, the family tree and the lookup by table name on the demo
// database, each returning the chosen code.
#include "app/servicio_consultas.h"
#include "core/config.h"
#include "lookup/lib_clscons3.h"
#include "lookup/lib_frmcons3.h"
#include "lookup/lib_frmcons3tree.h"
#include "lookup/mascaras.h"
#include "platform/runtime/environment.h"
#include "report/servicios_vecinos.h"
#include "report/terlamo_reporte.h"
#include "tests/lookup/consulta_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QPushButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Builds on the demo-database lookup fixture. The program's lookup service is installed after the
// base setup and cleared before the base teardown, so no test leaves a service behind for the
// next.
class ConsultasCamposTest : public ConsultaDemoTest
{
protected:
    void SetUp() override
    {
        ConsultaDemoTest::SetUp();
        terlamo::instalarServicioConsultas();
    }
    void TearDown() override
    {
        terlamo::setServicioConsultas(nullptr);
        ConsultaDemoTest::TearDown();
    }
    // The list dialog: the first row accepted; its CampoDevuelto value and the statement.
    void lista(QString &valor, QString &sql)
    {
        // Registers a script for the next Lib_FrmCons3 form shown. It must be called before
        // consultarCampo opens that form, which is why each loop iteration calls it first. The
        // captured references are filled only once the dialog actually appears.
        testsupport::dialogs().expectForm(QStringLiteral("Lib_FrmCons3"), [&](QWidget *w) {
            auto &d = *static_cast<Lib_FrmCons3 *>(w);
            sql = d.SQL.trimmed();
            // With no rows, nothing is chosen and valor stays empty. The caller's checks on the
            // result then fail instead of reading a missing row 0.
            if (d.lista().cantidadFilas() == 0)
                return;
            d.seleccionarFila(0);
            // The expected code is read from the column named by CampoDevuelto, the field the
            // lookup hands back. The comparison after the call therefore matches like with like.
            valor = d.lista().celda(0, d.IndiceColumna(d.CampoDevuelto)).trimmed();
            d.CmdAceptar->click();
        });
    }
    static void cfg(const char *clave, const char *valor)
    {
        // Stores one configuration value through ModGlobal::GrabaDfg with the "DATOS" argument;
        // the LIKE test uses it for UsaConsultaLIKE.
        ModGlobal::GrabaDfg(QLatin1String(clave), rt::Variant(QLatin1String(valor)), {}, false,
            QStringLiteral("DATOS"), true);
    }
};

} // namespace

TEST_F(ConsultasCamposTest, EveryKindOfRangeBoxLookupReturnsTheChosenCode)
{
    struct Caso
    {
        const char *tag;
        const char *sql; // the start of the statement the list received
    };
    // Each tag is paired with the prefix its statement must begin with. For VT_PROVEEDORES only
    // the TOP 1000 start is pinned.
    const Caso casos[] = {
        { "V_MA_ARTICULOS",
            "SELECT IdArticulo,DESCRIPCION,CUENTAPROVEEDOR AS PROVEEDOR FROM "
            "VT_MA_ARTICULOS" },
        { "VT_PROVEEDORES", "SELECT TOP 1000 " },
        { "V_TA_RUBROS", "select DESCRIPCION,IDRUBRO from V_TA_RUBROS" },
        { "V_TA_TIPOARTICULO", "select DESCRIPCION,IDTIPO from V_TA_TIPOARTICULO" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tag);
        QString valor;
        QString sql;
        lista(valor, sql);
        // An empty second argument means no search text, unlike the " a " passed in the LIKE test.
        const std::optional<QString> r = terlamo::consultarCampo(QLatin1String(c.tag), {});
        EXPECT_TRUE(sql.startsWith(QLatin1String(c.sql))) << sql.toStdString();
        ASSERT_TRUE(r.has_value());
        EXPECT_FALSE(r->isEmpty());
        EXPECT_EQ(r->toStdString(), valor.toStdString());
    }
}

TEST_F(ConsultasCamposTest, FamiliesOpenTheTree)
{
    testsupport::dialogs().expectForm(QStringLiteral("Lib_FrmCons3Tree"), [](QWidget *w) {
        auto &d = *static_cast<Lib_FrmCons3Tree *>(w);
        // Choosing node A0101 must give back 0101, the key without its leading letter.
        d.seleccionar(d.arbol().nodo(QStringLiteral("A0101")));
        d.CmdAceptar->click();
    });
    // value_or("-") turns a lookup that returned nothing into a visible mismatch.
    EXPECT_EQ(terlamo::consultarCampo(QStringLiteral("V_TA_FAMILIAS"), {}).value_or("-"),
        QStringLiteral("0101"));
}

TEST_F(ConsultasCamposTest, ArticlesAndSuppliersGoThroughTheLikeLookupWhenConfigured)
{
    // The three steps (turning UsaConsultaLIKE on, pointing the mask path at consultas.vlx beside
    // the program, and adding the basic masks) all happen before the first lookup. Together they
    // route both tags through the LIKE lookup.
    cfg("UsaConsultaLIKE", "SI");
    gConsulta().gRutaMascaraConsultas
        = QDir(rt::appPath()).filePath(QStringLiteral("consultas.vlx"));
    ModGlobal::AgregarMascarasBasicas();
    for (const char *tag : { "VT_PROVEEDORES", "V_MA_ARTICULOS" }) {
        SCOPED_TRACE(tag);
        QString valor;
        QString sql;
        lista(valor, sql);
        // The search text " a " reaches the statement trimmed and wrapped in wildcards, as the
        // LIKE '%a%' check below requires.
        const std::optional<QString> r
            = terlamo::consultarCampo(QLatin1String(tag), QStringLiteral(" a "));
        EXPECT_TRUE(sql.startsWith(QLatin1String("SELECT top 1000 "))) << sql.toStdString();
        EXPECT_TRUE(sql.contains(QLatin1String("LIKE '%a%'"))) << sql.toStdString();
        ASSERT_TRUE(r.has_value());
        EXPECT_FALSE(r->isEmpty());
        EXPECT_EQ(r->toStdString(), valor.toStdString());
    }
}
