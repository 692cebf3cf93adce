// The main window's cataloguing mode (the record panel of the opened entry library, its record
// buttons and the double-click paste), the folders made from archive numbers, the OCR screenshot
// tool, and the OCR joiner schemes and date switch kept by OcrSchemeSwitcher.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "capturescreen.h"
#include "dictmapper.h"
#include "entrydatatablewidget.h"
#include "entryrecodesetdialog.h"
#include "entrytabledatamapper.h"
#include "imageconversions.h"
#include "ocrdate.h"
#include "ocrengine.h"
#include "ocrschemes.h"
#include "qxtglobalshortcut.h"
#include "settingshelper.h"
#include "shortcutcontrol.h"
#include "shortutkeysavedlg.h"
#include "uihelper.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>

namespace {

const QString kRed = QStringLiteral("#FF0000");
const QString kBlue = QStringLiteral("#0000FF");
const QString kWhite = QStringLiteral("#FFFFFF");

void redToast(const QString &text)
{
    UiHelper::showToast(text, kRed, kWhite);
}

// Returns what is stored for the editor, which for a combo is the item's code and not its shown
// name. With an item named Open and coded 1, choosing it gives 1; typing Closed over it can leave
// the index on the old item, but the text no longer matches, so Closed is stored. A widget of
// another kind gives an empty text.
QString editorText(QWidget *editor)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    if (auto *text = qobject_cast<QTextEdit *>(editor))
        return text->toPlainText();
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A code only for the item whose name is shown; text typed or kept from the record is saved as it stands.
        const int index = combo->currentIndex();
        const QVariant code = index >= 0 ? combo->itemData(index) : QVariant();
        if (code.isValid() && combo->itemText(index) == combo->currentText())
            return code.toString();
        return combo->currentText();
    }
    return QString();
}

// The item a stored value that is not among the dictionary's entries is shown by, in a combo the
// operator cannot type into; one at a time.
constexpr int kStoredValueRole = Qt::UserRole + 1;

// Shows a record's value by its code. A value found among the codes selects that item, a
// non-editable combo gets an extra item for an unknown value, and an editable one shows it as
// plain text at index -1. With codes 1 and 2 in a non-editable combo, 9 is appended at index 2,
// and a following record with 1 removes it and selects index 0. The extra item carries its value
// as code too, so editorText() returns it unchanged.
void showStoredValue(QComboBox *combo, const QString &value)
{
    // Backwards, because removeItem() shifts the items behind it.
    for (int i = combo->count() - 1; i >= 0; --i) {
        if (combo->itemData(i, kStoredValueRole).toBool())
            combo->removeItem(i);
    }
    int index = combo->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 && !value.isEmpty() && !combo->isEditable()) {
        combo->addItem(value, value);
        index = combo->count() - 1;
        combo->setItemData(index, true, kStoredValueRole);
    }
    combo->setCurrentIndex(index);
    if (index < 0)
        combo->setEditText(value);
}

// Takes the text as shown: a combo is matched by item name here. Stored records go through
// showStoredValue() instead, which matches by code.
void setEditorText(QWidget *editor, const QString &value)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(value);
    else if (auto *text = qobject_cast<QTextEdit *>(editor))
        text->setPlainText(value);
    else if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setCurrentText(value);
}

// A dictionary takes precedence over multiLine. With showMode 2 the line and text editors are
// disabled, while a combo only loses its typing and can still be opened to choose an item. The
// edit_type property tells eventFilter() what kind of widget a double click hit.
QWidget *newEditor(const stTemplateColumnInfo &column, QObject *filter)
{
    if (!column.dictQuote.isEmpty()) {
        auto *combo = new QComboBox;
        combo->setEditable(true);
        for (const stDictInfo &item : DictMapper::instance()->getDictInfoList(column.dictQuote))
            combo->addItem(QIcon(), item.name, item.value);
        combo->setProperty("edit_type", QStringLiteral("QComboBox"));
        if (column.showMode == 2)
            combo->setEditable(false);
        return combo;
    }
    if (column.multiLine == 1) {
        auto *text = new QTextEdit;
        text->setTabChangesFocus(true);
        text->setContextMenuPolicy(Qt::NoContextMenu);
        text->setFrameShape(QFrame::Panel);
        text->setFrameShadow(QFrame::Plain);
        text->setMinimumHeight(68);
        text->setMaximumHeight(120);
        text->setStyleSheet(QStringLiteral("border: 1px solid rgb(223, 225, 229); background-color: rgb(255, 255, 255);"));
        text->setProperty("edit_type", QStringLiteral("QTextEdit"));
        // A text edit receives its mouse events on the viewport, so the filter sits there and the
        // viewport has a mark of its own.
        text->viewport()->setProperty("edit_type", QStringLiteral("QTextEditV"));
        text->viewport()->installEventFilter(filter);
        if (column.showMode == 2)
            text->setEnabled(false);
        return text;
    }
    auto *line = new QLineEdit;
    line->setProperty("edit_type", QStringLiteral("QLineEdit"));
    line->installEventFilter(filter);
    if (column.showMode == 2)
        line->setEnabled(false);
    return line;
}

