// FmtNroAS400.FormatearNumero and the AFIP codes of Stuff10.
#include "voucher_prep/fmt_nro_as400.h"
#include "voucher_prep/stuff10.h"

#include "platform/runtime/regional.h"

#include <gtest/gtest.h>

namespace {

// The integer part is padded to enteros digits and the fraction to decimales digits, with no
// separator. 1234,5 with 13 and 2 gives 0000000001234 followed by 50. 1234,567 cuts its third
// decimal rather than rounding, a minus sign comes first, and an integer part longer than enteros
// is kept whole.
TEST(FormatearNumero, ExamplesWithTheDecimalComma)
{
    // Argentine settings make the comma the decimal separator while this object is in scope.
    const rt::ScopedRegional regional(rt::RegionalSettings::argentina());
    struct Caso
    {
        const char *numero;
        int enteros, decimales;
        const char *esperado;
    };
    const Caso casos[] = {
        { "1234,5", 13, 2, "000000000123450" }, { "1234", 13, 2, "000000000123400" },
        { "1234,567", 13, 2, "000000000123456" }, { "-12,5", 13, 2, "-000000000001250" },
        { "0,5", 13, 6, "0000000000000500000" }, { "1234", 2, 0, "1234" },
        { "1020,25", 13, 6, "0000000001020250000" },
        { "12345678901234,5", 13, 2, "1234567890123450" }, // never cut
    };
    for (const Caso &c : casos)
        EXPECT_EQ(FmtNroAS400::FormatearNumero(QString::fromUtf8(c.numero), c.enteros, c.decimales),
            QString::fromUtf8(c.esperado))
            << c.numero;
}

TEST(FormatearNumero, TheRegionalPointIsTheSeparatorThere)
{
    // Under US settings the point is the separator. '7' with 3 and 2 becomes 007 followed by 00.
    const rt::ScopedRegional regional(rt::RegionalSettings::unitedStates());
    EXPECT_EQ(FmtNroAS400::FormatearNumero(QStringLiteral("1234.5"), 13, 2),
        QStringLiteral("000000000123450"));
    EXPECT_EQ(FmtNroAS400::FormatearNumero(QStringLiteral("7"), 3, 2), QStringLiteral("00700"));
}

TEST(Stuff10, AfipCodesOfVoucherAndDocumentTypes)
{
    struct Caso
    {
        const char *tipo, *letra;
        bool credito;
        int codigo;
    };
    // Type and letter are matched ignoring case and trailing blanks. credito turns FC A into 201
    // and NC C into 213. An unknown letter, or the types RM and FP, give 0.
    const Caso casos[] = {
        { "FC", "A", false, 1 },
        { "ND  ", "a", false, 2 },
        { "NC", "A", false, 3 },
        { "FC", "B", false, 6 },
        { "ND", "B", false, 7 },
        { "NC", "B", false, 8 },
        { "FC", "C", false, 11 },
        { "nd", "C", false, 12 },
        { "NC", "C", false, 13 },
        { "FC", "A", true, 201 },
        { "NC", "C", true, 213 },
        { "FC", "X", false, 0 },
        { "RM", "A", false, 0 },
        { "FP", "A", false, 0 },
    };
    for (const Caso &c : casos)
        EXPECT_EQ(Stuff10::CodigoTipoComprobante(
                      QString::fromUtf8(c.tipo), QString::fromUtf8(c.letra), c.credito),
            c.codigo)
            << c.tipo << c.letra;
    // Names are matched ignoring case and surrounding blanks. '96' also gives 96, and 'LE' and an
    // empty name give 99.
    EXPECT_EQ(Stuff10::CodigoTipoDocumento(QStringLiteral("CUIT")), 80);
    EXPECT_EQ(Stuff10::CodigoTipoDocumento(QStringLiteral(" cuil ")), 86);
    EXPECT_EQ(Stuff10::CodigoTipoDocumento(QStringLiteral("DNI")), 96);
    EXPECT_EQ(Stuff10::CodigoTipoDocumento(QStringLiteral("96")), 96);
    EXPECT_EQ(Stuff10::CodigoTipoDocumento(QStringLiteral("LE")), 99);
    EXPECT_EQ(Stuff10::CodigoTipoDocumento(QString()), 99);
}

} // namespace
