// FhOcx: the date-range control of data-entry forms. A list of named periods fills a start and
// an end date; both dates can be typed, are checked on Enter, and are read by the host form from
// Fh_Desde and Fh_Hasta.
#pragma once

#include "platform/runtime/variant.h"

#include <QDate>
#include <QString>
#include <QWidget>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;

namespace KoruVal2 {
class Controles;
}

// The dates of a named period (compared without regard to case) on the day `hoy`, as texts.
// False, leaving both texts unchanged, for a name that is no period.
bool periodoFechas(const QString &periodo, const QDate &hoy, QString &desde, QString &hasta);

class FhOcx : public QWidget
{
    Q_OBJECT

public:
    explicit FhOcx(QWidget *parent = nullptr);
    ~FhOcx() override;

    // The period names of the list, in order.
    static QStringList periodos();

    // Public values: the range and the chosen period's name (trimmed).
    QString Fh_Desde;
    QString Fh_Hasta;
    QString PeriodoSeleccionado;

    // Chooses a period of the list (as a click does); a name that is not in the list changes
    // nothing.
    void ComboText(const QString &Periodo);
    // A non-empty Periodo is chosen, then FechaD and FechaH, when they read as dates, go into
    // the boxes (Fh_Desde and Fh_Hasta keep the period's dates until a box is left or
    // confirmed).
    void CargarPeriodo(const QString &Periodo, const QString &FechaD, const QString &FechaH);
    // Shows Fh_Desde and Fh_Hasta in the boxes.
    void MostrarFechas();
    // Background colour (a colour number, red in the lowest byte); 0 becomes the system
    // button-face colour 0x8000000F, also in the caller's variable.
    void DefineColorFondo(std::int32_t &Color);

    // Day of the week of a date (1 Sunday .. 7 Saturday) as text; "" when it is not a date.
    static QString fDiaSem(const rt::Variant &fecha);
    // Last day of a month.
    static std::int16_t fUltimoDiaDelMes(const QString &mes, const QString &Anio);

    QComboBox *CmbComboFH = nullptr;
    QLineEdit *txtFechas[2] = { nullptr, nullptr };
    QLabel *Label2 = nullptr;
    QWidget *PicFondo = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CmbComboFH_Click();
    // Enter in a box: true when the checks passed (the focus has moved on).
    bool confirmar(int Index);
    KoruVal2::Controles &controles();

    KoruVal2::Controles *m_controles = nullptr;
    // An Enter check is showing its message.
    bool m_revisando = false;
};