// The table, editor area and grid of a catalogue type: 0 volume, 1 in-volume, others one-document.
struct EntryPanel
{
    QTableView *table;
    QScrollArea *area;
    QGridLayout *grid;
};

EntryPanel panelOfType(Ui::MainWindow *ui, int type)
{
    if (type == 0)
        return {ui->tb_entry_aj, ui->scrollArea_aj, ui->gridLayout_aj};
    if (type == 1)
        return {ui->tb_entry_jn, ui->scrollArea_jn, ui->gridLayout_jn};
    return {ui->tb_entry_ywyj, ui->scrollArea_ywyj, ui->gridLayout_ywyj};
}

// A path ending in a slash gives an empty name, as does an empty path; the callers take that as no
// folder.
QString folderNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

// ---------------------------------------------------------------- OCR joiner schemes

void MainWindow::loadOcrConfig()
{
    // Created on the first load; later loads reuse it, so its actions and connections exist once.
    if (!ocrSchemes)
        ocrSchemes = new OcrSchemeSwitcher(this);
    ocrSchemes->loadOcrConfig();
}

void MainWindow::saveOcrConfig()
{
    if (!ocrSchemes)
        return;
    ocrSchemes->saveOcrConfig();
}

void MainWindow::createDefaultOcrConfig()
{
    if (!ocrSchemes)
        ocrSchemes = new OcrSchemeSwitcher(this);
    ocrSchemes->createDefaultOcrConfig();
}

void MainWindow::switchOcrScheme(int id)
{
    if (!ocrSchemes)
        return;
    ocrSchemes->switchOcrScheme(id);
}

stOcrConfig MainWindow::ocrConfig() const
{
    // Without a switcher the callers get a default-constructed configuration, so they need no
    // check of their own.
    return ocrSchemes ? ocrSchemes->config() : stOcrConfig();
}

QString MainWindow::currentOcrJoiner() const
{
    return ocrSchemes ? ocrSchemes->currentJoiner() : QString();
}

// ---------------------------------------------------------------- OCR screenshot tool

void MainWindow::on_action_ocr_screenshot_triggered()
{
    startScreenCapture();
}

void MainWindow::startScreenCapture()
{
    if (screenCaptureOpen)
        return;
    screenCaptureOpen = true;
    auto *capture = new CaptureScreen;
    // Makes closing delete the window, which has no parent to do so; the destroyed handler below
    // depends on it.
    capture->setAttribute(Qt::WA_DeleteOnClose);
    connect(capture, &CaptureScreen::signalCompleteCature, this, &MainWindow::onCompleteCature);
    // Closed by the window manager, the window reports nothing: the tool is ready again all the same.
    connect(capture, &QObject::destroyed, this, [this] { screenCaptureOpen = false; });
    capture->show();
}

// Takes the capture through recognition and the date settings to the clipboard; a null or empty
// image, or no text found, leaves the clipboard as it was. Each way out clears screenCaptureOpen
// itself without waiting for the capture window to be destroyed, because startScreenCapture()
// refuses to run while it is set.
void MainWindow::onCompleteCature(QPixmap pixMap)
{
    if (pixMap.isNull()) {
        screenCaptureOpen = false;
        return;
    }
    const cv::Mat mat = QImage2CvMat(pixMap.toImage());
    if (mat.empty()) {
        qWarning() << "mat is empty";
        screenCaptureOpen = false;
        return;
    }
    const stOcrConfig config = ocrConfig();
    // The capture is a box drawn round some text, as a region of a page is: it is read as one.
    const QString recognised = ocrRegionText(mat, currentOcrJoiner());
    qDebug() << "ocr result length" << recognised.size();
    screenCaptureOpen = false;
    if (recognised.trimmed().isEmpty()) {
        redToast(QStringLiteral("截图中未识别到文字"));
        return;
    }
    const QString text = finishOcrText(recognised, config.dateEnabled, config.dateFormat);
    QApplication::clipboard()->setText(text);
    // The toast names the start of what was copied; the log never holds archive text.
    const int shown = 12;
    // A text of 20 characters is shown as its first 12 and an ellipsis, one of exactly 12 without.
    UiHelper::showToast(QStringLiteral("已复制：") + text.left(shown) + (text.size() > shown ? QStringLiteral("…") : QString()),
                        kBlue, kWhite);
}

