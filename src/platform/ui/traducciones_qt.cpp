/*
 * Loads Qt's own base-module translation for Spanish from Qt's translations folder and installs
 * it; the translator is parented to app and deleted again when loading or installing fails.
 */
#include "platform/ui/traducciones_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

QTranslator *instalarTraduccionesQt(QCoreApplication &app)
{
    auto *traductor = new QTranslator(&app);
    if (!traductor->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(traductor)) {
        delete traductor;
        return nullptr;
    }
    return traductor;
}

} // namespace ui
