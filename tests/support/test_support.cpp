#include "tests/support/test_support.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/regional.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

namespace {

std::unique_ptr<ui::ScriptedDialogs> &current()
{
    static std::unique_ptr<ui::ScriptedDialogs> d;
    return d;
}

class Listener : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        current() = std::make_unique<ui::ScriptedDialogs>();
        current()->setFailureHandler([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
        ui::setDialogs(current().get());
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        if (current()) {
            const QStringList left = current()->takeUnconsumed();
            for (const QString &m : left)
                ADD_FAILURE() << m.toStdString();
        }
        ui::setDialogs(nullptr);
        current().reset();
        rt::setRegional(rt::RegionalSettings::argentina());
        rt::resetClock();
        rt::setAppPath(QString());
        rt::setExeName(QString());
    }
};

} // namespace

ui::ScriptedDialogs &dialogs()
{
    if (!current()) {
        current() = std::make_unique<ui::ScriptedDialogs>();
        ui::setDialogs(current().get());
    }
    return *current();
}

QString sourceDir()
{
    const QString env = qEnvironmentVariable("TERLAMO_SOURCE_DIR");
    if (!env.isEmpty())
        return env;
    return QStringLiteral(TERLAMO_SOURCE_DIR_DEFAULT);
}

QString fixturePath(const QString &relative)
{
    return sourceDir() + QStringLiteral("/tests/fixtures/") + relative;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(bytes);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void installListeners()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new Listener);
}

} // namespace testsupport
