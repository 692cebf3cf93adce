// The pictures of the designer's and the preview's actions, with the docks inside them (inspector,
// data browser, script editor): every action with a text shows a picture drawn from the icon
// theme, none of them a plain coloured tile, and actions of different texts never look alike;
// every one has a tooltip. The same holds for the tool buttons of the data browser, the script
// browser, the inspector and the translation editor. Every picture the windows show (commands,
// buttons, the rows of the data browser, the structure tree and the script browser, the window
// icons) is one drawn from the theme or the product's own.
#include "databrowser.h"
#include "openedwindows.h"
#include "objectbrowser.h"
#include "previewreportwindow.h"
#include "reportdesignwindow.h"
#include "scriptbrowser.h"
#include "textitem.h"
#include "textitemeditor.h"
#include "testprompter.h"
#include "themepictures.h"
#include "writersreport.h"
#include "reportengine.h"
#include "reportengineprivate.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDockWidget>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QComboBox>
#include <QListWidget>
#include <QTabBar>
#include <QMap>
#include <QRegularExpression>
#include <QMenu>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace Tabulon;

namespace {

QImage pictureOf(const QIcon &icon)
{
    return icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QByteArray hashOf(const QImage &image)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < image.height(); ++y)
        hash.addData(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 4);
    return hash.result().toHex();
}

// A tile: most of the square painted in one opaque colour.
bool isTile(const QImage &image)
{
    QMap<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 255)
                ++counts[pixel];
        }
    }
    int most = 0;
    for (int count : qAsConst(counts))
        most = std::max(most, count);
    return most > image.width() * image.height() / 2;
}

// The window's commands: not the separators, the menus' own entries, or the entries that show and
// hide a bar or a dock, which stand in the View menu by their names.
QList<QAction *> actionsWithText(QWidget *window)
{
    QSet<QAction *> visibility;
    for (QDockWidget *dock : window->findChildren<QDockWidget *>())
        visibility.insert(dock->toggleViewAction());
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        visibility.insert(bar->toggleViewAction());
    QList<QAction *> found;
    for (QAction *action : window->findChildren<QAction *>()) {
        if (action->isSeparator() || action->menu() || action->text().isEmpty() || OpenedWindows::isFormEditorPart(action)
            || visibility.contains(action))
            continue;
        found << action;
    }
    return found;
}

// Each fault found, on a line of its own, so that a failing run says which command it is.
void warnAboutFaults(const QStringList &missing, const QStringList &tiles, const QStringList &shared,
                     const QStringList &untipped)
{
    for (const QString &entry : missing)
        qWarning("no picture: %s", qPrintable(entry));
    for (const QString &entry : tiles)
        qWarning("a tile: %s", qPrintable(entry));
    for (const QString &entry : shared)
        qWarning("one picture: %s", qPrintable(entry));
    for (const QString &entry : untipped)
        qWarning("no tooltip: %s", qPrintable(entry));
}

// Every picture a window shows, each with where it is shown: commands, buttons, the rows of its
// trees and the window's own icon.
void collectPictures(QWidget *window, QList<QPair<QString, QIcon>> &shown)
{
    const QString windowName = QString::fromLatin1(window->metaObject()->className());
    if (window->isWindow() && !window->windowIcon().isNull())
        shown.append({windowName + QStringLiteral(": window icon"), window->windowIcon()});
    for (QAction *action : window->findChildren<QAction *>()) {
        if (!action->icon().isNull() && !OpenedWindows::isFormEditorPart(action))
            shown.append({windowName + QStringLiteral(": ") + action->text(), action->icon()});
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        // Buttons of docks, bars and tabs come with Qt's style; a tool button of an action shows its
        // action's picture, counted with the action.
        const auto *tool = qobject_cast<QToolButton *>(button);
        if (button->icon().isNull() || button->objectName().startsWith(QLatin1String("qt_"))
            || (tool && tool->defaultAction()) || OpenedWindows::isFormEditorPart(button))
            continue;
        shown.append({windowName + QStringLiteral(": button ") + button->objectName() + QLatin1Char(' ')
                          + button->toolTip(),
                      button->icon()});
    }
    for (QTreeWidget *tree : window->findChildren<QTreeWidget *>()) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if (!(*it)->icon(0).isNull())
                shown.append({windowName + QStringLiteral(": row ") + (*it)->text(0), (*it)->icon(0)});
        }
    }
}

