/*
 * Turns a selection formula into an SQL condition whose values are bound separately. The formula
 * is read as tokens and parsed by recursive descent in this order: OR chains, AND chains, NOT, a
 * comparison or LIKE, then a single value. Every literal becomes a "?" and its value is appended
 * to one list. Parsing runs left to right and chains keep their order, so the list stays in step
 * with the placeholders. Any error throws ErrorVB with a one-based position. Token counting and
 * reading "name = value" text reuse the same rules.
 */
#include "outside/motorrep/formula.h"

#include "platform/runtime/errorvb.h"
#include "platform/runtime/oledate.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

namespace MotorRep {

namespace {

// How a parsed piece may be used: only Logico may stand as the whole formula or as an operand of
// AND, OR and NOT, and a Logico piece is never compared.
enum class Tipo { Logico, Valor, Texto };

struct Nodo
{
    QString sql;
    Tipo tipo = Tipo::Valor;
    bool literalTexto = false; // a quoted text: its value is the last bound value
};

// Menos is its own token because "-" is only read as the sign of the number that follows.
enum class Tok { Fin, Campo, Texto, Numero, Nombre, Op, AbreP, CierraP, Coma, Menos };

struct Token
{
    Tok tipo = Tok::Fin;
    QString texto; // operator, name, text value, number text
    // Set only for a Campo token: the text before and after the first dot inside the braces.
    QString vista, columna;
    // Offset of the token's first character after skipped spaces; error() reports it plus one.
    qsizetype pos = 0;
};

// Keeps references to the formula and the field resolver, so both must outlive it. The constructor
// already reads the first token and can throw.
class Compilador
{
public:
    Compilador(const QString &f, const ResolverCampo &campo)
        : m_f(f)
        , m_campo(campo)
    {
        avanzar();
    }

    CondicionSql compilar()
    {
        Nodo n = expresion();
        // A complete expression that leaves tokens unread is an error. For example, "a = b = c"
        // stops after "a = b".
        if (m_tok.tipo != Tok::Fin)
            error(QStringLiteral("sobra texto"));
        exigirLogico(n);
        return { n.sql, m_valores };
    }

    // The tokens from here up to the end, or up to the first that cannot be read.
    quint64 contar()
    {
        quint64 n = 0;
        try {
            for (; m_tok.tipo != Tok::Fin; avanzar())
                ++n;
        } catch (const ErrorVB &) {
            // Compiling stops there as well.
        }
        return n;
    }

private:
    // Parentheses, NOT and function calls nest at most this deep: the parser recurses once a
    // level, and the stack must never run out on what a user types.
    static constexpr int kMaxAnidado = 200;
    // Terms of one operator written without parentheses around them (see unir).
    static constexpr qsizetype kTramo = 64;

    // Guard that counts one nesting level while it lives; the destructor undoes the count even
    // when parsing throws.
    struct Anidado
    {
        explicit Anidado(Compilador &c)
            : m_c(c)
        {
            if (m_c.m_anidado >= kMaxAnidado)
                m_c.error(
                    QStringLiteral("demasiados niveles anidados (más de %1)").arg(kMaxAnidado));
            ++m_c.m_anidado;
        }
        ~Anidado() { --m_c.m_anidado; }
        Anidado(const Anidado &) = delete;
        Anidado &operator=(const Anidado &) = delete;
        Compilador &m_c;
    };

    [[noreturn]] void error(const QString &que, qsizetype pos = -1) const
    {
        // Positions are zero-based offsets, so a fault at the first character is reported as
        // position 1.
        const qsizetype p = (pos < 0 ? m_tok.pos : pos) + 1;
        throw ErrorVB(kErrorFormula,
            QStringLiteral("Fórmula de selección incorrecta (posición %1): %2").arg(p).arg(que),
            QStringLiteral("MotorRep.Reporte"));
    }

    void exigirLogico(const Nodo &n) const
    {
        if (n.tipo != Tipo::Logico)
            error(QStringLiteral("se esperaba una comparación"));
    }

