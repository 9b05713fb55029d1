// Demo data of the cafeteria: its business unit, waiters, articles routed to the kitchen or
// the bar, "PE" orders with a table, a waiter and part-prepared lines, and the kitchen printer
// file Comanderas.cfg with the serial ports it names.
#pragma once

#include <QString>

namespace sample {

class SqliteFile;

struct CafeteriaCounts
{
    int articles = 0;
    int orders = 0;
};

// Fills the sellers of every voucher and, unless the article master is to stay empty, the
// cafeteria's rows (schema already created), inside the caller's transaction. Draws no random
// numbers: the other data stay as they were.
CafeteriaCounts fillCafeteria(SqliteFile &db, bool withArticles);

// Writes Comanderas.cfg in the program folder with the records of the workstation the builder
// runs on (machine "|" user): COCINA on COM1 and BARRA on COM2.
QString writeKitchenPrinters(const QString &programFolder);

// The [PuertosSerie] section of Instalacion.ini: COM1 and COM2 mapped to the links
// <folder>/dev/comandera-cocina and <folder>/dev/comandera-barra.
QString serialPortsSettings(const QString &programFolder);

} // namespace sample
