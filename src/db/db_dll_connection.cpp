// Connection management of the database access class: SQL Server and Oracle connections, the
// reconnection after a lost connection, and Jet database files.
#include "db/db_dll.h"

#include "core/errors.h"
#include "db/connection_text.h"
#include "db/db_dll_internal.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/ado.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"
#include "platform/ui/dialogs.h"

#include <functional>
#include <vector>

namespace {

const QChar CR(13);
const QString CRLF = QStringLiteral("\r\n");

// The handlers test these numbers: an already-open error earns one close-and-retry in
// OpenServerADODB, and ReintentaConectar ignores a closed-object error. The generic provider
// failure is also the number that exigeTablasDelPrograma raises.
constexpr long ErrObjectOpen = 3705;
constexpr long ErrObjectClosed = 3704;
constexpr long ErrProviderFailure = -2147467259;

// How many times a Jet database password may be asked for (or the stored one tried) before the
// open gives up.
constexpr int MaxJetPasswordAttempts = 3;

// Runs the steps in order; a step returning false ends the run. A thrown ErrorVB goes to
// `onError`, which answers whether to run the failed step again (true) or end (false).
void runSteps(const std::vector<std::function<bool()>> &steps,
    const std::function<bool(const ErrorVB &)> &onError)
{
    // i moves on only after a step succeeds, so a true answer from onError reruns the same step.
    // The run ends after the last step, at a step that returns false, or when onError answers
    // false.
    std::size_t i = 0;
    while (i < steps.size()) {
        try {
            if (!steps[i]())
                return;
            ++i;
        } catch (const ErrorVB &e) {
            if (!onError(e))
                return;
        }
    }
}

// The Jet password policy: exactly True (also -1 or the text "True") uses the stored password.
bool ignoraClave(const rt::Variant &v)
{
    // Errors while reading the value leave False, and so does any other type. For example, the
    // number 1 or the text "Yes" gives False, while -1 gives True.
    bool result = false;
    rt::ignoreErrors([&] {
        if (v.type() == rt::VarType::Boolean)
            result = v.toBool();
        else if (v.isString())
            result = rt::textEquals(rt::Trim(v.text()), QStringLiteral("True"));
        else if (v.isNumber())
            result = v.toDouble() == -1;
    });
    return result;
}

// A main database without the program's configuration table (an empty file, another
// program's database) cannot serve: a connection failure, as for a damaged database. The
// connection is closed so that the open can be tried again with other data.
void exigeTablasDelPrograma(DB_Dll &db)
{
    if (db.ExisteTablaDB(QStringLiteral("TA_CONFIGURACION")))
        return;
    const QString texto = QStringLiteral("La base de datos ") + db.gDBName
        + QStringLiteral(" no tiene las tablas del sistema.");
    // Close failures are ignored. The record put into gCnn's Errors lets the OpenServerADODB
    // handler show this text in its connection dialog, with the offer to retry, as for any
    // provider error.
    rt::ignoreErrors([&] { db.gCnn->Close(); });
    db.gCnn->Errors().replace(
        { ado::Error(ErrProviderFailure, texto, rt::exeName(), QStringLiteral("08004"), 0) });
    throw ErrorVB(ErrProviderFailure, texto);
}

} // namespace

// A '#' anywhere in gServidor selects the Oracle text, which takes gDBName as its Data Source and
// leaves out the server name and gExtended.
void DB_Dll::ArmarConnString()
{
    if (gServidor.contains(QLatin1Char('#'))) {
        gConnString = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=")
            + dbdll::connectionValue(gDBName) + QStringLiteral(";User Id=")
            + dbdll::connectionValue(gUsuario) + QStringLiteral(";Password=")
            + dbdll::connectionValue(gUserPassWord) + QStringLiteral(";");
        return;
    }
    // The SQL Server text ends with gExtended as it stands, unquoted. Calling gDB() here creates
    // the main instance if none exists yet.
    gConnString = QStringLiteral("PROVIDER=") + gDB().pSQLOLEDB() + QStringLiteral(";")
        + QStringLiteral("Server=") + dbdll::connectionValue(gServidor) + QStringLiteral(";")
        + QStringLiteral("Database =") + dbdll::connectionValue(gDBName) + QStringLiteral(";")
        + QStringLiteral("UId=") + dbdll::connectionValue(gUsuario) + QStringLiteral(";")
        + QStringLiteral("Pwd=") + dbdll::connectionValue(gUserPassWord) + QStringLiteral(";")
        + gExtended;
}

