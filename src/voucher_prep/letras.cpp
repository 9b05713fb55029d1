/*
 * Turns numbers into Spanish words from five word tables, which EnteroEnLetras reloads on every
 * call. A whole number below 10^12 is split into four groups of three digits. palabrasGrupo spells
 * each group, and the loop inserts "mil" and "millón" or "millones" between groups, from the
 * lowest group up. ImporteEnLetras splits the amount at the regional decimal sign, spells the
 * whole part, appends the currency word and writes the cents as a fraction of one hundred.
 */
#include "voucher_prep/letras.h"

#include "platform/runtime/conversion.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/regional.h"

#include <QRegularExpression>
#include <cmath>

namespace ModGlobal {

std::array<QString, 10> gUnidades;
std::array<QString, 10> gDecenas;
std::array<QString, 11> gCentenas;
std::array<QString, 10> gDecenasCompuestas;
std::array<QString, 16> gEspeciales;

void CargarTablasLetras()
{
    gUnidades = { QString(), QStringLiteral("un"), QStringLiteral("dos"), QStringLiteral("tres"),
        QStringLiteral("cuatro"), QStringLiteral("cinco"), QStringLiteral("seis"),
        QStringLiteral("siete"), QStringLiteral("ocho"), QStringLiteral("nueve") };
    gDecenas
        = { QString(), QStringLiteral("diez"), QStringLiteral("veinte"), QStringLiteral("treinta"),
              QStringLiteral("cuarenta"), QStringLiteral("cincuenta"), QStringLiteral("sesenta"),
              QStringLiteral("setenta"), QStringLiteral("ochenta"), QStringLiteral("noventa") };
    gCentenas = { QString(), QStringLiteral("ciento"), QStringLiteral("doscientos"),
        QStringLiteral("trescientos"), QStringLiteral("cuatrocientos"),
        QStringLiteral("quinientos"), QStringLiteral("seiscientos"), QStringLiteral("setecientos"),
        QStringLiteral("ochocientos"), QStringLiteral("novecientos"), QStringLiteral("cien") };
    gDecenasCompuestas = { QString(), QStringLiteral("dieci"), QStringLiteral("veinti"),
        QStringLiteral("treinta y "), QStringLiteral("cuarenta y "), QStringLiteral("cincuenta y "),
        QStringLiteral("sesenta y "), QStringLiteral("setenta y "), QStringLiteral("ochenta y "),
        QStringLiteral("noventa y ") };
    // Indexes 1 to 10 hold their digits, but palabrasGrupo reads this table only for 11 to 15.
    for (int i = 0; i < 16; ++i)
        gEspeciales[i] = i >= 1 && i <= 10 ? QString::number(i) : QString();
    gEspeciales[11] = QStringLiteral("once");
    gEspeciales[12] = QStringLiteral("doce");
    gEspeciales[13] = QStringLiteral("trece");
    gEspeciales[14] = QStringLiteral("catorce");
    gEspeciales[15] = QStringLiteral("quince");
}

namespace {

// The words of one group of three digits, followed by one blank.
QString palabrasGrupo(const QString &grupo)
{
    const int centena = grupo.at(0).digitValue();
    const int decena = grupo.at(1).digitValue();
    const int unidad = grupo.at(2).digitValue();
    const int dos = decena * 10 + unidad;
    QString decenas;
    QString unidades;
    // A zero unit gives the plain tens word, or nothing when the group's last two digits are 00.
    if (unidad == 0)
        decenas = gDecenas[decena];
    else if (dos >= 11 && dos <= 15)
        decenas = gEspeciales[dos];
    else {
        unidades = gUnidades[unidad];
        decenas = gDecenasCompuestas[decena];
    }
    QString centenas = QStringLiteral(" ");
    // Only the exact group "100" says "cien"; 101 to 199 use "ciento".
    if (grupo == QLatin1String("100"))
        centenas = gCentenas[10] + QLatin1Char(' ');
    else if (centena != 0)
        centenas = gCentenas[centena] + QLatin1Char(' ');
    return centenas + decenas + unidades + QLatin1Char(' ');
}

QString sinBlancosDeMas(const QString &texto)
{
    static const QRegularExpression blancos(QStringLiteral(" +"));
    // Collapses the runs of blanks left by empty words and separators.
    return texto.trimmed().replace(blancos, QStringLiteral(" ")).trimmed();
}

} // namespace

QString EnteroEnLetras(const QString &Numero)
{
    // Reloading here means no separate initialization is needed before the first call.
    CargarTablasLetras();
    const double valor = rt::parseNumber(Numero).value_or(0.0);
    const bool negativo = valor < 0;
    const double n = std::fabs(valor);
    // Values below 1 give "cero", and a negative sign is dropped for them; this covers 0,5, zero
    // and text that does not parse.
    if (!(n >= 1))
        return QStringLiteral("cero");
    const double entero = std::floor(n);
    if (entero >= 1e12)
        return (negativo ? QStringLiteral("-") : QString()) + QString::number(entero, 'f', 0);

    // Pads to 12 digits, so 1234567 becomes 000001234567, with groups [1] "567", [2] "234", [3]
    // "001" and [4] "000".
    const QString cifras = QString::number(qint64(entero)).rightJustified(12, QLatin1Char('0'));
    const QString grupos[5]
        = { QString(), cifras.mid(9, 3), cifras.mid(6, 3), cifras.mid(3, 3), cifras.mid(0, 3) };
    int mayor = 1;
    // mayor is the highest nonzero group, so leading zero groups add neither words nor "mil".
    for (int k = 4; k >= 1; --k) {
        if (grupos[k] != QLatin1String("000")) {
            mayor = k;
            break;
        }
    }
    // millones covers 1000000 and up, and plural starts at 2000000. Between the two, group 3 is
    // not spelled, because "un millón" already says it.
    const bool millones = entero > 999999;
    const bool plural = entero > 1999999;
    const bool unMillon = millones && !plural;

    QString texto;
    for (int k = 1; k <= mayor; ++k) {
        if (!(k == 3 && unMillon))
            texto = palabrasGrupo(grupos[k]) + texto;
        // Traced for 1234567, the loop gives "un millón doscientos treinta y cuatro mil quinientos
        // sesenta y siete". " mil " follows group 2 when it is nonzero, and "un millón " follows
        // group 3.
        if ((k == 1 && grupos[2] != QLatin1String("000"))
            || (k == 3 && grupos[4] != QLatin1String("000")))
            texto = QStringLiteral(" mil ") + texto;
        if (k == 2 && millones)
            texto = (plural ? QStringLiteral(" millones ") : QStringLiteral("un millón ")) + texto;
    }
    texto = sinBlancosDeMas(texto);
    if (negativo)
        texto = (QStringLiteral("menos ") + texto).trimmed();
    return texto;
}

namespace {

// The fixed length of ImporteEnLetras: 0 for none.
int largoFijo(const std::optional<rt::Variant> &Largo)
{
    if (!Largo || Largo->isEmpty() || Largo->isNull())
        return 0;
    const std::optional<double> n = rt::parseNumber(Largo->toString());
    if (!n)
        throw ErrorVB(13, QStringLiteral("Type mismatch"));
    // The value is rounded to the nearest integer before the range check.
    const double redondo = std::nearbyint(*n);
    if (redondo < -32768 || redondo > 32767)
        throw ErrorVB(6, QStringLiteral("Overflow"));
    if (redondo < 0)
        throw ErrorVB(5, QStringLiteral("Invalid procedure call or argument"));
    return int(redondo);
}

} // namespace

QString ImporteEnLetras(const QString &Importe, const std::optional<rt::Variant> &Largo,
    const std::optional<rt::Variant> &Moneda, const std::optional<rt::Variant> &)
{
    // The currency word is trimmed and wrapped in blanks, so it sits between the number words and
    // "con".
    const QString moneda = Moneda && !Moneda->isEmpty()
        ? QLatin1Char(' ') + Moneda->text().trimmed() + QLatin1Char(' ')
        : QStringLiteral(" ");
    const QChar separador = rt::regional().decimalSign;
    // Blanks are removed so that the number parses as one token.
    const QString importe = QString(Importe).remove(QLatin1Char(' '));
    const int largo = largoFijo(Largo);

    QString texto;
    bool sinDecimales = false;
    const qsizetype pos = importe.indexOf(separador);
    if (pos >= 0) {
        const QString entero = importe.left(pos);
        // Two cent digits, padded with zeros: ",5" gives "50" and ",567" gives "56".
        const QString centavos = (importe.mid(pos + 1) + QStringLiteral("000")).left(2);
        texto = EnteroEnLetras(entero) + moneda;
        // Zero cents leave out the fraction, so "12,00" gives "doce Pesos" while "12" gives "doce
        // Pesos con 00/100".
        if (rt::parseNumber(centavos).value_or(0.0) >= 1)
            texto += QStringLiteral("con ") + centavos + QStringLiteral("/100");
    } else {
        texto = EnteroEnLetras(importe) + moneda;
        sinDecimales = true;
    }
    while (texto.endsWith(QLatin1Char(' ')))
        texto.chop(1);
    // The fixed length pads or cuts before " con 00/100" is added for whole amounts.
    if (largo > 0)
        texto = texto.leftJustified(largo, QLatin1Char(' '), true);
    if (sinDecimales)
        texto += QStringLiteral(" con 00/100");
    return texto;
}

} // namespace ModGlobal
