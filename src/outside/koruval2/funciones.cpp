/*
 * Implements the text, number and date helpers of Funciones as const functions of their arguments;
 * TextoAMoneda and FechaAFormula also read the current regional settings. Amounts and dates go
 * through the runtime conversion layer, while TextoAEntero parses by hand and hands a normalised
 * number to QLocale::c. TextoAEntero raises ErrorVB 6 (Overflow) when the number does not fit in
 * an int.
 */
#include "outside/koruval2/funciones.h"

#include "platform/runtime/conversion.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/regional.h"

#include <QLocale>
#include <algorithm>
#include <climits>
#include <cmath>

namespace KoruVal2 {

namespace {

bool esSeparador(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool esDigito(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// True when the single group sign at `pos` can be thousands grouping: one to three digits
// before it and exactly three after it.
bool agrupaMiles(const QString &t, qsizetype pos)
{
    // Counts the unbroken digit runs on either side: "1.234" at 1 gives 1 before and 3 after
    // (grouping), "1529.188" gives 4 before (not grouping).
    qsizetype antes = 0;
    for (qsizetype i = pos - 1; i >= 0 && esDigito(t[i]); --i)
        ++antes;
    qsizetype despues = 0;
    for (qsizetype i = pos + 1; i < t.size() && esDigito(t[i]); ++i)
        ++despues;
    return antes >= 1 && antes <= 3 && despues == 3;
}

} // namespace

QString Funciones::AgregarBarra(const QString &ruta) const
{
    if (ruta.isEmpty())
        return ruta;
    qsizetype fin = ruta.size();
    // The whole trailing run of "/" and "\" is dropped before one "/" is added: "dir\\/" becomes
    // "dir/", and a path made only of separators becomes "/".
    while (fin > 0 && esSeparador(ruta[fin - 1]))
        --fin;
    return ruta.left(fin) + QLatin1Char('/');
}

QString Funciones::AlinearIzquierda(const QString &texto, int ancho) const
{
    if (ancho <= 0)
        return {};
    // Truncation is on, so a longer text is cut to `ancho`.
    return texto.leftJustified(ancho, QLatin1Char(' '), true);
}

QString Funciones::AlinearDerecha(const QString &texto, int ancho) const
{
    // This also returns the text whole when `ancho` is zero or negative.
    if (texto.size() >= ancho)
        return texto;
    return texto.rightJustified(ancho, QLatin1Char(' '));
}

int Funciones::ContarPalabras(const QString &texto) const
{
    int palabras = 0;
    bool dentro = false;
    for (QChar c : texto) {
        if (c.isSpace()) {
            dentro = false;
        } else if (!dentro) {
            dentro = true;
            ++palabras;
        }
    }
    return palabras;
}

QString Funciones::QuitarCaracteres(
    const QString &texto, const QString &c1, const QString &c2, const QString &c3) const
{
    QString r = texto;
    // Removed one after another, so removing `c1` can bring together text that then matches `c2`.
    for (const QString *c : { &c1, &c2, &c3 })
        if (!c->isEmpty())
            r.remove(*c, Qt::CaseSensitive);
    return r;
}

QString Funciones::Reemplazar(
    const QString &texto, const QString &buscado, const QString &reemplazo) const
{
    if (buscado.isEmpty())
        return texto;
    QString r = texto;
    return r.replace(buscado, reemplazo, Qt::CaseSensitive);
}

QString Funciones::ReemplazarTexto(
    const QString &texto, const QString &buscado, const QString &reemplazo) const
{
    if (buscado.isEmpty())
        return texto;
    QString r = texto;
    return r.replace(buscado, reemplazo, Qt::CaseInsensitive);
}

QString Funciones::LimpiarTexto(const QString &texto) const
{
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        // Tabs and line breaks are kept: message bodies depend on them.
        if ((u < 32 && u != u'\t' && u != u'\n' && u != u'\r') || u == 127)
            continue;
        r += c;
    }
    return r.trimmed();
}

QString Funciones::NormalizarTexto(const QString &texto) const
{
    return texto.simplified();
}

QString Funciones::LimpiarCampoFijo(const QString &campo) const
{
    // Only blank and NUL count as padding; a tab is content.
    auto relleno = [](QChar c) { return c == QLatin1Char(' ') || c.unicode() == 0; };
    qsizetype ini = 0;
    qsizetype fin = campo.size();
    while (ini < fin && relleno(campo[ini]))
        ++ini;
    while (fin > ini && relleno(campo[fin - 1]))
        --fin;
    return campo.mid(ini, fin - ini);
}

bool Funciones::EstaEnLista(const QString &valor, const QStringList &lista) const
{
    return lista.contains(valor, Qt::CaseSensitive);
}

void Funciones::PartesRuta(const QString &ruta, QString &carpeta, QString &archivo,
    QString &extension, QString &nombre) const
{
    const qsizetype barra = ruta.lastIndexOf(QLatin1Char('/'));
    // lastIndexOf gives -1 when there is no "/", so `carpeta` becomes "" and `archivo` the whole
    // path; "\" is not a separator here.
    carpeta = ruta.left(barra + 1);
    archivo = ruta.mid(barra + 1);
    const qsizetype punto = archivo.lastIndexOf(QLatin1Char('.'));
    // "punto > 0" keeps a leading dot in the name: ".bashrc" has no extension, while "a." gives
    // extension "" and name "a".
    if (punto > 0) {
        extension = archivo.mid(punto + 1);
        nombre = archivo.left(punto);
    } else {
        extension.clear();
        nombre = archivo;
    }
}

QString Funciones::ValorATexto(const rt::Variant &valor) const
{
    if (valor.isNull() || valor.isEmpty())
        return {};
    return valor.toString();
}

rt::Currency Funciones::TextoAMoneda(const QString &texto) const
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    const rt::RegionalSettings &r = rt::regional();
    // Applied only when the two signs differ, no decimal sign is present and exactly one group
    // sign is: with decimal "," and group ".", "1529.188" becomes "1529,188" (1529.188), while
    // "1.234" stays grouping (1234).
    if (r.groupSign != r.decimalSign && !t.contains(r.decimalSign) && t.count(r.groupSign) == 1) {
        const qsizetype pos = t.indexOf(r.groupSign);
        if (!agrupaMiles(t, pos))
            t[pos] = r.decimalSign;
    }
    // An unparsable text gives 0.
    return rt::parseCurrency(t).value_or(rt::Currency());
}

int Funciones::TextoAEntero(const QString &texto) const
{
    // Blanks anywhere are ignored; the number ends at the first other character.
    QString s;
    // Blanks are removed anywhere, so "1 234" reads as 1234.
    s.reserve(texto.size());
    for (QChar c : texto)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n')
            && c != QLatin1Char('\r'))
            s += c;

