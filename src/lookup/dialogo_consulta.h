// What the lookup dialogs share: a resizable tool window titled "Consulta..." whose Esc and
// close button cancel, sizes in twips, and the pieces each builds from: the main layout, a
// search box, the result list and its headings, the buttons.
#pragma once

#include <QDialog>
#include <functional>

class QAbstractItemModel;
class QComboBox;
class QHBoxLayout;
class QPushButton;
class QTableView;
class QVBoxLayout;

class DialogoConsulta : public QDialog
{
public:
    // Cancels the lookup and hides the dialog.
    virtual void CmdCancelar_Click() = 0;

    void reject() override; // Esc: cancel

protected:
    DialogoConsulta(const QString &nombre, QWidget *parent);

    void closeEvent(QCloseEvent *evento) override;

    int twipsAPixeles(double twips) const;
    double pixelesATwips(int pixeles) const;

    // The dialog's main layout.
    QVBoxLayout *nuevoLayoutRaiz();
    // Search box i (named CmbSearch_i) on `padre`: editable, adds nothing typed, and its line
    // edit's keys go through this dialog's event filter.
    QComboBox *nuevaCajaBusqueda(QWidget *padre, int i);
    // The result list over `modelo`: whole rows, one at a time, read only, no grid, no row
    // headings, headings aligned left.
    QTableView *nuevaLista(QAbstractItemModel *modelo);
    // Keeps the search boxes over their columns: a heading clicked calls `clic` with its
    // column (from 1); any move of the headings calls `ubicar`.
    void seguirEncabezados(
        QTableView *lista, std::function<void(int)> clic, std::function<void()> ubicar);
    // A button of the designed size that leaves Enter to the default button.
    QPushButton *nuevoBoton(const QString &texto, const QString &nombre);
    // Aceptar (the default button), Cancelar and Nueva Busqueda spread over one row.
    static QHBoxLayout *filaBotones(
        QPushButton *aceptar, QPushButton *cancelar, QPushButton *nueva);
};
