/*
 * Builds one row of Aux_MV_Cpte as an ordered list of column and literal pairs kept in the shared
 * ModGlobal::gCamposValores, then turns that list into an INSERT that runs through the
 * Preparacion. The constructor must come first for each row, because it clears the shared list and
 * adds the key columns. texto quotes its value through Preparacion::Literal, while valor takes the
 * literal as given, so numbers go through NumeroSQL and valor. The free helpers turn field values
 * and amount texts into the forms that the line steps write.
 */
#include "voucher_prep/fila_auxiliar.h"

#include "core/config.h"
#include "core/routines.h"
#include "db/db_dll.h"
#include "db/sql_builders.h"
#include "outside/koruval2/funciones.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/regional.h"
#include "voucher_prep/preparacion.h"

namespace voucher_prep {

QString TextoCampo(const rt::Variant &valor)
{
    return KoruVal2::Funciones().ValorATexto(valor);
}

QString TextoImporte(const QString &texto)
{
    return ModGlobal::FmtMoneda(texto, rt::Variant(-1), false);
}

QString NumeroSQL(const QString &texto)
{
    // The text comes back from SQLValue and is written into the statement unquoted when it is
    // passed to FilaAuxiliar::valor.
    return gDB().SQLValue(rt::Variant(texto), QStringLiteral("@")).toString();
}

QString NumeroPlano(const QString &texto)
{
    return KoruVal2::Funciones().TextoAMoneda(texto).toString(rt::regional().decimalSign);
}

bool EsTipo(const QString &tc, std::initializer_list<const char *> codigos)
{
    // TC is fitted to four characters elsewhere, so a stored "NC  " still matches the code "NC".
    const QString t = tc.trimmed();
    for (const char *c : codigos)
        if (t.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

FilaAuxiliar::FilaAuxiliar(const Preparacion &p, const QString &tipo)
{
    // Clearing the shared list is what starts a new row, so pairs left by an earlier row that
    // never reached insertar are dropped here.
    ModGlobal::gCamposValores.clear();
    texto(QStringLiteral("Usuario"), Preparacion::ClaveEstacion());
    texto(QStringLiteral("TC"), p.TC);
    texto(QStringLiteral("IdComprobante"), p.IdComprobante());
    valor(QStringLiteral("IdComplemento"), p.IdComplemento);
    texto(QStringLiteral("Tipo"), tipo);
}

FilaAuxiliar &FilaAuxiliar::valor(const QString &campo, const QString &literal)
{
    // The order of appends becomes the column order of the INSERT.
    ModGlobal::gCamposValores.append(CampoValor { campo, literal });
    return *this;
}

FilaAuxiliar &FilaAuxiliar::texto(const QString &campo, const QString &texto)
{
    return valor(campo, Preparacion::Literal(texto));
}

void FilaAuxiliar::insertar(Preparacion &p)
{
    QString sentencia = QStringLiteral("INSERT INTO AUX_MV_CPTE ");
    // ArmarValoresInsert appends the column list and the value list of every pair in
    // gCamposValores to the statement.
    ModGlobal::ArmarValoresInsert(sentencia, ModGlobal::gCamposValores, true);
    p.Insertar(sentencia);
}

void ColumnasSerieYUnidades(FilaAuxiliar &fila, const ado::Recordset &rs)
{
    auto campo = [&](const char *nombre) { return TextoCampo(rs.value(QLatin1String(nombre))); };
    const KoruVal2::Funciones f;
    // The serial text has its "|" characters removed before LimpiarTexto runs on it.
    fila.texto(QStringLiteral("Columna9"),
        f.LimpiarTexto(f.QuitarCaracteres(campo("Nro_Serie"), QStringLiteral("|"))));
    fila.texto(QStringLiteral("Columna10"), campo("PorcDto"));
    fila.texto(QStringLiteral("Columna11"), campo("Impuestos"));
    // ControladoPor is the only column here that is rewritten as a plain number; the others go out
    // as the field's text.
    fila.texto(QStringLiteral("Columna12"), NumeroPlano(campo("ControladoPor")));
    fila.texto(QStringLiteral("Columna13"), campo("CantidadUd"));
    fila.texto(QStringLiteral("Columna14"), campo("IdUnidadBase"));
    fila.texto(QStringLiteral("Columna15"), campo("Equiv_UDBase"));
}

} // namespace voucher_prep
