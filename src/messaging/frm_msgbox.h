// FrmMsgBox: a small modal message window that hides itself after a number of seconds, so that
// a confirmation does not stop unattended work. Used through its default instance.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>

class QLabel;
class QPushButton;

class FrmMsgBox : public QDialog
{
public:
    // The default instance: the first touch creates the form and runs its load handler.
    static FrmMsgBox &instance();
    static bool isLoaded();
    // Destroys the default instance; the next touch creates it afresh.
    static void Unload();

    // Set by the caller before showing the window.
    QString Titulo;
    QString mensaje;
    // Seconds after which the window hides itself; 0 or less: it stays until confirmed.
    std::int16_t Espera = 0;

    QLabel *LblMensaje = nullptr;
    QPushButton *CmdAceptar = nullptr;

    // Applies Titulo and mensaje to the window that is already shown.
    void ActualizarLeyenda();
    // "&Aceptar": ends the wait at once; the caller unloads the window.
    void CmdAceptar_Click();

    // Milliseconds the last wait lasted (measured on the monotonic clock).
    qint64 esperaTranscurrida() const { return m_transcurrido; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    FrmMsgBox();
    void Form_Load();
    void Form_Activate();

    QTimer m_espera;
    QElapsedTimer m_reloj;
    qint64 m_transcurrido = 0;
};

namespace mensajeria {
// Shows the default FrmMsgBox modally with the message, title and wait, then unloads it.
void MostrarMensajeTemporal(const QString &mensaje, const QString &titulo, std::int16_t espera);
} // namespace mensajeria
