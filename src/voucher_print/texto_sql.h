// Values put into SQL statements and formula texts as quoted literals (every apostrophe
// doubled, so that a name such as D'ANGELO stays inside its quotes), and the recordset a
// statement opened.
#pragma once

#include "db/db_dll.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/errorvb.h"

#include <QString>

namespace ImpresionCpte {

inline QString comillas(const QString &valor)
{
    return QString(valor).replace(QLatin1Char('\''), QStringLiteral("''"));
}

// The recordset a statement opened; error 91 when the statement left none (its failure was
// already reported and not retried).
inline ado::Recordset &abierto(const RecordsetPtr &rs)
{
    if (!rs)
        throw ErrorVB(rt::err::ObjectNotSet);
    return *rs;
}

} // namespace ImpresionCpte
