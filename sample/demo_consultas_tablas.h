// Demo rows of the tree, LIKE and by-table lookups: cost centres and work positions with
// prefix codes, a family whose middle level is missing, stock by deposit, price lists,
// delivery recipients, e-mail rules, streets, localities, cattle lots.
#pragma once

#include <QString>
#include <QStringList>

namespace sample {

class SqliteFile;

// Runs after the lookup data (schema/consultas_tablas.sql already created), inside its
// transaction.
void fillLookupTables(SqliteFile &db);

// `n` cost-centre codes in load order: a tree of digits ("1", "10", "100", ...) ten children
// a node, five levels deep, every parent before its children.
QStringList costCentreCodes(int n);

// Replaces the rows of TA_CCOSTO with `n` generated cost centres.
void fillCostCentres(SqliteFile &db, int n);

} // namespace sample
