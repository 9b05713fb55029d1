// FrmTerlamo: the program's main window. Six from/to ranges over the article master, the report
// variant, and the report tool bar that sends the report to the screen, a printer or the e-mail
// sender, or opens the lookup of the focused range box. The work is done by terlamo_reporte.h.
#pragma once

#include <QList>
#include <QWidget>
#include <cstdint>

class QLineEdit;
class QRadioButton;

namespace skin {
class SkinFramework;
}
namespace TrelvonRep2021 {
class TBarRep;
}

class FrmTerlamo : public QWidget
{
    Q_OBJECT

public:
    explicit FrmTerlamo(QWidget *parent = nullptr);

    // Load: the start-up (the program ends inside it when no connection is made), skin, icon
    // and tool-bar style, the lookup button off, the kept window layout.
    void Form_Load();

    // The tool bar's action event.
    void TBarRep1_Accion(const QString &accion);
    void ImprimirReporte();
    void ConsultarCampo();

    // The range box of a DataField (without regard to case); nullptr when none.
    QLineEdit *campo(const QString &dataField) const;

    // Controls, by their names.
    TrelvonRep2021::TBarRep *TBarRep1 = nullptr;
    QList<QRadioButton *> OptTipoReporte; // (0) "Por Insumos", (1) "Por Artículos"
    QList<QLineEdit *> txtFields; // by index 0..11
    skin::SkinFramework *SkinFramework1 = nullptr;

    // Index of the range box that last got the focus or a click.
    std::int16_t CampoActual = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void construir();
    void txtFields_GotFocus(int Index);
    void txtFields_LostFocus(int Index);
    // KeyDown with the platform's key code; returns the code after the handlers (0: consumed).
    int txtFields_KeyDown(int Index, int KeyCode);
    void Form_Unload();
    // Runs a handler; an error is shown through the shared error handler and the window stays.
    template<class F> void atrapar(const char *rutina, F &&f);

    bool m_descargado = false;
};