void MainWindow::on_action_ocr_triggered()
{
    // The action has already switched when triggered arrives, so this is the new state; the title,
    // the shortcut, the member and the saved setting all follow it.
    const bool on = ui->action_ocr->isChecked();
    if (on)
        ui->menu_ocr->setTitle(QStringLiteral("OCR截屏工具 &") + ocrShortcut->shortcut().toString(QKeySequence::PortableText));
    else
        ui->menu_ocr->setTitle(QStringLiteral("OCR截屏工具（已禁用）"));
    ocrShortcut->setEnabled(on);
    ocrShortcutEnabled = on;
    SettingsHelper::setSettingsValue(SettingsKey::ocrEnabled, on);
}

void MainWindow::on_action_ocr_shortcut_triggered()
{
    ShortutkeySaveDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString text = dialog.keySequenceText();
    // If no key was entered or the new shortcut is not accepted, the title and the saved setting
    // stay as they were. The setting holds native text, so whoever reads it must parse it as
    // NativeText.
    if (text.isEmpty() || !ocrShortcut->setShortcut(QKeySequence(text, QKeySequence::NativeText))) {
        redToast(QStringLiteral("修改失败"));
        return;
    }
    ui->menu_ocr->setTitle(QStringLiteral("OCR截屏工具 &") + text);
    SettingsHelper::setSettingsValue(SettingsKey::ocrHotkey, text);
    UiHelper::showToast(QStringLiteral("修改成功"), kBlue, kWhite);
}

// ---------------------------------------------------------------- Cataloguing mode

void MainWindow::on_btn_mode_recode_clicked()
{
    if (ui->btn_mode_recode->isChecked())
        enterCataloguingMode();
    else
        leaveCataloguingMode();
}

// Asks for folder and library, then opens the record panel on them. The order matters: the old
// panels are emptied, archiveCache.load() fills the cache, and only then are panels built, since
// buildEntryPanel() reads the cached columns and adds its models and editors to the same cache.
void MainWindow::enterCataloguingMode()
{
    EntryRecodeSetDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        // The click has already checked the button. setChecked() emits no clicked signal, so
        // undoing it does not run leaveCataloguingMode().
        ui->btn_mode_recode->setChecked(false);
        return;
    }
    ui->widget_right->addTab(ui->tab_record, QStringLiteral("著录"));
    // The mode can be entered many times, but a second connection would run showInVolumeRow()
    // twice for each click.
    if (!inVolumeRowWired) {
        inVolumeRowWired = true;
        connect(ui->tb_entry_jn, &QTableView::clicked, this, &MainWindow::showInVolumeRow);
    }
    for (const auto &panel : {ui->gridLayout_aj, ui->gridLayout_jn, ui->gridLayout_ywyj})
        clearLayout(panel);
    for (QTableView *table : {ui->tb_entry_aj, ui->tb_entry_jn, ui->tb_entry_ywyj})
        table->setModel(nullptr);

    archiveCache.load(dialog.path, dialog.entryId);
    ui->stackedWidget_entryRecord->setCurrentWidget(archiveCache.singleItemMode ? ui->page_ywyj : ui->page_aj);
    for (const stArchiveEntryInfo &entry : qAsConst(archiveCache.entries))
        buildEntryPanel(entry);

    ui->tv_folder->setRootIndex(folderModel->index(archiveCache.rootPath));
    ui->widget_right->setCurrentWidget(ui->tab_record);
    ui->btn_folder_new_auto->show();
    initEntryButtons();
}

