// KoruVal2.Funciones: text, number and date helpers, null-safe values, folder paths, fixed-width
// codes, the library's error box, credential protection and kept form layouts.
#pragma once

#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"

#include <QString>
#include <QStringList>
#include <concepts>
#include <functional>

class ErrorVB;
class QWidget;

namespace KoruVal2 {

// A field of a recordset (or a pointer to one): something whose Value() is a variant.
template<typename T>
concept TieneValor = requires(const T &c)
{
    rt::Variant(c.Value());
};
template<typename T>
concept ApuntaAValor = requires(const T &c)
{
    rt::Variant(c->Value());
};

class Funciones
{
public:
    // --- Text ---------------------------------------------------------------------------------

    // The folder path ending in exactly one "/" (trailing "/" or "\" runs become one "/").
    // An empty path stays empty.
    QString AgregarBarra(const QString &ruta) const;

    // Exactly `ancho` characters: cut, or padded with blanks on the right (ancho <= 0 gives "").
    QString AlinearIzquierda(const QString &texto, int ancho) const;
    // The text right-aligned in `ancho` characters, padded with blanks on the left. A longer text
    // is returned whole: cutting would change the amounts and codes this is used for.
    QString AlinearDerecha(const QString &texto, int ancho) const;

    // Number of words: runs of characters separated by blanks, tabs or line breaks.
    int ContarPalabras(const QString &texto) const;

    // The text without any occurrence of the given characters (empty arguments are skipped).
    QString QuitarCaracteres(const QString &texto, const QString &c1, const QString &c2 = {},
        const QString &c3 = {}) const;
    // Every occurrence of `buscado` replaced by `reemplazo`, case counting. An empty `buscado`
    // leaves the text unchanged.
    QString Reemplazar(
        const QString &texto, const QString &buscado, const QString &reemplazo) const;
    // The same for SQL statements: the search ignores letter case.
    QString ReemplazarTexto(
        const QString &texto, const QString &buscado, const QString &reemplazo) const;

    // The text without control characters other than tab and line breaks, trimmed; "" when
    // nothing printable is left.
    QString LimpiarTexto(const QString &texto) const;
    // Runs of white space collapsed to one blank, trimmed.
    QString NormalizarTexto(const QString &texto) const;
    // A fixed-length record field without the blanks and NUL characters that pad it (on either
    // side); an all-padding field gives "".
    QString LimpiarCampoFijo(const QString &campo) const;

    // True when `valor` equals (case counting) an element of `lista`.
    bool EstaEnLista(const QString &valor, const QStringList &lista) const;

    // Splits a path at its last "/": `carpeta` keeps the folder with its trailing "/" ("" when
    // none), `archivo` the file name with its extension, `extension` the text after the last
    // "." of the file name (its own case, "" when there is none or the name only starts with a
    // dot), `nombre` the file name without that extension and its dot.
    void PartesRuta(const QString &ruta, QString &carpeta, QString &archivo, QString &extension,
        QString &nombre) const;

    // --- Values and numbers -------------------------------------------------------------------

    // The value as text; Null and Empty give "".
    QString ValorATexto(const rt::Variant &valor) const;
    // A field's value (anything with Value(), or a pointer to one) as text; Null gives "".
    template<TieneValor Campo> QString ValorATexto(const Campo &campo) const
    {
        return ValorATexto(rt::Variant(campo.Value()));
    }
    template<ApuntaAValor Campo> QString ValorATexto(const Campo &campo) const
    {
        return campo ? ValorATexto(rt::Variant(campo->Value())) : QString();
    }

    // The text read as an amount under the regional settings, exactly to four decimals; 0 for
    // an empty or non-numeric text. A single group sign that cannot be grouping (as in
    // "1529.188" where "." groups thousands) is read as the decimal sign.
    rt::Currency TextoAMoneda(const QString &texto) const;

    // The leading number of the text ("." decimal sign, blanks ignored) truncated toward zero;
    // 0 when the text does not start with a number. Raises ErrorVB 6 beyond 32 bits.
    int TextoAEntero(const QString &texto) const;

    // A code in the fixed width of code columns, trimmed: a code of digits only is right-aligned
    // in `ancho` ("   1"), any other code is padded with blanks on the right ("FC  "). A code
    // longer than the width is kept whole (never cut, so distinct codes stay distinct); a blank
    // code gives "".
    QString FormatearCodigo(const QString &valor, int ancho) const;
    // Without a width: the display text of a list cell (the value trimmed).
    QString FormatearCodigo(const QString &valor) const;

    // --- Dates ----------------------------------------------------------------------------------

    // The selection-formula literal "Date(yyyy,mm,dd)" of a date text read with the regional
    // settings; a text that is not a date comes back unchanged.
    QString FechaAFormula(const QString &fecha) const;

    // Modal date chooser (form "frmElegirFecha") starting at the date in `fecha` (today when it
    // is not a date). Accepted: `fecha` becomes the regional short date; cancelled: unchanged.
    void ElegirFecha(QString &fecha) const;

    // --- Credentials ----------------------------------------------------------------------------

    // Authenticated encryption with the installation's key (file "Instalacion.key" in the
    // program folder, created on first use, mode 0600). The result is "KV1:" followed by
    // base64url text: no ",", ";", "|", "=" or line break. A fresh random nonce is used per
    // call, so two encryptions of one text differ. "" gives "".
    QString Encriptar(const QString &texto) const;
    // The text that Encriptar protected. A text that is not a protected value, was altered or
    // was protected with another installation's key gives "". So does a protected value when
    // the key file is missing, damaged or unreadable; that is reported once per run, without
    // the value, through the notice set with setAvisoClave.
    QString Desencriptar(const QString &texto) const;
    // Where the library reports a protected value it could not open (one line, no secret).
    static void setAvisoClave(std::function<void(const QString &)> aviso);
    // The same protection under the key kept in `archivoClave` (a per-user key, say): the
    // file is created on first use with mode 0600, its folder for the user alone.
    QString Encriptar(const QString &texto, const QString &archivoClave) const;
    QString Desencriptar(const QString &texto, const QString &archivoClave) const;

    // --- Forms ----------------------------------------------------------------------------------

    // The library's error box: prompt "Error <number>: <description>", the buttons Abort, Retry
    // and Ignore with the critical icon. The title is `titulo`, else the error's source, else
    // the program name, followed by " - " and `rutina` when one is given. Returns the answer
    // (4 retry, 5 ignore, anything else leave).
    int MostrarError(
        const ErrorVB &error, const QString &titulo = {}, const QString &rutina = {}) const;

    // Keeps the window geometry (position, size, maximised) of the form in the per-user
    // settings store (application "formularios", see platform/settings), in the section of the
    // form's objectName (plus "_" and the key when one is given). Raises ErrorVB 75 when the
    // file cannot be written.
    void GuardarFormulario(QWidget *formulario, const QString &clave = {}) const;
    // Applies the kept geometry; a window that would lie off every screen is put back on the
    // primary screen. Nothing happens when nothing was kept.
    void RestaurarFormulario(QWidget *formulario, const QString &clave = {}) const;

    // Called at the end of a form's load; it changes nothing.
    void PrepararFormulario(QWidget *formulario, bool opcion = false) const;
};

} // namespace KoruVal2
