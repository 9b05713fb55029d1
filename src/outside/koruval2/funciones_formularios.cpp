// The library's error box, the date chooser and the kept window layouts.
#include "outside/koruval2/funciones.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/oledate.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace KoruVal2 {

namespace {

// The per-user settings file of the kept layouts (formularios.ini).
const QString kAplicacion = QStringLiteral("formularios");

// The group name is the window's object name, or its class name when it has none, joined to
// `clave` by "_" so one window can keep several layouts; e.g. object name "frmCliente" with clave
// "2" gives "frmCliente_2".
QString grupoFormulario(const QWidget *formulario, const QString &clave)
{
    QString nombre = formulario->objectName();
    if (nombre.isEmpty())
        nombre = QString::fromLatin1(formulario->metaObject()->className());
    if (!clave.isEmpty())
        nombre += QLatin1Char('_') + clave;
    // "/" would nest groups in the settings file.
    nombre.replace(QLatin1Char('/'), QLatin1Char('_'));
    nombre.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return nombre;
}

// True when enough of the window lies on some screen to be seen and moved.
bool alcanzable(const QRect &ventana)
{
    // A screen counts when the overlap with its usable area is at least 50 by 30 pixels, or the
    // whole window when it is smaller; e.g. a 40x20 window must lie wholly on it, an 800x600 one
    // needs only 50x30 there. Screens are checked one at a time, not as a union.
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect comun = ventana.intersected(s->availableGeometry());
        if (comun.width() >= qMin(ventana.width(), 50)
            && comun.height() >= qMin(ventana.height(), 30))
            return true;
    }
    // When no screen is reported, this also returns false, so the caller moves the layout onto the
    // primary screen.
    return false;
}

} // namespace

int Funciones::MostrarError(
    const ErrorVB &error, const QString &titulo, const QString &rutina) const
{
    // The text reads "Error <number>: <description>"; e.g. number 13 gives "Error 13: " followed
    // by the description.
    const QString texto = QStringLiteral("Error ") + QString::number(error.number)
        + QStringLiteral(": ") + error.description;
    // The title falls back from the given title to the error's source, then to the application
    // title; the routine name, when given, is appended after " - ".
    QString t = !titulo.isEmpty() ? titulo
        : !error.source.isEmpty() ? error.source
                                  : ui::applicationTitle();
    if (!rutina.isEmpty())
        t += QStringLiteral(" - ") + rutina;
    // It returns what msgBox returns for the pressed button of the Abort/Retry/Ignore box, so the
    // caller decides whether to abort, retry or go on.
    return ui::dialogs().msgBox(texto, ui::AbortRetryIgnore + ui::Critical, t);
}

void Funciones::ElegirFecha(QString &fecha) const
{
    // The dialog lives on the stack and owns the calendar, buttons and layout as their Qt parent,
    // so all are destroyed on return.
    QDialog dialogo(QApplication::activeWindow());
    dialogo.setObjectName(QStringLiteral("frmElegirFecha"));
    dialogo.setWindowTitle(QStringLiteral("Fecha"));
    auto *calendario = new QCalendarWidget(&dialogo);
    calendario->setObjectName(QStringLiteral("calendario"));
    calendario->setGridVisible(true);
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialogo);
    botones->setObjectName(QStringLiteral("botones"));
    auto *capa = new QVBoxLayout(&dialogo);
    capa->addWidget(calendario);
    capa->addWidget(botones);
    QObject::connect(botones, &QDialogButtonBox::accepted, &dialogo, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, &dialogo, &QDialog::reject);
    // Activating a date (double-click or Enter) accepts the dialog directly, as OK does.
    QObject::connect(calendario, &QCalendarWidget::activated, &dialogo, &QDialog::accept);

    // Text that does not parse, an invalid date or the OLE epoch date all start the calendar on
    // today.
    const auto actual = rt::parseDate(fecha);
    QDate inicial = actual ? actual->date() : QDate();
    if (!inicial.isValid() || inicial == rt::oleEpoch())
        inicial = rt::today();
    calendario->setSelectedDate(inicial);
    // The result is set to Rejected before showing, so closing the window without a button leaves
    // `fecha` unchanged.
    dialogo.setResult(QDialog::Rejected);

    ui::dialogs().showModal(&dialogo, dialogo.objectName());
    // Only on acceptance is `fecha` overwritten, with the short-date text of the chosen day;
    // otherwise it keeps its original text, even when that text did not parse.
    if (dialogo.result() == QDialog::Accepted && calendario->selectedDate().isValid())
        fecha = rt::formatShortDate(calendario->selectedDate());
}

