// The rows of a report as text cells: a row's cells are found in one pass over it, in any order
// and however much of each is asked for, kept in memory or in their file; a row that cannot be
// kept leaves the rows as they were.
#include "outside/motorrep/almacen_filas.h"
#include "outside/motorrep/documento.h"
#include "platform/runtime/errorvb.h"
#include "tests/support/test_support.h"

#include <QScopeGuard>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace MotorRep;
using testsupport::S;

namespace {

// Rows of cells of many lengths: empty, short, and one longer than the blocks a long cell is
// gone through in.
QList<QStringList> filasDePrueba()
{
    QList<QStringList> r;
    for (int i = 0; i < 6; ++i) {
        QStringList f;
        for (int k = 0; k < 7; ++k)
            f << (k == i ? QString((3 << 20) + i, QChar(u'a' + k)) : S("c%1.%2").arg(i).arg(k))
                     .left(k == 3 ? 0 : -1);
        r << f;
    }
    return r;
}

} // namespace

TEST(Filas, CellsAreFoundInAnyOrder)
{
    const QList<QStringList> filas = filasDePrueba();
    const auto restaurar = qScopeGuard([] { Filas::setUmbralArchivo(qsizetype(1) << 20); });
    for (const bool enArchivo : { false, true }) {
        SCOPED_TRACE(enArchivo ? "in a file" : "in memory");
        Filas::setUmbralArchivo(enArchivo ? 1 << 20 : 1 << 30);
        Filas f;
        for (const QStringList &fila : filas)
            f.agregar(fila);
        ASSERT_EQ(f.enArchivo(), enArchivo);
        // Cells of two rows in turn, as a layout asks them, each first cut then whole, in
        // ascending and descending order, and past the row's last cell.
        const QList<int> columnas { 0, 6, 2, 5, 1, 4, 3, 9 };
        for (int i = 1; i < filas.size(); ++i)
            for (const int k : columnas)
                for (const int fila : { i, i - 1 })
                    for (const qsizetype maximo : { qsizetype(5), qsizetype(1) << 40 }) {
                        const QByteArray esperada = filas[fila].value(k).toUtf8().left(
                            qsizetype(std::min<qint64>(maximo, 1 << 30)));
                        ASSERT_EQ(f.celda(fila, k, maximo), esperada)
                            << fila << ' ' << k << ' ' << maximo;
                    }
        EXPECT_TRUE(f.celda(0, -1).isEmpty());
    }
}

// A cell's own U+001F, the character between a row's cells, is kept as U+FFFD: the row keeps its
// cells, in memory and in its file, a long cell's too, and the other cells are kept as given.
TEST(Filas, ATextHoldingTheSeparatorKeepsItsRowsCells)
{
    const QString largo((3 << 20) + 1, u'x');
    const struct
    {
        QString celda, guardada;
    } casos[] = {
        { S("antes\u001Fdespues"), S("antes\uFFFDdespues") },
        { S("\u001F"), S("\uFFFD") },
        { S("\u001F\u001Fa\u001F"), S("\uFFFD\uFFFDa\uFFFD") },
        { S("\u00f1\u001F\U0001F600"), S("\u00f1\uFFFD\U0001F600") },
        { S("sin separador"), S("sin separador") },
        { QString(), QString() },
        { largo + u'\u001F' + largo, largo + u'\uFFFD' + largo },
    };
    const auto restaurar = qScopeGuard([] { Filas::setUmbralArchivo(qsizetype(1) << 20); });
    for (const bool enArchivo : { false, true }) {
        SCOPED_TRACE(enArchivo ? "in a file" : "in memory");
        Filas::setUmbralArchivo(enArchivo ? 1 << 20 : 1 << 30);
        Filas f;
        for (const auto &c : casos)
            f.agregar({ S("a\u00e9"), c.celda, S("12.5"), QString() });
        ASSERT_EQ(f.enArchivo(), enArchivo);
        for (int i = 0; i < f.size(); ++i) {
            const QString &guardada = casos[i].guardada;
            EXPECT_EQ(f.celda(i, 1), guardada.toUtf8()) << i;
            EXPECT_EQ(f.celda(i, 2), "12.5") << i;
            EXPECT_EQ(f.fila(i), (QStringList { S("a\u00e9"), guardada, S("12.5"), QString() }))
                << i;
        }
    }
}

// The file of the rows may grow to 256 KB here; a row that would pass it fails, and the rows are
// the ones kept before, the last one whole.
TEST(Filas, ARowThatCannotBeKeptLeavesTheRowsAsTheyWere)
{
    const auto restaurar = qScopeGuard([] {
        Filas::setUmbralArchivo(qsizetype(1) << 20);
        AlmacenFilas::setTramoMinimo(false);
    });
    Filas::setUmbralArchivo(4096);
    AlmacenFilas::setTramoMinimo(true);
    Filas f;
    const QString fila = QString(1000, u'r');
    int kept = 0;
    {
        rlimit antes {};
        getrlimit(RLIMIT_FSIZE, &antes);
        const rlimit limite { 256 << 10, antes.rlim_max };
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
        const auto senal = std::signal(SIGXFSZ, SIG_IGN);
        const auto volver = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &antes);
            std::signal(SIGXFSZ, senal);
        });
        try {
            for (; kept < 1000; ++kept)
                f.agregar({ fila + QString::number(kept) });
        } catch (const ErrorVB &) {
        }
    }
    ASSERT_GT(kept, 100);
    ASSERT_LT(kept, 1000);
    ASSERT_EQ(f.size(), kept);
    EXPECT_EQ(f.fila(kept - 1), QStringList { fila + QString::number(kept - 1) });
    f.agregar({ S("luego") });
    EXPECT_EQ(f.fila(kept), QStringList { S("luego") });
}
