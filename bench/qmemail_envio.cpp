// One message sent by a fresh process, as the sender form sends it: the mail object connects,
// logs in over STARTTLS, fills the message with its attachment and sends it once, and the
// process ends. bench_qmemail times it beside curl's tool.
//
//   bench_qmemail_envio PORT USER PASSWORD CA ATTACHMENT
//
// Exit status 0 when the message left; the milliseconds from Conectar to the end of Enviar are
// printed on the standard output.
#include "mensaje_bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 6) {
        std::fprintf(stderr, "usage: bench_qmemail_envio PORT USER PASSWORD CA ATTACHMENT\n");
        return 2;
    }
    QElapsedTimer t;
    t.start();
    QmEmail mail;
    mail.ArchivoCA = a[4];
    mail.AlEsperar = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    if (!mail.Conectar(QStringLiteral("127.0.0.1"), a[2], a[3], a[1].toLong()))
        return 1;
    llenarMensajeBench(mail, a[5]);
    if (!mail.Enviar()) {
        std::fprintf(stderr, "%s\n", qPrintable(mail.UltimoError()));
        return 1;
    }
    std::printf("%.3f\n", double(t.nsecsElapsed()) / 1e6);
    return 0;
}