// Builds the editors of one catalogue, one row per column, and records each under its field name
// in archiveCache.editors, through which the load, clear and save methods reach it.
void MainWindow::buildEntryPanel(const stArchiveEntryInfo &entry)
{
    auto model = std::make_shared<QStandardItemModel>(0, 1);
    model->setHorizontalHeaderLabels({QStringLiteral("档号")});
    const EntryPanel panel = panelOfType(ui.get(), entry.type);
    panel.table->setModel(model.get());
    panel.table->horizontalHeader()->setStretchLastSection(true);
    // The view does not own its model; the cache's shared pointer keeps it alive after this method
    // returns.
    archiveCache.models.insert(entry.id, model);
    clearLayout(panel.grid);

    const QList<stTemplateColumnInfo> columns = archiveCache.columns.value(entry.id);
    int row = 0;
    for (const stTemplateColumnInfo &column : columns) {
        auto *label = new QLabel(column.displayLabel);
        label->setMaximumWidth(100);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        QWidget *editor = newEditor(column, this);
        editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // slot_fieldOfDhEditFinished() reads id to find the catalogue its sender belongs to.
        editor->setProperty("id", entry.id);
        editor->setProperty("fieldId", column.id);
        editor->setProperty("fieldName", column.fieldName);
        editor->setProperty("property", column.fieldProperty);
        if (column.fieldProperty == 2) {
            if (auto *line = qobject_cast<QLineEdit *>(editor))
                connect(line, &QLineEdit::editingFinished, this, &MainWindow::slot_fieldOfDhEditFinished);
        }
        panel.grid->addWidget(label, row, 0);
        panel.grid->addWidget(editor, row, 1);
        // A hidden field still gets its editor registered below, so its value is loaded and saved
        // with the rest instead of dropping out of the record.
        if (column.showMode == 0) {
            label->hide();
            editor->hide();
        }
        archiveCache.editors[entry.id].insert(column.fieldName, editor);
        ++row;
    }
    panel.grid->addItem(new QSpacerItem(0, 80, QSizePolicy::Preferred, QSizePolicy::Expanding), row, 0);
    panel.grid->setColumnStretch(1, 1);
    panel.grid->setSpacing(5);
}

void MainWindow::leaveCataloguingMode()
{
    // removeTab() does not delete the page, so the next enterCataloguingMode() can add it again.
    // If the tab is not there, there is nothing to undo.
    const int tab = ui->widget_right->indexOf(ui->tab_record);
    if (tab < 0)
        return;
    ui->widget_right->removeTab(tab);
    ui->widget_right->setCurrentWidget(ui->tab_sanner);
    ui->tv_folder->setRootIndex(
        folderModel->index(SettingsHelper::getSettingsValue(SettingsKey::rootPath).toString()));
    ui->btn_folder_new_auto->hide();
}

void MainWindow::showInVolumeRow(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const auto entry = archiveCache.entryOfType(1);
    if (!entry)
        return;
    const QString archiveNo = index.data().toString();
    updateEntryRecordEditView(entry->id, archiveCache.records.value(entry->id).value(archiveNo));
}

// Shows the records of the current folder. A one-document library has a single panel. Otherwise
// the volume comes first, because showEntryRecordOfFolder() sets or clears
// archiveCache.currentVolumeNo, by which the in-volume rows are chosen. With volume A-1, records
// whose volume field holds A-1 are listed and one holding A-2 is skipped. When nothing can be
// listed, the in-volume editors are emptied and disabled.
void MainWindow::loadFolderEntry()
{
    if (archiveCache.singleItemMode) {
        const auto entry = archiveCache.entryOfType(2);
        if (!entry) {
            qWarning() << "未找到条目信息";
            return;
        }
        showEntryRecordOfFolder(entry->id, 2);
        return;
    }
    const auto volume = archiveCache.entryOfType(0);
    if (!volume) {
        qWarning() << "未找到条目信息";
        return;
    }
    showEntryRecordOfFolder(volume->id, 0);
    const auto inVolume = archiveCache.entryOfType(1);
    if (!inVolume)
        return;
    QStandardItemModel *model = archiveCache.models.value(inVolume->id).get();
    if (model)
        model->removeRows(0, model->rowCount());
    auto disableInVolume = [this, &inVolume] {
        ui->scrollArea_jn->setEnabled(false);
        clearEntryRecordEditView(inVolume->id);
    };
    if (archiveCache.currentVolumeNo.isEmpty() || !archiveCache.records.contains(inVolume->id)) {
        disableInVolume();
        return;
    }
    // Property 1 is the field naming the volume a record belongs to, property 2 its own archive
    // number.
    const QString volumeField = archiveCache.fieldNameByProperty(inVolume->id, 1);
    const QString keyField = archiveCache.fieldNameByProperty(inVolume->id, 2);
    if (volumeField.isEmpty()) {
        disableInVolume();
        redToast(QStringLiteral("缺少案卷档号字段属性"));
        return;
    }
    QList<QVariantMap> collected;
    const EntryTableData &records = archiveCache.records[inVolume->id];
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (it.value().value(volumeField).toString() != archiveCache.currentVolumeNo)
            continue;
        collected.append(it.value());
        if (model)
            model->appendRow(new QStandardItem(it.value().value(keyField).toString()));
    }
    if (collected.isEmpty()) {
        disableInVolume();
        return;
    }
    ui->tb_entry_jn->selectRow(0);
    ui->scrollArea_jn->setEnabled(true);
    // selectRow() emits no clicked signal, so showInVolumeRow() does not run and the editors are
    // filled here.
    updateEntryRecordEditView(inVolume->id, collected.first());
}

