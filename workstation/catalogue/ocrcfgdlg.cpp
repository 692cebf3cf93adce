/*
 * A settings window for the strings that join recognised text fields and for the date format, kept
 * in a JSON file. The constructor starts from built-in defaults, lays the file's values over them
 * and only then builds the widgets, which are drawn from the in-memory settings. Edits change
 * those settings first and then redraw through rebuildSchemeList() or refreshDateCard(); they
 * reach the disk when saveConfig() runs, from the save button or a confirmed reset. An
 * application-wide event filter handles clicks on scheme rows and shortcut labels, and takes over
 * key presses while a new shortcut is being recorded.
 */
#include "ocrcfgdlg.h"

#include "durablefiles.h"
#include "toggleswitch.h"
#include "uihelper.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kRed = QStringLiteral("#FF0000");
const QString kWhite = QStringLiteral("#FFFFFF");
const QString kRecordingText = QStringLiteral("⏺ 按下组合键...");

// The rules select by object name, so an id here has to match the setObjectName() or namedLabel()
// call that uses it. Pairs such as cardBadge and cardBadgeActive are two states of one label, and
// renameStyled() switches between them.
const char *const styleSheetText = R"(
#central { background: #f1f4f9; }
#card { background: #fafbfc; border: 1px solid #e9edf2; border-radius: 16px; }
#cardTitle { font-size: 15px; font-weight: 600; color: #0f172a; }
#cardDesc { font-size: 13px; color: #64748b; }
#cardBadge { font-size: 13px; color: #475569; background: #e2e8f0; padding: 4px 14px; border-radius: 15px; }
#cardBadgeActive { font-size: 13px; color: #16a34a; background: #dcfce7; padding: 4px 14px; border-radius: 15px; }
#schemeItem { background: white; border: 1.5px solid #e2e8f0; border-radius: 12px; }
#schemeItem:hover { border-color: #cbd5e1; }
#schemeItemActive { background: #eef2ff; border: 1.5px solid #4f46e5; border-radius: 12px; }
#radioOff { font-size: 16px; color: #cbd5e1; }
#radioOn { font-size: 16px; color: #4f46e5; }
#schemeName { font-size: 14px; font-weight: 500; color: #0f172a; min-width: 50px; }
#schemeJoiner { font-family: 'Courier New', monospace; font-size: 14px; color: #4f46e5; background: #f1f5f9;
  padding: 2px 12px; border-radius: 6px; min-width: 30px; }
#schemePreview { font-size: 13px; color: #64748b; }
#schemeShortcut { font-family: monospace; font-size: 12px; color: #94a3b8; background: #f1f5f9;
  border: 1px solid #e2e8f0; padding: 2px 10px; border-radius: 4px; }
#schemeShortcut:hover { border-color: #b9c3d4; background: #e8ecf1; }
#keyComboRecording { font-family: monospace; font-size: 13px; font-weight: 500; color: #4f46e5; background: #eef2ff;
  border: 1.5px solid #4f46e5; padding: 4px 14px; border-radius: 6px; min-width: 140px; }
#schemeAction { background: transparent; border: none; font-size: 15px; padding: 2px 4px; border-radius: 4px; }
#schemeAction:hover { background: #e2e8f0; }
#newSchemeInput { padding: 8px 12px; border: 1.5px solid #d1d9e6; border-radius: 10px; font-size: 14px; background: white; }
#newSchemeInput:focus { border-color: #4f46e5; }
#addHint { font-size: 13px; color: #94a3b8; }
#btnAdd { padding: 7px 18px; border-radius: 8px; font-size: 13px; font-weight: 500; color: white; background: #4f46e5; }
#btnAdd:hover { background: #4338ca; }
#dateLabel { font-size: 14px; font-weight: 500; color: #0f172a; }
#dateStatusOn { font-size: 13px; color: #16a34a; background: #dcfce7; padding: 4px 14px; border-radius: 15px; }
#dateStatusOff { font-size: 13px; color: #dc2626; background: #fee2e2; padding: 4px 14px; border-radius: 15px; }
#datePreview { background: #f8fafc; border-radius: 10px; }
#dateFormatCombo { font-family: monospace; font-size: 14px; color: #4f46e5; background: white; border: 1px solid #e2e8f0;
  border-radius: 6px; padding: 5px 12px; min-width: 150px; }
