/*
 * Runs one unattended FTP command. Command text is parsed by LeerComando into a ComandoFTP; an
 * empty command opens the FTP browser instead. Otherwise a Procesador connects, falling back once
 * to the installation's alternate server, creates and enters the remote folder, creates the local
 * folder, then picks the action from ARCHIVO and DOWNLOAD. Steps that may throw run in a
 * StepRunner whose handler shows an abort/retry/ignore box. Every remote or listed name is checked
 * before it is joined to DIRDESTINO. The result flags m_conectado, m_fallo and m_hecho, together
 * with the runner's left() state, become HayError.
 */
#include "ftp/swftpc.h"

#include "core/instalacion.h"
#include "ftp/c_ftp.h"
#include "ftp/frm_main_ftp.h"
#include "ftp/notificacion.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/textfile.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <cerrno>
#include <sys/stat.h>

namespace SWFTPc {

namespace {

const QString kSubiendo = QStringLiteral("||FTP Subiendo||");
const QString kFallo = QStringLiteral("** FALLO  ");

bool igual(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// A name relative to its folder that stays inside it: not absolute, no ".." part, no control
// character.
bool nombreSeguro(const QString &nombre)
{
    // The trimmed name is tested. Example: "../x" and "\etc" are refused, while "sub/a.txt" is
    // accepted.
    const QString n = nombre.trimmed();
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || n.startsWith(QLatin1Char('\\')))
        return false;
    for (QChar c : n)
        if (c.unicode() < 0x20)
            return false;
    // The name is split on both slash kinds, so a ".." part is caught in "a\..\b" as well as in
    // "a/../b".
    for (const QString &parte : n.split(QRegularExpression(QStringLiteral("[/\\\\]"))))
        if (parte.trimmed() == QLatin1String(".."))
            return false;
    return true;
}

// A plain name of a listing: no folder part at all.
bool nombrePlano(const QString &nombre)
{
    // Listing names must also have no '/' and must not be ".", so a server entry such as "sub/x"
    // is refused.
    return nombreSeguro(nombre) && !nombre.contains(QLatin1Char('/'))
        && nombre.trimmed() != QLatin1String(".");
}

void mostrar(const QString &caption, const QString &titulo, const QString &info, bool show)
{
    FrmNotificacionRecepcioon &f = FrmNotificacionRecepcioon::instance();
    f.setWindowTitle(caption);
    f.LblTitulo->setText(titulo);
    // repaint() paints at once instead of waiting for the event loop, so the text is visible
    // before the next blocking step.
    f.LblTitulo->repaint();
    f.LblInfo->setText(info);
    f.LblInfo->repaint();
    // The window is 6375x2190 twips (about 425x146 px) at opacity 220. Since that is taller than
    // 1515 twips, it appears at full size with no growing.
    if (show)
        ModNotificacion::AnimarNotificacion(f, 0, 220, 5, 6375, 2190);
}

void volverAMostrar()
{
    ModNotificacion::AnimarNotificacion(
        FrmNotificacionRecepcioon::instance(), 0, 220, 5, 6375, 2190);
}

class Procesador
{
public:
    // The runner calls preguntar for each error, and the box's answer is what it gets back.
    explicit Procesador(const ComandoFTP &c)
        : m_cmd(c)
        , m_server(c.SERVER)
        , m_runner([this](const ErrorVB &e) { return preguntar(e); })
    {
    }

    // True when something failed (HayError).
    bool ejecutar()
    {
        // A command that repeats a key is refused before any connection is made.
        if (!m_cmd.ClaveRepetida.isEmpty())
            rechazar();
        else
            ejecutarComando();
        // Starts the shrink-and-unload animation; this does not wait for it to end.
        if (FrmNotificacionRecepcioon::isLoaded())
            ModNotificacion::AnimarNotificacion(
                FrmNotificacionRecepcioon::instance(), 1, 220, 5, 6375, 2190);
        // The browser is unloaded only when no transfer is running in it.
        if (frmMainFTP::isLoaded() && !frmMainFTP::instance().ocupado())
            frmMainFTP::Unload();
        // Any one of these makes HayError true. Example: DOWNLOAD "X" with a plain file name
        // matches no action, so m_hecho stays false.
        return !m_conectado || m_fallo || !m_hecho || m_runner.left();
    }

private:
    int preguntar(const ErrorVB &e)
    {
        const QString crlf = QStringLiteral("\r\n");
        // m_linea holds the list-file line being uploaded; it is empty outside list mode.
        return ui::MsgBox(QStringLiteral("Error ") + e.description + crlf
                + QStringLiteral("Archivo:") + m_cmd.ARCHIVO + crlf + QStringLiteral("Dest: ")
                + m_cmd.DIRDESTINO + crlf + QStringLiteral("imagen: ") + m_linea + crlf
                + QStringLiteral("DirWeb ") + m_cmd.DIRWEB,
            ui::AbortRetryIgnore, QStringLiteral("Atencion"));
    }

