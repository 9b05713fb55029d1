/*
 * Runs short Python scripts over an exported spreadsheet and turns their JSON output into the
 * structures declared in hojas_xlsx.h. leer starts python3 with a script and the file's path, then
 * returns what it printed. When Python fails or times out, leer fails the test and returns
 * nothing, so hojasXlsx and mediosXlsx return an empty list or map. filasSeguidas joins the rows
 * of all sheets into one list and drops the heading row each later sheet repeats.
 */
#include "tests/outside/motorrep/hojas_xlsx.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace motorrep_test {

namespace {

// Reads every XML part of the package (a reader stops at what XML does not allow), then prints
// the sheets as JSON: [{"filas": [[r, ["B:text", ...]], ...], "numeros": ["B7:value",
// ...], "columnas": "...", "pagina": "...", "imagenes": [[from, to], ...]}, ...].
const char *const kLector = R"(
import json, re, sys, zipfile
import xml.etree.ElementTree as ET
M = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
X = '{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}'
R = '{http://schemas.openxmlformats.org/package/2006/relationships}'
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for parte in z.namelist():
    if parte.endswith('.xml') or parte.endswith('.rels'):
        try:
            ET.fromstring(z.read(parte))
        except ET.ParseError as e:
            sys.exit('%s: %s' % (parte, e))
hojas = []
n = 1
while 'xl/worksheets/sheet%d.xml' % n in z.namelist():
    texto = z.read('xl/worksheets/sheet%d.xml' % n).decode()
    s = ET.fromstring(texto)
    filas = []
    numeros = []
    for row in s.iter(M + 'row'):
        celdas = []
        for c in row.findall(M + 'c'):
            t = ''.join(c.find(M + 'is').itertext()) if c.find(M + 'is') is not None else \
                (c.find(M + 'v').text if c.find(M + 'v') is not None else '')
            celdas.append(re.sub(r'\d+$', '', c.get('r')) + ':' + t)
            if c.get('t', 'n') == 'n' and c.find(M + 'v') is not None:
                numeros.append(c.get('r') + ':' + t)
        filas.append([int(row.get('r')), celdas])
    elemento = lambda nombre: (re.search('<%s[ >].*?</%s>|<%s [^>]*/>' % (nombre, nombre, nombre), texto) or [''])[0]
    imagenes = []
    rels = 'xl/worksheets/_rels/sheet%d.xml.rels' % n
    if rels in z.namelist():
        for r in ET.fromstring(z.read(rels)).iter(R + 'Relationship'):
            if r.get('Type').endswith('/drawing'):
                d = ET.fromstring(z.read('xl/drawings/' + r.get('Target').split('/')[-1]))
                for a in d.iter(X + 'twoCellAnchor'):
                    imagenes.append([int(a.find(X + 'from/' + X + 'row').text),
                                     int(a.find(X + 'to/' + X + 'row').text)])
    hojas.append({'filas': filas, 'numeros': numeros, 'columnas': elemento('cols'),
                  'pagina': elemento('pageSetup'), 'imagenes': imagenes})
    n += 1
print(json.dumps(hojas))
)";

// Prints the files under xl/media/ as JSON: {"name": "base64", ...}.
const char *const kMedios = R"(
import base64, json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
print(json.dumps({n: base64.b64encode(z.read(n)).decode() for n in z.namelist()
                  if n.startswith('xl/media/')}))
)";

// What Python's `script` prints about `xlsx`; nothing (the test fails) when it cannot read it.
QByteArray leer(const char *script, const QString &xlsx)
{
    QProcess p;
    // The script runs through -c and gets the file's path as sys.argv[1]; the interpreter is
    // always taken from /usr/bin/python3.
    p.start(
        QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QLatin1String(script), xlsx });
    // waitForFinished returns false both on the four-minute timeout and when the process never
    // started, so both cases fail below.
    const bool termino = p.waitForFinished(240000);
    const QByteArray salida = p.readAllStandardOutput();
    // A nonzero exit covers a failed testzip assertion and the scripts' sys.exit on an XML part
    // that does not parse; Python's message is read from standard error.
    if (!termino || p.exitCode() != 0) {
        ADD_FAILURE() << "cannot read " << xlsx.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return salida;
}

} // namespace

QMap<QString, QByteArray> mediosXlsx(const QString &xlsx)
{
    QMap<QString, QByteArray> r;
    // Empty output parses to a null document whose object() is empty, which leaves the map empty;
    // base64 text is ASCII, so toLatin1 keeps it byte for byte.
    const QJsonObject o = QJsonDocument::fromJson(leer(kMedios, xlsx)).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        r.insert(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
    return r;
}

QList<HojaXlsx> hojasXlsx(const QString &xlsx)
{
    const QByteArray salida = leer(kLector, xlsx);
    QList<HojaXlsx> r;
    // Each sheet's JSON array is read in the order the script found sheet1.xml, sheet2.xml, and so
    // on, so the list keeps that order.
    for (const QJsonValue h : QJsonDocument::fromJson(salida).array()) {
        const QJsonObject o = h.toObject();
        HojaXlsx hoja;
        // Each row is a pair: f[0] is its number as an int, and f[1] is its cells as "B:text"
        // strings.
        for (const QJsonValue f : o[QLatin1String("filas")].toArray()) {
            QStringList celdas;
            for (const QJsonValue c : f[1].toArray())
                celdas << c.toString();
            hoja.filas.append({ f[0].toInt(), celdas });
        }
        for (const QJsonValue n : o[QLatin1String("numeros")].toArray())
            hoja.numeros << n.toString();
        hoja.columnas = o[QLatin1String("columnas")].toString();
        hoja.pagina = o[QLatin1String("pagina")].toString();
        // Each picture is a pair of its anchor's from-row and to-row, both counted from 0.
        for (const QJsonValue i : o[QLatin1String("imagenes")].toArray())
            hoja.imagenes.append({ i[0].toInt(), i[1].toInt() });
        r << hoja;
    }
    return r;
}

QList<QStringList> filasSeguidas(const QList<HojaXlsx> &hojas, const QStringList &encabezados)
{
    QList<QStringList> r;
    for (qsizetype h = 0; h < hojas.size(); ++h) {
        const auto &filas = hojas[h].filas;
        // Every sheet after the first must start with row 1 equal to encabezados; it is checked
        // with EXPECT, so a mismatch reports the sheet and the rows are still joined.
        if (h > 0) {
            EXPECT_TRUE(!filas.isEmpty() && filas[0].first == 1 && filas[0].second == encabezados)
                << "sheet " << h + 1;
        }
        // Starting at index 1 drops the repeated heading only on later sheets. For example, sheets
        // [[H], [a]] and [[H], [b]] give H, a, b.
        for (qsizetype i = h > 0 ? 1 : 0; i < filas.size(); ++i)
            r << filas[i].second;
    }
    return r;
}

} // namespace motorrep_test
