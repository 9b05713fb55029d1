// A picture box that paints its picture fitted into its own size (shrunk, never enlarged)
// and centred, on its background colour.
#pragma once

#include <QImage>
#include <QWidget>

class VisorImagen : public QWidget
{
public:
    explicit VisorImagen(QWidget *parent = nullptr);

    // Paints `imagen` fitted and centred; a null picture leaves what the box shows.
    void Escalar_Imagen(const QImage &imagen);
    // Clears the box.
    void limpiar();
    const QImage &imagen() const { return m_imagen; }
    // The rectangle the picture takes in the box (empty when it shows none).
    QRect areaImagen() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_imagen;
};
