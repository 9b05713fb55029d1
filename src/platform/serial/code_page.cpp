/*
 * Turns text into the bytes of a printer code page. An empty name or any spelling of Windows-1252
 * goes to rt::toCp1252; any other name is opened as an iconv conversion from UTF-32LE. encodeText
 * copies characters below 0x80 unchanged and sends each other character through its own convert
 * call, so a character the code page lacks becomes "?" while the rest of the text carries on.
 * codePageKnown builds a Converter only to test whether iconv accepts the name.
 */
#include "platform/serial/code_page.h"

#include "platform/runtime/errorvb.h"
#include "platform/runtime/textfile.h"

#include <cerrno>
#include <iconv.h>

namespace serial {

namespace {

bool isWindows1252(const QString &name)
{
    // The name is trimmed and upper-cased, so " cp1252 " and "Windows-1252" both match; an empty
    // name counts as the default.
    const QString n = name.trimmed().toUpper();
    return n.isEmpty() || n == QLatin1String("CP1252") || n == QLatin1String("WINDOWS-1252")
        || n == QLatin1String("1252");
}

class Converter
{
public:
    // iconv_open takes the target first and the source second; a failed open leaves iconv_t(-1),
    // which valid() tests and the destructor respects.
    explicit Converter(const QString &codePage)
        : m_cd(::iconv_open(codePage.trimmed().toLatin1().constData(), "UTF-32LE"))
    {
    }
    ~Converter()
    {
        if (valid())
            ::iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool valid() const { return m_cd != iconv_t(-1); }

    // One character; "?" when the code page has no byte for it.
    QByteArray convert(char32_t c)
    {
        // The code point is laid out as four little-endian bytes to match the UTF-32LE source:
        // U+00E9 gives E9 00 00 00.
        char in[4] = { char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF),
            char((c >> 24) & 0xFF) };
        char out[8];
        char *inp = in;
        char *outp = out;
        size_t inLeft = sizeof in;
        size_t outLeft = sizeof out;
        ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // The reset call just before clears any state left by the previous character. A failure
        // here, whether no byte for the character or more output than the 8-byte buffer holds,
        // yields "?" for this character only.
        if (::iconv(m_cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1))
            return QByteArrayLiteral("?");
        // Only the bytes iconv filled are kept: the buffer size minus what is left.
        return QByteArray(out, qsizetype(sizeof out - outLeft));
    }

private:
    iconv_t m_cd;
};

} // namespace

bool codePageKnown(const QString &codePage)
{
    return isWindows1252(codePage) || Converter(codePage).valid();
}

QByteArray encodeText(const QString &text, const QString &codePage)
{
    if (isWindows1252(codePage))
        return rt::toCp1252(text);
    Converter converter(codePage);
    if (!converter.valid())
        throw ErrorVB(rt::err::InvalidCall,
            QStringLiteral("Página de códigos desconocida: %1").arg(codePage.trimmed()));
    QByteArray bytes;
    bytes.reserve(text.size());
    // toUcs4 joins surrogate pairs, so a character outside the BMP is converted once, not as two
    // halves.
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80)
            bytes.append(char(c)); // ASCII is the same in every printer code page
        else
            bytes.append(converter.convert(c));
    }
    return bytes;
}

} // namespace serial