    bool esPalabra(const char *p) const
    {
        return m_tok.tipo == Tok::Nombre
            && m_tok.texto.compare(QLatin1String(p), Qt::CaseInsensitive) == 0;
    }

    void avanzar()
    {
        const qsizetype n = m_f.size();
        while (m_i < n && m_f[m_i].isSpace())
            ++m_i;
        m_tok = Token();
        m_tok.pos = m_i;
        if (m_i >= n)
            return;
        const QChar c = m_f[m_i];
        if (c == u'{') {
            const qsizetype fin = m_f.indexOf(u'}', m_i);
            if (fin < 0)
                error(QStringLiteral("falta la llave de cierre del campo"));
            // The first dot splits view from column: {a.b.c} gives view "a" and column "b.c",
            // while {.x} and {x.} are rejected.
            const QString dentro = m_f.mid(m_i + 1, fin - m_i - 1).trimmed();
            const qsizetype punto = dentro.indexOf(u'.');
            if (punto <= 0 || punto == dentro.size() - 1)
                error(QStringLiteral("campo incorrecto {%1}").arg(dentro));
            m_tok.tipo = Tok::Campo;
            m_tok.vista = dentro.left(punto).trimmed();
            m_tok.columna = dentro.mid(punto + 1).trimmed();
            m_i = fin + 1;
        } else if (c == u'\'' || c == u'"') {
            QString v;
            qsizetype i = m_i + 1;
            for (;; ++i) {
                if (i >= n)
                    error(QStringLiteral("falta el apóstrofo de cierre"));
                if (m_f[i] == c) {
                    // A doubled quote of the same kind stands for one quote inside the text:
                    // 'it''s' reads as it's.
                    if (i + 1 < n && m_f[i + 1] == c) {
                        v += c;
                        ++i;
                        continue;
                    }
                    break;
                }
                v += m_f[i];
            }
            m_tok.tipo = Tok::Texto;
            m_tok.texto = v;
            m_i = i + 1;
        } else if (c.isDigit() || (c == u'.' && m_i + 1 < n && m_f[m_i + 1].isDigit())) {
            qsizetype i = m_i;
            // Digits and dots are taken greedily, so "1.2.3" becomes one token and only fails
            // later, in numero().
            while (i < n && (m_f[i].isDigit() || m_f[i] == u'.'))
                ++i;
            m_tok.tipo = Tok::Numero;
            m_tok.texto = m_f.mid(m_i, i - m_i);
            m_i = i;
        } else if (c.isLetter() || c == u'_') {
            qsizetype i = m_i;
            while (i < n && (m_f[i].isLetterOrNumber() || m_f[i] == u'_'))
                ++i;
            m_tok.tipo = Tok::Nombre;
            m_tok.texto = m_f.mid(m_i, i - m_i);
            m_i = i;
        } else if (c == u'(' || c == u')' || c == u',' || c == u'-') {
            m_tok.tipo = c == u'(' ? Tok::AbreP
                : c == u')'        ? Tok::CierraP
                : c == u','        ? Tok::Coma
                                   : Tok::Menos;
            ++m_i;
        } else if (c == u'=' || c == u'<' || c == u'>') {
            QString op(c);
            // A second character is taken only for "<=", ">=", "==" or "<>". The operator text
            // goes into the SQL unchanged.
            if (m_i + 1 < n && (m_f[m_i + 1] == u'=' || (c == u'<' && m_f[m_i + 1] == u'>')))
                op += m_f[m_i + 1];
            m_tok.tipo = Tok::Op;
            m_tok.texto = op;
            m_i += op.size();
        } else {
            error(QStringLiteral("carácter inesperado '%1'").arg(c));
        }
    }

    Nodo expresion() { return cadena("OR", &Compilador::conjuncion); }

    Nodo conjuncion() { return cadena("AND", &Compilador::negacion); }

