// The lookups' collections of texts: shared references, as the callers and the dialogs hand
// them to each other; a null pointer is "none".
#pragma once

#include <QStringList>
#include <memory>

using Coleccion = std::shared_ptr<QStringList>;

inline Coleccion nuevaColeccion()
{
    return std::make_shared<QStringList>();
}
