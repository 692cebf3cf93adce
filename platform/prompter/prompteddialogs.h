#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

// The standard file and colour dialogs of both programs, asked of the shared prompter first so
// tests answer them in advance. With QFileDialog's and QColorDialog's arguments; empty results
// (an invalid colour) when cancelled. GUI thread only.
namespace vorn {

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        const QString &filter = QString());
QStringList getOpenFileNames(QWidget *parent, const QString &caption,
                             const QString &dir = QString(), const QString &filter = QString());
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        const QString &filter = QString());
QString getExistingDirectory(QWidget *parent, const QString &caption,
                             const QString &dir = QString());
QColor getColour(const QColor &initial, QWidget *parent = nullptr, const QString &title = QString());

} // namespace vorn
