#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVector>

class QPainter;

// One-dimensional barcode symbols with 3-pixel modules and 150-pixel bars, black on white:
// Code 128 written in code set B (kind 0) and EAN-13 with its digits underneath (kind 1).
// Made for one symbol; one thread at a time.
class BarcodeGenerator
{
public:
    BarcodeGenerator();
    BarcodeGenerator(const BarcodeGenerator &) = delete;
    BarcodeGenerator &operator=(const BarcodeGenerator &) = delete;

    // The symbol of text as kind type; null with the reason in errorString on failure (a kind
    // other than 0 and 1 leaves errorString as it was).
    QPixmap render(QString text, QString &errorString, int type);
    // The same symbol on an image, usable off the GUI thread.
    QImage renderImage(QString text, QString &errorString, int type);

    QString encodeCode128(QString text, QString &errorString);
    QString encodeEan13(QString &text, QString &errorString);
    void drawBars(QPainter *painter, int x, int y);

    QString lastText() const { return m_text; }
    QString lastModules() const { return m_modules; }

    static constexpr int moduleWidth = 3;
    static constexpr int barHeight = 150;

private:
    QSize prepare(QString text, QString &errorString, int type);

    QStringList m_names;      // Code 128 symbol values 0..106
    QStringList m_patterns;   // b bar module, s space module
    QStringList m_parity;     // EAN-13 first-digit parity, A or B per position 1..6
    QStringList m_setA, m_setB, m_setC;
    QString m_text;
    QString m_modules;
    int m_type = 0;
    int m_width = 0;
};
