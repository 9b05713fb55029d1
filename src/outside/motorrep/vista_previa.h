// The report's preview window: page navigation, zoom, search, print and export. It lays the
// report out while it shows it: the first page appears at once, the status bar shows the
// progress of a long report and "Cancelar" stops it with the rows read so far; a report cut
// short that way, or by a read that fails, is shown but neither printed nor exported (the status
// bar shows the error that stopped it). Printing asks first (printer, pages, copies). Keys:
// PgDn/PgUp (through the page, then to the next or previous one), Ctrl+Home/Ctrl+End, Esc closes.
#pragma once

#include "outside/motorrep/datos.h"
#include "outside/motorrep/maquetado.h"
#include "platform/runtime/errorvb.h"

#include <QMainWindow>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTimer;

namespace MotorRep {

struct OpcionesVista
{
    bool maximizada = false; // IndicadorA
    bool grupos = false; // IndicadorB: the list of groups beside the page
    bool anchoPagina = false; // IndicadorD: zoom to the page width
    QString impresora; // printer of the print button
};

class VistaPrevia : public QMainWindow
{
    Q_OBJECT
public:
    // `lector` reads the rows still to come (nullptr: the document is complete).
    VistaPrevia(std::unique_ptr<Documento> doc, std::unique_ptr<LectorDatos> lector,
        const OpcionesVista &opciones, QWidget *parent = nullptr);
    ~VistaPrevia() override;

    int paginaActual() const { return m_pagina; }
    int paginas() const;
    bool maquetadoTerminado() const;
    double zoom() const { return m_zoom; }

    // Rows read between two turns of the event loop (tests make it small).
    static void setFilasPorPaso(int filas);

    // Zoom modes that follow the window's size.
    static constexpr double kAnchoPagina = -1;
    static constexpr double kPaginaEntera = -2;

    void irAPagina(int pagina); // 0-based, clamped
    void setZoom(double zoom); // 1.0 = 100 %, or kAnchoPagina / kPaginaEntera
    // The scale the page is shown at (1.0 = 100 %).
    double zoomEfectivo() const;
    // Looks for `texto` after the match shown last (from the current page's top for a new
    // text), then from the first page; shows the page with the match marked. True when found.
    bool buscar(const QString &texto);
    // The match marked (pagina -1: none).
    const Hallazgo &hallazgo() const { return m_hallazgo; }
    void cancelar();
    bool cancelado() const { return m_cancelado; }
    // Both raise ErrorVB 5 for a report cancelled before its end, and the error that stopped
    // one whose read failed or that is too large to lay out whole (7): the pages laid out are
    // shown, and the status bar says why it stopped.
    void exportarA(const QString &ruta, int tipo);
    // The print dialog (the report's printer chosen, every page, one copy), then the pages and
    // copies chosen in it. False when the dialog was cancelled: nothing is printed.
    bool imprimir();

protected:
    // A fitted page follows the size of the view.
    bool eventFilter(QObject *objeto, QEvent *e) override;

private:
    void construir();
    void paso();
    void mostrar();
    void actualizarEstado();
    void exportarDialogo();
    void comprobarCompleto() const;
    // The layout to its end, or the error of comprobarCompleto.
    void terminarMaquetado();
    void avanzar(int sentido);
    void olvidarHallazgo();
    void llenarGrupos();

    std::unique_ptr<Documento> m_doc;
    std::unique_ptr<LectorDatos> m_lector;
    std::unique_ptr<Maquetado> m_maquetado;
    OpcionesVista m_opciones;
    int m_pagina = 0;
    double m_zoom = kPaginaEntera;
    int m_mostrada = -1;
    double m_zoomMostrado = 0;
    bool m_cancelado = false;
    std::optional<ErrorVB> m_error; // why a read or the layout stopped before the end
    int m_gruposListados = 0;
    Hallazgo m_hallazgo;
    QString m_buscado;

    QScrollArea *m_area = nullptr;
    QLabel *m_hoja = nullptr;
    QSpinBox *m_numero = nullptr;
    QLabel *m_de = nullptr;
    QComboBox *m_zoomCombo = nullptr;
    QLineEdit *m_buscar = nullptr;
    QProgressBar *m_progreso = nullptr;
    QPushButton *m_cancelar = nullptr;
    QLabel *m_estado = nullptr;
    QListWidget *m_grupos = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace MotorRep
