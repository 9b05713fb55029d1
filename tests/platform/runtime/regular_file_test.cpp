#include "platform/runtime/errorvb.h"
#include "platform/runtime/regular_file.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>

using testsupport::FifoWatchdog;
using testsupport::makeFifo;
using testsupport::S;
using testsupport::writeFile;

namespace {

struct Caso
{
    QString ruta;
    std::optional<QByteArray> bytes; // what a reader gets; nothing when it is refused
    int error; // RegularFile::error() when refused
};

// A regular file, a symbolic link to it, an empty file, and what is not a regular file: two
// devices, a FIFO (whose open would wait for a writer), a link to it, a folder, a missing file.
QList<Caso> casos(const QTemporaryDir &dir)
{
    const QString archivo = writeFile(dir.filePath(S("a.txt")), "contenido\n");
    const QString enlace = dir.filePath(S("enlace.txt"));
    QFile::link(archivo, enlace);
    const QString tubo = makeFifo(dir.filePath(S("tubo")));
    const QString enlaceTubo = dir.filePath(S("enlace_tubo"));
    QFile::link(tubo, enlaceTubo);
    QDir(dir.path()).mkdir(S("carpeta"));
    return {
        { archivo, QByteArray("contenido\n"), 0 },
        { enlace, QByteArray("contenido\n"), 0 },
        { writeFile(dir.filePath(S("vacio")), {}), QByteArray(), 0 },
        { S("/dev/zero"), std::nullopt, 0 },
        { S("/dev/urandom"), std::nullopt, 0 },
        { tubo, std::nullopt, 0 },
        { enlaceTubo, std::nullopt, 0 },
        { dir.filePath(S("carpeta")), std::nullopt, 0 },
        { dir.filePath(S("no_existe")), std::nullopt, ENOENT },
        { QString(), std::nullopt, ENOENT },
    };
}

} // namespace

TEST(RegularFile, OpensAndReadsRegularFilesOnlyAndNeverWaits)
{
    QTemporaryDir dir;
    const QString tubo = dir.filePath(S("tubo"));
    for (const Caso &c : casos(dir)) {
        SCOPED_TRACE(c.ruta.toStdString());
        {
            const testsupport::FifoWatchdog guardia(tubo);
            const rt::RegularFile archivo(c.ruta);
            EXPECT_EQ(archivo.isOpen(), c.bytes.has_value());
            if (!archivo.isOpen()) {
                EXPECT_EQ(archivo.error(), c.error);
                EXPECT_FALSE(archivo.errorString().isEmpty());
            }
            // Refused kinds read as a path that cannot be used as a file.
            if (!archivo.isOpen() && c.error == 0) {
                EXPECT_EQ(
                    archivo.errorString(), ErrorVB::standardDescription(rt::err::PathFileAccess));
            }

            QString error;
            EXPECT_EQ(rt::readRegularFile(c.ruta, -1, &error), c.bytes);
            EXPECT_EQ(error.isEmpty(), c.bytes.has_value());

            QFile f;
            EXPECT_EQ(rt::openRegularFile(f, c.ruta), c.bytes.has_value());
            EXPECT_EQ(f.isOpen(), c.bytes.has_value());
            if (f.isOpen()) {
                EXPECT_FALSE(f.isSequential());
                EXPECT_EQ(f.size(), c.bytes->size());
                EXPECT_EQ(f.readAll(), *c.bytes);
                EXPECT_TRUE(f.seek(0));
                EXPECT_EQ(f.readAll(), *c.bytes);
            }
        }
    }
}

TEST(RegularFile, ReadsUpToItsBoundAndTheDescriptorIsTheCallers)
{
    QTemporaryDir dir;
    const QString ruta = writeFile(dir.filePath(S("diez")), "0123456789");
    EXPECT_EQ(rt::readRegularFile(ruta, 10), QByteArray("0123456789"));
    QString error;
    EXPECT_EQ(rt::readRegularFile(ruta, 9, &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(rt::readRegularFile(ruta, 0), std::nullopt);

    // A moved-from or released file closes nothing; the receiver's descriptor blocks as usual.
    rt::RegularFile archivo(ruta);
    ASSERT_TRUE(archivo.isOpen());
    rt::RegularFile otro(std::move(archivo));
    EXPECT_FALSE(archivo.isOpen());
    const int fd = otro.release();
    EXPECT_FALSE(otro.isOpen());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    char c = 0;
    EXPECT_EQ(::read(fd, &c, 1), 1);
    EXPECT_EQ(c, '0');
    EXPECT_EQ(::close(fd), 0);
}
