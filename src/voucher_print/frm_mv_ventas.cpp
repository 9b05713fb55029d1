#include "voucher_print/frm_mv_ventas.h"

FrmMvVentas &FrmMvVentas::instance()
{
    // Loaded once and kept until the program ends (its port is closed after every ticket).
    static FrmMvVentas *formulario = new FrmMvVentas;
    return *formulario;
}

FrmMvVentas::FrmMvVentas()
    : m_comm(new serial::MSComm(this))
{
    setObjectName(QStringLiteral("FrmMvVentas"));
    setAttribute(Qt::WA_DontShowOnScreen);
    connect(m_comm, &serial::MSComm::OnComm, this, &FrmMvVentas::MSComm1_OnComm);
}

void FrmMvVentas::MSComm1_OnComm()
{
    [[maybe_unused]] const int evento = m_comm->CommEvent();
}

void FrmMvVentas::AgregoRegargo(const rt::Variant &) { }

void FrmMvVentas::AnulacionCompleta(
    const rt::Variant &, const rt::Variant &, const rt::Variant &, const rt::Variant &)
{
}