#dateFormatCombo:hover { border-color: #b9c3d4; }
#dateFormatCombo:focus { border-color: #4f46e5; }
#dateFormatCombo QAbstractItemView { selection-color: #4f46e5; selection-background-color: #eef2ff; }
#btnSecondary { padding: 10px 28px; border-radius: 12px; font-size: 14px; font-weight: 500; color: #1e293b;
  background: #f1f4f9; border: 1px solid #e2e8f0; }
#btnSecondary:hover { background: #e2e8f0; }
#btnPrimary { padding: 10px 28px; border-radius: 12px; font-size: 14px; font-weight: 500; color: white;
  background: #4f46e5; border: none; }
#btnPrimary:hover { background: #4338ca; }
)";

QLabel *namedLabel(const QString &text, const QString &name, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QString joinerShown(const QString &joiner)
{
    if (joiner == QLatin1String("\n"))
        return QStringLiteral("↵");
    if (joiner == QLatin1String("\t"))
        return QStringLiteral("→");
    return joiner;
}

// A label's look follows its object name; a renamed label is styled again.
void renameStyled(QWidget *widget, const QString &name, const QString &text)
{
    // The text is set before the name is compared, so a label that keeps its state still gets new
    // text, for example a changed shortcut under the same schemeShortcut name.
    auto *label = qobject_cast<QLabel *>(widget);
    if (label)
        label->setText(text);
    if (widget->objectName() == name)
        return;
    widget->setObjectName(name);
    // Changing the object name alone does not make Qt match the style sheet again. Unpolishing and
    // polishing drops the old rule's look and applies the one for the new name.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QWidget *card(QWidget *content)
{
    auto *wrapper = new QWidget;
    wrapper->setObjectName(QStringLiteral("card"));
    wrapper->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(wrapper);
    layout->setContentsMargins(20, 20, 20, 24);
    layout->addWidget(content);
    return wrapper;
}

// The content of a card: its title row (title, description, badge on the right), then 16 px.
QVBoxLayout *cardContent(QWidget *box, const QString &title, const QString &description, QLabel *badge)
{
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(namedLabel(title, QStringLiteral("cardTitle")));
    row->addWidget(namedLabel(description, QStringLiteral("cardDesc")));
    row->addStretch();
    row->addWidget(badge);
    // The labels were created without a parent. They become children of the box when this row
    // joins the box's layout, and from then on the box deletes them, including the badge the
    // caller keeps a pointer to.
    layout->addLayout(row);
    layout->addSpacing(16);
    return layout;
}

} // namespace

// Defaults are in place before the file is looked at, so a file that is absent, cannot be opened,
// does not parse or does not hold a JSON object simply leaves them standing. Loading has to come
// before setupUi(), because the card builders read the schemes and date settings while creating
// their widgets.
OcrCfgDlg::OcrCfgDlg(QWidget *parent, const QString &path)
    : QWidget(parent)
    , schemes(OcrSchemeSwitcher::defaultSchemes())
    , m_path(path)
{
    QFile file(m_path);
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error == QJsonParseError::NoError && document.isObject())
            loadFromJson(document.object());
    }
    setupUi();
    setStyleSheet(QString::fromUtf8(styleSheetText));
}

// Undoes the installation made in setupUi(), so that application events are no longer passed to
// this object while its children are being torn down.
OcrCfgDlg::~OcrCfgDlg()
{
    qApp->removeEventFilter(this);
}

// Shows the window modally and blocks in a nested event loop until closeEvent() ends it. The
// result says whether a save succeeded while the window was open, not how it was closed: saving
// and then closing by the title bar still returns true.
bool OcrCfgDlg::exec()
{
    setWindowModality(Qt::ApplicationModal);
    // Both the modality and the flags must be set before show(): modality has no effect on a
    // window already visible, and setWindowFlags() hides the widget.
    setWindowFlags(windowFlags() | Qt::Dialog);
    show();
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    // The loop lives on this stack frame, so the pointer is cleared before returning; a later
    // closeEvent() then finds null and does not touch a dead loop.
    m_loop = nullptr;
    return accepted;
}

void OcrCfgDlg::closeEvent(QCloseEvent *event)
{
    if (m_loop)
        m_loop->quit();
    QWidget::closeEvent(event);
}

