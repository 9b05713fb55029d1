// A work file beside a target, for a writer that opens its file by name: put in place over the
// target in one step, or removed.
#pragma once

#include <QString>

namespace MotorRep {

// Error 75 "No se puede escribir el archivo" naming `ruta`.
[[noreturn]] void noSeEscribe(const QString &ruta);

// A new empty file beside `ruta` (its name and a random suffix), put in place over `ruta` by
// colocar(); removed when it is not. Raises ErrorVB 75 naming `ruta` when none can be made.
class ArchivoTrabajo
{
public:
    explicit ArchivoTrabajo(const QString &ruta);
    ~ArchivoTrabajo();
    ArchivoTrabajo(const ArchivoTrabajo &) = delete;
    ArchivoTrabajo &operator=(const ArchivoTrabajo &) = delete;

    const QString &ruta() const { return m_ruta; }
    void colocar();

private:
    QString m_destino;
    QString m_ruta;
};

} // namespace MotorRep
