/*
 * Turns an open recordset into the list dialog's columns and rows. columnas looks only at the
 * fields' types, sizes and names. leerFilas walks the records from the current one to the end,
 * appending each row's cells to a TablaFilas and marking the row checked, bold or coloured as the
 * options ask. A row's ErrorVB goes to the options' handler or the shared one, whose answer
 * retries the row, skips it or stops the load; the rows read before a stop or a cancel are
 * returned.
 */
#include "lookup/carga.h"

#include "core/config.h"
#include "core/errors.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"

namespace consultas {

namespace {

bool contiene(const QString &texto, const char *parte)
{
    return texto.contains(QLatin1String(parte), Qt::CaseInsensitive);
}

// Column positions of the optional features; -1 leaves a feature off.
struct Indices
{
    int devuelto = -1;
    int puntoPedido = -1;
    int stock = -1;
};

} // namespace

std::vector<ColumnaLista> columnas(const ado::Recordset &rs, const OpcionesCarga &o)
{
    // Article statements are recognised by either view name anywhere in the statement text, letter
    // case ignored.
    const bool articulos = contiene(o.sql, "V_MA_ARTICULOS") || contiene(o.sql, "STK_MA_ARTICULOS");
    const auto &fields = rs.Fields();
    std::vector<ColumnaLista> cols;
    for (long j = 0; j < fields->Count(); ++j) {
        const ado::Field &f = *fields->Item(j);
        int w = int(f.DefinedSize());
        // Currency and numeric fields get 12 before the cap, so the cap of 60 bites on text sizes:
        // a 255-character field shows 60 wide.
        if (f.Type() == ado::adCurrency || f.Type() == ado::adNumeric)
            w = 12;
        w = qMin(w, 60);
        QString encabezado = f.Name();
        if (articulos) {
            for (int k = 1; k <= 8; ++k) {
                // Only the heading changes: PRECIO3 shows the NOM_PCLASE3 setting, while campo
                // keeps the field name for the search box.
                if (encabezado.compare(QStringLiteral("PRECIO%1").arg(k), Qt::CaseInsensitive) == 0)
                    encabezado = ModGlobal::Cfg(QStringLiteral("NOM_PCLASE%1").arg(k));
            }
        } else if (o.valoresDefault == QLatin1String("@10")) {
            // This is added after the cap, so such a column can reach 70.
            w += 10;
        }
        cols.push_back({ encabezado, f.Name(), w });
    }
    return cols;
}

int nivelStock(double puntoPedido, double stock)
{
    // Reorder point 0 with stock 5 gives 1. Point 10 with stock 15 gives 2, with stock 5 gives 3,
    // and with stock exactly 10 gives 4. Point 0 with stock 0 also gives 4.
    if (puntoPedido == 0 && stock > 0)
        return 1;
    if (puntoPedido > 0 && stock > puntoPedido)
        return 2;
    if (puntoPedido > 0 && stock < puntoPedido)
        return 3;
    return 4;
}

std::optional<QColor> colorDe(const rt::Variant &valor)
{
    const QString texto = gFunciones().ValorATexto(valor).trimmed();
    if (texto.isEmpty())
        return std::nullopt;
    // Only the low 32 bits of the truncated number are kept. Bytes run red, green, blue from the
    // low end, and the fourth is ignored: n = 255 gives (255,0,0), and n = 65280 gives (0,255,0).
    const auto n = static_cast<quint32>(qint64(rt::Val(texto)));
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

bool enValoresDefault(const QString &valor, const QString &valoresDefault)
{
    return !valoresDefault.isEmpty()
        && valoresDefault.contains(valor.trimmed(), Qt::CaseInsensitive);
}

ResultadoCarga leerFilas(
    ado::Recordset &rs, const OpcionesCarga &o, const std::function<bool(int filas)> &avance)
{
    const KoruVal2::Funciones &fn = gFunciones();
    const auto &fields = rs.Fields();
    const int n = int(fields->Count());
    Indices ix;
    if (o.casillas && !o.campoDevuelto.isEmpty())
        ix.devuelto = fields->indexOf(QStringView(o.campoDevuelto));
    // The search for "articulos" ignores case, so the V_MA_ARTICULOS views qualify too. Colouring
    // then also needs both the PUNTOPEDIDO and Stock columns.
    const bool colores = contiene(o.sql, "articulos")
        && o.muestraStock.compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
    if (colores) {
        ix.puntoPedido = fields->indexOf(QLatin1StringView("PUNTOPEDIDO"));
        ix.stock = fields->indexOf(QLatin1StringView("Stock"));
    }
    // The fields, resolved once.
    std::vector<const ado::Field *> campos;
    for (int i = 0; i < n; ++i)
        campos.push_back(fields->Item(i).get());
    // Index k holds the colour of level k+1. A blank level value leaves that level's rows
    // uncoloured and not bold.
    std::optional<QColor> paleta[4];
    for (int k = 0; k < 4; ++k)
        paleta[k] = colorDe(o.niveles[k]);
    auto numero = [&](int i) {
        return fn.TextoAMoneda(fn.ValorATexto(campos[std::size_t(i)]->Value())).toDouble();
    };

    ResultadoCarga r;
    // An empty recordset returns no rows and no cancel, without calling avance.
    if (rs.Bof() && rs.Eof())
        return r;
    // A row's texts are gathered first, so that a row that fails half-way leaves nothing.
    std::vector<QString> textos(static_cast<std::size_t>(n));
    while (!rs.Eof()) {
        try {
            // Cells as the list shows them: the row's text trimmed, every further cell the
            // value's text as read, so that a fixed-width value (a recipient's Id) keeps its
            // positions.
            for (int i = 0; i < n; ++i)
                textos[std::size_t(i)] = fn.ValorATexto(campos[std::size_t(i)]->Value());
            bool marcada = false, negrita = false;
            std::optional<QColor> color;
            if (ix.devuelto >= 0)
                marcada = enValoresDefault(textos[std::size_t(ix.devuelto)], o.valoresDefault);
            if (ix.puntoPedido >= 0 && ix.stock >= 0) {
                color = paleta[nivelStock(numero(ix.puntoPedido), numero(ix.stock)) - 1];
                negrita = color.has_value();
            }
            for (int i = 0; i < n; ++i)
                r.filas.agregarCelda(i == 0 ? QStringView(textos[0]).trimmed()
                                            : QStringView(textos[std::size_t(i)]));
            r.filas.terminarFila(marcada, negrita, color);
            rs.MoveNext();
        } catch (const ErrorVB &e) {
            const int respuesta = o.manejador
                ? o.manejador(e)
                : ModGlobal::ManejoError(e, {}, rt::Variant(QStringLiteral("FORM_LOAD")));
            // Retry reads the current record again. Ignore moves past it and swallows any error of
            // that move. Any other answer ends the load and keeps the rows read.
            if (respuesta == rt::AnswerRetry)
                continue;
            if (respuesta != rt::AnswerIgnore)
                break;
            rt::ignoreErrors([&] { rs.MoveNext(); });
        }
        // The check also runs after an ignored row, so avance can see the same count twice, or 0
        // when the first record is ignored. A retried row skips the check.
        if (avance && r.filas.size() % 256 == 0 && avance(int(r.filas.size()))) {
            r.cancelada = true;
            break;
        }
    }
    return r;
}

} // namespace consultas
