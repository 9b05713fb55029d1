// The simple lookup: the rows of any SELECT in a modal list with one search box per column,
// each listing the column's distinct values; returns one column of the chosen row, several
// named columns, or one column of every checked row. ClsCons is how a caller asks for it.
//
//     ClsCons c;
//     c.CampoDevuelto = "CODIGO";
//     c.ConsultaSearch("SELECT CODIGO, DESCRIPCION FROM TA_CCOSTO");
//     QString codigo = c.ValorDevuelto.toString(); // "" when cancelled
#pragma once

#include "lookup/coleccion.h"
#include "lookup/dialogo_consulta.h"
#include "lookup/modelo_lista.h"
#include "platform/runtime/variant.h"

#include <QList>

class QComboBox;
class QPushButton;
class QTableView;
class QWidget;

class FrmCons : public DialogoConsulta
{
public:
    explicit FrmCons(QWidget *parent = nullptr);
    ~FrmCons() override;

    // Public variables, in declaration order.
    QString SQL;
    QString CampoDevuelto;
    Coleccion CmpsDevueltos; // column headings whose values Valores receives
    bool CheckBoxes = false;
    QString gConnString; // kept; the rows are read through the main connection
    rt::Variant ValorDevuelto;
    Coleccion Valores;

    // Controls.
    QList<QComboBox *> CmbSearch;
    QTableView *ListView1 = nullptr;
    QPushButton *CmdAceptar = nullptr;
    QPushButton *CmdCancelar = nullptr;

    // The list (loads the dialog when it has not loaded yet).
    ModeloLista &lista();

    void Form_Load();
    // The 1-based index of the first row whose cell in column `Clave` (from 0) begins with
    // QueValor, trimmed, ignoring case; 0 when none.
    int Busqueda(int Clave, const QString &QueValor) const;
    // The 1-based column whose heading equals Columna, both trimmed, ignoring case; 0 when
    // none.
    int IndiceColumna(const QString &Columna) const;

    // Handlers.
    void CmbSearch_Change(int i);
    void ListView1_ColumnClick(int columna); // from 1
    void CmdAceptar_Click();
    void CmdCancelar_Click() override;

    int filaSeleccionada() const; // list row from 0, -1 when none
    void seleccionarFila(int r);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;

private:
    QComboBox *cajaBusqueda(int i);
    void ubicarCajas();

    ModeloLista *m_modelo = nullptr;
    QWidget *m_tira = nullptr;
    bool m_cargado = false;
    bool m_cargando = false;
    Qt::SortOrder m_orden = Qt::AscendingOrder;
};

class ClsCons
{
public:
    ClsCons();
    ~ClsCons();

    // Public variables, in declaration order.
    Coleccion CmpsDevueltos;
    Coleccion Valores;
    bool Checks = false; // reset after every lookup
    rt::Variant ValorDevuelto;
    QString gConnString;
    QString CampoDevuelto; // emptied after every lookup

    // One lookup of `SQL`; the caller's collection of column headings (when given) is
    // emptied and set to none.
    void ConsultaSearch(const QString &SQL, Coleccion *CmpsDevueltos = nullptr);
};
