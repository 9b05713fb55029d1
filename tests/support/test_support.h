// Shared test helpers: the scripted dialogs of the running test, temporary folders,
// and paths of the source tree.
#pragma once

#include "platform/ui/scripted_dialogs.h"

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// The scripted dialog double installed for the running test: every prompt a test does not
// script through it fails the test; expectations left unconsumed fail it at its end.
ui::ScriptedDialogs &dialogs();

// The project's source folder (for sample/ and tests/fixtures).
QString sourceDir();
QString fixturePath(const QString &relative);

// Writes bytes to a file, creating folders; returns the path.
QString writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// Registers the listener that installs a fresh double for every test and resets the
// runtime's replaceable state (regional settings, clock, program folder, executable name)
// after it.
void installListeners();

} // namespace testsupport
