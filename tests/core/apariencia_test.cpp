// Window appearance (skins, icon, tool-bar style) and the launcher of the suite's programs.
#include "core/apariencia.h"
#include "core/config.h"
#include "core/inicio.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "outside/trelvonrep/tbarrep.h"
#include "platform/runtime/environment.h"
#include "platform/shell/shell.h"
#include "platform/skin/skin_framework.h"
#include "tests/support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace ModGlobal;

// The program's icon resource can be taken away and put back (global scope: the resource's
// functions live there).
static void quitarRecursoIcono()
{
    // Removing the compiled-in icon lets the test reach the fallback to an icon file.
    Q_CLEANUP_RESOURCE(terlamo_iconos);
}
static void reponerRecursoIcono()
{
    Q_INIT_RESOURCE(terlamo_iconos);
}

namespace {

// A program folder holding the skins the program ships.
class CarpetaPrograma
{
public:
    CarpetaPrograma()
    {
        // The sample program folder is copied, and the INI cache is cleared so settings read by an
        // earlier test are not reused.
        copiar(testsupport::sourceDir() + QStringLiteral("/sample/programa"), m_dir.path());
        KoruVal2::Ini::vaciarCache();
    }
    QString ruta(const QString &relativa) const
    {
        return m_dir.path() + QLatin1Char('/') + relativa;
    }
    void escribirIni(const QString &texto)
    {
        // The INI is written as Latin-1 and the cache cleared, so the next read sees this text.
        testsupport::writeFile(ruta(QStringLiteral("QD731zt.INI")), texto.toLatin1());
        KoruVal2::Ini::vaciarCache();
    }

private:
    static void copiar(const QString &de, const QString &a)
    {
        // Recursive copy: each folder is created and then filled with its files and subfolders.
        QDir().mkpath(a);
        for (const QFileInfo &i :
            QDir(de).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (i.isDir())
                copiar(i.filePath(), a + QLatin1Char('/') + i.fileName());
            else
                QFile::copy(i.filePath(), a + QLatin1Char('/') + i.fileName());
        }
    }
    testsupport::ProgramFolder m_dir;
};

// A form like the program's: a skin object, a report tool bar and some controls.
struct Formulario
{
    // TBarRep1 is one of the bar names the tool-bar styling picks up, and the SkinFramework child
    // is what AplicarSkin needs on a form.
    Formulario(const QString &nombre = QStringLiteral("FrmPrueba"))
    {
        w.setObjectName(nombre);
        w.resize(420, 220);
        w.setWindowTitle(QStringLiteral("Terlamo"));
        marco = new skin::SkinFramework(&w);
        marco->setObjectName(QStringLiteral("SkinFramework1"));
        auto *l = new QVBoxLayout(&w);
        barra = new TrelvonRep2021::TBarRep(&w);
        barra->setObjectName(QStringLiteral("TBarRep1"));
        barra->addAction(QStringLiteral("Pantalla"));
        barra->addAction(QStringLiteral("Impresora"));
        l->addWidget(barra);
        l->addWidget(new QLabel(QStringLiteral("Desde:"), &w));
        l->addWidget(new QLineEdit(QStringLiteral("0001"), &w));
        l->addWidget(new QPushButton(QStringLiteral("Aceptar"), &w));
    }
    QWidget w;
    skin::SkinFramework *marco = nullptr;
    TrelvonRep2021::TBarRep *barra = nullptr;
};

QString leer(const QString &ruta)
{
    QFile f(ruta);
    // A file that cannot be opened reads as an empty string.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class AparienciaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The user and database names form the INI section; operador and gestion give
        // OPERADOR_GESTIONStyles.
        testsupport::shell().user = QStringLiteral("operador");
        gDB().gDBName = QStringLiteral("gestion");
        gFlatToolbars = rt::Variant();
    }
    void TearDown() override
    {
        // The globals the tests change are reset, so each case starts with no flat-toolbar value
        // and skin style 0.
        resetDBInstances();
        gFlatToolbars = rt::Variant();
        gEstiloSkin = 0;
    }
    CarpetaPrograma carpeta;
};

} // namespace

