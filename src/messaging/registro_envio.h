// The sending log v_ma_emailmov: one row per message sent or failed, and the mark of answered
// messages.
#pragma once

#include <QString>

namespace mensajeria {

struct RegistroEnvio
{
    QString De;
    QString Para;
    QString Asunto;
    QString mensaje;
    QString adjunto;
    QString CodigoActivador;
    QString Usuario;
    QString TC;
    QString IdComprobante;
    QString Status; // "OK" or the failure text
    QString Cuenta;
    QString CuentaEmail;
};

// Adds the row (FechaHora: the server's time, Tipo "E"). Errors go to the shared error handler
// and are answered step by step; the caller is told nothing.
void RegistrarEnvio(const RegistroEnvio &registro);

// Marks the rows of the message `UIDL` as answered by `Usuario` (STATUS "HTML"). A blank UIDL
// changes nothing; errors are silent.
void ActualizaContestado(const QString &Usuario, const QString &UIDL, const QString &CuentaEmail);

} // namespace mensajeria
