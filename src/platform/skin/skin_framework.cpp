/*
 * Resolves a skin to one style-sheet file, reads it into SkinFramework and sets it on a window.
 * LoadSkin clears any earlier skin first, so after a failed load nothing is loaded and ApplyWindow
 * does nothing until a later load succeeds.
 */
#include "platform/skin/skin_framework.h"

#include "platform/runtime/regular_file.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace skin {

QString skinSheetFile(const QString &path, const QString &iniFileName)
{
    const QFileInfo info(path);
    if (info.isFile())
        return info.absoluteFilePath();
    if (!info.isDir() || iniFileName.trimmed().isEmpty())
        return QString();
    // completeBaseName drops only the last extension: "Normal.v2.ini" gives "Normal.v2".
    const QString variant = QFileInfo(iniFileName.trimmed()).completeBaseName();
    if (variant.isEmpty())
        return QString();
    const QFileInfo sheet(QDir(path).filePath(variant + QStringLiteral(".qss")));
    return sheet.isFile() ? sheet.absoluteFilePath() : QString();
}

SkinFramework::SkinFramework(QObject *parent)
    : QObject(parent)
{
}

bool SkinFramework::LoadSkin(const QString &path, const QString &iniFileName)
{
    m_sheet.clear();
    m_file.clear();
    const QString file = skinSheetFile(path, iniFileName);
    if (file.isEmpty())
        return false;
    const auto sheet = rt::readRegularFile(file);
    if (!sheet)
        return false;
    m_sheet = QString::fromUtf8(*sheet);
    m_file = file;
    return true;
}

void SkinFramework::ApplyWindow(QWidget *window)
{
    if (!window || !loaded())
        return;
    m_window = window;
    window->setStyleSheet(m_sheet);
}

} // namespace skin