// ---- skins ------------------------------------------------------------------------------

TEST_F(AparienciaTest, StylesKeySelectsTheSkin)
{
    struct Caso
    {
        const char *linea; // the key's line in the section (nullptr: no key)
        int estilo;
        const char *archivo; // the sheet loaded
    };
    // With no key the style is 4. An empty, non-numeric or unknown value falls back to the
    // Office2007 sheet, though 9 is still recorded as the style. 2.6 rounds to 3.
    const Caso casos[] = {
        { "Styles=1", 1, "Styles/Vista.qss" },
        { "Styles=2", 2, "Styles/WinXP.Luna.qss" },
        { "Styles=3", 3, "Styles/WinXP.Royale.qss" },
        { "Styles=4", 4, "Styles/iTunes/Normalitunes.qss" },
        { nullptr, 4, "Styles/iTunes/Normalitunes.qss" },
        { "Styles=0", 0, "Styles/Office2007.qss" },
        { "Styles=", 0, "Styles/Office2007.qss" },
        { "Styles=azul", 0, "Styles/Office2007.qss" },
        { "Styles=9", 9, "Styles/Office2007.qss" },
        { "Styles=2.6", 3, "Styles/WinXP.Royale.qss" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.linea ? c.linea : "(sin clave)");
        // Each case rewrites the INI and builds a fresh form, so no sheet carries over between
        // cases.
        carpeta.escribirIni(QStringLiteral("[OPERADOR_GESTIONStyles]\r\n")
            + (c.linea ? QString::fromLatin1(c.linea) : QString()) + QStringLiteral("\r\n"));
        Formulario f;
        AplicarSkin(&f.w);
        EXPECT_EQ(gEstiloSkin, c.estilo);
        const QString archivo = carpeta.ruta(QString::fromLatin1(c.archivo));
        EXPECT_EQ(f.marco->skinFile(), QFileInfo(archivo).absoluteFilePath());
        EXPECT_EQ(f.w.styleSheet(), leer(archivo));
        EXPECT_FALSE(f.w.styleSheet().isEmpty());
        // The lowest bit of the skin options is expected to be set after the skin is applied.
        EXPECT_EQ(f.marco->ApplyOptions() & 1, 1);
        EXPECT_EQ(f.marco->window(), &f.w);
    }
}

TEST_F(AparienciaTest, SkinSectionIsPerUserAndDatabase)
{
    // Two sections for two databases; changing gDBName on the same form changes which style is
    // read.
    carpeta.escribirIni(QStringLiteral("[OPERADOR_VENTASStyles]\r\nStyles=1\r\n"
                                       "[OPERADOR_GESTIONStyles]\r\nStyles=2\r\n"));
    Formulario f;
    AplicarSkin(&f.w);
    EXPECT_EQ(gEstiloSkin, 2);
    gDB().gDBName = QStringLiteral("Ventas");
    AplicarSkin(&f.w);
    EXPECT_EQ(gEstiloSkin, 1);
}

TEST_F(AparienciaTest, FormWithoutSkinObjectRaisesAndMissingSheetChangesNothing)
{
    QWidget sinMarco;
    try {
        // A plain widget without a SkinFramework child must raise error 438.
        AplicarSkin(&sinMarco);
        ADD_FAILURE() << "no error";
    } catch (const ErrorVB &e) {
        EXPECT_EQ(e.number, 438);
    }

    // With the Vista sheet deleted, style 1 is still recorded, but the form keeps its own sheet
    // and no skin is loaded.
    QFile::remove(carpeta.ruta(QStringLiteral("Styles/Vista.qss")));
    carpeta.escribirIni(QStringLiteral("[OPERADOR_GESTIONStyles]\r\nStyles=1\r\n"));
    Formulario f;
    f.w.setStyleSheet(QStringLiteral("QWidget { color: red; }"));
    AplicarSkin(&f.w);
    EXPECT_EQ(gEstiloSkin, 1);
    EXPECT_FALSE(f.marco->loaded());
    EXPECT_EQ(f.w.styleSheet(), QStringLiteral("QWidget { color: red; }"));
}

