// Reading ADO connection texts and deciding which engine serves them.
#pragma once

#include "platform/ado/connection.h"

#include <QMap>
#include <QString>

namespace ado::detail {

// Key=value pairs of a connection text. Keys lower case without outer blanks ("database "
// becomes "database"); values without outer blanks; values may be quoted with '...', "..."
// or {...}. The last occurrence of a key wins.
QMap<QString, QString> parseConnectionString(const QString &text);

// A value written into an ODBC connection text: in braces, "}" doubled, so that no
// character of it can end the value or add an attribute.
QString odbcQuote(const QString &value);

// The engine settings that the program gave the layer (empty when it gave none).
EngineSettings engineSettings();

struct Target
{
    enum class Kind { Embedded, Odbc };
    Kind kind = Kind::Embedded;
    QString provider; // the Provider property after opening
    // Embedded engine: folder of the server and database name.
    QString folder;
    QString database;
    // ODBC: the full connection text (holds secrets: never log or show it).
    QString odbcText;
    QString odbcDriver;
    bool readOnly = false;
};

// The engine and its parameters for a connection text, a user and a password given to
// Open (they replace the text's own when not empty) and the Provider property.
// Throws ErrorVB 3706 for a provider that cannot be served.
Target resolveTarget(const QString &connectionString, const QString &user, const QString &password,
    const QString &providerProperty);

} // namespace ado::detail
