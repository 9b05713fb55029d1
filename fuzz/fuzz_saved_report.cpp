// Saved reports (type 7): any file opens and exports (to PDF, HTML, RTF or a spreadsheet, by its
// checksum), or is refused with ErrorVB. Bytes
// without the saved report's mark are an inflated body, packed as the engine writes one (the
// mark, the body's length and a zlib stream with its checksum), so that mutations reach the
// reader past the checksum. Half the inputs, by their checksum, keep their rows in the file past
// a few hundred bytes, and the files of rows and pictures grow a page at a time, so that their
// reserves grow and move.
#include "outside/motorrep/documento.h"
#include "outside/motorrep/exportar.h"
#include "outside/motorrep/reporte.h"
#include "platform/runtime/errorvb.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

const QByteArray kMarca = QByteArrayLiteral("MOTORREP-GUARDADO\n");
// Bytes of rows kept in memory before they move to a file, as the engine has it.
constexpr qsizetype kUmbralArchivo = qsizetype(1) << 20;

// The stores for `bytes`: small ones for half the inputs, the engine's own for the others.
void elegirAlmacenes(QByteArrayView bytes)
{
    const quint16 h = qChecksum(bytes);
    const bool chicos = h & 1;
    MotorRep::Filas::setUmbralArchivo(chicos ? qsizetype(h >> 1) % 1024 : kUmbralArchivo);
    MotorRep::AlmacenFilas::setTramoMinimo(chicos);
}

// The folder of the report and its PDF, made once and removed at exit.
const QTemporaryDir &carpeta()
{
    static const QTemporaryDir d;
    return d;
}

} // namespace

// fontconfig drops memory of the settings it reads when the first font is looked up.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Fonts need a GUI application; it gets no argument of the fuzzer's.
    static int n = 1;
    static char *args[] = { (*argv)[0], nullptr };
    static QGuiApplication *app = new QGuiApplication(n, args);
    (void)app;
    if (!carpeta().isValid())
        qFatal("no temporary folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString ruta = carpeta().filePath(QStringLiteral("r.rpt"));
    static const QString salida = carpeta().filePath(QStringLiteral("r.salida"));
    static const int tipos[]
        = { MotorRep::TipoPdf, MotorRep::TipoHtml, MotorRep::TipoRtf, MotorRep::TipoXlsx };
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    elegirAlmacenes(bytes);
    const int tipo = tipos[(qChecksum(bytes) >> 8) % 4];
    // qCompress writes the body's length (4 bytes, big-endian) and the zlib stream.
    if (!bytes.startsWith(kMarca))
        bytes = kMarca + qCompress(bytes, 1);
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(ruta));
    f.close();
    try {
        const MotorRep::Documento doc = MotorRep::abrirDocumento(ruta);
        MotorRep::exportarDocumento(doc, tipo, salida);
    } catch (const ErrorVB &) {
    }
    return 0;
}
