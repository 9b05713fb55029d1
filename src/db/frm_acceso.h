// The connection dialog "Control de Acceso": the data of a database connection, and the list
// of registered connections kept in BASES.TXT in the program folder.
#pragma once

#include "platform/runtime/variant.h"

#include <QDialog>
#include <QString>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmAcceso : public QDialog
{
public:
    // The default instance: the first touch creates the form and runs its load handler.
    static frmAcceso &instance();
    static bool isLoaded();
    // Destroys the default instance; the next touch creates it afresh.
    static void Unload();
    // A loaded instance apart from the default one, for a connection request made while the
    // default instance is showing (a failed registration asked to retry).
    static std::unique_ptr<frmAcceso> crearAparte();

    // True when the dialog was left by accepting, False when cancelled or closed.
    bool Aceptar = false;

    QLabel *Label1[2] = {};
    QGroupBox *framAcceso = nullptr;
    QLineEdit *TxtUserId = nullptr;
    QLineEdit *TxtUserPassword = nullptr;
    QLineEdit *TxtDbName = nullptr;
    QLineEdit *TxtServidor = nullptr;
    QComboBox *CboPlataformaDB = nullptr;
    QLineEdit *TxtPuerto = nullptr;
    QListWidget *lstBases = nullptr;
    QPushButton *bcAceptar = nullptr;
    QPushButton *bcCancelar = nullptr;
    QPushButton *CmdRegistrar = nullptr;
    QPushButton *CmdLineaComando = nullptr;

    // Button actions (also run by the buttons).
    void bcAceptar_Click();
    void bcCancelar_Click();
    void CmdRegistrar_Click();
    void CmdLineaComando_Click();

    // The port value of the last selection or registration.
    rt::Variant puerto() const { return m_puerto; }

    // The name of the desktop shortcut file made by CmdLineaComando_Click, and the folder it
    // goes to (the user's desktop unless a test set another; empty restores it).
    static QString carpetaEscritorio();
    static void setCarpetaEscritorio(const QString &folder);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    frmAcceso();

    void Form_Load();
    void llenarlist();
    void DatosBase(const QString &Nombre);
    bool ExisteBaseDeDatos(const QString &Servidor, const QString &Dbname, const QString &Usuario,
        const QString &Password, const QString &Proveedor);
    void AsignarDatosBase();
    void MensajeInicial(QLineEdit *ObjTxt);
    bool EjecutarCmdRegDB(const QString &Archivo, QString &ErrDevuelto);

    QString m_rutaBases;
    // The connection last found in BASES.TXT by name.
    QString m_servidor;
    QString m_dbName;
    QString m_usuario;
    QString m_password;
    rt::Variant m_puerto;
    // Extra server text of the registration (nothing sets it).
    QString m_servidorExtra;
    bool m_enMensaje = false;
};

namespace LBM_Common {

// Appends one connection to BASES.TXT in the program folder (created when missing).
void RegistrarBase(QString Nombre, QString Base, QString Usuario, QString Password,
    QString Servidor, QString ServidorExtra, bool &EsOracle);

// The path of BASES.TXT: the program folder followed by "BASES.TXT".
QString rutaBases();

} // namespace LBM_Common
