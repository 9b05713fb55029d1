// The message the mail benchmarks send: a report with one attachment, filled as the sender form
// fills it.
#pragma once

#include "outside/qmemail/qmemail.h"

#include <QString>

inline void llenarMensajeBench(QmEmail &mail, const QString &adjunto)
{
    mail.Crear();
    mail.setRemitente(QStringLiteral("remitente@prueba.example"));
    mail.setResponderA(QStringLiteral("remitente@prueba.example"));
    mail.AgregarDestinatario(QStringLiteral("bench@prueba.example"));
    mail.setMotivo(QStringLiteral("Informe de Insumos por Rango"));
    mail.setMensajeTexto(QStringLiteral("Adjunto el informe."));
    mail.setMensajeHTML(QStringLiteral("<HTML><BODY>Adjunto el informe.</BODY></HTML>"));
    mail.Adjuntar(adjunto);
}
