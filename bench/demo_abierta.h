// Benchmarks on the demo installation: built into a folder that becomes the program folder, its
// main database opened through gDB().
#pragma once

#include "db/db_dll.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errorvb.h"
#include "sample/demo_builder.h"

namespace bench {

// Builds the demo with `articles` articles in `folder` and opens it; raises ErrorVB when the
// connection fails.
inline sample::Result abrirDemo(const QString &folder, int articles)
{
    sample::Options options;
    options.articles = articles;
    sample::Result demo = sample::buildDemo(folder, options);
    rt::setAppPath(folder);
    DB_Dll &db = gDB();
    db.gServidor = QString::fromLatin1(sample::kServer);
    db.gDBName = QString::fromLatin1(sample::kMainDatabase);
    db.gUsuario = QString::fromLatin1(sample::kDemoUser);
    db.OpenServerADODB(false, 3, QString(), true, true);
    if (!db.gOpenFlag)
        throw ErrorVB(rt::err::InvalidCall, QStringLiteral("no connection to the demo"));
    return demo;
}

} // namespace bench
