// The lookup class: turns a table name or a SELECT into the lookup's statement, shows the list
// dialog modally and hands back what the user chose. One program-wide instance, gConsulta().
//
//     gConsulta().CampoDevuelto = "IdArticulo";
//     gConsulta().ConsultaSearch("SELECT IdArticulo,DESCRIPCION FROM V_MA_ARTICULOS ORDER BY 1");
//     QString codigo = gConsulta().ValorDevuelto.toString(); // "" when cancelled
//
// Statements built (n the row limit "TopConsArt", F the fields, T the table, C the condition,
// K the search column; [ WHERE ] only with a condition):
//   mask found, K given or taken   SELECT TOP n F FROM T  with(nolock) [ WHERE ]C ORDER BY K
//   mask found, K empty            SELECT TOP n F FROM T with(nolock) [ WHERE ]C
//   no mask, optional statement    the optional statement unchanged
//   no mask, from the columns      SELECT TOP n F FROM T[ WHERE ] Where ORDER BY K
//   a SELECT                       V_MA_ARTICULOS read as VT_MA_ARTICULOS; Where added before
//                                  the GROUP BY/ORDER BY tail, with AND after an own WHERE
#pragma once

#include "lookup/coleccion.h"
#include "platform/runtime/variant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class Lib_ClsCons3
{
public:
    Lib_ClsCons3(); // reads the stock colours and switches from the configuration
    ~Lib_ClsCons3();
    Lib_ClsCons3(const Lib_ClsCons3 &) = delete;
    Lib_ClsCons3 &operator=(const Lib_ClsCons3 &) = delete;

    // Public members, in declaration order.
    rt::Variant StkNivel1;
    rt::Variant StkNivel2;
    rt::Variant StkNivel3;
    rt::Variant StkNivel4;
    QString MuestraStock;
    Coleccion CmpsDevueltos; // ready list of columns to pass to ConsultaSearch
    Coleccion Valores;
    Coleccion Cantidades;
    bool Checks = false;
    rt::Variant ValorDevuelto;
    QString gConnString;
    QString gRutaMascaraConsultas;
    bool gUsarMascarasConsultas = false;
    bool UsaCantidades = false;
    QString CampoDevuelto;

    // Runs one lookup. SQL: a table or view name, or any text holding "SELECT". The caller's
    // CmpsDevueltos (columns whose values come back in Valores) is emptied and set to none;
    // CampoBusqueda and Where receive the values the lookup gave them (nullptr: not wanted).
    // Errors are passed over step by step; the call never fails.
    void ConsultaSearch(const QString &SQL, Coleccion *CmpsDevueltos = nullptr,
        const QString &Clave = {}, QString *CampoBusqueda = nullptr, QString *Where = nullptr,
        const QString &SentenciaOpcional = {}, bool TreeView = false,
        const QString &ValoresDefault = {});

    // Option pickers over the list dialog, without a database. The options come as one list
    // or as separate texts. CheckOpciones: each option's first character "1" starts it
    // ticked, the rest is shown; the ticked texts arrive in Valores; returns "".
    QString CheckOpciones(const QString &Titulo, Coleccion *CmpsDevueltos, const QStringList &Opc);
    template<typename... Resto>
    QString CheckOpciones(const QString &Titulo, Coleccion *CmpsDevueltos, const QString &Primera,
        const Resto &...resto)
    {
        return CheckOpciones(Titulo, CmpsDevueltos, QStringList { Primera, QString(resto)... });
    }
    // One option picked: its text, "" when cancelled.
    QString MenuOpciones(const QString &Titulo, const QStringList &Opc);
    template<typename... Resto>
    QString MenuOpciones(const QString &Titulo, const QString &Primera, const Resto &...resto)
    {
        return MenuOpciones(Titulo, QStringList { Primera, QString(resto)... });
    }
    // One line of a Windows-1252 text file picked: the line, "" when cancelled or when the
    // file is missing (the operator is told). Separador is accepted and not used.
    QString ConsultaDesdeArchivo(
        const QString &Titulo, const QString &QueArchivo, const QString &Separador = {});

private:
    enum class Opciones { Marcar, Elegir, Archivo };
    // Shows the list dialog with one column titled `Titulo` and the rows `filas` (text and
    // tick); returns the dialog's chosen value and, for Marcar, sets Valores.
    QString mostrarOpciones(
        const QString &Titulo, Opciones tipo, const QList<std::pair<QString, bool>> &filas);
    void consultaLista(const QString &sentencia, Coleccion &cmps, const QString &Clave,
        const QString &CampoBusqueda, const QString &ValoresDefault);
    void consultaArbol(const QString &sentencia);

    bool UsaConsultaLike = false;
};

// The program-wide instance, created on first use.
Lib_ClsCons3 &gConsulta();
// Discards the instance (tests); the next use creates it afresh.
void resetConsulta();

namespace consultas {

// The start-up's hand-over: gives gConsulta the main connection's text and the mask file of
// `carpetaPrograma` (ending in "/"), switches masks on and writes the default masks when the
// file is missing (a failure is reported and passed over). Registered with the start-up by
// registrarEnInicio().
void entregaDeInicio(const QString &carpetaPrograma);
void registrarEnInicio();

} // namespace consultas
