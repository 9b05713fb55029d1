/*
 * Builds the bytes of an order-printer ticket and decides what each voucher line prints. Ticket
 * collects ESC/POS commands and encoded text in one buffer, and other Ticket pieces can be
 * appended to it. cantidadDelItem picks the quantity a line shows on a kitchen or bar ticket, or
 * drops the line. escribirItem writes the line either as a preparation block or with its unit
 * price and rounded total.
 */
#include "voucher_print/ticket_comandera.h"

#include "voucher_print/imprime_en_comandera.h"

#include "outside/koruval2/koruval2.h"
#include "platform/runtime/format.h"
#include "platform/serial/code_page.h"

namespace comandera {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char LF = 0x0A;
constexpr char CR = 0x0D;
constexpr int AnchoDescripcion = 27; // a line of 34 less 7
constexpr int AnchoLinea = 33;

QString formato(double valor, const char *patron)
{
    return rt::Format(rt::Variant(valor), QString::fromLatin1(patron));
}

QString formato(rt::Currency valor, const char *patron)
{
    return rt::Format(rt::Variant(valor), QString::fromLatin1(patron));
}

rt::Currency moneda(const QString &texto)
{
    return gFunciones().TextoAMoneda(texto);
}

} // namespace

void Ticket::modo(int n, int m)
{
    // Mode and justification go out as one block, with CR between the two commands.
    const char bytes[] = { ESC, '!', char(n), CR, ESC, 'a', char(m) };
    m_bytes.append(bytes, sizeof bytes);
}

void Ticket::linea(const QString &texto)
{
    m_bytes.append(serial::encodeText(texto, m_codigoPagina));
    m_bytes.append(LF);
}

void Ticket::lf(int veces)
{
    m_bytes.append(QByteArray(veces, LF));
}

void Ticket::corte()
{
    const char bytes[] = { GS, 'V', 0 };
    m_bytes.append(bytes, sizeof bytes);
}

QString sinControles(const QString &texto)
{
    QString limpio = texto;
    for (QChar &c : limpio) {
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char(' ');
    }
    return limpio;
}

std::optional<double> cantidadDelItem(const std::optional<QString> &cantidad,
    const std::optional<QString> &preparada, const std::optional<QString> &aFacturar,
    const QString &talleDefault, bool cocina, bool barra)
{
    // A null in either column of a difference gives 0.
    auto resta = [](const std::optional<QString> &a, const std::optional<QString> &b) {
        if (!a || !b)
            return 0.0;
        return (moneda(*a) - moneda(*b)).toDouble();
    };
    // Full tickets print the plain quantity. A kitchen ticket prints quantity minus prepared and
    // needs C in talleDefault; a bar ticket prints quantity minus to-invoice and needs B. For
    // example, 3 ordered and 1 prepared prints 2 on the kitchen ticket. With both flags set, the
    // bar test runs last and decides.
    double q = moneda(cantidad.value_or(QString())).toDouble();
    if (cocina) {
        q = resta(cantidad, preparada);
        if (q == 0 || !talleDefault.contains(QLatin1Char('C'), Qt::CaseInsensitive))
            return std::nullopt;
    }
    if (barra) {
        q = resta(cantidad, aFacturar);
        if (q == 0 || !talleDefault.contains(QLatin1Char('B'), Qt::CaseInsensitive))
            return std::nullopt;
    }
    // Weighable articles keep the quantity of their step.
    return q;
}

void escribirItem(Ticket &t, const QString &descripcion, rt::Currency precio, double cantidad,
    bool preparacion, bool detalleConPrecio)
{
    if (preparacion) {
        if (detalleConPrecio)
            t.modo(0, 0);
        t.linea(formato(cantidad, "###0.00  ") + descripcion.left(AnchoDescripcion));
        // The description wraps onto at most two more lines of 27 characters, each indented by six
        // blanks, so any text past character 81 is dropped.
        for (int desde = AnchoDescripcion; desde < 3 * AnchoDescripcion;
             desde += AnchoDescripcion) {
            if (descripcion.size() > desde)
                t.linea(QStringLiteral("      ") + descripcion.mid(desde, AnchoDescripcion));
        }
        return;
    }
    // The line total is unit price times quantity rounded to two decimals; for example, 1.50 times
    // 3 gives 4.50.
    const rt::Currency total = rt::Currency::fromDouble(precio.toDouble() * cantidad).rounded(2);
    const QString lineaPrecio = QLatin1Char('[') + formato(cantidad, "###0.00")
        + QStringLiteral(" X $ ") + formato(precio, "#####0.00") + QLatin1Char(']');
    // With detail the price line stands alone above the description and amount; without it, both
    // share one line.
    if (detalleConPrecio) {
        t.modo(0, 0);
        t.linea(lineaPrecio);
        t.linea(ModImprimeEnComandera::LineaConImporte(descripcion, total, AnchoLinea));
    } else {
        t.linea(ModImprimeEnComandera::LineaConImporte(
            lineaPrecio + QLatin1Char(' ') + descripcion, total, AnchoLinea));
    }
}

} // namespace comandera
