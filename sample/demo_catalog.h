// Fixed catalogue of the demo data: families, product lines, rubros, brands, names and places.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace sample::catalog {

struct Family
{
    const char *code; // prefixes of the code form the levels: "01", "0101", "010101"
    const char *name;
};

struct ProductLine
{
    const char *family; // a family of the list without children
    int rubro; // number of the rubro (1-based index into rubros())
    const char *unit;
    int costFrom; // cost range in pesos
    int costTo;
    int suppliesPercent; // share of its articles flagged as supplies
    QStringList nouns;
    QStringList sizes;
    QStringList variants;
};

struct Place
{
    const char *city;
    const char *province;
    const char *postalCode;
    const char *areaCode;
};

const QList<Family> &families();
const QList<ProductLine> &productLines();
const QStringList &rubros();
const QStringList &brands();
const QStringList &surnames();
const QStringList &firstNames();
const QStringList &streets();
const QList<Place> &places();
const QStringList &supplierActivities();

} // namespace sample::catalog
