// The hidden sales form that hosts the serial-port control of the kitchen printer. It is
// never shown: the first touch creates and loads it, and it stays until the program ends.
#pragma once

#include "platform/runtime/variant.h"
#include "platform/serial/mscomm.h"

#include <QWidget>

class FrmMvVentas : public QWidget
{
    Q_OBJECT
public:
    // The default instance, created (hidden) on first touch and kept.
    static FrmMvVentas &instance();

    // The serial-port control with its stored settings (9600,n,8,1; buffers 1,024/512).
    serial::MSComm &MSComm1() { return *m_comm; }

    void AgregoRegargo(const rt::Variant &cualquierimporte);
    void AnulacionCompleta(const rt::Variant &TC, const rt::Variant &Sucursal,
        const rt::Variant &Numero, const rt::Variant &Letra);

private slots:
    void MSComm1_OnComm();

private:
    FrmMvVentas();

    serial::MSComm *m_comm;
};
