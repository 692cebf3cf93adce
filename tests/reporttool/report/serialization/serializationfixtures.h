/*
 * Supplies small objects that let reading and writing of templates be tested without a real
 * report. ValueHolder opens its fields to Qt's property system, so code that walks the meta-object
 * can get and set them by name. TranslationHolder lends out a pointer to a map it owns, and its
 * language list is derived from that same map. The last function hands a file to an external
 * checker and turns the outcome into text that a test can compare with an empty string.
 */
#pragma once
// Objects for the template tests: one holding a property of every stored type (and some that have
// no serializator), and a translation container standing in for the report engine.

#include "propertymarkers.h"
#include "reporttranslation.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QProcess>
#include <QRect>
#include <QSizeF>
#include <QStringList>

namespace Fixtures {

// With MEMBER, moc reads and writes the field directly. The properties stand in a private section,
// but C++ access does not apply to the meta-object, so they can still be reached by name.
class ValueHolder : public QObject
{
    Q_OBJECT
public:
    // Auto has the value 7 but the index 2, so code that confuses the two gives a visible
    // difference.
    enum Mode { Off = 0, On = 1, Auto = 7 };
    Q_ENUM(Mode)
    enum Side { NoSide = 0, Top = 1, Bottom = 2, Left = 4 };
    Q_DECLARE_FLAGS(Sides, Side)
    Q_FLAG(Sides)

private:
    Q_PROPERTY(bool flag MEMBER flag)
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(qreal ratio MEMBER ratio)
    Q_PROPERTY(double amount MEMBER amount)
    Q_PROPERTY(QColor colour MEMBER colour)
    Q_PROPERTY(QRect box MEMBER box)
    Q_PROPERTY(QRectF area MEMBER area)
    Q_PROPERTY(QSizeF extent MEMBER extent)
    Q_PROPERTY(QFont font MEMBER font)
    Q_PROPERTY(QImage picture MEMBER picture)
    Q_PROPERTY(QByteArray bytes MEMBER bytes)
    Q_PROPERTY(QVariant anything MEMBER anything)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString password MEMBER password)
    Q_PROPERTY(Mode mode MEMBER mode)
    Q_PROPERTY(Sides sides READ getSides WRITE setSides)
    Q_PROPERTY(QPointF point MEMBER point)
    Q_PROPERTY(QStringList names MEMBER names)
    Q_PROPERTY(uint unsignedCount MEMBER unsignedCount)

public:
    // Sides is the one property here that goes through functions, so the READ and WRITE route is
    // covered as well as MEMBER.
    Sides getSides() const { return sides; }
    void setSides(Sides value) { sides = value; }

    bool flag = false;
    int count = 0;
    qreal ratio = 0;
    double amount = 0;
    QColor colour;
    QRect box;
    QRectF area;
    QSizeF extent;
    QFont font;
    QImage picture;
    QByteArray bytes;
    QVariant anything;
    QString text;
    QString password;
    Mode mode = Off;
    Sides sides;
    QPointF point;
    QStringList names;
    uint unsignedCount = 0;
};

// Holds a report's translations as the engine does.
class TranslationHolder : public QObject, public Tabulon::ITranslationContainer
{
    Q_OBJECT
    Q_PROPERTY(Tabulon::ATranslationProperty translation READ translationMarker)
public:
    // The map owns the translations put into it, so nobody else may delete them.
    ~TranslationHolder() override { qDeleteAll(m_translations); }
    Tabulon::ATranslationProperty translationMarker() const { return {}; }
    // Callers get the member itself, not a copy: whatever they insert shows up in
    // availableLanguages() and is deleted with this object.
    Tabulon::Translations *translations() override { return &m_translations; }
    void updateTranslations() override {}
    bool addTranslationLanguage(QLocale::Language) override { return false; }
    bool removeTranslationLanguage(QLocale::Language) override { return false; }
    QList<QLocale::Language> availableLanguages() override { return m_translations.keys(); }
    void markTranslationsChanged() override {}

private:
    Tabulon::Translations m_translations;
};

// What xmllint says of a file: empty when it accepts it.
inline QString xmllintErrors(const QString &path)
{
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    // Also false when the program could not be started, so a machine without xmllint gets this
    // text instead of a pass. The limit is one minute.
    if (!lint.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish");
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    if (lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0)
        return QString();
    // The appended exit code keeps the text from being empty when the tool fails without printing
    // anything.
    return QString::fromLocal8Bit(lint.readAllStandardError()) + QStringLiteral(" (exit %1)").arg(lint.exitCode());
}

} // namespace Fixtures

// Without these operators Top | Left would be the plain int 5, which does not convert to Sides.
Q_DECLARE_OPERATORS_FOR_FLAGS(Fixtures::ValueHolder::Sides)
