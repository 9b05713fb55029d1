// The pictures of a spreadsheet export (libxlsxwriter): each distinct picture written once to a
// work file beside the target and inserted by its name, every other place that shows it a copy
// of the library's record of it; each anchored in a cell, moved right by its alignment within
// the sheet's width and scaled to its box whatever resolution its bytes declare. What they keep
// until the workbook closes is charged to the export's budget.
#pragma once

#include "outside/motorrep/archivo_trabajo.h"
#include "outside/motorrep/imagen_plana.h"
#include "platform/image/image_work.h"

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <map>
#include <memory>

struct lxw_worksheet;
struct lxw_object_properties;
struct lxw_image_options;

namespace MotorRep {

class Presupuesto;

class ImagenesXlsx
{
public:
    // `destino`: the export's file, beside which the work files go; `presupuesto`: the export's;
    // `medidor`: the export's meter, which the pictures it decodes are charged to.
    ImagenesXlsx(const QString &destino, Presupuesto &presupuesto, image::Meter medidor);
    ~ImagenesXlsx();
    ImagenesXlsx(const ImagenesXlsx &) = delete;
    ImagenesXlsx &operator=(const ImagenesXlsx &) = delete;

    // Rows of the default height a picture covers (0 when it is not one to insert).
    static int filas(const ImagenPlana &i);
    // Inserts the picture into `ws` at `fila` (column 0) over filas(i) rows, the sheet's columns
    // being `anchoHoja` pixels wide; returns libxlsxwriter's error (0 when it was inserted, or
    // when it is not one to insert). A JPEG the library cannot size goes in with its header
    // written without fill bytes; bytes it still refuses as the PNG of their pixels; its error
    // stands when those do not decode or are past the meter. Raises DemasiadoGrande past the budget
    // and ErrorVB when a work file cannot be written. The work files must stay until the workbook
    // is closed.
    int insertar(lxw_worksheet *ws, double anchoHoja, unsigned fila, const ImagenPlana &i);

private:
    struct Distinta
    {
        std::unique_ptr<ArchivoTrabajo> archivo;
        const lxw_object_properties *registro = nullptr; // of its first place
    };
    // The first place of a picture: its bytes to its work file, inserted by its name.
    int primera(
        lxw_worksheet *ws, unsigned fila, const ImagenPlana &i, lxw_image_options &o, Distinta &d);
    using Escribir = std::function<void(QByteArrayView)>;
    // Writes the work file `archivo` with what `bytes` hands its writer, a piece at a time, and
    // inserts it.
    int insertarArchivo(lxw_worksheet *ws, unsigned fila, const QString &archivo,
        lxw_image_options &o, const std::function<void(const Escribir &)> &bytes);

    QString m_destino;
    Presupuesto &m_presupuesto;
    image::Meter m_medidor;
    quint64 m_costeLugar = 0, m_costeDistinta = 0;
    std::map<QByteArray, Distinta> m_distintas; // by key
};

// Width in pixels of a spreadsheet column of `caracteres` characters, as spreadsheets draw it.
double pixelesColumna(double caracteres);

} // namespace MotorRep
