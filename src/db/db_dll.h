// The database access class: one connection and the parameters it was opened with, and the
// query, lookup, schema, dialect and error routines of the database layer.
#pragma once

#include "platform/runtime/autonew.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/variant.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ado {
class Connection;
class Recordset;
} // namespace ado

namespace KoruVal2 {
class DialogoArchivo;
class Funciones;
} // namespace KoruVal2

using RecordsetPtr = std::shared_ptr<ado::Recordset>;
using ConnectionPtr = std::shared_ptr<ado::Connection>;

class DB_Dll
{
public:
    DB_Dll();
    ~DB_Dll();
    DB_Dll(const DB_Dll &) = delete;
    DB_Dll &operator=(const DB_Dll &) = delete;

    // Public fields, in declaration order.
    rt::AutoNew<KoruVal2::DialogoArchivo> CmdDlg;
    bool gOpenFlag = false;
    rt::Variant gIgnoraPassWord;
    rt::AutoNew<ado::Connection> gCnn;
    RecordsetPtr glrcs;
    rt::Variant gCursorLocation;
    QString gProveedor;
    QString gDsn;
    QString gServidor;
    QString gDBName;
    QString gUsuario;
    bool gEsAdmin = false;
    QString gUserPassWord;
    QString gConnString;
    QString gExtended;
    QString gLogErr;
    bool ParametrosSQL = false;
    std::int16_t gVXTimeOut = 0;

    // Public procedures, in order.
    // Condicion (nullptr: left out) is written back when the article rule extends it.
    rt::Variant BuscaMaximo(const QString &QueTabla, const QString &QueCampo,
        std::optional<rt::Variant> Tipo = {}, rt::Variant *Condicion = nullptr);
    rt::Variant BuscaMinimo(const QString &QueTabla, const QString &QueCampo,
        std::optional<rt::Variant> Tipo = {}, std::optional<rt::Variant> Condicion = {});
    void OpenServerADODB(bool PideParametrosSQL = false, std::int32_t lCursor = 3,
        const QString &ConnString = {}, bool ValidaAdmin = true, bool MuestraError = true);
    void ReintentaConectar();
    void OpenLocalADODB(const QString &ConnString = {},
        const QString &CadenaID = QStringLiteral("User Id"),
        const QString &CadenaPWD = QStringLiteral("Password"));
    bool ExisteEnTablaST(const QString &Tabla, const QString &ValorBuscado,
        const QString &Campo = QStringLiteral("Codigo"), RecordsetPtr *Lrcs = nullptr,
        const rt::Variant &Tipodato = rt::Variant(8), const QString &Condicion = {},
        bool SoloLectura = false);
    bool ExisteEnTabla(const QString &Tabla, const QString &ValorBuscado,
        const QString &Campo = QStringLiteral("Codigo"), RecordsetPtr *Lrcs = nullptr,
        const rt::Variant &Tipodato = rt::Variant(8), const QString &Condicion = {},
        bool SoloLectura = true);
    rt::Variant DatosTabla(const QString &Tabla, const QString &ValorBuscado,
        const QString &CampoDevuelto, const QString &Campo = QStringLiteral("Codigo"),
        const rt::Variant &Tipodato = rt::Variant(8), const QString &Condicion = {},
        bool UsaTrim = true, bool IgnoraError = false);
    bool adodate(const rt::Variant &Qtype) const;
    QString ADOComilla(const rt::Variant &Qtype) const;
    bool ADOText(const rt::Variant &Qtype) const;
    bool ADONumeric(const rt::Variant &Qtype) const;
    bool ADOCurrency(const rt::Variant &Qtype) const;
    bool ADOBoolean(const rt::Variant &Qtype) const;
    void CierraRecordset(RecordsetPtr &LrcsTemp);
    void QConsulta(const QString &TB, const rt::Variant &Rsp, const QString &Cl1,
        const QString &Cl2, const QString &CmpDisplay = QStringLiteral("Codigo"),
        std::optional<rt::Variant> SQLWHERE = {});
    void QGridConsulta(const QString &Sentencia, const QString &CampoDevuelto1,
        const QString &gCnnString, std::optional<rt::Variant> CampoDevuelto2 = {},
        std::optional<rt::Variant> CampoDevuelto3 = {});
    QString stSTF(QString &rsName, std::int16_t rnPart);
    QString AddBrackets(const QString &rObjName);
    QString StripConnect(const QString &rsTblName);
    QString StripBrackets(const QString &rsObjName);
    QString StripOwner(QString &rsTblName);
    QString StripFileName(const QString &rsFileName);
    // Swallows the statement's error; returns false when it raised one. RecordsAffected is -1
    // when the server sends no count (SET NOCOUNT ON).
    bool EjecutaConsultaSQL(QString &SentenciaSQL, std::int32_t *RecordsAffected = nullptr,
        RecordsetPtr *Lrcs = nullptr);
    void EjecutaConsultaRSQL(QString &SentenciaSQL, std::int32_t *RecordsAffected = nullptr,
        RecordsetPtr *Lrcs = nullptr);
    void AbrirRecordset(QString &SentenciaSQL, RecordsetPtr &Lrcs,
        ConnectionPtr Conexionactiva = nullptr, std::int32_t CursorType = 0,
        std::int32_t LockType = 1, std::int32_t Options = -1, bool ConvOracle = true);
    QString ORACLE_Dicc(const QString &Valor);
    rt::Variant BuscaUltimoCodigo(const QString &QueTabla, const QString &QueCampo,
        const rt::Variant &Tipo = rt::Variant(8), const QString &Condicion = {});
    QString pJETOLEDB40() const { return QStringLiteral("Microsoft.Jet.OLEDB.4.0"); }
    QString pJETOLEDB35() const { return QStringLiteral("Microsoft.Jet.OLEDB.3.51"); }
    QString pSQLOLEDB() const { return QStringLiteral("SQLOLEDB"); }
    rt::Variant SQLValue(rt::Variant Valor, const QString &Tipo = QStringLiteral("'"));
    void AddField(const QString &Tabla, const QString &Campo, const QString &Tipo,
        bool PermiteNulos, std::optional<rt::Variant> ValorDefault = {});
    bool ExisteTablaDB(const QString &Tabla);
    bool ExisteCampoDB(const QString &Tabla, const QString &Campo);
    bool VerCampoDB(const QString &Tabla, const QString &Campo, bool Agregar = true,
        const QString &Tipo = {}, bool PermiteNulos = false,
        std::optional<rt::Variant> ValorDefault = {});
    QString SS_TSinonimos(const QString &SQL);
    rt::Variant ArchivoErrores() const;
    void setArchivoErrores(const rt::Variant &vNewValue);
    std::int16_t TratamientoErrores(const ErrorVB &CodErr, std::optional<rt::Variant> Botones = {},
        std::optional<rt::Variant> Rutina = {});

