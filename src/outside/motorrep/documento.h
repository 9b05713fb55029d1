// A report with its data: the template, the formula values and the rows read, kept as text
// cells in one buffer (a few bytes a cell). It is what the layout reads and what a saved
// report (type 7) holds.
#pragma once

#include "outside/motorrep/almacen_filas.h"
#include "outside/motorrep/imagenes.h"
#include "outside/motorrep/plantilla.h"
#include "outside/motorrep/presupuesto.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

namespace MotorRep {

// Kind of a column's values.
enum class TipoDato : char { Texto = 't', Numero = 'n', Fecha = 'd' };

// Rows of text cells: numbers in C form ("1234.5"), dates as "yyyy-MM-dd HH:mm:ss", texts
// without trailing blanks, Null as the empty text. Past a few megabytes the rows' bytes move
// to a temporary file (AlmacenFilas), so a long report's memory stays flat; copies share them
// until one adds a row. Going through a long cell to find the next one, or a block at a time
// with porBloques, hands the file's pages back as it goes: however long a cell, reading it costs
// no more memory than a block.
class Filas
{
public:
    int size() const { return int(m_inicios.size()); }
    // A row of these cells, each U+001F in them (the cells' separator) kept as U+FFFD. Raises
    // ErrorVB when the rows pass 4 GB or cannot be kept.
    void agregar(const QStringList &celdas);
    QStringList fila(int i) const;
    // One cell's bytes (UTF-8), without making the row's texts. Views stay valid until the next
    // row is added. The starts of a row's cells are found once, as far as they are asked for, and
    // kept for the last rows asked: looking up many cells of a row goes over it once.
    QByteArrayView celda(int i, int columna) const;
    // Its first `maximo` bytes at most, read no further.
    QByteArrayView celda(int i, int columna, qsizetype maximo) const;
    // Hands `bytes` (a cell's, or any others) to `f` a block of at most a megabyte at a time, each
    // block ending before a character (inicioUtf8).
    template<typename F> void porBloques(QByteArrayView bytes, F &&f) const
    {
        while (!bytes.isEmpty()) {
            const QByteArrayView b = bloque(bytes);
            f(b);
            bytes = bytes.sliced(b.size());
        }
    }
    void limpiar();
    qsizetype bytes() const { return qsizetype(largo()); }
    bool enArchivo() const { return bool(m_archivo); }

    // The rows as a saved report holds them: one byte array of every row's start (4 bytes
    // each) followed by the rows' bytes, written and read a block at a time. Writing raises
    // ErrorVB when they pass what that byte array can hold (4 GB).
    void escribir(QDataStream &s) const;
    // Reads `cantidad` rows in place of these, their starts charged to `p` first; false when
    // they are damaged. Past the bound (setUmbralArchivo) their bytes go to the file as they
    // come, and they count for nothing against a Descompresor's bound. Raises ErrorVB when the
    // file cannot take them, DemasiadoGrande past the budget. The cells are the ones written: a
    // row saved while a text's U+001F still went in as it was opens with the cells it split it
    // into, as it always did.
    bool leer(QDataStream &s, int cantidad, Presupuesto &p);

    // Bytes of rows kept in memory before they move to a file (tests make it small).
    static void setUmbralArchivo(qsizetype bytes);

private:
    const char *base() const { return m_archivo ? m_archivo->datos() : m_datos.constData(); }
    quint64 largo() const { return m_archivo ? m_archivo->size() : quint64(m_datos.size()); }
    // Start and end of row i's bytes.
    std::pair<const char *, const char *> extremos(int i) const;
    // The first separator of cells in [p, fin), or nullptr.
    const char *separador(const char *p, const char *fin) const;
    // The first block of `bytes` porBloques hands on; the file's pages before it are handed back.
    QByteArrayView bloque(QByteArrayView bytes) const;
    // Tells the file that the bytes at `p` are being read, when they are its own.
    void leyendo(const char *p) const;

    // The starts of a row's cells found so far, from the row's start; `completa` once its last
    // cell is among them.
    struct Cortes
    {
        int fila = -1;
        std::vector<quint32> inicios;
        bool completa = false;
    };
    // The cuts of row `i` with the start of cell `columna` among them, unless the row has fewer
    // cells. `p` and `fin` are the row's bytes.
    Cortes &cortes(int i, int columna, const char *p, const char *fin) const;
    void olvidarCortes() const;

