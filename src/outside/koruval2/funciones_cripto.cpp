// Protection of stored credentials: libsodium's secretbox (XSalsa20-Poly1305) with a key per
// installation kept in the program folder.
#include "outside/koruval2/funciones.h"

#include "platform/runtime/environment.h"
#include "platform/runtime/errorvb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KoruVal2 {

namespace {

// Desencriptar gives "" for any text without this prefix, so plain values never reach the decoder.
constexpr QLatin1StringView kPrefijo("KV1:");
constexpr QLatin1StringView kArchivoClave("Instalacion.key");
// The URL-safe alphabet without "=" keeps the output free of "+", "/" and "=".
constexpr auto kCodificacion = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// The key in memory, wiped when it goes out of scope.
struct Clave
{
    // Value-initialised to zero; sodium_memzero is used because it is not removed by the optimiser
    // as a plain memset of a dying object may be.
    std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes {};
    ~Clave() { sodium_memzero(bytes.data(), bytes.size()); }
};

void iniciarSodium()
{
    // sodium_init runs once per process as a function-local static; a failure is remembered and
    // every later call raises.
    static const bool listo = sodium_init() >= 0;
    if (!listo)
        throw ErrorVB(rt::err::PathFileAccess,
            QStringLiteral("No se pudo iniciar la biblioteca criptográfica"));
}

QString rutaClave()
{
    return rt::appPath() + QLatin1Char('/') + kArchivoClave;
}

[[noreturn]] void errorClave(const QString &ruta, const QString &detalle)
{
    throw ErrorVB(rt::err::PathFileAccess,
        QStringLiteral("Archivo de clave de la instalación %1: %2").arg(ruta, detalle));
}

QString textoErrno()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Reads the key file. Another process may be writing it right now, so a short file is read
// again for a moment before it counts as damaged. Returns false when the file does not exist.
bool leerArchivoClave(const QString &ruta, Clave &clave)
{
    const QByteArray nombre = QFile::encodeName(ruta);
    // Up to 50 tries 10 ms apart, about half a second, for a file another process is still
    // writing.
    for (int intento = 0; intento < 50; ++intento) {
        const int fd = ::open(nombre.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // Only a missing file returns false; any other open error raises.
            if (errno == ENOENT)
                return false;
            errorClave(ruta, textoErrno());
        }
        // One byte more than a key, so an over-long file is noticed instead of its first bytes
        // being taken as the key.
        unsigned char buf[crypto_secretbox_KEYBYTES + 1];
        size_t total = 0;
        ssize_t n = 0;
        // Reads until end of file (0) or a full buffer; EINTR is retried.
        while (total < sizeof buf && (n = ::read(fd, buf + total, sizeof buf - total)) != 0) {
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // The errno text is taken before close, which may change errno.
                const QString e = textoErrno();
                ::close(fd);
                sodium_memzero(buf, sizeof buf);
                errorClave(ruta, e);
            }
            total += size_t(n);
        }
        ::close(fd);
        // Only a file of exactly the key length is accepted.
        if (total == crypto_secretbox_KEYBYTES) {
            std::memcpy(clave.bytes.data(), buf, total);
            sodium_memzero(buf, sizeof buf);
            return true;
        }
        sodium_memzero(buf, sizeof buf);
        // Too long is damaged at once; too short is retried, since a writer may be halfway
        // through.
        if (total > crypto_secretbox_KEYBYTES)
            break;
        QThread::msleep(10);
    }
    errorClave(ruta, QStringLiteral("el contenido no es una clave válida"));
}

// Creates the key file atomically (O_EXCL) with mode 0600. Returns false when another process
// created it first.
bool crearArchivoClave(const QString &ruta, Clave &clave)
{
    const QByteArray nombre = QFile::encodeName(ruta);
    // O_EXCL makes create-or-fail atomic, so two processes can never both write a key; fchmod then
    // sets 0600 exactly, whatever the umask removed.
    const int fd = ::open(nombre.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        errorClave(ruta, textoErrno());
    }
    // The key is drawn only after this process won the creation.
    randombytes_buf(clave.bytes.data(), clave.bytes.size());
    bool ok = ::fchmod(fd, 0600) == 0;
    size_t total = 0;
    // Partial writes continue where they stopped, EINTR is retried, and a 0 result counts as
    // failure so the loop cannot spin.
    while (ok && total < clave.bytes.size()) {
        const ssize_t n = ::write(fd, clave.bytes.data() + total, clave.bytes.size() - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            total += size_t(n);
    }
    // fsync puts the key on disk before any value is protected with it.
    ok = ok && ::fsync(fd) == 0;
    const QString e = ok ? QString() : textoErrno();
    // close runs even after an earlier failure, and its own failure also counts.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(nombre.constData());
        errorClave(ruta, e.isEmpty() ? textoErrno() : e);
    }
    return true;
}