// Overlays the values found in the file on the current ones. A key that is absent leaves its
// setting alone, so a file with only some of the keys is accepted.
void OcrCfgDlg::loadFromJson(const QJsonObject &root)
{
    const QJsonValue list = root.value(QStringLiteral("schemes"));
    // A missing or empty list keeps the default schemes; a list with entries replaces them
    // entirely rather than being merged.
    if (list.isArray() && !list.toArray().isEmpty()) {
        schemes.clear();
        for (const QJsonValue &value : list.toArray()) {
            const QJsonObject o = value.toObject();
            const stOcrScheme scheme{o.value(QStringLiteral("id")).toInt(0), o.value(QStringLiteral("name")).toString(),
                                     o.value(QStringLiteral("joiner")).toString(),
                                     o.value(QStringLiteral("shortcut")).toString()};
            // Entries with a negative id or an empty name are dropped. An empty joiner is allowed
            // and makes the fields run together. An entry without a numeric id is read as id 0.
            if (scheme.id >= 0 && !scheme.name.isEmpty())
                schemes.append(scheme);
        }
    }
    // This must follow the reading of the schemes, since an id is accepted only if one of them
    // carries it. An unknown id leaves the previous selection, so the file cannot point at a
    // scheme that is not there.
    if (root.contains(QStringLiteral("activeSchemeId"))) {
        const int id = root.value(QStringLiteral("activeSchemeId")).toInt(activeSchemeId);
        if (std::any_of(schemes.cbegin(), schemes.cend(), [id](const stOcrScheme &s) { return s.id == id; }))
            activeSchemeId = id;
    }
    if (root.contains(QStringLiteral("nextSchemeId")))
        nextSchemeId = root.value(QStringLiteral("nextSchemeId")).toInt(nextSchemeId);
    if (root.contains(QStringLiteral("dateEnabled")))
        dateEnabled = root.value(QStringLiteral("dateEnabled")).toBool(dateEnabled);
    if (root.contains(QStringLiteral("dateFormat")))
        dateFormat = root.value(QStringLiteral("dateFormat")).toString(dateFormat);
    if (root.contains(QStringLiteral("dateShortcut")))
        dateShortcut = root.value(QStringLiteral("dateShortcut")).toString(QStringLiteral("Alt+D"));
}

// Writes the keys that loadFromJson() reads, plus a version number that the loader does not look
// at. A key renamed here has to be renamed there too, or the setting falls back to its default at
// the next start.
QJsonObject OcrCfgDlg::toJson() const
{
    QJsonArray list;
    for (const stOcrScheme &scheme : schemes) {
        list.append(QJsonObject{{QStringLiteral("id"), scheme.id},
                                {QStringLiteral("name"), scheme.name},
                                {QStringLiteral("joiner"), scheme.joiner},
                                {QStringLiteral("shortcut"), scheme.shortcut}});
    }
    return QJsonObject{{QStringLiteral("version"), 1},
                       {QStringLiteral("activeSchemeId"), activeSchemeId},
                       {QStringLiteral("nextSchemeId"), nextSchemeId},
                       {QStringLiteral("dateEnabled"), dateEnabled},
                       {QStringLiteral("dateFormat"), dateFormat},
                       {QStringLiteral("dateShortcut"), dateShortcut},
                       {QStringLiteral("schemes"), list}};
}

// Writes the current settings to m_path and reports failure with a log line and a toast. Success
// is only returned, so each caller decides what to announce and whether to set the accepted flag.
bool OcrCfgDlg::saveConfig()
{
    // Creates the folder with any missing parents, so the first save works before the directory
    // exists.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Written whole or not at all: a failed write keeps the previous file.
    QString error;
    const bool written =
        vorn::writeWholeFile(m_path, QJsonDocument(toJson()).toJson(QJsonDocument::Indented), &error);
    if (!written) {
        qWarning().noquote() << "ocr_cfg.json not written:" << error;
        UiHelper::showToast(QStringLiteral("保存失败"), kRed, kWhite);
    }
    return written;
}