    // A command naming a key twice is not run: the error box, whatever the answer.
    void rechazar()
    {
        // The throw goes through the runner so the usual error box appears. Nothing else runs,
        // whatever the answer.
        m_runner([&] {
            throw ErrorVB(rt::err::InvalidCall,
                QStringLiteral("La clave %1 aparece más de una vez en el comando")
                    .arg(m_cmd.ClaveRepetida));
        });
    }

    void ejecutarComando()
    {
        if (m_cmd.PUERTO.trimmed().isEmpty())
            m_cmd.PUERTO = QStringLiteral("21");
        m_ftp.pProxyName = m_cmd.PROXY;
        m_ftp.pProxyPass = m_cmd.PROXYPASS;
        // Every command runs passive and binary; these options are not part of the command.
        m_ftp.SetModePassive();
        m_ftp.SetTransferBinary();
        conectar();
        if (m_conectado && !m_runner.left())
            elegir();
    }

    void conectar()
    {
        // After the fallback, m_server stays the alternate server, so later reconnections during
        // uploads try it first.
        m_conectado = m_ftp.OpenConnection(m_server, m_cmd.USUARIO, m_cmd.PASSWORD, m_cmd.PUERTO);
        if (!m_conectado) {
            m_server = ServidorAlternativo();
            m_conectado
                = m_ftp.OpenConnection(m_server, m_cmd.USUARIO, m_cmd.PASSWORD, m_cmd.PUERTO);
        }
        if (!m_conectado)
            return;
        // Example: "" becomes "/" and "datos" becomes "/datos".
        if (m_cmd.DIRWEB.trimmed().isEmpty())
            m_cmd.DIRWEB = QStringLiteral("/");
        else if (!m_cmd.DIRWEB.startsWith(QLatin1Char('/')))
            m_cmd.DIRWEB.prepend(QLatin1Char('/'));
        m_ftp.FtpCreaArbolDirectorios(m_cmd.DIRWEB);
        m_ftp.SetFTPDirectory(m_cmd.DIRWEB);
        bool hecha = false;
        // hecha stays false if crearCarpetaLocal threw and the runner handled the error, and that
        // counts as a failure.
        m_runner([&] {
            crearCarpetaLocal();
            hecha = true;
        });
        m_fallo = m_fallo || !hecha;
    }

    // The local folder, one level, for the user alone.
    void crearCarpetaLocal()
    {
        QString dir = m_cmd.DIRDESTINO;
        // A blank folder or one that already exists needs no work.
        if (dir.trimmed().isEmpty() || QFileInfo::exists(dir))
            return;
        // Trailing slashes are dropped for mkdir, but a lone "/" is kept.
        while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
            dir.chop(1);
        // Only one level is created, with mode 0700 (subject to the umask). A missing parent gives
        // ENOENT, reported as PathNotFound.
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0)
            throw ErrorVB(errno == ENOENT ? rt::err::PathNotFound : rt::err::PathFileAccess);
    }

    void elegir()
    {
        const QString &archivo = m_cmd.ARCHIVO;
        const QString &modo = m_cmd.DOWNLOAD;
        // Set first; only an unrecognised DOWNLOAD value clears it.
        m_hecho = true;
        if (igual(archivo, "TODOS")) {
            if (igual(modo, "SI"))
                bajarTodos();
            else
                subirTodos();
        } else if (igual(archivo, "ComandosI.txt")) {
            // The list file is always an upload; DOWNLOAD is not consulted.
            modoLista();
        } else if (igual(modo, "SI")) {
            transferirUno(true);
        } else if (igual(modo, "NO")) {
            transferirUno(false);
        } else if (igual(modo, "BORRAR")) {
            // The name is checked and then deleted relative to DIRWEB.
            if (!nombreSeguro(archivo) || !m_ftp.DeleteFTPFile(archivo))
                m_fallo = true;
        } else {
            m_hecho = false;
        }
    }

