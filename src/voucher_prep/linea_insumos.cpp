/*
 * Writes the supply lines of V_MV_CPTEINSUMOS for the current voucher. It writes a band title, one
 * "IN" row of Aux_MV_Cpte per line in ID order, an "XX" row for each lot's customs dispatch, and
 * finally one "ZZ" row with the lot lists of all lines. Insumos carries the state across lines:
 * the two VAT settings read once, the Despachos cache and the growing lot summary. Each column is
 * written in its own action of the PoliticaPaso runner, so a failing column is left out of the row
 * while the others still go in. Once an E_FAIL has ended the runner, no more lines are read.
 */
#include "voucher_prep/pasos_lineas.h"

#include "core/config.h"
#include "core/routines.h"
#include "db/db_dll.h"
#include "outside/koruval2/funciones.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/regional.h"
#include "voucher_prep/fila_auxiliar.h"
#include "voucher_prep/preparacion.h"
#include "voucher_prep/series_lotes.h"

#include <QHash>
#include <optional>

namespace voucher_prep {

namespace {

const KoruVal2::Funciones kF;

struct Despacho
{
    QString controladoPor;
    QString descripcion;
};

// The customs dispatches of one voucher's lots, each lot text looked up once.
class Despachos
{
public:
    explicit Despachos(Preparacion &p)
        : m_p(p)
    {
    }

    // The dispatch whose NroLote, trimmed, equals the trimmed lot text: by the stored key (the
    // comparison ignores trailing blanks); the trimmed form, which reads the whole table, only
    // when some NroLote starts with a blank.
    std::optional<Despacho> Buscar(const QString &lote)
    {
        // The cache key is the trimmed text, so "L1" and "L1 " share one lookup.
        const QString clave = lote.trimmed();
        const auto hallado = m_vistos.constFind(clave);
        if (hallado != m_vistos.cend())
            return *hallado;
        std::optional<Despacho> d
            = Leer(QStringLiteral("SELECT TOP 1 * FROM stk_despachos WHERE NroLote = ")
                + Preparacion::Literal(clave));
        if (!d && ConBlancosIniciales())
            d = Leer(QStringLiteral(" select * from stk_despachos where ltrim(rtrim(NroLote)) = ")
                + Preparacion::Literal(clave + QLatin1Char(' ')));
        // Misses are cached as an empty optional, so a lot without a dispatch is queried only once
        // per call of LineasInsumos.
        m_vistos.insert(clave, d);
        return d;
    }

private:
    std::optional<Despacho> Leer(const QString &sql)
    {
        auto rs = m_p.Abrir(sql);
        if (rs->Eof())
            return std::nullopt;
        return Despacho { TextoCampo(rs->value(QStringLiteral("ControladoPor"))),
            TextoCampo(rs->value(QStringLiteral("Descripcion"))) };
    }
    bool ConBlancosIniciales()
    {
        // The LIKE probe runs at most once, and only after a first miss by the stored key.
        if (!m_conBlancos)
            m_conBlancos = !m_p.Abrir(QStringLiteral("SELECT TOP 1 ID FROM stk_despachos WHERE "
                                                     "NroLote LIKE ' %'"))
                                ->Eof();
        return *m_conBlancos;
    }

