// JPEGs written by libjpeg itself for the tests and the fuzzer's seeds, of the codings Qt's
// writer does not make: any sampling, restart intervals, arithmetic coding, a scan a component,
// CMYK.
#pragma once

#include <QByteArray>
#include <QSize>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace jpeg_hecho {

// How libjpeg is asked to write a picture.
struct Hechura
{
    int componentes = 3; // 1 grey, 3 colour (YCbCr), 4 CMYK
    int h = 2, v = 2; // the first component's sampling; the others' 1 x 1
    bool progresiva = false, aritmetica = false;
    bool separadas = false; // one scan a component
    unsigned reinicio = 0; // MCUs a restart interval
};

// A picture of `s` pixels written by libjpeg as `h` asks.
inline QByteArray jpegHecho(QSize s, const Hechura &h)
{
    jpeg_compress_struct c {};
    jpeg_error_mgr e {};
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char *salida = nullptr;
    unsigned long largo = 0;
    jpeg_mem_dest(&c, &salida, &largo);
    c.image_width = JDIMENSION(s.width());
    c.image_height = JDIMENSION(s.height());
    c.input_components = h.componentes;
    c.in_color_space = h.componentes == 1 ? JCS_GRAYSCALE : h.componentes == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    c.comp_info[0].h_samp_factor = h.h;
    c.comp_info[0].v_samp_factor = h.v;
    for (int i = 1; i < h.componentes; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (h.progresiva)
        jpeg_simple_progression(&c);
    std::vector<jpeg_scan_info> guion;
    if (h.separadas) {
        for (int i = 0; i < h.componentes; ++i)
            guion.push_back(jpeg_scan_info { 1, { i }, 0, 63, 0, 0 });
        c.scan_info = guion.data();
        c.num_scans = int(guion.size());
    }
    c.arith_code = h.aritmetica;
    c.restart_interval = h.reinicio;
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> fila(size_t(s.width() * h.componentes));
    while (c.next_scanline < c.image_height) {
        const int y = int(c.next_scanline);
        for (int x = 0; x < s.width(); ++x)
            for (int k = 0; k < h.componentes; ++k)
                fila[size_t(x * h.componentes + k)]
                    = JSAMPLE((x * 7 + y * 3 + k * 50 + (x ^ y)) & 0xFF);
        JSAMPROW filas[] = { fila.data() };
        jpeg_write_scanlines(&c, filas, 1);
    }
    jpeg_finish_compress(&c);
    const QByteArray r(reinterpret_cast<const char *>(salida), qsizetype(largo));
    std::free(salida);
    jpeg_destroy_compress(&c);
    return r;
}

} // namespace jpeg_hecho
