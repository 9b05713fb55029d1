// The list dialog's row model without widgets: rows stored flat, cells changed after the load,
// marks, the case-insensitive stable sort and the prefix search.
#include "lookup/modelo_lista.h"
#include "lookup/valores_columna.h"

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Collects one column through celda, which counts from 1.
QStringList columna(const ModeloLista &m, int c)
{
    QStringList r;
    for (int f = 0; f < m.cantidadFilas(); ++f)
        r << m.celda(f, c);
    return r;
}

// Seven rows of code and description. Row 3 is marked, and row 2 is bold and red, so the sort test
// can follow both.
ModeloLista &cargado(ModeloLista &m)
{
    m.setEncabezados({ QStringLiteral("Codigo"), QStringLiteral("Descripcion") });
    TablaFilas t;
    const char *const filas[][2] = { { "1", "tornillo b" }, { "2", "Ñandú" }, { "3", "TORNILLO A" },
        { "4", "" }, { "5", "tornillo a" }, { "6", "Ábaco" }, { "7", "tornillo" } };
    for (const auto &f : filas) {
        t.agregarCelda(QString::fromUtf8(f[0]));
        t.agregarCelda(QString::fromUtf8(f[1]));
        t.terminarFila(f[0][0] == '3', f[0][0] == '2',
            f[0][0] == '2' ? std::optional(QColor(Qt::red)) : std::nullopt);
    }
    m.setFilas(std::move(t));
    return m;
}