    // A chain of one operator, "a OR b OR c ...": its terms are read in a loop, not by
    // recursion, and joined once at the end, so a long chain compiles in linear time.
    Nodo cadena(const char *op, Nodo (Compilador::*termino)())
    {
        // The first term is read before the operator is known. A lone term is returned as it is,
        // so a plain value can still reach comparacion's caller.
        Nodo primero = (this->*termino)();
        if (!esPalabra(op))
            return primero;
        exigirLogico(primero);
        QStringList terminos { std::move(primero.sql) };
        while (esPalabra(op)) {
            avanzar();
            Nodo n = (this->*termino)();
            exigirLogico(n);
            terminos << std::move(n.sql);
        }
        Nodo r;
        r.tipo = Tipo::Logico;
        unir(r.sql, terminos, 0, terminos.size(), QLatin1String(" %1 ").arg(QLatin1String(op)));
        return r;
    }

    // Appends terms [desde, hasta) joined by `op`. A chain longer than kTramo is written as
    // at most kTramo parenthesised runs, each joined the same way: the database parses a
    // flat chain as a tree as deep as the chain is long (SQLite refuses one deeper than
    // 1,000), and the runs keep that depth near kTramo times the few levels of runs.
    static void unir(QString &sql, const QStringList &terminos, qsizetype desde, qsizetype hasta,
        const QString &op)
    {
        const qsizetype n = hasta - desde;
        if (n <= kTramo) {
            for (qsizetype i = desde; i < hasta; ++i) {
                if (i > desde)
                    sql += op;
                sql += terminos[i];
            }
            return;
        }
        // Run size is rounded up. With 100 terms it is 2, giving 50 runs of two. With 5000 terms
        // it is 79, giving 64 runs, and each run is split again into runs of 2.
        const qsizetype porTramo = (n + kTramo - 1) / kTramo;
        for (qsizetype i = desde; i < hasta; i += porTramo) {
            if (i > desde)
                sql += op;
            sql += u'(';
            unir(sql, terminos, i, std::min(hasta, i + porTramo), op);
            sql += u')';
        }
    }

    Nodo negacion()
    {
        // NOT recurses once for each NOT, so "NOT NOT x" nests two levels and counts against
        // kMaxAnidado.
        if (esPalabra("NOT")) {
            const Anidado nivel(*this);
            avanzar();
            Nodo n = negacion();
            exigirLogico(n);
            return { QLatin1String("NOT ") + n.sql, Tipo::Logico };
        }
        return comparacion();
    }

    Nodo comparacion()
    {
        Nodo izq = valor();
        if (m_tok.tipo == Tok::Op) {
            const QString op = m_tok.texto;
            avanzar();
            Nodo der = valor();
            // A text may be compared with a field or a number. Only a condition on either side is
            // refused.
            if (izq.tipo == Tipo::Logico || der.tipo == Tipo::Logico)
                error(QStringLiteral("no se compara una condición"));
            return { QStringLiteral("(%1 %2 %3)").arg(izq.sql, op, der.sql), Tipo::Logico };
        }
        if (esPalabra("LIKE")) {
            if (izq.tipo == Tipo::Logico)
                error(QStringLiteral("no se compara una condición"));
            avanzar();
            if (m_tok.tipo != Tok::Texto)
                error(QStringLiteral("se esperaba un texto entre apóstrofos después de LIKE"));
            // The LIKE pattern is bound as a value, after any values of the left side, matching
            // the order of the "?" marks.
            m_valores << rt::Variant(patronLike(m_tok.texto));
            avanzar();
            return { QStringLiteral("(%1 LIKE ? ESCAPE '\\')").arg(izq.sql), Tipo::Logico };
        }
        return izq;
    }