TEST(SkinFramework, SheetOfAFileOrOfAVariantFolder)
{
    QTemporaryDir dir;
    testsupport::writeFile(dir.filePath(QStringLiteral("a.qss")), "QWidget { color: blue; }");
    testsupport::writeFile(
        dir.filePath(QStringLiteral("V/Oscuro.qss")), "QWidget { color: black; }");
    // skinSheetFile accepts a .qss path as is, or a folder plus an .ini name whose .qss sibling
    // must exist. A missing file or name gives an empty path.
    EXPECT_EQ(skin::skinSheetFile(dir.filePath(QStringLiteral("a.qss")), QString()),
        dir.filePath(QStringLiteral("a.qss")));
    EXPECT_EQ(skin::skinSheetFile(dir.filePath(QStringLiteral("V")), QStringLiteral("Oscuro.ini")),
        dir.filePath(QStringLiteral("V/Oscuro.qss")));
    EXPECT_EQ(skin::skinSheetFile(dir.filePath(QStringLiteral("V")), QString()), QString());
    EXPECT_EQ(skin::skinSheetFile(dir.filePath(QStringLiteral("V")), QStringLiteral("Claro.ini")),
        QString());
    EXPECT_EQ(skin::skinSheetFile(dir.filePath(QStringLiteral("falta.qss")), QString()), QString());

    skin::SkinFramework marco;
    EXPECT_TRUE(marco.LoadSkin(dir.filePath(QStringLiteral("V")), QStringLiteral("Oscuro.ini")));
    EXPECT_EQ(marco.styleSheet(), QStringLiteral("QWidget { color: black; }"));
    // A failed load drops the skin loaded before.
    EXPECT_FALSE(marco.LoadSkin(dir.filePath(QStringLiteral("falta.qss")), QString()));
    EXPECT_FALSE(marco.loaded());
    EXPECT_EQ(marco.styleSheet(), QString());
}

// Screenshots of the skins for a person to look at: TERLAMO_SCREENSHOT_DIR=<folder>.
TEST_F(AparienciaTest, ScreenshotsOfTheSkins)
{
    const QString destino = qEnvironmentVariable("TERLAMO_SCREENSHOT_DIR");
    if (destino.isEmpty())
        GTEST_SKIP() << "TERLAMO_SCREENSHOT_DIR not set";
    QDir().mkpath(destino);
    // One image per style, each from a fresh form that is shown and painted before it is grabbed.
    for (int estilo = 1; estilo <= 5; ++estilo) {
        carpeta.escribirIni(
            QStringLiteral("[OPERADOR_GESTIONStyles]\r\nStyles=%1\r\n").arg(estilo));
        Formulario f;
        AplicarSkin(&f.w);
        AplicarIconoYBarras(&f.w);
        f.w.show();
        QApplication::processEvents();
        EXPECT_TRUE(f.w.grab().save(destino + QStringLiteral("/skin-%1.png").arg(estilo)));
    }
}

// ---- icon and tool bars ------------------------------------------------------------------------

