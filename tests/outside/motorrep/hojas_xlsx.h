// An exported spreadsheet read back sheet by sheet (its zip through Python's zipfile): each
// sheet's rows of cells and which hold numbers, its columns and page setup as written, and the
// rows its pictures cover; and the pictures its package holds.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <utility>

namespace motorrep_test {

struct HojaXlsx
{
    // Each row with cells: its number (from 1) and its cells as "B:text" (column and value).
    QList<std::pair<int, QStringList>> filas;
    // The cells of number type as "B7:value" (their reference and the value as written).
    QStringList numeros;
    QString columnas; // the <cols> element
    QString pagina; // the <pageSetup> element
    // The first and last row (from 0) each picture covers.
    QList<std::pair<int, int>> imagenes;
};

// The sheets of `xlsx` in order; none (the test then fails with Python's output) when it cannot
// be read, or any XML part of it does not parse.
QList<HojaXlsx> hojasXlsx(const QString &xlsx);

// The files of the package of `xlsx` under xl/media/ (its pictures, each once), by name.
QMap<QString, QByteArray> mediosXlsx(const QString &xlsx);

// The cells of every row of the sheets in order, less the headings each sheet after the first
// starts with (the test fails when one does not start with `encabezados` in its first row).
QList<QStringList> filasSeguidas(const QList<HojaXlsx> &hojas, const QStringList &encabezados);

} // namespace motorrep_test