// After confirmation, puts the defaults back in memory and writes them to disk at once, without
// waiting for the save button. If the write fails, the window still shows the defaults but
// accepted is not set by this call.
void OcrCfgDlg::resetDefaults()
{
    if (UiHelper::showQuestionBox(QStringLiteral("提示"), QStringLiteral("确定恢复所有默认设置？当前修改将全部丢失。"), 0)
        != QMessageBox::Ok)
        return;
    dateEnabled = true;
    dateFormat = QStringLiteral("yyyyMMdd");
    schemes = OcrSchemeSwitcher::defaultSchemes();
    nextSchemeId = 6;
    activeSchemeId = 0;
    dateShortcut = QStringLiteral("Alt+D");
    // Recording is ended before the redraw below; otherwise the rebuilt row whose action matches
    // the key would be drawn as still recording.
    recordingKey.clear();
    recordingLabel = nullptr;
    if (saveConfig())
        accepted = true;
    m_switch->setChecked(dateEnabled);
    rebuildSchemeList();
    // Called explicitly because the format and the shortcut may have changed even when the switch
    // was already on.
    refreshDateCard();
}

// Appends a scheme from the two input fields and makes it the current one. The name is trimmed and
// must not be empty; the joiner is taken exactly as typed, because spaces in it are meaningful and
// an empty one is allowed.
void OcrCfgDlg::addScheme()
{
    const QString name = m_nameInput->text().trimmed();
    const QString joiner = m_joinerInput->text();
    if (name.isEmpty()) {
        UiHelper::showToast(QStringLiteral("请输入方案名称"), kRed, kWhite);
        return;
    }
    // The id comes from a running counter, while the shortcut comes from the position in the list.
    // The size is read before the append, so with five schemes present the new one gets Alt+6.
    const stOcrScheme scheme{nextSchemeId++, name, joiner, QStringLiteral("Alt+%1").arg(schemes.size() + 1)};
    schemes.append(scheme);
    activeSchemeId = scheme.id;
    rebuildSchemeList();
    m_nameInput->clear();
    m_joinerInput->clear();
}

// Removes a scheme after confirmation and refuses to remove the last one. The change stays in
// memory until the settings are saved.
void OcrCfgDlg::deleteScheme(int id)
{
    if (schemes.size() <= 1) {
        UiHelper::showToast(QStringLiteral("至少保留一个方案"), kRed, kWhite);
        return;
    }
    if (UiHelper::showQuestionBox(QStringLiteral("提示"), QStringLiteral("确定删除该方案吗？"), 0) != QMessageBox::Ok)
        return;
    schemes.erase(std::remove_if(schemes.begin(), schemes.end(), [id](const stOcrScheme &s) { return s.id == id; }),
                  schemes.end());
    // If the current scheme was the one removed, the first remaining scheme takes over, so the
    // active id keeps naming an existing entry.
    if (id == activeSchemeId && !schemes.isEmpty())
        activeSchemeId = schemes.first().id;
    // Shortcuts are numbered again by position, which also replaces any that were recorded by
    // hand. Deleting the second of Alt+1, Alt+2 and Alt+3 leaves Alt+1 and Alt+2, with no gap. The
    // date shortcut goes back to Alt+D in the same step.
    for (int i = 0; i < schemes.size(); ++i)
        schemes[i].shortcut = QStringLiteral("Alt+%1").arg(i + 1);
    dateShortcut = QStringLiteral("Alt+D");
    rebuildSchemeList();
    refreshDateCard();
}

// Fills a format with the fixed sample date 30 June 2026 by plain text replacement, so yyyy-MM-dd
// gives 2026-06-30. Characters that are not placeholders pass through unchanged.
QString OcrCfgDlg::datePreview(const QString &format)
{
    QString text = format;
    // The four-letter year has to be replaced before the two-letter one; the other way round, yyyy
    // would be read as two yy and become 2626.
    text.replace(QStringLiteral("yyyy"), QStringLiteral("2026"));
    text.replace(QStringLiteral("yy"), QStringLiteral("26"));
    text.replace(QStringLiteral("MM"), QStringLiteral("06"));
    text.replace(QStringLiteral("dd"), QStringLiteral("30"));
    return text;
}

void OcrCfgDlg::setupUi()
{
    setObjectName(QStringLiteral("central"));
    // A QWidget subclass does not paint its style sheet background by itself; this attribute makes
    // Qt draw it.
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(QStringLiteral("OCR设置"));
    setMinimumSize(780, 720);
    resize(860, 880);
    // Installed on the application rather than on single widgets, so rows and labels created later
    // by rebuildSchemeList() are covered without further setup, and a recorded key is seen
    // whichever widget has the focus.
    qApp->installEventFilter(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 28, 32, 32);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("central"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setSpacing(20);
    contentLayout->setContentsMargins(0, 0, 8, 0);
    contentLayout->addWidget(card(buildSchemeCard()));
    contentLayout->addWidget(card(buildDateCard()));
    contentLayout->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll);
    outer->addSpacing(16);
    // The footer sits outside the scroll area, so the reset and save buttons stay in view however
    // long the scheme list grows.
    outer->addWidget(buildFooter());
}

