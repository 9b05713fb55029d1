/*
 * Reads key values from INI-style text files and keeps each parsed file in a process-wide cache
 * guarded by one mutex. secciones resolves the path and takes the file's stat identity. It
 * reparses only when that identity differs from the cached one or when the cached entry was read
 * too soon after a change. analizar turns the bytes into a map from folded section names to maps
 * of folded key names. LeerIni and LeerSeccion fold names the same way before looking them up, and
 * vaciarCache drops every entry so the next read goes to disk.
 */
#include "outside/koruval2/ini.h"

#include "platform/runtime/environment.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/textfile.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <ctime>
#include <optional>
#include <sys/stat.h>

namespace KoruVal2 {

namespace {

using Claves = QHash<QString, QString>; // key (folded) -> value
using Secciones = QHash<QString, Claves>; // section (folded) -> keys

// What identifies one version of a file.
struct Version
{
    dev_t dispositivo = 0;
    ino_t nodo = 0;
    off_t tamano = -1;
    timespec modificado {};
    timespec cambiado {};

    // Two versions match only when device, inode, size and both the modification and status-change
    // times are equal to the nanosecond; a file replaced by rename gets a new inode and so misses,
    // even with the same size and times.
    bool operator==(const Version &o) const
    {
        auto igual = [](const timespec &a, const timespec &b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return dispositivo == o.dispositivo && nodo == o.nodo && tamano == o.tamano
            && igual(modificado, o.modificado) && igual(cambiado, o.cambiado);
    }
};

struct Entrada
{
    Version version;
    // A file changed shortly before it was read may change again within the same timestamp
    // tick; such an entry is not trusted and the file is read again.
    bool asentado = false;
    Secciones secciones;
};

std::optional<Version> versionDe(const QString &ruta)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    Version v;
    v.dispositivo = st.st_dev;
    v.nodo = st.st_ino;
    v.tamano = st.st_size;
    v.modificado = st.st_mtim;
    v.cambiado = st.st_ctim;
    return v;
}

bool asentado(const Version &v)
{
    timespec ahora {};
    ::clock_gettime(CLOCK_REALTIME, &ahora);
    // An entry is settled when the later of the modification and status-change times is at least 2
    // seconds old; e.g. a file changed at second 10 and read at second 11 is parsed again on every
    // read until second 12.
    const time_t ultimo = std::max(v.modificado.tv_sec, v.cambiado.tv_sec);
    return ahora.tv_sec - ultimo >= 2;
}

struct Cache
{
    QMutex mutex;
    QHash<QString, Entrada> archivos;
};

Cache &cache()
{
    static Cache c;
    return c;
}

// Windows-1252 bytes to text (0x80-0x9F differ from Latin-1; the five unassigned codes map to
// the C1 controls of the same value).
QString plegar(const QString &nombre)
{
    return nombre.trimmed().toCaseFolded();
}

Secciones analizar(const QByteArray &bytes)
{
    // A UTF-8 byte-order mark switches decoding to UTF-8 and is dropped; otherwise the bytes are
    // decoded as Windows-1252.
    const QString texto = bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3))
                                                           : rt::fromCp1252(bytes);
    Secciones secciones;
    Claves *actual = nullptr;
    // Splitting on LF and then chopping one CR handles both line ends; a lone CR does not break a
    // line.
    for (QStringView linea : QStringView(texto).split(u'\n')) {
        if (linea.endsWith(u'\r'))
            linea.chop(1);
        linea = linea.trimmed();
        if (linea.isEmpty() || linea.startsWith(u';'))
            continue;
        if (linea.startsWith(u'[')) {
            // A header without "]" takes the rest of the line as its name, and text after "]" is
            // ignored. A repeated header returns the same map, so its keys join the earlier ones.
            const qsizetype cierre = linea.indexOf(u']');
            const QString nombre
                = plegar((cierre < 0 ? linea.mid(1) : linea.mid(1, cierre - 1)).toString());
            actual = &secciones[nombre];
            continue;
        }
        const qsizetype igual = linea.indexOf(u'=');
        // Lines without "=" and key lines that come before any section header are skipped.
        if (!actual || igual < 0)
            continue;
        const QString clave = plegar(linea.left(igual).toString());
        // An empty key name is dropped, and a later duplicate of a key in the same section is
        // ignored, so the first one stays.
        if (clave.isEmpty() || actual->contains(clave))
            continue;
        QStringView valor = linea.mid(igual + 1).trimmed();
        // Quotes are removed only when the value both starts and ends with one, and only one pair;
        // a lone `"` is kept.
        if (valor.size() >= 2 && valor.startsWith(u'"') && valor.endsWith(u'"'))
            valor = valor.mid(1, valor.size() - 2);
        actual->insert(clave, valor.toString());
    }
    return secciones;
}

QString rutaCompleta(const QString &archivo)
{
    // Any slash makes the name a path used as given, relative paths included; a bare name is
    // looked for in the program folder.
    if (archivo.contains(QLatin1Char('/')))
        return archivo;
    return rt::appPath() + QLatin1Char('/') + archivo;
}

} // namespace

namespace {

// The parsed sections of a file (from the cache while the file is unchanged); none when the
// file cannot be read.
std::optional<Secciones> secciones(const QString &archivo)
{
    const QString ruta = rutaCompleta(archivo.trimmed());
    // A blank name, a missing path or a path that is not a regular file yields no sections without
    // taking the lock.
    const auto version = archivo.trimmed().isEmpty() ? std::nullopt : versionDe(ruta);
    if (!version)
        return std::nullopt;

    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    auto it = c.archivos.find(ruta);
    // When the read fails after the stat, any older entry stays in the cache, but no sections are
    // returned.
    if (it == c.archivos.end() || !it->asentado || !(it->version == *version)) {
        const auto bytes = rt::readRegularFile(ruta);
        if (!bytes)
            return std::nullopt;
        Entrada e;
        e.version = *version;
        // Whether an entry is settled is judged from the stat taken before the read; an entry that
        // is not settled is replaced by the next call even when the version is unchanged.
        e.asentado = asentado(*version);
        e.secciones = analizar(*bytes);
        it = c.archivos.insert(ruta, std::move(e));
    }
    // The caller gets its own copy of the sections, so it can use them after the lock is released.
    return it->secciones;
}

} // namespace

QString Ini::LeerIni(const QString &archivo, const QString &seccion, const QString &clave,
    const QString &predeterminado) const
{
    const auto todas = secciones(archivo);
    if (!todas)
        return predeterminado;
    // Section and key are folded as they were when parsed, so " Datos " and "DATOS" find the same
    // section.
    const auto sec = todas->constFind(plegar(seccion));
    if (sec == todas->constEnd())
        return predeterminado;
    const auto val = sec->constFind(plegar(clave));
    return val == sec->constEnd() ? predeterminado : *val;
}

QMap<QString, QString> Ini::LeerSeccion(const QString &archivo, const QString &seccion) const
{
    QMap<QString, QString> claves;
    if (const auto todas = secciones(archivo)) {
        // A missing section gives an empty hash and so an empty map; keys come out in their folded
        // form, sorted by the QMap.
        const Claves sec = todas->value(plegar(seccion));
        for (auto it = sec.constBegin(); it != sec.constEnd(); ++it)
            claves.insert(it.key(), it.value());
    }
    return claves;
}

void Ini::vaciarCache()
{
    QMutexLocker lock(&cache().mutex);
    cache().archivos.clear();
}

} // namespace KoruVal2
