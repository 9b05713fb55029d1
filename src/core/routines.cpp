/*
 * Shared file, formatting and date helpers: a per-user private temporary folder with unique file
 * names inside it, block copying of files, an export file kept open between calls, an HTML page
 * footer, money and hour formatting with the regional signs, and the server's date. The export
 * file is one static Exportacion. ArchivoExportacion opens it with operation 1, appends to it with
 * 2, and closes it with 3 (then opens the document) or 4 (then deletes it), so calls must come in
 * that order. Each step runs through a StepRunner whose handler chooses to retry, skip or pass the
 * error to ManejoError.
 */
#include "core/routines.h"

#include "core/config.h"
#include "core/errors.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/ado.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/regional.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"
#include "platform/runtime/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ModGlobal {

namespace {

// ---- temporary folder ---------------------------------------------------------------------

// The folder that TEMP/TMP or the class library name, ending in "/".
QString carpetaBase()
{
    QString carpeta;
    if (!rt::environ(QStringLiteral("TEMP")).isEmpty())
        carpeta = rt::environ(QStringLiteral("TMP"));
    carpeta = rt::Trim(carpeta);
    if (carpeta.isEmpty())
        carpeta = gEntorno().CarpetaTemporal();
    return gFunciones().AgregarBarra(carpeta);
}

// ---- export file --------------------------------------------------------------------------

struct Exportacion
{
    QString ruta;
    std::unique_ptr<rt::TextWriter> archivo;

    void cerrar()
    {
        if (archivo)
            rt::ignoreErrors([&] { archivo->close(); });
        archivo.reset();
    }
    rt::TextWriter &abierto()
    {
        // Writing or closing before operation 1 has opened the file raises BadFileNumber.
        // ArchivoExportacion's handler turns that into closing the export and skipping the step.
        if (!archivo)
            throw ErrorVB(rt::err::BadFileNumber);
        return *archivo;
    }
};

Exportacion &exportacion()
{
    // A single instance lives for the whole program, so the path and the open writer persist from
    // one ArchivoExportacion call to the next.
    static Exportacion e;
    return e;
}

void escribirLinea(Exportacion &e, const QString &linea)
{
    const bool xls = rt::Right(e.ruta, 3).compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0;
    e.abierto().write(linea + (xls ? QStringLiteral("\r\n") : QStringLiteral("\r\r\n")));
}

// ---- HTML footer --------------------------------------------------------------------------

// The text with the characters that mean markup written as entities, and the characters that
// Windows-1252 cannot hold as numeric character references.
QString escaparHtml(const QString &texto)
{
    QString out;
    for (const QChar c : texto) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            // A character from 0x80 up is kept only when it survives a round trip through
            // Windows-1252. Otherwise it becomes a decimal reference: for example, 'Ω' (U+03A9) is
            // written as "&#937;".
            if (c.unicode() >= 0x80 && rt::fromCp1252(rt::toCp1252(QString(c))) != QString(c))
                out += QStringLiteral("&#%1;").arg(c.unicode());
            else
                out += c;
        }
    }
    return out;
}

// ---- numbers ------------------------------------------------------------------------------

// The digits of a whole number with the regional group sign every three digits.
QString agrupar(const QString &digitos)
{
    QString out;
    const qsizetype n = digitos.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A group sign goes before each digit that has a multiple of three digits after it. For
        // "1234567" (n = 7), that is before i = 1 and i = 4, giving "1.234.567" when the group
        // sign is ".".
        if (i > 0 && (n - i) % 3 == 0)
            out += rt::regional().groupSign;
        out += digitos.at(i);
    }
    return out;
}

// At least two digits, the sign in front ("#####00").
QString dosDigitos(std::int32_t v)
{
    // The sign is handled apart from the padding, so 5 gives "05" and -5 gives "-05".
    const QString digitos
        = QString::number(std::abs(static_cast<long long>(v))).rightJustified(2, QLatin1Char('0'));
    return v < 0 ? QStringLiteral("-") + digitos : digitos;
}

} // namespace

