// The fuzzer's bytes as the texts the parsers take: UTF-8 when it decodes, else Windows-1252.
#pragma once

#include "platform/runtime/textfile.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {

inline QString text(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString utf8 = QString::fromUtf8(bytes);
    return utf8.toUtf8() == bytes ? utf8 : rt::fromCp1252(bytes);
}

} // namespace fuzz
