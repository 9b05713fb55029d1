/*
 * Sets up a form's look and starts the suite's other programs. Controls are reached by object name
 * and written through Qt's meta-object system, so a missing control or property surfaces as
 * ErrorVB 438. AplicarSkin maps the stored style number through skinDeEstilo onto the form's skin
 * object. AplicarIconoYBarras runs each step under a runner that skips failures. MenuExes builds
 * the command line with lineaParametros and the program path with comandoMenuExes before starting
 * the process.
 */
#include "core/apariencia.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/inicio.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"
#include "platform/shell/shell.h"
#include "platform/skin/skin_framework.h"
#include "platform/ui/dialogs.h"

#include <QFileInfo>
#include <QIcon>
#include <QMetaProperty>
#include <QWidget>

namespace ModGlobal {

std::int16_t gEstiloSkin = 0;

} // namespace ModGlobal

namespace {

// Error numbers of late-bound calls.
constexpr long ErrNoSoportado = 438; // object does not support the property or method
constexpr long ErrRecursoNoHallado = 326; // resource not found
constexpr long ErrImagenNoValida = 481; // invalid picture

// The object named `nombre` among the form's children, reached by name.
QObject *control(QWidget *Frm, const QString &nombre)
{
    if (!Frm)
        throw ErrorVB(rt::err::ObjectNotSet);
    // findChild searches all descendants, so a control inside a frame or container is found too.
    QObject *c = Frm->findChild<QObject *>(nombre);
    if (!c)
        throw ErrorVB(ErrNoSoportado, QString(), nombre);
    return c;
}

// Late-bound property assignment: ErrorVB 438 when the object has no such property.
void asignarPropiedad(QObject *objeto, const char *propiedad, const QVariant &valor)
{
    const QMetaObject *mo = objeto->metaObject();
    const int i = mo->indexOfProperty(propiedad);
    // A read-only property counts as missing, so it also raises 438; a write that QMetaProperty
    // rejects raises a type mismatch instead.
    if (i < 0 || !mo->property(i).isWritable())
        throw ErrorVB(ErrNoSoportado, QString(), QString::fromLatin1(propiedad));
    if (!mo->property(i).write(objeto, valor))
        throw ErrorVB(rt::err::TypeMismatch, QString(), QString::fromLatin1(propiedad));
}

} // namespace

namespace apariencia {

Skin skinDeEstilo(int estilo, const QString &carpeta)
{
    // Example: estilo 2 with carpeta "C:/App/" gives "C:/App/Styles/WinXP.Luna.qss". Any number
    // outside 1 to 4, including 0, falls to the Office2007 sheet. Only style 4 carries a variant
    // name.
    switch (estilo) {
    case 1:
        return { carpeta + QStringLiteral("Styles/Vista.qss"), QString() };
    case 2:
        return { carpeta + QStringLiteral("Styles/WinXP.Luna.qss"), QString() };
    case 3:
        return { carpeta + QStringLiteral("Styles/WinXP.Royale.qss"), QString() };
    case 4:
        return { carpeta + QStringLiteral("Styles/iTunes"), QStringLiteral("Normalitunes.ini") };
    default:
        return { carpeta + QStringLiteral("Styles/Office2007.qss"), QString() };
    }
}

QString lineaParametros(const QString &ParametroAdicional)
{
    const DB_Dll &db = gDB();
    // Each value is framed as "@name=value;" in a fixed order, and the child receives the whole
    // text as one argument, so changing the order or separators changes what every child receives.
    return QStringLiteral(" ; @server=") + db.gServidor + QStringLiteral("; @dbname=") + db.gDBName
        + QStringLiteral("; @usuario=") + db.gUsuario + QStringLiteral("; @Password=")
        + db.gUserPassWord + QStringLiteral("; @ParametroAdicional=") + ParametroAdicional
        + QStringLiteral("; koru@ ; @UsuarioLogeado = ") + ModGlobal::gUsuarioLogeado
        + QStringLiteral("; @Caja=") + ModGlobal::gCaja + QStringLiteral(";");
}

Comando comandoMenuExes(const QString &Exe, const QString &linea)
{
    // A name with a folder is used as it stands, after the six characters of its "SHELL:"
    // prefix; a bare name is a program of the program folder.
    if (Exe.contains(QLatin1Char('/')) || Exe.contains(QLatin1Char('\\')))
        return { rt::Mid(Exe, 7), linea };
    const QString carpeta = gFunciones().AgregarBarra(rt::appPath());
    // The "SHELL" test looks for the word anywhere in the name with a text compare. On a match the
    // first six characters are dropped, so "SHELL:prog.exe" becomes the program folder plus
    // "prog.exe".
    if (rt::InStr(1, Exe, QStringLiteral("SHELL"), rt::Compare::Text) > 0)
        return { carpeta + rt::Mid(Exe, 7), linea };
    return { carpeta + Exe, linea };
}

} // namespace apariencia

