// The list dialog of the lookups: runs one SELECT, lists its rows with a search box over each
// column, and hands back the chosen row's values (ValorDevuelto, Valores) or the checked rows.
//
// Caller protocol: set the public variables, show it with ui::dialogs().showModal(dlg), read
// the results once it hides itself, then Form_Unload() and delete it. The load runs the first
// time the dialog is shown or its list is touched (lista()).
#pragma once

#include "lookup/carga.h"
#include "lookup/coleccion.h"
#include "lookup/dialogo_consulta.h"
#include "lookup/modelo_lista.h"
#include "platform/runtime/variant.h"

#include <QList>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

class Lib_FrmCons3 : public DialogoConsulta
{
public:
    explicit Lib_FrmCons3(QWidget *parent = nullptr);
    ~Lib_FrmCons3() override;

    // Public variables, in declaration order.
    rt::Variant StkNivel1;
    rt::Variant StkNivel2;
    rt::Variant StkNivel3;
    rt::Variant StkNivel4;
    QString MuestraStock;
    QString SQL; // empty: nothing runs, the caller fills the list
    QString CampoDevuelto;
    Coleccion CmpsDevueltos;
    bool CheckBoxes = false;
    QString gConnString; // accepted, not used
    rt::Variant ValorDevuelto;
    QString FiltroInicial;
    QString CampoBusqueda; // accepted, not used
    bool OrdenarPorLwv = false;
    Coleccion Valores;
    Coleccion Cantidades;
    bool UsaCantidades = false;
    QString ValoresDefault;
    bool CfgUsaConsultaLIKE = false;
    bool GrabarCfg = false;
    bool UsarUDBC = false;

    // Controls.
    QPushButton *CmdNuevo = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *CmdTodos = nullptr;
    QTableView *ListView1 = nullptr;
    QList<QComboBox *> CmbSearch;
    QPushButton *CmdAceptar = nullptr;
    QPushButton *CmdCancelar = nullptr;
    QPushButton *CmdNueva = nullptr;

    // The list (loads the dialog when it has not loaded yet).
    ModeloLista &lista();
    // Adds a column for callers that fill the list themselves (width in capital X's).
    void agregarColumna(const QString &encabezado, int caracteres);

    void Form_Load();
    void Form_Unload();
    int Busqueda(int Clave, const QString &QueValor) const;
    int IndiceColumna(const QString &Columna) const;

    // Handlers.
    void CmbSearch_Change(int j);
    void CmdAceptar_Click();
    void CmdCancelar_Click() override;
    void CmdNueva_Click();
    void CmdNuevo_Click();
    void CmdTodos_Click();
    void ListView1_ColumnClick(int columna); // from 1
    void nuevaBusqueda(int j); // F5 in search box j

    // State, for callers and tests.
    QString TablaConsulta() const { return m_tabla; }
    QString SQLOriginal() const { return m_sqlOriginal; }
    int BusquedaActiva() const { return m_busquedaActiva; }
    int filaSeleccionada() const; // list row from 0, -1 when none
    void seleccionarFila(int r);
    // Widths of the columns in twips, and their setter (pixels through the logical DPI).
    QList<double> anchosTwips() const;
    void setAnchoTwips(int columna, double twips); // columna from 1

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;

private:
    void crearControles();
    QComboBox *cajaBusqueda(int j);
    void Encolumnar(const std::vector<consultas::ColumnaLista> &cols);
    void Leer(ado::Recordset &rs);
    void CalcularAncho();
    void ubicarCajas();
    void LeerAnchosColumnas();
    void GrabarAnchosColumnas();
    consultas::OpcionesCarga opciones() const;
    bool teclaFormulario(int codigo);
    bool teclaBusqueda(int j, int codigo);
    bool teclaLista(int codigo, int shift, const QString &texto);
    void cantidad(int delta);
    void pedirCantidad();
    void informarFaltante();
    QString celdaSeleccionada(int columna) const;
    void alPrimeraFila(); // selects the first row when rows are listed and none is selected

    ModeloLista *m_modelo = nullptr;
    QWidget *m_tira = nullptr; // holds the search boxes over the header
    bool m_cargado = false;
    bool m_cargando = false;
    bool m_esArticulos = false;
    int m_busquedaActiva = 0;
    int m_cajasUsadas = 1;
    QString m_tabla;
    QString m_sqlOriginal;
    QString m_sqlBase;
    QString m_sqlOrden;
    Qt::SortOrder m_orden = Qt::AscendingOrder;
};
