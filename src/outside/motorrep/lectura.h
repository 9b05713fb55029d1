// Lists and maps of a saved report's body, read as QDataStream writes them (a count, then the
// items) once their count is checked and charged to the budget: a count never takes memory that
// was not charged first.
#pragma once

#include "outside/motorrep/presupuesto.h"

#include <QDataStream>
#include <QtEndian>
#include <algorithm>
#include <vector>

namespace MotorRep {

// `n` items into `lista` (emptied first), the count read and charged by the caller.
template<typename Lista> bool leerItems(QDataStream &s, Lista &lista, quint32 n)
{
    lista.clear();
    lista.reserve(n);
    for (quint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        typename Lista::value_type v;
        s >> v;
        if (s.status() == QDataStream::Ok)
            lista.push_back(std::move(v));
    }
    return s.status() == QDataStream::Ok;
}

// `n` 32-bit numbers into `v`, read a block at a time.
inline bool leerEnteros(QDataStream &s, std::vector<quint32> &v, quint32 n)
{
    constexpr quint32 kBloque = 4096;
    v.clear();
    v.reserve(n);
    char b[kBloque * 4];
    for (quint32 hecho = 0; hecho < n;) {
        const quint32 k = std::min(n - hecho, kBloque);
        if (s.readRawData(b, int(k * 4)) != int(k * 4))
            return false;
        for (quint32 i = 0; i < k; ++i)
            v.push_back(qFromBigEndian<quint32>(b + i * 4));
        hecho += k;
    }
    return true;
}

// A map: its count (at most `maximo`) charged `coste::kEntradaMapa` an entry, then its entries.
template<typename Mapa>
bool leerMapa(QDataStream &s, Mapa &mapa, Presupuesto &p, quint64 maximo = ~quint64(0))
{
    quint32 n = 0;
    s >> n;
    if (s.status() != QDataStream::Ok || n > maximo)
        return false;
    p.cargar(n, coste::kEntradaMapa);
    mapa.clear();
    for (quint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        typename Mapa::key_type k;
        typename Mapa::mapped_type v;
        s >> k >> v;
        if (s.status() == QDataStream::Ok)
            mapa.insert(k, v);
    }
    return s.status() == QDataStream::Ok;
}

} // namespace MotorRep
