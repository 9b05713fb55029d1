// The byte stream of an order ticket for an ESC/POS receipt printer, composed whole before it
// is sent: mode writes, text lines in the printer's code page, and the cut command.
#pragma once

#include "platform/runtime/currency.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace comandera {

// Bytes of one ticket (or of a piece of it).
class Ticket
{
public:
    explicit Ticket(QString codigoPagina = {})
        : m_codigoPagina(std::move(codigoPagina))
    {
    }

    // ESC ! n, CR, ESC a m: print mode (0 normal, 32 double width) and justification
    // (0 left, 1 centre, 2 right).
    void modo(int n, int m);
    // The text in the printer's code page, then LF.
    void linea(const QString &texto);
    void lf(int veces = 1);
    // GS V 0: cut the paper.
    void corte();
    void agregar(const Ticket &parte) { m_bytes.append(parte.m_bytes); }

    const QByteArray &bytes() const { return m_bytes; }
    QString codigoPagina() const { return m_codigoPagina; }

private:
    QString m_codigoPagina;
    QByteArray m_bytes;
};

// A database text with every control character (below 32, and 127) made a blank, so data
// cannot send printer commands.
QString sinControles(const QString &texto);

// The quantity an item prints on the ticket kind, or nothing when the line is left out.
// `cantidad`, `preparada` and `aFacturar` are the column texts (std::nullopt for a null).
std::optional<double> cantidadDelItem(const std::optional<QString> &cantidad,
    const std::optional<QString> &preparada, const std::optional<QString> &aFacturar,
    const QString &talleDefault, bool cocina, bool barra);

// The item lines of one voucher line: the full-ticket layouts (with or without the unit price
// line) or the quantity block of a preparation ticket.
void escribirItem(Ticket &t, const QString &descripcion, rt::Currency precio, double cantidad,
    bool preparacion, bool detalleConPrecio);

} // namespace comandera
