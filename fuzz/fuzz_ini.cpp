// The settings-file reader: the bytes as a settings file, read by section and key.
#include "fuzz/fuzz_input.h"
#include "outside/koruval2/ini.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The folder is static, so it is made once and kept for every run. Each input overwrites the
    // same file, and the truncation drops the bytes of any longer input before it.
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/fuzz.ini");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    f.write(reinterpret_cast<const char *>(data), qint64(size));
    f.close();
    KoruVal2::Ini ini;
    // The empty section name is read as well as the two named sections, with the same file and key
    // each time.
    for (const char *section : { "Servidores", "Instalacion", "" }) {
        (void)ini.LeerSeccion(path, QLatin1String(section));
        (void)ini.LeerIni(path, QLatin1String(section), QStringLiteral("Styles"));
    }
    return 0;
}
