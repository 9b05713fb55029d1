#include "voucher_prep/pasos_lineas.h"

#include "core/routines.h"
#include "outside/koruval2/funciones.h"
#include "platform/ado/recordset.h"
#include "voucher_prep/fila_auxiliar.h"
#include "voucher_prep/preparacion.h"

namespace voucher_prep {

namespace {

const QString kPrefijoRtf = QStringLiteral("{\\rtf1\\ansi\\deff0 ");

// Description column: the description alone, or the RTF prefix, the description, CR LF, a
// blank and the additional text (apostrophes kept: the literal doubles them).
QString TextoTarea(const QString &descripcion, const QString &adicional)
{
    const QString d = descripcion.trimmed();
    if (KoruVal2::Funciones().LimpiarTexto(adicional.trimmed()).isEmpty())
        return d;
    return kPrefijoRtf + d + QStringLiteral("\r\n ") + adicional;
}

// Hours column: six blanks for work orders with the amount switch on, else the hours text.
// Minutes that are not a number also give six blanks.
QString TextoHoras(const Preparacion &p, const rt::Variant &minutos)
{
    const QString vacio(6, QLatin1Char(' '));
    if (EsTipo(p.TC, { "OT" }) && p.NoMostrarImportesEnOT)
        return vacio;
    bool numero = false;
    TextoCampo(minutos).trimmed().toLong(&numero);
    if (!numero)
        return vacio;
    std::int32_t horas = 0;
    std::int32_t resto = 0;
    return ModGlobal::FormatoHoras(minutos, horas, resto, false);
}

// Each action runs through `paso`: a failing one is skipped, E_FAIL ends the step.
void FilaTarea(Preparacion &p, const ado::Recordset &rs, bool diario, rt::StepRunner &paso)
{
    FilaAuxiliar fila(p, QStringLiteral("TA"));
    paso([&] {
        fila.texto(
            QStringLiteral("Columna1"), TextoCampo(rs.value(QStringLiteral("IdTarea"))).trimmed());
    });
    paso([&] {
        fila.texto(QStringLiteral("Columna2"),
            TextoTarea(TextoCampo(rs.value(QStringLiteral("Descripcion"))),
                TextoCampo(rs.value(diario ? QStringLiteral("Observaciones")
                                           : QStringLiteral("descripcionadicional")))));
    });
    paso([&] { fila.texto(QStringLiteral("Columna3"), QStringLiteral(" ")); });
    paso([&] {
        fila.texto(QStringLiteral("Columna4"),
            TextoHoras(p, rs.value(diario ? QStringLiteral("Minutos") : QStringLiteral("Horas"))));
    });
    if (diario) {
        paso([&] { fila.texto(QStringLiteral("Columna5"), QStringLiteral("0")); });
        paso([&] { fila.texto(QStringLiteral("Columna6"), QStringLiteral("0")); });
        paso([&] { fila.texto(QStringLiteral("Columna7"), QStringLiteral("0")); });
    } else {
        paso([&] {
            fila.texto(QStringLiteral("Columna5"),
                TextoImporte(TextoCampo(rs.value(QStringLiteral("ValorHora")))));
        });
        paso([&] {
            fila.texto(QStringLiteral("Columna6"),
                TextoImporte(TextoCampo(rs.value(QStringLiteral("Total")))));
        });
        paso([&] {
            fila.texto(QStringLiteral("Columna7"),
                TextoImporte(TextoCampo(rs.value(QStringLiteral("valorHora_S_Iva")))));
        });
    }
    paso([&] { fila.insertar(p); });
}

// The band and one "TA" row per line of the open query.
void Escribir(Preparacion &p, ado::Recordset &rs, bool diario)
{
    p.TituloBanda = EsTipo(p.TC, { "PR", "OT" }) ? QStringLiteral("Detalles de Tareas a Realizar")
                                                 : QStringLiteral("Detalles de Tareas Realizadas");
    PoliticaPaso()([&] { p.BandaTitulo(); });
    auto paso = PoliticaPaso();
    while (!paso.left() && !rs.Eof()) {
        FilaTarea(p, rs, diario, paso);
        rs.MoveNext();
    }
}

} // namespace

void LineasTareas(Preparacion &p)
{
    const QString tarea = p.IdTarea.isEmpty()
        ? QString()
        : QStringLiteral(" and idtarea = ") + Preparacion::Literal(p.IdTarea);
    auto tareas = p.Abrir(QStringLiteral("SELECT * FROM V_MV_CPTETAREAS  ") + p.CondicionCpte
        + tarea + QStringLiteral(" ORDER BY ID "));
    if (!tareas->Eof()) {
        Escribir(p, *tareas, false);
        return;
    }
    if (p.IdTarea.isEmpty())
        return;
    auto diarios = p.Abrir(QStringLiteral("SELECT * FROM V_MV_DIARIOS ") + p.CondicionCpte + tarea
        + QStringLiteral(" ORDER BY ID "));
    Escribir(p, *diarios, true);
}

} // namespace voucher_prep
