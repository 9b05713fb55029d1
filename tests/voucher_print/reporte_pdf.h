// Test double of the report engine: every print on the printer goes to a PDF file of its own.
#pragma once

#include "outside/motorrep/reporte.h"
#include "tests/support/test_support.h"
#include "tests/voucher_print/entorno_impresion.h"
#include "tests/voucher_print/impresion_fixture.h"

#include <QDir>
#include <QString>
#include <QStringList>

namespace testimpresion {

// The engine, with every print's PDF written to a file of its own.
class ReportePdf : public MotorRep::Reporte
{
public:
    explicit ReportePdf(QString carpeta)
        : m_carpeta(std::move(carpeta))
    {
    }

    void Imprimir(const QString &Reporte, const QStringList &OrdenCampos,
        const QString &FormulaSeleccion, const QString &Conexion,
        std::optional<rt::Variant> Formula1, std::optional<rt::Variant> Formula2,
        std::optional<rt::Variant> Formula3, std::optional<rt::Variant> Formula4,
        std::optional<rt::Variant> Formula5, const QString &SubReporte1, const QString &SubReporte2,
        const QString &SubReporte3) override
    {
        const QString pdf = QDir(m_carpeta).filePath(QStringLiteral("%1.pdf").arg(pdfs.size() + 1));
        testsupport::ScopedEnv env("TERLAMO_IMPRESORA_PDF", pdf);
        MotorRep::Reporte::Imprimir(Reporte, OrdenCampos, FormulaSeleccion, Conexion, Formula1,
            Formula2, Formula3, Formula4, Formula5, SubReporte1, SubReporte2, SubReporte3);
        pdfs << pdf;
        reportes << Reporte;
    }

    QStringList pdfs;
    QStringList reportes; // the report file of every print

private:
    QString m_carpeta;
};

// A demo installation whose engine reads the main connection and prints to PDF files.
class ImpresionPdfTest : public ImpresionTest
{
protected:
    void SetUp() override
    {
        ImpresionTest::SetUp();
        motorSobreGDB();
        auto r = std::make_unique<ReportePdf>(demo().folder());
        m_reporte = r.get();
        setReporte(std::move(r));
        gReporte().RutaAplicacion(demo().folder() + QLatin1Char('/'));
    }

    ReportePdf *m_reporte = nullptr;
};

} // namespace testimpresion
