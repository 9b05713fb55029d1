// Outside text that Qt would take for rich text (an <img> and a tag), and the checks that a
// widget shows it as the characters it holds: a label or tooltip in Qt's default text format
// would decode the picture the <img> names, in any format Qt reads, outside the picture door.
#pragma once

#include <QLabel>
#include <QString>
#include <QTextDocument>
#include <QTextFormat>
#include <gtest/gtest.h>

namespace testsupport {

inline const QString kTextoAjeno = QStringLiteral("<img src=\"x.xpm\"><b>a</b>");

// The label shows `texto` as it is: as plain text, among what it says.
inline ::testing::AssertionResult muestraTextoPlano(const QLabel *label, const QString &texto)
{
    if (!label)
        return ::testing::AssertionFailure() << "no label";
    if (label->textFormat() != Qt::PlainText)
        return ::testing::AssertionFailure()
            << "text format " << int(label->textFormat()) << " for " << label->text().toStdString();
    if (!label->text().contains(texto))
        return ::testing::AssertionFailure() << "it says " << label->text().toStdString();
    return ::testing::AssertionSuccess();
}

// The tooltip shows `texto` as it is: read as Qt reads a tooltip (rich text when
// Qt::mightBeRichText says so), its characters are `texto`'s and it names no picture.
inline ::testing::AssertionResult tooltipTextoPlano(const QString &tooltip, const QString &texto)
{
    QTextDocument leido;
    if (Qt::mightBeRichText(tooltip))
        leido.setHtml(tooltip);
    else
        leido.setPlainText(tooltip);
    for (const QTextFormat &formato : leido.allFormats())
        if (formato.isImageFormat())
            return ::testing::AssertionFailure() << "it names a picture: " << tooltip.toStdString();
    if (leido.toPlainText() != texto)
        return ::testing::AssertionFailure() << "it shows " << leido.toPlainText().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