TEST(ModeloLista, SortsWithoutCaseStablyAndBack)
{
    ModeloLista m;
    cargado(m);
    m.ordenar(2, Qt::AscendingOrder);
    // Equal keys keep their order (3 before 5); non-ASCII letters sort after ASCII ones.
    EXPECT_EQ(columna(m, 1), (QStringList { "4", "7", "3", "5", "1", "6", "2" }));
    // Descending keeps equal keys in load order too: 3 still comes before 5.
    m.ordenar(2, Qt::DescendingOrder);
    EXPECT_EQ(columna(m, 1), (QStringList { "2", "6", "1", "3", "5", "7", "4" }));
    // Sorting by code brings back the load order.
    m.ordenar(1, Qt::AscendingOrder);
    EXPECT_EQ(columna(m, 1), (QStringList { "1", "2", "3", "4", "5", "6", "7" }));
    // Marks and colours follow their rows.
    m.ordenar(2, Qt::AscendingOrder);
    EXPECT_TRUE(m.marcada(2));
    EXPECT_EQ(m.data(m.index(6, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(m.data(m.index(6, 0), Qt::FontRole).value<QFont>().bold());
    // Rows that are not bold give no font at all.
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::FontRole).isValid());
}

TEST(ModeloLista, CellsChangedAndRowsAddedAfterTheLoad)
{
    ModeloLista m;
    cargado(m);
    m.setCelda(0, 2, QStringLiteral("zapato"));
    // Writing past the row's end grows it. The skipped cell 3 is empty, and other rows stay short
    // and read empty there.
    m.setCelda(0, 4, QStringLiteral("extra"));
    EXPECT_EQ(m.celda(0, 2), QStringLiteral("zapato"));
    EXPECT_EQ(m.celda(0, 3), QString());
    EXPECT_EQ(m.fila(0).celdas, (QStringList { "1", "zapato", "", "extra" }));
    EXPECT_EQ(m.celda(1, 4), QString());

    FilaLista nueva;
    nueva.celdas = QStringList { QStringLiteral("8"), QStringLiteral("Arandela") };
    nueva.marcada = true;
    // A new row goes at the end and agregarFila returns its index, 7.
    EXPECT_EQ(m.agregarFila(nueva), 7);
    EXPECT_EQ(m.fila(7).celdas, nueva.celdas);
    EXPECT_TRUE(m.fila(7).marcada);
    m.setMarcada(7, false);
    EXPECT_FALSE(m.marcada(7));
    // After the sort, "" is first and "Arandela" second, while "zapato" lands after the tornillo
    // rows at index 5.
    m.ordenar(2, Qt::AscendingOrder);
    EXPECT_EQ(m.celda(1, 2), QStringLiteral("Arandela"));
    EXPECT_EQ(m.celda(5, 2), QStringLiteral("zapato"));
}

TEST(ModeloLista, PrefixSearchTrimsAndIgnoresCase)
{
    ModeloLista m;
    m.setEncabezados({ QStringLiteral("Codigo"), QStringLiteral("Descripcion") });
    std::vector<FilaLista> filas(2);
    filas[0].celdas = QStringList { QStringLiteral("  10"), QStringLiteral("Tuerca") };
    filas[1].celdas = QStringList { QStringLiteral("  20"), QStringLiteral("  tornillo") };
    // Busqueda counts columns from 0 and returns a row number counted from 1. It trims the cells,
    // so "  tornillo" matches "TOR" as row 2; no match gives 0.
    m.setFilas(filas);
    EXPECT_EQ(m.Busqueda(1, QStringLiteral("TOR")), 2);
    EXPECT_EQ(m.Busqueda(0, QStringLiteral("20")), 2);
    EXPECT_EQ(m.Busqueda(1, QStringLiteral("zz")), 0);
    m.limpiarFilas();
    EXPECT_EQ(m.cantidadFilas(), 0);
    EXPECT_EQ(m.Busqueda(1, QStringLiteral("T")), 0);
}

// A search box's values: each non-empty text once, sorted as QString sorts, whatever the texts
// share at their start (the sort compares the first eight code units as numbers).
TEST(ValoresColumna, DistinctSortedAsQStringSorts)
{
    const QString largo = QStringLiteral("TORNILLO 1/4 X 2");
    // Includes duplicates, empty and blank texts, and texts that share long starts.
    const QStringList celdas { largo, QStringLiteral("tornillo"), QString(),
        QStringLiteral("TORNILLO"), QStringLiteral("TORNILLO 1/4 X 1"), largo,
        QStringLiteral("TORNILL"), QStringLiteral("Ñandú"), QStringLiteral("Z"),
        QStringLiteral("TORNILLO\u0000"), QString(), QStringLiteral("  10"), QStringLiteral("9  "),
        QStringLiteral("   ") };
    TablaFilas t;
    for (const QString &c : celdas) {
        t.agregarCelda(QStringLiteral("x"));
        t.agregarCelda(c);
        t.terminarFila();
    }
    // Replaces the third row's empty text, so "cambiada" is listed and one empty value fewer is
    // skipped.
    t.setCelda(2, 1, QStringLiteral("cambiada"));
    const consultas::ValoresColumna v = consultas::valoresColumna(t, 1);
    EXPECT_EQ(v.lista(),
        (QStringList { "10", "9", "TORNILL", "TORNILLO", QStringLiteral("TORNILLO\u0000"),
            "TORNILLO 1/4 X 1", largo, "Z", "cambiada", "tornillo", QStringLiteral("Ñandú") }));
    // largo is the length of the longest value, here 16.
    EXPECT_EQ(v.largo, largo.size());
    consultas::ModeloValores modelo;
    modelo.setValores(v);
    EXPECT_EQ(modelo.rowCount(), 11);
    EXPECT_EQ(modelo.data(modelo.index(3), Qt::DisplayRole).toString(), QStringLiteral("TORNILLO"));
    EXPECT_EQ(modelo.data(modelo.index(3), Qt::EditRole).toString(), QStringLiteral("TORNILLO"));
    EXPECT_FALSE(modelo.data(modelo.index(3), Qt::ToolTipRole).isValid());
    EXPECT_EQ(consultas::valoresColumna(t, 0).lista(), QStringList { "x" });
    // A column past the cells gives no values and a largo of 0.
    EXPECT_EQ(consultas::valoresColumna(t, 5).lista(), QStringList());
    EXPECT_EQ(consultas::valoresColumna(t, 5).largo, 0);

    // Many texts over a small alphabet, sharing long starts: trimmed, as a set sorted by
    // QString.
    QRandomGenerator azar(7);
    TablaFilas muchas;
    QSet<QString> esperados;
    for (int f = 0; f < 5000; ++f) {
        // Lengths from 0 to 11, filled from five characters including a space and Ñ.
        QString texto(int(azar.bounded(12)), QLatin1Char('A'));
        for (QChar &ch : texto)
            ch = QChar(u"AaB \u00d1"[azar.bounded(5)]);
        muchas.agregarCelda(texto);
        muchas.terminarFila();
        if (!texto.trimmed().isEmpty())
            esperados.insert(texto.trimmed());
    }
    QStringList ordenados(esperados.begin(), esperados.end());
    std::sort(ordenados.begin(), ordenados.end());
    EXPECT_EQ(consultas::valoresColumna(muchas, 0).lista(), ordenados);
}

} // namespace