// Beside those, the pictures of labels (a message box's sign, a logo), of the choices of lists and
// boxes and of tabs.
void collectAllPictures(QWidget *window, QList<QPair<QString, QIcon>> &shown)
{
    collectPictures(window, shown);
    const QString windowName = QString::fromLatin1(window->metaObject()->className());
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->pixmap() && !label->pixmap()->isNull() && !OpenedWindows::isFormEditorPart(label))
            shown.append({windowName + QStringLiteral(": label ") + label->objectName(), QIcon(*label->pixmap())});
    }
    for (QComboBox *box : window->findChildren<QComboBox *>()) {
        for (int i = 0; i < box->count(); ++i) {
            if (!box->itemIcon(i).isNull() && !OpenedWindows::isFormEditorPart(box))
                shown.append({windowName + QStringLiteral(": choice ") + box->itemText(i), box->itemIcon(i)});
        }
    }
    for (QListWidget *list : window->findChildren<QListWidget *>()) {
        for (int i = 0; i < list->count(); ++i) {
            if (!list->item(i)->icon().isNull() && !OpenedWindows::isFormEditorPart(list))
                shown.append({windowName + QStringLiteral(": entry ") + list->item(i)->text(), list->item(i)->icon()});
        }
    }
    for (QTabBar *tabs : window->findChildren<QTabBar *>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->tabIcon(i).isNull() && !OpenedWindows::isFormEditorPart(tabs))
                shown.append({windowName + QStringLiteral(": tab ") + tabs->tabText(i), tabs->tabIcon(i)});
        }
    }
}

// The theme's drawings of the picture map and of the message boxes' signs and the product's
// picture, as the windows show them.
struct KnownPictures
{
    QSet<QByteArray> hashes;
    QList<QImage> images;
    QByteArray product;
    QString error;

    bool read()
    {
        QList<vorn::ThemePictures::MapLine> lines;
        if (!vorn::ThemePictures::readMap(QStringLiteral(TABULON_PICTURES_MAP), lines, error))
            return false;
        for (const auto &line : qAsConst(lines)) {
            if (!line.file.isEmpty())
                continue;
            add(pictureOf(QIcon(QStringLiteral(":/") + line.resource.section('/', 1))));
        }
        // The signs of the message boxes, drawn from the installed theme as the boxes are shown.
        for (const char *sign : {"dialog-information", "dialog-warning", "dialog-error", "dialog-question"}) {
            const QImage drawn =
                vorn::ThemePictures::drawInstalled(QStringLiteral("status/22/%1.svg").arg(QLatin1String(sign)));
            if (drawn.isNull())
                return false;
            add(pictureOf(QIcon(QPixmap::fromImage(drawn))));
        }
        const QImage productPicture = pictureOf(QIcon(QStringLiteral(PRODUCT_PICTURE)));
        product = hashOf(productPicture);
        add(productPicture);
        return !hashes.isEmpty();
    }
    void add(const QImage &image)
    {
        hashes.insert(hashOf(image));
        images << image;
    }
    // The same picture, or the same drawing at another size (a label shows its pixmap as it is).
    bool contains(const QImage &picture) const
    {
        if (hashes.contains(hashOf(picture)))
            return true;
        for (const QImage &known : images) {
            qint64 difference = 0;
            for (int y = 0; y < known.height(); ++y) {
                for (int x = 0; x < known.width(); ++x) {
                    const QRgb a = known.pixel(x, y);
                    const QRgb b = picture.pixel(x, y);
                    difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                        + std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
                }
            }
            if (difference < qint64(known.width()) * known.height() * 4 * 6)
                return true;
        }
        return false;
    }
};

