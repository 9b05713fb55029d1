// The list dialog: keys, search boxes, buttons, quantities, the missing-stock report and the
// results of accepting or cancelling.
#include "lookup/lib_frmcons3.h"

#include "core/apariencia.h"
#include "core/errors.h"
#include "core/instalacion.h"
#include "db/db_dll.h"
#include "lookup/sentencias.h"
#include "lookup/sql_texto.h"
#include "lookup/teclas.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/connection.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "platform/runtime/step_runner.h"
#include "platform/ui/dialogs.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

namespace {

const QString ColumnaCantidad = QStringLiteral("**Cantidad**");

void colorCaja(QComboBox *c, const QColor &color)
{
    QPalette p = c->lineEdit()->palette();
    p.setColor(QPalette::Base, color);
    c->lineEdit()->setPalette(p);
}

// The maintenance program of a table: the key of [Mantenimiento] in Instalacion.ini and the
// extra parameter.
struct Mantenimiento
{
    QString clave;
    QString parametro;
};

Mantenimiento mantenimientoDe(const QString &tabla)
{
    auto es
        = [&](const char *t) { return tabla.compare(QLatin1String(t), Qt::CaseInsensitive) == 0; };
    if (es("VT_CLIENTES"))
        return { QStringLiteral("ClientesProveedores"), QStringLiteral("1") };
    if (es("VT_PROVEEDORES"))
        return { QStringLiteral("ClientesProveedores"), QStringLiteral("0") };
    if (es("V_TA_Tecnicos"))
        return { QStringLiteral("Tecnicos"), QString() };
    if (es("V_TA_VENDEDORES"))
        return { QStringLiteral("Vendedores"), QString() };
    if (es("V_MA_ARTICULOS") || es("VT_MA_ARTICULOS"))
        return { QStringLiteral("Articulos"), QString() };
    return { QStringLiteral("Tablas"), tabla };
}

} // namespace

// Finds the search box the event belongs to by matching the combo or its line edit, since either
// may receive it. Key presses go first to the form-wide handler, then to the box or list handler.
// Focus changes set m_busquedaActiva, which list type-ahead uses to pick its box, and colour the
// box while it holds the focus.
bool Lib_FrmCons3::eventFilter(QObject *objeto, QEvent *evento)
{
    int j = -1;
    for (int i = 0; i < CmbSearch.size(); ++i) {
        if (objeto == CmbSearch.at(i) || objeto == CmbSearch.at(i)->lineEdit())
            j = i;
    }
    switch (evento->type()) {
    case QEvent::KeyPress: {
        // codigoTecla turns the Qt event into the numeric code, shift state and text that the
        // handlers below compare.
        const consultas::Tecla t = consultas::codigoTecla(*static_cast<QKeyEvent *>(evento));
        if (teclaFormulario(t.codigo))
            return true;
        if (j >= 0)
            return teclaBusqueda(j, t.codigo);
        if (objeto == ListView1)
            return teclaLista(t.codigo, t.shift, t.texto);
        // Keys on any other object are left to Qt.
        return false;
    }
    case QEvent::FocusIn:
        if (j >= 0) {
            m_busquedaActiva = j;
            colorCaja(CmbSearch.at(j), QColor(0, 255, 255)); // &HFFFF00
        }
        return false;
    case QEvent::FocusOut:
        if (j >= 0)
            colorCaja(CmbSearch.at(j), Qt::white);
        return false;
    default:
        return QDialog::eventFilter(objeto, evento);
    }
}

// Acts only in the articles mode and for code 123, whichever control has the focus; the key is
// then consumed by the missing-stock report.
bool Lib_FrmCons3::teclaFormulario(int codigo)
{
    if (codigo != 123 || !m_esArticulos)
        return false;
    informarFaltante();
    return true;
}

// Unlisted codes return false so the box keeps its normal typing; the four navigation codes only
// move the focus to the list, without moving its row.
bool Lib_FrmCons3::teclaBusqueda(int j, int codigo)
{
    switch (codigo) {
    case 116:
        nuevaBusqueda(j);
        return true;
    case 40:
    case 38:
    case 34:
    case 33:
        ListView1->setFocus();
        return true;
    case 13:
        CmdAceptar_Click();
        return true;
    default:
        return false;
    }
}

