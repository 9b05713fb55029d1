#include "platform/image/image_reader.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace image {

PixelDevice::PixelDevice(std::unique_ptr<Bytes> bytes)
    : m_bytes(std::move(bytes))
{
    m_segments.emplace(*m_bytes);
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

PixelDevice::~PixelDevice() = default;

qint64 PixelDevice::size() const
{
    if (m_size < 0)
        m_size = m_bytes->size() - metadataBytes(*m_bytes);
    return m_size;
}

bool PixelDevice::nextRun()
{
    while (const std::optional<Segment> s = m_segments->next()) {
        if (s->pixels && s->to > s->from) {
            m_runFrom = s->from;
            m_runTo = s->to;
            m_runStart = m_position;
            return true;
        }
    }
    return false;
}

qint64 PixelDevice::readData(char *data, qint64 maxSize)
{
    qint64 n = 0;
    while (n < maxSize) {
        if (m_runFrom == m_runTo && !nextRun())
            break;
        const QByteArrayView b = m_bytes->at(m_runFrom, std::min(maxSize - n, m_runTo - m_runFrom));
        if (b.isEmpty()) // a file that shrank
            break;
        std::memcpy(data + n, b.data(), size_t(b.size()));
        n += b.size();
        m_runFrom += b.size();
        m_position += b.size();
    }
    return n;
}

bool PixelDevice::seek(qint64 pos)
{
    return QIODevice::seek(pos) && moveTo(pos);
}

bool PixelDevice::moveTo(qint64 pos)
{
    // Within the current stretch, either way.
    if (pos >= m_runStart && pos <= m_position + (m_runTo - m_runFrom)) {
        m_runFrom += pos - m_position;
        m_position = pos;
        return true;
    }
    if (pos < m_position) { // from the start again
        m_segments.emplace(*m_bytes);
        m_runFrom = m_runTo = m_runStart = m_position = 0;
    }
    while (m_position < pos) {
        if (m_runFrom == m_runTo && !nextRun())
            break; // past the end: reads give nothing
        const qint64 step = std::min(pos - m_position, m_runTo - m_runFrom);
        m_runFrom += step;
        m_position += step;
    }
    return true;
}

namespace {

// The PNG an icon's first image is, as Qt's icon reader reads it; none when the bytes are no
// icon for it or that image is not a PNG.
std::unique_ptr<Bytes> pngOfIcon(Bytes &bytes)
{
    PixelDevice raw(bytes.window(0, bytes.size()));
    if (QImageReader::imageFormat(&raw) != "ico")
        return nullptr;
    // The first entry of the directory: its bytes' length and offset at 8 and 12.
    const QByteArrayView e = bytes.at(6, 16);
    if (e.size() < 16)
        return nullptr;
    const qint64 n = qFromLittleEndian<quint32>(e.data() + 8);
    const qint64 from = qFromLittleEndian<quint32>(e.data() + 12);
    if (formatOf(bytes.at(from, 8)) != Format::Png)
        return nullptr;
    return bytes.window(from, n);
}

} // namespace

ImageReader::ImageReader(QByteArrayView bytes, const QByteArray &format)
{
    open(std::make_unique<MemoryBytes>(bytes), format);
}

ImageReader::ImageReader(const QFile &file)
{
    open(std::make_unique<FileBytes>(file.handle()), {});
}

ImageReader::ImageReader(std::unique_ptr<Bytes> bytes, const QByteArray &format)
{
    open(std::move(bytes), format);
}

void ImageReader::open(std::unique_ptr<Bytes> bytes, QByteArray format)
{
    if (format.isEmpty() && formatOf(bytes->at(0, 8)) == Format::Other) {
        if (std::unique_ptr<Bytes> png = pngOfIcon(*bytes)) {
            bytes = std::move(png);
            format = "png";
        }
    }
    m_device = std::make_unique<PixelDevice>(std::move(bytes));
    m_reader.setDevice(m_device.get());
    if (!format.isEmpty())
        m_reader.setFormat(format);
}

} // namespace image