    // Test seam of the Oracle script runner: when set, its transaction calls ("BeginTrans",
    // "CommitTrans", "RollbackTrans") and its statements go to these functions instead of gCnn.
    struct OracleScriptDouble
    {
        std::function<void(const QString &call)> transaction;
        std::function<std::int32_t(const QString &statement)> execute; // records affected
    };
    void setOracleScriptDouble(std::optional<OracleScriptDouble> target);

    // Test seam of the Jet file routine: when set, it is called with each connection text
    // instead of opening gCnn, and stands for a Jet provider (it may fill gCnn's error records
    // and throw, as a failing open does).
    void setJetOpenDouble(std::function<void(const QString &connectionText)> open);

private:
    std::optional<OracleScriptDouble> m_oracleDouble;
    std::function<void(const QString &)> m_jetOpenDouble;

    // Statement rewriting and script runner of Oracle connections (own source file).
    QString FiltraSentenciaOracle(QString &SQL);
    void EjecutaScriptOracle(QString &SentenciaSQL, std::int32_t &RecordsAffected);
    // Expands the markers of a statement and runs it: a script on Oracle, else on gCnn.
    void ejecutaSentencia(QString &SentenciaSQL, std::int32_t *RecordsAffected, RecordsetPtr *Lrcs);

    // Connection text of a SQL Server or Oracle connection from the fields, into gConnString.
    void ArmarConnString();
    // The connection dialog step: false (and gOpenFlag False) when the operator cancelled.
    bool PideDatosConexion();

    KoruVal2::Funciones &funciones();
    std::unique_ptr<KoruVal2::Funciones> m_funciones;
};

// Program-wide instances, created on first use.
DB_Dll &gDB();
DB_Dll &gDBEstadisticas();
DB_Dll &gDBConsulta();
DB_Dll &gDBErrores();
// Discards the four instances (their connections close); the next use creates them afresh.
// For tests that need the program's start-up state.
void resetDBInstances();