    // Converts the wildcard pattern to SQL LIKE syntax with backslash as the escape character,
    // which the ESCAPE clause in comparacion names. For example, "A*_1?" becomes "A%\_1_".
    static QString patronLike(const QString &p)
    {
        QString r;
        for (const QChar c : p) {
            if (c == u'*')
                r += u'%';
            else if (c == u'?')
                r += u'_';
            else if (c == u'%' || c == u'_' || c == u'[' || c == u'\\')
                r += u'\\', r += c;
            else
                r += c;
        }
        return r;
    }

    Nodo valor()
    {
        // The position is saved before dispatch so that an error at the end of the formula points
        // at where the missing value belongs.
        const qsizetype pos = m_tok.pos;
        switch (m_tok.tipo) {
        case Tok::AbreP: {
            const Anidado nivel(*this);
            avanzar();
            Nodo n = expresion();
            if (m_tok.tipo != Tok::CierraP)
                error(QStringLiteral("falta el paréntesis de cierre"));
            avanzar();
            n.sql = u'(' + n.sql + u')';
            return n;
        }
        case Tok::Campo: {
            const QString sql = m_campo(m_tok.vista, m_tok.columna);
            avanzar();
            return { sql, Tipo::Valor };
        }
        case Tok::Texto:
            m_valores << rt::Variant(m_tok.texto);
            avanzar();
            return { QStringLiteral("?"), Tipo::Texto, true };
        case Tok::Numero:
        case Tok::Menos:
            // A minus sign is only accepted in front of a number literal, so negative fields or
            // parenthesised expressions cannot be written.
            return numero();
        case Tok::Nombre:
            return funcion();
        case Tok::Fin:
            error(QStringLiteral("falta un valor al final"), pos);
        default:
            error(QStringLiteral("se esperaba un valor"), pos);
        }
    }

    Nodo numero()
    {
        bool negativo = false;
        if (m_tok.tipo == Tok::Menos) {
            negativo = true;
            avanzar();
        }
        if (m_tok.tipo != Tok::Numero)
            error(QStringLiteral("se esperaba un número"));
        bool ok = false;
        const QString t = (negativo ? QStringLiteral("-") : QString()) + m_tok.texto;
        // Text without a dot is tried as a 64-bit integer first. Text that overflows, such as
        // twenty nines, or that has a dot is tried as a double. Text that fails both, such as
        // "1.2.3", is an error.
        if (!t.contains(u'.')) {
            const qlonglong v = t.toLongLong(&ok);
            if (ok)
                m_valores << rt::Variant(v);
        }
        if (!ok) {
            const double d = t.toDouble(&ok);
            if (!ok)
                error(QStringLiteral("número incorrecto %1").arg(t));
            m_valores << rt::Variant(d);
        }
        avanzar();
        return { QStringLiteral("?"), Tipo::Valor };
    }

    // Reads `cuantos` comma-separated integer literals without signs, as date() and datetime()
    // take them.
    QList<int> enteros(int cuantos)
    {
        QList<int> r;
        for (int i = 0; i < cuantos; ++i) {
            if (i > 0) {
                if (m_tok.tipo != Tok::Coma)
                    error(QStringLiteral("se esperaba una coma"));
                avanzar();
            }
            if (m_tok.tipo != Tok::Numero)
                error(QStringLiteral("se esperaba un número entero"));
            bool ok = false;
            r << m_tok.texto.toInt(&ok);
            if (!ok)
                error(QStringLiteral("número entero incorrecto"));
            avanzar();
        }
        return r;
    }