    void transferirUno(bool bajar)
    {
        if (bajar)
            mostrar(QStringLiteral("||FTP Descargando||"),
                QStringLiteral("Descargando Información"),
                QStringLiteral("Descargando ") + m_cmd.ARCHIVO, true);
        else
            mostrar(kSubiendo, QStringLiteral("Subiendo Información"),
                QStringLiteral("Subiendo ") + m_cmd.ARCHIVO, true);
        // The notification is shown before the check, so a refused name still shows it.
        if (!nombreSeguro(m_cmd.ARCHIVO)) {
            m_fallo = true;
            return;
        }
        // DIRDESTINO must end in "/". Example: "/home/u/datos/" + "a.txt".
        QString local = m_cmd.DIRDESTINO + m_cmd.ARCHIVO;
        QString remoto = m_cmd.ARCHIVO;
        const bool ok
            = bajar ? m_ftp.FTPDownloadFile(local, remoto) : m_ftp.FTPUploadFile(local, remoto);
        m_fallo = m_fallo || !ok;
    }

    void bajarTodos()
    {
        // Folders are skipped. A bad name marks the command failed, and the remaining files are
        // still fetched.
        m_ftp.GetDirectoryListing(QStringLiteral("*.*"));
        const cDirList lista = m_ftp.Directory();
        for (const cDirItem &e : lista) {
            if (e.Directory)
                continue;
            const QString nombre = e.Filename.trimmed();
            if (!nombrePlano(nombre)) {
                m_fallo = true;
                continue;
            }
            QString local = m_cmd.DIRDESTINO + nombre;
            QString remoto = nombre;
            if (!m_ftp.FTPDownloadFile(local, remoto))
                m_fallo = true;
        }
    }

    void subirTodos()
    {
        // An empty DIRDESTINO lists the current folder, and the bare names then resolve against it
        // too.
        const QDir dir(m_cmd.DIRDESTINO.isEmpty() ? QStringLiteral(".") : m_cmd.DIRDESTINO);
        const QStringList nombres
            = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
        for (const QString &nombre : nombres) {
            mostrar(kSubiendo, QStringLiteral("Subiendo Información"),
                QStringLiteral("Subiendo ") + nombre, true);
            // Lets the notification paint and its timer run between files.
            ui::DoEvents();
            QString local = m_cmd.DIRDESTINO + nombre;
            QString remoto = nombre;
            bool ok = m_ftp.FTPUploadFile(local, remoto);
            // On failure the processor reconnects and resumes the upload once, then re-places the
            // notification at full size.
            if (!ok) {
                mostrar(kSubiendo, QStringLiteral("Subiendo "), kFallo + remoto, false);
                conectar();
                if (m_conectado)
                    ok = m_ftp.FTPResumeUploadFile(local, remoto);
                volverAMostrar();
            }
            m_fallo = m_fallo || !ok;
            ui::DoEvents();
        }
    }

