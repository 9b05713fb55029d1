/*
 * Paints a report page on a QPainter: glyph runs in the typography's raw font, lines under a saved
 * and restored pen, and filled rectangles. Pictures are decoded at the device pixels of their box,
 * and the last decode is reused while the key and box size stay the same.
 */
#include "outside/motorrep/lienzo.h"

#include "outside/motorrep/imagenes.h"
#include "outside/motorrep/tipografia.h"

#include <QGlyphRun>
#include <QPainter>

namespace MotorRep {

void LienzoQt::texto(Tipografia &t, const QList<quint32> &glifos, const QList<QPointF> &posiciones,
    const QColor &color)
{
    QGlyphRun run;
    run.setRawFont(t.fuente());
    run.setGlyphIndexes(glifos);
    run.setPositions(posiciones);
    m_p.setPen(color);
    m_p.drawGlyphRun(QPointF(0, 0), run);
}

void LienzoQt::linea(QPointF desde, QPointF hasta, const QColor &color, double grosor)
{
    m_p.save();
    m_p.setPen(QPen(color, grosor));
    m_p.drawLine(desde, hasta);
    m_p.restore();
}

void LienzoQt::rellenar(const QRectF &r, const QColor &color)
{
    m_p.fillRect(r, color);
}

void LienzoQt::imagen(const ImagenReporte &imagen, const QRectF &r)
{
    const QSize caja = m_p.deviceTransform().mapRect(r).toAlignedRect().size();
    if (imagen.clave != m_clave || caja != m_caja) {
        // Released before the new decode so two decoded pictures are not held at once.
        m_imagen = QImage(); // let the last one go first
        m_imagen = imagen.decodificar(caja, &m_medidor);
        m_clave = imagen.clave;
        m_caja = caja;
    }
    if (m_imagen.isNull())
        return;
    m_p.save();
    // Smoothing only when the decoded image has more pixels than the rectangle is wide in painter
    // units.
    m_p.setRenderHint(QPainter::SmoothPixmapTransform, m_imagen.width() > r.width());
    m_p.drawImage(r, m_imagen);
    m_p.restore();
}

} // namespace MotorRep