QWidget *OcrCfgDlg::buildSchemeCard()
{
    auto *box = new QWidget;
    m_countBadge = namedLabel(QString(), QStringLiteral("cardBadge"));
    QVBoxLayout *layout = cardContent(box, QStringLiteral("拼接符方案"), QStringLiteral("｜预设多套拼接方案，快捷键快速切换"),
                                      m_countBadge);
    auto *list = new QWidget;
    m_schemeList = new QVBoxLayout(list);
    m_schemeList->setContentsMargins(0, 0, 0, 0);
    m_schemeList->setSpacing(10);
    layout->addWidget(list);
    layout->addSpacing(14);

    auto *add = new QHBoxLayout;
    add->setSpacing(10);
    m_nameInput = new QLineEdit;
    m_nameInput->setObjectName(QStringLiteral("newSchemeInput"));
    m_nameInput->setPlaceholderText(QStringLiteral("方案名称（如：分号）"));
    m_nameInput->setMaximumWidth(150);
    m_joinerInput = new QLineEdit;
    m_joinerInput->setObjectName(QStringLiteral("newSchemeInput"));
    m_joinerInput->setPlaceholderText(QStringLiteral("拼接符（如：; ）"));
    m_joinerInput->setMaximumWidth(150);
    m_addHint = namedLabel(QString(), QStringLiteral("addHint"));
    auto *addButton = new QPushButton(QStringLiteral("＋ 添加方案"));
    addButton->setObjectName(QStringLiteral("btnAdd"));
    connect(addButton, &QPushButton::clicked, this, &OcrCfgDlg::addScheme);
    add->addWidget(m_nameInput);
    add->addWidget(m_joinerInput);
    add->addWidget(m_addHint);
    add->addStretch();
    add->addWidget(addButton);
    layout->addLayout(add);
    // Must come after the badge, the list layout and the hint label have been created, since the
    // rebuild writes to all three.
    rebuildSchemeList();
    return box;
}

// Throws away the rows and creates new ones from the schemes, the active id and the recording key.
// Rows hold no state of their own, so any change to those values is shown by calling this again.
void OcrCfgDlg::rebuildSchemeList()
{
    while (QLayoutItem *item = m_schemeList->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            // The rebuild can run inside a click on the row's own delete button, so the row is not
            // destroyed on the spot. deleteLater() postpones that to the event loop, and hiding it
            // keeps the old row from showing until then.
            row->hide();
            row->deleteLater();
        }
        // takeAt() hands over ownership of the layout item, which is separate from the widget it
        // held.
        delete item;
    }
    for (int i = 0; i < schemes.size(); ++i) {
        const stOcrScheme &scheme = schemes.at(i);
        const bool active = scheme.id == activeSchemeId;
        auto *row = new QWidget;
        row->setObjectName(active ? QStringLiteral("schemeItemActive") : QStringLiteral("schemeItem"));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setCursor(Qt::PointingHandCursor);
        // eventFilter() looks for this property when the mouse is released, to learn which scheme
        // was clicked.
        row->setProperty("schemeId", scheme.id);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 10, 12, 10);
        layout->setSpacing(14);
        QLabel *radio = namedLabel(active ? QStringLiteral("◉") : QStringLiteral("○"),
                                   active ? QStringLiteral("radioOn") : QStringLiteral("radioOff"));
        radio->setFixedWidth(18);
        layout->addWidget(radio);
        layout->addWidget(namedLabel(scheme.name, QStringLiteral("schemeName")));
        layout->addWidget(namedLabel(joinerShown(scheme.joiner), QStringLiteral("schemeJoiner")));
        QLabel *preview = namedLabel(QStringLiteral("例：%1").arg(QStringList{QStringLiteral("张三"), QStringLiteral("2024"),
                                                                             QStringLiteral("文书")}
                                                                     .join(scheme.joiner)),
                                     QStringLiteral("schemePreview"));
        layout->addWidget(preview, 1);
        // The action carries the position counted from 1, not the scheme id: the first row is
        // scheme1. recordKey() turns the number back into an index.
        const QString action = QStringLiteral("scheme%1").arg(i + 1);
        const bool recording = recordingKey == action;
        QLabel *shortcut = namedLabel(recording ? kRecordingText : scheme.shortcut,
                                      recording ? QStringLiteral("keyComboRecording") : QStringLiteral("schemeShortcut"));
        shortcut->setProperty("action", action);
        shortcut->setCursor(Qt::PointingHandCursor);
        if (recording)
            recordingLabel = shortcut;
        layout->addWidget(shortcut);
        auto *remove = new QPushButton(QStringLiteral("×"));
        remove->setObjectName(QStringLiteral("schemeAction"));
        remove->setToolTip(QStringLiteral("删除"));
        remove->setProperty("schemeId", scheme.id);
        // Copied because scheme is a reference into the list, and the click arrives long after
        // this loop, when the list may have changed.
        const int id = scheme.id;
        connect(remove, &QPushButton::clicked, this, [this, id] { deleteScheme(id); });
        layout->addWidget(remove);
        m_schemeList->addWidget(row);
    }
    m_countBadge->setText(QStringLiteral("%1 个方案").arg(schemes.size()));
    // Uses the same count as addScheme(), so the hint names the shortcut that the next added
    // scheme will receive.
    m_addHint->setText(QStringLiteral("快捷键自动分配 Alt+%1").arg(schemes.size() + 1));
}

