// The data of a report: the connection text resolved to a connection, the template's query
// (its views, the selection formula compiled with bound values, the sort fields) and the
// reading of its rows into a Documento, a batch at a time.
#pragma once

#include "outside/motorrep/documento.h"
#include "outside/motorrep/formula.h"

#include <memory>

namespace ado {
class Connection;
class Recordset;
} // namespace ado

namespace MotorRep {

// "DSN=<database>; UID=<user>; PWD=<password>": the program's open connection to that
// database when the registered finder knows one (an empty text: its main connection), else an
// ODBC data source of that name. Errors never carry the password.
std::shared_ptr<ado::Connection> conectar(const QString &conexion);

// The query of a template: every field of `campos` from its main view and its links, the
// selection formula as a bound condition, ordered by the groups, then `orden`
// ("+{V.C}" / "-{V.C}"), then the template's own order.
CondicionSql armarConsulta(const Plantilla &p, const QList<CampoRef> &campos,
    const QString &formula, const QStringList &orden);

// The SQL expression of a field of the template's views; ErrorVB kErrorFormula otherwise.
QString expresionCampo(const Plantilla &p, const QString &vista, const QString &columna);

// The formula of a sub-report's condition for main row `fila` (-1: none): every field of the
// main views becomes a literal of that row's value (bound when the formula is compiled).
QString condicionSubreporte(const Documento &doc, const SubReporte &sub, int fila);

// Reads the rows of a query into `doc` (its campos must be the query's columns), and with each
// row the rows of the template's sub-reports.
class LectorDatos
{
public:
    LectorDatos(
        std::shared_ptr<ado::Connection> conexion, const CondicionSql &consulta, Documento &doc);
    ~LectorDatos();
    // Reads up to `maximo` rows; false once every row is read.
    bool leer(int maximo);
    bool terminado() const { return m_fin; }

private:
    struct Sub
    {
        QString clave; // the condition of the last instance read
        quint32 desde = 0, hasta = 0;
        bool leido = false;
    };
    void leerSubreporte(int k, int fila);
    void terminar();

    std::shared_ptr<ado::Connection> m_conexion;
    std::shared_ptr<ado::Recordset> m_rs;
    Documento &m_doc;
    std::vector<Sub> m_subs;
    bool m_fin = false;
};

// Reads the picture files of the template's pictures whose source is a path (texts and
// formulas, no field) into the document's pictures; relative paths are taken from `carpeta`.
// A missing or bad file, or anything but a regular file (a device, a FIFO, a folder), prints
// nothing.
void cargarImagenesArchivo(Documento &doc, const QString &carpeta);
// The path a picture's source gives without any row ("" when it reads a field).
QString rutaImagen(const Documento &doc, const Texto &t);

// Reads every row at once.
void leerTodo(
    const QString &conexion, const QStringList &orden, const QString &formula, Documento &doc);

} // namespace MotorRep
