/*
 * Holds one QImage and paints it scaled into a centred rectangle. Escalar_Imagen and limpiar
 * replace the image and ask for a repaint, and paintEvent draws into areaImagen.
 */
#include "messaging/visor_imagen.h"

#include "imagenes/rt_imgthumbs.h"

#include <QPainter>

VisorImagen::VisorImagen(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
}

void VisorImagen::Escalar_Imagen(const QImage &imagen)
{
    if (imagen.isNull())
        return;
    m_imagen = imagen;
    update();
}

void VisorImagen::limpiar()
{
    m_imagen = QImage();
    update();
}

QRect VisorImagen::areaImagen() const
{
    if (m_imagen.isNull())
        return {};
    float ancho = 0;
    float alto = 0;
    Rt_ImgThumbs::AjustarTamano(float(m_imagen.width()), float(m_imagen.height()), float(width()),
        float(height()), ancho, alto);
    const int w = qRound(ancho);
    const int h = qRound(alto);
    // Example: in a 200×100 box, a fitted size of 100×50 is placed at (50, 25).
    return { (width() - w) / 2, (height() - h) / 2, w, h };
}

void VisorImagen::paintEvent(QPaintEvent *)
{
    const QRect area = areaImagen();
    // No picture, or a fitted size that rounds to zero, paints nothing over the background.
    if (area.isEmpty())
        return;
    QPainter pintor(this);
    pintor.setRenderHint(QPainter::SmoothPixmapTransform);
    pintor.drawImage(area, m_imagen);
}