// Builds the switch row and the format row, then lets refreshDateCard() fill in the texts and
// states. The widgets which that method touches must all exist before it is called.
QWidget *OcrCfgDlg::buildDateCard()
{
    auto *box = new QWidget;
    m_dateBadge = namedLabel(QString(), QStringLiteral("cardBadge"));
    QVBoxLayout *layout = cardContent(box, QStringLiteral("日期格式化"), QStringLiteral("｜自动识别并转换日期字段"), m_dateBadge);

    auto *switchRow = new QHBoxLayout;
    switchRow->setSpacing(20);
    m_switch = new ToggleSwitch;
    // Set before the signal is connected: the handler calls refreshDateCard(), which uses the
    // status label, combo box and preview label that are created further down.
    m_switch->setChecked(dateEnabled);
    connect(m_switch, &ToggleSwitch::toggled, this, [this](bool on) {
        dateEnabled = on;
        refreshDateCard();
    });
    m_dateStatus = namedLabel(QString(), QStringLiteral("dateStatusOff"));
    m_dateShortcutLabel = namedLabel(dateShortcut, QStringLiteral("schemeShortcut"));
    m_dateShortcutLabel->setProperty("action", QStringLiteral("toggleDate"));
    m_dateShortcutLabel->setCursor(Qt::PointingHandCursor);
    switchRow->addWidget(m_switch);
    switchRow->addWidget(namedLabel(QStringLiteral("启用日期格式化"), QStringLiteral("dateLabel")));
    switchRow->addWidget(m_dateStatus);
    switchRow->addWidget(m_dateShortcutLabel);
    switchRow->addStretch();
    layout->addLayout(switchRow);
    layout->addSpacing(14);

    auto *format = new QWidget;
    format->setObjectName(QStringLiteral("datePreview"));
    format->setAttribute(Qt::WA_StyledBackground);
    auto *formatRow = new QHBoxLayout(format);
    formatRow->setContentsMargins(14, 12, 14, 12);
    formatRow->setSpacing(16);
    auto *caption = new QLabel(QStringLiteral(" 当前格式："));
    caption->setStyleSheet(QStringLiteral("font-size:14px; color:#475569;"));
    m_formatCombo = new QComboBox;
    m_formatCombo->setObjectName(QStringLiteral("dateFormatCombo"));
    m_formatCombo->addItems({QStringLiteral("yyyyMMdd"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy/MM/dd"),
                             QStringLiteral("yyyy年MM月dd日")});
    // The connection below comes after the items are added and the stored format is selected.
    // Adding items to an empty combo box selects the first one, and a handler already connected
    // would overwrite a loaded yyyy-MM-dd with yyyyMMdd.
    m_formatCombo->setCurrentText(dateFormat);
    auto *arrow = new QLabel(QStringLiteral("→"));
    arrow->setStyleSheet(QStringLiteral("font-size:14px; color:#94a3b8;"));
    m_previewLabel = new QLabel;
    m_previewLabel->setObjectName(QStringLiteral("dateFormatPreview"));
    m_previewLabel->setStyleSheet(QStringLiteral("font-family:'Courier New',monospace; font-size:14px; color:#4f46e5;"));
    connect(m_formatCombo, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            return;
        dateFormat = text;
        m_previewLabel->setText(datePreview(text));
    });
    formatRow->addWidget(caption);
    formatRow->addWidget(m_formatCombo);
    formatRow->addWidget(arrow);
    formatRow->addWidget(m_previewLabel);
    formatRow->addStretch();
    layout->addWidget(format);
    refreshDateCard();
    return box;
}

