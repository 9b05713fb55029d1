// The SQL Server functions and collation, registered on connections of the embedded engine.
#include "platform/ado/dialect/sqlite_dialect.h"
#include "platform/runtime/clock.h"

#include <sqlite3.h>

static QDateTime sqlsrvNow()
{
    return rt::now();
}

#include "platform/ado/dialect/sqlite_functions_impl.h"

namespace ado::dialect {

int registerFunctions(sqlite3 *db)
{
    return sqlsrv::registerAll(db);
}

} // namespace ado::dialect