// Finds the record whose archive number equals the folder's name and shows it as the only row. As
// a side effect currentVolumeNo becomes that name, or empty when there is no record, so
// loadFolderEntry() lists nothing of the folder shown before. Returns whether a record was found.
bool MainWindow::showEntryRecordOfFolder(int entryId, int type)
{
    // panelOfType() takes an unknown type for a one-document one, so others are turned away here.
    if (type < 0 || type > 2)
        return false;
    QStandardItemModel *model = archiveCache.models.value(entryId).get();
    if (model)
        model->removeRows(0, model->rowCount());
    const QString folder = folderNameOf(currentFolderPath);
    const EntryPanel panel = panelOfType(ui.get(), type);
    bool found = false;
    const auto record = archiveCache.records.value(entryId).constFind(folder);
    if (!folder.isEmpty() && record != archiveCache.records.value(entryId).constEnd()) {
        archiveCache.currentVolumeNo = folder;
        panel.area->setEnabled(true);
        updateEntryRecordEditView(entryId, record.value());
        if (model)
            model->appendRow(new QStandardItem(record.value().value(archiveCache.fieldNameByProperty(entryId, 2)).toString()));
        found = true;
    } else {
        archiveCache.currentVolumeNo.clear();
        qDebug() << "not found archive entry" << entryId << "folder name length" << folder.size();
        panel.area->setEnabled(false);
        clearEntryRecordEditView(entryId);
    }
    // Save and delete act on the table's current row, so the row is made current without a click.
    if (model && model->rowCount() > 0)
        panel.table->selectRow(0);
    return found;
}

// Goes through the record, not the editors: fields without an editor are skipped, and an editor
// whose field the record lacks keeps its text, so an empty record changes nothing.
void MainWindow::updateEntryRecordEditView(int templateId, QVariantMap record)
{
    const auto editors = archiveCache.editors.value(templateId);
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        QWidget *editor = editors.value(it.key());
        if (!editor)
            continue;
        const QString value = it.value().toString();
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            showStoredValue(combo, value);
        else
            setEditorText(editor, value);
    }
}

void MainWindow::clearEntryRecordEditView(int entryId)
{
    const auto editors = archiveCache.editors.value(entryId);
    for (auto it = editors.cbegin(); it != editors.cend(); ++it) {
        QWidget *editor = it.value();
        if (!editor) {
            qWarning() << "edit is null" << it.key();
            continue;
        }
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            showStoredValue(combo, QString());
        else
            setEditorText(editor, QString());
    }
}

// Collects field name to stored value from the editors of a catalogue, hidden and disabled ones
// included, so the result is a whole record. An id without editors gives an empty map, on which
// the save stops.
QVariantMap MainWindow::getDataMapByEdit(qlonglong archiveId)
{
    QVariantMap values;
    const auto editors = archiveCache.editors.value(static_cast<int>(archiveId));
    for (auto it = editors.cbegin(); it != editors.cend(); ++it) {
        QWidget *editor = it.value();
        if (editor && (qobject_cast<QLineEdit *>(editor) || qobject_cast<QTextEdit *>(editor)
                       || qobject_cast<QComboBox *>(editor)))
            values.insert(it.key(), editorText(editor));
    }
    return values;
}

