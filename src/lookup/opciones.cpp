// The lookup class's option pickers and file lookup: the list dialog filled by the caller.
#include "core/routines.h"
#include "lookup/lib_clscons3.h"
#include "lookup/lib_frmcons3.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/textfile.h"
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <memory>

QString Lib_ClsCons3::mostrarOpciones(
    const QString &Titulo, Opciones tipo, const QList<std::pair<QString, bool>> &filas)
{
    // Each part of the work below is handed to paso as a separate step.
    rt::StepRunner paso = rt::StepRunner::ignoring();
    const bool marcar = tipo == Opciones::Marcar;
    auto dlg = std::make_unique<Lib_FrmCons3>();
    paso([&] { dlg->lista(); });
    paso([&] {
        dlg->setWindowTitle(Titulo);
        dlg->CmdNueva->hide();
    });
    paso([&] {
        dlg->OrdenarPorLwv = true;
        dlg->SQL.clear();
        dlg->gConnString.clear();
        // The title doubles as the returned field, and with SQL and connection cleared the dialog
        // runs no query, so its rows come only from agregarFila below.
        dlg->CampoDevuelto = Titulo;
        dlg->CheckBoxes = marcar;
    });
    paso([&] {
        dlg->lista().setCasillas(marcar);
        dlg->agregarColumna(Titulo, 1);
        dlg->ListView1->setColumnWidth(0, dlg->ListView1->viewport()->width());
        dlg->CmbSearch.at(0)->setFixedWidth(dlg->ListView1->width());
    });
    // The width in characters is the longest of the title and the options, counting one extra
    // character per option when there are check boxes, e.g. "Color" with "Rojo" and "Amarillo"
    // ticked gives 9.
    qsizetype largo = Titulo.size();
    for (const auto &opcion : filas) {
        paso([&] {
            FilaLista f;
            f.celdas = QStringList { opcion.first };
            f.marcada = opcion.second;
            dlg->lista().agregarFila(std::move(f));
        });
    }
    for (const auto &f : filas)
        largo = qMax(largo, f.first.size() + (marcar ? 1 : 0));
    paso([&] {
        const QScreen *pantalla = QApplication::primaryScreen();
        const int anchoPantalla = pantalla ? pantalla->availableGeometry().width() : 1280;
        // Each character counts as 120 twips, and there are 1,440 twips per inch at the dialog's
        // logical DPI. At 96 DPI, 9 characters give 9 x 120 x 96 / 1440 = 72 pixels, capped at the
        // available screen width, or at 1280 when there is no primary screen.
        const int ancho = qRound(double(largo) * 120 * dlg->logicalDpiX() / 1440.0);
        dlg->resize(qMin(ancho, anchoPantalla), dlg->height());
        dlg->ListView1->setColumnWidth(0, dlg->ListView1->viewport()->width());
    });
    paso([&] { ui::dialogs().showModal(dlg.get(), QStringLiteral("Lib_FrmCons3")); });
    QString valor;
    paso([&] {
        // With check boxes the dialog's Valores is copied into this object's Valores and the
        // return stays empty; otherwise the chosen row's text is returned.
        if (marcar)
            Valores = dlg->Valores;
        else
            valor = dlg->ValorDevuelto.text();
    });
    paso([&] { dlg->Form_Unload(); });
    return valor;
}

QString Lib_ClsCons3::CheckOpciones(const QString &Titulo, Coleccion *, const QStringList &Opc)
{
    // A list of one option is listed too.
    QList<std::pair<QString, bool>> filas;
    for (const QString &o : Opc)
        filas.append({ o.mid(1), o.startsWith(QLatin1Char('1')) });
    mostrarOpciones(Titulo, Opciones::Marcar, filas);
    return {};
}

QString Lib_ClsCons3::MenuOpciones(const QString &Titulo, const QStringList &Opc)
{
    QList<std::pair<QString, bool>> filas;
    // Options are shown whole and start unticked.
    for (const QString &o : Opc)
        filas.append({ o, false });
    return mostrarOpciones(Titulo, Opciones::Elegir, filas);
}

QString Lib_ClsCons3::ConsultaDesdeArchivo(
    const QString &Titulo, const QString &QueArchivo, const QString &)
{
    if (!ModGlobal::ExisteArchivo(QueArchivo)) {
        ui::MsgBox(QStringLiteral("No existe el archivo ") + QueArchivo
                + QStringLiteral(" que desea consultar consulta "),
            ui::OKOnly, ui::applicationTitle());
        return {};
    }
    QStringList lineas;
    // A read error ends the reading; the lines read so far are listed.
    rt::ignoreErrors([&] { lineas = rt::readLines(QueArchivo); });
    // Each line read becomes one unticked option, in file order.
    QList<std::pair<QString, bool>> filas;
    for (const QString &l : std::as_const(lineas))
        filas.append({ l, false });
    return mostrarOpciones(Titulo, Opciones::Archivo, filas);
}