TEST_F(AparienciaTest, IconFromTheResourceElseFromTheCurrentFolder)
{
    // The resource image is the reference the window icon must match, compared at the same size
    // and format.
    const QImage recurso = QImage(apariencia::RecursoIcono);
    ASSERT_FALSE(recurso.isNull());
    {
        Formulario f;
        AplicarIconoYBarras(&f.w);
        EXPECT_EQ(
            f.w.windowIcon().pixmap(recurso.size()).toImage().convertToFormat(recurso.format()),
            recurso);
    }

    // With the resource gone, the fallback cases below run with an empty temporary folder as the
    // current folder.
    quitarRecursoIcono();
    const QString anterior = QDir::currentPath();
    QTemporaryDir actual;
    QDir::setCurrent(actual.path());
    {
        // Its own icon stays; no file is needed.
        Formulario f;
        QPixmap propio(16, 16);
        propio.fill(Qt::red);
        f.w.setWindowIcon(QIcon(propio));
        AplicarIconoYBarras(&f.w);
        EXPECT_EQ(f.w.windowIcon().pixmap(16, 16).toImage().pixel(8, 8), QColor(Qt::red).rgb());
    }
    {
        // No icon and no file: none.
        Formulario f;
        AplicarIconoYBarras(&f.w);
        EXPECT_TRUE(f.w.windowIcon().isNull());
    }
    {
        // No icon: the file of the current folder.
        QFile::copy(carpeta.ruta(QStringLiteral("veltrix.ico")),
            actual.filePath(QStringLiteral("veltrix.ico")));
        Formulario f;
        AplicarIconoYBarras(&f.w);
        EXPECT_FALSE(f.w.windowIcon().isNull());
        EXPECT_FALSE(f.w.windowIcon().availableSizes().isEmpty());
    }
    // The current folder and the resource are restored so that later tests find the icon again.
    QDir::setCurrent(anterior);
    reponerRecursoIcono();
    EXPECT_TRUE(QFile::exists(apariencia::RecursoIcono));
}

TEST_F(AparienciaTest, ToolBarsFoundByNameTakeTheStyle)
{
    // The style is set before AplicarIconoYBarras runs, so the bars it finds by name get StyleBar
    // 0.
    gFlatToolbars = rt::Variant(0.0);
    Formulario f;
    auto *trelvon = new TrelvonRep2021::TBarRep(&f.w);
    trelvon->setObjectName(QStringLiteral("Trelvon1"));
    trelvon->addAction(QStringLiteral("Uno"));
    auto *util = new QToolBar(&f.w); // a bar without the style property
    util->setObjectName(QStringLiteral("Util0011"));
    auto *otra = new TrelvonRep2021::TBarRep(&f.w); // not one of the three names
    otra->setObjectName(QStringLiteral("TBarRep2"));

    AplicarIconoYBarras(&f.w);

    // TBarRep1 and Trelvon1 take the style, while TBarRep2, not a listed name, keeps 1.
    EXPECT_EQ(f.barra->StyleBar(), 0);
    EXPECT_EQ(trelvon->StyleBar(), 0);
    EXPECT_EQ(otra->StyleBar(), 1);
    EXPECT_FALSE(f.w.windowIcon().isNull());
    // Style 0 draws the buttons raised; any other value flat.
    for (QToolButton *b :
        f.barra->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        // The overflow button that Qt adds to a tool bar is left out of the check.
        if (b->objectName() != QLatin1String("qt_toolbar_ext_button")) {
            EXPECT_FALSE(b->autoRaise());
        }
    }
    gFlatToolbars = rt::Variant(1.0);
    AplicarIconoYBarras(&f.w);
    EXPECT_EQ(f.barra->StyleBar(), 1);
    // A button added after the style change must also be flat, so the style applies to actions
    // added later.
    f.barra->addAction(QStringLiteral("Nueva"));
    for (QToolButton *b :
        f.barra->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (b->objectName() != QLatin1String("qt_toolbar_ext_button")) {
            EXPECT_TRUE(b->autoRaise());
        }
    }
}

TEST_F(AparienciaTest, MdiMainWindowGetsTheIconButNoToolBarStyle)
{
    gFlatToolbars = rt::Variant(0.0);
    // A form named frmMDI gets the icon, but its bar keeps style 1.
    Formulario f(QStringLiteral("frmMDI"));
    AplicarIconoYBarras(&f.w);
    EXPECT_FALSE(f.w.windowIcon().isNull());
    EXPECT_EQ(f.barra->StyleBar(), 1);
}

