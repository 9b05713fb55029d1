/*
 * Keeps per-application settings in INI files under one folder, one file per application name,
 * with sections and keys as slash paths inside QSettings. Section and key are normalized first.
 * Lookups go through findKey, so an existing key matches without regard to case and is rewritten
 * under its stored spelling. Every change goes through writeOut, which creates the folder, syncs,
 * raises on a write error and limits permissions to the owner. GetSetting returns the default for
 * any missing name, file or key; SaveSetting and DeleteSetting raise InvalidCall on an empty
 * application or section name, and SaveSetting also on an empty key.
 */
#include "platform/settings/settings.h"

#include "platform/runtime/errorvb.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace settings {

namespace {

QString &overrideFolder()
{
    // An empty value means no override; setSettingsFolder with "" returns to the standard
    // location.
    static QString f;
    return f;
}

// "a\b//c/" -> "a/b/c"
QString normalized(const QString &name)
{
    // Backslashes become slashes first, so both separators split the same way; a name made only of
    // separators becomes "", which callers treat as missing.
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return n.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

QString fileNameFor(const QString &appName)
{
    QString n = appName.trimmed();
    // Any character other than ASCII letters and digits, space, underscore, hyphen and dot becomes
    // "_", so "Caja/1" gives Caja_1.ini and the name cannot reach another folder.
    for (QChar &c : n) {
        const bool ok = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char(' ')
            || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.');
        if (!ok)
            c = QLatin1Char('_');
    }
    // A leading dot gets a "_" in front, so "..x" gives "_..x.ini".
    if (n.startsWith(QLatin1Char('.')))
        n.prepend(QLatin1Char('_'));
    return n + QStringLiteral(".ini");
}

// The stored key equal to `path` without regard to case, or "" when none.
QString findKey(const QSettings &s, const QString &path)
{
    // Each lookup scans every key in the file in turn.
    const QStringList keys = s.allKeys();
    for (const QString &k : keys)
        if (k.compare(path, Qt::CaseInsensitive) == 0)
            return k;
    return {};
}

QString valueText(const QVariant &v)
{
    // A hand-written "a,b" reads back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

void requireName(const QString &name, const char *what)
{
    // The name of the calling statement goes in as the error's source.
    if (name.isEmpty())
        throw ErrorVB(rt::err::InvalidCall, ErrorVB::standardDescription(rt::err::InvalidCall),
            QString::fromLatin1(what));
}

void writeOut(QSettings &s)
{
    QDir dir;
    const QString folder = settingsFolder();
    if (!dir.exists(folder)) {
        // Only a newly made folder is limited to its owner; an existing folder keeps its
        // permissions.
        dir.mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // sync writes the file now, so a failure shows up in status() here.
    s.sync();
    if (s.status() != QSettings::NoError)
        throw ErrorVB(rt::err::PathFileAccess,
            ErrorVB::standardDescription(rt::err::PathFileAccess), s.fileName());
    // After each successful write, the file is set to owner read and write.
    QFile::setPermissions(s.fileName(), QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

QString settingsFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Terlamo");
}

void setSettingsFolder(const QString &folder)
{
    overrideFolder() = folder;
}

QString settingsFile(const QString &appName)
{
    return settingsFolder() + QLatin1Char('/') + fileNameFor(appName);
}

QString GetSetting(
    const QString &appName, const QString &section, const QString &key, const QString &defaultValue)
{
    const QString sec = normalized(section);
    const QString k = normalized(key);
    // A blank name gives the default instead of an error.
    if (appName.trimmed().isEmpty() || sec.isEmpty() || k.isEmpty())
        return defaultValue;
    const QString file = settingsFile(appName);
    // Without the file there is nothing to read, so the default comes back.
    if (!QFile::exists(file))
        return defaultValue;
    QSettings s(file, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return defaultValue;
    // sec/k is the QSettings path of key k in group sec; with normalization and findKey,
    // "Caja\Impresora" and "caja/impresora" reach the same stored key.
    const QString stored = findKey(s, sec + QLatin1Char('/') + k);
    if (stored.isEmpty())
        return defaultValue;
    return valueText(s.value(stored));
}

void SaveSetting(
    const QString &appName, const QString &section, const QString &key, const QString &value)
{
    const QString sec = normalized(section);
    const QString k = normalized(key);
    requireName(appName.trimmed(), "SaveSetting");
    requireName(sec, "SaveSetting");
    requireName(k, "SaveSetting");
    QSettings s(settingsFile(appName), QSettings::IniFormat);
    const QString path = sec + QLatin1Char('/') + k;
    const QString stored = findKey(s, path);
    // Writing under the stored spelling keeps one entry per key, not a second one that differs
    // only in case.
    s.setValue(stored.isEmpty() ? path : stored, value);
    writeOut(s);
}

void DeleteSetting(const QString &appName, const QString &section, const QString &key)
{
    const QString sec = normalized(section);
    const QString k = normalized(key);
    // The key may be empty, in which case every key under the section is removed.
    requireName(appName.trimmed(), "DeleteSetting");
    requireName(sec, "DeleteSetting");
    const QString file = settingsFile(appName);
    // Deleting from a file that does not exist does nothing instead of raising.
    if (!QFile::exists(file))
        return;
    QSettings s(file, QSettings::IniFormat);
    bool changed = false;
    if (!k.isEmpty()) {
        const QString stored = findKey(s, sec + QLatin1Char('/') + k);
        if (!stored.isEmpty()) {
            s.remove(stored);
            changed = true;
        }
    } else {
        const QString prefix = sec + QLatin1Char('/');
        const QStringList keys = s.allKeys();
        for (const QString &stored : keys) {
            // The prefix match ignores case and also catches keys in subsections, such as
            // "sec/sub/k".
            if (stored.startsWith(prefix, Qt::CaseInsensitive)) {
                s.remove(stored);
                changed = true;
            }
        }
    }
    // The file is rewritten only when something was removed.
    if (changed)
        writeOut(s);
}

} // namespace settings
