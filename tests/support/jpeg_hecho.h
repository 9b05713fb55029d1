// JPEGs written by libjpeg itself for the tests and the fuzzer's seeds, of the codings Qt's
// writer does not make: any sampling, restart intervals, arithmetic coding, a scan a component
// or scans of one's own, CMYK; of a pattern, of a photo's noise and gradients, or blank.
#pragma once

#include <QByteArray>
#include <QSize>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace jpeg_hecho {

// How libjpeg is asked to write a picture.
struct Hechura
{
    int componentes = 3; // 1 grey, 3 colour (YCbCr), 4 CMYK; any other of no colour space
    int h = 2, v = 2; // the first component's sampling; the others' 1 x 1
    bool progresiva = false, aritmetica = false;
    bool separadas = false; // one scan a component
    unsigned reinicio = 0; // MCUs a restart interval
    bool foto = false; // a photo's gradients and noise, not a pattern
    std::vector<jpeg_scan_info> guion = {}; // scans of one's own, when not empty
    bool blanca = false; // every sample 255: a blank page, white
};

// A sample of the picture `jpegHecho` writes: of a pattern, or with `foto` gradients of each
// component across the picture and noise over them, as a photo's data are.
inline JSAMPLE muestra(int x, int y, int k, QSize s, bool foto)
{
    if (!foto)
        return JSAMPLE((x * 7 + y * 3 + k * 50 + (x ^ y)) & 0xFF);
    quint32 r = quint32(x) * 0x9E3779B1u ^ quint32(y) * 0x85EBCA77u ^ quint32(k) * 0xC2B2AE3Du;
    r ^= r >> 15;
    r *= 0x2C1B3C6Du;
    r ^= r >> 12;
    const int ruido = int(r % 25) - 12;
    const int degradado = (x * 150 / s.width() + y * 90 / s.height() + k * 40) % 256;
    return JSAMPLE(std::clamp(degradado + ruido, 0, 255));
}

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
    c.in_color_space = h.componentes == 1 ? JCS_GRAYSCALE
        : h.componentes == 3              ? JCS_RGB
        : h.componentes == 4              ? JCS_CMYK
                                          : JCS_UNKNOWN;
    jpeg_set_defaults(&c);
    c.comp_info[0].h_samp_factor = h.h;
    c.comp_info[0].v_samp_factor = h.v;
    for (int i = 1; i < h.componentes; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (h.progresiva)
        jpeg_simple_progression(&c);
    std::vector<jpeg_scan_info> guion = h.guion;
    if (h.separadas) {
        for (int i = 0; i < h.componentes; ++i)
            guion.push_back(jpeg_scan_info { 1, { i }, 0, 63, 0, 0 });
    }
    if (!guion.empty()) {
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
                    = h.blanca ? JSAMPLE(255) : muestra(x, y, k, s, h.foto);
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
