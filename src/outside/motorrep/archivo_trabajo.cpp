/*
 * Creates a uniquely named work file beside a target, renames it over the target in colocar, and
 * deletes it on destruction when colocar never succeeded.
 */
#include "outside/motorrep/archivo_trabajo.h"

#include "platform/runtime/errorvb.h"

#include <QFile>
#include <QRandomGenerator>
#include <cstdio>

namespace MotorRep {

void noSeEscribe(const QString &ruta)
{
    throw ErrorVB(rt::err::PathFileAccess,
        QStringLiteral("No se puede escribir el archivo ") + ruta,
        QStringLiteral("MotorRep.Reporte"));
}

ArchivoTrabajo::ArchivoTrabajo(const QString &ruta)
    : m_destino(ruta)
{
    // Up to 100 random eight-hex-digit suffixes are tried; NewOnly makes the open fail when the
    // name already exists, so an existing file is never taken.
    for (int i = 0; i < 100 && m_ruta.isEmpty(); ++i) {
        const QString r = ruta
            + QStringLiteral(".%1.tmp").arg(
                QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QFile f(r);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            m_ruta = r;
    }
    if (m_ruta.isEmpty())
        noSeEscribe(ruta);
}

ArchivoTrabajo::~ArchivoTrabajo()
{
    if (!m_ruta.isEmpty())
        QFile::remove(m_ruta);
}

void ArchivoTrabajo::colocar()
{
    if (::rename(QFile::encodeName(m_ruta).constData(), QFile::encodeName(m_destino).constData())
        != 0)
        noSeEscribe(m_destino);
    // Clearing the path marks the file as placed, so the destructor removes nothing.
    m_ruta.clear();
}

} // namespace MotorRep
