// The skin framework: gives a window a skin, written as a Qt style sheet.
//
// A window that can be skinned holds one SkinFramework as a child object (named by the form,
// e.g. "SkinFramework1"). LoadSkin reads a skin; ApplyWindow gives it to a window, whose child
// widgets and dialogs inherit it.
//
// A skin is either a style-sheet file (LoadSkin("<folder>/Styles/Vista.qss", "")), or a folder
// holding several variants of one skin, chosen by the variant's name
// (LoadSkin("<folder>/Styles/iTunes", "Normalitunes.ini") reads
// "<folder>/Styles/iTunes/Normalitunes.qss").
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace skin {

class SkinFramework : public QObject
{
    Q_OBJECT

public:
    // Options (bits of ApplyOptions).
    enum Option : int {
        // Apply the skin's metrics (fonts, sizes, margins) together with its colours. A style
        // sheet always carries both, so the bit is kept for the callers' sake.
        ApplyMetrics = 1,
    };

    explicit SkinFramework(QObject *parent = nullptr);

    // Reads a skin (see above). Returns false when it cannot be read; no skin is loaded then,
    // and ApplyWindow leaves windows as they are.
    bool LoadSkin(const QString &path, const QString &iniFileName);
    // Gives the loaded skin to the window (nothing happens without one or without a window).
    void ApplyWindow(QWidget *window);

    int ApplyOptions() const { return m_options; }
    void setApplyOptions(int options) { m_options = options; }

    // The loaded sheet ("" when none) and the file it came from.
    QString styleSheet() const { return m_sheet; }
    QString skinFile() const { return m_file; }
    bool loaded() const { return !m_file.isEmpty(); }
    // The window given last to ApplyWindow (null once it is gone).
    QWidget *window() const { return m_window; }

private:
    QString m_sheet;
    QString m_file;
    int m_options = 0;
    QPointer<QWidget> m_window;
};

// The style-sheet file of a skin: `path` when it is a file; the variant `iniFileName` (its
// extension replaced by ".qss") inside `path` when that is a folder; "" when neither exists.
QString skinSheetFile(const QString &path, const QString &iniFileName);

} // namespace skin