// The designer the engine opens over the writers' report, shown with its data browser filled;
// null when the report could not be made.
std::unique_ptr<ReportDesignWindow> openDesigner(ReportEnginePrivate *report, const QString &database)
{
    if (!WritersReport::open(*report, database))
        return nullptr;
    auto *designer = qobject_cast<ReportDesignWindow *>(report->designerWindowInstance());
    if (!designer)
        return nullptr;
    designer->setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<ReportDesignWindow> owned(designer);
    designer->show();
    WritersReport::fillBrowser(designer->dataBrowser());
    return owned;
}

} // namespace

class TestActionPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("designer.ini")), QSettings::IniFormat);
    }

    void everyActionShowsAPictureOfItsOwn()
    {
        ReportEngine engine;
        engine.d_ptr()->dataManager()->setDesignTime(true);
        ReportDesignWindow designer(engine.d_ptr(), nullptr, m_settings.get());
        designer.show();
        PreviewReportWindow preview(&engine, nullptr, m_settings.get());
        preview.show();

        // The resource each picture comes from, to name it when one is wrong.
        QMap<QByteArray, QString> pathOf;
        QDirIterator resources(QStringLiteral(":/"), QDirIterator::Subdirectories);
        while (resources.hasNext()) {
            const QString path = resources.next();
            const QIcon icon(path);
            if (resources.fileInfo().isFile() && !icon.isNull())
                pathOf.insert(hashOf(pictureOf(icon)), path);
        }
        QStringList missing;
        QStringList untipped;
        QStringList tiles;
        QMap<QByteArray, QString> textOfPicture;
        QStringList shared;
        for (QWidget *window : {static_cast<QWidget *>(&designer), static_cast<QWidget *>(&preview)}) {
            for (QAction *action : actionsWithText(window)) {
                const QString text = action->text().remove(QLatin1Char('&'));
                const QString where = QStringLiteral("%1: %2").arg(QString::fromLatin1(window->metaObject()->className()), text);
                if (action->toolTip().isEmpty())
                    untipped << where;
                if (action->icon().isNull()) {
                    missing << where;
                    continue;
                }
                const QImage picture = pictureOf(action->icon());
                if (isTile(picture)) {
                    tiles << where + QStringLiteral(" = ") + pathOf.value(hashOf(picture));
                    continue;
                }
                const QByteArray hash = hashOf(picture);
                const QString other = textOfPicture.value(hash);
                if (!other.isEmpty() && other.compare(text, Qt::CaseInsensitive) != 0)
                    shared << QStringLiteral("%1 / %2 = %3").arg(other, text, pathOf.value(hash));
                textOfPicture.insert(hash, text);
            }
        }
        warnAboutFaults(missing, tiles, shared, untipped);
        QCOMPARE(missing.size() + tiles.size() + shared.size() + untipped.size(), 0);
        QVERIFY(textOfPicture.size() > 40);
    }

    void everyToolButtonShowsAPictureOfItsOwn()
    {
        ReportEngine engine;
        engine.d_ptr()->dataManager()->setDesignTime(true);
        ReportDesignWindow designer(engine.d_ptr(), nullptr, m_settings.get());
        designer.show();
        QStringList missing;
        QStringList untipped;
        QStringList tiles;
        QMap<QByteArray, QString> tipOfPicture;
        QStringList shared;
        int panels = 0;
        for (QWidget *panel : designer.findChildren<QWidget *>()) {
            const QString panelClass = QString::fromLatin1(panel->metaObject()->className());
            if (!QStringList{QStringLiteral("Tabulon::DataBrowser"), QStringLiteral("Tabulon::ScriptBrowser"),
                             QStringLiteral("Tabulon::ObjectInspectorWidget"), QStringLiteral("Tabulon::TranslationEditor")}
                     .contains(panelClass))
                continue;
            ++panels;
            for (QToolButton *button : panel->findChildren<QToolButton *>()) {
                // A bar's own extension button and a tab bar's scroll arrows come with Qt.
                if (button->text().isEmpty() && button->toolTip().isEmpty())
                    continue;
                if (button->objectName().startsWith(QLatin1String("qt_")))
                    continue;
                const QString tip = button->toolTip();
                const QString where = QStringLiteral("%1: %2 %3").arg(panelClass, button->objectName(), tip);
                if (tip.isEmpty())
                    untipped << where;
                if (button->icon().isNull()) {
                    missing << where;
                    continue;
                }
                const QImage picture = pictureOf(button->icon());
                if (isTile(picture)) {
                    tiles << where;
                    continue;
                }
                const QByteArray hash = hashOf(picture);
                const QString other = tipOfPicture.value(hash);
                if (!other.isEmpty() && other.compare(tip, Qt::CaseInsensitive) != 0)
                    shared << QStringLiteral("%1 / %2").arg(other, where);
                tipOfPicture.insert(hash, tip);
            }
        }
        warnAboutFaults(missing, tiles, shared, untipped);
        QCOMPARE(panels, 4);
        QCOMPARE(missing.size() + tiles.size() + shared.size() + untipped.size(), 0);
        QVERIFY(tipOfPicture.size() > 10);
    }

    // A designer with a report of every band kind, its data and a dialog; its preview; the text
    // editor: no picture they show is anything but a theme drawing of the picture map or the
    // product's own picture.
    void everyPictureShownIsTheThemesOrTheProducts()
    {
        KnownPictures known;
        QVERIFY2(known.read(), qPrintable(known.error));
        ReportEngine engine;
        ReportEnginePrivate *report = engine.d_ptr();
        const std::unique_ptr<ReportDesignWindow> designer = openDesigner(report, m_dir.filePath(QStringLiteral("archive.db")));
        QVERIFY(designer);
        PreviewReportWindow preview(&engine, nullptr, m_settings.get());
        preview.setPages(report->renderToPages());
        preview.show();
        auto *text = report->pageAt(0)->pageItem()->findChild<TextItem *>();
        QVERIFY(text);
        TextItemEditor editor(text, report->pageAt(0), m_settings.get(), designer.get());

        QList<QPair<QString, QIcon>> shown;
        for (QWidget *window : {static_cast<QWidget *>(designer.get()), static_cast<QWidget *>(&preview),
                                static_cast<QWidget *>(&editor)})
            collectPictures(window, shown);
        QStringList rows;
        QStringList foreign;
        for (const auto &picture : qAsConst(shown)) {
            if (!known.hashes.contains(hashOf(pictureOf(picture.second))))
                foreign << picture.first;
            if (picture.first.contains(QLatin1String(": row ")))
                rows << picture.first;
        }
        for (const QString &entry : qAsConst(foreign))
            qWarning("not a picture of the theme: %s", qPrintable(entry));
        QCOMPARE(foreign, QStringList());
        // The trees were filled: connections, sources, fields, bands, functions and the dialog.
        for (const char *row : {"row archive", "row records", "row file_no", "row askYear"})
            QVERIFY2(rows.filter(QLatin1String(row)).size() > 0, row);
        QVERIFY(rows.size() > 30);
        // The windows show the product's own picture; the text editor has none of its own, so it
        // shows the program's (kalvit gives the program the product's picture).
        for (QWidget *window : {static_cast<QWidget *>(designer.get()), static_cast<QWidget *>(&preview)})
            QCOMPARE(hashOf(pictureOf(window->windowIcon())), known.product);
        QVERIFY(editor.windowIcon().isNull());
    }

    // Every window the designer opens (from its menus, the data browser's buttons, each item's
    // editors, the inspector's in-cell editors and the buttons in them) and every message box of
    // the library shows only the theme's pictures and the product's.
    void everyWindowOpenedShowsOnlyTheThemesPictures()
    {
        KnownPictures known;
        QVERIFY2(known.read(), qPrintable(known.error));
        ReportEngine engine;
        ReportEnginePrivate *report = engine.d_ptr();
        const std::unique_ptr<ReportDesignWindow> owned = openDesigner(report, m_dir.filePath(QStringLiteral("opened.db")));
        QVERIFY(owned);
        ReportDesignWindow *designer = owned.get();

        QList<QPair<QString, QIcon>> shown;
        const auto collect = [&](QWidget *window) { collectAllPictures(window, shown); };
        QStringList caught;
        {
            vorn::TestPrompter prompter;
            OpenedWindows::Catcher catcher(collect, {designer});
            QVERIFY(QMetaObject::invokeMethod(designer, "slotShowAbout"));
            OpenedWindows::pressDataBrowserButtons(designer->dataBrowser());
            OpenedWindows::openItemEditors(report->pageAt(0));
            OpenedWindows::openInspectorEditors(designer->inspector(), report->pageAt(0), collect);
            OpenedWindows::runMenuCommands(designer);
            caught = catcher.caught();
        }
        {
            OpenedWindows::Catcher catcher(collect, {designer});
            OpenedWindows::showMessageBoxes(designer);
            caught += catcher.caught();
        }
        {
            vorn::TestPrompter prompter;
            // The preview's own commands: printing, saving and the PDF ask for a printer and file
            // names (the prompter), the rest act on the pages shown.
            PreviewReportWindow preview(&engine, nullptr, m_settings.get());
            preview.setPages(report->renderToPages());
            preview.show();
            collect(&preview);
            OpenedWindows::Catcher catcher(collect, {designer, &preview});
            OpenedWindows::runPreviewCommands(&preview);
            caught += catcher.caught();
            QVERIFY(prompter.prompts().size() >= 2);
        }
        QStringList foreign;
        for (const auto &picture : qAsConst(shown)) {
            if (!known.contains(pictureOf(picture.second)))
                foreign << picture.first;
        }
        foreign.removeDuplicates();
        for (const QString &entry : qAsConst(foreign))
            qWarning("not a picture of the theme: %s", qPrintable(entry));
        QCOMPARE(foreign, QStringList());
        // The windows were all opened: the preview, the settings, the about box, the data
        // browser's dialogs, the item editors, the borders, the page and the message boxes.
        for (const char *window : {"PreviewReportWindow", "SettingDialog", "AboutDialog", "ConnectionDialog",
                                   "SQLEditDialog", "TBVariableDialog", "TextItemEditor", "ChartItemEditor",
                                   "BorderEditor", "PageEditor", "QMessageBox"})
            QVERIFY2(!caught.filter(QLatin1String(window)).isEmpty(), window);
        QCOMPARE(caught.filter(QLatin1String("QMessageBox")).size(), 8);
    }

    // The boxes take their sign from the theme in one place: no code of the report tool builds or
    // opens a message box around it.
    void messageBoxesAreShownInOnePlace()
    {
        static const QRegularExpression around(
            QStringLiteral(R"(QMessageBox::(information|warning|critical|question|about\w*)\s*\(|QMessageBox\s+\w+\s*[({]|new\s+QMessageBox\b)"));
        QStringList found;
        int files = 0;
        QDirIterator it(QStringLiteral(REPORTTOOL_SOURCES), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileName() == QLatin1String("tabulondialogs.cpp"))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            const QString text = QString::fromUtf8(file.readAll());
            if (text.contains(around))
                found << path;
        }
        QVERIFY(files > 100);
        QCOMPARE(found, QStringList());
    }

    // The theme's copyright and licence go with the pictures drawn from it.
    void theThemesLicenceGoesWithThePictures()
    {
        QFile licence(QStringLiteral(":/tabulon/licenses/breeze-icons.txt"));
        QVERIFY(licence.open(QIODevice::ReadOnly));
        const QByteArray text = licence.readAll();
        QVERIFY(text.contains("breeze"));
        QVERIFY(text.contains("GNU LESSER GENERAL PUBLIC LICENSE"));
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
};

QTEST_MAIN(TestActionPictures)
#include "tst_actionpictures.moc"