// ---- launcher -------------------------------------------------------------------------------

namespace {

// A program that writes the number of its arguments and its first argument beside itself.
QString escribirPrograma(const QString &ruta)
{
    // The record is written under a temporary name and then renamed, so the test never reads a
    // half-written file.
    testsupport::writeFile(ruta,
        "#!/bin/sh\n"
        "{ printf '%s\\n' \"$#\"; printf '%s' \"$1\"; } > \"$0.args.part\"\n"
        "mv \"$0.args.part\" \"$0.args\"\n");
    // The owner execute bit lets the launcher start the script.
    QFile::setPermissions(ruta, QFile::permissions(ruta) | QFileDevice::ExeOwner);
    return ruta + QStringLiteral(".args");
}

// The arguments the program recorded: their number and the first.
std::optional<std::pair<int, QString>> argumentosRegistrados(const QString &archivo)
{
    QElapsedTimer reloj;
    reloj.start();
    // Waits up to ten seconds for the record, checking every 20 ms; if the file still cannot be
    // opened, the result is nullopt.
    while (!QFile::exists(archivo) && reloj.elapsed() < 10000)
        QThread::msleep(20);
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray datos = f.readAll();
    const int salto = datos.indexOf('\n');
    // The first line holds the argument count and the rest is the first argument, with no trailing
    // newline.
    return std::make_pair(datos.left(salto).toInt(), QString::fromUtf8(datos.mid(salto + 1)));
}

class MenuExesTest : public AparienciaTest
{
protected:
    void SetUp() override
    {
        // Sets the session values that the launcher copies into the child's command line.
        AparienciaTest::SetUp();
        DB_Dll &db = gDB();
        db.gServidor = QStringLiteral("DEMO");
        db.gDBName = QStringLiteral("GESTION");
        db.gUsuario = QStringLiteral("jperez");
        db.gUserPassWord = QStringLiteral("s3creto");
        gUsuarioLogeado = QStringLiteral("jperez");
        gCaja = QStringLiteral("3");
    }
    void TearDown() override
    {
        gUsuarioLogeado.clear();
        gCaja.clear();
        AparienciaTest::TearDown();
    }
    // The single argument expected: the session fields in @name=value form, with the additional
    // parameter after its first word is removed.
    const QString linea = QStringLiteral(
        " ; @server=DEMO; @dbname=GESTION; @usuario=jperez; @Password=s3creto; "
        "@ParametroAdicional=CLIENTES; koru@ ; @UsuarioLogeado = jperez; @Caja=3;");
};

} // namespace

TEST_F(MenuExesTest, StartsTheProgramWithTheSuiteCommandLine)
{
    struct Caso
    {
        QString exe;
        QString programa; // the file started, relative to the program folder
    };
    // Without a folder, the name after an optional SHELL: prefix, in either case, is started from
    // the program folder.
    const Caso casos[] = {
        { QStringLiteral("SHELL:V_TA_TABLAS"), QStringLiteral("V_TA_TABLAS") },
        { QStringLiteral("shell:V_TA_TABLAS"), QStringLiteral("V_TA_TABLAS") },
        { QStringLiteral("ABMCLI"), QStringLiteral("ABMCLI") },
        // A name with a folder loses its first six characters, with or without "SHELL:".
        { QStringLiteral("SHELL:") + carpeta.ruta(QStringLiteral("bin/ABMPRV")),
            QStringLiteral("bin/ABMPRV") },
        { QStringLiteral("XXXXXX") + carpeta.ruta(QStringLiteral("bin/ABMART")),
            QStringLiteral("bin/ABMART") },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.exe.toStdString());
        const QString registro = escribirPrograma(carpeta.ruta(c.programa));
        QFile::remove(registro);
        // The launcher drops the first word of the additional parameter and writes the rest back,
        // so ABM CLIENTES becomes CLIENTES; a single word, as in the next test, is kept.
        QString adicional = QStringLiteral("ABM CLIENTES");
        std::int32_t id = 0;
        MenuExes(c.exe, adicional, id);
        // A positive id shows the program was started.
        EXPECT_GT(id, 0);
        EXPECT_EQ(adicional, QStringLiteral("CLIENTES"));
        const auto args = argumentosRegistrados(registro);
        ASSERT_TRUE(args.has_value());
        // The whole session line must arrive as one argument.
        EXPECT_EQ(args->first, 1);
        EXPECT_EQ(args->second, linea);
    }
}

