/*
 * A date-range field: a combo box of named periods and two text boxes for start and end. Choosing
 * a period fills both boxes and the stored Fh_Desde and Fh_Hasta through periodoFechas. Enter in a
 * box runs confirmar, which checks the dates before storing them. Leaving a box copies both texts
 * without checks. Other typed characters go through a KoruVal2::Controles object created on first
 * use, which may replace or drop them. m_revisando suppresses the focus-out copy while a
 * validation message is open.
 */
#include "report/fh_ocx.h"

#include "outside/koruval2/controles.h"
#include "outside/trelvonrep/tbarrep.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"
#include "platform/ui/dialogs.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace {

QString dosCifras(int n)
{
    // 5 becomes "05".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString corta(const QDate &d)
{
    return rt::formatShortDate(d);
}

void mes(const QDate &d, QString &desde, QString &hasta)
{
    // Month periods are fixed dd/MM/yyyy text: February 2024 gives "01/02/2024" and "29/02/2024".
    const QString m = dosCifras(d.month()), a = QString::number(d.year());
    desde = QStringLiteral("01/") + m + QStringLiteral("/") + a;
    hasta = QString::number(FhOcx::fUltimoDiaDelMes(m, a)) + QStringLiteral("/") + m
        + QStringLiteral("/") + a;
}

} // namespace

bool periodoFechas(const QString &periodo, const QDate &hoy, QString &desde, QString &hasta)
{
    const QString p = periodo.trimmed();
    auto es = [&](const char *nombre) { return rt::textEquals(p, QString::fromUtf8(nombre)); };
    // Qt numbers Monday 1 to Sunday 7. This shifts to Sunday 1 to Saturday 7, so a Wednesday gives
    // 4 and domingo is three days earlier.
    const int diaSemana = hoy.dayOfWeek() % 7 + 1; // 1 Sunday .. 7 Saturday
    const QDate domingo = hoy.addDays(-(diaSemana - 1));
    if (es("Fecha")) {
        desde = hasta = corta(hoy);
    } else if (es("Semana Actual")) {
        desde = corta(domingo);
        hasta = corta(domingo.addDays(6));
    } else if (es("Semana Proxima")) {
        desde = corta(domingo.addDays(7));
        hasta = corta(domingo.addDays(13));
    } else if (es("Semana Pasada")) {
        // Subtracting diaSemana lands on the previous Saturday; that week starts six days before
        // it.
        const QDate fin = hoy.addDays(-diaSemana);
        desde = corta(fin.addDays(-6));
        hasta = corta(fin);
    } else if (es("Mes Actual")) {
        mes(hoy, desde, hasta);
    } else if (es("Mes Pasado")) {
        mes(hoy.addMonths(-1), desde, hasta);
    } else if (es("Año Actual")) {
        desde = QStringLiteral("01/01/") + QString::number(hoy.year());
        hasta = QStringLiteral("31/12/") + QString::number(hoy.year());
    } else if (es("Año Pasado")) {
        desde = QStringLiteral("01/01/") + QString::number(hoy.year() - 1);
        hasta = QStringLiteral("31/12/") + QString::number(hoy.year() - 1);
    } else if (es("Todo")) {
        desde = QStringLiteral("01/01/1980");
        hasta = QStringLiteral("31/12/2220");
    } else {
        // An unknown period leaves desde and hasta as they were.
        return false;
    }
    return true;
}