namespace ModGlobal {

void AplicarSkin(QWidget *Frm)
{
    // Example: user "user1" on database "base1" reads the section "USER1_BASE1Styles".
    const QString seccion = rt::UCase(gEntorno().NombreUsuario()) + QStringLiteral("_")
        + rt::UCase(gDB().gDBName) + QStringLiteral("Styles");
    // A number beyond the 16-bit range reads as the default skin.
    const double estilo = rt::Val(
        gIni().LeerIni(ArchivoInicio, seccion, QStringLiteral("Styles"), QStringLiteral("4")));
    // Example: "2" gives 2 and the Luna skin; "70000" gives 4; text that Val reads as 0, such as
    // "abc", gives 0 and so the Office2007 skin.
    gEstiloSkin = estilo >= -32768.5 && estilo < 32767.5 ? rt::Variant(estilo).toInteger()
                                                         : std::int16_t(4);
    const apariencia::Skin skin
        = apariencia::skinDeEstilo(gEstiloSkin, gFunciones().AgregarBarra(rt::appPath()));
    auto *marco
        = qobject_cast<skin::SkinFramework *>(control(Frm, QStringLiteral("SkinFramework1")));
    // qobject_cast yields null when the child named SkinFramework1 is of another type, and that is
    // reported with the same 438 as a missing child.
    if (!marco)
        throw ErrorVB(ErrNoSoportado, QString(), QStringLiteral("SkinFramework1"));
    // ApplyMetrics is ORed into the options already set rather than replacing them, and only after
    // the window has been applied.
    marco->LoadSkin(skin.ruta, skin.ini);
    marco->ApplyWindow(Frm);
    marco->setApplyOptions(marco->ApplyOptions() | skin::SkinFramework::ApplyMetrics);
}

void AplicarIconoYBarras(QWidget *Frm)
{
    // With the ignoring runner a step that throws is abandoned and the next one still runs, so a
    // missing icon never prevents the tool-bar styling.
    rt::StepRunner paso = rt::StepRunner::ignoring();
    bool terminar = false;

    paso([&] {
        if (!QFileInfo::exists(apariencia::RecursoIcono))
            throw ErrorVB(ErrRecursoNoHallado, QString(), apariencia::RecursoIcono);
        Frm->setWindowIcon(QIcon(apariencia::RecursoIcono));
    });
    // The file icon is tried only when the resource step left the form without an icon. An icon
    // with no available sizes counts as an invalid picture.
    paso([&] {
        if (!Frm->windowIcon().isNull())
            return;
        if (!QFileInfo::exists(apariencia::ArchivoIcono))
            throw ErrorVB(rt::err::FileNotFound, QString(), apariencia::ArchivoIcono);
        const QIcon icono(apariencia::ArchivoIcono);
        if (icono.availableSizes().isEmpty())
            throw ErrorVB(ErrImagenNoValida, QString(), apariencia::ArchivoIcono);
        Frm->setWindowIcon(icono);
    });
    paso([&] {
        const QString mdi = QStringLiteral("FRMMDI");
        if (rt::textEquals(Frm->objectName(), mdi)
            || rt::textEquals(QString::fromLatin1(Frm->metaObject()->className()), mdi))
            terminar = true;
    });
    if (terminar)
        return;
    // Each bar is styled in its own step, so a form lacking one of the three bars still has the
    // others styled.
    for (const char *nombre : { "Trelvon1", "TBarRep1", "Util0011" }) {
        paso([&] {
            QObject *barra = control(Frm, QString::fromLatin1(nombre));
            asignarPropiedad(barra, "StyleBar", QVariant(gFlatToolbars.toLong()));
        });
    }
    paso([&] { ui::DoEvents(); });
}

void MenuExes(const QString &Exe, QString &ParametroAdicional, std::int32_t &IdProceso)
{
    // Failures go to ManejoError under the routine name "MenuExes", and its answer is what the
    // runner uses to decide whether the later steps run.
    rt::StepRunner paso([](const ErrorVB &e) {
        return ManejoError(e, {}, rt::Variant(QStringLiteral("MenuExes")));
    });
    QString linea;
    apariencia::Comando comando;

    paso([&] {
        // Example: "ABC 123" has its blank at position 4 and becomes "123"; a text without a blank
        // is kept whole.
        const int blanco = rt::InStr(ParametroAdicional, QStringLiteral(" "));
        if (blanco > 0)
            ParametroAdicional = rt::Mid(ParametroAdicional, blanco + 1);
    });
    paso([&] { linea = apariencia::lineaParametros(ParametroAdicional); });
    paso([&] { comando = apariencia::comandoMenuExes(Exe, linea); });
    // The command line goes to the child as one argument, never through a shell; the child
    // reads the password from it, as the suite's programs expect.
    paso([&] {
        IdProceso = std::int32_t(shell::startProgram(
            comando.programa, { comando.linea }, shell::WindowStyle::NormalFocus));
    });
    paso([&] {
        // Only an id of 0 triggers the message; any other value is taken as a started process.
        if (IdProceso == 0)
            ui::MsgBox(QStringLiteral("Opcion no Implementada!") + QChar(13)
                    + QStringLiteral("Comuniquese con su proveedor de sistemas"),
                ui::Critical, QStringLiteral("Atención"));
    });
}

} // namespace ModGlobal
