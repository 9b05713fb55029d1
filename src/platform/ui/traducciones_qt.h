// Spanish texts for Qt's own dialogs and buttons (file dialogs, standard buttons, input
// boxes): the translations Qt ships for its base module.
#pragma once

class QCoreApplication;
class QTranslator;

namespace ui {

// Installs Qt's Spanish translations on `app` (the translator belongs to it). Returns the
// translator, or nullptr when the translation file is not there (Qt's texts stay English).
QTranslator *instalarTraduccionesQt(QCoreApplication &app);

} // namespace ui
