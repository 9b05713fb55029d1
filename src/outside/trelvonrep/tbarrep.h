// TrelvonRep2021.TBarRep: the report tool bar of the program's windows. Its buttons raise
// Accion with an action word ("PANTALLA", "IMPRESORA", "MENSAJE", "CONSULTAR", "CERRAR"); the
// lookup button follows HabilitaConsulta; the function keys of the host's fields reach it
// through ProcesarTecla. The bar style StyleBar is reached by name through the property system
// (QObject::setProperty("StyleBar", ...)), so any tool bar with that property takes it.
#pragma once

#include <QHash>
#include <QString>
#include <QToolBar>

class QAction;

namespace TrelvonRep2021 {

class TBarRep : public QToolBar
{
    Q_OBJECT
    Q_PROPERTY(int StyleBar READ StyleBar WRITE setStyleBar)
    Q_PROPERTY(bool HabilitaConsulta READ HabilitaConsulta WRITE setHabilitaConsulta)

public:
    explicit TBarRep(QWidget *parent = nullptr);

    // Bar style: 0 draws the buttons raised, any other value flat (raised only under the
    // mouse). New bars are flat (1).
    int StyleBar() const { return m_styleBar; }
    void setStyleBar(int value);

    // Switch of the lookup button ("CONSULTAR"); on at creation.
    bool HabilitaConsulta() const;
    void setHabilitaConsulta(bool value);

    // A key code (the platform's virtual-key numbers: F2 113, F5 116, ...) pressed in one of the
    // host's fields: F5 "PANTALLA", F6 "IMPRESORA", F7 "MENSAJE" and, while the lookup button
    // is on, F2 "CONSULTAR" raise their action; true when the key was one of them.
    bool ProcesarTecla(int KeyCode);

    // The button of an action word (tests and the host's layout), nullptr when none.
    QAction *accion(const QString &palabra) const { return m_acciones.value(palabra); }

signals:
    // An action word, in upper case.
    void Accion(const QString &accion);

protected:
    void actionEvent(QActionEvent *event) override;

private:
    void agregar(
        const QString &palabra, const QString &texto, const QString &ayuda, int icono, int tecla);
    void aplicarEstilo();

    int m_styleBar = 1;
    QHash<QString, QAction *> m_acciones;
    QHash<int, QString> m_teclas;
};

// Virtual-key numbers of the platform for the keys the bar and the data-entry fields handle.
namespace Teclas {
constexpr int Enter = 13;
constexpr int Escape = 27;
constexpr int F1 = 112;
constexpr int F2 = 113;
constexpr int F5 = 116;
constexpr int F6 = 117;
constexpr int F7 = 118;
} // namespace Teclas

// The virtual-key number of a Qt key (function keys, Enter, Escape, letters, digits, arrows);
// 0 when it has none.
int codigoTecla(int qtKey);

} // namespace TrelvonRep2021
