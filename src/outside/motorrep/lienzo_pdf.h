// Pages drawn straight into a PDF file: each page's content stream is written (deflated) as
// soon as the page ends, so memory does not grow with the page count; the fonts, the page
// tree and the document information follow the last page.
#pragma once

#include "outside/motorrep/lienzo.h"
#include "outside/motorrep/pdf_escritor.h"
#include "outside/motorrep/pdf_fuentes.h"
#include "platform/image/image_work.h"

#include <QHash>
#include <QSizeF>
#include <vector>

namespace MotorRep {

class LienzoPdf : public Lienzo
{
public:
    // A document of pages of `tamano` points written to `ruta`; the pictures it decodes are
    // charged to `medidor`, the export's meter (none past what it has left).
    LienzoPdf(const QString &ruta, QSizeF tamano, image::Meter medidor);

    void comenzarPagina();
    void terminarPagina();
    // Writes the rest of the document and puts the file in place; false when anything could
    // not be written.
    bool cerrar(const QString &titulo);

    void texto(Tipografia &t, const QList<quint32> &glifos, const QList<QPointF> &posiciones,
        const QColor &color) override;
    void linea(QPointF desde, QPointF hasta, const QColor &color, double grosor) override;
    void rellenar(const QRectF &r, const QColor &color) override;
    void imagen(const ImagenReporte &imagen, const QRectF &r) override;

private:
    void punto(double x, double y, int decimales);
    int escribirImagen(const ImagenReporte &imagen);
    void color(const QColor &c, const char *operador);

    EscritorPdf m_w;
    FuentesPdf m_fuentes;
    QSizeF m_tamano;
    int m_catalogo = 0, m_arbol = 0, m_recursos = 0, m_info = 0;
    std::vector<int> m_paginas;
    // Each picture's image object, written once however many pages show it (0: unreadable).
    QHash<QByteArray, int> m_imagenes;
    image::Meter m_medidor;
    QByteArray m_contenido; // the page being drawn
    // State of the page's graphics, to leave out operators that change nothing.
    const FuentesPdf::Fuente *m_fuente = nullptr;
    QRgb m_relleno = 0, m_trazo = 0;
    double m_grosor = -1;
};

} // namespace MotorRep