    Nodo funcion()
    {
        const QString nombre = m_tok.texto.toLower();
        const qsizetype pos = m_tok.pos;
        avanzar();
        // true and false are the only names accepted without parentheses. Each becomes a constant
        // comparison, so it is Logico like any other condition.
        if (nombre == u"true" || nombre == u"false")
            return { nombre == u"true" ? QStringLiteral("(1 = 1)") : QStringLiteral("(1 = 0)"),
                Tipo::Logico };
        if (m_tok.tipo != Tok::AbreP)
            error(QStringLiteral("palabra desconocida %1").arg(nombre), pos);
        avanzar();
        Nodo r;
        if (nombre == u"date" || nombre == u"datetime") {
            const QList<int> p = enteros(nombre == u"date" ? 3 : 6);
            // A date that does not exist, such as a day past the end of its month, or a time out
            // of range, fails isValid() and becomes an error.
            const QDate d(p[0], p[1], p[2]);
            const QTime t = p.size() > 3 ? QTime(p[3], p[4], p[5]) : QTime(0, 0);
            if (!d.isValid() || !t.isValid())
                error(QStringLiteral("fecha incorrecta"), pos);
            m_valores << rt::Variant(rt::OleDate::fromDateTime(QDateTime(d, t)));
            r = { QStringLiteral("?"), Tipo::Valor };
        } else {
            // Every other function takes exactly one value argument, and the call counts as a
            // nesting level like a parenthesis.
            const Anidado nivel(*this);
            Nodo a = valor();
            if (a.tipo == Tipo::Logico)
                error(QStringLiteral("se esperaba un valor"), pos);
            static const QHash<QString, QString> funciones {
                { QStringLiteral("trimleft"), QStringLiteral("LTRIM(%1)") },
                { QStringLiteral("trimright"), QStringLiteral("RTRIM(%1)") },
                { QStringLiteral("trim"), QStringLiteral("LTRIM(RTRIM(%1))") },
                { QStringLiteral("uppercase"), QStringLiteral("UPPER(%1)") },
                { QStringLiteral("lowercase"), QStringLiteral("LOWER(%1)") },
                { QStringLiteral("tonumber"), QStringLiteral("CAST(%1 AS FLOAT)") },
            };
            const auto f = funciones.constFind(nombre);
            if (f == funciones.cend())
                error(QStringLiteral("función desconocida %1").arg(nombre), pos);
            // The argument's SQL is placed into the template, and any values it bound are already
            // in the list in order.
            r = { f->arg(a.sql), Tipo::Valor };
        }
        if (m_tok.tipo != Tok::CierraP)
            error(QStringLiteral("falta el paréntesis de cierre"));
        avanzar();
        return r;
    }

    const QString &m_f;
    const ResolverCampo &m_campo;
    qsizetype m_i = 0;
    Token m_tok;
    // Bound values in the order their "?" marks appear in the SQL.
    QList<rt::Variant> m_valores;
    int m_anidado = 0;
};

} // namespace

CondicionSql compilarFormula(const QString &formula, const ResolverCampo &campo)
{
    // An empty or all-space formula gives an empty condition instead of an error.
    if (formula.trimmed().isEmpty())
        return {};
    return Compilador(formula, campo).compilar();
}

quint64 tokensFormula(const QString &formula)
{
    // The resolver is never called, because contar() only reads tokens and does not parse them.
    const ResolverCampo ninguno;
    try {
        return Compilador(formula, ninguno).contar();
    } catch (const ErrorVB &) {
        // The constructor reads the first token, so a fault there throws here, outside contar()'s
        // own catch.
        return 0; // its first token cannot be read: nothing compiles
    }
}

bool leerAsignacion(const QString &texto, QString *nombre, QString *valor)
{
    // Only the first "=" splits the text: "a = b = c" gives name "a" and value "b = c". A missing
    // "=" or one at the start fails.
    const qsizetype igual = texto.indexOf(u'=');
    if (igual <= 0)
        return false;
    const QString n = texto.left(igual).trimmed();
    if (n.isEmpty())
        return false;
    QString v = texto.mid(igual + 1).trimmed();
    // Quotes are removed only when the same quote opens and closes the value, and doubled quotes
    // inside collapse to one.
    if (v.size() >= 2 && (v.front() == u'\'' || v.front() == u'"') && v.back() == v.front()) {
        const QChar q = v.front();
        v = v.mid(1, v.size() - 2).replace(QString(2, q), QString(q));
    }
    *nombre = n;
    *valor = v;
    return true;
}

} // namespace MotorRep
