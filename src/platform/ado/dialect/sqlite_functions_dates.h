// Date texts read as SQL Server reads them under the session's date order (dmy): the date part
// of a value, a date text compared with a stored date, a date text stored into a date column.
//
// Part of sqlite_functions_impl.h (included from there, inside its namespace).
#pragma once

// fn_solo_fecha(x): the date part of a date as a stored date ("yyyy-mm-dd 00:00:00").
inline void soloFechaFunc(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    const int vt = sqlite3_value_type(v);
    if (vt == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    DateTime dt;
    if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) {
        dt = fromDays(sqlite3_value_double(v));
    } else if (!parseDateTime(argText(v), -1, dt)) {
        const QByteArray u = QByteArrayLiteral(
            "Conversion failed when converting date and/or time from character string.");
        sqlite3_result_error(ctx, u.constData(), int(u.size()));
        return;
    }
    dt.h = dt.mi = dt.s = dt.ms = 0;
    resultText(ctx, formatStorage(dt));
}

// sqlsrv_datearg(other, text): the operand `text` of a comparison whose other operand is
// `other`. Next to a stored date the text is read as a date and given in the stored form (the
// date alone when `other` holds the date alone); next to anything else it stays as written.
inline void dateArgFunc(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *other = argv[0];
    if (sqlite3_value_type(other) != SQLITE_TEXT || sqlite3_value_type(argv[1]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[1]);
        return;
    }
    const auto *raw = reinterpret_cast<const char *>(sqlite3_value_text(other));
    const int n = sqlite3_value_bytes(other);
    if (!looksLikeStoredDate(raw, n)) {
        sqlite3_result_value(ctx, argv[1]);
        return;
    }
    DateTime dt;
    if (!parseDateTime(argText(argv[1]), -1, dt)) {
        const QByteArray u = QByteArrayLiteral(
            "Conversion failed when converting date and/or time from character string.");
        sqlite3_result_error(ctx, u.constData(), int(u.size()));
        return;
    }
    const bool dateOnly = n == 10 && dt.h == 0 && dt.mi == 0 && dt.s == 0 && dt.ms == 0;
    resultText(ctx, formatStorage(dt, dateOnly));
}

// The declared type of a column: `column` a name, or a 1-based position in the table.
inline QString declaredType(sqlite3 *db, sqlite3_value *table, sqlite3_value *column)
{
    auto quote = [](const QString &name) {
        return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
    };
    const bool byPosition = sqlite3_value_type(column) == SQLITE_INTEGER;
    const QString sql = QStringLiteral("SELECT ")
        + (byPosition ? QStringLiteral("*") : quote(argText(column))) + QStringLiteral(" FROM ")
        + quote(argText(table)) + QStringLiteral(" LIMIT 0");
    const QByteArray u = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    QString type;
    if (sqlite3_prepare_v2(db, u.constData(), int(u.size()), &st, nullptr) == SQLITE_OK) {
        const int index = byPosition ? sqlite3_value_int(column) - 1 : 0;
        if (index >= 0 && index < sqlite3_column_count(st))
            if (const char *d = sqlite3_column_decltype(st, index))
                type = QString::fromUtf8(d);
    }
    sqlite3_finalize(st);
    return type;
}

// sqlsrv_datestore(table, column, text): a text put into a column. A date column receives the
// text read as a date (a text that is no date is an error, as on SQL Server); any other column
// receives it as written. The column's type is kept as the call's auxiliary data.
inline void dateStoreFunc(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *cached = static_cast<const TargetType *>(sqlite3_get_auxdata(ctx, 1));
    TargetType *parsed = nullptr;
    if (!cached) {
        parsed = new TargetType(
            parseTargetType(declaredType(sqlite3_context_db_handle(ctx), argv[0], argv[1])));
        cached = parsed;
    }
    const Target k = cached->kind;
    if (sqlite3_value_type(argv[2]) == SQLITE_TEXT
        && (k == Target::DateTime || k == Target::SmallDateTime || k == Target::Date))
        convertWith(ctx, *cached, 2, argv + 1);
    else
        sqlite3_result_value(ctx, argv[2]);
    if (parsed) // SQLite may free it at once; it is not used after this call.
        sqlite3_set_auxdata(ctx, 1, parsed, deleteTargetType);
}
