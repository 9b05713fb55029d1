// The query-mask file "consultas.vlx": fixed records of 1,202 Windows-1252 bytes (Titulo 100,
// Tabla 100, Campos 500, Extra 500, CR LF), blank-padded and cut at their width, record n at
// byte (n - 1) x 1,202, no header. Campos lists the columns between bars: "|A|B|".
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace consultas {

inline constexpr int LargoRegistroMascara = 1202;
inline const QString ArchivoMascaras = QStringLiteral("consultas.vlx");

} // namespace consultas

struct RegMascaraConsulta
{
    QString Titulo; // 100
    QString Tabla; // 100
    QString Campos; // 500
    QString Extra; // 500

    // The record's 1,202 bytes.
    QByteArray codificar() const;
    // A record read back (fields as stored, padding included).
    static RegMascaraConsulta decodificar(const QByteArray &bytes);
    // Tabla without characters 0 and 255, trimmed: the key readers compare.
    QString clave() const;
};

namespace consultas {

// The eleven default masks, in the order they are written.
const QList<RegMascaraConsulta> &mascarasBasicas();

// Appends the records after the last whole record of the file at `ruta` (created when
// missing; a torn record at the end is overwritten). Title, fields and condition are trimmed
// first. Raises ErrorVB when the file cannot be written.
void agregarMascaras(const QString &ruta, const QList<RegMascaraConsulta> &registros);

// The first record of the file whose key equals `tabla`, both trimmed, ignoring case; nullopt
// when none matches. Raises ErrorVB when the file cannot be read.
std::optional<RegMascaraConsulta> buscarMascara(const QString &ruta, const QString &tabla);

} // namespace consultas

namespace ModGlobal {

// The record buffer of the mask routines and the LIKE lookup.
extern RegMascaraConsulta gMascaraConsulta;

// Appends the eleven default masks to the file at gConsulta().gRutaMascaraConsultas. Errors
// reach the caller.
void AgregarMascarasBasicas();

// For "v_mv_tropa" and "V_MV_TROPA_STOCK" (any case) appends the table's mask (Tabla as
// passed) and then writes its widths line; other names do nothing. Errors end the routine
// silently.
void AgregarMascarasTropa(const QString &Tabla);

// The column list of the table's mask, ready for a SELECT (Campos in and out), and its first
// column (PrimerCampo). See the source for the article prefixes and the stock columns.
void CamposMascaraConsulta(const QString &Tabla, QString &Campos, QString &PrimerCampo);

} // namespace ModGlobal
