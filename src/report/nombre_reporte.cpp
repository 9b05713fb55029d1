/*
 * Turns a report name into the .RPT file that prints it, and the files of its first four copies.
 * NombreReporte normalizes the name, then runs five steps through one error-handling StepRunner.
 * The steps check whether the voucher is electronic, build the per-workstation key, look the name
 * up in TA_REPORTES, and then let the delivery-note and electronic-form rules override what was
 * found. Every candidate file goes through ResolverArchivoReporte, which fills an empty name from
 * the program folder or voucher type and warns the operator when the file is missing. The helpers
 * share one recordset pattern: abrir opens a query and reports a row, celda reads a column as
 * text, and cerrar closes only an open recordset.
 */
#include "report/nombre_reporte.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/routines.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"
#include "platform/ui/dialogs.h"

namespace {

QString carpetaPrograma()
{
    // The application folder with its trailing separator added, so file names can be appended to
    // it directly.
    return gFunciones().AgregarBarra(rt::appPath());
}

QString literal(const QString &texto)
{
    // Every value spliced into a query in this file passes through here to become an SQL literal.
    return gDB().SQLValue(rt::Variant(texto)).toString();
}

// The text before the first "-" ("" when there is none).
QString tipoDe(const QString &nombre)
{
    // For "FC-A" guion is 2 and the result is "FC"; for "Terlamo1" guion is -1 and the result is
    // empty.
    const int guion = nombre.indexOf(QLatin1Char('-'));
    return guion < 0 ? QString() : nombre.left(guion);
}

// A voucher type in the fixed width of code columns.
QString tipoAjustado(const QString &tipo)
{
    // TC columns are compared against this fitted form, so a bare type from tipoDe must pass
    // through here before it goes into a query.
    return gFunciones().FormatearCodigo(tipo, 4);
}

// The report name with its voucher type bare, so that "FC-A", "  FC-A" and "FC  -A" name one
// report.
QString nombreLlano(const QString &nombre)
{
    // For "  FC -A" guion is 5: the left part "  FC " trims to "FC", and appending "-A" gives
    // "FC-A". Text after the dash keeps its inner spaces; only the whole is trimmed at the end.
    const int guion = nombre.indexOf(QLatin1Char('-'));
    if (guion < 0)
        return nombre.trimmed();
    return (nombre.left(guion).trimmed() + nombre.mid(guion)).trimmed();
}

// "Compras" when the voucher type's system is purchases.
bool esCompra(const QString &codigo)
{
    // Reads the SISTEMA column of the V_TA_CPTE row whose Codigo equals codigo.
    const rt::Variant sistema = gDB().DatosTabla(QStringLiteral("V_TA_CPTE"), codigo,
        QStringLiteral("SISTEMA"), QStringLiteral("Codigo"), rt::Variant(8), QString(), true);
    return rt::textEquals(sistema.text(), QStringLiteral("Compras"));
}

// Opens `sql` on gDB (forward-only, read-only); true when it has a row.
bool abrir(QString sql, RecordsetPtr &rs)
{
    // The recordset is created on first use, so callers may pass an empty RecordsetPtr and then
    // reuse the same one for later queries.
    if (!rs)
        rs = ado::Recordset::create();
    gDB().AbrirRecordset(sql, rs);
    // A failed open and an empty result both give false, and in either case the recordset may
    // still be open, so callers close it themselves.
    return rs && rs->State() != 0 && !rs->Eof();
}

QString celda(const RecordsetPtr &rs, const char *columna)
{
    return gFunciones().ValorATexto(rs->Fields()->Item(columna)->Value());
}

void cerrar(RecordsetPtr &rs)
{
    // The State check lets this be called after a failed open, or a second time, without closing
    // twice.
    if (rs && rs->State() != 0)
        gDB().CierraRecordset(rs);
}

} // namespace

