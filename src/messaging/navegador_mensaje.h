// NavegadorMensaje: the sender's HTML preview, whose pictures come only through the one door
// (image::ImageReader) or are left out.
#pragma once

#include <QTextBrowser>

class NavegadorMensaje : public QTextBrowser
{
public:
    explicit NavegadorMensaje(QWidget *parent = nullptr);

    // A picture (QTextDocument::ImageResource) is always an image, never bytes: a data: URL's
    // payload or a regular file (a relative name resolved against source()) read through the
    // door; anything else (another scheme, a missing file, a picture the door refuses or that
    // does not decode) a 1x1 transparent image, so the document never decodes the bytes or
    // loads the name itself. Other resources as QTextBrowser loads them.
    QVariant loadResource(int type, const QUrl &name) override;

private:
    // The picture `name` names, read through the door; a null image when there is none.
    QImage imagen(const QUrl &name) const;
};
