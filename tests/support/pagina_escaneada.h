// A page of text as a scanner makes it, for the tests and the benchmark: grey at 300 dpi, lines
// of words on paper, and the scanner's grain of a few levels.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

namespace pagina_escaneada {

inline QImage pagina(QSize s = QSize(2480, 3508))
{
    QImage im(s, QImage::Format_Grayscale8);
    quint32 grano = 1;
    for (int y = 0; y < s.height(); ++y) {
        uchar *fila = im.scanLine(y);
        for (int x = 0; x < s.width(); ++x) {
            grano = grano * 1664525u + 1013904223u;
            fila[x] = uchar(246 + (grano >> 29));
        }
    }
    QPainter p(&im);
    quint32 azar = 7;
    for (int y = s.height() / 12; y < s.height() * 11 / 12; y += 60)
        for (int x = s.width() / 10; x < s.width() * 9 / 10;) {
            azar = azar * 1103515245u + 12345u;
            const int ancho = 40 + int(azar >> 16) % 160;
            p.fillRect(x, y, ancho, 30, QColor(20, 20, 20));
            x += ancho + 25;
        }
    return im;
}

} // namespace pagina_escaneada