// The dialog opens on the current fields with platform 0. On acceptance the fields are replaced,
// and a platform above 0 selects Oracle, marking gServidor with a leading '#' unless it holds one
// already.
bool DB_Dll::PideDatosConexion()
{
    dbdll::DatosAcceso datos { gDBName, gServidor, gUsuario, gUserPassWord, 0 };
    if (dbdll::pedirDatosAcceso(datos)) {
        gOpenFlag = true;
        gDBName = datos.base;
        gServidor = datos.servidor;
        gUsuario = datos.usuario;
        gUserPassWord = datos.clave;
        if (datos.plataforma > 0) {
            gProveedor = QStringLiteral("OraOLEDB.Oracle.1");
            if (!gServidor.contains(QLatin1Char('#')))
                gServidor = QLatin1Char('#') + gServidor;
        } else {
            gProveedor = gDB().pSQLOLEDB();
        }
    } else {
        gOpenFlag = false;
    }
    return gOpenFlag;
}

void DB_Dll::OpenServerADODB(bool PideParametrosSQL, std::int32_t lCursor,
    const QString &ConnString, bool ValidaAdmin, bool MuestraError)
{
    // reintento allows one automatic close-and-retry after an already-open error. Step 1 resets
    // it, and step 1 runs again only if it fails itself.
    int reintento = 0;

    // After an error the handler either ends the run or reruns the step that failed. For example,
    // the open is tried again with a rebuilt gConnString.
    const std::vector<std::function<bool()>> steps {
        [&] {
            reintento = 0;
            gOpenFlag = true;
            if (gProveedor.isEmpty())
                gProveedor = QStringLiteral("SQLOLEDB");
            return true;
        },
        [&] {
            // A given ConnString wins over the fields. With PideParametrosSQL, though, step 3
            // rebuilds gConnString from the dialog's data and discards it.
            if (rt::Trim(ConnString).isEmpty())
                ArmarConnString();
            else
                gConnString = ConnString;
            return true;
        },
        [&] {
            if (PideParametrosSQL) {
                // Cancelling ends the open with gOpenFlag false before any connection is tried.
                if (!PideDatosConexion())
                    return false;
                ArmarConnString();
            }
            return true;
        },
        [&] {
            gCnn->setCursorLocation(lCursor);
            gCnn->Open(gConnString, QString(), QString(), -1);
            // Only the main instance with a database name is checked for the program's tables. A
            // failure there throws into the handler like a failed open.
            if (this == &gDB() && !rt::Trim(gDBName).isEmpty())
                exigeTablasDelPrograma(*this);
            return true;
        },
        [&] {
            // Without ValidaAdmin the user counts as administrator and the last step is skipped.
            // Returning false only ends the run, so the connection stays open and gOpenFlag stays
            // true.
            if (!ValidaAdmin) {
                gEsAdmin = true;
                return false;
            }
            return true;
        },
        [&] {
            // gEsAdmin keeps its previous value when the database name is blank. It also keeps it
            // when the main instance (gDB(), not necessarily this one) has no TA_USUARIOS table.
            if (rt::Trim(gDBName).isEmpty())
                return true;
            gCnn->setDefaultDatabase(gDBName);
            if (!gDB().ExisteTablaDB(QStringLiteral("TA_USUARIOS")))
                return true;
            // The administrator flag of the user decides, also when errors are not shown:
            // the table's mere existence must not make every user an administrator.
            DB_Dll *fuente = this;
            // With errors hidden, a secondary instance whose own database lacks TA_USUARIOS reads
            // the flag through the main instance instead. IgnoraError is the opposite of
            // MuestraError.
            if (!MuestraError && this != &gDB() && !ExisteTablaDB(QStringLiteral("TA_USUARIOS")))
                fuente = &gDB();
            const rt::Variant valor = fuente->DatosTabla(QStringLiteral("ta_usuarios"), gUsuario,
                QStringLiteral("Administrador"), QStringLiteral("nombre"), rt::Variant(8),
                QString(), true, !MuestraError);
            // Only a value of exactly 1 makes an administrator: "1" gives true, while "-1", "0" or
            // an empty value give false.
            gEsAdmin = rt::Val(valor.text()) == 1;
            return true;
        },
    };

    auto cerrar = [&] { rt::ignoreErrors([&] { gCnn->Close(); }); };

    runSteps(steps, [&](const ErrorVB &e) {
        // With errors hidden, only the first already-open error is retried. Anything else ends the
        // run with gOpenFlag false and shows nothing.
        if (!MuestraError) {
            if (e.number == ErrObjectOpen && reintento == 0) {
                reintento = 1;
                cerrar();
                return true;
            }
            gOpenFlag = false;
            return false;
        }
        // Provider error records come first: the first record is shown with advice and a Yes/No
        // question. A missing-tables failure from exigeTablasDelPrograma arrives here too.
        const ado::Errors &errores = gCnn->Errors();
        if (errores.Count() > 0) {
            const ado::Error &primero = errores.Item(0);
            // The description passes through ErrorLog::scrub. The advice quotes the main
            // instance's server and user, even when this is another instance.
            const QString texto = QStringLiteral(" Estado de Sql: ") + primero.SQLState() + CR
                + QStringLiteral("Numero de Error: ") + QString::number(primero.Number()) + CR
                + QStringLiteral("Descripcion: ") + ErrorLog::scrub(primero.Description()) + CR
                + QStringLiteral("Codigo Nativo: ") + QString::number(primero.NativeError()) + CR
                + CRLF + QStringLiteral("Nombre de Proceso: ") + rt::exeName() + CR + CRLF + CRLF
                + QStringLiteral("1. Verifique el Usuario, contraseña y base de datos") + CRLF
                + QStringLiteral("2. Verifique el nombre del servidor, quizas necesite agregarle "
                                 "el nombre de la instancia, por ejemplo : ")
                + gDB().gServidor + QStringLiteral("\\KORUVAL") + CRLF
                + QStringLiteral("3. Verifique si el inicio de sesion para el usuario ")
                + gDB().gUsuario + QStringLiteral(" existe") + CRLF + CRLF + CRLF
                + QStringLiteral(" - Desea Intentarlo Nuevamente??? ");
            const int respuesta = ui::MsgBox(texto, ui::YesNo + ui::Critical,
                QStringLiteral(" Error de Conexion a Base de Datos"));
            // Yes clears the records, asks for new data, rebuilds gConnString and reruns the
            // failed step. A cancelled or failing dialog, or No, ends the run with gOpenFlag
            // false.
            if (respuesta == ui::Yes) {
                gCnn->Errors().Clear();
                bool seguir = false;
                rt::ignoreErrors([&] { seguir = PideDatosConexion(); });
                if (!seguir) {
                    gOpenFlag = false;
                    return false;
                }
                ArmarConnString();
                return true;
            }
            gOpenFlag = false;
            return false;
        }
        // Without provider records the same single already-open retry applies. Any other error is
        // shown and ends the run.
        if (e.number == ErrObjectOpen && reintento == 0) {
            reintento = 1;
            cerrar();
            return true;
        }
        rt::ignoreErrors([&] { ui::MsgBox(ErrorLog::scrub(e.description)); });
        // The flag follows the connection's real state (the error may have come from the open
        // itself or from a step after it).
        gOpenFlag = gCnn->State() != 0;
        return false;
    });
}

