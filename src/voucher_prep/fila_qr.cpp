/*
 * Writes the workstation's Aux_MV_CpteQR row for the current voucher, holding the AFIP QR image
 * and the company logo when its file can be opened. ImagenQR gathers the QR fields from
 * Preparacion: date, CUIT, point of sale, type, number, amount, currency and quotation, document
 * and CAE. It lets QmQR write a PNG into a temporary file. FilaQR deletes the voucher's previous
 * row, adds a new one through an empty recordset, copies the files into binary fields and removes
 * the temporary PNG. Each fallible action runs through a PoliticaPaso runner, and once that runner
 * has left, no row is written.
 */
#include "voucher_prep/pasos_lineas.h"

#include "core/config.h"
#include "core/inicio.h"
#include "core/routines.h"
#include "db/db_dll.h"
#include "imagenes/rt_imgthumbs.h"
#include "outside/koruval2/campo_binario.h"
#include "outside/koruval2/funciones.h"
#include "outside/qmqr/qmqr.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/format.h"
#include "voucher_prep/fila_auxiliar.h"
#include "voucher_prep/fmt_nro_as400.h"
#include "voucher_prep/preparacion.h"
#include "voucher_prep/stuff10.h"

#include <QFile>
#include <optional>

namespace voucher_prep {

namespace {

QString SoloDigitos(const QString &texto)
{
    // Removes "-", " " and "/", so that a CUIT or document number written as "12-345-6" reaches
    // the QR as "123456".
    return KoruVal2::Funciones().QuitarCaracteres(
        texto, QStringLiteral("-"), QStringLiteral(" "), QStringLiteral("/"));
}

// The company logo file: "RutaImagenes" and "logo.jpg", resolved against the program folder.
QString RutaLogo()
{
    return Rt_ImgThumbs::RutaCompleta(
        ModGlobal::Cfg(QStringLiteral("RutaImagenes")) + QStringLiteral("logo.jpg"));
}

// The AFIP voucher type: the voucher's own code when it has one, else by type and letter.
rt::Variant TipoComprobante(const Preparacion &p)
{
    // A null CodCpteAfip gives 0, and so does a text that does not read as a number (toLong fails
    // to 0); either case sends the choice to Stuff10, using TC, letter and credit-invoice flag.
    const long codigo = rt::Variant(p.Fila[QStringLiteral("CodCpteAfip")]).isNull()
        ? 0
        : TextoCampo(p.Fila[QStringLiteral("CodCpteAfip")]).trimmed().toLong();
    if (codigo > 0)
        return rt::Variant(std::int32_t(codigo));
    return rt::Variant(
        std::int32_t(Stuff10::CodigoTipoComprobante(p.TC, p.Letra, p.FacturaCredito)));
}

// The quotation the voucher records, as 13 + 6 digits; 1 when it records none above zero.
rt::Variant CotizacionDelComprobante(const Preparacion &p)
{
    const QString cotizacion = TextoCampo(p.Fila[QStringLiteral("Cotizacion")]).trimmed();
    // A quotation of zero or below gives 1, the same value a peso voucher uses.
    if (KoruVal2::Funciones().TextoAMoneda(cotizacion) <= rt::Currency(0))
        return rt::Variant(std::int16_t(1));
    // Gives at least 13 whole digits and exactly 6 decimals; with "," as the regional sign,
    // "1050,5" becomes 0000000001050500000.
    return rt::Variant(FmtNroAS400::FormatearNumero(cotizacion, 13, 6));
}

// The day's latest quotation of the currency, as 13 + 6 digits; when the day has none, the
// voucher's own.
rt::Variant Cotizacion(Preparacion &p, const QString &moneda)
{
    const rt::Variant fecha = p.Fila[QStringLiteral("fecha")];
    // 'yyyymmdd': the one date text the server reads the same under every date format.
    const QString dia
        = QLatin1Char('\'') + rt::Format(fecha, QStringLiteral("yyyymmdd")) + QLatin1Char('\'');
    // Both conditions look at the same day, and the inner MAX(ID) picks that day's last quotation.
    auto rs = p.Abrir(QStringLiteral("SELECT top 1 * FROM TA_COTIZACION WITH(NOLOCK) WHERE "
                                     "DBO.FN_SOLO_FECHA(FECHA_HORA) = ")
        + dia
        + QStringLiteral(" AND ID = (SELECT MAX(ID) AS ELID FROM TA_COTIZACION WHERE "
                         "DBO.FN_SOLO_FECHA(FECHA_HORA) = ")
        + dia + QStringLiteral(" )"));
    if (rs->Eof())
        return CotizacionDelComprobante(p);
    // The column is chosen by currency code, as MONEDA followed by the code, for example MONEDA2
    // for currency 2.
    return rt::Variant(FmtNroAS400::FormatearNumero(
        TextoCampo(rs->value(QStringLiteral("MONEDA") + moneda)), 13, 6));
}

// The PNG of the voucher's QR, in a fresh temporary file; empty when the QR object failed.
QString ImagenQR(Preparacion &p)
{
    QString moneda = p.Moneda.trimmed();
    // An empty currency or "0" is treated as code 1, which gives the QR currency "PES" and a
    // quotation of 1 without any query.
    if (moneda.isEmpty() || moneda == QLatin1String("0"))
        moneda = QStringLiteral("1");
    rt::Variant ver(std::int16_t(1));
    rt::Variant fecha(rt::Format(p.Fila[QStringLiteral("fecha")], QStringLiteral("yyyy-mm-dd")));
    rt::Variant cuit(SoloDigitos(ModGlobal::Cfg(QStringLiteral("CUIT"))));
    rt::Variant ptoVta(std::int32_t(p.Sucursal.toInt()));
    rt::Variant tipoCmp = TipoComprobante(p);
    rt::Variant nroCmp(std::int32_t(p.Numero.toInt()));
    // The amount goes out with at least 13 whole digits and 2 decimals, cut rather than rounded.
    rt::Variant importe(
        FmtNroAS400::FormatearNumero(TextoCampo(p.Fila[QStringLiteral("Importe")]), 13, 2));
    rt::Variant monedaAfip(
        moneda == QLatin1String("1") ? QStringLiteral("PES") : QStringLiteral("DOL"));
    rt::Variant ctz
        = moneda == QLatin1String("1") ? rt::Variant(std::int16_t(1)) : Cotizacion(p, moneda);
    rt::Variant tipoDoc(
        Stuff10::CodigoTipoDocumento(TextoCampo(p.Fila[QStringLiteral("documentotipo")])));
    rt::Variant nroDoc(SoloDigitos(TextoCampo(p.Fila[QStringLiteral("DOCUMENTONUMERO")])));
    rt::Variant tipoCodAut(QStringLiteral("E"));
    rt::Variant codAut(p.CAE);

    // crearArchivo returns the path before the image exists, which is why the file is removed when
    // GenerarImagen throws.
    QmQR::QR qr(ModGlobal::CarpetaTemporal(), rt::appPath());
    const QString archivo = qr.crearArchivo();
    try {
        qr.GenerarImagen(ver, fecha, cuit, ptoVta, tipoCmp, nroCmp, importe, monedaAfip, ctz,
            tipoDoc, nroDoc, tipoCodAut, codAut);
    } catch (const ErrorVB &) {
        QFile::remove(archivo);
        // An empty result lets FilaQR still write the row, only without the two QR fields.
        return QString();
    }
    return archivo;
}

} // namespace

void FilaQR(Preparacion &p)
{
    auto paso = PoliticaPaso();
    QString archivo;
    paso([&] { archivo = ImagenQR(p); });
    QString logo;
    paso([&] {
        logo = RutaLogo();
        if (!ModGlobal::PuedeAbrirArchivo(logo))
            logo.clear();
    });
    // If an E_FAIL stopped the runner in either lookup, nothing is deleted or written for this
    // voucher.
    if (paso.left())
        return;
    // The previous QR row is matched by TC and IdComprobante, so preparing the voucher again
    // replaces it.
    p.Ejecutar(QStringLiteral("DELETE AUX_MV_CPTEQR WHERE TC = ") + Preparacion::Literal(p.TC)
        + QStringLiteral(" AND IDCOMPROBANTE = ") + Preparacion::Literal(p.IdComprobante()));
    RecordsetPtr rs;
    QString sql = QStringLiteral("SELECT TOP 0 * FROM AUX_MV_CPTEQR");
    // TOP 0 returns only the table's columns, which gives an empty recordset for AddNew to fill.
    gDB().AbrirRecordset(sql, rs, nullptr, 2, 3);
    if (!rs || rs->State() != ado::adStateOpen)
        throw LlamadaFallida(QStringLiteral("Consulta no abierta: ") + sql);
    const KoruVal2::CampoBinario binario;
    auto campo = [&](const char *nombre) { return rs->Fields()->Item(nombre); };
    rs->AddNew();
    campo("Usuario")->setValue(rt::Variant(ModGlobal::gSeccionPC));
    campo("TC")->setValue(rt::Variant(p.TC));
    campo("IdComprobante")->setValue(rt::Variant(p.IdComprobante()));
    // When no logo file could be opened, muestra_logo is stored as "NO" whatever the voucher says.
    campo("muestra_logo")
        ->setValue(rt::Variant(logo.isEmpty() ? QStringLiteral("NO") : p.muestra_logo));
    if (!archivo.isEmpty()) {
        // The PNG goes in twice, as file bytes in QR_AFIP and as an image in IMG_AFIP. Each copy
        // is its own action, so a failure in one does not skip the other, and the temporary file
        // is removed right after.
        paso([&] { binario.ArchivoACampo(campo("QR_AFIP"), archivo); });
        paso([&] { binario.ImagenACampo(campo("IMG_AFIP"), archivo); });
        QFile::remove(archivo);
    }
    // The logo is stored only when a file was found and the voucher's own muestra_logo is not
    // "NO".
    if (!logo.isEmpty() && p.muestra_logo.trimmed() != QLatin1String("NO"))
        paso([&] { binario.ImagenACampo(campo("LOGO_EMPRESA"), logo); });
    rs->Update();
    gDB().CierraRecordset(rs);
}

} // namespace voucher_prep
