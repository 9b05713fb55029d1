/*
 * Splits bar-separated series and lot texts into entry lists, then pairs the two lists by position
 * to keep the lots whose series reads as an amount above zero. Each risky step runs through an
 * rt::StepRunner whose error handler is gDB().TratamientoErrores. A flag set at the end of a step
 * tells whether that step ran to its end, and a position or index past the 16-bit range raises
 * error 6.
 */
#include "voucher_prep/series_lotes.h"

#include "db/db_dll.h"
#include "outside/koruval2/funciones.h"
#include "platform/runtime/step_runner.h"

namespace ModGlobal {

namespace {

// This is the largest signed 16-bit value; a bar position or a lot index above it raises the
// overflow.
constexpr qsizetype kMaximo16 = 32767;

rt::StepRunner manejador(const QString &rutina)
{
    return rt::StepRunner([rutina](const ErrorVB &e) -> int {
        return gDB().TratamientoErrores(e, rt::Variant(2), rt::Variant(rutina));
    });
}

[[noreturn]] void desborde()
{
    throw ErrorVB(6, QStringLiteral("Overflow"));
}

// 1-based position of the first bar (0 when none; with `hastaElFinal`, the length plus one).
int posicionBarra(const QString &texto, bool hastaElFinal)
{
    // indexOf gives -1 when there is no bar, so p is 0; "ab|c" gives 3.
    qsizetype p = texto.indexOf(QLatin1Char('|')) + 1;
    if (p == 0 && hastaElFinal)
        p = texto.size() + 1;
    if (p > kMaximo16)
        desborde();
    return int(p);
}

} // namespace

void Cuenta_Series_Y_Lotes(const QString &Texto, QStringList &Lista)
{
    // The list always ends with one empty text: each entry overwrites that last slot and then
    // appends a new one.
    Lista = QStringList { QString() };
    QString resto = Texto.trimmed();
    if (resto.startsWith(QLatin1Char('|')))
        resto.remove(0, 1);
    auto paso = manejador(QStringLiteral("Cuenta_Series_Y_Lotes%"));
    int p = 0;
    bool hallada = false;
    paso([&] {
        p = posicionBarra(resto, false);
        hallada = true;
    });
    if (!hallada)
        return;
    if (p == 0) {
        if (resto.isEmpty())
            return;
        Lista.last() = resto.trimmed();
        Lista.append(QString());
        return;
    }
    // Trace for "|1|2": it trims to "1|2", and the bar at 2 gives "1". The rest "2" has no bar, so
    // p becomes 2 and takes all of it. The list ends as "1", "2", "".
    while (true) {
        Lista.last() = resto.left(p - 1).trimmed();
        Lista.append(QString());
        resto = resto.mid(p);
        if (resto.trimmed().isEmpty())
            return;
        hallada = false;
        paso([&] {
            p = posicionBarra(resto, true);
            hallada = true;
        });
        if (!hallada)
            return;
    }
}

QString Cuenta_Series_Lotes(QString &Lotes, const QString &Series)
{
    const KoruVal2::Funciones f;
    Lotes = f.QuitarCaracteres(Lotes, QString(QChar(0xFF)));
    QStringList series;
    QStringList lotes;
    Cuenta_Series_Y_Lotes(Series, series);
    Cuenta_Series_Y_Lotes(Lotes, lotes);
    QString resultado;
    auto paso = manejador(QStringLiteral("Cuenta_Series_Lotes"));
    bool completo = false;
    paso([&] {
        for (qsizetype i = 0; i < lotes.size(); ++i) {
            if (i > kMaximo16)
                desborde();
            if (i < series.size() && f.TextoAMoneda(series.at(i)) > rt::Currency(0))
                resultado += lotes.at(i) + QLatin1Char(' ');
        }
        completo = true;
    });
    if (!completo && paso.lastAnswer() != rt::AnswerIgnore)
        return QString();
    return resultado;
}

} // namespace ModGlobal
