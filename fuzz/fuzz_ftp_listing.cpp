// FTP directory listings (Unix and DOS forms) as a server may send them.
#include "platform/inet/ftp_listing.h"

#include <QDate>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const inet::ListEntry &e : inet::parseListing(reply, QDate(2026, 1, 1)))
        if (e.name.isEmpty() || e.size < 0)
            __builtin_trap();
    return 0;
}