namespace ModGlobal {

QString ResolverArchivoReporte(QString &Archivo, const QString &Nombre)
{
    const QString carpeta = carpetaPrograma();
    // Because the work is split into separate paso blocks, an error in one block does not stop the
    // later ones, including the final existence check.
    rt::StepRunner paso = rt::StepRunner::ignoring();
    bool reemplazar = false;
    paso([&] {
        if (Archivo.isEmpty()) {
            Archivo = carpeta + Nombre + QStringLiteral(".rpt");
            // The fallbacks below run only when Archivo was empty and the default <Nombre>.rpt is
            // missing. A given Archivo goes straight to the extension check.
            reemplazar = !ExisteArchivo(Archivo);
        }
    });
    if (reemplazar) {
        paso([&] {
            const int n = Nombre.size();
            // A type of two, three or four characters followed by a dash and one letter maps to
            // the type's own file: "FC-A" (size 4, dash at 2) gives largo 2 and FC.RPT, and
            // "FCE-B" (size 5, dash at 3) gives largo 3.
            const int largo = (n == 4 && Nombre.at(2) == QLatin1Char('-')) ? 2
                : (n == 5 && Nombre.at(3) == QLatin1Char('-'))             ? 3
                : (n == 6 && Nombre.at(4) == QLatin1Char('-'))             ? 4
                                                                           : 0;
            if (largo > 0) {
                Archivo = carpeta + Nombre.left(largo) + QStringLiteral(".RPT");
                // If the type's file is missing as well, Archivo is emptied so the next block can
                // try the purchase form by type.
                if (!ExisteArchivo(Archivo))
                    Archivo.clear();
            } else {
                // A name of any other shape is tested as a voucher code itself. A purchase code
                // gets the shared purchases form, and any other code gets empty.
                Archivo
                    = esCompra(Nombre) ? carpeta + QStringLiteral("CpteCompras.RPT") : QString();
            }
        });
        paso([&] {
            if (Archivo.isEmpty()) {
                // The purchase test is retried with the type before the dash, so "FC-A" whose
                // FC.RPT is missing is tested as "FC".
                const QString tipo = Nombre.contains(QLatin1Char('-')) ? tipoDe(Nombre) : Nombre;
                if (esCompra(tipo))
                    Archivo = carpeta + QStringLiteral("CpteCompras.RPT");
            }
        });
    }
    paso([&] {
        // An Archivo without a .RPT ending, including an empty one left by the fallbacks, is taken
        // as a bare name in the program folder: "Ventas" becomes <folder>Ventas.rpt.
        if (!Archivo.trimmed().endsWith(QLatin1String(".RPT"), Qt::CaseInsensitive))
            Archivo = carpeta + Archivo + QStringLiteral(".rpt");
    });
    paso([&] {
        if (!ExisteArchivo(Archivo)) {
            ui::MsgBox(QStringLiteral("No se encuentra el Archivo ") + Archivo
                    + QStringLiteral(" (") + Nombre + QStringLiteral(")")
                    + QStringLiteral(" por favor verifique la configuración de Reportes")
                    + QStringLiteral("\r\n")
                    + QStringLiteral(" Se tomara en su lugar el formulario ") + carpeta + Nombre
                    + QStringLiteral(".rpt"),
                ui::OKOnly + ui::Critical, QStringLiteral("Aviso al Operador"));
            // The file is returned even when this replacement is missing too; the operator has
            // already been told.
            Archivo = carpeta + Nombre + QStringLiteral(".rpt");
        }
    });
    return Archivo;
}

} // namespace ModGlobal