// The connection is reopened with gCnn's own connection text, but with the main instance's user
// and password, whatever instance this is.
void DB_Dll::ReintentaConectar()
{
    // A closed-object error, such as from closing a closed connection, gets rt::AnswerIgnore. Any
    // other error clears gOpenFlag; the generic provider failure is answered 0 without a message,
    // and the rest go to TratamientoErrores.
    rt::StepRunner run([this](const ErrorVB &e) -> int {
        if (e.number == ErrObjectClosed)
            return rt::AnswerIgnore;
        gOpenFlag = false;
        if (e.number == ErrProviderFailure)
            return 0; // leave silently
        return TratamientoErrores(e, {}, rt::Variant(QStringLiteral("AbrirRecordset")));
    });
    // gOpenFlag is cleared first and set again by the last step, after the reopen.
    run([&] { gOpenFlag = false; });
    run([&] { gCnn->setCommandTimeout(5); });
    run([&] { gCnn->Close(); });
    run([&] { gCnn->Open(gCnn->ConnectionString(), gDB().gUsuario, gDB().gUserPassWord, -1); });
    run([&] { gOpenFlag = true; });
}

// OpenLocalADODB calls this function instead of gCnn->Open. An empty function restores the real
// open.
void DB_Dll::setJetOpenDouble(std::function<void(const QString &)> open)
{
    m_jetOpenDouble = std::move(open);
}

