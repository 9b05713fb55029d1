/*
 * Keeps test overrides for the program folder and the executable name in function-local statics.
 * When an override is empty it falls back to the environment, the running application and finally
 * fixed defaults.
 */
#include "platform/runtime/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace rt {

namespace {
QString &appPathOverride()
{
    static QString s;
    return s;
}
QString &exeNameOverride()
{
    static QString s;
    return s;
}
} // namespace

QString environ(const QString &name)
{
    // The name is passed in the local 8-bit encoding; an unset variable gives an empty string.
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QString appPath()
{
    if (!appPathOverride().isEmpty())
        return appPathOverride();
    const QString home = qEnvironmentVariable("TERLAMO_HOME");
    QString p = !home.isEmpty() ? home : QCoreApplication::applicationDirPath();
    if (p.isEmpty())
        p = QDir::currentPath();
    // Trailing slashes are removed, but a lone "/" is kept.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

void setAppPath(const QString &path)
{
    appPathOverride() = path;
}

QString exeName()
{
    if (!exeNameOverride().isEmpty())
        return exeNameOverride();
    QString n = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return n.isEmpty() ? QStringLiteral("terlamo") : n;
}

void setExeName(const QString &name)
{
    exeNameOverride() = name;
}

} // namespace rt
