// The bound on what a report keeps in memory in step with the counts it is made of: its
// template's pieces, sort keys and formulas' terms, its rows' starts, its sub-reports' ranges,
// its pictures, its fields and formulas, and its layout's page list. A template and a saved
// report are charged each count before its items are read, and the layout what it adds as it
// goes, so a report past the bound is refused before the memory is taken; a report read from
// the database meets the same bound when it is laid out.
#pragma once

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <new>

namespace MotorRep {

// Bytes of the bound: hundreds of times what a report of 100,000 rows takes.
constexpr quint64 kPresupuesto = quint64(128) << 20;

// What each item is charged: at least the memory it takes, its container's spare room included.
namespace coste {
constexpr quint64 kInicioFila = 4; // read into a list reserved to the count
constexpr quint64 kRango = 8; // a sub-report instance: its first and end rows
constexpr quint64 kCampo = 256; // a field's name and type, as read and as kept
constexpr quint64 kEntradaMapa = 128; // a formula or a picture file: the map's node
constexpr quint64 kImagen = 512; // a picture's entry, its key and format (its bytes lie in a file)
// A template's piece of a text (measured: 200 to 264 bytes with short names), a sort key (148)
// and a token of a condition, which compiles to at most a term or a value (about 100): each
// also 2 bytes a character of the names and texts it keeps.
constexpr quint64 kPieza = 256;
constexpr quint64 kOrden = 192;
constexpr quint64 kToken = 128;
constexpr quint64 kCaracter = 2;
// A byte of a main cell in a sub-report's condition: its text, its literal, the value it is
// bound to and the condition kept to compare the next row's with (UTF-16 each).
constexpr quint64 kCondicion = 8;
// The layout is charged the bytes it allocates (Maquetado), and this much more a block, for
// the allocator's own.
constexpr quint64 kBloque = 16;
// A spreadsheet export's pictures: libxlsxwriter's record of each place that shows one, kept
// until the workbook closes with a copy of its file's name (measured: 430 bytes with a name of
// 90, and 165 more as the workbook closes), and each distinct picture's entry and work file
// (also 4 bytes a character of the target's path).
constexpr quint64 kLugarXlsx = 640;
constexpr quint64 kImagenXlsx = 1024;
} // namespace coste

// Bytes a report keeps in memory of its template, formulas and fields' names, their texts in
// UTF-16 (as a saved report holds them). A template file's text is held to it as well.
constexpr quint64 kEnMemoria = quint64(64) << 20;

// Raised when a charge passes the bound. It is a std::bad_alloc, so that the engine's entry
// points turn both into error 7 (dentroDeMemoria).
class DemasiadoGrande : public std::bad_alloc
{
public:
    const char *what() const noexcept override;
};

class Presupuesto
{
public:
    explicit Presupuesto(quint64 usado = 0)
        : m_usado(usado)
    {
    }
    // Charges `n` items of `bytes` each; raises DemasiadoGrande, charging nothing, when that
    // passes the bound.
    void cargar(quint64 n, quint64 bytes = 1);
    // Gives back `bytes` charged before (memory handed back).
    void devolver(quint64 bytes) { m_usado -= std::min(bytes, m_usado); }
    quint64 usado() const { return m_usado; }

private:
    quint64 m_usado = 0;
};

// Error 7 for the report `nombre`: past the bound (`presupuesto`), or past the memory there is.
[[noreturn]] void sinMemoria(const QString &nombre, bool presupuesto);
// Error 7 for the report `ruta`: `que` (what of it passes kEnMemoria) does.
[[noreturn]] void pasaDeEnMemoria(const QString &que, const QString &ruta);

// Runs `f`: neither DemasiadoGrande nor std::bad_alloc leaves it, but error 7 naming `nombre`.
template<typename F> decltype(auto) dentroDeMemoria(const QString &nombre, F &&f)
{
    try {
        return f();
    } catch (const DemasiadoGrande &) {
        sinMemoria(nombre, true);
    } catch (const std::bad_alloc &) {
        sinMemoria(nombre, false);
    }
}

} // namespace MotorRep