void Funciones::GuardarFormulario(QWidget *formulario, const QString &clave) const
{
    if (!formulario)
        return;
    // For a maximized window, the normal geometry is saved when Qt has one, so restoring gives
    // back the un-maximized size and position and then maximizes again.
    const bool maximizado = formulario->windowState() & Qt::WindowMaximized;
    QRect g = formulario->geometry();
    if (maximizado && formulario->normalGeometry().isValid())
        g = formulario->normalGeometry();
    const QString grupo = grupoFormulario(formulario, clave);
    // Each value is stored as text under a key of the window's group in the "formularios"
    // settings.
    auto guardar = [&](const char *nombre, const QString &valor) {
        settings::SaveSetting(kAplicacion, grupo, QLatin1String(nombre), valor);
    };
    guardar("X", QString::number(g.x()));
    guardar("Y", QString::number(g.y()));
    guardar("Ancho", QString::number(g.width()));
    guardar("Alto", QString::number(g.height()));
    guardar("Maximizado", maximizado ? QStringLiteral("1") : QStringLiteral("0"));
}

void Funciones::RestaurarFormulario(QWidget *formulario, const QString &clave) const
{
    if (!formulario)
        return;
    // This reads the group that GuardarFormulario wrote. Nothing changes unless X, Y, Ancho and
    // Alto all parse as integers and both sizes are positive.
    const QString grupo = grupoFormulario(formulario, clave);
    auto leer = [&](const char *nombre, bool *ok) {
        return settings::GetSetting(kAplicacion, grupo, QLatin1String(nombre)).toInt(ok);
    };
    bool ok[4] = {};
    const int x = leer("X", &ok[0]);
    const int y = leer("Y", &ok[1]);
    const int ancho = leer("Ancho", &ok[2]);
    const int alto = leer("Alto", &ok[3]);
    // A missing or unparsable Maximizado reads as 0, so the window is not maximized.
    const bool maximizado = leer("Maximizado", nullptr) != 0;
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || ancho <= 0 || alto <= 0)
        return;

    QRect g(x, y, ancho, alto);
    // The saved size is clamped to the window's current minimum and maximum sizes, which may have
    // changed since it was saved.
    g.setSize(g.size().expandedTo(formulario->minimumSize()).boundedTo(formulario->maximumSize()));
    // A layout that cannot be reached is shrunk to the primary screen's available area and
    // centered on it. The top-left is then pushed inside the area, because the minimum size may
    // still keep the window larger than the area.
    if (!alcanzable(g)) {
        if (const QScreen *primaria = QGuiApplication::primaryScreen()) {
            const QRect area = primaria->availableGeometry();
            g.setSize(g.size().boundedTo(area.size()).expandedTo(formulario->minimumSize()));
            g.moveCenter(area.center());
            g.moveTopLeft(QPoint(qMax(g.left(), area.left()), qMax(g.top(), area.top())));
        }
    }
    // The geometry is set before the maximized state, so the saved rectangle becomes the window's
    // normal geometry.
    formulario->setGeometry(g);
    if (maximizado)
        formulario->setWindowState(formulario->windowState() | Qt::WindowMaximized);
}

} // namespace KoruVal2
