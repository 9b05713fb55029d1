/*
 * Implements the shared preparation state: SQL literal quoting, the station key and row filter,
 * the title band, and the statement runners that turn a refused row, statement or query into
 * LlamadaFallida. LeerConfiguracion fills the per-call switches, and PoliticaPaso builds the step
 * runner the line steps share.
 */
#include "voucher_prep/preparacion.h"

#include "core/config.h"
#include "db/db_dll.h"
#include "outside/koruval2/entorno.h"
#include "outside/koruval2/funciones.h"
#include "platform/ado/recordset.h"

namespace voucher_prep {

namespace {

constexpr long kEFail = -2147467259;
// The answer that tells the runner to leave the running step.
constexpr int kAnswerLeave = 3;

} // namespace

// The reason is stored both as what() text and as a QString.
LlamadaFallida::LlamadaFallida(const QString &texto)
    : std::runtime_error(texto.toStdString())
    , motivo(texto)
{
}

rt::Variant FilaComprobante::operator[](const QString &columna) const
{
    // Keys are stored in upper case, so the lookup ignores case; a column that was never set gives
    // a default Variant.
    return m_valores.value(columna.toUpper());
}

void FilaComprobante::poner(const QString &columna, const rt::Variant &valor)
{
    // Setting the same column again, in any case, overwrites the earlier value.
    m_valores.insert(columna.toUpper(), valor);
}

QString Preparacion::ClaveEstacion()
{
    const KoruVal2::Entorno entorno;
    return entorno.NombreMaquina() + QLatin1Char('|') + entorno.NombreUsuario();
}

QString Preparacion::Literal(const QString &texto)
{
    // The input is copied before replace edits it; for example, O'Brien becomes 'O''Brien'.
    return QLatin1Char('\'') + QString(texto).replace(QLatin1Char('\''), QStringLiteral("''"))
        + QLatin1Char('\'');
}

QString Preparacion::CondicionFilas() const
{
    const KoruVal2::Funciones f;
    // Unlike valoresClave, the station key is trimmed here, TC is refitted to four characters, and
    // IdComplemento stays unquoted as a number.
    return QStringLiteral("USUARIO = ") + Literal(ClaveEstacion().trimmed())
        + QStringLiteral(" AND TC = ") + Literal(f.FormatearCodigo(TC, 4))
        + QStringLiteral(" AND IDCOMPROBANTE = ") + Literal(IdComprobante())
        + QStringLiteral(" AND IDCOMPLEMENTO = ") + IdComplemento;
}

void Preparacion::BandaTitulo()
{
    const int alto = AltoTitulo;
    // The title row goes at position alto/2: alto 3 gives blank, title, blank; alto 2 gives blank,
    // title.
    const int medio = alto / 2;
    const QString clave = Literal(ClaveEstacion()) + QLatin1Char(',') + Literal(TC)
        + QLatin1Char(',') + Literal(IdComprobante()) + QLatin1Char(',') + Literal(IdComplemento);
    int i = 0;
    // A do-while writes at least one row, so with alto 0 or less, i equals medio at 0 and only the
    // title row is written.
    do {
        if (i == medio)
            Insertar(QStringLiteral("INSERT INTO Aux_MV_Cpte (Usuario, TC , IdComprobante , "
                                    "IdComplemento , Tipo , Seccion) VALUES (")
                + clave + QStringLiteral(",'M',") + Literal(TituloBanda) + QLatin1Char(')'));
        else
            Insertar(QStringLiteral(
                         "INSERT INTO Aux_MV_Cpte(Usuario,TC,IdComprobante,IdComplemento,Tipo) "
                         "VALUES (")
                + clave + QStringLiteral(",'3')"));
        ++i;
    } while (i < alto);
}

// A refused row is an error the database raises, or a count of none; an unknown count (-1, a
// server under SET NOCOUNT ON) is no refusal.
void Preparacion::Insertar(QString sentencia)
{
    // Starts at -1 so that a driver which leaves the count unset is not read as a refusal.
    std::int32_t afectadas = -1;
    if (!gDB().EjecutaConsultaSQL(sentencia, &afectadas) || afectadas == 0)
        throw LlamadaFallida(QStringLiteral("Fila rechazada: ") + sentencia);
}

void Preparacion::Ejecutar(QString sentencia)
{
    // The affected-row count is not checked, so an UPDATE that matches nothing succeeds.
    if (!gDB().EjecutaConsultaSQL(sentencia))
        throw LlamadaFallida(QStringLiteral("Sentencia rechazada: ") + sentencia);
}

std::shared_ptr<ado::Recordset> Preparacion::Abrir(QString sentencia)
{
    RecordsetPtr rs;
    gDB().AbrirRecordset(sentencia, rs, nullptr, 0, 1);
    // A null recordset or one that is not open both count as a failed query.
    if (!rs || rs->State() != ado::adStateOpen)
        throw LlamadaFallida(QStringLiteral("Consulta no abierta: ") + sentencia);
    return rs;
}

namespace {

bool esSi(const QString &valor)
{
    // Trims the value and ignores case, so " si " counts as yes.
    return valor.trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

} // namespace

void LeerConfiguracion(Preparacion &p, const QString &tc)
{
    p.NoMostrarImportesEnOT = esSi(ModGlobal::Cfg(QStringLiteral("NoMostrarImportesEnOT")));
    const QString codigo = tc.trimmed().toUpper();
    // Logo key by type code: FC, NC and ND use PrintLogo_FC_NC_ND; FP and NCFP use
    // PrintLogo_Proforma; any other code uses PrintLogo_Otros.
    QString clave = QStringLiteral("PrintLogo_Otros");
    if (codigo == QLatin1String("FC") || codigo == QLatin1String("NC")
        || codigo == QLatin1String("ND"))
        clave = QStringLiteral("PrintLogo_FC_NC_ND");
    else if (codigo == QLatin1String("FP") || codigo == QLatin1String("NCFP"))
        clave = QStringLiteral("PrintLogo_Proforma");
    // Set first, so the logo stays "NO" unless the chosen key is "SI".
    p.muestra_logo = QStringLiteral("NO");
    if (esSi(ModGlobal::Cfg(clave)))
        p.muestra_logo = esSi(ModGlobal::Cfg(QStringLiteral("FORMULARIOS_LOGO_IZQUIERDA")))
            ? QStringLiteral("IZ")
            : QStringLiteral("CE");
}

rt::StepRunner PoliticaPaso()
{
    // Each call builds a new runner; actions only stop together when they share one runner.
    return rt::StepRunner(
        [](const ErrorVB &e) { return e.number == kEFail ? kAnswerLeave : rt::AnswerIgnore; });
}

} // namespace voucher_prep
