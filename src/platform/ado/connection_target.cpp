/*
 * Turns an ADO connection text into a Target. parseConnectionString splits the text into
 * lower-case keys, and resolveTarget picks a branch by the upper-cased provider prefix. Each
 * branch builds either an embedded-engine folder and database or a full ODBC connection text, with
 * inserted values brace-quoted by odbcQuote. Server mappings and driver names come from an
 * EngineSettings callback installed through setEngineSettingsSource; default settings are used
 * until one is installed. Unknown providers, and an Oracle provider without a configured driver,
 * raise ProviderNotFound.
 */
#include "platform/ado/connection_target.h"

#include "platform/ado/ado_error.h"
#include "platform/runtime/environment.h"

#include <QDir>
#include <QFileInfo>

namespace ado::detail {

QMap<QString, QString> parseConnectionString(const QString &text)
{
    QMap<QString, QString> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // Each pass reads one key=value piece starting at i; once no = remains, parsing ends.
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const qsizetype semiBefore = text.indexOf(QLatin1Char(';'), i);
        if (semiBefore >= 0 && semiBefore < eq) { // a piece without "="
            // Example: in "junk;a=1" the first ; lies before the =, so parsing resumes at "a=1".
            i = semiBefore + 1;
            continue;
        }
        // Keys are trimmed and lower-cased; only spaces after the = are skipped before the check
        // for a quote.
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        while (j < n && text[j] == QLatin1Char(' '))
            ++j;
        QString value;
        if (j < n
            && (text[j] == QLatin1Char('{') || text[j] == QLatin1Char('"')
                || text[j] == QLatin1Char('\''))) {
            // A brace closes with } and a quote closes with the same quote; a doubled closer is
            // one literal character. Pwd='it''s' gives it's, and Database={a}}b} gives a}b. An
            // unclosed quote takes the rest of the text.
            const QChar close = text[j] == QLatin1Char('{') ? QLatin1Char('}') : text[j];
            ++j;
            while (j < n) {
                if (text[j] == close) {
                    if (j + 1 < n && text[j + 1] == close) { // doubled: a literal one
                        value += close;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text[j++];
            }
            // Anything between the closing quote and the next ; is dropped.
            const qsizetype semi = text.indexOf(QLatin1Char(';'), j);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(QLatin1Char(';'), j);
            // Unquoted values run to the next ; and are trimmed, so they cannot contain ;.
            value = text.mid(j, semi < 0 ? -1 : semi - j).trimmed();
            i = semi < 0 ? n : semi + 1;
        }
        // A piece with an empty key is dropped; a repeated key replaces the earlier value.
        if (!key.isEmpty())
            out.insert(key, value);
    }
    return out;
}

QString odbcQuote(const QString &value)
{
    QString v = value;
    // Example: a}b becomes {a}}b}.
    v.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

namespace {

std::function<EngineSettings()> &settingsSource()
{
    // A function-local static that stays empty until setEngineSettingsSource stores a callback.
    static std::function<EngineSettings()> source;
    return source;
}

} // namespace

EngineSettings engineSettings()
{
    const auto &source = settingsSource();
    // The callback is invoked on each call, so changed settings take effect on the next resolve.
    return source ? source() : EngineSettings();
}

namespace {

QString first(const QMap<QString, QString> &m, std::initializer_list<const char *> keys)
{
    // Keys are tried in the given order, so earlier aliases win: with both uid and user id
    // present, uid is used.
    for (const char *k : keys) {
        const auto it = m.find(QLatin1String(k));
        if (it != m.end())
            return it.value();
    }
    return {};
}

QString orDefault(const QString &driver, const char *fallback)
{
    return driver.isEmpty() ? QLatin1String(fallback) : driver;
}

QString mappedServer(const EngineSettings &settings, const QString &server)
{
    // Server names match ignoring case and outer blanks; the first match in key order wins and its
    // value is returned trimmed. No match gives empty text, which the caller treats as not mapped.
    for (auto it = settings.servers.begin(); it != settings.servers.end(); ++it)
        if (it.key().trimmed().compare(server.trimmed(), Qt::CaseInsensitive) == 0)
            return it.value().trimmed();
    return {};
}

} // namespace

Target resolveTarget(const QString &connectionString, const QString &user, const QString &password,
    const QString &providerProperty)
{
    const QMap<QString, QString> kv = parseConnectionString(connectionString);
    // A provider in the text overrides the Provider property; a user or password passed to Open
    // overrides the text's own.
    QString provider = first(kv, { "provider" });
    if (provider.isEmpty())
        provider = providerProperty;
    const QString uid = user.isEmpty() ? first(kv, { "uid", "user id", "user" }) : user;
    const QString pwd = password.isEmpty() ? first(kv, { "pwd", "password" }) : password;
    const QString p = provider.toUpper();

    Target t;
    t.provider = provider.isEmpty() ? QStringLiteral("MSDASQL") : provider;

    // An empty provider counts as the ODBC pass-through.
    if (p.isEmpty() || p.startsWith(QLatin1String("MSDASQL"))) {
        // An ODBC connection text handed over as it stands.
        if (!kv.contains(QStringLiteral("driver")) && !kv.contains(QStringLiteral("dsn")))
            raise(err::ProviderNotFound, QStringLiteral("ADODB.Connection"));
        t.kind = Target::Kind::Odbc;
        QStringList parts;
        // The pieces are kept as written, minus the provider and any credentials that Open's
        // arguments replace; empty pieces are dropped. Example: "Provider=MSDASQL;DSN=x;UID=a"
        // with user b gives "DSN=x;UID={b}".
        for (const QString &piece : connectionString.split(QLatin1Char(';'))) {
            const QString k = piece.section(QLatin1Char('='), 0, 0).trimmed().toLower();
            if (k == QLatin1String("provider"))
                continue;
            if (!user.isEmpty() && (k == QLatin1String("uid") || k == QLatin1String("user id")))
                continue;
            if (!password.isEmpty()
                && (k == QLatin1String("pwd") || k == QLatin1String("password")))
                continue;
            if (!piece.trimmed().isEmpty())
                parts << piece;
        }
        t.odbcText = parts.join(QLatin1Char(';'));
        if (!user.isEmpty())
            t.odbcText += QStringLiteral(";UID=") + odbcQuote(user);
        if (!password.isEmpty())
            t.odbcText += QStringLiteral(";PWD=") + odbcQuote(password);
        t.odbcDriver = first(kv, { "driver" });
        return t;
    }

    if (p.startsWith(QLatin1String("SQLOLEDB")) || p.startsWith(QLatin1String("SQLNCLI"))
        || p.startsWith(QLatin1String("MSOLEDBSQL"))) {
        const QString server = first(kv, { "server", "data source", "address", "addr" });
        const QString database = first(kv, { "database", "initial catalog" });
        const EngineSettings settings = engineSettings();
        const QString mapped = mappedServer(settings, server);
        // Only a mapping that starts with sqlite: selects the embedded engine. The text after
        // those seven characters is the folder, resolved against the program folder when relative,
        // so "sqlite: data/s1" becomes appPath + "/data/s1".
        if (!server.isEmpty() && mapped.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
            t.kind = Target::Kind::Embedded;
            QString folder = mapped.mid(7).trimmed();
            if (QDir::isRelativePath(folder))
                folder = rt::appPath() + QLatin1Char('/') + folder;
            t.folder = QDir::cleanPath(folder);
            t.database = database;
            return t;
        }
        t.kind = Target::Kind::Odbc;
        // When no SQL Server driver is configured, a built-in default name is used.
        t.odbcDriver = orDefault(settings.sqlServerDriver, "FreeTDS");
        QString host = server;
        QString port;
        // A comma separates an optional port: "db1,1433" gives host db1 and port 1433.
        if (const qsizetype comma = host.indexOf(QLatin1Char(',')); comma >= 0) {
            port = host.mid(comma + 1).trimmed();
            host = host.left(comma).trimmed();
        }
        t.odbcText = QStringLiteral("Driver=") + odbcQuote(t.odbcDriver)
            + QStringLiteral(";Server=") + odbcQuote(host);
        if (!port.isEmpty())
            t.odbcText += QStringLiteral(";Port=") + odbcQuote(port);
        if (!database.isEmpty())
            t.odbcText += QStringLiteral(";Database=") + odbcQuote(database);
        // UID and PWD are always written, even when empty.
        t.odbcText += QStringLiteral(";UID=") + odbcQuote(uid) + QStringLiteral(";PWD=")
            + odbcQuote(pwd) + QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8");
        return t;
    }

    if (p.startsWith(QLatin1String("ORAOLEDB")) || p.startsWith(QLatin1String("MSDAORA"))) {
        // This branch has no default driver, so an unset one raises ProviderNotFound.
        const QString driver = engineSettings().oracleDriver;
        if (driver.isEmpty())
            raise(err::ProviderNotFound, QStringLiteral("ADODB.Connection"));
        t.kind = Target::Kind::Odbc;
        t.odbcDriver = driver;
        t.odbcText = QStringLiteral("Driver=") + odbcQuote(driver) + QStringLiteral(";DBQ=")
            + odbcQuote(first(kv, { "data source", "server" })) + QStringLiteral(";UID=")
            + odbcQuote(uid) + QStringLiteral(";PWD=") + odbcQuote(pwd);
        return t;
    }

    if (p.startsWith(QLatin1String("MICROSOFT.JET.OLEDB"))) {
        t.kind = Target::Kind::Odbc;
        // Jet files open read-only, and backslashes in the path become slashes: C:\db\a.mdb
        // becomes C:/db/a.mdb.
        t.readOnly = true;
        t.odbcDriver = orDefault(engineSettings().accessDriver, "MDBTools");
        QString file = first(kv, { "data source" });
        file.replace(QLatin1Char('\\'), QLatin1Char('/'));
        t.odbcText = QStringLiteral("Driver=") + odbcQuote(t.odbcDriver) + QStringLiteral(";DBQ=")
            + odbcQuote(file);
        return t;
    }

    // Every other provider raises ProviderNotFound.
    raise(err::ProviderNotFound, QStringLiteral("ADODB.Connection"));
}

} // namespace ado::detail

namespace ado {

void setEngineSettingsSource(std::function<EngineSettings()> source)
{
    // Replaces any earlier callback; an empty function brings back the default settings.
    detail::settingsSource() = std::move(source);
}

} // namespace ado