// The checks run in order: code 32 toggles the mark only with CheckBoxes, and is consumed even
// with no row selected. Code 13 accepts. With UsaCantidades, shifted 45 asks for a quantity, while
// unshifted 45 and 46 add or subtract one; any other shift state is swallowed. Code 8, or any key
// with text, is typed into the active search box.
bool Lib_FrmCons3::teclaLista(int codigo, int shift, const QString &texto)
{
    if (codigo == 32 && CheckBoxes) {
        const int r = filaSeleccionada();
        if (r >= 0)
            m_modelo->setMarcada(r, !m_modelo->fila(r).marcada);
        return true;
    }
    if (codigo == 13) {
        CmdAceptar_Click();
        return true;
    }
    if (UsaCantidades && (codigo == 45 || codigo == 46)) {
        if (codigo == 45 && shift == 1)
            pedirCantidad();
        else if (shift == 0)
            cantidad(codigo == 45 ? 1 : -1);
        return true;
    }
    if (codigo != 8 && texto.isEmpty())
        return false;
    // Type-ahead into the active search box.
    QComboBox *caja = CmbSearch.value(m_busquedaActiva, CmbSearch.at(0));
    QString actual = caja->currentText();
    // With "ABC" in the box, code 8 leaves "AB" and a typed "D" gives "ABCD"; end(false) then puts
    // the cursor after the text without selecting it, so further typing appends.
    if (codigo == 8)
        actual.chop(1);
    else
        actual += texto;
    caja->setFocus();
    caja->setEditText(actual);
    caja->lineEdit()->end(false);
    return true;
}

// During a load only box 0 searches. The model's Busqueda result counts rows from 1, and 0 or less
// means no match, hence r - 1. Errors are ignored, so odd text never raises.
void Lib_FrmCons3::CmbSearch_Change(int j)
{
    if (m_cargando && j != 0)
        return;
    rt::ignoreErrors([&] {
        const int r = m_modelo->Busqueda(j, CmbSearch.at(j)->currentText().trimmed());
        if (r > 0)
            seleccionarFila(r - 1);
    });
}

// Turns * into % unless CfgUsaConsultaLIKE is set, and keeps in m_sqlOrden the tail that
// partirSentencia splits off SQL. It builds the new statement from SQL, the box's DataField
// property, the text and the LIKE switch. The box is cleared, the statement becomes both SQL and
// m_sqlBase, and the list reloads. Each search therefore starts from the statement the previous
// one left; CmdNueva_Click goes back to m_sqlOriginal.
void Lib_FrmCons3::nuevaBusqueda(int j)
{
    rt::StepRunner paso = rt::StepRunner::ignoring();
    QComboBox *caja = CmbSearch.at(j);
    QString texto = caja->currentText();
    paso([&] {
        // "A*B" becomes "A%B", and the box shows the converted text.
        if (!CfgUsaConsultaLIKE) {
            texto = gFunciones().Reemplazar(texto, QStringLiteral("*"), QStringLiteral("%"));
            caja->setEditText(texto);
        }
    });
    QString nueva;
    paso([&] {
        m_sqlOrden = consultas::partirSentencia(SQL).cola;
        nueva = consultas::sentenciaF5(
            { SQL, caja->property("DataField").toString(), texto, CfgUsaConsultaLIKE });
    });
    paso([&] { caja->setEditText(QString()); });
    paso([&] {
        SQL = nueva;
        m_sqlBase = nueva;
    });
    paso([&] { Form_Load(); });
}

// Empty when no row is selected or the column is 0, the value IndiceColumna's callers treat as not
// found; columns count from 1.
QString Lib_FrmCons3::celdaSeleccionada(int columna) const
{
    const int r = filaSeleccionada();
    if (r < 0 || columna <= 0)
        return {};
    return m_modelo->celda(r, columna);
}

