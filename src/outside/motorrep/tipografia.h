// A report font at one size and style, with a cache of glyph indexes and advances by
// character; the glyphs it hands out can be mapped back to their characters.
#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QStringView>
#include <utility>

namespace MotorRep {

class Tipografia
{
public:
    Tipografia(const QString &familia, double tamano, bool negrita, bool cursiva);
    const QRawFont &fuente() const { return m_fuente; }
    double tamano() const { return m_fuente.pixelSize(); }
    double ascenso() const { return m_fuente.ascent(); }
    double ancho(QStringView texto);
    // Appends the glyphs of `texto` starting at x on the baseline y. A text wider than
    // `maximo` is cut after a whole character and ends in an ellipsis. Returns the width taken.
    double agregar(QStringView texto, double x, double y, double maximo, QList<quint32> &glifos,
        QList<QPointF> &posiciones);
    // The advance of a glyph this font handed out (0 for any other).
    double avance(quint32 glifo) const;
    // (glyph, character) of every character met so far.
    QList<std::pair<quint32, char16_t>> caracteres() const;

private:
    struct Glifo
    {
        quint32 indice = 0;
        float avance = -1;
    };
    const Glifo &glifo(QChar c);

    QRawFont m_fuente;
    Glifo m_latin[256];
    QHash<char16_t, Glifo> m_resto;
    QHash<quint32, float> m_avances; // by glyph
};

} // namespace MotorRep