// Brings the date card in line with the settings: both status labels, the preview, the combo box
// and the shortcut label. It updates existing widgets instead of recreating them, unlike the
// scheme list.
void OcrCfgDlg::refreshDateCard()
{
    if (dateEnabled)
        renameStyled(m_dateBadge, QStringLiteral("cardBadgeActive"), QStringLiteral("已启用"));
    else
        renameStyled(m_dateBadge, QStringLiteral("cardBadge"), QStringLiteral("已禁用"));
    if (dateEnabled)
        renameStyled(m_dateStatus, QStringLiteral("dateStatusOn"), QStringLiteral("● 已启用"));
    else
        renameStyled(m_dateStatus, QStringLiteral("dateStatusOff"), QStringLiteral("○ 已禁用"));
    m_previewLabel->setText(datePreview(dateFormat));
    const int index = m_formatCombo->findText(dateFormat, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A format loaded from the file need not be among the listed ones. In that case the combo box
    // keeps its selection, while the preview still follows the stored format.
    if (index >= 0) {
        // Keeps the programmatic selection from running the currentTextChanged handler, which is
        // meant for choices made by the user.
        const QSignalBlocker blocker(m_formatCombo);
        m_formatCombo->setCurrentIndex(index);
    }
    if (recordingKey == QLatin1String("toggleDate")) {
        renameStyled(m_dateShortcutLabel, QStringLiteral("keyComboRecording"), kRecordingText);
        recordingLabel = m_dateShortcutLabel;
    } else {
        renameStyled(m_dateShortcutLabel, QStringLiteral("schemeShortcut"), dateShortcut);
    }
}

QWidget *OcrCfgDlg::buildFooter()
{
    auto *footer = new QWidget;
    auto *layout = new QVBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background:#eef2f6;"));
    layout->addWidget(line);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 16, 0, 0);
    row->addStretch();
    auto *reset = new QPushButton(QStringLiteral(" 重置 "));
    reset->setObjectName(QStringLiteral("btnSecondary"));
    connect(reset, &QPushButton::clicked, this, &OcrCfgDlg::resetDefaults);
    auto *save = new QPushButton(QStringLiteral(" 保存 "));
    save->setObjectName(QStringLiteral("btnPrimary"));
    // A failed write returns early, so accepted is set and configSaved is emitted only once the
    // file is on disk. The handler does not close the window itself, so editing can go on after a
    // save.
    connect(save, &QPushButton::clicked, this, [this] {
        if (!saveConfig())
            return;
        accepted = true;
        UiHelper::showToast(QStringLiteral("保存成功"), QStringLiteral("#0000FF"), kWhite);
        emit configSaved();
    });
    row->addWidget(reset);
    row->addWidget(save);
    layout->addLayout(row);
    return footer;
}

// Ends recording and redraws both cards. It is also the normal way out after a successful
// recording: recordKey() stores the new shortcut first, and the redraw then shows it.
void OcrCfgDlg::cancelRecording()
{
    recordingKey.clear();
    recordingLabel = nullptr;
    rebuildSchemeList();
    refreshDateCard();
}

// Puts the clicked label into recording mode by remembering its action and redrawing the card it
// belongs to. From then on a non-empty recordingKey sends key presses to recordKey().
void OcrCfgDlg::startRecording(QLabel *label)
{
    recordingKey = label->property("action").toString();
    recordingLabel = label;
    // The whole list is rebuilt, so another scheme row that was recording before goes back to
    // showing its shortcut.
    if (recordingKey.startsWith(QLatin1String("scheme")))
        rebuildSchemeList();
    if (recordingKey == QLatin1String("toggleDate"))
        refreshDateCard();
}

