/*
 * Builds the SELECT a lookup runs and the one its F5 search runs. armarSentencia first wraps the
 * caller's Where in parentheses, then takes one of three paths: a given SELECT is adjusted by
 * dada; a table with a record in the mask file goes through desdeMascara and is checked by
 * lecturaDeMascara; any other table is read once so sinMascara can list its columns. Built
 * statements are capped by limiteFilas. sentenciaF5 splits the current statement with
 * partirSentencia and puts a LIKE condition before its GROUP BY/ORDER BY tail.
 */
#include "lookup/sentencias.h"

#include "core/config.h"
#include "db/db_dll.h"
#include "lookup/mascaras.h"
#include "lookup/rutas.h"
#include "lookup/sql_texto.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"
#include "platform/ui/dialogs.h"

#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <cmath>

namespace consultas {

namespace {

bool igual(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool contiene(const QString &texto, const QString &parte)
{
    return texto.contains(parte, Qt::CaseInsensitive);
}

// Statement from a mask record; nullopt with the message shown for a one-column mask.
std::optional<QString> desdeMascara(const RegMascaraConsulta &r, const QString &SQL,
    QString &CampoBusqueda, const QString &Where, int n)
{
    const KoruVal2::Funciones &f = gFunciones();
    // Mask columns are stored separated by '|'; a single leading or trailing comma left after the
    // swap is dropped, and an empty list reads every column.
    QString campos = f.Reemplazar(r.Campos, QStringLiteral("|"), QStringLiteral(",")).trimmed();
    if (campos.startsWith(QLatin1Char(',')))
        campos.remove(0, 1);
    if (campos.endsWith(QLatin1Char(',')))
        campos.chop(1);
    if (campos.isEmpty())
        campos = QStringLiteral("*");
    // Without a search column, the first listed column becomes one; a mask with one column (or
    // "*") gives nothing to order by, so the operator is told and no statement is produced.
    if (CampoBusqueda.isEmpty()) {
        if (!campos.contains(QLatin1Char(','))) {
            ui::MsgBox(QStringLiteral("Debe configurar la consulta para esta tabla"),
                ui::Information, QStringLiteral("Aviso al operador"));
            return std::nullopt;
        }
        CampoBusqueda = campos.section(QLatin1Char(','), 0, 0);
    }
    QString condicion
        = f.QuitarCaracteres(r.Extra, QString(QChar(0)), QString(QChar(255))).trimmed();
    // The mask's own condition wins, and the caller's Where is used only when the mask has none.
    if (condicion.isEmpty() && !Where.trimmed().isEmpty())
        condicion = Where;
    QString tabla = SQL.trimmed();
    // Customer and supplier views default to rows not dropped; the article view is swapped for
    // VT_MA_ARTICULOS and defaults to rows not suspended.
    if (igual(tabla, QStringLiteral("VT_PROVEEDORES"))
        || igual(tabla, QStringLiteral("VT_CLIENTES"))) {
        if (condicion.isEmpty())
            condicion = QStringLiteral("Dada_De_Baja = 0");
    } else if (igual(tabla, QStringLiteral("V_MA_ARTICULOS"))) {
        tabla = QStringLiteral("VT_MA_ARTICULOS");
        if (condicion.isEmpty())
            condicion = QStringLiteral("SUSPENDIDO = 0");
    }
    // Example: n 1000, campos "Codigo,Nombre", table VT_CLIENTES and no conditions give, spacing
    // aside, "SELECT TOP 1000 Codigo,Nombre FROM VT_CLIENTES with(nolock) WHERE Dada_De_Baja = 0
    // ORDER BY Codigo".
    QString s = QStringLiteral("SELECT TOP ") + QString::number(n) + QLatin1Char(' ') + campos
        + QStringLiteral(" FROM ") + tabla
        + (CampoBusqueda.isEmpty() ? QStringLiteral(" with(nolock) ")
                                   : QStringLiteral("  with(nolock) "));
    if (!condicion.trimmed().isEmpty())
        s += QStringLiteral(" WHERE ");
    s += condicion;
    if (!CampoBusqueda.isEmpty())
        s += QStringLiteral(" ORDER BY ") + CampoBusqueda;
    return s;
}

// Statement built from the table's own columns (or the caller's optional statement).
QString sinMascara(const QString &SQL, QString &CampoBusqueda, const QString &Where,
    const QString &SentenciaOpcional, int n)
{
    // A caller's optional statement replaces the whole build, and CampoBusqueda is left as given.
    if (!SentenciaOpcional.isEmpty())
        return SentenciaOpcional;
    // The steps run through a runner built with ignoring(); the reading step checks that rs is
    // open before touching its fields.
    rt::StepRunner paso = rt::StepRunner::ignoring();
    QString campos;
    // The deposit view has a fixed list and search column; its trailing comma is chopped below
    // like a built list.
    if (igual(SQL, QStringLiteral("V_TA_DEPOSITO"))) {
        campos = QStringLiteral("Descripcion,IdDeposito,UnidadNegocio,");
        CampoBusqueda = QStringLiteral("IDDEPOSITO");
    } else {
        DB_Dll &db = gDB();
        RecordsetPtr rs;
        paso([&] {
            QString sql = QStringLiteral("select top 1 * from ") + SQL;
            db.AbrirRecordset(sql, rs);
        });
        paso([&] {
            if (!rs || rs->State() != ado::adStateOpen)
                return;
            // The ID and timestamp columns are listed only for these two views and left out for
            // every other table.
            const bool mutuales = igual(SQL, QStringLiteral("v_mv_mutuales"))
                || igual(SQL, QStringLiteral("V_MV_TROPA_STOCK"));
            const auto &fields = rs->Fields();
            // Each field is prepended, so the list comes out in reverse order with a trailing
            // comma, and a DESCRIPCION, NOMBRE or DETALLE field replaces the search column taken
            // before. Example: fields ID, Codigo, Nombre on an ordinary table give
            // "Nombre,Codigo," with search column Nombre.
            for (long i = 0; i < fields->Count(); ++i) {
                const QString N = fields->Item(i)->Name();
                if (igual(N, QStringLiteral("ID"))
                    || igual(N, QStringLiteral("FECHAHORA_MODIFICACION"))
                    || igual(N, QStringLiteral("FECHAHORA_GRABACION"))) {
                    if (mutuales) {
                        campos = N + QLatin1Char(',') + campos;
                        CampoBusqueda = N;
                    }
                } else if (igual(N, QStringLiteral("DESCRIPCION"))
                    || igual(N, QStringLiteral("NOMBRE")) || igual(N, QStringLiteral("DETALLE"))) {
                    campos = N + QLatin1Char(',') + campos;
                    CampoBusqueda = N;
                } else {
                    if (campos.trimmed().isEmpty())
                        CampoBusqueda = N;
                    campos = N + QLatin1Char(',') + campos;
                }
            }
        });
        paso([&] { db.CierraRecordset(rs); });
    }
    // When no column was found every column is read; otherwise the trailing comma is chopped.
    if (campos.trimmed().isEmpty())
        campos = QStringLiteral(" * ");
    else
        campos.chop(1);
    const QString condicion = QLatin1Char(' ') + Where;
    QString s = QStringLiteral("SELECT TOP ") + QString::number(n) + QLatin1Char(' ') + campos
        + QStringLiteral(" FROM ") + SQL;
    if (!condicion.trimmed().isEmpty())
        s += QStringLiteral(" WHERE ");
    return s + condicion + QStringLiteral(" ORDER BY ") + CampoBusqueda;
}

// A given SELECT: the article view read through its lookup view, the condition put before
// the statement's GROUP BY/ORDER BY tail.
QString dada(const QString &SQL, const QString &Where)
{
    // The article view is swapped for its lookup view before anything else, even when there is no
    // condition.
    QString s = SQL;
    if (contiene(s, QStringLiteral("V_MA_ARTICULOS")))
        s = gFunciones().ReemplazarTexto(
            s, QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("VT_MA_ARTICULOS"));
    if (Where.trimmed().isEmpty())
        return s;
    const PartesSentencia p = partirSentencia(s);
    QString condicion = Where;
    // A condition that already starts with WHERE loses that word (5 characters), so it is not
    // repeated.
    const qsizetype where = buscarClausula(condicion, QStringLiteral("where"));
    if (where >= 0 && condicion.left(where).trimmed().isEmpty())
        condicion = condicion.mid(where + 5);
    QString base = p.base;
    if (!p.cola.isEmpty() && !base.endsWith(QLatin1Char(' ')))
        base += QLatin1Char(' ');
    // The condition joins an existing top-level WHERE with AND or else opens one, and the tail
    // follows. Example: "select a from t where x=1 order by a" with "(y=2)" becomes, spacing
    // aside, "select a from t where x=1 AND (y=2) order by a".
    s = base + (tieneWhere(p.base) ? QStringLiteral(" AND ") : QStringLiteral(" WHERE "))
        + condicion;
    if (!p.cola.isEmpty())
        s += (s.endsWith(QLatin1Char(' ')) ? QString() : QStringLiteral(" ")) + p.cola;
    return s;
}

} // namespace

int limiteFilas()
{
    double n = 0;
    rt::ignoreErrors(
        [&] { n = std::nearbyint(rt::Val(ModGlobal::Cfg(QStringLiteral("TopConsArt")))); });
    if (n == 0 || std::isnan(n))
        return 1000;
    return int(std::clamp(n, double(INT_MIN), double(INT_MAX)));
}

bool lecturaDeMascara(const QString &sentencia, const QString &tabla)
{
    if (esUnaLectura(sentencia))
        return true;
    ui::MsgBox(QStringLiteral("La máscara de consulta de ") + tabla.trimmed()
            + QStringLiteral(" en ") + ArchivoMascaras
            + QStringLiteral(" no forma una sola consulta de lectura (SELECT). Corrija sus "
                             "campos o su condición; la consulta no se abre."),
        ui::Critical, QStringLiteral("Aviso al Operador"));
    return false;
}

Armado armarSentencia(const QString &SQL, QString &CampoBusqueda, QString &Where,
    const QString &SentenciaOpcional, bool usarMascaras, const QString &rutaMascaras)
{
    rt::StepRunner paso = rt::StepRunner::ignoring();
    paso([&] {
        // A condition of two or more non-blank characters is wrapped in parentheses so an added
        // AND cannot split its ORs; a single character or text already starting with '(' is left
        // alone.
        if (Where.trimmed().size() > 1 && !Where.startsWith(QLatin1Char('(')))
            Where = QStringLiteral(" (") + Where + QStringLiteral(") ");
    });
    const int n = limiteFilas();
    Armado a;
    // Any text holding SELECT, in any letter case, is treated as a full statement, and the row
    // limit is not added to it.
    if (contiene(SQL, QStringLiteral("SELECT"))) {
        paso([&] { a.sentencia = dada(SQL, Where); });
        // Afterwards the caller's Where gets a leading WHERE unless it holds that word anywhere.
        paso([&] {
            if (!Where.trimmed().isEmpty() && !contiene(Where, QStringLiteral("WHERE")))
                Where = QStringLiteral(" WHERE ") + Where;
        });
        return a;
    }
    bool hecha = false;
    if (usarMascaras) {
        paso([&] {
            const QString ruta = resolverRuta(rutaMascaras);
            if (ruta.isEmpty() || !QFileInfo(ruta).isFile())
                return; // no mask file: built from the table's columns below
            // A table with no record in the mask file also falls through to the build from the
            // table's columns.
            const std::optional<RegMascaraConsulta> r = buscarMascara(ruta, SQL);
            if (!r)
                return;
            ModGlobal::gMascaraConsulta = *r;
            const std::optional<QString> s = desdeMascara(*r, SQL, CampoBusqueda, Where, n);
            // Once a record is found, the column build is skipped even when no statement comes
            // out, and the dialog is then told not to show.
            hecha = true;
            if (s && lecturaDeMascara(*s, r->clave()))
                a.sentencia = *s;
            else
                a.mostrar = false;
        });
    }
    if (!hecha)
        paso([&] { a.sentencia = sinMascara(SQL, CampoBusqueda, Where, SentenciaOpcional, n); });
    return a;
}

// Example: for a base listing "stk_ma_articulos.Codigo" and a Codigo heading with no alias, the
// result is "stk_ma_articulos.Codigo"; when both qualifiers appear, v_ma_articulos. wins because
// it is checked last.
QString columnaF5(const QString &base, const QString &campo)
{
    const QString expresion = expresionDeAlias(base, campo);
    if (!expresion.isEmpty())
        return expresion;
    QString calificador;
    if (contiene(base, QStringLiteral("stk_ma_articulos.")))
        calificador = QStringLiteral("stk_ma_articulos.");
    if (contiene(base, QStringLiteral("v_ma_articulos.")))
        calificador = QStringLiteral("v_ma_articulos.");
    return calificador + campo;
}

QString sentenciaF5(const BusquedaF5 &b)
{
    const PartesSentencia p = partirSentencia(b.sqlActual);
    const QString columna = columnaF5(p.base, b.campo);
    QString condicion;
    // With usaLike, "rojo grande" becomes the pattern '%rojo%grande%', which matches both words in
    // that order anywhere in the column.
    if (b.usaLike) {
        QString t = b.texto;
        t.replace(QLatin1Char(' '), QLatin1Char('%'));
        condicion = columna + QStringLiteral(" like ")
            + literal(QLatin1Char('%') + t + QLatin1Char('%')) + QLatin1Char(' ');
    } else {
        // Codes made of digits are stored right-aligned: the prefix is matched without the
        // leading blanks.
        condicion = QStringLiteral("LTRIM(") + columna + QStringLiteral(") like ")
            + literal(b.texto + QLatin1Char('%')) + QLatin1Char(' ');
    }
    // The condition goes before the tail so that GROUP BY/ORDER BY stay last, and literal()
    // doubles any apostrophe in the typed text.
    return p.base + (tieneWhere(p.base) ? QStringLiteral(" and ") : QStringLiteral(" where "))
        + condicion + p.cola;
}

} // namespace consultas