QString CarpetaTemporal()
{
    const QString base = carpetaBase();
    // The base folder is created first, because mkdir below makes only the last level.
    QDir().mkpath(base);
    const QString carpeta = base + QStringLiteral("terlamo-") + QString::number(::getuid());
    const QByteArray ruta = QFile::encodeName(carpeta);
    // An existing folder (EEXIST) is accepted here. It is then checked below instead of being
    // recreated.
    if (::mkdir(ruta.constData(), 0700) != 0 && errno != EEXIST)
        throw ErrorVB(rt::err::PathNotFound,
            QStringLiteral("No se pudo crear la carpeta temporal ") + carpeta);
    struct stat st
    {
    };
    // lstat does not follow a link, so a symbolic link in place of the folder fails the directory
    // test. The folder must also belong to the current user id.
    if (::lstat(ruta.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw ErrorVB(rt::err::PermissionDenied,
            QStringLiteral("La carpeta temporal no es propia del usuario: ") + carpeta);
    // When any group or other permission bit is set, the mode is narrowed to 0700. If that fails,
    // the start of the temporary folder is refused.
    if ((st.st_mode & 077) != 0 && ::chmod(ruta.constData(), 0700) != 0)
        throw ErrorVB(rt::err::PermissionDenied,
            QStringLiteral("La carpeta temporal no es privada: ") + carpeta);
    return carpeta + QLatin1Char('/');
}

QString CrearArchivoTemporal(const QString &extension)
{
    const QString carpeta = CarpetaTemporal();
    const QString hora = rt::now().toString(QStringLiteral("HHmmss"));
    // Names are tried as hour, then hour_1 and so on, for example "143005.txt" and then
    // "143005_1.txt". NewOnly never overwrites an existing file: a name already taken moves on to
    // the next n, any other open failure raises, and 10000 taken names raise FileExists.
    for (int n = 0; n < 10000; ++n) {
        const QString ruta
            = carpeta + hora + (n == 0 ? QString() : QStringLiteral("_%1").arg(n)) + extension;
        QFile f(ruta);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            f.close();
            return ruta;
        }
        if (QFileInfo::exists(ruta))
            continue;
        throw ErrorVB(rt::err::PathFileAccess, f.errorString());
    }
    throw ErrorVB(rt::err::FileExists);
}

bool PuedeAbrirArchivo(const QString &Archivo)
{
    return rt::RegularFile(Archivo).isOpen();
}

bool ExisteArchivo(const QString &Archivo)
{
    QString nombre = Archivo;
    // Double quotes are removed first, so a path quoted for AbrirDocumento can be checked as well.
    nombre.remove(QLatin1Char('"'));
    return PuedeAbrirArchivo(nombre);
}

bool CopiarArchivo(QString Origen, QString Destino)
{
    return CopiarArchivoEnBloques(Origen, Destino, 16384);
}

bool CopiarArchivoEnBloques(const QString &Origen, const QString &Destino, qint64 bloque)
{
    // A block size of zero or less, or a source that cannot be opened, returns false before the
    // destination is created or truncated.
    if (bloque <= 0 || !ExisteArchivo(Origen))
        return false;
    QFile origen;
    if (!rt::openRegularFile(origen, Origen))
        return false;
    QFile destino(Destino);
    if (!destino.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const auto copiar = [&](qint64 n) {
        const QByteArray datos = origen.read(n);
        // A step fails on a short read or a short write, and any failed step returns false. The
        // destination may then be left partly written.
        return datos.size() == n && destino.write(datos) == n;
    };
    const qint64 tamano = origen.size();
    // The remainder of the size over two blocks is copied first, then an even number of full
    // blocks. For example, 50000 bytes with blocks of 16384 copy 17232 bytes, then 2 × 16384,
    // which totals 50000.
    if (!copiar(tamano % (2 * bloque)))
        return false;
    // 64-bit count: any file size fits.
    const qint64 bloques = 2 * (tamano / (2 * bloque));
    for (qint64 i = 0; i < bloques; ++i) {
        if (!copiar(bloque))
            return false;
    }
    origen.close();
    if (!destino.flush())
        return false;
    destino.close();
    return destino.error() == QFileDevice::NoError;
}

void ArchivoExportacion(
    std::int16_t Operacion, const QString &Linea, QString &Extension, QString &Ruta)
{
    Exportacion &e = exportacion();
    int reintentos = 0;
    // FileAlreadyOpen closes the export and retries the step, at most twice. Bad file number and
    // error 64 close the export and skip the step. Any other error is answered by ManejoError.
    rt::StepRunner paso([&](const ErrorVB &err) {
        if (err.number == rt::err::FileAlreadyOpen) {
            e.cerrar();
            return ++reintentos <= 2 ? rt::AnswerRetry : 0;
        }
        if (err.number == rt::err::BadFileNumber || err.number == 64 /* bad file name */) {
            e.cerrar();
            return 0;
        }
        return int(ManejoError(err));
    });

    switch (Operacion) {
    case 1:
        paso([&] {
            // Any export still open from an earlier call is closed, and its path forgotten, before
            // a new one starts.
            e.cerrar();
            e.ruta.clear();
        });
        paso([&] {
            // The extension gains a leading dot when it lacks one, so "xls" and ".xls" give the
            // same name. The caller's Extension is changed too.
            if (!Extension.startsWith(QLatin1Char('.')))
                Extension = QLatin1Char('.') + Extension;
        });
        // An empty Ruta means a new unique file in the private temporary folder.
        paso([&] { e.ruta = Ruta.isEmpty() ? CrearArchivoTemporal(Extension) : Ruta; });
        paso([&] {
            e.archivo = std::make_unique<rt::TextWriter>(e.ruta, rt::TextWriter::Mode::Output);
        });
        paso([&] {
            // A blank first line opens the file without writing anything.
            if (!rt::Trim(Linea).isEmpty())
                escribirLinea(e, Linea);
        });
        break;
    case 2:
        paso([&] { escribirLinea(e, Linea); });
        break;
    case 3:
        paso([&] { e.abierto().close(); });
        paso([&] { e.archivo.reset(); });
        paso([&] { AbrirDocumento(e.ruta, rt::Variant(1)); });
        break;
    case 4:
        paso([&] { e.abierto().close(); });
        paso([&] { e.archivo.reset(); });
        paso([&] {
            if (!QFile::remove(e.ruta))
                throw ErrorVB(rt::err::FileNotFound);
        });
        break;
    default:
        break;
    }
    // The export path is handed back through Ruta only when paso.left() is false.
    if (!paso.left())
        Ruta = e.ruta;
}

void AbrirDocumento(QString Archivo, const rt::Variant &Modo)
{
    // A path with a blank is put in double quotes, unless it already holds one.
    if (Archivo.contains(QLatin1Char(' ')) && !Archivo.contains(QLatin1Char('"')))
        Archivo = QLatin1Char('"') + Archivo + QLatin1Char('"');
    gEntorno().AbrirArchivo(0, QString(), Archivo, QString(), QString(), Modo.toBool() ? 6 : 0);
}

void CrearPiePaginaHtml(QString &Ruta)
{
    QString ruta;
    QString nombre;
    rt::StepRunner paso([](const ErrorVB &err) { return int(ManejoError(err)); });
    // The footer is always written to the same name, PiePag.htm, in the user's temporary folder,
    // replacing the one from an earlier call.
    paso([&] { ruta = CarpetaTemporal() + QStringLiteral("PiePag.htm"); });
    paso([&] { nombre = Cfg(QStringLiteral("NOMBRE")); });
    paso([&] {
        rt::writeLines(ruta,
            { QStringLiteral("<HTML>"), QStringLiteral("<HEAD>"), QStringLiteral("</HEAD>"),
                QStringLiteral("<BODY>"), QStringLiteral("<BR>"),
                QStringLiteral("<B>") + escaparHtml(nombre) + QStringLiteral("</B><BR>"),
                QStringLiteral("<BR>"), QStringLiteral("<BR>"), QStringLiteral("</BODY>"),
                QStringLiteral("</HTML>") });
    });
    if (!paso.left())
        Ruta = ruta;
}

QString FormatoFechaHora()
{
    return QStringLiteral("dd/mm/yy hh:mm");
}
QString FormatoFecha()
{
    return QStringLiteral("dd/mm/yy");
}
QString FormatoHora()
{
    return QStringLiteral("hh:mm");
}

QString FmtMoneda(QString Importe, const rt::Variant &Decimales, bool Miles)
{
    std::int32_t d = Decimales.toLong();
    // Decimales has special values: -3 returns the text untouched, -1 takes gCantidadDecimales, 0
    // takes the regional currency decimals, and -2 means none. Because -1 is resolved first, a
    // gCantidadDecimales of 0 also falls through to the regional count.
    if (d == -3)
        return Importe;
    if (d == -1)
        d = rt::Variant(rt::Val(gCantidadDecimales)).toLong();
    if (d == 0)
        d = rt::regional().currencyDecimals;
    if (d == -2)
        d = 0;
    if (d < 0)
        throw ErrorVB(rt::err::InvalidCall);

    // Rounding stops at four places, the most the fraction below holds. For a larger d, zeros are
    // appended instead: d = 6 gives the four digits plus "00".
    const rt::Currency importe = gFunciones().TextoAMoneda(Importe).rounded(std::min(d, 4));
    const std::int64_t raw = importe.raw();
    // The magnitude is computed as -(raw + 1) + 1 in unsigned form, so the most negative raw value
    // does not overflow on negation.
    const std::uint64_t absoluto = raw < 0 ? std::uint64_t(-(raw + 1)) + 1 : std::uint64_t(raw);
    const QString entero = QString::number(absoluto / rt::Currency::Scale);
    QString texto = raw < 0 ? QStringLiteral("-") : QString();
    texto += Miles ? agrupar(entero) : entero;
    if (d > 0) {
        const QString decimales
            = QString::number(absoluto % rt::Currency::Scale).rightJustified(4, QLatin1Char('0'));
        texto += rt::regional().decimalSign;
        texto += d <= 4 ? decimales.left(d) : decimales + QString(d - 4, QLatin1Char('0'));
    }
    return texto;
}

QString FormatoHoras(
    const rt::Variant &Minutos, std::int32_t &Horas, std::int32_t &Resto, bool ForzarDosPuntos)
{
    QString separador = Cfg(QStringLiteral("SeparadorHora"));
    if (ForzarDosPuntos || rt::Trim(separador).isEmpty())
        separador = QStringLiteral(":");
    // With any separator but ".", whole minutes are split: for example, 135 gives Horas 2, Resto
    // 15 and "02:15".
    if (separador != QLatin1String(".")) {
        const std::int32_t minutos = Minutos.toLong();
        Horas = minutos / 60;
        Resto = minutos % 60;
        return dosDigitos(Horas) + separador + dosDigitos(Resto);
    }
    // "#####.00": two decimals, halves away from zero, no zero in front of the decimal sign.
    const double horas = Minutos.toDouble() / 60.0;
    // With ".", minutes become hours rounded to hundredths. For example, 90 gives 150 hundredths
    // and "1.50", while 30 gives ".50" with no leading zero. A regional "," is replaced by "." at
    // the end.
    const double centesimos = std::round(std::abs(horas) * 100.0);
    const long long entero = static_cast<long long>(centesimos) / 100;
    const long long fraccion = static_cast<long long>(centesimos) % 100;
    QString texto = centesimos != 0 && horas < 0 ? QStringLiteral("-") : QString();
    if (entero != 0)
        texto += QString::number(entero);
    texto += rt::regional().decimalSign;
    texto += QString::number(fraccion).rightJustified(2, QLatin1Char('0'));
    return gFunciones().Reemplazar(texto, QStringLiteral(","), QStringLiteral("."));
}

QString SeparadorDecimal()
{
    // The decimal sign is read from how the runtime formats 10/3. A comma in the result means ",",
    // and anything else gives ".".
    return rt::formatNumber(10.0 / 3.0).contains(QLatin1Char(',')) ? QStringLiteral(",")
                                                                   : QStringLiteral(".");
}

QDateTime FechaServidor()
{
    std::optional<QDateTime> fecha;
    RecordsetPtr rs;
    rt::ignoreErrors([&] {
        rs = ado::Recordset::create();
        QString sql = QStringLiteral("select  getDate() as fecha");
        gDB().AbrirRecordset(sql, rs);
        if (rs->State() != ado::adStateClosed && !rs->Eof()) {
            QDateTime d = rs->value(QStringLiteral("fecha")).toDate().toDateTime();
            // Only hours, minutes and seconds are kept, so any milliseconds from the server are
            // dropped.
            d.setTime(QTime(d.time().hour(), d.time().minute(), d.time().second()));
            fecha = d;
        }
    });
    if (!fecha) {
        rt::ignoreErrors([&] {
            // When the server query gives no date, the configured FECHAOPERHASTA is used, but only
            // when gUtilizarFechaDia is set and the value parses as a date. Failing both, the
            // local clock is used.
            if (gUtilizarFechaDia) {
                const QString hasta = Cfg(QStringLiteral("FECHAOPERHASTA"));
                if (rt::IsDate(rt::Variant(hasta)))
                    fecha = rt::CDate(rt::Variant(hasta)).toDateTime();
            }
        });
    }
    // The recordset is closed whichever source gave the date, and a failure while closing is
    // ignored.
    if (rs)
        rt::ignoreErrors([&] { gDB().CierraRecordset(rs); });
    return fecha ? *fecha : rt::now();
}

bool ContieneApostrofe(const QString &Texto)
{
    return Texto.contains(QLatin1Char('\''));
}

} // namespace ModGlobal
