/*
 * Builds and runs the search-as-you-type lookup. planLike picks a builder by the table's dispatch
 * name: clients, articles, recipients, or the rule table for the rest. Each builder returns a
 * PlanLike with the SQL text, the column to return and an optional message. SubConsultaLike reads
 * the settings and puts the mask's condition in front of the caller's; when the mask file has no
 * record, it calls AgregarMascarasTropa once and repeats. It then builds the plan, updates
 * gConsulta's CampoDevuelto and shows any message. Finally it checks the statement against the
 * mask, runs ConsultaSearch and reads ValorDevuelto, each step through the same StepRunner.
 */
#include "lookup/consulta_like.h"

#include "core/config.h"
#include "core/errors.h"
#include "lookup/lib_clscons3.h"
#include "lookup/mascaras.h"
#include "lookup/rutas.h"
#include "lookup/sentencias.h"
#include "outside/koruval2/koruval2.h"
#include "platform/runtime/step_runner.h"
#include "platform/ui/dialogs.h"

#include <QFileInfo>

namespace consultas {

namespace {

// Trims only the first argument and ignores case, so " vt_clientes " matches "VT_CLIENTES".
bool es(const QString &a, const char *b)
{
    return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString sin(const char *tabla)
{
    return QStringLiteral("No hay seleccionados campos personalizados para la consulta de ")
        + QLatin1String(tabla);
}

// " AND C" (or another joint) when C is not blank.
QString con(const char *union_, const QString &c)
{
    // A blank condition adds nothing, so no bare " AND " or " WHERE " is left at the end; con("
    // AND ", "ZONA=1") gives " AND ZONA=1".
    return c.trimmed().isEmpty() ? QString() : QLatin1String(union_) + c;
}

// Fixed pieces that porMascara puts around a table's statement; the differing blanks are copied
// into the SQL as written.
struct Regla
{
    // Empty makes porMascara return the mask's search column K instead.
    const char *campo; // CampoDevuelto ("" : the search column)
    // Empty turns off the "no custom fields" check even when the mask's fields are "*".
    const char *mensaje; // table named by the missing-fields message ("" : none)
    // Pieces around the table name: with text up to " WHERE ", and without text.
    const char *antesConTexto;
    const char *sinTexto;
};

// The rule of a dispatch name; the last entry serves any other table.
const Regla &reglaDe(const QString &t)
{
    // Function-local statics are built once, so the references returned stay valid for the whole
    // program.
    static const Regla proveedores { "CODIGO", "Proveedores", "  with(nolock) WHERE ",
        "  with(nolock) " };
    static const Regla contactos { "idContacto", "Articulos", "  with(nolock) WHERE ",
        "  with(nolock) " };
    static const Regla cuentas { "CODIGO", "Proveedores", "  with(nolock)   WHERE ",
        "  with(nolock) " };
    static const Regla calles { "STREET", "", "  with(nolock)   WHERE ", "  with(nolock) " };
    static const Regla localidades { "LOCALIDAD", "", "  with(nolock)   WHERE ",
        "  with(nolock) " };
    static const Regla email { "EVENTO", "", "  with(nolock) WHERE ", "  with(nolock) " };
    static const Regla tropa { "DTE", "E-MAIL", "  with(nolock) WHERE ", "  with(nolock) " };
    // Any unlisted table returns K and, like the providers, is refused when its mask has no custom
    // fields.
    static const Regla otra { "", "Proveedores", " with(nolock)    WHERE ", " with(nolock)  " };
    if (es(t, "VT_PROVEEDORES"))
        return proveedores;
    if (es(t, "MA_CONTACTOS"))
        return contactos;
    if (es(t, "MA_CUENTAS"))
        return cuentas;
    if (es(t, "VT_MAPINFO_CALLES"))
        return calles;
    if (es(t, "MAPINFO_LOCALIDADES"))
        return localidades;
    if (es(t, "V_MA_EMAIL"))
        return email;
    if (es(t, "V_MV_TROPA"))
        return tropa;
    return otra;
}

QString limite(int n)
{
    // limite(50) gives "SELECT top 50 ".
    return QStringLiteral("SELECT top ") + QString::number(n) + QLatin1Char(' ');
}

QString texto(const QString &t)
{
    QString x = t.trimmed();
    // Doubling each apostrophe keeps the typed text inside the SQL quotes: " D'Alba " becomes
    // "D''Alba".
    x.replace(QLatin1Char('\''), QStringLiteral("''"));
    return x;
}

PlanLike clientes(const EntradaLike &e, QString c)
{
    PlanLike p;
    p.campoDevuelto = QStringLiteral("CODIGO");
    // The clients lookup always excludes rows with Dada_De_Baja set: "" becomes "Dada_De_Baja =
    // 0", and "ZONA=1" becomes "ZONA=1 and Dada_De_Baja = 0".
    c = c.trimmed().isEmpty() ? QStringLiteral("Dada_De_Baja = 0")
                              : c + QStringLiteral(" and Dada_De_Baja = 0");
    QString F;
    QString K;
    ModGlobal::CamposMascaraConsulta(QStringLiteral("VT_CLIENTES"), F, K);
    // A mask field list of "*" means no custom fields. The plan then carries a Critical message
    // and a statement on VT_CLIENTES that uses neither the typed text nor the condition.
    if (F.trimmed() == QLatin1String("*")) {
        p.mensaje = sin("Clientes");
        p.estilo = ui::Critical;
        p.respaldo = true;
        p.sentencia = limite(e.limite) + F + QStringLiteral(" FROM VT_CLIENTES  with(nolock) ");
        return p;
    }
    const QString X = texto(e.texto);
    p.sentencia = limite(e.limite) + F + QStringLiteral(" FROM ") + e.tabla;
    // The test uses the untrimmed text, so text of only blanks still takes this branch with X
    // empty, and LIKE '%%' matches every row.
    if (!e.texto.isEmpty())
        p.sentencia += QStringLiteral(" with(nolock)  WHERE (") + K + QStringLiteral(" LIKE '%") + X
            + QStringLiteral("%' OR NUMERO_DOCUMENTO LIKE '%") + X + QStringLiteral("%') ")
            + con(" AND ", c);
    else
        p.sentencia += QStringLiteral(" with(nolock)  ") + con(" WHERE ", c);
    return p;
}

// The recipients' statement has no row limit; its Id column is the concatenation that
// SubConsultaLike later cuts into client, code and branch.
PlanLike destinatarios(const EntradaLike &e, const QString &c)
{
    PlanLike p;
    p.campoDevuelto = QStringLiteral("ID");
    p.conColumnas = true;
    p.destinatarios = true;
    p.sentencia = QStringLiteral("SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id "
                                 "From ma_destinatarios ");
    if (!e.texto.isEmpty())
        p.sentencia += QStringLiteral("WHERE Nombre LIKE '%") + texto(e.texto)
            + QStringLiteral("%'  ") + con(" AND ", c);
    else
        p.sentencia += con(" WHERE ", c);
    return p;
}

PlanLike articulos(const EntradaLike &e, QString c, QString &Texto)
{
    PlanLike p;
    // A blank key here returns only a Question message with an empty statement, so SubConsultaLike
    // shows the message and runs no search.
    if (e.exigeClave && Texto.trimmed().isEmpty()) {
        p.mensaje = QStringLiteral("Atención, por la gran cantidad de Artículos existentes al "
                                   "consultar se debe ingresar al menos parte de la clave...");
        p.estilo = ui::Question;
        return p;
    }
    p.campoDevuelto = QStringLiteral("IDARTICULO");
    p.conColumnas = true;
    const QString &T = e.tabla;
    QString J;
    // The price-list join is added only when the condition mentions idlista, in any case.
    if (c.contains(QLatin1String("idlista"), Qt::CaseInsensitive))
        J = QStringLiteral(" LEFT OUTER JOIN V_MA_Precios ON ") + T
            + QStringLiteral(".IdArticulo = V_MA_Precios.IdArticulo ");
    const bool conTexto = !Texto.isEmpty();
    // Active articles by code keep the caller's and the mask's condition besides.
    if (conTexto && e.soloActivos)
        c = QStringLiteral("SUSPENDIDO = 0") + con(" and ", c);
    QString F;
    QString K;
    ModGlobal::CamposMascaraConsulta(T, F, K);
    // The image column is qualified only when the mask's field list already names
    // STK_MA_ARTICULOS.
    if (e.imagen)
        F += F.contains(QLatin1String("STK_MA_ARTICULOS"), Qt::CaseInsensitive)
            ? QStringLiteral(",STK_MA_ARTICULOS.RutaImagen ")
            : QStringLiteral(",RutaImagen ");
    if (c.contains(QLatin1String("idlista"), Qt::CaseInsensitive)) {
        for (const char *precio : { "STK_MA_ARTICULOS.PRECIO", "V_MA_ARTICULOS.PRECIO" }) {
            // With the join in place, each price column the mask names is taken from V_MA_PRECIOS.
            F.replace(
                QLatin1String(precio), QStringLiteral("V_MA_PRECIOS.PRECIO"), Qt::CaseInsensitive);
            F = F.trimmed();
        }
    }
    if (!conTexto) {
        p.sentencia = limite(e.limite) + F + QStringLiteral(" FROM ") + T
            + QStringLiteral("  with(nolock) ") + J + con(" where ", c);
        return p;
    }
    // SoloActivos searches IdArticulo instead of the mask's column. Otherwise, with
    // "UsaConsultaLIKE", "mesa roja" becomes "mesa%roja" in the caller's Texto, so the words match
    // in order with anything between them.
    if (e.soloActivos)
        K = QStringLiteral("IdArticulo");
    else if (e.usaLike)
        Texto.replace(QLatin1Char(' '), QLatin1Char('%'));
    const QString X = texto(Texto);
    // With "UsaConsultaLIKE" the pattern is '%X%' and matches anywhere; without it, 'X%' matches
    // only at the start.
    if (e.usaLike)
        p.sentencia = limite(e.limite) + F + QStringLiteral(" FROM ") + T
            + QStringLiteral(" with(nolock)  ") + J + QStringLiteral(" WHERE ") + K
            + QStringLiteral(" LIKE '%") + X + QStringLiteral("%' ") + con(" AND ", c);
    else
        p.sentencia = limite(e.limite) + F + QStringLiteral(" FROM ") + T
            + QStringLiteral("  with(nolock) ") + J + QStringLiteral(" WHERE ") + K
            + QStringLiteral(" LIKE '") + X + QStringLiteral("%' ") + con(" AND ", c);
    return p;
}

PlanLike porMascara(const EntradaLike &e, QString c)
{
    const QString &T = e.tabla;
    const Regla &r = reglaDe(T);
    QString F;
    QString K;
    ModGlobal::CamposMascaraConsulta(T, F, K);
    QString tabla = T;
    // The three tables named here get their canonical upper-case names; every other table keeps
    // the caller's spelling.
    if (es(T, "VT_PROVEEDORES")) {
        tabla = QStringLiteral("VT_PROVEEDORES");
        // Providers get Dada_De_Baja = 0 only when the caller gave no condition; unlike clients,
        // the filter is not appended to an existing one.
        if (c.trimmed().isEmpty())
            c = QStringLiteral("Dada_De_Baja = 0");
    } else if (es(T, "MA_CONTACTOS")) {
        tabla = QStringLiteral("MA_CONTACTOS");
    } else if (es(T, "V_MA_EMAIL")) {
        tabla = QStringLiteral("V_MA_EMAIL");
        if (F.trimmed() == QLatin1String("*"))
            F = QStringLiteral("Evento");
        if (K.isEmpty())
            K = QStringLiteral("Evento");
    } else if (es(T, "VT_MAPINFO_CALLES")) {
        if (K.isEmpty())
            K = QStringLiteral(" STREET ");
        if (F.trimmed().isEmpty() || F.trimmed() == QLatin1String("*"))
            F = QStringLiteral(" STREET ");
    } else if (es(T, "MAPINFO_LOCALIDADES")) {
        if (K.isEmpty())
            K = QStringLiteral(" LOCALIDAD ");
        if (F.trimmed().isEmpty() || F.trimmed() == QLatin1String("*"))
            F = QStringLiteral(" LOCALIDAD,PARTIDO,Cod_postal");
    } else if (es(T, "V_MV_TROPA")) {
        // The troop table always searches DTe, whatever the mask says.
        K = QStringLiteral("DTe");
    }
    PlanLike p;
    // A rule with an empty campo, such as the fallback rule, returns the search column: a mask
    // with K "NOMBRE" makes NOMBRE the returned field.
    p.campoDevuelto = *r.campo ? QLatin1String(r.campo) : K;
    // Returns with an empty statement, so only the message is shown. respaldo stays false, unlike
    // the clients' case.
    if (*r.mensaje && F.trimmed() == QLatin1String("*")) {
        p.mensaje = sin(r.mensaje);
        p.estilo = ui::Critical;
        return p;
    }
    p.sentencia = limite(e.limite) + F + QStringLiteral(" FROM ") + tabla;
    if (!e.texto.isEmpty())
        p.sentencia += QLatin1String(r.antesConTexto) + K + QStringLiteral(" LIKE '%")
            + texto(e.texto) + QStringLiteral("%'") + con(" AND ", c);
    else
        p.sentencia += QLatin1String(r.sinTexto) + con(" WHERE ", c);
    return p;
}

} // namespace

QString nombreDespacho(const QString &tabla)
{
    return es(tabla, "STK_MA_ARTICULOS") ? QStringLiteral("V_MA_ARTICULOS") : tabla;
}

PlanLike planLike(const EntradaLike &e, QString &Texto)
{
    const QString d = nombreDespacho(e.tabla);
    // Only the clients' builder receives the dispatch name as its table; the articles' builder
    // keeps e.tabla, which may still be STK_MA_ARTICULOS.
    if (es(d, "VT_CLIENTES") || es(d, "VT_CLIENTESvs")) {
        EntradaLike c = e;
        c.tabla = d;
        return clientes(c, e.condicion);
    }
    if (es(d, "V_MA_ARTICULOS"))
        return articulos(e, e.condicion, Texto);
    if (es(d, "MA_DESTINATARIOS"))
        return destinatarios(e, e.condicion);
    return porMascara(e, e.condicion);
}

} // namespace consultas

namespace ModGlobal {

namespace {

bool esSI(const QString &clave)
{
    // Only "SI", in any case, counts as on; any other value or an absent key counts as off.
    return Cfg(clave).compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

bool hayMascaras()
{
    const QString ruta = consultas::resolverRuta(gConsulta().gRutaMascaraConsultas);
    return !ruta.isEmpty() && QFileInfo(ruta).isFile();
}

// The mask's condition in front of the caller's; false when the mask file has no record for
// `tabla` (no file: true, nothing added).
bool condicionDeMascara(const QString &tabla, QString &C)
{
    if (!hayMascaras())
        return true;
    const std::optional<RegMascaraConsulta> r = consultas::buscarMascara(
        consultas::resolverRuta(gConsulta().gRutaMascaraConsultas), tabla);
    if (!r)
        return false;
    // The record found is kept in gMascaraConsulta, where code outside this function can read it.
    gMascaraConsulta = *r;
    const QString E
        = gFunciones().QuitarCaracteres(r->Extra, QString(QChar(0)), QString(QChar(255))).trimmed();
    // With E "ACTIVO=1" and C "ZONA=2", the result is "ACTIVO=1 and ZONA=2".
    if (C.isEmpty())
        C = E;
    else if (!E.isEmpty())
        C = E + QStringLiteral(" and ") + C;
    return true;
}

} // namespace

void SubConsultaLike(const QString &Tabla, QString &Texto, QString &Resultado, std::int16_t,
    bool SoloActivos, const QString &Condicion, QString &Extra1, QString &Extra2, QString &Extra3)
{
    rt::StepRunner paso([](const ErrorVB &e) {
        return ManejoError(e, {}, rt::Variant(QStringLiteral("SubConsultaLike")));
    });
    consultas::EntradaLike e;
    e.tabla = Tabla;
    e.soloActivos = SoloActivos;
    const QString despacho = consultas::nombreDespacho(Tabla);
    bool agregada = false;
    // The agregada flag allows one extra pass at most, after AgregarMascarasTropa.
    for (bool otraVez = true; otraVez && !paso.left();) {
        otraVez = false;
        paso([&] {
            e.imagen = esSI(QStringLiteral("ConsultaArticuloConImagen"));
            e.limite = consultas::limiteFilas();
            e.usaLike = esSI(QStringLiteral("UsaConsultaLIKE"));
            e.exigeClave = gExigeClaveConsultaLike;
            // The condition is reset on each pass, so a second pass cannot put the mask's
            // condition in front twice.
            e.condicion = Condicion;
        });
        paso([&] {
            // Text equal to the clients' or providers' title is cleared, so the title itself is
            // never searched for.
            if (Texto.compare(gTituloClientes, Qt::CaseInsensitive) == 0
                || Texto.compare(gTituloProveedores, Qt::CaseInsensitive) == 0)
                Texto.clear();
        });
        paso([&] {
            if (!condicionDeMascara(despacho, e.condicion) && !agregada) {
                agregada = true;
                AgregarMascarasTropa(despacho);
                otraVez = true;
            }
        });
    }
    consultas::PlanLike p;
    paso([&] {
        // The text is copied only here, after any clearing of the titles.
        e.texto = Texto;
        p = consultas::planLike(e, Texto);
    });
    Lib_ClsCons3 &c = gConsulta();
    paso([&] {
        // A plan with neither field, such as the articles' key warning, leaves gConsulta's
        // previous CampoDevuelto as it was.
        if (!p.campoDevuelto.isEmpty() || !p.sentencia.isEmpty())
            c.CampoDevuelto = p.campoDevuelto;
    });
    paso([&] {
        if (!p.mensaje.isEmpty())
            ui::MsgBox(p.mensaje, p.estilo, QStringLiteral("Aviso al Operador"));
    });
    paso([&] {
        // When the mask file exists and lecturaDeMascara refuses the statement, the statement is
        // cleared and the return below skips the search.
        if (!p.sentencia.isEmpty() && hayMascaras()
            && !consultas::lecturaDeMascara(p.sentencia, despacho))
            p.sentencia.clear();
    });
    if (paso.left() || p.sentencia.isEmpty())
        return;
    paso([&] {
        // CmpsDevueltos is passed only for plans that ask for their columns (articles and
        // recipients).
        c.ConsultaSearch(p.sentencia, p.conColumnas ? &c.CmpsDevueltos : nullptr);
        Resultado = c.ValorDevuelto.text().trimmed();
    });
    paso([&] {
        if (!p.destinatarios || Resultado.isEmpty())
            return;
        // Split the Id as read: client (4), code (16) and branch (6).
        const QString id = c.ValorDevuelto.text();
        // Extra2 is always cleared for recipients, and Resultado becomes the code part instead of
        // the whole Id.
        Extra1 = id.mid(20, 6).trimmed();
        Extra2.clear();
        Extra3 = id.left(4).trimmed();
        Resultado = id.mid(4, 16).trimmed();
    });
}

} // namespace ModGlobal