// Empties a layout and its nested layouts. takeAt() passes the item to the caller, hence the
// delete; that frees a nested layout, which is its own item, but not a widget, which needs a
// deletion of its own.
void MainWindow::clearLayout(QLayout *layout)
{
    if (!layout)
        return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater() waits for the event loop, so without hide() the old widget would stay
            // visible until then.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

void MainWindow::initEntryButtons()
{
    struct Named
    {
        QPushButton *button;
        const char *name;
    };
    const Named named[] = {{ui->btn_entry_add, "新增条目"},
                           {ui->btn_entry_delete, "删除条目"},
                           {ui->btn_entry_save_add, "保存并新增条目"},
                           {ui->btn_entry_save, "保存条目"}};
    // Registered once: the shortcut guide lists each button a single time.
    for (const Named &entry : named) {
        if (!shortcutActions.contains(entry.button))
            registerShortcutAction(entry.button, QString::fromUtf8(entry.name), QStringLiteral("QPushButton"), 0);
    }
    // Outside cataloguing mode the keys are taken away so that they do not trigger the record
    // buttons. In the mode, a button without a recorded key keeps the one it has, and the tooltip
    // names the result. The manage button takes part here although it is not registered above.
    const bool on = ui->btn_mode_recode->isChecked();
    for (QPushButton *button : {ui->btn_entry_add, ui->btn_entry_delete, ui->btn_entry_save, ui->btn_entry_save_add,
                                ui->btn_entry_manage}) {
        if (!on) {
            button->setShortcut(QKeySequence());
            continue;
        }
        const QString name = button->property("actionName").toString();
        const auto recorded = shortcutRecords.constFind(name);
        if (recorded != shortcutRecords.constEnd())
            button->setShortcut(QKeySequence(recorded.value(), QKeySequence::NativeText));
        button->setToolTip(button->shortcut().toString(QKeySequence::PortableText));
    }
}

// Pastes the clipboard on a left double click in a line or text edit made by newEditor().
// Returning true swallows the event, so the usual word selection does not happen; everything else
// goes to QMainWindow.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const QString kind = watched->property("edit_type").toString();
        if (kind == QLatin1String("QLineEdit")) {
            auto *line = qobject_cast<QLineEdit *>(watched);
            // isEnabled() is also false while the surrounding scroll area is disabled, so nothing
            // is pasted into a panel without a record.
            if (line && line->isEnabled()) {
                line->paste();
                return true;
            }
        } else if (kind == QLatin1String("QTextEdit") || kind == QLatin1String("QTextEditV")) {
            QTextEdit *text = qobject_cast<QTextEdit *>(watched);
            if (!text && watched->parent() && watched->parent()->property("edit_type").toString() == QLatin1String("QTextEdit"))
                text = qobject_cast<QTextEdit *>(watched->parent());
            if (text && text->isEnabled()) {
                text->paste();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- Record buttons

MainWindow::EntryTarget MainWindow::entryTarget() const
{
    // The catalogue type, table and scroll area that the add, delete and save buttons act on.
    // Outside a one-document library the open tab decides, with index 0 for the volume.
    if (archiveCache.singleItemMode)
        return {2, ui->tb_entry_ywyj, ui->scrollArea_ywyj};
    if (ui->tabWidget->currentIndex() == 0)
        return {0, ui->tb_entry_aj, ui->scrollArea_aj};
    return {1, ui->tb_entry_jn, ui->scrollArea_jn};
}

// Creates the record of the current folder in the volume or one-document catalogue, one per
// folder, and leaves in-volume records to addInVolumeRecord(). The database is written first; the
// cache and the table follow only on success.
void MainWindow::on_btn_entry_add_clicked()
{
    const EntryTarget target = entryTarget();
    if (target.type == 1) {
        addInVolumeRecord();
        return;
    }
    qDebug() << (target.type == 2 ? "一文一件" : "案卷");
    if (target.table->model() && target.table->model()->rowCount() > 0) {
        redToast(target.type == 2 ? QStringLiteral("一文一件只能有一条件级条目")
                                  : QStringLiteral("每个案卷只能有一条案卷级条目"));
        return;
    }
    const QString folder = folderNameOf(currentFolderPath);
    if (folder.isEmpty())
        return;
    const auto entry = archiveCache.entryOfType(target.type);
    if (!entry)
        return;
    QVariantMap record;
    // Each column gets a key, so the record has the whole set of fields. At first only the archive
    // number is filled, with the folder's name; the pieces of that name and the part fields then
    // go to fillArchiveNoParts().
    for (const stTemplateColumnInfo &column : archiveCache.columns.value(entry->id))
        record.insert(column.fieldName, column.fieldProperty == 2 ? folder : QString());
    fillArchiveNoParts(record, archiveCache.archiveNoFieldNames(entry->id), archiveNoPieces(folder));
    const QString pageField = archiveCache.fieldNameByProperty(entry->id, 3);
    if (!pageField.isEmpty()) {
        const int pages = countImageFiles(currentFolderPath);
        if (pages > 0)
            record.insert(pageField, QString::number(pages));
    }
    // A plain insert: a record made meanwhile elsewhere (条目管理) is never overwritten.
    if (!EntryTableDataMapper::instance(entry->linkTableName)->insertRow(record)) {
        redToast(QStringLiteral("新增条目失败"));
        return;
    }
    archiveCache.records[entry->id].insert(folder, record);
    if (QStandardItemModel *model = archiveCache.models.value(entry->id).get())
        model->appendRow(new QStandardItem(folder));
    loadFolderEntry();
}

// A new in-volume record starts with the volume's number both as its own number and as its volume
// field. In volume A-1 the first add makes a record A-1, and a second is refused until that one
// has been saved under a number of its own, such as A-1-01.
void MainWindow::addInVolumeRecord()
{
    qDebug() << "卷内";
    const QString volumeNo = archiveCache.currentVolumeNo;
    if (volumeNo.isEmpty()) {
        redToast(QStringLiteral("案卷不存在"));
        return;
    }
    const auto entry = archiveCache.entryOfType(1);
    if (!entry)
        return;
    if (archiveCache.records.value(entry->id).contains(volumeNo)) {
        redToast(volumeNo + QStringLiteral("已存在"));
        return;
    }
    QVariantMap record;
    for (const stTemplateColumnInfo &column : archiveCache.columns.value(entry->id))
        record.insert(column.fieldName,
                      column.fieldProperty == 1 || column.fieldProperty == 2 ? volumeNo : QString());
    if (!EntryTableDataMapper::instance(entry->linkTableName)->insertRow(record)) {
        redToast(QStringLiteral("新增条目失败"));
        return;
    }
    archiveCache.records[entry->id].insert(volumeNo, record);
    QStandardItemModel *model = archiveCache.models.value(entry->id).get();
    if (model)
        model->appendRow(new QStandardItem(volumeNo));
    ui->scrollArea_jn->setEnabled(true);
    updateEntryRecordEditView(entry->id, record);
    if (model)
        ui->tb_entry_jn->setCurrentIndex(model->index(model->rowCount() - 1, 0));
}

void MainWindow::on_btn_entry_delete_clicked()
{
    const EntryTarget target = entryTarget();
    const QModelIndex index = target.table->currentIndex();
    if (!index.isValid())
        return;
    qDebug() << (target.type == 2 ? "ywyj" : "aj") << index.row();
    const auto entry = archiveCache.entryOfType(target.type);
    if (!entry)
        return;
    const QString keyField = archiveCache.fieldNameByProperty(entry->id, 2);
    const QString archiveNo = index.data().toString();
    const QString question = QStringLiteral("确定删除条目“%1”吗？\n将从%2删除1行，删除后无法恢复。")
                                 .arg(archiveNo, target.type == 0 ? QStringLiteral("案卷级条目")
                                                 : target.type == 1 ? QStringLiteral("卷内级条目")
                                                                    : QStringLiteral("一文一件条目"));
    if (UiHelper::showQuestionBox(QStringLiteral("删除条目"), question, QMessageBox::Question) != QMessageBox::Ok)
        return;
    // The row is found by its archive number, not its position. Cache and table are changed only
    // after the database delete has succeeded.
    if (!EntryTableDataMapper::instance(entry->linkTableName)->deleteRows({{keyField, archiveNo}})) {
        redToast(QStringLiteral("删除失败"));
        return;
    }
    archiveCache.records[entry->id].remove(archiveNo);
    QStandardItemModel *model = archiveCache.models.value(entry->id).get();
    if (model) {
        model->removeRow(index.row());
        if (model->rowCount() == 0)
            target.area->setEnabled(false);
    }
    clearEntryRecordEditView(entry->id);
}

// Saves the editors over the record of the current row. The number in the row, oldNo, addresses
// the record, since the archive number itself may have been edited: with A-1 changed to A-2, the
// update looks for A-1 and writes A-2, then the cache entry and the row change to A-2.
void MainWindow::on_btn_entry_save_clicked()
{
    const EntryTarget target = entryTarget();
    const QModelIndex index = target.table->currentIndex();
    if (!index.isValid())
        return;
    qDebug() << (target.type == 2 ? "ywyj" : target.type == 0 ? "aj" : "jn") << index.row();
    const auto entry = archiveCache.entryOfType(target.type);
    if (!entry)
        return;
    const QString keyField = archiveCache.fieldNameByProperty(entry->id, 2);
    const QVariantMap values = getDataMapByEdit(entry->id);
    if (values.isEmpty())
        return;
    const QString oldNo = index.data().toString();
    if (target.type == 0)
        qDebug() << "save" << values.size() << "fields";
    // Another workstation on the same database may have saved this record since it was read here.
    const QVariantMap read = archiveCache.records.value(entry->id).value(oldNo);
    EntryTableDataMapper *mapper = EntryTableDataMapper::instance(entry->linkTableName);
    // The cached record is passed along as the state this window last knew. ChangedElsewhere
    // leaves the choice to the operator, and only a yes leads to updateRow(), which is given no
    // earlier state to compare with.
    EntryTableDataMapper::Saved saved = mapper->updateRowAsRead(values, {{keyField, oldNo}}, read);
    if (saved == EntryTableDataMapper::Saved::ChangedElsewhere) {
        if (UiHelper::showQuestionBox(QStringLiteral("提示"),
                                      QStringLiteral("该条目已被其他工作站修改，是否用当前内容覆盖其修改"))
            != QMessageBox::Ok)
            return;
        saved = EntryTableDataMapper::instance(entry->linkTableName)->updateRow(values, {{keyField, oldNo}})
            ? EntryTableDataMapper::Saved::Written
            : EntryTableDataMapper::Saved::Failed;
    }
    if (saved != EntryTableDataMapper::Saved::Written) {
        redToast(QStringLiteral("保存失败"));
        return;
    }
    const QString newNo = values.value(keyField).toString();
    // Remove before insert: with an unchanged number the reverse order would delete the record
    // just cached. The new values are also what the next save passes as the known state.
    archiveCache.records[entry->id].remove(oldNo);
    archiveCache.records[entry->id].insert(newNo, values);
    if (QStandardItemModel *model = archiveCache.models.value(entry->id).get())
        model->setData(index, newNo);
}

void MainWindow::on_btn_entry_save_add_clicked()
{
    // Saving first lets an in-volume record take its own number, which frees the volume's number
    // that the next record starts with.
    on_btn_entry_save_clicked();
    on_btn_entry_add_clicked();
}

void MainWindow::on_btn_entry_manage_clicked()
{
    auto *window = new EntryDataTableWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->loadEntry(archiveCache.entryId);
    window->showMaximized();
}

void MainWindow::slot_fieldOfDhEditFinished()
{
    if (!ui->btn_mode_recode->isChecked())
        return;
    QObject *source = sender();
    if (!source)
        return;
    const int id = source->property("id").toInt();
    // The id was set in buildEntryPanel(); one without editors in the cache is not a catalogue of
    // the open library.
    if (!archiveCache.editors.contains(id)) {
        qWarning() << "MainWindow::slot_fieldOfDhEditFinished" << "not found archive by id" << id;
        return;
    }
    const QStringList parts = archiveCache.archiveNoFieldNames(id);
    auto *line = qobject_cast<QLineEdit *>(source);
    const QStringList pieces = archiveNoPieces(line ? line->text() : QString());
    // All or nothing: with three part fields, a number of three pieces fills them in order, and
    // one of two pieces leaves them as they are.
    if (pieces.isEmpty() || pieces.size() != parts.size())
        return;
    const auto editors = archiveCache.editors.value(id);
    for (int i = 0; i < parts.size(); ++i) {
        if (QWidget *editor = editors.value(parts.at(i)))
            setEditorText(editor, pieces.at(i));
    }
}

// ---------------------------------------------------------------- Folders from archive numbers

void MainWindow::createFoldersByArchiveNo()
{
    qInfo() << "根据档号自动创建文件夹" << archiveCache.rootPath;
    if (!QFileInfo(archiveCache.rootPath).isDir()) {
        qWarning() << "著录目录不存在" << archiveCache.rootPath;
        return;
    }
    // Folders are made for volumes or one-document records, not for in-volume ones. Their names
    // come from the cached archive numbers, by which showEntryRecordOfFolder() later looks up a
    // folder's record.
    const auto entry = archiveCache.entryOfType(archiveCache.singleItemMode ? 2 : 0);
    if (!entry)
        return;
    createArchiveFolders(archiveCache.rootPath, archiveCache.records.value(entry->id).keys());
}
