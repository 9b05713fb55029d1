/*
 * Reads the kitchen printer configuration file as fixed-length records and finds the record of
 * this machine and user. One table of member pointers and widths drives both decoding and
 * encoding, so the record layout is kept in one place. The lookup decodes each record into the
 * shared buffer gComandera before testing it. The buffer then holds the matching record, or the
 * last record read when none matches.
 */
#include "voucher_print/comanderas.h"

#include "outside/koruval2/koruval2.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/textfile.h"

#include <array>

namespace {

// One field of the layout: the member it fills and its width in bytes.
struct Campo
{
    QString RegistroComandera::*miembro;
    int ancho;
};

// The fields in file order; their widths add up to the record length.
const std::array<Campo, 17> &campos()
{
    // The widths sum to 910 (254 + 150 + 5 + ... + 2), which must stay equal to
    // RegistroComandera::Largo.
    static const std::array<Campo, 17> lista { {
        { &RegistroComandera::Terminal, 254 },
        { &RegistroComandera::Nombre, 150 },
        { &RegistroComandera::Puerto, 5 },
        { &RegistroComandera::Reservado1, 2 },
        { &RegistroComandera::ImprimeEncabezado1, 1 },
        { &RegistroComandera::Encabezado1, 150 },
        { &RegistroComandera::ImprimeEncabezado2, 1 },
        { &RegistroComandera::Encabezado2, 150 },
        { &RegistroComandera::ImprimeComprobante, 1 },
        { &RegistroComandera::ImprimeCliente, 1 },
        { &RegistroComandera::ImprimePie, 1 },
        { &RegistroComandera::Pie, 150 },
        { &RegistroComandera::Reservado2, 1 },
        { &RegistroComandera::Reservado3, 20 },
        { &RegistroComandera::Reservado4, 20 },
        { &RegistroComandera::DetalleConPrecio, 1 },
        { &RegistroComandera::Reservado5, 2 },
    } };
    return lista;
}

} // namespace

RegistroComandera RegistroComandera::desdeBytes(const QByteArray &bytes)
{
    // Longer input is cut at Largo and shorter input is NUL-padded, so every slice taken below is
    // full width.
    QByteArray relleno = bytes.left(Largo);
    relleno.append(QByteArray(Largo - relleno.size(), '\0'));
    RegistroComandera r;
    int desde = 0;
    for (const Campo &c : campos()) {
        r.*c.miembro = rt::fromCp1252(relleno.mid(desde, c.ancho));
        desde += c.ancho;
    }
    return r;
}

QByteArray RegistroComandera::aBytes() const
{
    QByteArray bytes;
    bytes.reserve(Largo);
    for (const Campo &c : campos()) {
        // Windows-1252 writes one byte per character, so cutting the bytes at the width also cuts
        // the text at that many characters.
        QByteArray campo = rt::toCp1252(this->*c.miembro).left(c.ancho);
        campo.append(QByteArray(c.ancho - campo.size(), '\0'));
        bytes.append(campo);
    }
    return bytes;
}

bool esSi(const QString &bandera)
{
    // An empty field reads as no.
    return bandera.size() >= 1
        && (bandera.at(0) == QLatin1Char('S') || bandera.at(0) == QLatin1Char('s'));
}

RegistroComandera &gComandera()
{
    static RegistroComandera registro;
    return registro;
}

namespace ModGlobal {

QString ArchivoComanderas()
{
    return gFunciones().AgregarBarra(rt::appPath()) + QStringLiteral("Comanderas.cfg");
}

void ExisteComanderaConfigurada(bool &Existe, const QString &Impresora)
{
    try {
        const rt::RecordFile archivo(
            ArchivoComanderas(), RegistroComandera::Largo, rt::RecordFile::Access::ReadOnly);
        const qint64 cantidad = archivo.recordCount();
        const QString terminal
            = (gEntorno().NombreMaquina() + QLatin1Char('|') + gEntorno().NombreUsuario())
                  .trimmed();
        // Record numbers start at 1.
        for (qint64 n = 1; n <= cantidad; ++n) {
            gComandera() = RegistroComandera::desdeBytes(archivo.read(n));
            const RegistroComandera &r = gComandera();
            // The terminal field is compared only after LimpiarCampoFijo, against "machine|user"
            // without regard to case.
            if (gFunciones().LimpiarCampoFijo(r.Terminal).compare(terminal, Qt::CaseInsensitive)
                != 0)
                continue;
            const QString nombre = gFunciones().LimpiarCampoFijo(r.Nombre);
            // A record of this workstation without a printer name never counts, even when
            // Impresora is empty.
            if (nombre.isEmpty())
                continue;
            if (Impresora.isEmpty() || Impresora.compare(nombre, Qt::CaseInsensitive) == 0) {
                Existe = true;
                // Any ErrorVB raised while opening or reading ends the lookup, and Existe stays as
                // the caller left it.
                return;
            }
        }
    } catch (const ErrorVB &) {
        // a missing or unreadable file holds no record
    }
}

} // namespace ModGlobal
