#include "outside/motorrep/texto_rtf.h"

#include "platform/runtime/textfile.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace MotorRep {

namespace {

// Groups nested deeper than this share the state of the deepest one kept.
constexpr size_t kProfundidadMaxima = 256;
// Letters of a control word and digits of its parameter, as RTF bounds them.
constexpr int kLetrasMaximas = 32;
constexpr int kCifrasMaximas = 10;

// Destinations whose text is not part of the document's text.
bool esDestinoOculto(QStringView palabra)
{
    static const char *const kDestinos[] = { "annotation", "atnauthor", "atnid", "bkmkend",
        "bkmkstart", "colorschememapping", "colortbl", "datastore", "filetbl", "fldinst", "fonttbl",
        "footer", "footerf", "footerl", "footerr", "footnote", "generator", "header", "headerf",
        "headerl", "headerr", "info", "latentstyles", "listoverridetable", "listtable", "mmathPr",
        "nonshppict", "object", "pict", "revtbl", "rsidtbl", "stylesheet", "tc", "themedata", "txe",
        "userprops", "xe", "xmlnstbl" };
    for (const char *d : kDestinos)
        if (palabra == QLatin1String(d))
            return true;
    return false;
}

bool esLetra(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

int cifraHex(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

class Lector
{
public:
    explicit Lector(QStringView rtf)
        : m_rtf(rtf.left(kRtfLeidoMaximo))
    {
        m_grupos.push_back(Grupo());
    }

    QString leer()
    {
        const qsizetype n = m_rtf.size();
        while (m_i < n) {
            const QChar c = m_rtf[m_i++];
            if (c == u'{') {
                abrir();
            } else if (c == u'}') {
                cerrar();
            } else if (c == u'\\') {
                control();
            } else if (c == u'\r' || c == u'\n' || c == u'\t') {
                caracter(u' ');
            } else {
                caracter(c.unicode());
            }
        }
        return terminar();
    }

private:
    struct Grupo
    {
        bool oculto = false; // a destination whose text is left out
        int uc = 1; // fallback characters after \uN
    };

    Grupo &grupo() { return m_grupos.back(); }

    void abrir()
    {
        m_pendientes = 0;
        if (m_grupos.size() < kProfundidadMaxima)
            m_grupos.push_back(grupo());
        else
            ++m_sobrantes;
    }

    void cerrar()
    {
        m_pendientes = 0;
        if (m_sobrantes > 0)
            --m_sobrantes;
        else if (m_grupos.size() > 1)
            m_grupos.pop_back();
    }

    // A character of the text: control characters read as blanks.
    void caracter(char16_t u)
    {
        if (grupo().oculto)
            return;
        if (m_pendientes > 0) {
            --m_pendientes;
            return;
        }
        if (u < 0x20 || u == 0x7F)
            u = u' ';
        if (m_texto.size() < kRtfTextoMaximo)
            m_texto += QChar(u);
    }

    void salto()
    {
        if (!grupo().oculto && m_texto.size() < kRtfTextoMaximo)
            m_texto += u'\n';
    }

    void control()
    {
        const qsizetype n = m_rtf.size();
        if (m_i >= n)
            return;
        const QChar c = m_rtf[m_i];
        if (esLetra(c)) {
            palabra();
            return;
        }
        ++m_i;
        switch (c.unicode()) {
        case u'\\':
        case u'{':
        case u'}':
            caracter(c.unicode());
            break;
        case u'\'': {
            const int alta = m_i < n ? cifraHex(m_rtf[m_i]) : -1;
            const int baja = m_i + 1 < n ? cifraHex(m_rtf[m_i + 1]) : -1;
            if (alta < 0 || baja < 0) {
                m_i += alta >= 0 ? 1 : 0; // a cut escape: nothing
                break;
            }
            m_i += 2;
            const QString u = rt::fromCp1252(QByteArray(1, char(alta * 16 + baja)));
            caracter(u[0].unicode());
            break;
        }
        case u'~':
            caracter(0xA0);
            break;
        case u'_':
            caracter(u'-');
            break;
        case u'*':
            grupo().oculto = true;
            break;
        case u'\r':
        case u'\n':
            salto();
            break;
        default:
            break; // \- and other symbols print nothing
        }
    }

    // A control word: letters, an optional signed parameter, and one blank that ends it.
    void palabra()
    {
        const qsizetype n = m_rtf.size();
        const qsizetype desde = m_i;
        while (m_i < n && m_i - desde < kLetrasMaximas && esLetra(m_rtf[m_i]))
            ++m_i;
        const QStringView p = m_rtf.sliced(desde, m_i - desde);
        while (m_i < n && esLetra(m_rtf[m_i]))
            ++m_i; // a word longer than RTF allows: the rest of its letters
        bool conParametro = false;
        bool negativo = false;
        long long parametro = 0;
        if (m_i < n && m_rtf[m_i] == u'-' && m_i + 1 < n && m_rtf[m_i + 1].isDigit()) {
            negativo = true;
            ++m_i;
        }
        for (int cifras = 0; m_i < n && m_rtf[m_i] >= u'0' && m_rtf[m_i] <= u'9'; ++m_i)
            if (++cifras <= kCifrasMaximas) {
                parametro = parametro * 10 + (m_rtf[m_i].unicode() - u'0');
                conParametro = true;
            }
        if (negativo)
            parametro = -parametro;
        if (m_i < n && m_rtf[m_i] == u' ')
            ++m_i;

        if (p == u"u") {
            if (!conParametro)
                return;
            long long u = parametro % 65536;
            if (u < 0)
                u += 65536;
            caracter(char16_t(u));
            m_pendientes = grupo().oculto ? 0 : grupo().uc;
            return;
        }
        if (p == u"bin") {
            // Binary data: that many characters follow, whatever they are.
            m_i += std::clamp<long long>(parametro, 0, n - m_i);
            return;
        }
        if (m_pendientes > 0) {
            --m_pendientes; // a control word in a \uN fallback counts as one character
            return;
        }
        if (p == u"par" || p == u"line" || p == u"sect" || p == u"page" || p == u"row")
            salto();
        else if (p == u"tab" || p == u"cell")
            caracter(u' ');
        else if (p == u"uc")
            grupo().uc = int(std::clamp<long long>(parametro, 0, 16));
        else if (esDestinoOculto(p))
            grupo().oculto = true;
    }

    // The lines without their outer blanks and with one blank for blanks in a row, no empty
    // lines at either end, no lone halves of a surrogate pair.
    QString terminar()
    {
        for (qsizetype i = 0; i < m_texto.size(); ++i) {
            const QChar c = m_texto[i];
            if (c.isHighSurrogate() && i + 1 < m_texto.size() && m_texto[i + 1].isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                m_texto[i] = QChar(QChar::ReplacementCharacter);
        }
        QStringList lineas = m_texto.split(u'\n');
        for (QString &l : lineas) {
            qsizetype a = 0, b = l.size();
            while (a < b && (l[a] == u' ' || l[a] == QChar(0xA0)))
                ++a;
            while (b > a && (l[b - 1] == u' ' || l[b - 1] == QChar(0xA0)))
                --b;
            QString una;
            for (qsizetype i = a; i < b; ++i)
                if (l[i] != u' ' || l[i - 1] != u' ')
                    una += l[i];
            l = una;
        }
        while (!lineas.isEmpty() && lineas.first().isEmpty())
            lineas.removeFirst();
        while (!lineas.isEmpty() && lineas.last().isEmpty())
            lineas.removeLast();
        return lineas.join(u'\n');
    }

    QStringView m_rtf;
    qsizetype m_i = 0;
    std::vector<Grupo> m_grupos;
    size_t m_sobrantes = 0; // groups opened past the depth kept
    int m_pendientes = 0; // fallback characters of a \uN still to skip
    QString m_texto;
};

} // namespace

bool esRtf(QStringView texto)
{
    qsizetype i = 0;
    while (i < texto.size() && texto[i] == u' ')
        ++i;
    return texto.sliced(i).startsWith(u"{\\rtf");
}

bool esRtf(QByteArrayView utf8)
{
    qsizetype i = 0;
    while (i < utf8.size() && utf8[i] == ' ')
        ++i;
    return utf8.sliced(i).startsWith("{\\rtf");
}

QString textoRtf(QStringView rtf)
{
    return Lector(rtf).leer();
}

} // namespace MotorRep