    Preparacion &m_p;
    QHash<QString, std::optional<Despacho>> m_vistos;
    std::optional<bool> m_conBlancos;
};

// The lot text extended with the dispatch's controller and origin.
void TextoDespacho(Despachos &despachos, QString &lote)
{
    const auto d = despachos.Buscar(lote);
    if (!d)
        return;
    // lote changes only when a dispatch exists. Lot "L12" with controller "C1" takes the shape
    // "L12 /C1/Orig." followed by the normalized origin, before LimpiarTexto runs.
    lote = lote.trimmed();
    if (!d->controladoPor.trimmed().isEmpty())
        lote = lote.trimmed() + QStringLiteral(" /") + d->controladoPor.trimmed();
    if (!d->descripcion.trimmed().isEmpty())
        lote = lote.trimmed() + QStringLiteral("/Orig.")
            + kF.NormalizarTexto(d->descripcion).trimmed();
    lote = kF.LimpiarTexto(lote);
}

// The "XX" row of the lot's dispatch, once per voucher and text.
void FilaDespacho(Preparacion &p, Despachos &despachos, const QString &lote)
{
    const auto d = despachos.Buscar(lote);
    if (!d)
        return;
    // The XX text has its own shape: lot, " - ", normalized controller, " Orig." and the origin.
    const QString texto = kF.LimpiarTexto(lote + QStringLiteral(" - ")
        + kF.NormalizarTexto(d->controladoPor).trimmed() + QStringLiteral(" Orig.")
        + d->descripcion.trimmed());
    const QString usuario = Preparacion::Literal(Preparacion::ClaveEstacion());
    const QString tc = Preparacion::Literal(p.TC);
    const QString id = Preparacion::Literal(p.IdComprobante());
    const QString complemento = Preparacion::Literal(p.IdComplemento);
    const QString seccion = Preparacion::Literal(texto);
    // The guard and the insert go out as one statement, so the check also sees XX rows that
    // earlier lines inserted in the same transaction.
    QString sentencia
        = QStringLiteral("if not exists(select Usuario,TC,IdComprobante,IdComplemento,Tipo,"
                         "SECCION from Aux_MV_Cpte where Usuario = ")
        + usuario + QStringLiteral(" and TC = ") + tc + QStringLiteral(" and IdComprobante = ") + id
        + QStringLiteral(" and IdComplemento = ") + complemento
        + QStringLiteral(" and Tipo = 'XX' and SECCION = ") + seccion
        + QStringLiteral(") INSERT INTO Aux_MV_Cpte(Usuario,TC,IdComprobante,IdComplemento,Tipo,"
                         "SECCION) VALUES (")
        + usuario + QLatin1Char(',') + tc + QLatin1Char(',') + id + QLatin1Char(',') + complemento
        + QStringLiteral(",'XX',") + seccion + QLatin1Char(')');
    p.Ejecutar(sentencia);
}

// The supplier's article code: by the code as the line stores it (the key's own form) first,
// then with both sides trimmed.
QString CodigoProveedor(Preparacion &p, const QString &articulo)
{
    auto rs = p.Abrir(QStringLiteral("SELECT TOP 1 CodigoArtProveedor FROM V_MA_ARTICULOS "
                                     "with(nolock) WHERE idarticulo = ")
        + Preparacion::Literal(articulo));
    if (!rs->Eof())
        return TextoCampo(rs->value(QStringLiteral("CodigoArtProveedor"))).trimmed();
    return gDB()
        .DatosTabla(QStringLiteral("V_MA_ARTICULOS"), articulo,
            QStringLiteral("CodigoArtProveedor"), QStringLiteral("idarticulo"), rt::Variant(8),
            QString(), true, false)
        .text()
        .trimmed();
}

// Amount plus its VAT, held at four decimals, as the plain text FmtMoneda reads.
QString ConIva(const rt::Currency &importe, const rt::Currency &alicuota)
{
    // 100 at a rate of 21 gives 100 + 100 * 21 / 100 = 121, and Currency keeps four decimals
    // through the division.
    const rt::Currency total = importe + importe * alicuota / rt::Currency(100);
    return total.toString(rt::regional().decimalSign);
}

struct Insumos
{
    explicit Insumos(Preparacion &prep)
        : p(prep)
        , despachos(prep)
    {
    }

    Preparacion &p;
    Despachos despachos;
    bool robaIva = false; // "RobaIvaProforma" is "SI"
    bool condicionIva1 = false; // the voucher's condicionIVA is 1
    QString resumen; // the lots of all lines

