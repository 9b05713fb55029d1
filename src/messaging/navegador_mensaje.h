// NavegadorMensaje: the sender's HTML preview, whose pictures come only through the one door
// (image::ImageReader) or are left out, each read once, no larger than the preview shows it, and
// all of one document's within one budget of memory and one of work.
#pragma once

#include "platform/image/image_work.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSize>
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
    //
    // A picture is read at most at the size the preview shows it: its own size fitted, keeping
    // its proportions and never enlarged, into the width and height its <img> gives (a side not
    // given is its own), in device pixels: that logical size times razonDispositivo() when the
    // picture is read, never past its own pixels, the image's devicePixelRatio that ratio so that
    // the document lays it out as at ratio 1 (but 1 when an <img> of it gives no size: shown at
    // its own pixels); of a picture named more than once, the largest of those. Every name of
    // the same picture (one file, whatever the name's fragment or query; one data: payload,
    // byte for byte) gets the same image, read once. The images a document holds take at most
    // image::kMemory bytes together (QImage::sizeInBytes, each image once): a picture that would
    // pass that is the 1x1 image, told before it is decoded where it can be (its image counted
    // at 4 bytes a pixel at least, as Qt's allocation limit counts it). Their walks and reads
    // take their work through one meter (image_work.h): a base and what each picture's own
    // bytes pay; a picture past what is left is the 1x1 image. The counts start again
    // when the document's content is replaced (setHtml, setSource, clear, another document), so
    // each message has it whole.
    QVariant loadResource(int type, const QUrl &name) override;

protected:
    // Device pixels a logical pixel of the preview takes now (its viewport's devicePixelRatioF).
    virtual qreal razonDispositivo() const;

private:
    // A picture a name stands for: `clave` tells one picture from another (its file's canonical
    // path, or its payload's digest); its bytes are the file `archivo` or `carga`.
    struct Origen
    {
        QString clave;
        QString archivo;
        QByteArray carga;
    };
    // The picture `name` stands for; no key when it names none the preview reads.
    Origen origen(const QUrl &name) const;
    // The picture read through the door at the largest size the document shows it, within
    // what is left of the budget; a null image when there is none or it does not fit.
    QImage leer(const Origen &origen);
    // The boxes (width x height, 0 for a side not given) in which the document shows the
    // picture `clave`, gathered from its image formats again once its content changed.
    const QList<QSize> &cajas(const QString &clave);
    // Follows the document shown now: its pictures are another document's when it changed.
    void seguirDocumento();
    void alCambiar(int desde, int quitados, int agregados);
    // Forgets the pictures read and their count: the document's content was replaced.
    void empezar();

    QPointer<QTextDocument> m_documento; // whose pictures these are
    QMetaObject::Connection m_cambios;
    int m_caracteres = 1; // the document's length after its last change
    QHash<QString, QImage> m_imagenes; // by key; a null image: none
    qint64 m_ocupados = 0; // bytes of the images in m_imagenes
    // The work its pictures' walks and reads took: a base and what their own bytes pay.
    image::Meter m_medidor;
    QHash<QString, QList<QSize>> m_cajas; // by key
    bool m_cajasAlDia = false;
};
