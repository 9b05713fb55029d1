/*
 * Quotes a connection-text value only when it could leave its Key=value; slot.
 */
#include "db/connection_text.h"

#include <algorithm>

namespace dbdll {

QString connectionValue(const QString &value)
{
    static const QString special = QStringLiteral(";\"'{}\r\n");
    const bool plain = value.trimmed() == value
        && std::none_of(value.cbegin(), value.cend(), [](QChar c) { return special.contains(c); });
    if (plain)
        return value;
    QString v = value;
    // For example, a"b becomes "a""b".
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

} // namespace dbdll
