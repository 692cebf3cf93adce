#include "prompteddialogs.h"

#include "testprompter.h"

#include <QColorDialog>
#include <QFileDialog>

namespace vorn {

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::OpenFileName, caption, dir, {filter}, QString()).toString();
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                             const QString &filter)
{
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::OpenFileNames, caption, dir, {filter}, QStringList())
            .toStringList();
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::SaveFileName, caption, dir, {filter}, QString()).toString();
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::ExistingDirectory, caption, dir, {}, QString()).toString();
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QColor getColour(const QColor &initial, QWidget *parent, const QString &title)
{
    if (auto *p = TestPrompter::active())
        return p->take(PromptKind::Colour, title, initial.name(), {}, QColor()).value<QColor>();
    return QColorDialog::getColor(initial, parent, title);
}

} // namespace vorn
