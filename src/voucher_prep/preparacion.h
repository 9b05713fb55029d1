// The state that one call of the voucher print preparation shares with its per-voucher steps:
// the call's arguments and configuration, the current voucher's values, the title band, the
// error policy of the steps and the statement runners that make a refused row fail the call.
#pragma once

#include "platform/runtime/step_runner.h"
#include "platform/runtime/variant.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace ado {
class Recordset;
}

namespace voucher_prep {

// Raised when the database refuses a row or a statement, or a query cannot be opened: the whole
// call is rolled back. Not an ErrorVB, so no step policy passes over it.
class LlamadaFallida : public std::runtime_error
{
public:
    explicit LlamadaFallida(const QString &motivo);
    QString motivo;
};

// One voucher row of V_MV_CPTE, read whole before the transaction begins.
class FilaComprobante
{
public:
    // The column's value (any letter case); Empty when the view has no such column.
    rt::Variant operator[](const QString &columna) const;
    void poner(const QString &columna, const rt::Variant &valor);

private:
    QHash<QString, rt::Variant> m_valores; // upper-case column name -> value
};

struct Preparacion
{
    // Arguments of the call.
    QString IdTarea;
    std::int16_t AltoTitulo = 3;

    // Configuration read once per call.
    bool NoMostrarImportesEnOT = false;
    QString muestra_logo = QStringLiteral("NO");

    // The current voucher (computed before its steps run).
    FilaComprobante Fila;
    QString TC; // type code fitted to four characters
    QString Sucursal; // characters 1-4 of IdComprobante
    QString Numero; // 5-12
    QString Letra; // 13
    QString IdComplemento; // whole number as text
    QString CondicionCpte; // " WHERE TC = '...' AND IDCOMPROBANTE = '...' AND IDCOMPLEMENTO = n"
    QString CAE;
    bool FacturaCredito = false;
    QString Moneda; // currency code text, "1" when empty
    QString ImporteEnLetras;

    // Set by a line step before it calls BandaTitulo.
    QString TituloBanda;

    // Sucursal, Numero and Letra joined (13 characters).
    QString IdComprobante() const { return Sucursal + Numero + Letra; }
    // Machine name, "|" and user name, read anew on every call.
    static QString ClaveEstacion();
    // A text as an SQL literal: between apostrophes, each apostrophe doubled.
    static QString Literal(const QString &texto);
    // " USUARIO = '<key trimmed>' AND TC = ... AND IDCOMPLEMENTO = n": the voucher's rows.
    QString CondicionFilas() const;

    // Writes the title band of TituloBanda for the current voucher (AltoTitulo rows).
    void BandaTitulo();

    // Runs an INSERT that must add a row: a row the database refuses (an error it raises, or a
    // count of none) raises LlamadaFallida; a withheld count (-1) is no refusal.
    void Insertar(QString sentencia);
    // Runs any other statement (UPDATE, DELETE, a guarded INSERT ... WHERE NOT EXISTS); a
    // statement that fails raises LlamadaFallida, zero rows affected is fine.
    void Ejecutar(QString sentencia);
    // Opens a query forward-only and read-only on gDB; a query that cannot be opened raises
    // LlamadaFallida.
    std::shared_ptr<ado::Recordset> Abrir(QString sentencia);
};

// Reads the configuration of a call for its type code: the work-order amount switch (key
// "NoMostrarImportesEnOT" trimmed is "SI") and the logo position ("NO", "IZ" or "CE").
void LeerConfiguracion(Preparacion &p, const QString &tc);

// The error policy of the steps: every error is passed over (answer 5), except E_FAIL
// (-2147467259), which ends the running step. Run each action of a step through one runner:
//     auto paso = voucher_prep::PoliticaPaso();
//     paso([&] { ... });  paso([&] { ... });
rt::StepRunner PoliticaPaso();

} // namespace voucher_prep