// The key of the file `ruta`; created on first use when `crear` is set. Returns false when
// there is no key file and none was to be created.
bool obtenerClave(Clave &clave, bool crear, const QString &ruta)
{
    iniciarSodium();
    if (leerArchivoClave(ruta, clave))
        return true;
    if (!crear)
        return false;
    if (crearArchivoClave(ruta, clave))
        return true;
    // Another process created the file first, so its key is read; the retries in leerArchivoClave
    // cover a write still in progress.
    if (leerArchivoClave(ruta, clave))
        return true;
    // Reached when the file was there at creation but is gone or unreadable now.
    errorClave(ruta, QStringLiteral("no se pudo leer"));
}

std::function<void(const QString &)> &avisoClave()
{
    // One notice function shared by every Funciones object, as a function-local static.
    static std::function<void(const QString &)> aviso;
    return aviso;
}

// Reports once per run and cause why protected values read as "".
void avisarClaveInutil(const QString &causa)
{
    // A cause is remembered only when a notice function is set, so causes met before setAvisoClave
    // are still reported once one is set.
    static QSet<QString> avisadas;
    if (!avisoClave() || avisadas.contains(causa))
        return;
    avisadas.insert(causa);
    avisoClave()(QStringLiteral("Los valores protegidos se leen vacíos: ") + causa);
}

QString encriptar(const QString &texto, const QString &archivoClave)
{
    if (texto.isEmpty())
        return {};
    Clave clave;
    obtenerClave(clave, true, archivoClave);
    const QByteArray mensaje = texto.toUtf8();
    // Layout: random nonce, then the MAC and ciphertext that crypto_secretbox_easy writes after
    // it.
    QByteArray caja(
        qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + mensaje.size(),
        Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(caja.data());
    // The nonce travels in front of the box, so Desencriptar reads it back from the same bytes.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
        reinterpret_cast<const unsigned char *>(mensaje.constData()), size_t(mensaje.size()), nonce,
        clave.bytes.data());
    // Base64 text is ASCII, so fromLatin1 loses nothing.
    return kPrefijo + QString::fromLatin1(caja.toBase64(kCodificacion));
}

} // namespace

void Funciones::setAvisoClave(std::function<void(const QString &)> aviso)
{
    avisoClave() = std::move(aviso);
}

QString Funciones::Encriptar(const QString &texto) const
{
    return encriptar(texto, rutaClave());
}

QString Funciones::Desencriptar(const QString &texto) const
{
    return Desencriptar(texto, rutaClave());
}

QString Funciones::Encriptar(const QString &texto, const QString &archivoClave) const
{
    const QString carpeta = QFileInfo(archivoClave).absolutePath();
    // The folder is made only for a non-empty text, since encriptar returns "" for one before
    // touching any key.
    if (!texto.isEmpty() && !QFileInfo::exists(carpeta)) {
        if (!QDir().mkpath(carpeta))
            errorClave(archivoClave, QStringLiteral("no se pudo crear la carpeta"));
        // Owner-only permissions are set on the last folder level only, and only when it was just
        // created.
        QFile::setPermissions(carpeta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return encriptar(texto, archivoClave);
}

QString Funciones::Desencriptar(const QString &texto, const QString &archivoClave) const
{
    const QString t = texto.trimmed();
    if (!t.startsWith(kPrefijo))
        return {};
    const QString cuerpo = t.mid(kPrefijo.size());
    // Non-ASCII characters are rejected before toLatin1, which could map them onto valid base64
    // characters.
    for (QChar c : cuerpo)
        if (c.unicode() > 127)
            return {};
    const auto decodificado = QByteArray::fromBase64Encoding(
        cuerpo.toLatin1(), kCodificacion | QByteArray::AbortOnBase64DecodingErrors);
    if (!decodificado)
        return {};
    const QByteArray &caja = *decodificado;
    constexpr qsizetype minimo = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Anything shorter than nonce plus MAC is rejected before the key is read, so malformed text
    // never produces a key notice.
    if (caja.size() < minimo)
        return {};
    Clave clave;
    try {
        // `crear` is false: reading a value never creates a key file.
        if (!obtenerClave(clave, false, archivoClave)) {
            avisarClaveInutil(archivoClave + QStringLiteral(" no existe"));
            return {};
        }
    } catch (const ErrorVB &e) {
        // A key file that cannot be read becomes a notice with the error's description, which
        // names the file and the cause but no key or value.
        avisarClaveInutil(e.description);
        return {};
    }
    const auto *nonce = reinterpret_cast<const unsigned char *>(caja.constData());
    QByteArray mensaje(caja.size() - minimo, Qt::Uninitialized);
    // The MAC check fails both for another key and for altered bytes; either way the notice
    // reports the key as not matching.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(mensaje.data()),
            nonce + crypto_secretbox_NONCEBYTES, size_t(caja.size()) - crypto_secretbox_NONCEBYTES,
            nonce, clave.bytes.data())
        != 0) {
        avisarClaveInutil(archivoClave + QStringLiteral(" no es la clave con que se protegieron"));
        return {};
    }
    return QString::fromUtf8(mensaje);
}

} // namespace KoruVal2