    // The VAT rule: pro-forma lines of a VAT-registered customer whose amount has no VAT yet.
    bool SumaIva(const ado::Recordset &rs) const
    {
        // The TC tested is the line's own TC column, not p.TC. Any null among the three amounts
        // gives false.
        if (!robaIva || !EsTipo(TextoCampo(rs.value(QStringLiteral("TC"))), { "FP", "NCFP" })
            || !condicionIva1)
            return false;
        const rt::Variant importe = rs.value(QStringLiteral("Importe"));
        const rt::Variant sinIva = rs.value(QStringLiteral("Importe_S_IVA"));
        const rt::Variant alicuota = rs.value(QStringLiteral("AlicIVA"));
        if (importe.isNull() || sinIva.isNull() || alicuota.isNull())
            return false;
        return kF.TextoAMoneda(TextoCampo(importe)) == kF.TextoAMoneda(TextoCampo(sinIva))
            && kF.TextoAMoneda(TextoCampo(alicuota)) > rt::Currency(0);
    }

    // Each action runs through `paso`: a failing one is skipped, E_FAIL ends the step.
    void Linea(const ado::Recordset &rs, rt::StepRunner &paso)
    {
        auto campo
            = [&](const char *nombre) { return TextoCampo(rs.value(QLatin1String(nombre))); };
        QString descripcion;
        // Apostrophes are removed from the description, which is reused for Columna16.
        paso([&] { descripcion = kF.QuitarCaracteres(campo("Descripcion").trimmed(), "'"); });
        // Begun after the description action and before any column; every later action appends to
        // it in column order.
        FilaAuxiliar fila(p, QStringLiteral("IN"));
        paso([&] { fila.texto(QStringLiteral("Columna1"), campo("IdArticulo").trimmed()); });
        paso([&] { fila.texto(QStringLiteral("Columna2"), descripcion); });
        paso([&] { fila.texto(QStringLiteral("Columna3"), campo("IdUnidad")); });
        paso([&] { fila.texto(QStringLiteral("Columna4"), campo("Cantidad")); });
        bool sumaIva = false;
        paso([&] { sumaIva = SumaIva(rs); });
        // With VAT added, Columna5 and Columna6 include it, while Columna7 keeps the amount
        // without VAT.
        if (sumaIva) {
            rt::Currency alicuota;
            paso([&] { alicuota = kF.TextoAMoneda(campo("AlicIVA")); });
            paso([&] {
                fila.texto(QStringLiteral("Columna5"),
                    TextoImporte(ConIva(kF.TextoAMoneda(campo("Importe")), alicuota)));
            });
            paso([&] {
                fila.texto(QStringLiteral("Columna6"),
                    TextoImporte(ConIva(kF.TextoAMoneda(campo("Total")), alicuota)));
            });
        } else {
            paso([&] { fila.texto(QStringLiteral("Columna5"), TextoImporte(campo("Importe"))); });
            paso([&] { fila.texto(QStringLiteral("Columna6"), TextoImporte(campo("Total"))); });
        }
        paso([&] { fila.texto(QStringLiteral("Columna7"), TextoImporte(campo("Importe_S_IVA"))); });

        QString nroLote, lista, lote;
        paso([&] { nroLote = campo("Nro_Lote"); });
        paso([&] {
            QString lotes = nroLote;
            QString series = campo("Nro_Serie");
            // Cuenta_Series_Lotes receives local copies of both texts. Its result becomes both the
            // Columna8 lot (lote) and the summary list (lista).
            lista = ModGlobal::Cuenta_Series_Lotes(lotes, series);
        });
        paso([&] { lote = lista; });
        if (EsTipo(p.TC, { "NC" }))
            paso([&] {
                // For NC vouchers the summary uses the raw Nro_Lote with the 0xFF character and
                // "|" removed, instead of the counted list.
                lista = kF.QuitarCaracteres(nroLote, QString(QChar(0xFF)), QStringLiteral("|"));
            });
        // Lists longer than 50 characters are cut to 50 for the summary.
        if (lista.trimmed().size() > 50)
            paso([&] { lista = kF.AlinearIzquierda(lista.trimmed(), 50); });
        // With a counted list, the dispatch is appended to it; without one, Columna8 falls back to
        // the raw Nro_Lote.
        if (!lote.trimmed().isEmpty())
            paso([&] { TextoDespacho(despachos, lote); });
        else
            lote = nroLote;
        paso([&] {
            fila.texto(QStringLiteral("Columna8"), kF.AlinearIzquierda(lote.trimmed(), 50));
        });
        // Every line adds a blank and its list, and an empty list adds only the blank, which the
        // final trim removes at the ends.
        resumen += QLatin1Char(' ') + lista.trimmed();

        paso([&] { ColumnasSerieYUnidades(fila, rs); });
        paso([&] {
            fila.valor(QStringLiteral("CANTIDAD_ORIGEN"), NumeroSQL(campo("CANTIDAD_ORIGEN")));
        });
        // gMaderera switches Columna16 and COLUMNA17 to the unit and unit price, and leaves out
        // PiedePagina.
        if (ModGlobal::gMaderera) {
            paso([&] { fila.texto(QStringLiteral("COLUMNA16"), campo("Ud_Pr")); });
            paso([&] { fila.valor(QStringLiteral("COLUMNA17"), NumeroSQL(campo("Importe_Ud"))); });
        } else {
            paso([&] { fila.valor(QStringLiteral("COLUMNA17"), NumeroSQL(campo("AlicIVA"))); });
            paso([&] {
                fila.texto(QStringLiteral("Columna16"), kF.AlinearIzquierda(descripcion, 50));
            });
            paso([&] {
                fila.texto(QStringLiteral("PiedePagina"), CodigoProveedor(p, campo("IdArticulo")));
            });
        }
        // The insert runs even after failed columns, with whichever pairs were added.
        paso([&] { fila.insertar(p); });

        // A lone "|" counts as no lot, so no dispatch row is looked for.
        if (lote.trimmed() == QLatin1String("|"))
            lote.clear();
        if (!lote.trimmed().isEmpty())
            paso([&] { FilaDespacho(p, despachos, lote); });
    }
};

} // namespace

void LineasInsumos(Preparacion &p)
{
    // Preparing a single task (IdTarea set) skips the supply lines and the ZZ row.
    if (!p.IdTarea.isEmpty())
        return;
    Insumos insumos(p);
    auto paso = PoliticaPaso();
    auto rs = p.Abrir(QStringLiteral("SELECT * FROM V_MV_CPTEINSUMOS ") + p.CondicionCpte
        + QStringLiteral(" ORDER BY ID"));
    if (!rs->Eof()) {
        // PR and OT speak of materials to be used; every other type speaks of materials used.
        p.TituloBanda = EsTipo(p.TC, { "PR", "OT" })
            ? QStringLiteral("Insumos - Materiales a Utilizar - Productos")
            : QStringLiteral("Insumos - Materiales Utilizados - Productos");
        // A separate runner keeps an E_FAIL in the band title from ending the line runner.
        PoliticaPaso()([&] { p.BandaTitulo(); });
        paso([&] {
            insumos.robaIva = ModGlobal::Cfg(QStringLiteral("RobaIvaProforma"))
                                  .compare(QLatin1String("SI"), Qt::CaseInsensitive)
                == 0;
        });
        paso([&] {
            insumos.condicionIva1 = TextoCampo(p.Fila[QStringLiteral("condicionIVA")]).trimmed()
                == QLatin1String("1");
        });
        // The loop stops at the last row or once an E_FAIL has ended the runner.
        while (!paso.left() && !rs->Eof()) {
            insumos.Linea(*rs, paso);
            rs->MoveNext();
        }
    }
    const QString resumen = insumos.resumen.trimmed();
    // No ZZ row is written when no line had a lot list.
    if (resumen.isEmpty())
        return;
    const QString usuario = Preparacion::Literal(Preparacion::ClaveEstacion());
    paso([&] {
        p.Insertar(
            QStringLiteral(
                "INSERT INTO Aux_MV_Cpte(Usuario,TC,IdComprobante,IdComplemento,Tipo,SECCION) "
                "VALUES (")
            + usuario + QLatin1Char(',') + Preparacion::Literal(p.TC) + QLatin1Char(',')
            + Preparacion::Literal(p.IdComprobante()) + QLatin1Char(',')
            + Preparacion::Literal(p.IdComplemento) + QStringLiteral(",'ZZ',")
            + Preparacion::Literal(resumen) + QLatin1Char(')'));
    });
}

} // namespace voucher_prep