    qsizetype i = 0;
    QString num;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        num += s[i++];
    qsizetype digitos = 0;
    for (; i < s.size() && esDigito(s[i]); ++i, ++digitos)
        num += s[i];
    // The "." is consumed even with no digits after it; "5." keeps "5" and the scan goes on after
    // the dot.
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        QString dec;
        for (++i; i < s.size() && esDigito(s[i]); ++i)
            dec += s[i];
        if (!dec.isEmpty()) {
            num += QLatin1Char('.') + dec;
            digitos += dec.size();
        }
    }
    // A lone sign or a text starting with a letter gives 0 without raising.
    if (digitos == 0)
        return 0;
    // "d" and "D" are accepted as the exponent mark; an exponent without digits is dropped, so
    // "12e" is 12 and "1.5e2" is 150.
    if (i < s.size()
        && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E') || s[i] == QLatin1Char('d')
            || s[i] == QLatin1Char('D'))) {
        QString exp = QStringLiteral("e");
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == QLatin1Char('-') || s[j] == QLatin1Char('+')))
            exp += s[j++];
        qsizetype expDigitos = 0;
        for (; j < s.size() && esDigito(s[j]); ++j, ++expDigitos)
            exp += s[j];
        if (expDigitos > 0)
            num += exp;
    }
    bool ok = false;
    // The C locale makes "." the decimal sign whatever the regional settings; trunc cuts toward
    // zero, so "-2.7" gives -2.
    const double valor = QLocale::c().toDouble(num, &ok);
    const double entero = std::trunc(valor);
    // "1e10" exceeds INT_MAX and raises; so would any value the C locale cannot read.
    if (!ok || !std::isfinite(entero) || entero < double(INT_MIN) || entero > double(INT_MAX))
        throw ErrorVB(rt::err::Overflow);
    return int(entero);
}

QString Funciones::FormatearCodigo(const QString &valor, int ancho) const
{
    const QString codigo = valor.trimmed();
    if (codigo.isEmpty())
        return {};
    // Digits right-aligned, so that numeric codes sort as numbers; any other code padded on the
    // right, so that a CHAR column compares equal to the bare code. Never cut: a longer code keeps
    // every character, so it cannot collide with another code.
    const bool soloDigitos = std::all_of(codigo.cbegin(), codigo.cend(),
        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // With width 4: "1" gives "   1", "FC" gives "FC  ", and "12345" stays "12345" because
    // truncation is off.
    return soloDigitos ? codigo.rightJustified(ancho, QLatin1Char(' '), false)
                       : codigo.leftJustified(ancho, QLatin1Char(' '), false);
}

QString Funciones::FormatearCodigo(const QString &valor) const
{
    return valor.trimmed();
}

QString Funciones::FechaAFormula(const QString &fecha) const
{
    // NUL characters are dropped only for parsing; a text that is not a date is returned exactly
    // as given.
    const QString t = QString(fecha).remove(QChar(0)).trimmed();
    const auto leida = rt::parseDate(t);
    if (!leida)
        return fecha;
    const QDate d = leida->date();
    // A time alone is not a date.
    const rt::RegionalSettings &r = rt::regional();
    // A time such as "10:30" parses but has no date separator, so it comes back unchanged.
    const bool tieneFecha = t.contains(QLatin1Char('/')) || t.contains(QLatin1Char('-'))
        || t.contains(QLatin1Char('.')) || t.contains(r.dateSeparator);
    if (!tieneFecha || !d.isValid())
        return fecha;
    // Year padded to four digits, month and day to two: day 5 of month 3 ends in ",03,05)".
    return QStringLiteral("Date(%1,%2,%3)")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

void Funciones::PrepararFormulario(QWidget *, bool) const { }

} // namespace KoruVal2