// Parses the quantity cell with TextoAMoneda and adds delta. "2.0" minus 1 writes "1.0" and keeps
// the mark. "1.0" minus 1 reaches 0, which unmarks the row and writes "0.00". Any increase marks
// the row.
void Lib_FrmCons3::cantidad(int delta)
{
    const int r = filaSeleccionada();
    const int c = IndiceColumna(ColumnaCantidad);
    if (r < 0 || c == 0)
        return;
    const double q = gFunciones().TextoAMoneda(m_modelo->celda(r, c)).toDouble() + delta;
    if (delta < 0 && q <= 0) {
        m_modelo->setMarcada(r, false);
        m_modelo->setCelda(r, c, rt::Format(rt::Variant(0.0), QStringLiteral("0.00")));
        return;
    }
    m_modelo->setCelda(r, c, rt::Format(rt::Variant(q), QStringLiteral("########0.0")));
    if (delta > 0)
        m_modelo->setMarcada(r, true);
}

// The input box starts from the current cell, and cancelling changes nothing. A negative entry is
// stored as 0.00, and the row is marked only when the entry is above 0, so "-3" stores 0.00 and
// unmarks it.
void Lib_FrmCons3::pedirCantidad()
{
    const int r = filaSeleccionada();
    const int c = IndiceColumna(ColumnaCantidad);
    if (r < 0 || c == 0)
        return;
    const ui::InputBoxResult respuesta
        = ui::dialogs().inputBox(QStringLiteral("Ingrese la Cantidad del Articulo..."),
            QStringLiteral("Carga de Datos"), m_modelo->celda(r, c));
    if (respuesta.cancelled)
        return;
    const double q = gFunciones().TextoAMoneda(respuesta.text).toDouble();
    m_modelo->setCelda(r, c, rt::Format(rt::Variant(qMax(q, 0.0)), QStringLiteral("########0.00")));
    m_modelo->setMarcada(r, q > 0);
}

// Reads the code and description from the columns titled idarticulo and Descripcion of the
// selected row; a missing column gives empty text. After a yes, it inserts the time, the code
// padded by FormatearCodigo to 25, the description and the user. Exactly one affected row counts
// as success; otherwise the first connection error, if any, is added to the message.
void Lib_FrmCons3::informarFaltante()
{
    if (filaSeleccionada() < 0)
        return;
    const QString codigo = celdaSeleccionada(IndiceColumna(QStringLiteral("idarticulo"))).trimmed();
    const QString descripcion
        = celdaSeleccionada(IndiceColumna(QStringLiteral("Descripcion"))).trimmed();
    const int respuesta = ui::MsgBox(QStringLiteral("Desea informar el articulo ") + codigo
            + QLatin1Char(' ') + descripcion + QStringLiteral("\ncomo un faltante de stock?"),
        ui::Question + ui::YesNo, QStringLiteral("Atención!"));
    if (respuesta != ui::Yes)
        return;
    DB_Dll &db = gDB();
    const QString momento = rt::now().toString(QStringLiteral("yyyyMMdd HH:mm:ss"));
    QString sql
        = QStringLiteral(
              "INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) values(")
        + consultas::literal(momento) + QLatin1Char(',')
        + consultas::literal(gFunciones().FormatearCodigo(codigo, 25)) + QLatin1Char(',')
        + consultas::literal(descripcion) + QLatin1Char(',') + consultas::literal(db.gUsuario)
        + QLatin1Char(')');
    std::int32_t afectados = 0;
    db.EjecutaConsultaSQL(sql, &afectados);
    if (afectados == 1)
        return;
    QString motivo;
    rt::ignoreErrors([&] {
        if (db.gCnn->Errors().Count() > 0)
            motivo = db.gCnn->Errors().Item(0).Description();
    });
    ui::MsgBox(QStringLiteral("No se pudo informar el faltante de stock.")
            + (motivo.isEmpty() ? QString() : QStringLiteral("\n") + motivo),
        ui::Critical, QStringLiteral("Aviso al Operador"));
}