TEST_F(MenuExesTest, TheChildReadsBackWhatTheLauncherWrote)
{
    const QString registro = escribirPrograma(carpeta.ruta(QStringLiteral("HIJO")));
    // A password containing an equals sign tests how the line reads back through
    // leerParametrosSesion.
    gDB().gUserPassWord = QStringLiteral("pa=ss");
    QString adicional = QStringLiteral("PROVEEDORES");
    std::int32_t id = 0;
    MenuExes(QStringLiteral("HIJO"), adicional, id);
    EXPECT_EQ(adicional, QStringLiteral("PROVEEDORES"));
    const auto args = argumentosRegistrados(registro);
    ASSERT_TRUE(args.has_value());

    inicio::ParametrosSesion p;
    inicio::leerParametrosSesion(args->second, p);
    EXPECT_EQ(p.servidor, QStringLiteral("DEMO"));
    EXPECT_EQ(p.baseDatos, QStringLiteral("GESTION"));
    EXPECT_EQ(p.usuario, QStringLiteral("jperez"));
    EXPECT_EQ(p.password, QStringLiteral("pass")); // "=" does not survive the line
    EXPECT_EQ(p.parametroAdicional, QStringLiteral("PROVEEDORES"));
    EXPECT_EQ(p.usuarioLogeado, QStringLiteral("jperez"));
    EXPECT_EQ(p.caja, QStringLiteral("3"));
}

TEST_F(MenuExesTest, ProgramThatCannotStart)
{
    // The error dialog title carries the full program path.
    const QString programa = QFileInfo(carpeta.ruta(QStringLiteral("NOEXISTE"))).filePath();
    const QString titulo = programa + QStringLiteral(" - MenuExes Aviso al operador!!! - 2 ");
    const QString noImplementada
        = QStringLiteral("Opcion no Implementada!\rComuniquese con su proveedor de sistemas");

    // Ignore: on to the message.
    testsupport::dialogs()
        .expectMsgBoxContaining(QStringLiteral("Ha ocurrido el Siguiente Error (53)"), titulo, 5)
        .expectMsgBox(noImplementada, QStringLiteral("Atención"), 1);
    QString adicional;
    std::int32_t id = 0;
    MenuExes(QStringLiteral("SHELL:NOEXISTE"), adicional, id);
    // A start that fails leaves id at 0.
    EXPECT_EQ(id, 0);
    ASSERT_EQ(testsupport::dialogs().shown().size(), 2);
    EXPECT_EQ(testsupport::dialogs().shown().at(1).style, 16);

    // Retry runs the start again; Abort leaves without the message.
    testsupport::dialogs()
        .expectMsgBoxContaining(QStringLiteral("Ha ocurrido el Siguiente Error (53)"), titulo, 4)
        .expectMsgBoxContaining(QStringLiteral("Ha ocurrido el Siguiente Error (53)"), titulo, 3);
    // The queued answers are Retry and then Abort, so the start is tried twice and no notice
    // follows.
    MenuExes(QStringLiteral("SHELL:NOEXISTE"), adicional, id);
    EXPECT_EQ(id, 0);
}
