// A PDF file written object by object straight to disk: each object's offset is kept for the
// cross-reference table, streams are deflated as they are written, and the file is put in
// place only when closed whole.
#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <functional>
#include <memory>
#include <vector>

namespace MotorRep {

class EscritorPdf
{
public:
    explicit EscritorPdf(const QString &ruta);
    ~EscritorPdf();
    EscritorPdf(const EscritorPdf &) = delete;
    EscritorPdf &operator=(const EscritorPdf &) = delete;

    // False when the file could not be opened or a write failed.
    bool bien() const { return m_bien; }

    // A new object number, to refer to before the object is written.
    int reservar();
    // Writes object `n` whose body (a dictionary, an array...) is `cuerpo`.
    void objeto(int n, QByteArrayView cuerpo);
    // Writes object `n` as a stream of `datos`, deflated when `comprimir`; `dic` holds the
    // dictionary's other entries ("/Length1 123").
    void flujo(int n, QByteArrayView datos, QByteArrayView dic = {}, bool comprimir = true);
    // Writes object `n` as a stream of `largo` bytes as they are, which `partes` hands its
    // writer a piece at a time (the file is not right when they are not `largo`).
    using Escribir = std::function<void(QByteArrayView)>;
    void flujo(int n, qint64 largo, QByteArrayView dic,
        const std::function<void(const Escribir &)> &partes);
    // Writes the cross-reference table and trailer and puts the file in place; false when
    // anything failed. Every reserved object must have been written.
    bool cerrar(int catalogo, int info);

private:
    void escribir(QByteArrayView b);
    void comenzar(int n);
    void vaciar();

    QSaveFile m_archivo;
    bool m_bien = true;
    qint64 m_posicion = 0;
    std::vector<qint64> m_offsets; // by object number - 1; -1 until written
    QByteArray m_bloque;
    QByteArray m_comprimido;
    struct Deflador;
    std::unique_ptr<Deflador> m_deflador;
};

// Appends a number with at most `decimales` decimals and no trailing zeros; one that is not
// finite is 0, and one past a billion either way is that bound.
void agregarNumero(QByteArray &s, double v, int decimales = 2);
// Appends a text string in UTF-16 with its byte-order mark, as hex ("<FEFF...>").
void agregarTextoPdf(QByteArray &s, const QString &texto);

} // namespace MotorRep