// With CheckBoxes, CampoDevuelto defaults to the first header, and that default stays in the
// public variable. Its cell and the quantity cell are then collected from every marked row, in
// list order. Without check boxes, values come from the selected row only. With no selection,
// ValorDevuelto keeps its old value while Valores ends up empty. The dialog hides in every case.
void Lib_FrmCons3::CmdAceptar_Click()
{
    // Accepting again (after an error box) starts the values afresh.
    if (!Valores)
        Valores = nuevaColeccion();
    if (!Cantidades)
        Cantidades = nuevaColeccion();
    Valores->clear();
    Cantidades->clear();
    // 0 when quantities are off or the column is absent, which skips collecting them.
    const int cantidadCol = UsaCantidades ? IndiceColumna(ColumnaCantidad) : 0;
    if (CheckBoxes) {
        if (CampoDevuelto.isEmpty())
            CampoDevuelto = m_modelo->encabezados().value(0);
        const int c = IndiceColumna(CampoDevuelto);
        for (int r = 0; r < m_modelo->cantidadFilas(); ++r) {
            if (!m_modelo->fila(r).marcada)
                continue;
            if (c > 0)
                Valores->append(m_modelo->celda(r, c));
            if (cantidadCol > 0)
                Cantidades->append(m_modelo->celda(r, cantidadCol));
        }
    } else if (filaSeleccionada() >= 0) {
        QString ultimo;
        if (CmpsDevueltos) {
            // Headers absent from the list are skipped, so Valores can be shorter than
            // CmpsDevueltos. With Codigo, X and Nombre where X is absent, two values are kept and
            // ultimo holds Nombre's cell, the fallback for ValorDevuelto.
            for (const QString &encabezado : std::as_const(*CmpsDevueltos)) {
                const int c = IndiceColumna(encabezado);
                if (c == 0)
                    continue;
                ultimo = celdaSeleccionada(c);
                Valores->append(ultimo);
            }
        }
        if (!CampoDevuelto.trimmed().isEmpty())
            ValorDevuelto = rt::Variant(celdaSeleccionada(IndiceColumna(CampoDevuelto)));
        else
            ValorDevuelto = rt::Variant(ultimo);
        if (cantidadCol > 0)
            Cantidades->append(celdaSeleccionada(cantidadCol));
    }
    hide();
}

// Leaves both collections null, the state CmdAceptar_Click tests with !Valores.
void Lib_FrmCons3::CmdCancelar_Click()
{
    ValorDevuelto = rt::Variant(QString());
    CmpsDevueltos.reset();
    Valores.reset();
    hide();
}

// Restores the statement captured at the first load, dropping every F5 search, reloads and puts
// the focus in box 0.
void Lib_FrmCons3::CmdNueva_Click()
{
    rt::StepRunner paso = rt::StepRunner::ignoring();
    paso([&] { SQL = m_sqlOriginal; });
    paso([&] { Form_Load(); });
    paso([&] { CmbSearch.at(0)->setFocus(); });
}

// Takes the program path from the [Mantenimiento] entry of Instalacion for the key mantenimientoDe
// gives, prefixes SHELL: and runs it with the parameter. Errors are ignored, and the list is not
// reloaded afterwards.
void Lib_FrmCons3::CmdNuevo_Click()
{
    rt::ignoreErrors([&] {
        const Mantenimiento m = mantenimientoDe(m_tabla.trimmed());
        QString parametro = m.parametro;
        std::int32_t proceso = 0;
        ModGlobal::MenuExes(
            QStringLiteral("SHELL:") + Instalacion::valor(QStringLiteral("Mantenimiento"), m.clave),
            parametro, proceso);
    });
}

// Inverts each row's mark rather than marking all, so marked rows become unmarked.
void Lib_FrmCons3::CmdTodos_Click()
{
    for (int r = 0; r < m_modelo->cantidadFilas(); ++r)
        m_modelo->setMarcada(r, !m_modelo->fila(r).marcada);
}

// One order is flipped on every click, whatever the column, so the first click sorts descending.
// The selected row's stored index is taken before sorting and found again with filaDe afterwards.
// The header indicator uses columna - 1 because Qt sections count from 0.
void Lib_FrmCons3::ListView1_ColumnClick(int columna)
{
    rt::ignoreErrors([&] {
        const int r = filaSeleccionada();
        const int almacenada = r >= 0 ? m_modelo->almacenada(r) : -1;
        m_orden = m_orden == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        m_modelo->ordenar(columna, m_orden);
        ListView1->horizontalHeader()->setSortIndicatorShown(true);
        ListView1->horizontalHeader()->setSortIndicator(columna - 1, m_orden);
        if (almacenada >= 0)
            seleccionarFila(m_modelo->filaDe(almacenada));
    });
}