    QByteArray m_datos;
    std::shared_ptr<AlmacenFilas> m_archivo;
    std::vector<quint32> m_inicios;
    QByteArray m_fila;
    // Of the two rows asked for last (a layout compares a row with its group's first one).
    mutable Cortes m_cortes[2];
    mutable int m_ultimoCorte = 0;
};

// The rows of one sub-report: every instance (one per main row for a sub-report under the
// rows, else one) is the range desde[i]..hasta[i] of `filas`; instances not read yet are
// missing at the end.
struct DatosSubreporte
{
    QList<CampoRef> campos;
    QList<TipoDato> tipos;
    Filas filas;
    std::vector<quint32> desde, hasta;

    int instancias() const { return int(desde.size()); }
};

struct Documento
{
    QString textoPlantilla; // the template's text, kept for the saved report
    QString archivoPlantilla;
    Plantilla plantilla;
    QMap<QString, QString> formulas; // lower-case name -> value
    QList<CampoRef> campos; // the cells of each row, in order
    QList<TipoDato> tipos;
    Filas filas;
    std::vector<DatosSubreporte> subreportes; // by the template's sub-reports
    TablaImagenes imagenes; // the pictures the cells and the template's files refer to
    QDateTime generado;
    QString origen; // the file it was read from (a saved report or the template), for errors

    // The cell of field `c` in each row, or -1: looked up in an index built once for the
    // fields as they are.
    int indice(const CampoRef &c) const;
    // What it is charged against the budget for its template and its counts (formulas, fields,
    // rows, sub-report instances, pictures): what opening it saved is charged.
    quint64 memoria() const;
    QString formula(const QString &nombre) const { return formulas.value(nombre.toLower()); }

private:
    mutable IndiceCampos m_indice;
    mutable QList<CampoRef> m_indexados; // the fields m_indice was built from
};

// Bytes past which a cell is no number or date but a text: a number or a date this program keeps
// takes a few.
constexpr qsizetype kValorMaximo = 4096;

// UTF-16 units of a text the engine builds at the most: a page's text, and a band's lines
// together in the flat exports. Many times the widest line a page shows, and what a
// spreadsheet's cell holds (32,767 characters of two units at the most). Building stops there:
// what no output shows is neither read nor kept, however many pieces show how long a value.
constexpr qsizetype kTextoMaximo = 64 * 1024;

// Formats a cell for show: "#,##0.00"-like patterns (regional signs), "0", a date pattern
// (dd/mm/yyyy, hh:nn), or nothing (the text without surrounding blanks; a number shortest,
// a date as a short date). A text that holds RTF gives its plain text on one line.
QString formatear(const QString &valor, TipoDato tipo, const QString &formato);
// The same from and to UTF-8; a text without a format is its bytes without surrounding blanks,
// shared with `valor` (no copy). So is a cell longer than kValorMaximo, of any type and format
// (a text's without surrounding blanks), but one that holds RTF: the text of as much of it as
// textoRtf reads. Memory does not grow with a cell however long.
QByteArray formatearUtf8(QByteArrayView valor, TipoDato tipo, const QString &formato);
// The same into `r`, reusing its buffer for numbers (no allocation a cell once it is grown).
void formatearUtf8(QByteArrayView valor, TipoDato tipo, const QString &formato, QByteArray &r);

// The number a number cell holds, the one rule of the page (formatear), the sums and every
// export: what QString::toDouble reads of the whole text, in C form with blanks around it
// (" 12", "12 ", "+12", ".5", "-.5", "1e3"; "inf" and "nan" in any case, which no pattern
// shows); none for a text it does not read ("1,5", "12abc", "1e400", "") or one longer than
// kValorMaximo. The form numbers are stored in ("1234.5", "-3") is read in place, no copy made.
std::optional<double> numeroCelda(QByteArrayView v);

// The first `maximo` bytes of UTF-8 at most, cut before a character (where the bytes are UTF-8
// at the cut): decoded, they are the start of what all of `utf8` decodes to.
QByteArrayView inicioUtf8(QByteArrayView utf8, qsizetype maximo);

// Saved reports (type 7), written and read a block at a time: the rows' and the pictures' bytes
// go to temporary files as they are read, so memory does not grow with them, however far the
// body inflates. Reading raises ErrorVB when the file is not one, and the damaged-report error
// when it is damaged or a count in it is not what it must be, or when the length it gives is not
// its body's. It raises error 7 when what it keeps in memory (the template, the formulas, the
// fields' names) passes 64 MB, or its counts pass the budget (kPresupuesto), before that memory
// is taken. Writing raises the same error 7 for a report that reading would refuse so, leaving
// no file, and ErrorVB 6 when a part passes 4 GB.
void guardarDocumento(const Documento &d, const QString &ruta);
Documento abrirDocumento(const QString &ruta);
bool esDocumentoGuardado(const QString &ruta);

} // namespace MotorRep
