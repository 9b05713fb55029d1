/*
 * Keeps the tree lookup's nodes in a QStandardItemModel with two indexes over the same items: a
 * hash from lower-case key to item for lookups, and a vector in load order for scans. reiniciar,
 * agregar and limpiar update the model, hash and vector together, and the raw pointers in both
 * indexes stay valid only while the model holds the items. Tick changes flow from the model's
 * itemChanged signal into propagarMarca, and m_propagando stops the signal from re-entering while
 * code sets ticks. The free functions build the family tree's SQL and its F5 search.
 */
#include "lookup/arbol.h"

#include "lookup/sql_texto.h"
#include "platform/runtime/errorvb.h"

namespace consultas {

namespace {

// The data role holding each node's key as given, letter case kept; the hash holds the lower-case
// form.
constexpr int RolClave = Qt::UserRole + 1;

const QString FuenteErrores = QStringLiteral("Lib_FrmCons3Tree");

} // namespace

ArbolConsulta::ArbolConsulta()
{
    // Every setCheckState in propagarMarca emits itemChanged again. m_propagando makes those
    // nested signals return at once instead of recursing down the same subtrees.
    QObject::connect(
        &m_modelo, &QStandardItemModel::itemChanged, &m_modelo, [this](QStandardItem *item) {
            if (m_casillas && !m_propagando)
                propagarMarca(item);
        });
}

void ArbolConsulta::limpiar()
{
    // Clearing the model deletes the items, so the hash and vector must be emptied with it, or
    // they would keep dangling pointers.
    m_modelo.clear();
    m_porClave.clear();
    m_nodos.clear();
}

void ArbolConsulta::reiniciar()
{
    limpiar();
    auto *raiz = new QStandardItem(TextoRaiz);
    raiz->setData(ClaveRaiz, RolClave);
    raiz->setEditable(false);
    raiz->setCheckable(m_casillas);
    m_modelo.appendRow(raiz);
    m_porClave.insert(ClaveRaiz.toLower(), raiz);
    m_nodos.push_back(raiz);
}

QStandardItem *ArbolConsulta::agregar(
    const QString &padre, const QString &clave, const QString &texto)
{
    // Both checks run before the item is created, so a failing call adds nothing and leaks
    // nothing.
    QStandardItem *p = m_porClave.value(padre.toLower());
    if (!p)
        throw ErrorVB(
            ErrElementoNoEncontrado, QStringLiteral("No se encontró el elemento"), FuenteErrores);
    const QString k = clave.toLower();
    if (m_porClave.contains(k))
        throw ErrorVB(ErrClaveRepetida, QStringLiteral("La clave no es única en la colección"),
            FuenteErrores);
    auto *item = new QStandardItem(texto);
    item->setData(clave, RolClave);
    item->setEditable(false);
    item->setCheckable(m_casillas);
    p->appendRow(item);
    m_porClave.insert(k, item);
    m_nodos.push_back(item);
    return item;
}

QString ArbolConsulta::padrePorPrefijo(const QString &clave) const
{
    const QString k = clave.toLower();
    // Lengths run from the whole key down to 2. The key itself is returned when it exists, and the
    // one-letter root is reached only through the fallback. With nodes A01 and A0102, clave
    // A010203 tries A010203 and A01020, then finds A0102.
    for (qsizetype largo = k.size(); largo > 1; --largo) {
        if (const QStandardItem *n = m_porClave.value(k.left(largo)))
            return claveDe(n);
    }
    return ClaveRaiz;
}

QStandardItem *ArbolConsulta::nodo(const QString &clave) const
{
    return m_porClave.value(clave.toLower());
}

QString ArbolConsulta::claveDe(const QStandardItem *item)
{
    return item ? item->data(RolClave).toString() : QString();
}

QString ArbolConsulta::codigoDe(const QStandardItem *item)
{
    // Drops the leading letter, so key A0102 gives 0102; a null item gives an empty text.
    return claveDe(item).mid(1);
}

void ArbolConsulta::setCasillas(bool casillas)
{
    m_casillas = casillas;
    // setCheckable emits itemChanged for each node, and the flag keeps those changes from
    // propagating ticks.
    m_propagando = true;
    for (QStandardItem *n : m_nodos)
        n->setCheckable(casillas);
    m_propagando = false;
}

void ArbolConsulta::propagarMarca(QStandardItem *item)
{
    if (!item)
        return;
    const Qt::CheckState estado = item->checkState();
    m_propagando = true;
    std::vector<QStandardItem *> nivel { item };
    // Breadth-first: each pass ticks one level of children and collects them for the next, so
    // nodes seven or more levels below keep their state. `item` itself is not changed.
    for (int n = 0; n < NivelesMarca && !nivel.empty(); ++n) {
        std::vector<QStandardItem *> siguiente;
        for (QStandardItem *padre : nivel) {
            for (int i = 0; i < padre->rowCount(); ++i) {
                QStandardItem *hijo = padre->child(i);
                hijo->setCheckState(estado);
                siguiente.push_back(hijo);
            }
        }
        nivel = std::move(siguiente);
    }
    m_propagando = false;
}

QStandardItem *ArbolConsulta::buscar(const QString &texto) const
{
    for (QStandardItem *n : m_nodos) {
        const QString t = n->text();
        const qsizetype guion = t.indexOf(QLatin1Char('-'));
        // The text 0102 - Tornillos splits into code 0102 and description Tornillos, so both 01
        // and tor find it. A text without "-" has no code part and is matched by its description
        // only.
        const QString codigo = guion < 0 ? QString() : t.left(guion).trimmed();
        const QString descripcion = guion < 0 ? t.trimmed() : t.mid(guion + 1).trimmed();
        if (codigo.startsWith(texto, Qt::CaseInsensitive)
            || descripcion.startsWith(texto, Qt::CaseInsensitive))
            return n;
    }
    return nullptr;
}

QString sentenciaFamilias()
{
    // Rows with an empty IdFamilia are excluded and the rows come ordered by IdFamilia, so each
    // row's relative, which sorts below it, comes earlier.
    return QStringLiteral("SELECT     TOP 100 PERCENT IdFamilia, Descripcion, ")
        + QStringLiteral("(SELECT     TOP 1 idfamilia FROM @Admin_v_ta_familias a  ")
        + QStringLiteral(" Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) "
                         "< Len(LTrim(RTrim(b.IdFamilia)))) ")
        + QStringLiteral(" ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b "
                         "Where IdFamilia<>'' ORDER BY IdFamilia");
}

QString sentenciaF5Arbol(const QString &sql, const QString &texto)
{
    // `SELECT * FROM V ORDER BY IdFamilia` with texto tor becomes `SELECT * FROM V `, then ` where
    // Descripcion like `, the literal of %tor%, a space and the ORDER BY tail. Without ORDER BY
    // the tail is empty and the text ends in a space.
    const qsizetype orden = buscarClausula(sql, QStringLiteral("order by"));
    const QString base = orden < 0 ? sql : sql.left(orden);
    const QString cola = orden < 0 ? QString() : sql.mid(orden);
    return base + (tieneWhere(base) ? QStringLiteral(" and ") : QStringLiteral(" where "))
        + QStringLiteral("Descripcion like ") + literal(QLatin1Char('%') + texto + QLatin1Char('%'))
        + QLatin1Char(' ') + cola;
}

} // namespace consultas
