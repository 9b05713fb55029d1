// The working values of one voucher print, shared by its two halves: the choice of family,
// formulas and report files, and the print with destination, copies and extra tickets.
#pragma once

#include "voucher_print/lista_formulas.h"

#include "report/nombre_reporte.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace rt {
class StepRunner;
}

namespace ImpresionCpte {

struct Trabajo
{
    Trabajo(QStringList &orden, QString &formula, QStringList &formulas, std::int16_t &destino,
        bool &contable)
        : Orden(orden)
        , Formula(formula)
        , Formulas(formulas)
        , Destino(destino)
        , Contable(contable)
    {
    }

    QString TC, IdComprobante, IdComplemento;
    QString reporte; // working copy of TCReporte: the resolved report file
    QString TCReporte; // as the caller passed it
    QStringList &Orden;
    QString &Formula;
    QStringList &Formulas;
    std::int16_t &Destino;
    bool &Contable;
    bool SinFiltroId = false;
    bool UnaCopia = false;
    QString Fecha, Formulario;

    ModGlobal::ListaFormulas formulas;
    ModGlobal::CopiasReporte Archivos;
    std::int16_t Copias = 0;
    QString Impresora, DestinoDefault;
    bool EsElectronico = false;
    bool stock = false;
    QString NombreEmpresa, Cuit, Letra;
    QString FormulaDireccion, FormulaLocalidad, FormulaCodigoPostal, FormulaTelefono;
};

// The first half: family, company and caller formulas, printer settings, copies, selection
// formula, sort field and report files. Returns true when the voucher went out as accounting
// entries (the procedure ends there).
bool prepararComprobante(Trabajo &t, rt::StepRunner &paso);
// The second half: payment footer, formulas to the engine, destination, printer, the words that
// bypass the engine, the copies or the named report, and the extra tickets.
void imprimirComprobante(Trabajo &t, rt::StepRunner &paso);

// "name" and "port" of a printer text "name|port" (a text without "|" is the name alone).
void partirImpresora(const QString &texto, QString &nombre, QString &puerto);

} // namespace ImpresionCpte
