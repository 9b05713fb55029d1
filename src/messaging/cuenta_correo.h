// The sending account of the sender form (the user's row of ta_usuarios, else the configuration
// keys, else the installation's default account), the SMTP endpoint it leads to, and the
// message memory kept per user and program.
#pragma once

#include <QString>

namespace mensajeria {

struct CuentaCorreo
{
    QString sTipoServidor;
    QString sUsuarioCorreo;
    QString sClaveCorreo; // in the clear, in memory only
    QString vServidorOtro;
    QString vPuerto;
    QString sCorreoDe;
};

// Resolves the account into `cuenta` for the logged user. An error ends the resolution where it
// occurs (the fields keep what they received) and is raised to the caller.
void CargarCuentaCorreo(CuentaCorreo &cuenta, const QString &usuarioLogeado);

// A stored password in the clear: a value protected by KoruVal2 Encriptar is decrypted; any
// other value (written in the clear by the suite's other programs) is used as stored.
QString claveLegible(const QString &almacenada);

// The installation's default sending account (Instalacion.ini, section
// [CuentaEnvioPredeterminada]: Direccion, Servidor, Clave protected by Encriptar).
struct CuentaPredeterminada
{
    QString direccion;
    QString servidor;
    QString clave;
};
CuentaPredeterminada cuentaPredeterminada();

// The SMTP endpoint of an account: Hotmail's and Gmail's hosts come from Instalacion.ini
// (section [Correo]: ServidorHotmail, ServidorGmail); every other type uses vServidorOtro.
struct DestinoSmtp
{
    QString servidor;
    long puerto = 0;
};
DestinoSmtp destinoSmtp(const CuentaCorreo &cuenta);
// The leading number of vPuerto rounded to the nearest whole number; 0 when there is none.
long puertoDeCuenta(const QString &vPuerto);
// The optional file of extra trusted certificates (Instalacion.ini [Correo] ArchivoCA; a
// relative path is taken under the program folder).
QString archivoCA();
// Seconds the mail object waits for the server's connection and each of its replies
// (Instalacion.ini [Correo] SegundosEspera, a positive whole number; 30 otherwise).
long segundosEspera();

// The message memory key: "UM_", the main connection's user and the program name, trimmed.
QString claveMemoria();
// The text for a blank message box: the remembered message, else two line breaks and the
// company name (key "Nombre"). A message already in the box is kept.
QString mensajeInicial(const QString &actual);
// Remembers the message (an empty one leaves the stored text as it was).
void recordarMensaje(const QString &texto);

} // namespace mensajeria
