// The voucher e-mail dispatch: one voucher printed to files of a fresh folder and mailed to the
// account's contacts through the sender form, at once or after the user's confirmation.
#pragma once

#include "platform/runtime/variant.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace mensajeria {

// The voucher printing and the auxiliary print tables as the dispatch calls them: the voucher
// printing subsystem's ImprimirComprobante and the print preparation's GeneraAuxiliarComprobantes.
// Tests install doubles. Unset, a call raises an error.
struct ImpresionComprobantes
{
    // ModGlobal.ImprimirComprobante(TC, IdComprobante, IdComplemento, TCReporte, Orden,
    // Formula, Formulas, Destino, SinFiltroId, Fecha, Formulario, Contable, UnaCopia).
    std::function<void(const QString &TC, const QString &IdComprobante,
        const QString &IdComplemento, const QString &TCReporte, QStringList &Orden,
        QString &Formula, QStringList &Formulas, std::int16_t &Destino, bool &SinFiltroId,
        QString &Fecha, QString &Formulario, bool &Contable, bool &UnaCopia)>
        ImprimirComprobante;
    // ModGlobal.GeneraAuxiliarComprobantes(TC, SucursalDesde, NumeroDesde, LetraDesde,
    // IdComplementoDesde, AltoTitulo, SucursalHasta, NumeroHasta, LetraHasta,
    // IdComplementoHasta, ListaIds, ListaIdComprobantes, IdTarea, Agregar): false when the
    // preparation failed (nothing was written; earlier rows may remain).
    std::function<bool(QString &TC, QString &SucursalDesde, QString &NumeroDesde,
        QString &LetraDesde, QString &IdComplementoDesde, std::int16_t &AltoTitulo,
        QString &SucursalHasta, QString &NumeroHasta, QString &LetraHasta,
        QString &IdComplementoHasta, QString &ListaIds, QString &ListaIdComprobantes,
        QString &IdTarea, rt::Variant &Agregar)>
        GeneraAuxiliarComprobantes;
};
ImpresionComprobantes &impresionComprobantes();

// FrmEnviar.VerificaeMail on the sender form's default instance. A blank Cuenta becomes the
// voucher id; ForzarEnvio resets PorPantalla (both in the caller's variables too). When the
// voucher cannot be prepared nothing is printed or mailed: the operator is told, or, when the
// rule sends without confirmation, a failed row goes to the sending log.
void VerificaeMail(QString &Cuenta, const QString &TC, const QString &IdComprobante,
    bool &PorPantalla, bool &ForzarEnvio);

// Shows the sender form without waiting and runs the event loop until FrmEnviar::pSalir is set.
// It sleeps while no event comes.
void EsperarSalida();

} // namespace mensajeria