namespace ModGlobal {

QString NombreReporte(
    QString &Nombre, const QString &SinPrefijo, CopiasReporte *Copias, const QString &IdComprobante)
{
    QString resultado;
    // resultado is kept across the steps, so leaving early still returns whatever the earlier
    // steps set.
    rt::StepRunner paso([](const ErrorVB &e) -> int {
        return ManejoError(e, std::nullopt, rt::Variant(QStringLiteral("NombreReporte$")));
    });
    const QString llano = nombreLlano(Nombre);
    const QString tipo = tipoDe(llano);
    // The lambda passes a copy, so the column text itself is not modified. It always resolves
    // against llano, never against the workstation key held in Nombre.
    auto resolver = [&](QString archivo) { return ResolverArchivoReporte(archivo, llano); };
    // Gives all four copies the same file, and does nothing when the caller passed no Copias.
    auto todas = [&](const QString &archivo) {
        if (Copias)
            Copias->fill(archivo);
    };
    RecordsetPtr rs;
    // Step 1 sets these and step 5 reads them; fechaCpte stays empty when the voucher is not in
    // the electronic view.
    bool electronico = false;
    QString fechaCpte;

    // 1. Voucher type and electronic test.
    paso([&] {
        // TC is compared in its fitted width and the voucher number is trimmed; any matching row
        // marks the voucher as electronic.
        if (abrir(QStringLiteral("SELECT * FROM V_MV_CPTE_ELECTRONICOS WHERE TC = ")
                    + literal(tipoAjustado(tipo)) + QStringLiteral(" AND IDCOMPROBANTE = ")
                    + literal(IdComprobante.trimmed()),
                rs)) {
            electronico = true;
            fechaCpte = celda(rs, "fecha_CPTE");
        }
        cerrar(rs);
    });
    // 2. Per-workstation name.
    paso([&] {
        // Nombre is rewritten in every case, so a caller with a non-blank SinPrefijo gets the bare
        // name back.
        Nombre = llano;
        if (SinPrefijo.trimmed().isEmpty())
            Nombre = gEntorno().NombreMaquina() + QStringLiteral("|") + gEntorno().NombreUsuario()
                + QStringLiteral("|") + llano;
    });
    // 3. Table lookup.
    paso([&] {
        const QString fila
            = QStringLiteral("SELECT * FROM TA_REPORTES WITH (NOLOCK) WHERE NOMBRE = ");
        // The first lookup uses Nombre, which is the workstation key when SinPrefijo is blank.
        // Each copy column is resolved on its own, so an empty Archivo2 falls back to the report's
        // default file.
        if (abrir(fila + literal(Nombre.trimmed()), rs)) {
            resultado = resolver(celda(rs, "Archivo"));
            if (Copias) {
                (*Copias)[0] = resolver(celda(rs, "Archivo"));
                (*Copias)[1] = resolver(celda(rs, "Archivo2"));
                (*Copias)[2] = resolver(celda(rs, "Archivo3"));
                (*Copias)[3] = resolver(celda(rs, "Archivo4"));
            }
            // Returning here leaves rs open; the cerrar after step 5 closes it.
            return;
        }
        cerrar(rs);
        // The second lookup uses the bare name. An empty copy column inherits the previous copy's
        // resolved file: with Archivo2 and Archivo3 empty, copies 1 to 3 share Archivo's file,
        // while a non-empty Archivo4 is resolved on its own.
        if (abrir(fila + literal(llano), rs)) {
            resultado = resolver(celda(rs, "Archivo"));
            if (Copias) {
                (*Copias)[0] = resolver(celda(rs, "Archivo"));
                const char *columnas[] = { "Archivo2", "Archivo3", "Archivo4" };
                for (int k = 1; k < 4; ++k) {
                    const QString c = celda(rs, columnas[k - 1]);
                    (*Copias)[k] = c.isEmpty() ? (*Copias)[k - 1] : resolver(c);
                }
            }
            return;
        }
        cerrar(rs);
        // Only the name LiqOpg has this fallback, which takes whichever of the OPG-X and PG-X rows
        // comes first.
        if (rt::textEquals(llano, QStringLiteral("LiqOpg"))
            && abrir(
                QStringLiteral("SELECT * FROM TA_REPORTES WITH (NOLOCK) WHERE NOMBRE = 'OPG-X' "
                               "OR NOMBRE = 'PG-X'"),
                rs)) {
            resultado = resolver(celda(rs, "Archivo"));
            if (Copias) {
                (*Copias)[0] = resolver(celda(rs, "Archivo"));
                (*Copias)[1] = resolver(celda(rs, "Archivo2"));
                (*Copias)[2] = resolver(celda(rs, "Archivo3"));
                (*Copias)[3] = resolver(celda(rs, "Archivo4"));
            }
            return;
        }
        // With no row found, each file comes from resolving an empty candidate:
        // <folder><llano>.rpt, or its voucher-type and purchase fallbacks.
        resultado = resolver(QString());
        if (Copias)
            for (QString &c : *Copias)
                c = resolver(QString());
    });
    // 4. Delivery notes with letter R.
    paso([&] {
        // This step applies only to RM vouchers whose number ends in the letter R, such as
        // "000100000123R".
        if (!rt::textEquals(tipo.trimmed(), QStringLiteral("RM"))
            || !IdComprobante.endsWith(QLatin1Char('R'), Qt::CaseInsensitive))
            return;
        // The voucher's business unit is read from V_MV_CPTE, matched on both TC and
        // IdComprobante.
        const QString unidad
            = gDB()
                  .DatosTabla(QStringLiteral("V_MV_CPTE"), IdComprobante,
                      QStringLiteral("UNEGOCIO"), QStringLiteral("IDCOMPROBANTE"), rt::Variant(8),
                      QStringLiteral("TC = ") + literal(tipoAjustado(tipo))
                          + QStringLiteral(" AND IDCOMPROBANTE = ") + literal(IdComprobante),
                      true)
                  .text();
        if (unidad.trimmed().isEmpty())
            return;
        RecordsetPtr un;
        const bool existe = abrir(QStringLiteral("SELECT * FROM V_TA_UNIDADNEGOCIO WHERE CODIGO = ")
                + literal(gFunciones().FormatearCodigo(unidad, 4)),
            un);
        const QString ruta = existe ? celda(un, "ruta_reporte").trimmed() : QString();
        cerrar(un);
        // When the unit has a report folder, that folder decides the outcome; the configured
        // shared folder is not consulted, whether or not RM-R.rpt exists there.
        if (!ruta.isEmpty()) {
            const QString rm = gFunciones().AgregarBarra(ruta) + QStringLiteral("RM-R.rpt");
            if (ExisteArchivo(rm))
                todas(rm);
            return;
        }
        // Otherwise the configured electronic-forms folder is tried, and an RM-R.rpt found there
        // becomes both the result and every copy.
        const QString compartida = Cfg(QStringLiteral("RUTA_FORMULARIOS_EFACTURA")).trimmed();
        if (compartida.isEmpty())
            return;
        const QString rm = gFunciones().AgregarBarra(compartida) + QStringLiteral("RM-R.rpt");
        if (ExisteArchivo(rm)) {
            resultado = rm;
            todas(rm);
        }
    });
    // 5. Electronic form.
    paso([&] {
        // Only vouchers found in step 1 get past this check, and their form overrides everything
        // chosen before.
        if (!electronico)
            return;
        // When FechaInicioeFacQR is not configured, a built-in start date applies.
        QString inicioQR = Cfg(QStringLiteral("FechaInicioeFacQR")).trimmed();
        if (inicioQR.isEmpty())
            inicioQR = QStringLiteral("01/03/2021");
        QString carpeta;
        if (!IdComprobante.trimmed().isEmpty()) {
            RecordsetPtr un;
            // The point of sale is the first four characters of IdComprobante, matched against the
            // unit's PDV with its leading spaces removed.
            if (abrir(QStringLiteral("SELECT * FROM V_TA_UNIDADNEGOCIO WHERE LTRIM(PDV) = ")
                        + literal(IdComprobante.left(4).trimmed()),
                    un)) {
                const QString usa = celda(un, "usaefc").trimmed();
                const QString ruta = celda(un, "ruta_reporte").trimmed();
                // The unit's folder is used only when usaefc reads 1 or true and the folder is
                // set; otherwise the configured folder is used.
                if ((usa == QLatin1String("1") || rt::textEquals(usa, QStringLiteral("true")))
                    && !ruta.isEmpty())
                    carpeta = ruta;
            }
            cerrar(un);
        }
        if (carpeta.isEmpty())
            carpeta = Cfg(QStringLiteral("RUTA_FORMULARIOS_EFACTURA")).trimmed();
        if (carpeta.isEmpty())
            return;
        // The form is the bare name prefixed with "e", so "FC-A" gives <folder>eFC-A.RPT.
        QString archivo = gFunciones().AgregarBarra(carpeta) + QStringLiteral("e") + llano
            + QStringLiteral(".RPT");
        // Vouchers dated before the QR start date use the form without QR: eFC-A.RPT becomes
        // eFC-A_SINQR.RPT.
        if (rt::CDate(rt::Variant(inicioQR)) > rt::CDate(rt::Variant(fechaCpte)))
            archivo.replace(
                QStringLiteral(".RPT"), QStringLiteral("_SINQR.RPT"), Qt::CaseInsensitive);
        // resolver still checks that the file exists, so a missing form is reported and replaced
        // by <program folder><llano>.rpt.
        resultado = resolver(archivo);
        todas(resultado);
    });
    // 6.
    cerrar(rs);
    return resultado;
}

} // namespace ModGlobal
