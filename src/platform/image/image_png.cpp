// PNG: its signature, then chunks (a data length, a type, the data and a checksum) up to IEND,
// each as libpng reads it.
#include "platform/image/image_walker.h"

namespace image {

namespace {

constexpr qint64 kSignature = 8;

constexpr quint32 chunkType(const char (&t)[5])
{
    return quint32(quint8(t[0])) << 24 | quint32(quint8(t[1])) << 16 | quint32(quint8(t[2])) << 8
        | quint32(quint8(t[3]));
}

bool isLetters(quint32 type)
{
    for (int i = 0; i < 4; ++i) {
        const int c = int(type >> (8 * i) & 0xFF);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// IDAT holds the compressed pixels. Critical chunks and the ancillary ones a decoder reads for
// transparency and colour, and the pixels' physical size, are the rest it reads; chunks it
// must refuse (misnamed) stay for it to refuse them. Any other ancillary chunk is metadata:
// text, palette suggestions, EXIF, animation, private chunks.
Role role(quint32 type)
{
    if (type == chunkType("IDAT"))
        return Role::Pixels;
    const bool critical = (type & 0x20000000) == 0;
    if (critical || !isLetters(type) || type == chunkType("tRNS") || type == chunkType("gAMA")
        || type == chunkType("cHRM") || type == chunkType("sRGB") || type == chunkType("iCCP")
        || type == chunkType("sBIT") || type == chunkType("pHYs"))
        return Role::Structure;
    return Role::Metadata;
}

class PngWalker final : public Walker
{
public:
    using Walker::Walker;

protected:
    std::optional<Segment> step() override
    {
        if (m_pos == 0)
            return upTo(kSignature, 0, Role::Structure);
        if (m_ended)
            return std::nullopt;
        // A chunk that runs past the bytes, or of a length PNG forbids, is damage: libpng would
        // take its length at its word.
        const QByteArrayView h = at(m_pos, 8);
        if (h.size() < 8)
            return fail();
        const quint32 length = qFromBigEndian<quint32>(h.data());
        const quint32 type = qFromBigEndian<quint32>(h.data() + 4);
        if (length > 0x7FFFFFFFu || qint64(length) > size() - m_pos - 12)
            return fail();
        const bool first = m_pos == kSignature;
        if (first != (type == chunkType("IHDR")))
            return fail();
        if (first && !header(length))
            return fail();
        m_ended = type == chunkType("IEND");
        return upTo(m_pos + 12 + qint64(length), type, role(type));
    }

private:
    // IHDR: the width and height, each from 1 to 2^31 - 1.
    bool header(quint32 length)
    {
        const QByteArrayView d = at(m_pos + 8, 8);
        if (length != 13 || d.size() < 8)
            return false;
        const quint32 w = qFromBigEndian<quint32>(d.data());
        const quint32 h = qFromBigEndian<quint32>(d.data() + 4);
        if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu)
            return false;
        m_size = QSize(int(w), int(h));
        return true;
    }

    bool m_ended = false;
};

} // namespace

std::unique_ptr<Walker> pngWalker(Bytes &bytes)
{
    return std::make_unique<PngWalker>(bytes);
}

} // namespace image