void DB_Dll::OpenLocalADODB(
    const QString &ConnString, const QString &CadenaID, const QString &CadenaPWD)
{
    // propiedadClave is appended to each following connection text. Each new password replaces the
    // previous property instead of adding to it.
    QString propiedadClave; // database password property, after a password error
    int intentosClave = 0;

    // The file step: false when the operator cancelled the dialog.
    auto pideArchivo = [&] {
        // gDBName takes the dialog's file name before Cancelado is checked.
        CmdDlg->Titulo = QStringLiteral("Buscar Base de Datos");
        CmdDlg->Filtro = QStringLiteral("Base de Datos de Microsoft Access |*.MDB");
        CmdDlg->MostrarAbrir();
        gDBName = CmdDlg->NombreArchivo;
        return !CmdDlg->Cancelado;
    };

    // Each pass builds the text afresh and opens it. Success stores the text and returns; the
    // handler either returns or continues with another file or password.
    for (;;) {
        QString texto;
        try {
            if (rt::Trim(gDBName).isEmpty() && !pideArchivo())
                return;
            // A given ConnString is used verbatim, still followed by any password property.
            // Otherwise the fields form the text, with gExtended as it stands.
            if (!ConnString.isEmpty()) {
                texto = ConnString;
            } else {
                texto = QStringLiteral("PROVIDER=") + gProveedor + QStringLiteral(";")
                    + QStringLiteral("Data Source =") + dbdll::connectionValue(gDBName)
                    + QStringLiteral(";") + CadenaID + QStringLiteral("=")
                    + dbdll::connectionValue(gUsuario) + QStringLiteral(";") + CadenaPWD
                    + QStringLiteral("=") + dbdll::connectionValue(gUserPassWord)
                    + QStringLiteral(";") + gExtended;
            }
            texto += propiedadClave;
            if (m_jetOpenDouble)
                m_jetOpenDouble(texto);
            else
                gCnn->Open(texto, QString(), QString(), -1);
            // gConnString changes only after a successful open, so a failure leaves the previous
            // text.
            gConnString = texto;
            return;
        } catch (const ErrorVB &e) {
            auto muestra = [&] {
                rt::ignoreErrors([&] {
                    ui::MsgBox(QString::number(e.number) + QStringLiteral("  ")
                            + ErrorLog::scrub(e.description),
                        ui::Critical);
                });
            };
            bool hayErrores = false;
            QString estado;
            // Failing to read the error records counts as having none, and the thrown error is
            // then shown.
            rt::ignoreErrors([&] {
                hayErrores = gCnn->Errors().Count() > 0;
                if (hayErrores)
                    estado = gCnn->Errors().Item(0).SQLState();
            });
            if (!hayErrores) {
                muestra();
                return;
            }
            // These three states ask for another file and try again. Cancelling or a failing
            // dialog returns.
            if (estado == QLatin1String("3024") || estado == QLatin1String("3051")
                || estado == QLatin1String("3044")) {
                bool elegido = false;
                rt::ignoreErrors([&] { elegido = pideArchivo(); });
                if (!elegido)
                    return;
                continue;
            }
            // intentosClave counts password failures. With MaxJetPasswordAttempts at 3, the fourth
            // failure shows the error and returns.
            if (estado == QLatin1String("3031")) {
                // The retries are bounded and the operator may leave by cancelling.
                if (++intentosClave > MaxJetPasswordAttempts) {
                    muestra();
                    return;
                }
                // Under the stored-password policy, the first failure adds gUserPassWord as the
                // database password and retries, and a second failure ends the open.
                if (ignoraClave(gIgnoraPassWord)) {
                    if (intentosClave > 1) {
                        // The stored password was tried already: it will not get better.
                        muestra();
                        return;
                    }
                    propiedadClave = QStringLiteral("Jet OLEDB:Database Password=")
                        + dbdll::connectionValue(gUserPassWord) + QStringLiteral(";");
                    continue;
                }
                ui::InputBoxResult r;
                // Errors of the input box are ignored. Cancelling ends the open; otherwise the
                // typed text replaces the password property and the loop retries.
                rt::ignoreErrors([&] {
                    r = ui::dialogs().inputBox(QStringLiteral("ingrese el password:"),
                        QStringLiteral("Password Access"), QString(), true);
                });
                if (r.cancelled)
                    return;
                propiedadClave = QStringLiteral(" Jet OLEDB:Database Password=")
                    + dbdll::connectionValue(r.text) + QStringLiteral(";");
                continue;
            }
            muestra();
            return;
        }
    }
}
