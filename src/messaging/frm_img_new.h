// FrmImgNew: the picture viewer. Shows the file of `pImagen` (resolved against the program
// folder) fitted into its window, and fits it again when the window is resized. Used through
// its default instance: set pImagen, show it modally, unload it afterwards.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

class VisorImagen;

class FrmImgNew : public QDialog
{
public:
    static inline QString pImagen;

    static FrmImgNew &instance();
    static bool isLoaded();
    static void Unload();

    // Image1 holds the loaded picture, Picture1 shows it.
    QImage Image1;
    VisorImagen *Picture1 = nullptr;

    // Shows the window modally (returns when it is closed).
    void Mostrar();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    FrmImgNew();
    void Form_Load();
};
