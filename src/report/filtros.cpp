#include "report/filtros.h"

#include "outside/koruval2/koruval2.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variant.h"

#include <QRegularExpression>

namespace {

enum class Clase { Fecha, Numero, Texto };

Clase claseDe(std::int16_t tipo)
{
    switch (tipo) {
    case 7:
        return Clase::Fecha;
    case 20:
    case 2:
    case 4:
    case 5:
    case 6:
        return Clase::Numero;
    default:
        return Clase::Texto;
    }
}

bool enBlanco(const QString &s)
{
    return s.trimmed().isEmpty();
}

// An end holding "*" is a LIKE pattern (text and number rows).
bool esPatron(const QString &s)
{
    return s.contains(QLatin1Char('*'));
}

// A date end is blank also when only NUL characters and blanks are left.
bool fechaEnBlanco(const QString &s)
{
    return enBlanco(gFunciones().QuitarCaracteres(s, QString(QChar(0))));
}

// Lower end greater than the upper one, read as the row's number type.
bool numeroMayor(std::int16_t tipo, const QString &d, const QString &h)
{
    const rt::Variant vd(d), vh(h);
    switch (tipo) {
    case 20:
        return vd.toLong() > vh.toLong();
    case 2:
        return vd.toInteger() > vh.toInteger();
    case 4:
        return float(vd.toDouble()) > float(vh.toDouble());
    case 6:
        return vd.toCurrency() > vh.toCurrency();
    default:
        return vd.toDouble() > vh.toDouble();
    }
}

// A number end as the formula reads a number: an optional minus sign, digits and an optional
// decimal point (blanks around it allowed).
bool esNumero(const QString &s)
{
    static const QRegularExpression numero(QStringLiteral("^ *-?(\\d+(\\.\\d*)?|\\.\\d+) *$"));
    return numero.match(s).hasMatch();
}

// A number end the formula takes: a number, or a LIKE pattern except on rows of type 5, whose
// field goes through tonumber().
bool numeroValido(std::int16_t tipo, const QString &s)
{
    return (tipo != 5 && esPatron(s)) || esNumero(s);
}

// A date end that gives a date literal of the formula.
bool esFecha(const QString &s)
{
    return rt::IsDate(rt::Variant(s))
        && gFunciones().FechaAFormula(s).startsWith(QLatin1String("Date("));
}

// Text ends ordered as the database orders the row's literals: without regard to case,
// trailing blanks ignored and leading blanks kept (the width a code is aligned to counts).
bool textoMayor(const QString &d, const QString &h)
{
    return rt::StrComp(rt::RTrim(d), rt::RTrim(h), rt::Compare::Text) > 0;
}

// The check of one row; "" when it passes, else the message (without the field).
QString revisar(const FiltroRango &f)
{
    const Clase clase = claseDe(f.Tipo);
    if (clase == Clase::Fecha) {
        const bool d = !fechaEnBlanco(f.Desde), h = !fechaEnBlanco(f.Hasta);
        if ((d && !esFecha(f.Desde)) || (h && !esFecha(f.Hasta)))
            return QStringLiteral("Fecha Desde Incorrecta , Campo : ");
        if (d && h && rt::CDate(f.Hasta) < rt::CDate(f.Desde))
            return QStringLiteral("Fecha Desde Mayor que Hasta , Campo : ");
        return {};
    }
    const bool d = !enBlanco(f.Desde), h = !enBlanco(f.Hasta);
    if (clase == Clase::Numero) {
        if (d && !numeroValido(f.Tipo, f.Desde))
            return QStringLiteral("Desde Incorrecto, Campo : ");
        if (h && !numeroValido(f.Tipo, f.Hasta))
            return QStringLiteral("Hasta Incorrecto, Campo : ");
        // A pattern has no place in the order of numbers.
        if (esPatron(f.Desde) || esPatron(f.Hasta))
            return {};
    }
    if (!d || !h)
        return {};
    const bool mayor = clase == Clase::Numero ? numeroMayor(f.Tipo, f.Desde, f.Hasta)
                                              : textoMayor(f.Desde, f.Hasta);
    return mayor ? QStringLiteral("Desde Mayor que Hasta, Campo : ") : QString();
}

QString comillado(const QString &valor, const QString &q)
{
    if (q.isEmpty())
        return valor;
    return q + QString(valor).replace(QLatin1Char('\''), QLatin1String("''")) + q;
}

// The condition of one row ("" when both ends are open).
QString condicion(const FiltroRango &f)
{
    const Clase clase = claseDe(f.Tipo);
    const QString q = clase == Clase::Texto ? QStringLiteral("'") : QString();
    QString campo = f.Campo;
    if (f.Tipo == 5)
        campo = QStringLiteral("tonumber(") + f.Campo + QStringLiteral(")");
    else if (clase == Clase::Texto && f.SinTrim == 0)
        campo = QStringLiteral("TrimLeft(TrimRight(") + f.Campo + QStringLiteral("))");

    auto valor = [&](const QString &x) {
        return clase == Clase::Fecha ? gFunciones().FechaAFormula(x) : x;
    };
    auto parte = [&](const char *op, const QString &x) {
        return campo + QLatin1String(op) + comillado(valor(x), q) + QStringLiteral(" ");
    };
    auto patron = [&](const QString &x) {
        return campo + QStringLiteral(" LIKE ") + comillado(x, QStringLiteral("'"))
            + QStringLiteral(" ");
    };
    const bool d = clase == Clase::Fecha ? !fechaEnBlanco(f.Desde) : !enBlanco(f.Desde);
    const bool h = clase == Clase::Fecha ? !fechaEnBlanco(f.Hasta) : !enBlanco(f.Hasta);

    QString p;
    if (clase == Clase::Fecha || f.Tipo == 5) {
        if (d)
            p = parte(" >= ", f.Desde);
        if (h)
            p += (enBlanco(p) ? QString() : QStringLiteral(" AND ")) + parte(" <= ", f.Hasta);
        return p;
    }
    const bool likeD = esPatron(f.Desde);
    const bool likeH = esPatron(f.Hasta);
    if (likeD)
        p = QStringLiteral(" (") + patron(f.Desde);
    else if (d)
        p = parte(" >= ", f.Desde);
    if (likeH) {
        const QString junta = likeD ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        p += (enBlanco(p) ? QString() : junta) + patron(f.Hasta);
    } else if (h) {
        p += (enBlanco(p) ? QString() : QStringLiteral(" AND ")) + parte(" <= ", f.Hasta);
    }
    if (likeD)
        p += QStringLiteral(")");
    return p;
}

} // namespace

namespace ModGlobal {

void ArmarFormulaFiltros(const QList<FiltroRango> &Filtros, QString &Formula, QString *Mensaje)
{
    QString resultado;
    int cuenta = 0;
    for (const FiltroRango &f : Filtros) {
        const QString op
            = f.Operador.trimmed().isEmpty() ? QStringLiteral("AND") : f.Operador.trimmed();
        if (!rt::textEquals(op, QStringLiteral("AND"))
            && !rt::textEquals(op, QStringLiteral("OR"))) {
            if (Mensaje)
                *Mensaje = QStringLiteral("Operador logico incorrecto");
            return;
        }
        const QString error = revisar(f);
        if (!error.isEmpty()) {
            if (Mensaje)
                *Mensaje = error + f.Campo;
            return;
        }
        const QString p = condicion(f);
        if (enBlanco(p))
            continue;
        resultado += cuenta++ == 0 ? p : QStringLiteral(" ") + op + QStringLiteral(" ") + p;
    }
    Formula = resultado;
}

} // namespace ModGlobal
