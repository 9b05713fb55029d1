// The tree lookup's tree without widgets: keyed nodes ("A" + code) in an item model, found
// through a hash of their keys (letter case ignored), and the tree control's errors.
#pragma once

#include <QHash>
#include <QStandardItemModel>
#include <QString>
#include <vector>

namespace consultas {

inline constexpr long ErrElementoNoEncontrado = 35601; // the parent key names no node
inline constexpr long ErrClaveRepetida = 35602; // the key is already in the tree

// Key and text of the root node.
inline const QString ClaveRaiz = QStringLiteral("A");
inline const QString TextoRaiz = QStringLiteral("Consulta...");

class ArbolConsulta
{
public:
    ArbolConsulta();
    ArbolConsulta(const ArbolConsulta &) = delete;
    ArbolConsulta &operator=(const ArbolConsulta &) = delete;

    QStandardItemModel &modelo() { return m_modelo; }

    // Removes every node and adds the root.
    void reiniciar();
    // Removes every node, the root included.
    void limpiar();

    // Adds a node under the node keyed `padre`. ErrorVB 35601 when there is no such node,
    // 35602 when `clave` is taken (letter case ignored).
    QStandardItem *agregar(const QString &padre, const QString &clave, const QString &texto);
    // The key of the existing node with the longest key that begins `clave` (letter case
    // ignored): the root when no other does. Looked up by length, longest first.
    QString padrePorPrefijo(const QString &clave) const;

    QStandardItem *nodo(const QString &clave) const;
    QStandardItem *nodoDe(const QModelIndex &indice) const
    {
        return m_modelo.itemFromIndex(indice);
    }
    int cantidad() const { return int(m_nodos.size()); }
    // Nodes in load order, the root first.
    const std::vector<QStandardItem *> &nodos() const { return m_nodos; }
    static QString claveDe(const QStandardItem *item);
    // The key without its first character.
    static QString codigoDe(const QStandardItem *item);

    // Check boxes on every node (the current ticks are kept).
    void setCasillas(bool casillas);
    bool casillas() const { return m_casillas; }
    // Gives the nodes below `item`, level by level down to NivelesMarca levels, the tick state
    // of `item`; deeper nodes keep theirs.
    static constexpr int NivelesMarca = 6;
    void propagarMarca(QStandardItem *item);

    // The first node in load order whose code part (text before the first "-") or
    // description part (after it), both trimmed, begins with `texto` (letter case ignored).
    QStandardItem *buscar(const QString &texto) const;

private:
    QStandardItemModel m_modelo;
    QHash<QString, QStandardItem *> m_porClave; // lower-case key -> node
    std::vector<QStandardItem *> m_nodos;
    bool m_casillas = false;
    bool m_propagando = false;
};

// The family tree's statement: each family with its "relative", the largest code that sorts
// below it and is shorter once trimmed.
QString sentenciaFamilias();

// The tree's F5 search: `texto` sought anywhere in the Descripcion column, put before the
// statement's ORDER BY tail (found outside quoted literals), joined with " and " after a
// WHERE of the statement and with " where " otherwise.
QString sentenciaF5Arbol(const QString &sql, const QString &texto);

} // namespace consultas
