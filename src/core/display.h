// The wait window "Procesando Datos": three lines of progress text, an endless animation and,
// when the caller allows it, a Cancel button. Driven through Dll_Display (program-wide
// instance gDisplay()).
//
//     gDisplay().CartelInicio("Procesando Datos", true);
//     for (...) {
//         bool cancelado = false;
//         gDisplay().CartelMostrar(cancelado, "Leyendo", n, {});
//         if (cancelado) break;
//     }
//     gDisplay().CartelCerrar();
#pragma once

#include "platform/runtime/variant.h"

#include <QList>
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

// The wait window itself. Created, shown and owned by Dll_Display.
class Lbf_CtrlDisplay : public QWidget
{
public:
    Lbf_CtrlDisplay();

    QLabel *LblCtrol[3] = {};
    QLabel *Image1 = nullptr;
    // The animation frames, numbered from 1 (index 0 holds frame 1).
    QList<QPixmap> ImageList1;
    QTimer *Timer1 = nullptr;
    QPushButton *CmdDisplayCancelar = nullptr;

    // Frame last shown by the timer (0 after loading).
    std::int16_t cuadro() const { return m_cuadro; }
    // True once the button was pressed.
    bool cancelado() const;

    void Timer1_Timer();
    void CmdDisplayCancelar_Click();

private:
    void Form_Load();
    void mostrarCuadro(int numero);

    std::int16_t m_cuadro = 0;
};

class Dll_Display
{
public:
    Dll_Display();
    ~Dll_Display();
    Dll_Display(const Dll_Display &) = delete;
    Dll_Display &operator=(const Dll_Display &) = delete;

    // Shows the window without waiting, captioned Titulo; the button only with PermiteCancelar.
    void CartelInicio(const QString &Titulo, bool PermiteCancelar);
    // Sets the lines passed (a line not passed keeps its text), repaints, reports in Cancelado
    // whether the button was pressed and lets pending events run once.
    void CartelMostrar(bool &Cancelado, std::optional<rt::Variant> Linea1 = {},
        std::optional<rt::Variant> Linea2 = {}, std::optional<rt::Variant> Linea3 = {});
    // Hides and releases the window; the next call works on a new one.
    void CartelCerrar();
    // True keeps the window above every window that is not kept on top; position and size stay.
    void setSiempre_Visible(bool valor);

    // The window, when one is loaded (nullptr otherwise).
    Lbf_CtrlDisplay *ventana() const { return m_form.get(); }

private:
    Lbf_CtrlDisplay &form();
    static QString TextoSinNulo(const rt::Variant &valor);

    std::unique_ptr<Lbf_CtrlDisplay> m_form;
};

// The program-wide wait window object, created on first use.
Dll_Display &gDisplay();
