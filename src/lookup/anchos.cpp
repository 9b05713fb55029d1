/*
 * Reads and rewrites the column-width file line by line. partirLinea splits each line into its
 * table name and widths text, leerAnchos collects the widths texts of one table, and guardarAnchos
 * rebuilds the whole file with that table's line replaced. anchosDeTexto and textoDeAnchos convert
 * between a widths text and numbers.
 */
#include "lookup/anchos.h"

#include "lookup/rutas.h"
#include "outside/koruval2/koruval2.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/regional.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/textfile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace consultas {

namespace {

struct LineaAnchos
{
    QString tabla;
    QString anchos;
};

// The two fields of a line: quoted texts (quotes removed) or bare texts up to the comma.
LineaAnchos partirLinea(const QString &linea)
{
    QStringList campos;
    qsizetype i = 0;
    // At most two fields are taken. `i <= size` lets a trailing comma yield an empty second field,
    // and moving i past the end when no comma remains ends the loop. `"Clientes","1440|2880|"`
    // gives Clientes and 1440|2880|, and a blank line gives two empty fields.
    while (campos.size() < 2 && i <= linea.size()) {
        while (i < linea.size() && linea.at(i) == QLatin1Char(' '))
            ++i;
        QString campo;
        if (i < linea.size() && linea.at(i) == QLatin1Char('"')) {
            // An unclosed quote takes the rest of the line, and any text between the closing quote
            // and the next comma is dropped.
            const qsizetype fin = linea.indexOf(QLatin1Char('"'), i + 1);
            campo = linea.mid(i + 1, fin < 0 ? -1 : fin - i - 1);
            i = fin < 0 ? linea.size() : fin + 1;
            const qsizetype coma = linea.indexOf(QLatin1Char(','), i);
            i = coma < 0 ? linea.size() + 1 : coma + 1;
        } else {
            const qsizetype coma = linea.indexOf(QLatin1Char(','), i);
            campo = linea.mid(i, coma < 0 ? -1 : coma - i).trimmed();
            i = coma < 0 ? linea.size() + 1 : coma + 1;
        }
        campos.append(campo);
    }
    return { campos.value(0), campos.value(1) };
}

// Both fields are always quoted, as `"Clientes","1440|"`, so a line read in the bare form is
// written back quoted.
QString lineaDe(const QString &tabla, const QString &anchos)
{
    return QLatin1Char('"') + tabla + QStringLiteral("\",\"") + anchos + QLatin1Char('"');
}

} // namespace

QString rutaAnchos()
{
    return rutaEnCarpeta(rt::appPath(), ArchivoAnchos);
}

QStringList leerAnchos(const QString &ruta, const QString &tabla)
{
    if (!QFileInfo(ruta).isFile())
        return {};
    QStringList anchos;
    // Every matching line counts, so a table found twice yields both texts.
    for (const QString &linea : rt::readLines(ruta)) {
        const LineaAnchos l = partirLinea(linea);
        if (l.tabla.compare(tabla, Qt::CaseInsensitive) == 0)
            anchos.append(l.anchos);
    }
    return anchos;
}

QList<double> anchosDeTexto(const QString &texto)
{
    QList<double> anchos;
    qsizetype desde = 0;
    for (;;) {
        // Only pieces closed by "|" are read: "1440|2880|" gives two widths, "1440|2880" one, and
        // a text without "|" none.
        const qsizetype barra = texto.indexOf(QLatin1Char('|'), desde);
        if (barra < 0)
            break;
        anchos.append(gFunciones().TextoAMoneda(texto.mid(desde, barra - desde)).toDouble());
        desde = barra + 1;
    }
    return anchos;
}

QString textoDeAnchos(const QList<double> &anchos)
{
    QString texto;
    for (double ancho : anchos) {
        // The float cast keeps single precision, and 7 significant digits print it short: 0.1
        // becomes 0.100000001490116 and prints as 0.1.
        QString n = QString::number(double(float(ancho)), 'g', 7);
        n.replace(QLatin1Char('.'), rt::regional().decimalSign);
        texto += n + QLatin1Char('|');
    }
    return texto;
}

void guardarAnchos(const QString &ruta, const QString &tabla, const QString &anchos)
{
    QStringList lineas;
    if (QFileInfo(ruta).isFile()) {
        for (const QString &linea : rt::readLines(ruta)) {
            const LineaAnchos l = partirLinea(linea);
            if (l.tabla.compare(tabla, Qt::CaseInsensitive) != 0)
                lineas.append(lineaDe(l.tabla, l.anchos));
        }
    }
    lineas.append(lineaDe(tabla, anchos));
    QByteArray bytes;
    for (const QString &linea : lineas)
        bytes += rt::toCp1252(linea) + "\r\n";
    // QSaveFile replaces the target only on commit, so a failed open, short write or commit leaves
    // the old file untouched before the ErrorVB is raised.
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(bytes) != bytes.size()
        || !archivo.commit())
        throw ErrorVB(rt::err::PathFileAccess, archivo.errorString(), QStringLiteral("Terlamo"));
}

} // namespace consultas

void ModGlobal::GuardarAnchosConsulta(const QString &Tabla, const QString &Anchos)
{
    rt::ignoreErrors([&] { consultas::guardarAnchos(consultas::rutaAnchos(), Tabla, Anchos); });
}
