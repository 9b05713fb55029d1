// Seeds of fuzz_saved_report, written by the engine: saved reports (NAME.rpt) and their inflated
// bodies (NAME.cuerpo) with groups, totals, sub-reports, pictures and RTF and empty cells, bands
// showing long values many times, and of a few of the program's own templates (sample/programa)
// with rows made up for their fields. seeds_saved_report FOLDER
#include "outside/motorrep/documento.h"
#include "platform/runtime/errorvb.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

using namespace MotorRep;

namespace {

// It must match the mark the engine writes ahead of the compressed body. main checks for it and
// skips this many bytes before handing the rest to qUncompress.
const QByteArray kMarca = QByteArrayLiteral("MOTORREP-GUARDADO\n");

// A row by field ("V.C", any letter case); a field it lacks is an empty cell.
using Fila = QMap<QString, QString>;

// Row keys are lowered before the lookup, so "V.Zona" matches a field whose clave() is "v.zona". A
// field the row lacks gets an empty string, and row keys that match no field are dropped. The
// result follows the order of `campos`.
QStringList celdas(const QList<CampoRef> &campos, const Fila &f)
{
    QMap<QString, QString> porClave;
    for (auto i = f.begin(); i != f.end(); ++i)
        porClave.insert(i.key().toLower(), i.value());
    QStringList r;
    for (const CampoRef &c : campos)
        r << porClave.value(c.clave());
    return r;
}

// The types of `campos`: those named in `numeros` and `fechas` ("v.c"), texts the others.
QList<TipoDato> tipos(
    const QList<CampoRef> &campos, const QStringList &numeros, const QStringList &fechas = {})
{
    // Numbers are checked first, so a key named in both lists is typed Numero. One type is given
    // for each field, in the order of `campos`.
    QList<TipoDato> r;
    for (const CampoRef &c : campos)
        r << (numeros.contains(c.clave())    ? TipoDato::Numero
                : fechas.contains(c.clave()) ? TipoDato::Fecha
                                             : TipoDato::Texto);
    return r;
}

// The template text is parsed under the given file name, and the field list comes from the parsed
// template. A fixed generation time stands in for the current one, so the time the seeds are made
// doesn't enter the saved document.
Documento reporte(const QString &plantilla, const QString &archivo)
{
    Documento d;
    d.textoPlantilla = plantilla;
    d.archivoPlantilla = archivo;
    d.plantilla = leerPlantilla(d.textoPlantilla, d.archivoPlantilla);
    d.campos = d.plantilla.campos();
    d.generado = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    return d;
}

// A small picture of `color` as `formato` (PNG, or JPEG in grey when `gris`).
QByteArray imagen(QColor color, const char *formato, bool gris = false)
{
    // A white 3 x 2 rectangle at (2, 2) keeps the picture from being one flat colour. The grey
    // conversion happens before saving, so the JPEG is written as a grey image.
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(color);
    QPainter(&img).fillRect(2, 2, 3, 2, Qt::white);
    if (gris)
        img.convertTo(QImage::Format_Grayscale8);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, formato);
    return b;
}

// One text column over three rows, the middle one empty.
Documento plano()
{
    Documento d = reporte(R"([reporte]
vista = V
[detalle]
columna = {V.A} | A | 20
)",
        QStringLiteral("PLANO.RPT"));
    d.tipos = tipos(d.campos, {});
    // Each row is a one-cell list, which fits because the template names a single field.
    for (const char *a : { "uno", "", "tres" })
        d.filas.agregar({ QString::fromUtf8(a) });
    return d;
}

