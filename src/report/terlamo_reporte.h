// What the main report form does, without its widgets: the report variants, the six range rows,
// the print through gReporte, the action words of the tool bar and the lookup of a range box.
#pragma once

#include "report/filtros.h"

#include <QList>
#include <QString>
#include <functional>

namespace ModGlobal {
// Path of the temporary report file of the last "MENSAJE" action.
extern QString gArchivoMensaje;
} // namespace ModGlobal

namespace terlamo {

// The article view and the report key of a variant ("Por Insumos" or "Por Artículos").
struct Variante
{
    QString vista;
    QString clave;
};
Variante variante(bool porInsumos);

// The text of the range box with a DataField (compared without regard to case).
using ValorCampo = std::function<QString(const QString &dataField)>;

// The six range rows of a print over `vista`, from the boxes' trimmed texts; codes, rubros and
// types in their fixed code width.
QList<FiltroRango> armarFiltros(const QString &vista, const ValorCampo &valor);

enum class Accion { Ninguna, Mensaje, Pantalla, Impresora, Cerrar, Consultar };
// The action of a tool-bar word, without regard to case.
Accion accionDe(const QString &palabra);

// Sets gReporte's destination for an output action; "MENSAJE" also names a fresh temporary
// report file (gArchivoMensaje) as the export file of type 7. False for other actions.
bool prepararDestino(Accion accion);

// The print (FrmTerlamo.ImprimirReporte): selection formula from the ranges, company formula,
// report file of the variant's key, gReporte.Imprimir, the sender form when the destination is
// the export file, FinImpresion(20). Ranges that fail the formula checks are shown to the
// operator and nothing is printed (false). Errors of the report object reach the caller, after
// FinImpresion(20) has ended the job. The temporary report file of the export destination is
// removed once the sender form has closed, or when nothing was printed into it; it stays only
// when the operator is told where it is (no sender).
bool imprimirReporte(bool porInsumos, const ValorCampo &valor, const QString &asunto);

// The lookup of a range box (FrmTerlamo.ConsultarCampo) with its Tag and text: the new text of
// the box, or nullopt when the box is left as it is (no lookup for the tag, or the lookups not
// available, which the operator is told).
std::optional<QString> consultarCampo(const QString &tag, const QString &texto);

} // namespace terlamo
