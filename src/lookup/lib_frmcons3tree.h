// The tree lookup dialog: the rows of a code table as a tree (families by their computed
// parent, any other code table by code prefixes), returning the chosen node's stored code or
// the codes of every ticked node.
//
// Caller protocol (as the list dialog's): set SQL, CampoDevuelto and CheckBoxes, show it with
// ui::dialogs().showModal(dlg), read ValorDevuelto and Valores once it hides, then delete it.
// The load runs the first time the dialog is shown or its tree is touched (arbol()).
#pragma once

#include "lookup/arbol.h"
#include "lookup/coleccion.h"
#include "lookup/dialogo_consulta.h"
#include "platform/runtime/variant.h"

#include <functional>
#include <optional>

class QComboBox;
class QPushButton;
class QTreeView;

class Lib_FrmCons3Tree : public DialogoConsulta
{
public:
    explicit Lib_FrmCons3Tree(QWidget *parent = nullptr);
    ~Lib_FrmCons3Tree() override;

    // Public variables, in declaration order (the list dialog's names; most are not used).
    QString SQL;
    QString CampoDevuelto; // "IDFAMILIA", "IDPOSICION" or "CODIGO"
    Coleccion CmpsDevueltos;
    bool CheckBoxes = false;
    QString gConnString;
    rt::Variant ValorDevuelto;
    QString FiltroInicial;
    QString CampoBusqueda;
    bool OrdenarPorLwv = false;
    Coleccion Valores;
    Coleccion Cantidades;
    bool UsaCantidades = false;

    // Controls.
    QComboBox *CmbSearch = nullptr;
    QTreeView *TreeV = nullptr;
    QPushButton *CmdAceptar = nullptr;
    QPushButton *CmdCancelar = nullptr;
    QPushButton *CmdNueva = nullptr;

    // The tree (loads the dialog when it has not loaded yet).
    consultas::ArbolConsulta &arbol();

    void Form_Load();
    void Form_Unload();
    void ArmarTreeVFamilias();

    // Handlers.
    void CmbSearch_Change();
    void nuevaBusqueda(); // F5 in the search box
    void CmdAceptar_Click();
    void CmdCancelar_Click() override;
    void CmdNueva_Click();

    // The selected node, nullptr when none; selecting scrolls it into view.
    QStandardItem *nodoSeleccionado() const;
    void seleccionar(QStandardItem *nodo);
    QString SQLOriginal() const { return m_sqlOriginal; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    void crearControles();
    void ArmarTreeVAutomatico();
    // Runs `sql` and hands each row's code, description and third column to `agregar`, one
    // step per row under the error handler of `rutina`.
    void armar(QString sql, const QString &rutina,
        const std::function<void(const QString &, const QString &, const rt::Variant &)> &agregar);
    // The stored code of the row whose key column holds `codigo`, from the tables of
    // CampoDevuelto in order; nullopt when none has it.
    std::optional<QString> buscarCodigo(const QString &codigo) const;

    consultas::ArbolConsulta m_arbol;
    bool m_cargado = false;
    QString m_sqlBase;
    QString m_sqlOriginal;
};