Documento grupos()
{
    Documento d = reporte(R"([reporte]
titulo = Ventas
vista = V
papel = Carta apaisado
margenes = 10 8 10 8
fuente = DejaVu Sans 9
orden = +{V.Zona}, -{V.Fecha}
[formulas]
empresa = 'Demo'
[titulo]
texto = {@empresa} | centro | negrita 12
[encabezado]
texto = 'Hoja ' {#Pagina} ' de ' {#Paginas} | derecha
texto+ = {#Fecha} ' ' {#Hora} | izquierda | cursiva
[grupo]
campo = {V.Zona}
encabezado = 'Zona ' {V.Zona} | izquierda | negrita regla
pie = {#Registros} ' ventas' | derecha | opcional
[grupo]
campo = {V.Vendedor}
encabezado = {V.Vendedor} | izquierda | 10
[detalle]
columna = {V.Fecha} | Fecha | 22 | izquierda | dd/mm/yyyy hh:nn
columna = {V.Nota} | Nota | 50
columna = {V.Importe} | Importe | 25 | derecha | #,##0.00
columna = {V.Cant} | Cant. | 12 | centro | 0
ocultar = {V.Nota} = 'anulada'
extender = {V.Nota}
[totales]
suma = {V.Importe}
[resumen]
texto = 'Total de ' {#Registros} | derecha | negrita
[pie]
texto = {#Titulo} | centro | 7
)",
        QStringLiteral("VENTAS.RPT"));
    // Keys are given in lower case, as clave() gives them. Every field not listed here is a text.
    d.tipos = tipos(d.campos, { "v.importe", "v.cant" }, { "v.fecha" });
    // The value given for the formula empresa, with non-ASCII letters, stands in for the
    // template's own 'Demo'.
    d.formulas.insert(QStringLiteral("empresa"), QStringLiteral("Ferretería Demo S.A."));
    // The rows reach edge values: an empty amount and quantity, a date and time out of range,
    // 1e300, a quantity that is no number, a row dropped by ocultar ("anulada"), and a wholly
    // empty row.
    const struct
    {
        const char *zona, *vendedor, *fecha, *nota, *importe, *cant;
    } filas[] = {
        { "Norte", "Ana", "2026-01-05 09:30:00", "", "1234.5", "3" },
        { "Norte", "Ana", "2026-01-07 00:00:00", "anulada", "-10", "1" },
        { "Norte", "Luis", "2026-02-01 18:45:10", "Título de sección largo", "", "" },
        { "Sur", "Luis", "", "ñandú €", "0.005", "12" },
        { "Sur", "Marta", "2026-13-40 99:99:99", "fecha mala", "1e300", "x" },
        { "", "", "", "", "", "" },
    };
    // celdas puts the named values in the order of d.campos.
    for (const auto &f : filas)
        d.filas.agregar(celdas(d.campos,
            { { "V.Zona", QString::fromUtf8(f.zona) },
                { "V.Vendedor", QString::fromUtf8(f.vendedor) },
                { "V.Fecha", QString::fromUtf8(f.fecha) }, { "V.Nota", QString::fromUtf8(f.nota) },
                { "V.Importe", QString::fromUtf8(f.importe) },
                { "V.Cant", QString::fromUtf8(f.cant) } }));
    return d;
}

Documento subreportes()
{
    Documento d = reporte(R"([reporte]
vista = F
[detalle]
columna = {F.Id} | N° | 6
columna = {F.Nombre} | Nombre | 120
[subreporte Articulos]
vista = A
condicion = {A.Familia} = {F.Id}
lugar = detalle
texto = 'Artículos de ' {F.Nombre} | izquierda | negrita
columna = {A.Codigo} | Código | 20
columna = {A.Precio} | Precio | 20 | derecha | #,##0.00
[subreporte Rubros]
vista = R
texto = 'Rubros' | centro
columna = {R.Nombre} | Rubro | 30
)",
        QStringLiteral("FAMILIAS.RPT"));
    d.tipos = tipos(d.campos, { "f.id" });
    // A.Familia is given as well, but celdas keeps it only if the main template lists it among
    // d.campos.
    for (int i = 1; i <= 3; ++i)
        d.filas.agregar(celdas(d.campos,
            { { "F.Id", QString::number(i) }, { "F.Nombre", QStringLiteral("Familia %1").arg(i) },
                { "A.Familia", QString::number(i) } }));

    // Instance i of a sub-report shows its rows from desde[i] up to but not including hasta[i],
    // one instance per main row. Here family 1 gets rows 0 and 1, family 2 the empty range 2..2,
    // and family 3 row 2.
    DatosSubreporte articulos;
    articulos.campos = d.plantilla.subreportes[0].campos();
    articulos.tipos = tipos(articulos.campos, { "a.precio" });
    // Each row lists the code and the price in the order of articulos.campos. A-2 has no price.
    const char *const filas[][2] = { { "A-1", "10.5" }, { "A-2", "" }, { "B-1", "3" } };
    for (const auto &f : filas)
        articulos.filas.agregar({ QString::fromUtf8(f[0]), QString::fromUtf8(f[1]) });
    // Two articles of family 1, none of family 2, one of family 3.
    articulos.desde = { 0, 2, 2 };
    articulos.hasta = { 2, 2, 3 };
    d.subreportes.push_back(std::move(articulos));

    // Rubros has no lugar = detalle, so it gets a single instance that covers all three of its
    // rows, the second one empty.
    DatosSubreporte rubros;
    rubros.campos = d.plantilla.subreportes[1].campos();
    rubros.tipos = tipos(rubros.campos, {});
    for (const char *r : { "Herramientas", "", "Pinturas" })
        rubros.filas.agregar({ QString::fromUtf8(r) });
    rubros.desde = { 0 };
    rubros.hasta = { 3 };
    d.subreportes.push_back(std::move(rubros));
    return d;
}

Documento imagenes()
{
    Documento d = reporte(R"([reporte]
vista = P
[titulo]
imagen = 'logo.png' | 30x12 | derecha
[grupo]
campo = {P.Id}
encabezado = {P.Nombre} | izquierda | negrita
encabezado_imagen = {P.Foto} | 16x12 | {P.Lado}
pie_imagen = {P.Foto} | 8x6 | centro
[detalle]
columna = {P.Detalle} | Detalle | 90
[resumen]
imagen = 'falta.jpg' | 10x10
texto = 'fin' | izquierda
imagen+ = 'logo.png' | 10x5 | derecha
)",
        QStringLiteral("FOTOS.RPT"));
    d.tipos = tipos(d.campos, {});
    // agregar gives the index by which rows refer to the picture through referenciaImagen.
    const int png = d.imagenes.agregar(imagen(Qt::darkBlue, "PNG"));
    const int jpeg = d.imagenes.agregar(imagen(Qt::gray, "JPEG", true));
    // Named files map to a picture index. falta.jpg maps to -1, a name with no picture behind it.
    d.imagenes.archivos.insert(QStringLiteral("logo.png"), png);
    d.imagenes.archivos.insert(QStringLiteral("falta.jpg"), -1);
    // The detail cells are a complete RTF text, plain text, an empty cell and RTF left unclosed.
    // Lado gives the alignment fields IZ, DE, NO and CE. The fourth row refers to picture 7 and
    // the last has no picture.
    const struct
    {
        QString foto;
        const char *lado, *detalle;
    } filas[] = {
        { referenciaImagen(png), "IZ",
            R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\b Negrita\b0\par )"
            R"(l\'ednea \u8364? dos\par})" },
        { referenciaImagen(jpeg), "DE", "texto" },
        { referenciaImagen(png), "NO", "" },
        { referenciaImagen(7), "CE", "{\\rtf1 sin cerrar" },
        { QString(), "", "sin foto" },
    };
    // Id is incremented for each row, so every row starts its own P.Id group with its own header
    // and footer pictures.
    int id = 0;
    for (const auto &f : filas)
        d.filas.agregar(celdas(d.campos,
            { { "P.Id", QString::number(++id) },
                { "P.Nombre", QStringLiteral("Producto %1").arg(id) }, { "P.Foto", f.foto },
                { "P.Lado", QString::fromUtf8(f.lado) },
                { "P.Detalle", QString::fromUtf8(f.detalle) } }));
    return d;
}

// Bands that show long values many times: a title of a formula 60 times, group headers at two
// levels of a long cell 30 times, a picture whose path is a formula many times, a page footer
// of the cells after a long one, and under each row a sub-report whose row is one long cell.
Documento piezas()
{
    // There are 60 references to the formula. With its 300-character value set below, the title
    // alone expands to 60 × 300 = 18000 characters, and the image path in the title does the same.
    const QString larga = QStringLiteral("{@larga}").repeated(60);
    Documento d = reporte(
        QStringLiteral("[reporte]\nvista = V\n[formulas]\nlarga = ''\n"
                       "[titulo]\ntexto = %1 | centro\n"
                       "imagen = %1 | 10x10\n[grupo]\ncampo = {V.A}\n"
                       "encabezado = %2 | izquierda | negrita\n"
                       "[grupo]\ncampo = {V.B}\nencabezado = %3 | izquierda | opcional\n"
                       "[detalle]\ncolumna = {V.A} | A | 40\n"
                       "columna = {V.B} | B | 10\n"
                       "[pie]\ntexto = %3\n"
                       "[subreporte S]\nvista = W\nlugar = detalle\n"
                       "condicion = {W.A} = {V.A}\ntexto = {V.A} {@larga}\n"
                       "columna = {W.C} | C | 30\n")
            .arg(larga, QStringLiteral("{V.A}").repeated(30), QStringLiteral("{V.B}").repeated(40)),
        QStringLiteral("PIEZAS.RPT"));
    d.tipos = tipos(d.campos, {});
    // The formula's value here replaces the template's empty one.
    d.formulas.insert(QStringLiteral("larga"), QString(300, u'f'));
    DatosSubreporte sub;
    sub.campos = d.plantilla.subreportes[0].campos();
    sub.tipos = tipos(sub.campos, {});
    const QString largo(1500, u'a'), blancos(1500, u' ');
    const char *const segundas[] = { "b", "", " c " };
    // The middle row's V.A is 1500 blanks, and the other two are 1500 a's followed by the row
    // number. Each main row gets a sub-report range of one row, because desde is taken before the
    // add and hasta after it: row 0 gets [0, 1), row 1 gets [1, 2) and row 2 gets [2, 3). Row 2's
    // sub-report cell is empty.
    for (int i = 0; i < 3; ++i) {
        d.filas.agregar(celdas(d.campos,
            { { "V.A", i == 1 ? blancos : largo + QString::number(i) },
                { "V.B", QString::fromUtf8(segundas[i]) } }));
        sub.desde.push_back(quint32(sub.filas.size()));
        sub.filas.agregar({ i == 2 ? QString() : largo });
        sub.hasta.push_back(quint32(sub.filas.size()));
    }
    d.subreportes.push_back(std::move(sub));
    return d;
}

// It gives an empty array when the file can't be opened, so callers can't tell a missing file from
// an empty one.
QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The type of the values of `columnas`' field `c` by its format (a text when it has none).
TipoDato tipoColumna(const QList<Columna> &columnas, const CampoRef &c)
{
    for (const Columna &col : columnas)
        if (col.campo == c && !col.formato.isEmpty())
            return col.formato.contains(u'#') || col.formato == u"0" ? TipoDato::Numero
                                                                     : TipoDato::Fecha;
    return TipoDato::Texto;
}

// Cell `i` of a field of type `t`; every fifth cell is empty.
QString valor(const CampoRef &c, TipoDato t, int i)
{
    // Indexes 4, 9, 14 and so on give an empty cell. Otherwise index 0 gives 1234.5 − 100 = 1134.5
    // as a number, day 01 as a date, and the column name followed by " 1" as a text.
    if (i % 5 == 4)
        return {};
    if (t == TipoDato::Numero)
        return QString::number(1234.5 * (i + 1) - 100);
    if (t == TipoDato::Fecha)
        return QStringLiteral("2026-03-%1 10:20:30").arg(i + 1, 2, 10, QLatin1Char('0'));
    return c.columna + u' ' + QString::number(i + 1);
}

// A report over the program's template `archivo` in TERLAMO_PLANTILLAS: its formulas given,
// three main rows, two rows an instance of each sub-report, and two pictures for the fields
// that give pictures (their alignment fields "IZ" and "DE").
Documento dePrograma(const char *archivo)
{
    // TERLAMO_PLANTILLAS must be defined at build time as the folder of the program's templates.
    const QString ruta = QStringLiteral(TERLAMO_PLANTILLAS "/") + QString::fromUtf8(archivo);
    const QByteArray texto = leer(ruta);
    // An empty or unreadable template throws error 53. main reports it and stops with 1.
    if (texto.isEmpty())
        throw ErrorVB(53, QStringLiteral("No se encontró ") + ruta, QStringLiteral("seeds"));
    Documento d = reporte(QString::fromUtf8(texto), QString::fromUtf8(archivo));
    const Plantilla &p = d.plantilla;
    // Each formula's value is its template text followed by " de ejemplo".
    for (auto i = p.nombresFormulas.begin(); i != p.nombresFormulas.end(); ++i)
        d.formulas.insert(i.key(), i.value() + QStringLiteral(" de ejemplo"));
    const int fotos[] = { d.imagenes.agregar(imagen(Qt::darkGreen, "PNG")),
        d.imagenes.agregar(imagen(Qt::darkRed, "JPEG")) };
    QMap<QString, int> deFoto; // field -> 1 picture, 2 alignment
    // Only the report title, page header, summary, page footer and group header and footer bands
    // are searched for picture fields. Detail columns are not.
    QList<const QList<Texto> *> bandas { &p.tituloReporte, &p.encabezado, &p.resumen, &p.pie };
    for (const Grupo &g : p.grupos)
        bandas << &g.encabezado << &g.pie;
    for (const QList<Texto> *banda : bandas)
        for (const Texto &t : *banda) {
            if (!t.imagen)
                continue;
            for (const Pieza &pz : t.piezas)
                if (pz.tipo == Pieza::Campo)
                    deFoto.insert(pz.campo.clave(), 1);
            // The alignment field is inserted after the picture fields, so a field that is both
            // ends up marked 2.
            if (t.imagen->campoAlineacion)
                deFoto.insert(t.imagen->campoAlineacion->clave(), 2);
        }
    // One type for each field, in the same order as d.campos, which the row loop below indexes in
    // parallel.
    for (const CampoRef &c : d.campos)
        d.tipos << tipoColumna(p.columnas, c);
    // Row i alternates between the two pictures and between "IZ" and "DE". Other fields use index
    // i + k, so the empty fifth cell moves from field to field across the rows.
    for (int i = 0; i < 3; ++i) {
        QStringList fila;
        for (int k = 0; k < d.campos.size(); ++k) {
            const int foto = deFoto.value(d.campos[k].clave());
            fila << (foto == 1  ? referenciaImagen(fotos[i % 2])
                    : foto == 2 ? QString::fromUtf8(i % 2 ? "DE" : "IZ")
                                : valor(d.campos[k], d.tipos[k], i + k));
        }
        d.filas.agregar(fila);
    }
    for (const SubReporte &s : p.subreportes) {
        DatosSubreporte sub;
        sub.campos = s.campos();
        for (const CampoRef &c : sub.campos)
            sub.tipos << tipoColumna(s.columnas, c);
        // A sub-report placed in the detail band gets one instance for each main row, three here.
        // Any other sub-report gets one instance.
        const int instancias = s.detalle ? d.filas.size() : 1;
        for (int i = 0; i < instancias; ++i) {
            sub.desde.push_back(quint32(sub.filas.size()));
            for (int r = 0; r < 2; ++r) {
                QStringList fila;
                for (int k = 0; k < sub.campos.size(); ++k)
                    fila << valor(sub.campos[k], sub.tipos[k], 2 * i + r + k);
                sub.filas.agregar(fila);
            }
            sub.hasta.push_back(quint32(sub.filas.size()));
        }
        d.subreportes.push_back(std::move(sub));
    }
    return d;
}

// It is true only when the file opens and every byte is written.
bool escribir(const QString &ruta, const QByteArray &bytes)
{
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "seeds_saved_report FOLDER\n");
        return 2;
    }
    const QDir carpeta(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the folder itself along with any missing parents.
    if (!carpeta.mkpath(QStringLiteral(".")))
        return 1;
    // Each document is built only when its turn comes. The lambdas capture nothing, so they
    // convert to the function pointer.
    const struct
    {
        const char *nombre;
        Documento (*documento)();
    } seeds[] = {
        { "plano", plano },
        { "grupos", grupos },
        { "subreportes", subreportes },
        { "imagenes", imagenes },
        { "piezas", piezas },
        { "factura", [] { return dePrograma("eFC-A.RPT"); } },
        { "compras", [] { return dePrograma("CpteCompras.rpt"); } },
        { "articulos", [] { return dePrograma("ArticulosPorRango.rpt"); } },
    };
    // A failing seed stops the run with 1, and the files of the seeds before it stay written.
    for (const auto &s : seeds) {
        const QString rpt = carpeta.filePath(QString::fromUtf8(s.nombre) + QStringLiteral(".rpt"));
        try {
            guardarDocumento(s.documento(), rpt);
        } catch (const ErrorVB &e) {
            std::fprintf(stderr, "%s: %s\n", s.nombre, qPrintable(e.description));
            return 1;
        }
        // The body is what qCompress wrote after the mark.
        const QByteArray archivo = leer(rpt);
        // qUncompress reads the 4-byte length and the zlib stream that follow the mark. It gives
        // an empty array when they don't decode, and that counts as a failure here.
        const QByteArray cuerpo = qUncompress(archivo.mid(kMarca.size()));
        if (!archivo.startsWith(kMarca) || cuerpo.isEmpty()
            || !escribir(
                carpeta.filePath(QString::fromUtf8(s.nombre) + QStringLiteral(".cuerpo")), cuerpo))
            return 1;
        std::printf("%s: %lld bytes saved, %lld inflated\n", s.nombre,
            static_cast<long long>(archivo.size()), static_cast<long long>(cuerpo.size()));
    }
    return 0;
}
