// Protected values: any text decrypts to a value or to "", and what Encriptar writes comes back.
#include "fuzz/fuzz_input.h"
#include "outside/koruval2/funciones.h"
#include "platform/runtime/environment.h"

#include <QTemporaryDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    static const bool listo = (rt::setAppPath(dir.path()), true);
    (void)listo;
    KoruVal2::Funciones f;
    const QString t = fuzz::text(data, size);
    (void)f.Desencriptar(t);
    if (f.Desencriptar(f.Encriptar(t)) != t)
        std::abort();
    return 0;
}