    void modoLista()
    {
        // Example: "/opt/app" + "/" + "ComandosI.txt". A folder that already ends in "/" gets no
        // extra slash.
        const QString programa = m_cmd.CarpetaLista.isEmpty() ? rt::appPath() : m_cmd.CarpetaLista;
        const QString ruta = programa
            + (programa.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
            + m_cmd.ARCHIVO;
        QStringList lineas;
        bool leido = false;
        // A read that throws is reported through the runner and marks the command failed.
        m_runner([&] {
            lineas = rt::readLines(ruta);
            leido = true;
        });
        if (!leido) {
            m_fallo = true;
            return;
        }
        const int total = int(lineas.size());
        bool alguna = false;
        // n is 1-based for titles like "Subiendo 3 de 10". Blank lines count in the total but are
        // skipped, and the loop stops once the runner reports left().
        for (int n = 1; n <= total && !m_runner.left(); ++n) {
            m_linea = lineas.at(n - 1);
            if (m_linea.trimmed().isEmpty())
                continue;
            alguna = true;
            subirLinea(n, total);
            ui::DoEvents();
        }
        // Cleared so that later error boxes show no stale line.
        m_linea.clear();
        // A list with no name in it uploads nothing.
        m_fallo = m_fallo || !alguna;
    }

    void subirLinea(int n, int total)
    {
        const QString titulo = QStringLiteral("Subiendo %1 de %2").arg(n).arg(total);
        mostrar(kSubiendo, titulo, QStringLiteral("Subiendo ") + m_linea, true);
        ui::DoEvents();
        // An unsafe line shows a failure and is not uploaded.
        if (!nombreSeguro(m_linea)) {
            mostrar(kSubiendo, titulo, kFallo + m_linea, false);
            m_fallo = true;
            return;
        }
        QString local = m_cmd.DIRDESTINO + m_linea;
        QString remoto = m_linea;
        bool ok = m_ftp.FTPUploadFile(local, remoto);
        // As in subirTodos: reconnect and resume once, showing each stage in the notification.
        if (!ok) {
            mostrar(kSubiendo, titulo, kFallo + remoto, false);
            conectar();
            if (m_conectado) {
                mostrar(kSubiendo, titulo, QStringLiteral("** REINTENTANDO  ") + remoto, false);
                ok = m_ftp.FTPResumeUploadFile(local, remoto);
                if (ok)
                    mostrar(kSubiendo, titulo, QStringLiteral("** OK  ") + remoto, false);
            }
            volverAMostrar();
        }
        m_fallo = m_fallo || !ok;
    }

    ComandoFTP m_cmd;
    QString m_server;
    cFTP m_ftp;
    rt::StepRunner m_runner;
    QString m_linea;
    bool m_conectado = false;
    bool m_fallo = false;
    bool m_hecho = false;
};

// The first touch creates the browser and runs its load handler.
void abrirNavegador()
{
    frmMainFTP &f = frmMainFTP::instance();
    f.show();
    f.raise();
}

} // namespace

QString ServidorAlternativo()
{
    return Instalacion::valor(QStringLiteral("FTP"), QStringLiteral("ServidorAlternativo"))
        .trimmed();
}

bool ComandoFTP::vacio() const
{
    // A repeated key keeps the command from counting as empty, so it is refused instead of opening
    // the browser.
    if (!ClaveRepetida.isEmpty())
        return false;
    for (const QString *v : { &DOWNLOAD, &SERVER, &USUARIO, &PASSWORD, &PUERTO, &ARCHIVO, &DIRWEB,
             &DIRDESTINO, &PROXY, &PROXYPASS })
        if (!v->trimmed().isEmpty())
            return false;
    return true;
}

ComandoFTP LeerComando(const QString &comando)
{
    ComandoFTP c;
    const std::pair<const char *, QString *> claves[] = { { "DOWNLOAD", &c.DOWNLOAD },
        { "SERVER", &c.SERVER }, { "USUARIO", &c.USUARIO }, { "PASSWORD", &c.PASSWORD },
        { "PUERTO", &c.PUERTO }, { "ARCHIVO", &c.ARCHIVO }, { "DIRWEB", &c.DIRWEB },
        { "DIRDESTINO", &c.DIRDESTINO }, { "PROXY", &c.PROXY }, { "PROXYPASS", &c.PROXYPASS } };
    bool leida[std::size(claves)] = {};
    for (const QString &par : comando.split(QLatin1Char(';'))) {
        // Pairs without "=" are ignored. The value is everything after the first "=", untrimmed:
        // "ARCHIVO=a=b" gives "a=b".
        const qsizetype igualA = par.indexOf(QLatin1Char('='));
        if (igualA < 0)
            continue;
        // The key is trimmed and compared without regard to case, so " archivo =x" sets ARCHIVO to
        // "x".
        const QString clave = par.left(igualA).trimmed();
        for (size_t i = 0; i < std::size(claves); ++i) {
            if (clave.compare(QLatin1String(claves[i].first), Qt::CaseInsensitive) != 0)
                continue;
            // A later pair keeps the first value and records only the first repeated key. Example:
            // "ARCHIVO=a;ARCHIVO=b" gives ARCHIVO "a" and ClaveRepetida "ARCHIVO".
            if (leida[i]) {
                if (c.ClaveRepetida.isEmpty())
                    c.ClaveRepetida = QLatin1String(claves[i].first);
                continue;
            }
            *claves[i].second = par.mid(igualA + 1);
            leida[i] = true;
        }
    }
    return c;
}

void EjecutarComandoFTP(const QString &Comando, bool &HayError)
{
    // Set to true up front, so every early return reports an error.
    HayError = true;
    ModoNotificacion = false;
    if (Comando.trimmed().isEmpty()) {
        abrirNavegador();
        return;
    }
    EjecutarComandoFTP(LeerComando(Comando), HayError);
}

void EjecutarComandoFTP(const ComandoFTP &Comando, bool &HayError)
{
    HayError = true;
    ModoNotificacion = false;
    if (Comando.vacio()) {
        abrirNavegador();
        return;
    }
    // Set only on the path that runs the processor.
    ModoNotificacion = true;
    Procesador p(Comando);
    HayError = p.ejecutar();
}

} // namespace SWFTPc
