// The fonts of a PDF: one font resource for each report font (a face at a size) that draws,
// each face embedded once as a subset of the glyphs drawn, with its widths and a map from
// glyphs back to characters so that readers extract the text.
#pragma once

#include <QByteArray>
#include <QRawFont>
#include <deque>
#include <vector>

namespace MotorRep {

class EscritorPdf;
class Tipografia;

class FuentesPdf
{
public:
    struct Fuente
    {
        Tipografia *tipografia = nullptr;
        QByteArray nombre; // resource name: "F1", "F2"...
        double tamano = 0;
        int objeto = 0;
        size_t cara = 0;
        std::vector<float> avances; // points by glyph; -1 for glyphs not drawn yet
    };

    explicit FuentesPdf(EscritorPdf &w)
        : m_w(w)
    {
    }

    // The resource of `t`, made on first use.
    Fuente &fuente(Tipografia &t);
    // Notes that glyph `g` of `f` is drawn and returns its advance in points.
    double usar(Fuente &f, quint32 g)
    {
        if (g < f.avances.size() && f.avances[g] >= 0)
            return f.avances[g];
        return registrar(f, g);
    }
    // Writes every font; returns the entries of the resources' font dictionary.
    QByteArray escribir();
    // Some font written is an OpenType font, which needs PDF 1.6.
    bool openType() const { return m_openType; }

private:
    struct Cara
    {
        QRawFont fuente;
        QByteArray clave;
        std::vector<bool> usados;
        int descriptor = 0;
        bool postScript = false; // outlines in CFF
    };
    double registrar(Fuente &f, quint32 g);
    QByteArray nombreBase(const Cara &c) const;
    void escribirCara(Cara &c, const QByteArray &nombre);
    void escribirFuente(const Fuente &f, const QByteArray &nombre);

    EscritorPdf &m_w;
    std::deque<Fuente> m_fuentes; // deques: references stay valid as they grow
    std::deque<Cara> m_caras;
    size_t m_ultima = 0;
    bool m_openType = false;
};

} // namespace MotorRep
