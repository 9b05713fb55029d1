#include "platform/image/image_walker.h"

namespace image {

namespace {

constexpr int kDirectory = 6, kEntry = 16, kInfoHeader = 40;
const QByteArrayView kPngSignature("\x89PNG\r\n\x1a\n", 8);

quint32 le32(const QByteArray &b, int i)
{
    return qFromLittleEndian<quint32>(b.constData() + i);
}

quint16 le16(const QByteArray &b, int i)
{
    return qFromLittleEndian<quint16>(b.constData() + i);
}

// The bytes of a row of `width` pixels of `bits` each, in whole 32-bit words.
qint64 rowBytes(qint64 width, int bits)
{
    return (width * bits + 31) / 32 * 4;
}

// An icon or a cursor as Qt's icon reader reads it: the first image of its directory. The
// directory is handed on as one of that image alone, right after it (written anew unless it is
// that already); the other entries and any bytes up to the image are left. Of the image (a
// bitmap: a PNG image is read as a PNG), the information header and colour table, and the
// colour and transparency masks; what follows them is left.
class IcoWalker final : public Walker
{
public:
    using Walker::Walker;

protected:
    std::optional<Segment> step() override;

private:
    enum class Stage { Directory, Gap, Header, Masks, Done };

    // Reads the directory and the image's header; false when Qt's reader refuses them or their
    // claims do not hold.
    bool readImage();

    Stage m_stage = Stage::Directory;
    QByteArray m_directory; // as handed on
    qint64 m_image = 0, m_header = 0, m_end = 0; // where the image starts, its table and masks end
};

bool IcoWalker::readImage()
{
    const QByteArray d = at(0, kDirectory + kEntry).toByteArray();
    if (d.size() < kDirectory + kEntry)
        return false;
    const qint64 count = le16(d, 4);
    const qint64 length = le32(d, 14), offset = le32(d, 18);
    // The image lies after the directory and within the bytes, as Qt's reader requires.
    if (count == 0 || offset < kDirectory + kEntry * count || offset + length > size())
        return false;
    if (at(offset, kPngSignature.size()) == kPngSignature)
        return false;
    const QByteArray h = at(offset, kInfoHeader).toByteArray();
    if (length < kInfoHeader || h.size() < kInfoHeader)
        return false;
    // The bit count of the header, or of the entry when that is 0; the reader does not take
    // 16 bits. It reads no more than 40 bytes of header, whatever its size says, nor its
    // compression.
    const int bits = le16(h, 14) ? le16(h, 14) : le16(d, 12);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    qint64 colours = 0;
    if (bits <= 8) {
        const quint32 used = le32(h, 32);
        colours = used ? qint64(used) : qint64(1) << bits;
        if (colours > qint64(1) << bits)
            return false;
    }
    // The size is the entry's, 0 standing for the header's width and for half its height
    // (the masks' height together); an icon is 256 x 256 at the most.
    const qint64 width = quint8(d[6]) ? quint8(d[6]) : qint64(le32(h, 4));
    const qint64 height = quint8(d[7]) ? quint8(d[7]) : qint64(le32(h, 8) / 2);
    if (width < 1 || width > 256 || height < 1 || height > 256)
        return false;
    // The colour mask's rows are as long as those of the image the reader makes: a 1-bit image
    // of other than 2 colours is read as one of a byte a pixel. Below 24 bits a 1-bit
    // transparency mask follows.
    const qint64 row = bits == 1 && colours != 2 ? rowBytes(width, 8) : rowBytes(width, bits);
    const qint64 masks = height * (row + (bits <= 8 ? rowBytes(width, 1) : 0));
    m_image = offset;
    m_header = offset + kInfoHeader + 4 * colours;
    m_end = m_header + masks;
    if (m_end > offset + length)
        return false;
    // A directory of this image alone, right after it: its size as the image is read (the
    // reader sizes the image by the header where the entry says 0, but gives its size by the
    // entry alone), its length as handed on.
    m_directory = d;
    qToLittleEndian<quint16>(1, m_directory.data() + 4);
    m_directory[6] = char(width & 0xFF);
    m_directory[7] = char(height & 0xFF);
    qToLittleEndian<quint32>(quint32(m_end - offset), m_directory.data() + 14);
    qToLittleEndian<quint32>(kDirectory + kEntry, m_directory.data() + 18);
    m_size = QSize(int(width), int(height));
    return true;
}

std::optional<Segment> IcoWalker::step()
{
    switch (m_stage) {
    case Stage::Directory: {
        if (!readImage())
            return fail();
        m_stage = Stage::Gap;
        Segment s = upTo(kDirectory + kEntry, 0, Role::Structure);
        if (m_directory != at(0, kDirectory + kEntry))
            s.written = m_directory;
        return s;
    }
    case Stage::Gap:
        m_stage = Stage::Header;
        if (m_image > m_pos)
            return upTo(m_image, 0, Role::Left);
        [[fallthrough]];
    case Stage::Header:
        m_stage = Stage::Masks;
        return upTo(m_header, 0, Role::Structure);
    case Stage::Masks:
        m_stage = Stage::Done;
        return upTo(m_end, 0, Role::Pixels);
    case Stage::Done:
        break;
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<Walker> icoWalker(Bytes &bytes)
{
    return std::make_unique<IcoWalker>(bytes);
}

std::unique_ptr<Bytes> pngOfIcon(Bytes &icon)
{
    const QByteArray d = icon.at(0, kDirectory + kEntry).toByteArray();
    if (d.size() < kDirectory + kEntry || formatOf(d) != Format::Ico)
        return nullptr;
    const qint64 length = le32(d, 14), offset = le32(d, 18);
    if (length < kPngSignature.size() || offset + length > icon.size()
        || icon.at(offset, kPngSignature.size()) != kPngSignature)
        return nullptr;
    return icon.window(offset, length);
}

} // namespace image