FhOcx::FhOcx(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FhOcx"));
    setProperty("Tag", QStringLiteral("FECHA"));
    QFont fuente(QStringLiteral("Calibri"));
    fuente.setPointSizeF(8.25);
    setFont(fuente);
    setFixedSize(313, 23);

    PicFondo = new QWidget(this);
    PicFondo->setObjectName(QStringLiteral("PicFondo"));
    PicFondo->setAutoFillBackground(true);
    PicFondo->setGeometry(0, 0, 769, 273);
    CmbComboFH = new QComboBox(this);
    CmbComboFH->setObjectName(QStringLiteral("CmbComboFH"));
    CmbComboFH->setGeometry(0, 0, 127, 23);
    const char *const campos[2] = { "FECHA_DESDE", "FECHA_HASTA" };
    const int x[2] = { 128, 238 };
    for (int i = 0; i < 2; ++i) {
        txtFechas[i] = new QLineEdit(this);
        txtFechas[i]->setObjectName(QStringLiteral("txtFechas_%1").arg(i));
        txtFechas[i]->setProperty("DataField", QString::fromLatin1(campos[i]));
        txtFechas[i]->setProperty("Tag", QStringLiteral("FECHA"));
        txtFechas[i]->setMaxLength(10);
        txtFechas[i]->setGeometry(x[i], 0, 73, 22);
        txtFechas[i]->installEventFilter(this);
    }
    Label2 = new QLabel(QStringLiteral("Hasta"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(203, 4, 34, 15);
    Label2->setAlignment(Qt::AlignCenter);

    CmbComboFH->addItems(periodos());
    // activated fires only on a user choice, so this class follows its own setCurrentIndex calls
    // with an explicit CmbComboFH_Click.
    connect(CmbComboFH, &QComboBox::activated, this, [this] { CmbComboFH_Click(); });
    CmbComboFH->setCurrentIndex(0);
    // This click sets PeriodoSeleccionado to the first period. The boxes and stored dates are then
    // cleared, so the control starts empty.
    CmbComboFH_Click();
    txtFechas[0]->clear();
    txtFechas[1]->clear();
    Fh_Desde.clear();
    Fh_Hasta.clear();
}

FhOcx::~FhOcx()
{
    // The Controles object made by controles() belongs to this control and goes with it.
    delete m_controles;
}

QStringList FhOcx::periodos()
{
    return { QStringLiteral("Fecha"), QStringLiteral("Semana Actual"),
        QStringLiteral("Semana Proxima"), QStringLiteral("Semana Pasada"),
        QStringLiteral("Mes Actual"), QStringLiteral("Año Actual"), QStringLiteral("Mes Pasado"),
        QStringLiteral("Año pasado"), QStringLiteral("Todo") };
}

KoruVal2::Controles &FhOcx::controles()
{
    if (!m_controles)
        m_controles = new KoruVal2::Controles;
    return *m_controles;
}

void FhOcx::CmbComboFH_Click()
{
    // The result is not checked: for a period periodoFechas does not know, the previous stored
    // dates are copied into the boxes again.
    periodoFechas(CmbComboFH->currentText(), rt::today(), Fh_Desde, Fh_Hasta);
    txtFechas[0]->setText(Fh_Desde);
    txtFechas[1]->setText(Fh_Hasta);
    PeriodoSeleccionado = CmbComboFH->currentText().trimmed();
}

void FhOcx::ComboText(const QString &Periodo)
{
    // MatchFixedString compares without case, so "mes actual" selects "Mes Actual"; an unknown
    // period changes nothing.
    const int i = CmbComboFH->findText(Periodo.trimmed(), Qt::MatchFixedString);
    if (i < 0)
        return;
    CmbComboFH->setCurrentIndex(i);
    CmbComboFH_Click();
}

void FhOcx::CargarPeriodo(const QString &Periodo, const QString &FechaD, const QString &FechaH)
{
    if (!Periodo.isEmpty())
        ComboText(Periodo);
    // A text that rt::IsDate rejects leaves its box as the period set it; Fh_Desde and Fh_Hasta
    // are not updated here.
    if (rt::IsDate(rt::Variant(FechaD)))
        txtFechas[0]->setText(FechaD);
    if (rt::IsDate(rt::Variant(FechaH)))
        txtFechas[1]->setText(FechaH);
}

void FhOcx::MostrarFechas()
{
    txtFechas[0]->setText(Fh_Desde);
    txtFechas[1]->setText(Fh_Hasta);
}

void FhOcx::DefineColorFondo(std::int32_t &Color)
{
    // Zero is replaced in the caller's variable too; 0x8000000F takes the button colour of this
    // widget's palette.
    if (Color == 0)
        Color = std::int32_t(0x8000000F);
    QPalette p = PicFondo->palette();
    const QColor c = Color == std::int32_t(0x8000000F)
        ? palette().color(QPalette::Button)
        : QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
    p.setColor(QPalette::Window, c);
    PicFondo->setPalette(p);
}

QString FhOcx::fDiaSem(const rt::Variant &fecha)
{
    if (!rt::IsDate(fecha))
        return {};
    return QString::number(rt::Weekday(fecha));
}

std::int16_t FhOcx::fUltimoDiaDelMes(const QString &mes, const QString &Anio)
{
    const rt::OleDate primero = rt::DateSerial(int(rt::Val(Anio)), int(rt::Val(mes)), 1);
    // One month after the first day, minus one day: month "02" of "2024" gives 29.
    return std::int16_t(rt::Day(rt::Variant(rt::DateAdd(QStringLiteral("d"), -1,
        rt::Variant(rt::DateAdd(QStringLiteral("m"), 1, rt::Variant(primero)))))));
}

bool FhOcx::confirmar(int Index)
{
    QLineEdit *caja = txtFechas[Index];
    auto aviso = [&](const QString &texto) {
        // The box loses the focus to the message: that focus-out copies nothing.
        const QScopedValueRollback<bool> revisando(m_revisando, true);
        ui::MsgBox(texto, ui::OKOnly + ui::Critical, QStringLiteral("Aviso al Operador"));
        caja->setFocus();
        return false;
    };
    const QString texto = caja->text().trimmed();
    if (texto.isEmpty())
        return aviso(QStringLiteral("Debe ingresar una fecha!!!"));
    if (!rt::IsDate(rt::Variant(texto)))
        return aviso(QStringLiteral("Debe ingresar un formato de fecha válido!!!"));
    // The end box also needs a valid start date not after it; equal dates pass.
    if (Index == 1) {
        const rt::Variant inicio(txtFechas[0]->text().trimmed());
        if (!rt::IsDate(inicio))
            return aviso(QStringLiteral("Debe ingresar un formato de fecha válido!!!"));
        if (rt::CDate(inicio) > rt::CDate(rt::Variant(texto)))
            return aviso(QStringLiteral("La fecha hasta no puede ser menor a la fecha desde"));
    }
    // Only after every check passes is Enter handed to controles().TeclaAbajo and both texts
    // stored.
    int tecla = TrelvonRep2021::Teclas::Enter;
    controles().TeclaAbajo(tecla);
    Fh_Desde = txtFechas[0]->text();
    Fh_Hasta = txtFechas[1]->text();
    return true;
}

bool FhOcx::eventFilter(QObject *watched, QEvent *event)
{
    // Events of any other watched object go straight to the base class.
    const int i = watched == txtFechas[0] ? 0 : watched == txtFechas[1] ? 1 : -1;
    if (i < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        rt::ignoreErrors([&] { txtFechas[i]->selectAll(); });
        break;
    case QEvent::FocusOut:
        if (m_revisando)
            break;
        Fh_Desde = txtFechas[0]->text();
        Fh_Hasta = txtFechas[1]->text();
        break;
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        // Return and Enter are consumed whether or not confirmar accepts the dates.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            confirmar(i);
            return true;
        }
        const QString texto = k->text();
        // Only single characters with a code up to 255 go through TeclaPresionada; others reach
        // the box unchanged.
        if (texto.size() != 1 || texto.at(0).unicode() > 255)
            break;
        int ascii = texto.at(0).unicode();
        const int original = ascii;
        controles().TeclaPresionada(txtFechas[i], ascii);
        // An unchanged code lets the box handle the key. A changed positive code is inserted in
        // its place; zero or less drops the key.
        if (ascii == original)
            break;
        if (ascii > 0)
            txtFechas[i]->insert(QString(QChar(ascii)));
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
