// What painting a report page draws: runs of glyphs, lines and filled rectangles, in points
// from the page's top left corner. Drawn on a QPainter (screen, printer) or into a PDF.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>

class QPainter;

namespace image {
class Meter;
}

namespace MotorRep {

class Tipografia;
struct ImagenReporte;

class Lienzo
{
public:
    virtual ~Lienzo() = default;
    // Glyphs of `t` at their baseline positions.
    virtual void texto(Tipografia &t, const QList<quint32> &glifos,
        const QList<QPointF> &posiciones, const QColor &color)
        = 0;
    virtual void linea(QPointF desde, QPointF hasta, const QColor &color, double grosor) = 0;
    virtual void rellenar(const QRectF &r, const QColor &color) = 0;
    // A picture stretched over `r` (its size already fitted to the picture's aspect).
    virtual void imagen(const ImagenReporte &imagen, const QRectF &r) = 0;
};

class LienzoQt : public Lienzo
{
public:
    // The pictures' decodes charged to `medidor`, the meter of the action that paints.
    LienzoQt(QPainter &p, image::Meter &medidor)
        : m_p(p)
        , m_medidor(medidor)
    {
    }
    void texto(Tipografia &t, const QList<quint32> &glifos, const QList<QPointF> &posiciones,
        const QColor &color) override;
    void linea(QPointF desde, QPointF hasta, const QColor &color, double grosor) override;
    void rellenar(const QRectF &r, const QColor &color) override;
    // Decoded no larger than the device shows its box, the last one kept for the next place
    // that shows the same picture as large; none past what the meter has left.
    void imagen(const ImagenReporte &imagen, const QRectF &r) override;

private:
    QPainter &m_p;
    image::Meter &m_medidor;
    QByteArray m_clave;
    QSize m_caja;
    QImage m_imagen;
};

} // namespace MotorRep
