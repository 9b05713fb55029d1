/*
 * Maps the suite's table names to the columns of a generic lookup. columnasPorTabla turns a table
 * name into its description, key and additional columns, deriving keys from the name for families
 * of similar tables. ConsultaPorTabla writes the mapped names back to the caller. It then searches
 * through gConsulta by the mask route when mascarasPorTabla allows it, or with a plain SELECT when
 * Forzar is set. The chosen key comes back in CampoDevuelto.
 */
#include "lookup/consulta_por_tabla.h"

#include "core/instalacion.h"
#include "lookup/lib_clscons3.h"
#include "lookup/mascaras.h"
#include "lookup/rutas.h"
#include "platform/runtime/environment.h"

#include <QFileInfo>
#include <initializer_list>

namespace consultas {

namespace {

bool es(const QString &a, const char *b)
{
    // Unlike the LIKE lookup's helper, nothing is trimmed, so names with blanks around them fall
    // through to the later rows.
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool alguno(const QString &a, std::initializer_list<const char *> nombres)
{
    for (const char *n : nombres) {
        if (es(a, n))
            return true;
    }
    return false;
}

bool empieza(const QString &a, const char *prefijo)
{
    return a.startsWith(QLatin1String(prefijo), Qt::CaseInsensitive);
}

QString sinS(QString clave)
{
    // Only one final S is removed, in any case: "IDRUBROS" becomes "IDRUBRO".
    if (clave.endsWith(QLatin1Char('S'), Qt::CaseInsensitive))
        clave.chop(1);
    return clave;
}

// "ID" and the name after the first occurrence of `prefijo`, a final S removed.
QString derivada(const QString &tabla, const char *prefijo)
{
    // Callers pass only names that contain the prefix. derivada("V_TA_Tareas", "V_TA_") gives
    // "IDTareas", then "IDTarea"; derivada("MA_ARTICULOS", "MA_") gives "IDARTICULO".
    const qsizetype i = tabla.indexOf(QLatin1String(prefijo), 0, Qt::CaseInsensitive);
    return sinS(QStringLiteral("ID") + tabla.mid(i + qsizetype(qstrlen(prefijo))));
}

void fijar(
    ColumnasTabla &c, const QString &descripcion, const QString &devuelto, const QString &adicional)
{
    c.descripcion = descripcion;
    c.devuelto = devuelto;
    c.adicional = adicional;
}

} // namespace

ColumnasTabla columnasPorTabla(const ColumnasTabla &entrada)
{
    // Starting from a copy keeps the caller's columns for names that match no row.
    ColumnasTabla c = entrada;
    const QString &t = entrada.tabla;
    const QString T = t.toUpper();
    const QString D = QStringLiteral("DESCRIPCION");
    // Both comprobante names are searched in the view VT_TA_Cpte; no other row changes the table.
    if (alguno(t, { "TA_COMPROBANTES", "V_TA_Cpte" })) {
        c.tabla = QStringLiteral("VT_TA_Cpte");
        fijar(c, QStringLiteral("Descripcion"), QStringLiteral("Codigo"), {});
    } else if (es(t, "V_TA_PERCEPCION")) {
        fijar(c, D, QStringLiteral("IDPERCEPCION"), {});
    } else if (es(t, "V_TA_RETENCIONES")) {
        fijar(c, D, QStringLiteral("IDRETENCION"), {});
    } else if (es(t, "V_TA_UNIDADNEGOCIO")) {
        fijar(c, D, QStringLiteral("CODIGO"), {});
    } else if (es(t, "V_ta_PoliticaPrecios")) {
        fijar(c, QStringLiteral("Descripcion"), QStringLiteral("codigo"), {});
    } else if (es(t, "V_TA_CATEGORIAARTICULO")) {
        fijar(c, D, QStringLiteral("idcategoria"), {});
    } else if (alguno(t,
                   { "V_TA_Cajas", "V_TA_Bancos", "V_TA_MotivoVta", "V_TA_MotivoCpra",
                       "V_TA_Deposito", "V_TA_Tecnicos", "V_TA_Tareas", "V_TA_Unidad",
                       "V_TA_TipoArticulo", "V_TA_Rubros", "V_TA_MotivoStock", "V_TA_CPRA_VTA",
                       "V_TA_CATEGORIA", "V_TA_DESTINO", "V_TA_ORIGEN" })) {
        QString clave = derivada(t, "V_TA_");
        // These names override the derived key: V_TA_Cajas would give "IDCaja", but the key is
        // "IDCajas".
        if (es(t, "V_TA_CPRA_VTA"))
            clave = QStringLiteral("IDCOND_CPRA_VTA");
        else if (es(t, "V_TA_TipoArticulo"))
            clave = QStringLiteral("IDTIPO");
        else if (es(t, "V_TA_Cajas"))
            clave = QStringLiteral("IDCajas");
        fijar(c, es(t, "V_TA_Tecnicos") ? QStringLiteral("NOMBRE") : D, clave, {});
    } else if (alguno(t,
                   { "P_TA_NIVELESTUDIO", "P_TA_CONOCIMIENTOS", "P_TA_Categorizacion",
                       "P_TA_CentroMedico", "P_TA_FormasDePago", "P_MA_Empresas",
                       "P_TA_ZONARESIDENCIA", "P_TA_ObraSocial", "P_TA_MotivoEgreso", "P_TA_Grupos",
                       "P_TA_EstadoBusqueda", "P_TA_Areas", "P_TA_IDIOMAS", "P_TA_TITULOs",
                       "P_TA_ESTADOPOSTULANTE", "P_TA_Parentesco", "P_TA_EstadoCivil" })) {
        // mid(5) drops the five-character prefix: "P_TA_Grupos" becomes "IDGrupo" and
        // "P_MA_Empresas" becomes "IDEmpresa", while "P_TA_Areas" keeps "IDAreas".
        const QString clave = QStringLiteral("ID") + t.mid(5);
        fijar(c,
            es(t, "P_MA_Empresas") ? QStringLiteral("NombreEmpresa")
                                   : QStringLiteral("Descripcion"),
            es(t, "P_TA_Areas") ? clave : sinS(clave), {});
    } else if (es(t, "P_SINDICATOS")) {
        fijar(c, QStringLiteral("Descripcion"), QStringLiteral("IdSindicato"), {});
    } else if (es(t, "P_TA_Funciones")) {
        // The final S stays here: the key is "IDFunciones".
        fijar(c, D, QStringLiteral("ID") + t.mid(5), {});
    } else if (alguno(t,
                   { "TA_Categoria", "TA_Deposito", "TA_MotivoStock", "TA_TipoArticulo",
                       "TA_Rubros" })) {
        // For example, "TA_Rubros" gives "IDRubro" and "TA_Categoria" gives "IDCategoria".
        fijar(c, D, es(t, "TA_TipoArticulo") ? QStringLiteral("IDTIPO") : derivada(t, "TA_"), {});
    } else if (es(t, "P_MA_Clientes")) {
        fijar(c, QStringLiteral("RAZON_SOCIAL"), QStringLiteral("IDCLIENTE"), {});
    } else if (es(t, "TA_Cpte")) {
        fijar(c, D, QStringLiteral("CODIGO"), D);
    } else if (es(t, "V_TA_VENDEDORES")) {
        fijar(c, QStringLiteral("NOMBRE"), QStringLiteral("idvendedor"), QStringLiteral("NOMBRE"));
    } else if (es(t, "V_MA_ARTICULOS")) {
        fijar(c, D, derivada(t, "V_MA_"), D);
    } else if (es(t, "V_MV_COTIZAR")) {
        fijar(c, QStringLiteral("COT_OBSERVACIONES"), QStringLiteral("IDARTICULO"),
            QStringLiteral("COT_OBSERVACIONES"));
    } else if (es(t, "MA_ARTICULOS")) {
        fijar(c, D, derivada(t, "MA_"), D);
    } else if (es(t, "MA_MODELOS")) {
        fijar(c, QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"));
    } else if (es(t, "MA_CHOFERES")) {
        fijar(c, QStringLiteral("APELLIDO"), QStringLiteral("CODIGO"), QStringLiteral("NOMBRES"));
    } else if (es(t, "MA_DESTINATARIOS")) {
        fijar(c, QStringLiteral("NOMBRE"), QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"));
    } else if (es(t, "MA_VEHICULOS")) {
        fijar(c, QStringLiteral("PATENTE,TIPO_VEHICULO,MARCA,MODELO,TIPO"),
            QStringLiteral("PATENTE"), QStringLiteral("MODELO"));
    } else if (es(t, "MV_EJERCICIOS")) {
        fijar(c, D, QStringLiteral("PERIODO"), D);
    } else if (es(t, "TA_USUARIOS")) {
        fijar(c, QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"), {});
    } else if (empieza(t, "TA_")) {
        fijar(c, D, QStringLiteral("CODIGO"), D);
    } else if (empieza(t, "MA_")) {
        // The upper-cased first six characters decide, so "ma_clientes" gives "MA_CLI".
        const QString seis = T.left(6);
        const QString rs = QStringLiteral("Razon_Social");
        if (seis == QLatin1String("MA_PRO") || seis == QLatin1String("MA_VEN")
            || seis == QLatin1String("MA_TRA") || seis == QLatin1String("MA_CON")
            || seis == QLatin1String("MA_AGE"))
            fijar(c, rs, QStringLiteral("Codigo"), rs);
        else if (seis == QLatin1String("MA_CLI"))
            fijar(c, rs, QStringLiteral("Codigo"), QStringLiteral("Codigo_sucursal"));
        else
            fijar(c, QStringLiteral("Descripcion"), QStringLiteral("Codigo"),
                QStringLiteral("Descripcion"));
    } else if (T.startsWith(QLatin1String("[MA_CA"))) {
        fijar(c, QStringLiteral("nombre"), QStringLiteral("Codigo"), QStringLiteral("nombre"));
    } else if (T.startsWith(QLatin1String("MV_PRO"))) {
        fijar(c, QStringLiteral("ASUNTO"), QStringLiteral("ID"), QStringLiteral("ASUNTO"));
    }
    return c;
}

bool mascarasPorTabla()
{
    const QString ruta = rutaEnCarpeta(rt::appPath(), ArchivoMascaras);
    return QFileInfo(ruta).isFile() && !Instalacion::enLista(SinMascarasPorTabla, rt::exeName());
}

} // namespace consultas

namespace ModGlobal {

void ConsultaPorTabla(QString &Tabla, QString &CampoDescripcion, QString &CampoDevuelto,
    QString &CampoAdicional, bool Forzar, QString &Where)
{
    const consultas::ColumnasTabla c
        = consultas::columnasPorTabla({ Tabla, CampoDescripcion, CampoDevuelto, CampoAdicional });
    Tabla = c.tabla;
    CampoDescripcion = c.descripcion;
    CampoDevuelto = c.devuelto;
    CampoAdicional = c.adicional;
    Lib_ClsCons3 &g = gConsulta();
    if (consultas::mascarasPorTabla()) {
        // On the mask route, clients and providers always return CODIGO, whatever the map gave.
        if (Tabla.compare(QLatin1String("VT_CLIENTES"), Qt::CaseInsensitive) == 0
            || Tabla.compare(QLatin1String("VT_PROVEEDORES"), Qt::CaseInsensitive) == 0)
            CampoDevuelto = QStringLiteral("CODIGO");
        const QString opcional = QStringLiteral("select ") + CampoDescripcion + QLatin1Char(',')
            + CampoDevuelto + QStringLiteral(" from ") + Tabla + QLatin1Char(' ') + Where;
        g.CampoDevuelto = CampoDevuelto;
        g.ConsultaSearch(Tabla, nullptr, {}, nullptr, &Where, opcional);
    } else {
        // The mapped names have already been written back, so the caller sees the key column's
        // name in CampoDevuelto.
        if (!Forzar)
            return;
        // A blank description becomes " * ", giving for example "select  * ,CODIGO from T ".
        if (CampoDescripcion.trimmed().isEmpty())
            CampoDescripcion = QStringLiteral(" * ");
        g.CampoDevuelto = CampoDevuelto;
        g.ConsultaSearch(QStringLiteral("select ") + CampoDescripcion + QLatin1Char(',')
            + CampoDevuelto + QStringLiteral(" from ") + Tabla + QLatin1Char(' ') + Where);
    }
    const QString v = g.ValorDevuelto.text();
    CampoDevuelto = v.isEmpty() ? QString() : v;
}

} // namespace ModGlobal
