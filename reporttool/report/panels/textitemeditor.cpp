/*
 * Edits the content of one text item in a script editor and writes it back only on Ok. The
 * constructor builds the widgets, hands the script editor the page and the item's band, loads the
 * text and then restores geometry, splitter, font and tab width from the settings. Ok stores the
 * text if it differs and closes; Cancel just closes. Geometry and splitter state are saved when
 * the splitter moves and on destruction, the splitter state also on closing.
 */
#include "textitemeditor.h"

#include "banddesignintf.h"
#include "pagedesignintf.h"
#include "scripteditor.h"
#include "scriptenginemanager.h"
#include "textitem.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tabulon {

namespace {

const QString editorGroup = QStringLiteral("TextItemEditor");

// Climbs the parent chain to the nearest band and gives null when there is none. The search starts
// at the item's parent, so the item itself is not considered.
BandDesignIntf *bandHolding(const QGraphicsItem *item)
{
    for (QGraphicsItem *parent = item->parentItem(); parent; parent = parent->parentItem())
        if (auto *band = dynamic_cast<BandDesignIntf *>(parent))
            return band;
    return nullptr;
}

} // namespace

struct TextItemEditor::Ui
{
    ScriptEditor *codeEditor;
    QPushButton *pbOk;
    QPushButton *pbCancel;

    explicit Ui(TextItemEditor *form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("Tabulon__TextItemEditor"));
        form->setWindowModality(Qt::ApplicationModal);
        form->resize(457, 366);
        form->setWindowTitle(TextItemEditor::tr("Text Item Editor"));
        form->setWindowIcon(QIcon(QStringLiteral(":/items/images/insert-text_3.png")));
        auto *outer = new QVBoxLayout(form);
        outer->setObjectName(QStringLiteral("verticalLayout_2"));
        auto *group = new QGroupBox(TextItemEditor::tr("Content"), form);
        group->setObjectName(QStringLiteral("groupBox"));
        group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto *groupLayout = new QVBoxLayout(group);
        groupLayout->setObjectName(QStringLiteral("verticalLayout"));
        groupLayout->setContentsMargins(2, 2, 2, 2);
        codeEditor = new ScriptEditor(group);
        codeEditor->setObjectName(QStringLiteral("codeEditor"));
        codeEditor->setMinimumSize(0, 0);
        groupLayout->addWidget(codeEditor);
        outer->addWidget(group);
        auto *buttons = new QHBoxLayout;
        buttons->setObjectName(QStringLiteral("horizontalLayout"));
        buttons->addStretch();
        pbOk = new QPushButton(TextItemEditor::tr("Ok"), form);
        pbOk->setObjectName(QStringLiteral("pbOk"));
        pbOk->setShortcut(QKeySequence(TextItemEditor::tr("Ctrl+Return")));
        buttons->addWidget(pbOk);
        pbCancel = new QPushButton(TextItemEditor::tr("Cancel"), form);
        pbCancel->setObjectName(QStringLiteral("pbCancel"));
        buttons->addWidget(pbCancel);
        outer->addLayout(buttons);
        QWidget::setTabOrder(pbOk, pbCancel);
    }
};

TextItemEditor::TextItemEditor(TextItem *item, PageDesignIntf *page, QSettings *settings, QWidget *parent)
    : QWidget(parent), m_textItem(item), m_page(page), m_settings(settings), ui(std::make_unique<Ui>(this))
{
    // Relies on the object names Ui has just set: on_pbOk_clicked() is bound to the child named
    // pbOk. Renaming only one side still compiles but disconnects the button.
    QMetaObject::connectSlotsByName(this);
    ScriptEngineManager::instance().setDataManager(page ? page->datasourceManager() : nullptr);
    ui->codeEditor->setPage(page);
    ui->codeEditor->setPageBand(bandHolding(item));
    ui->codeEditor->setPlainText(item->content());
    setWindowIcon(QIcon());
    readSettings();
    // Connected after readSettings(), so restoring the splitter cannot write settings back while
    // they are being read.
    connect(ui->codeEditor, &ScriptEditor::splitterMoved, this, &TextItemEditor::slotSplitterMoved);
}

// The script editor can still be asked for its state here: ui holds plain pointers, and the child
// widgets go later, in QWidget's destructor.
TextItemEditor::~TextItemEditor()
{
    writeGeometry();
    writeState();
}

ScriptEditor *TextItemEditor::codeEditor() const { return ui->codeEditor; }

void TextItemEditor::readSettings()
{
    m_settings.restoreGeometry(editorGroup, this);
    const QByteArray state = m_settings.bytes(editorGroup, QStringLiteral("CodeEditorState"));
    if (!state.isEmpty())
        ui->codeEditor->restoreState(state);
    QSettings *store = m_settings.get();
    store->beginGroup(QStringLiteral("ScriptEditor"));
    // Without a stored font name the editor keeps its own font. A name without a size gives 0, for
    // which QFont picks its default size.
    const QVariant fontName = store->value(QStringLiteral("DefaultFontName"));
    if (fontName.isValid())
        ui->codeEditor->setCodeFont(
            QFont(fontName.toString(), store->value(QStringLiteral("DefaultFontSize"), 0).toInt()));
    ui->codeEditor->setTabIndention(store->value(QStringLiteral("TabIndention"), 4).toInt());
    // Closes the group opened above; left open, later keys used through this store would land
    // under "ScriptEditor".
    store->endGroup();
}

void TextItemEditor::writeState()
{
    m_settings.setBytes(editorGroup, QStringLiteral("CodeEditorState"), ui->codeEditor->saveState());
}

void TextItemEditor::writeGeometry()
{
    m_settings.saveGeometry(editorGroup, this);
}

void TextItemEditor::on_pbOk_clicked()
{
    const QString text = ui->codeEditor->toPlainText();
    // Unchanged text is not set again, so Ok without an edit leaves the item untouched.
    if (text != m_textItem->content())
        m_textItem->setContent(text);
    close();
}

void TextItemEditor::on_pbCancel_clicked() { close(); }

void TextItemEditor::slotSplitterMoved(int, int)
{
    writeGeometry();
    writeState();
}

void TextItemEditor::closeEvent(QCloseEvent *event)
{
    writeState();
    QWidget::closeEvent(event);
}

} // namespace Tabulon
