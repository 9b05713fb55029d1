// The SQL Server functions and collation as a loadable SQLite extension, for connections that
// the program does not open itself (the SQLite ODBC driver's LoadExt attribute). Needs QtCore
// only.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <QDateTime>

static QDateTime sqlsrvNow()
{
    return QDateTime::currentDateTime();
}

#include "platform/ado/dialect/sqlite_functions_impl.h"

extern "C" __attribute__((visibility("default"))) int sqlite3_terlamosqliteext_init(
    sqlite3 *db, char **errorMessage, const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    const int rc = sqlsrv::registerAll(db);
    if (rc != SQLITE_OK && errorMessage)
        *errorMessage = sqlite3_mprintf("terlamo_sqlite_ext: registration failed (%d)", rc);
    return rc;
}
