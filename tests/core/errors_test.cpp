// The shared error handler: box, answers and the VXERR.LOG line in the temporary folder.
#include "core/errors.h"
#include "core/routines.h"

#include "outside/koruval2/koruval2.h"
#include "platform/runtime/clock.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2021, 3, 25), QTime(9, 7, 3));

// Sets (or unsets, for a null value) an environment variable for the scope.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QString &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

class ManejoErrorTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    QString logPath() const { return ModGlobal::CarpetaTemporal() + QStringLiteral("VXERR.LOG"); }

    QTemporaryDir tmp;
    ScopedEnv temp{"TEMP", QStringLiteral("x")};
    // Outer blanks of TMP do not count.
    ScopedEnv tmpVar{"TMP", QStringLiteral("  ") + tmp.path() + QStringLiteral("  ")};
    rt::ScopedClock clock{kNow};
};

TEST_F(ManejoErrorTest, BoxTitleAnswerAndLogLine)
{
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("Ha ocurrido el Siguiente Error (13) No coinciden los tipos"),
        QStringLiteral("Terlamo - Cfg Aviso al operador!!! - 2 "), 4);
    const ErrorVB e(13, QStringLiteral(" No coinciden los tipos "), QStringLiteral("Terlamo"));
    EXPECT_EQ(ModGlobal::ManejoError(e, {}, rt::Variant(QStringLiteral("Cfg"))), 4);
    EXPECT_EQ(testsupport::dialogs().shown().at(0).style, 18);
    EXPECT_TRUE(logPath().startsWith(tmp.path() + QLatin1Char('/')));
    EXPECT_EQ(testsupport::readFile(logPath()),
              QByteArray("03-25-2021 09:07:03 Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error "
                         "(13) No coinciden los tipos Respondi\xF3 : Reintentar\r\n"));
}

TEST_F(ManejoErrorTest, AnswersWordsAndMissingRoutine)
{
    struct Case
    {
        int buttons;
        int answer;
        QByteArray word;
    };
    const Case cases[] = {{18, 3, "Abortar"}, {18, 5, "Ignorar"}, {4, 6, "S\xED"}, {4, 7, "No"},
                          {1, 2, "Cancelar"}, {1, 1, ""}};
    QByteArray expected;
    for (const Case &c : cases) {
        testsupport::dialogs().expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (-5) d"),
                                            QStringLiteral("src Aviso al operador!!! - 2 "), c.answer);
        EXPECT_EQ(ModGlobal::ManejoError(ErrorVB(-5, QStringLiteral("d"), QStringLiteral("src")),
                                         rt::Variant(c.buttons)),
                  c.answer);
        expected += "03-25-2021 09:07:03 Rutina:  Mensaje Ha ocurrido el Siguiente Error (-5) d "
                    "Respondi\xF3 : "
            + c.word + "\r\n";
    }
    EXPECT_EQ(testsupport::readFile(logPath()), expected);
}

TEST_F(ManejoErrorTest, NumberZeroOnlyCreatesTheLog)
{
    ASSERT_FALSE(QFile::exists(logPath()));
    EXPECT_EQ(ModGlobal::ManejoError(ErrorVB(0, QStringLiteral("x")), {}, rt::Variant(QStringLiteral("R"))), 0);
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());
    EXPECT_TRUE(QFile::exists(logPath()));
    EXPECT_EQ(QFile(logPath()).size(), 0);
}

TEST(ManejoErrorFolder, WhichTemporaryFolder)
{
    QTemporaryDir a;
    rt::ScopedClock clock(kNow);
    const QString library = gEntorno().CarpetaTemporal();
    struct Case
    {
        const char *what;
        QString temp;
        QString tmp;
        QString expectedParent;
    };
    const Case cases[] = {
        {"TEMP and TMP set", QStringLiteral("t"), a.path(), a.path() + QLatin1Char('/')},
        {"TEMP set, TMP empty", QStringLiteral("t"), QString(""), library},
        {"TEMP unset", QString(), a.path(), library},
        {"TEMP empty", QString(""), a.path(), library},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv temp("TEMP", c.temp);
        ScopedEnv tmp("TMP", c.tmp);
        const QString folder = ModGlobal::CarpetaTemporal();
        EXPECT_TRUE(folder.startsWith(c.expectedParent)) << folder.toStdString();
        const QString log = folder + QStringLiteral("VXERR.LOG");
        QFile::remove(log);
        testsupport::dialogs().expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (1) e"),
                                            QStringLiteral(" Aviso al operador!!! - 2 "), 5);
        ModGlobal::ManejoError(ErrorVB(1, QStringLiteral("e")));
        EXPECT_TRUE(testsupport::readFile(log).endsWith("Respondi\xF3 : Ignorar\r\n"));
        QFile::remove(log);
    }
}

} // namespace