// Turns a key press into text such as Ctrl+Shift+K, with the modifiers in a fixed order whatever
// order they were pressed in. The result is empty for a modifier pressed alone and for a key
// without any modifier.
QString OcrCfgDlg::recordedKeyText(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt)
        return QString();
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("Ctrl");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("Shift");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("Alt");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("Cmd");
    if (parts.isEmpty())
        return QString();
    switch (key) {
    case Qt::Key_Space: parts << QStringLiteral("Space"); break;
    case Qt::Key_BracketLeft: parts << QStringLiteral("["); break;
    case Qt::Key_BracketRight: parts << QStringLiteral("]"); break;
    case Qt::Key_Tab: parts << QStringLiteral("Tab"); break;
    case Qt::Key_Backspace: parts << QStringLiteral("Backspace"); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: parts << QStringLiteral("Enter"); break;
    case Qt::Key_Delete: parts << QStringLiteral("Delete"); break;
    case Qt::Key_Left: parts << QStringLiteral("←"); break;
    case Qt::Key_Up: parts << QStringLiteral("↑"); break;
    case Qt::Key_Right: parts << QStringLiteral("→"); break;
    case Qt::Key_Down: parts << QStringLiteral("↓"); break;
    default:
        // Qt's codes for these digits and letters equal their character codes, so the key converts
        // directly to its character. Other keys get the name QKeySequence uses, for example F5.
        if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
            parts << QString(QChar(key));
        else
            parts << QKeySequence(key).toString(QKeySequence::PortableText);
    }
    return parts.join(QLatin1Char('+'));
}

// Handles one key press during recording and always returns true, so the key does not also type
// into a field or trigger a button. Escape, or a key without a modifier, ends recording with the
// old shortcut kept.
bool OcrCfgDlg::recordKey(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancelRecording();
        return true;
    }
    const int key = event->key();
    // Pressing Ctrl on the way to Ctrl+K arrives as its own event. Recording has to go on here,
    // because recordedKeyText() would return an empty text and the check below would cancel it.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt)
        return true;
    const QString text = recordedKeyText(key, event->modifiers());
    if (text.isEmpty()) {
        cancelRecording();
        return true;
    }
    if (recordingKey == QLatin1String("toggleDate")) {
        dateShortcut = text;
    } else {
        // Skips the six letters of scheme, so scheme3 gives 3 and changes the entry at index 2.
        // Text that is not a number converts to 0, which the range check rejects.
        const int position = recordingKey.mid(6).toInt();
        if (position >= 1 && position <= schemes.size())
            schemes[position - 1].shortcut = text;
    }
    cancelRecording();
    return true;
}

// Sees the events of the whole application. While recording, key presses go to recordKey();
// otherwise only mouse releases matter, first on shortcut labels and then on scheme rows.
// Everything else is passed on.
bool OcrCfgDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && !recordingKey.isEmpty())
        return recordKey(static_cast<QKeyEvent *>(event));
    if (event->type() != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto *label = qobject_cast<QLabel *>(watched);
    const QString name = watched->objectName();
    if (label && !label->property("action").toString().isEmpty()
        && (name == QLatin1String("schemeShortcut") || name == QLatin1String("keyComboRecording")
            || name == QLatin1String("keyCombo"))) {
        // A click on the label that is recording cancels it; a click on another shortcut label
        // moves the recording there.
        if (name == QLatin1String("keyComboRecording")) {
            cancelRecording();
        } else {
            recordingKey.clear();
            recordingLabel = nullptr;
            startRecording(label);
        }
        // Consumes the release so it does not travel up to the row, where it would also change the
        // current scheme.
        return true;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    // Push buttons are left out because the delete button sits inside a row; without this,
    // clicking it would also select the scheme about to be deleted.
    if (widget && !qobject_cast<QPushButton *>(watched) && !(label && !label->property("action").toString().isEmpty())) {
        // A release on a scheme row (or on a label inside it) makes that row's scheme current.
        for (QWidget *w = widget; w && w != this; w = w->parentWidget()) {
            const QVariant id = w->property("schemeId");
            // Tests whether the property exists rather than its value, since 0 is a valid scheme
            // id.
            if (id.isValid()) {
                activeSchemeId = id.toInt();
                // Rebuilt after the release is delivered: the row under the mouse must outlive it.
                QMetaObject::invokeMethod(this, [this] { rebuildSchemeList(); }, Qt::QueuedConnection);
                return false;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
