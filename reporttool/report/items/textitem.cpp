#include "textitem.h"

#include "datasourcemanager.h"
#include "designelementsfactory.h"
#include "pagedesignintf.h"
#include "pageitemdesignintf.h"
#include "plaintextlayout.h"
#include "reporthelpers.h"
#include "reportengineprivate.h"
#include "scriptenginemanager.h"
#include "tabulonconstants.h"
#include "tabulondialogs.h"
#include "textitemeditor.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDateTime>
#include <QGraphicsScene>
#include <QHash>
#include <QLocale>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QPair>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Tabulon {

namespace {

const bool textItemRegistered = DesignElementsFactory::instance().registerCreator(
    QString::fromLatin1(TypeKey::TextItem), {QObject::tr("Text Item"), QStringLiteral("TextItem")},
    [](QObject *owner, BaseDesignIntf *parent) -> BaseDesignIntf * {
        return new TextItem(owner, parent);
    });

// A number format is safe for asprintf only when it holds exactly one floating conversion and
// every other percent sign is written as "%%": anything else would read arguments that are not
// there.
bool findsSingleFloatingConversion(const QString &format)
{
    static const QRegularExpression conversion(
        QStringLiteral(R"(%[-+ #0]*\d*(\.\d+)?[eEfFgGaA])"));
    QString rest = format;
    rest.replace(QLatin1String("%%"), QString());
    const QRegularExpressionMatch match = conversion.match(rest);
    if (!match.hasMatch())
        return false;
    rest.remove(match.capturedStart(), match.capturedLength());
    return !rest.contains(QLatin1Char('%'));
}

// Every value of a column is formatted with the column's format: each format is looked at once.
bool isSingleFloatingFormat(const QString &format)
{
    thread_local QHash<QString, bool> known;
    return keptValue(known, 256, format, [&format] { return findsSingleFloatingConversion(format); });
}

// A date and time written as text (ISO 8601, read as local time) in a format, or nothing when the
// text is no date. Both conversions look the time zone up, and a list prints the same dates on
// many rows: each text and format is converted once.
std::optional<QString> formattedDateTimeText(const QString &written, const QString &format)
{
    thread_local QHash<QPair<QString, QString>, std::optional<QString>> known;
    return keptValue(known, 16384, qMakePair(written, format), [&]() -> std::optional<QString> {
        const QDateTime dateTime = QDateTime::fromString(written, Qt::ISODate);
        if (!dateTime.isValid())
            return std::nullopt;
        return dateTime.toString(format);
    });
}

// A pattern of digit places as report writers type it ("0", "0.00", "#,##0.00", "0.0%"), with
// literal text before and after: "0" places are always written, "#" places only when needed, a
// "," among the integer places groups the digits by thousands, a "%" in the text multiplies by a
// hundred.
struct DigitPattern
{
    bool valid = false;
    QString prefix;
    QString integerPlaces;
    int minFraction = 0;
    int maxFraction = 0;
    QString suffix;
};

DigitPattern readDigitPattern(const QString &pattern)
{
    static const QRegularExpression places(
        QStringLiteral(R"(^([^#0]*?)([#0,]*[#0])(?:\.(0*)(#*))?([^#0]*)$)"));
    const QRegularExpressionMatch match = places.match(pattern);
    DigitPattern read;
    if (!match.hasMatch())
        return read;
    read.valid = true;
    read.prefix = match.captured(1);
    read.integerPlaces = match.captured(2);
    read.minFraction = match.captured(3).size();
    read.maxFraction = read.minFraction + match.captured(4).size();
    read.suffix = match.captured(5);
    return read;
}

// Every value of a column is formatted with the column's pattern: each pattern is read once.
DigitPattern digitPattern(const QString &pattern)
{
    thread_local QHash<QString, DigitPattern> known;
    return keptValue(known, 256, pattern, [&pattern] { return readDigitPattern(pattern); });
}

bool holdsNonZeroDigit(const QString &digits)
{
    return std::any_of(digits.cbegin(), digits.cend(),
                       [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
}

// The value in a digit pattern; false when the format is no such pattern.
bool formatByPattern(const QString &format, double value, const QLocale &locale, QString &text)
{
    const DigitPattern pattern = digitPattern(format);
    if (!pattern.valid || !std::isfinite(value))
        return false;
    if (pattern.prefix.contains(QLatin1Char('%')) || pattern.suffix.contains(QLatin1Char('%')))
        value *= 100;
    const int minInteger = pattern.integerPlaces.count(QLatin1Char('0'));

    const QString digits = QString::number(std::fabs(value), 'f', pattern.maxFraction);
    const int point = digits.indexOf(QLatin1Char('.'));
    QString integer = point < 0 ? digits : digits.left(point);
    QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    while (fraction.size() > pattern.minFraction && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (minInteger == 0 && integer == QLatin1String("0"))
        integer.clear();
    while (integer.size() < minInteger)
        integer.prepend(QLatin1Char('0'));
    const bool zero = !holdsNonZeroDigit(integer) && !holdsNonZeroDigit(fraction);
    if (pattern.integerPlaces.contains(QLatin1Char(','))) {
        for (int at = integer.size() - 3; at > 0; at -= 3)
            integer.insert(at, locale.groupSeparator());
    }
    text = pattern.prefix + (value < 0 && !zero ? locale.negativeSign() : QString()) + integer
           + (fraction.isEmpty() ? QString() : locale.decimalPoint() + fraction) + pattern.suffix;
    return true;
}

PageItemDesignIntf *enclosingPageItem(QGraphicsItem *item)
{
    for (; item; item = item->parentItem()) {
        if (auto *page = qobject_cast<PageItemDesignIntf *>(designObjectOf(item)))
            return page;
    }
    return nullptr;
}

const char *const menuContext = "Tabulon::TextItem";

struct MenuRule
{
    const char *text;
    const char *property;
};

// The check entries of the context menu that set one bool property on the whole selection.
const MenuRule selectionRules[] = {
    {QT_TRANSLATE_NOOP("Tabulon::TextItem", "Auto height"), "autoHeight"},
    {QT_TRANSLATE_NOOP("Tabulon::TextItem", "Allow HTML"), "allowHTML"},
    {QT_TRANSLATE_NOOP("Tabulon::TextItem", "Allow HTML in fields"), "allowHTMLInFields"},
    {QT_TRANSLATE_NOOP("Tabulon::TextItem", "Stretch to max height"), "stretchToMaxHeight"},
    {QT_TRANSLATE_NOOP("Tabulon::TextItem", "Watermark"), "watermark"},
    {QT_TRANSLATE_NOOP("Tabulon::TextItem", "Hide if empty"), "hideIfEmpty"},
};

} // namespace

TextItem::TextItem(QObject *owner, QGraphicsItem *parent)
    : ContentItemDesignIntf(QString::fromLatin1(TypeKey::TextItem), owner, parent)
{
    if (PageItemDesignIntf *page = enclosingPageItem(parent))
        BaseDesignIntf::setFont(page->font());
}

BaseDesignIntf *TextItem::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new TextItem(owner, parent);
}

QString TextItem::content() const
{
    return m_content;
}

bool TextItem::measuresItself() const
{
    return m_autoHeight || m_autoWidth != NoneAutoWidth || m_follower;
}

void TextItem::setContent(const QString &content)
{
    if (content == m_content)
        return;
    const QString old = m_content;
    m_content = content;
    if (isLoading())
        return;
    if (measuresItself())
        initTextSizes();
    invalidateRect(rect());
    notifyPropertyChanged(QStringLiteral("content"), old, content);
}

bool TextItem::isEmpty() const
{
    return m_content.trimmed().isEmpty();
}

// ---- properties ----

void TextItem::setAlignment(Qt::Alignment alignment)
{
    if (isLoading())
        m_alignment = alignment;
    else
        assign(m_alignment, alignment, "alignment", Repaint::Yes);
}

template <class T>
void TextItem::assign(T &field, T value, const char *name, Repaint repaint, Notify notify)
{
    if (field == value && notify == OnChange)
        return;
    const T old = field;
    field = value;
    if (repaint == Repaint::Yes)
        update();
    // Nothing is told while loading: a clone copies every property.
    if (!isLoading())
        notifyPropertyChanged(QLatin1String(name), QVariant::fromValue(old), QVariant::fromValue(value));
}

void TextItem::setAutoWidth(AutoWidth value)
{
    assign(m_autoWidth, value, "autoWidth", Repaint::No);
}

void TextItem::setAutoHeight(bool value)
{
    assign(m_autoHeight, value, "autoHeight", Repaint::No);
}

void TextItem::setTextItemFont(const QFont &font)
{
    if (font == this->font())
        return;
    const QFont old = this->font();
    QFont spaced = font;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, m_fontLetterSpacing);
    BaseDesignIntf::setFont(spaced);
    if (!isLoading()) {
        update();
        notifyPropertyChanged(QStringLiteral("font"), old, spaced);
    }
}

void TextItem::setBackgroundOpacity(int value)
{
    if (value == opacity())
        return;
    const int old = opacity();
    setOpacity(value);
    notifyPropertyChanged(QStringLiteral("backgroundOpacity"), old, opacity());
}

void TextItem::setBackgroundModeProperty(BGMode mode)
{
    if (mode == backgroundMode())
        return;
    const BGMode old = backgroundMode();
    setBackgroundMode(mode);
    notifyPropertyChanged(QStringLiteral("backgroundMode"), old, mode);
}

void TextItem::setFontColorProperty(const QColor &color)
{
    if (color == fontColor())
        return;
    const QColor old = fontColor();
    setFontColor(color);
    notifyPropertyChanged(QStringLiteral("fontColor"), old, color);
}

void TextItem::setAngle(AngleType value)
{
    if (isLoading())
        m_angle = value;
    else
        assign(m_angle, value, "angle", Repaint::Yes);
}

void TextItem::setForegroundOpacity(int value)
{
    assign(m_foregroundOpacity, qBound(0, value, 100), "foregroundOpacity", Repaint::Yes);
}

void TextItem::setUnderlines(bool value)
{
    assign(m_underlines, value, "underlines", Repaint::Yes);
}

void TextItem::setAdaptFontToSize(bool value)
{
    if (value == m_adaptFontToSize)
        return;
    m_adaptFontToSize = value;
    invalidateRect(rect());
    notifyPropertyChanged(QStringLiteral("adaptFontToSize"), !value, value);
}

// These three notify on every write: the property panel relies on hearing back.
void TextItem::setTrimValue(bool value)
{
    assign(m_trimValue, value, "trimValue", Repaint::Yes, Always);
}

void TextItem::setLineSpacing(int value)
{
    assign(m_lineSpacing, value, "lineSpacing", Repaint::Yes, Always);
}

void TextItem::setUnderlineLineSize(int value)
{
    assign(m_underlineLineSize, value, "underlineLineSize", Repaint::Yes, Always);
}

void TextItem::setAllowHTML(bool value)
{
    assign(m_allowHTML, value, "allowHTML", Repaint::Yes);
}

void TextItem::setAllowHTMLInFields(bool value)
{
    assign(m_allowHTMLInFields, value, "allowHTMLInFields", Repaint::Yes);
}

void TextItem::setTextIndent(qreal value)
{
    assign(m_textIndent, value, "textIndent", Repaint::Yes);
}

void TextItem::setTextLayoutDirection(Qt::LayoutDirection value)
{
    assign(m_textLayoutDirection, value, "textLayoutDirection", Repaint::Yes);
}

void TextItem::setReplaceCRwithBR(bool value)
{
    assign(m_replaceCRwithBR, value, "replaceCRwithBR", Repaint::Yes);
}

void TextItem::setHideIfEmpty(bool value)
{
    assign(m_hideIfEmpty, value, "hideIfEmpty", Repaint::No);
}

void TextItem::setFontLetterSpacing(int value)
{
    if (value == m_fontLetterSpacing)
        return;
    const int old = m_fontLetterSpacing;
    m_fontLetterSpacing = value;
    QFont spaced = font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, value);
    BaseDesignIntf::setFont(spaced);
    notifyPropertyChanged(QStringLiteral("fontLetterSpacing"), old, value);
}

void TextItem::setWatermark(bool watermark)
{
    if (watermark)
        setBackgroundModeProperty(TransparentMode);
    ContentItemDesignIntf::setWatermark(watermark);
}

// ---- expansion and formatting ----

// A "{" before a "}" is exactly what a braced part "{…}" (with any "$" before it) takes.
bool TextItem::isNeedExpandContent() const
{
    if (expandInSecondPass)
        return !m_secondPassDone;
    return !holdsExpandedContent() && holdsBracedText(m_content);
}

void TextItem::expandContent(DataSourceManager *dataManager, RenderPass pass)
{
    const int escape = (!m_allowHTML || m_allowHTMLInFields) ? NoEscape : HtmlEscape;
    // The content is expanded in one walk, and when it needs a value only the second pass has, once
    // more in the second pass from the content as written, with the fields this row had: no value
    // put in (a field's, a variable's, a script's result) is ever read for references again or run
    // as a script.
    QString text;
    if (pass == SecondPass) {
        if (!expandInSecondPass || m_secondPassDone)
            return;
        m_secondPassDone = true;
        const auto readField = [this](const QString &name, QVariant &value) {
            const auto found = firstPassFields.constFind(name);
            if (found == firstPassFields.constEnd())
                return false;
            value = *found;
            return true;
        };
        text = expandReferences(secondPassContent, AllReferences, escape, dataManager, readField);
    } else {
        if (holdsExpandedContent())
            return;
        text = content();
        bool later = fillInSecondPass();
        if (dataManager && !later && mayHoldReference(text, 'V')) {
            for (const QString &name : dataManager->variableNamesByRenderPass(SecondPass)) {
                if (text.contains(namedVariableRegex(name))) {
                    later = true;
                    break;
                }
            }
        }
        if (later) {
            secondPassContent = text;
            expandInSecondPass = true;
            m_secondPassDone = false;
            // The fields are this row's: read now, put in when the rest is known.
            firstPassFields.clear();
            if (dataManager && mayHoldReference(text, 'D')) {
                for (auto it = fieldReferenceRegex().globalMatch(text); it.hasNext();) {
                    const QString name = it.next().captured(1);
                    QVariant value;
                    if (!firstPassFields.contains(name) && dataManager->readField(name, value))
                        firstPassFields.insert(name, value);
                }
            }
        }
        text = expandReferences(text, fillInSecondPass() ? FieldReferences : AllReferences, escape, dataManager);
    }
    if (escape == NoEscape && !scriptValue().isNull() && m_valueType != Default)
        setContent(withFormattedValue(text));
    else
        setContent(text);
    markExpanded();
}

void TextItem::copyExpansionFrom(const ContentItemDesignIntf &source)
{
    ContentItemDesignIntf::copyExpansionFrom(source);
    if (const auto *text = qobject_cast<const TextItem *>(&source)) {
        m_secondPassDone = text->m_secondPassDone;
    }
}

// The last value put into the text is shown formatted in its place; the text around it stays.
QString TextItem::withFormattedValue(QString text)
{
    const QString inserted = valueText(scriptValue());
    const int at = inserted.isEmpty() ? -1 : text.lastIndexOf(inserted);
    if (at < 0)
        return formatFieldValue();
    return text.replace(at, inserted.size(), formatFieldValue());
}

QString TextItem::formatFieldValue()
{
    const QVariant value = scriptValue();
    if (m_format.isEmpty())
        return valueText(value);
    QVariant typed = value;
    if (m_valueType == DateTime) {
        if (const std::optional<QString> formatted = formattedDateTimeText(value.toString(), m_format))
            return *formatted;
    } else if (m_valueType == Double) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (ok)
            typed = number;
    }
    switch (typed.type()) {
    case QVariant::Double:
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::ULongLong:
        return formatNumber(typed.toDouble());
    case QVariant::Date:
    case QVariant::DateTime:
        return typed.toDateTime().toString(m_format);
    default:
        return typed.toString();
    }
}

QString TextItem::formatNumber(double value)
{
    const QLocale locale = QLocale::system();
    if (!isSingleFloatingFormat(m_format)) {
        QString patterned;
        if (formatByPattern(m_format, value, locale, patterned))
            return patterned;
        if (!m_format.contains(QLatin1Char('%')))
            return numberText(value);
        if (DataSourceManager *manager = ScriptEngineManager::instance().dataManager())
            manager->putError(tr("TextItem \"%1\": number format \"%2\" is not one floating conversion")
                                  .arg(objectName(), m_format));
        return numberText(value);
    }
    QString result = QString::asprintf(m_format.toLocal8Bit().constData(), value);
    result.replace(QLatin1Char(','), locale.groupSeparator());
    result.replace(QLatin1Char('.'), locale.decimalPoint());
    return result;
}

// ---- followers ----

TextItem *TextItem::findTextItem(const QString &name) const
{
    if (!scene() || name.isEmpty())
        return nullptr;
    for (QGraphicsItem *item : scene()->items(Qt::AscendingOrder)) {
        auto *text = dynamic_cast<TextItem *>(item);
        if (text && text->objectName() == name)
            return text;
    }
    return nullptr;
}

bool TextItem::followItem(const QString &name)
{
    TextItem *target = findTextItem(name);
    if (!target || target->m_follower)
        return false;
    target->setFollower(this);
    return true;
}

void TextItem::refuseFollowTo(const QString &attempted, const QString &message)
{
    m_followTo.clear();
    Dialogs::critical(nullptr, tr("Error"), message);
    notifyPropertyChanged(QStringLiteral("followTo"), attempted, QString());
}

void TextItem::setFollowTo(const QString &name)
{
    if (name == m_followTo)
        return;
    const QString old = m_followTo;
    m_followTo = name;
    if (isLoading())
        return;
    if (TextItem *previous = findTextItem(old)) {
        if (previous->m_follower == this)
            previous->setFollower(nullptr);
    }
    TextItem *target = findTextItem(name);
    if (target && target != this) {
        if (followItem(name)) {
            notifyPropertyChanged(QStringLiteral("followTo"), old, name);
        } else {
            const QString followerName = target->m_follower ? target->m_follower->objectName() : QString();
            refuseFollowTo(name, tr("TextItem \" %1 \" already has folower \" %2 \" ")
                                     .arg(target->objectName(), followerName));
        }
        return;
    }
    if (name.isEmpty())
        return;
    refuseFollowTo(name, tr("TextItem \" %1 \" not found!").arg(name));
}

void TextItem::onPageLoaded()
{
    if (!m_followTo.isEmpty())
        followItem(m_followTo);
}

void TextItem::resolveLinks()
{
    if (m_followTo.isEmpty())
        return;
    BaseDesignIntf *parentObject = designObjectOf(parentItem());
    if (!parentObject)
        return;
    for (BaseDesignIntf *child : parentObject->childDesignItems()) {
        auto *text = qobject_cast<TextItem *>(child);
        if (text && text->sourceName() == m_followTo && !text->m_follower)
            text->setFollower(this);
    }
}

// ---- context menu and editor ----

void TextItem::addContextMenuActions(QMenu *menu)
{
    QAction *first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    QAction *edit = new QAction(QIcon(QStringLiteral(":/report/images/edit_pecil2.png")),
                                tr("Edit"), menu);
    menu->insertAction(first, edit);
    menu->insertSeparator(first);
    menu->addSeparator();
    const bool states[] = {m_autoHeight, m_allowHTML, m_allowHTMLInFields, stretchToMaxHeight(),
                           isWatermark(), m_hideIfEmpty};
    for (int i = 0; i < 4; ++i) {
        QAction *action = menu->addAction(tr(selectionRules[i].text));
        action->setCheckable(true);
        action->setChecked(states[i]);
    }
    QAction *transparent = menu->addAction(tr("Transparent"));
    transparent->setCheckable(true);
    transparent->setChecked(backgroundMode() == TransparentMode);
    for (int i = 4; i < 6; ++i) {
        QAction *action = menu->addAction(tr(selectionRules[i].text));
        action->setCheckable(true);
        action->setChecked(states[i]);
    }
}

void TextItem::handleContextMenuAction(QAction *action)
{
    if (action->text() == tr("Edit"))
        openEditorDialog();
    if (PageDesignIntf *owningPage = page()) {
        for (const MenuRule &rule : selectionRules) {
            if (action->text() == QCoreApplication::translate(menuContext, rule.text))
                owningPage->setPropertyOfSelection(rule.property, action->isChecked());
        }
    }
    if (action->text() == tr("Transparent"))
        setProperty("backgroundMode", action->isChecked() ? TransparentMode : OpaqueMode);
    ContentItemDesignIntf::handleContextMenuAction(action);
}

QWidget *TextItem::createEditorWidget()
{
    PageDesignIntf *owningPage = page();
    auto *editor =
        new TextItemEditor(this, owningPage, owningPage ? owningPage->designerSettings() : nullptr);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    return editor;
}

// ---- layout, measuring and splitting ----

bool TextItem::fitsFontToSize() const
{
    return m_adaptFontToSize && !m_autoHeight && m_autoWidth == NoneAutoWidth;
}

qreal TextItem::layoutWidth() const
{
    const qreal side = (m_angle == Angle0 || m_angle == Angle180) ? width() : height();
    return side - 2 * margin();
}

namespace {

// Qt wraps a run with no break opportunity, at word boundaries or anywhere, by measuring it to its
// end for every line it fills: the square of its length (a million characters took half a
// minute). Breaking anywhere gives such a run the same lines at once, so a text holding a run
// longer than any word is wrapped anywhere as a whole.
constexpr int longestWord = 2000;

bool holdsLongUnbreakableRun(const QString &text)
{
    if (text.size() <= longestWord)
        return false;
    // The break opportunities as the layout finds them (white space alone does not tell: there is
    // none before a closing bracket, nor at a no-break space).
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (int last = 0; finder.toNextBoundary() >= 0; last = finder.position()) {
        if (finder.position() - last > longestWord)
            return true;
    }
    return false;
}

} // namespace

QTextOption TextItem::textOption() const
{
    static const QTextOption documentDefault = QTextDocument().defaultTextOption();
    QTextOption option = documentDefault;
    option.setAlignment(m_alignment);
    option.setTextDirection(m_textLayoutDirection);
    if (m_autoWidth == MaxStringLength) {
        option.setWrapMode(QTextOption::NoWrap);
    } else if (fitsFontToSize()) {
        option.setWrapMode(QTextOption::WordWrap);
    } else {
        const QString shown = shownText();
        const bool same = shown.size() == m_runsCheckedText.size()
                          && (shown.constData() == m_runsCheckedText.constData() || shown == m_runsCheckedText);
        if (!same) {
            m_breaksAnywhere = holdsLongUnbreakableRun(shown);
            m_runsCheckedText = shown;
        }
        option.setWrapMode(m_breaksAnywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
    return option;
}

QString TextItem::shownText() const
{
    return m_trimValue ? m_content.trimmed() : m_content;
}

QSharedPointer<QTextDocument> TextItem::textDocument() const
{
    return textDocumentOf(shownText());
}

QSharedPointer<QTextDocument> TextItem::textDocumentOf(QString text) const
{
    auto document = QSharedPointer<QTextDocument>::create();
    if (m_allowHTML) {
        if (m_replaceCRwithBR) {
            text.replace(QLatin1String("\r\n"), QLatin1String("<br/>"));
            text.replace(QLatin1String("\n"), QLatin1String("<br/>"));
        }
        document->setHtml(text);
    } else {
        document->setPlainText(text);
    }
    document->setDefaultTextOption(textOption());
    document->setDocumentMargin(0);
    if (fitsFontToSize()) {
        fitFontToSize(document.data());
    } else {
        document->setDefaultFont(toSceneFont(font()));
        document->setTextWidth(layoutWidth());
    }
    if (m_lineSpacing != 1 || m_textIndent != 0) {
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            QTextCursor cursor(block);
            QTextBlockFormat format = block.blockFormat();
            format.setTextIndent(m_textIndent);
            if (format.lineHeight() != m_lineSpacing)
                format.setLineHeight(m_lineSpacing, QTextBlockFormat::LineDistanceHeight);
            cursor.setBlockFormat(format);
        }
    }
    // The layout is lazy: measure now, so that every caller finds the lines laid out.
    document->size();
    return document;
}

void TextItem::fitFontToSize(QTextDocument *document) const
{
    QFont sceneFont = toSceneFont(font());
    for (;;) {
        document->setDefaultFont(sceneFont);
        document->setTextWidth(layoutWidth());
        if (sceneFont.pixelSize() <= 2)
            return;
        sceneFont.setPixelSize(sceneFont.pixelSize() - 1);
        if (document->size().height() > height())
            continue;
        if (document->size().width() > width() - 2 * margin())
            continue;
        return;
    }
}

// ---- lines measured once ----

// A plain text as its document lays it out: where each line starts in the shown text, where it
// stands and how tall it is. The end of the text from a line on is laid out in these same lines
// (lines break on what follows them, never on what came before), so a part cut off the end keeps
// the lines of the whole and needs no layout of its own: a text running over many pages costs
// each page its own lines, not the whole rest of the text again.
struct TextItem::TextLines
{
    struct Line
    {
        int start;
        qreal top;
        qreal height;
        // The first line of its paragraph, and the margin above the paragraph.
        bool opensBlock;
        qreal blockMargin;
    };
    QString text;
    LayoutKey key;
    QSizeF size;
    std::vector<Line> lines;
    // Whether the end of the text from a line on lays out as these lines: not so for text read
    // right to left, whose paragraph direction comes from its first letters.
    bool carried = false;

    int startOf(int line) const { return line < int(lines.size()) ? lines[line].start : text.size(); }
    // The first line from first on that no longer fits within limit, counting as a cut does.
    int lineBeyond(int first, int limit, int lineSpacing) const
    {
        int running = 0;
        int line = first;
        for (; line < int(lines.size()); ++line) {
            if (lines[line].opensBlock)
                running = int(running + lines[line].blockMargin);
            running = int(lines[line].height + lineSpacing + running);
            if (running > limit)
                return line;
        }
        return line;
    }
};

bool TextItem::LayoutKey::operator==(const LayoutKey &other) const
{
    return width == other.width && alignment == other.alignment && direction == other.direction
           && wrap == other.wrap && lineSpacing == other.lineSpacing && indent == other.indent
           && font == other.font;
}

TextItem::LayoutKey TextItem::layoutKey() const
{
    return {toSceneFont(font()), m_alignment, m_textLayoutDirection, textOption().wrapMode(),
            layoutWidth(), m_lineSpacing, m_textIndent};
}

namespace {

bool readsRightToLeft(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        uint code = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(text.at(i), text.at(++i));
        switch (QChar::direction(code)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirFSI:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

std::shared_ptr<const TextItem::TextLines> TextItem::measureLines(const QString &shown,
                                                                  QTextDocument *document) const
{
    auto lines = std::make_shared<TextLines>();
    lines->text = shown;
    lines->key = layoutKey();
    lines->size = document->size();
    QAbstractTextDocumentLayout *documentLayout = document->documentLayout();
    int offset = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString blockText = block.text();
        // The document reads the text otherwise than as paragraphs between line breaks.
        if (shown.midRef(offset, blockText.size()) != blockText)
            return nullptr;
        const qreal top = documentLayout->blockBoundingRect(block).top();
        const qreal margin = block.blockFormat().topMargin();
        const QTextLayout *layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines->lines.push_back({offset + line.textStart(), top + line.y(), line.height(), i == 0, margin});
        }
        offset += blockText.size();
        if (offset < shown.size()) {
            const bool crlf = shown.at(offset) == QLatin1Char('\r') && offset + 1 < shown.size()
                              && shown.at(offset + 1) == QLatin1Char('\n');
            offset += crlf ? 2 : 1;
        }
    }
    if (offset != shown.size() || lines->lines.empty())
        return nullptr;
    lines->carried = m_textLayoutDirection != Qt::RightToLeft && !readsRightToLeft(shown);
    return lines;
}

const TextItem::TextLines *TextItem::heldLines() const
{
    if (!m_lines || m_allowHTML || fitsFontToSize() || m_firstLine >= int(m_lines->lines.size()))
        return nullptr;
    const QString shown = shownText();
    const bool same = shown.size() == m_linesText.size() && shown.constData() == m_linesText.constData();
    if (!same) {
        const int start = m_lines->lines[m_firstLine].start;
        if (shown != m_lines->text.midRef(start))
            return nullptr;
    }
    if (!(m_lines->key == layoutKey()))
        return nullptr;
    m_linesText = shown;
    return m_lines.get();
}

std::shared_ptr<const TextItem::TextLines> TextItem::linesForCutting()
{
    if (heldLines())
        return m_lines;
    const QString shown = shownText();
    const QSharedPointer<QTextDocument> document = textDocument();
    std::shared_ptr<const TextLines> lines = measureLines(shown, document.data());
    // A font fitted to the height is fitted again for each part.
    if (lines && !fitsFontToSize()) {
        m_lines = lines;
        m_firstLine = 0;
        m_linesText = shown;
    }
    return lines;
}

void TextItem::initTextSizes() const
{
    if (const TextLines *lines = heldLines()) {
        const TextLines::Line &first = lines->lines[m_firstLine];
        m_textSize = QSizeF(lines->size.width(), lines->size.height() - first.top);
        m_firstLineHeight = first.height;
        return;
    }
    const QString shown = shownText();
    const QSharedPointer<QTextDocument> document = textDocumentOf(shown);
    m_textSize = document->size();
    const QTextBlock first = document->begin();
    if (first.isValid() && first.layout() && first.layout()->lineCount() > 0)
        m_firstLineHeight = first.layout()->lineAt(0).height();
    // A text of many lines keeps them: a render measures it again and again as it places it, and
    // may cut it. A short text is laid out again faster than its lines are kept.
    const int keptFromLines = 8;
    if (!m_allowHTML && !fitsFontToSize() && document->lineCount() > keptFromLines) {
        if (std::shared_ptr<const TextLines> lines = measureLines(shown, document.data())) {
            m_lines = std::move(lines);
            m_firstLine = 0;
            m_linesText = shown;
        }
    }
}

void TextItem::refuseOverlongText() const
{
    if (m_content.size() > maxPrintedLength)
        throw ReportError(tr("The text of \"%1\" holds %2 characters, more than a text item prints (%3)")
                              .arg(sourceName())
                              .arg(m_content.size())
                              .arg(maxPrintedLength));
}

bool TextItem::isNeedUpdateSize(RenderPass) const
{
    refuseOverlongText();
    if (measuresItself())
        initTextSizes();
    return (m_textSize.height() > int(geometry().height()) && m_autoHeight)
        || (m_textSize.width() > geometry().width() && m_autoWidth != NoneAutoWidth)
        || m_follower || isNeedExpandContent();
}

void TextItem::updateItemSize(DataSourceManager *dataManager, RenderPass pass, int maxHeight)
{
    if (isNeedExpandContent())
        expandContent(dataManager, pass);
    refuseOverlongText();
    if (!isLoading() && measuresItself())
        initTextSizes();
    if (width() < m_textSize.width() && m_autoWidth != NoneAutoWidth)
        setWidth(m_textSize.width() + 2 * margin());
    if (height() < m_textSize.height()) {
        if (m_autoHeight) {
            setHeight(m_textSize.height() + 2 * borderLineSize());
        } else if (m_follower && !m_content.isEmpty()) {
            const int h = int(height());
            m_follower->setContent(getTextPart(0, h));
            setContent(getTextPart(h, 0));
        }
    }
    ContentItemDesignIntf::updateItemSize(dataManager, pass, maxHeight);
    if (isEmpty() && m_hideIfEmpty)
        setVisible(false);
}

QString TextItem::textPartByHeight(QTextBlock &block, int limit) const
{
    QString text;
    int running = 0;
    for (; block.isValid(); block = block.next()) {
        running = int(running + block.blockFormat().topMargin());
        QTextLayout *layout = block.layout();
        // The block's text once: taken for every line it would cost the whole block each time.
        const QString blockText = block.text();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            running = int(line.height() + m_lineSpacing + running);
            if (limit > 0 && running > limit - 2 * borderLineSize())
                return text;
            text += blockText.midRef(line.textStart(), line.textLength());
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QString TextItem::getTextPart(int height, int skipHeight)
{
    if (m_allowHTML)
        return documentTextPart(height, skipHeight);
    const std::shared_ptr<const TextLines> lines = linesForCutting();
    if (!lines)
        return documentTextPart(height, skipHeight);
    const int first = lines == m_lines ? m_firstLine : 0;
    const int limitShift = 2 * borderLineSize();
    const int from = skipHeight > 0 ? lines->lineBeyond(first, skipHeight - limitShift, m_lineSpacing) : first;
    const int to = height > 0 ? lines->lineBeyond(from, height - limitShift, m_lineSpacing) : int(lines->lines.size());
    return lines->text.mid(lines->startOf(from), lines->startOf(to) - lines->startOf(from));
}

QString TextItem::documentTextPart(int height, int skipHeight)
{
    const QSharedPointer<QTextDocument> document = textDocument();
    QTextCursor cursor(document.data());
    QTextBlock block = document->begin();
    if (skipHeight > 0)
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor,
                            textPartByHeight(block, skipHeight).length());
    const int length = textPartByHeight(block, height).length();
    const int end = std::min(cursor.position() + length, document->characterCount() - 1);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    if (!m_allowHTML)
        return cursor.selection().toPlainText();
    QString html = cursor.selection().toHtml();
    html.remove(QLatin1String("<!--StartFragment-->"));
    html.remove(QLatin1String("<!--EndFragment-->"));
    return html;
}

bool TextItem::canSplitAt(int height)
{
    return height > m_firstLineHeight;
}

TextItem *TextItem::clonePart(const QString &text, BorderSide cutSide, QObject *owner,
                              QGraphicsItem *parent, std::shared_ptr<const TextLines> lines, int firstLine)
{
    auto *clone = static_cast<TextItem *>(cloneItem(itemMode(), owner, parent));
    clone->m_lines = std::move(lines);
    clone->m_firstLine = firstLine;
    // A part that holds the whole text still waits for the second pass, as the whole does; a
    // share of it holds the text as it stands.
    if (text != m_content) {
        clone->secondPassContent.clear();
        clone->expandInSecondPass = false;
        clone->m_secondPassDone = false;
        clone->firstPassFields.clear();
    }
    clone->setContent(text);
    if (holdsExpandedContent())
        clone->markExpanded();
    clone->initTextSizes();
    clone->setHeight(clone->m_textSize.height() + 2 * borderLineSize());
    clone->setBorderLinesFlags(clone->borderLines() & ~BorderLines(cutSide));
    return clone;
}

BaseDesignIntf *TextItem::cloneTopPart(int height, QObject *owner, QGraphicsItem *parent)
{
    return clonePart(getTextPart(height, 0), BottomLine, owner, parent);
}

BaseDesignIntf *TextItem::cloneBottomPart(int height, QObject *owner, QGraphicsItem *parent)
{
    return cloneRest(height, owner, parent);
}

TextItem *TextItem::cloneRest(int height, QObject *owner, QGraphicsItem *parent)
{
    const QString rest = getTextPart(0, height);
    const TextLines *whole = m_lines ? heldLines() : nullptr;
    const QString shown = m_trimValue ? rest.trimmed() : rest;
    if (!whole || shown.isEmpty() || m_autoWidth != NoneAutoWidth)
        return clonePart(rest, TopLine, owner, parent);
    // The rest's own shown text starts within the line holding start (a trimmed value may start
    // further on than the cut).
    const int start = whole->text.size() - shown.size();
    const auto &all = whole->lines;
    const int line = int(std::upper_bound(all.begin() + m_firstLine, all.end(), start,
                                          [](int at, const TextLines::Line &l) { return at < l.start; })
                         - all.begin())
                     - 1;
    // Starting at a line that is laid out alike as a first line (an indent moves the first line
    // of a paragraph only), the rest is these lines from there on.
    if (whole->carried && all[line].start == start && (all[line].opensBlock || m_textIndent == 0))
        return clonePart(rest, TopLine, owner, parent, m_lines, line);
    // Otherwise the rest of that paragraph is laid out anew, but only as far as its lines differ
    // from the whole's: from a line that starts where one of the whole starts, the lines are the
    // whole's again (when the text is carried at all). The paragraphs after it keep their lines in
    // any case: a paragraph is laid out by itself.
    int next = line + 1;
    while (next < int(all.size()) && !all[next].opensBlock)
        ++next;
    int end = whole->text.size();
    if (next < int(all.size())) {
        end = all[next].start - 1;
        if (end > 0 && whole->text.at(end) == QLatin1Char('\n') && whole->text.at(end - 1) == QLatin1Char('\r'))
            --end;
    }
    std::shared_ptr<const TextLines> headLines;
    int kept = 0;       // the head's lines taken
    int resume = next;  // the whole's line they go on with
    qreal resumeTop = 0;
    for (int length = 4096;; length *= 2) {
        const bool toTheEnd = end - start <= length;
        const QString head = whole->text.mid(start, toTheEnd ? end - start : length);
        const QSharedPointer<QTextDocument> document = textDocumentOf(head);
        headLines = measureLines(head, document.data());
        if (!headLines)
            return clonePart(rest, TopLine, owner, parent);
        const auto &own = headLines->lines;
        if (toTheEnd) {
            kept = int(own.size());
            resumeTop = headLines->size.height();
            break;
        }
        // The last two lines of a head cut short may break otherwise than in the whole paragraph.
        bool found = false;
        for (int k = 1; whole->carried && k + 2 < int(own.size()) && !found; ++k) {
            const int at = start + own[k].start;
            const auto same = std::lower_bound(all.begin() + line + 1, all.begin() + next, at,
                                               [](const TextLines::Line &l, int at) { return l.start < at; });
            if (same != all.begin() + next && same->start == at) {
                kept = k;
                resume = int(same - all.begin());
                resumeTop = own[k].top;
                found = true;
            }
        }
        if (found)
            break;
    }
    auto lines = std::make_shared<TextLines>(*headLines);
    lines->text = shown;
    lines->lines.resize(kept);
    const qreal tailTop = resume < int(all.size()) ? all[resume].top : whole->size.height();
    lines->lines.reserve(kept + all.size() - resume);
    for (int i = resume; i < int(all.size()); ++i) {
        TextLines::Line moved = all[i];
        moved.start -= start;
        moved.top = moved.top - tailTop + resumeTop;
        lines->lines.push_back(moved);
    }
    lines->size = QSizeF(std::max(headLines->size.width(), whole->size.width()),
                         resumeTop + whole->size.height() - tailTop);
    lines->carried = whole->carried && headLines->carried;
    return clonePart(rest, TopLine, owner, parent, std::move(lines), 0);
}

BaseDesignIntf *TextItem::cloneAsEmpty(int height, QObject *owner, QGraphicsItem *parent)
{
    auto *clone = static_cast<TextItem *>(cloneItem(itemMode(), owner, parent));
    clone->setContent(QString());
    clone->setHeight(height);
    return clone;
}

// ---- painting ----

QRectF TextItem::paintedArea() const
{
    if (isShadow() || borderStyle() == Doubled)
        return QRectF();
    // Half the border pen, and a unit for its antialiased edge.
    const qreal outside = borderLines() ? (borderLineSize() + 1) / 2 + 1 : 0;
    return rect().adjusted(-outside, -outside, outside, outside);
}

void TextItem::paintUnderlines(QPainter *painter, QTextDocument *document) const
{
    const int ruleWidth = int(rect().width());
    qreal step = painter->fontMetrics().height();
    qreal lastBottom = -1;
    // An empty text has one empty line to Qt, but no line to rule.
    for (QTextBlock block = document->begin(); !document->isEmpty() && block.isValid();
         block = block.next()) {
        QTextLayout *layout = block.layout();
        const QPointF origin = document->documentLayout()->blockBoundingRect(block).topLeft();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int bottom = int(origin.y() + line.rect().bottom());
            painter->drawLine(0, bottom, ruleWidth, bottom);
            step = int(line.height() + m_lineSpacing);
            lastBottom = bottom;
        }
    }
    // Below the text the ruling goes on to the bottom; with no lines it starts one step down.
    qreal y = (lastBottom < 0 ? 0 : lastBottom) + step;
    while (step > 0 && y < rect().height()) {
        painter->drawLine(QPointF(0, y), QPointF(ruleWidth, y));
        y += step;
    }
}

namespace {

// The text stays within the item's rectangle (and whatever clips the item already).
void clipToRect(QPainter *painter, const QRectF &r)
{
    if (painter->hasClipping())
        painter->setClipRegion(painter->clipRegion().intersected(r.toRect()));
    else
        painter->setClipRect(r);
}

} // namespace

namespace {

thread_local PlainTextLayout::Cache *printLayouts = nullptr;

} // namespace

void TextItem::usePrintLayouts(PlainTextLayout::Cache *layouts)
{
    printLayouts = layouts;
}

qreal TextItem::inkSlack(const QPaintEngine *engine, const QTransform &deviceTransform)
{
    const qreal unit = 1;
    if (engine && engine->type() == QPaintEngine::Pdf)
        return unit;
    const qreal scale = std::sqrt(std::abs(deviceTransform.determinant()));
    return scale > 0 ? std::max(unit, 1 / scale) : unit;
}

qreal TextItem::textTop(qreal freeHeight) const
{
    if (freeHeight > 0 && (m_alignment & Qt::AlignBottom))
        return freeHeight;
    if (freeHeight > 0 && (m_alignment & Qt::AlignVCenter))
        return freeHeight * 0.5;
    return 0;
}

void TextItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (!paintPlainText(painter))
        paintDocument(painter);
    ContentItemDesignIntf::paint(painter, option, widget);
}

bool TextItem::paintsPlainText() const
{
    return !m_allowHTML && m_angle == Angle0 && !m_underlines && !fitsFontToSize() && m_lineSpacing == 1
           && m_textIndent == 0;
}

std::shared_ptr<const PlainTextLayout> TextItem::plainTextLayout(PlainTextLayout::Cache *cache) const
{
    if (!paintsPlainText())
        return nullptr;
    const QString text = shownText();
    if (!PlainTextLayout::handles(text, m_textLayoutDirection))
        return nullptr;
    std::shared_ptr<const PlainTextLayout> layout =
        cache ? cache->layout(text, toSceneFont(font()), textOption(), layoutWidth())
              : std::make_shared<const PlainTextLayout>(text, toSceneFont(font()), textOption(), layoutWidth());
    return layout->valid() ? layout : nullptr;
}

QPointF TextItem::plainTextOrigin(const PlainTextLayout &layout) const
{
    return QPointF(margin(), textTop(rect().height() - layout.size().height()));
}

bool TextItem::inkStaysInside(const PlainTextLayout &layout, qreal slack) const
{
    const QRectF ink = layout.inkBounds().translated(plainTextOrigin(layout));
    return ink.isEmpty() || rect().contains(ink.adjusted(-slack, -slack, slack, slack));
}

void TextItem::drawPlainText(QPainter *painter, const PlainTextLayout &layout, const QPointF &offset) const
{
    painter->setOpacity(qreal(m_foregroundOpacity) / 100);
    painter->setPen(fontColor());
    layout.draw(painter, offset + plainTextOrigin(layout));
}

bool TextItem::paintPlainText(QPainter *painter)
{
    const std::shared_ptr<const PlainTextLayout> layout = plainTextLayout(printLayouts);
    if (!layout)
        return false;
    painter->save();
    setupPainter(painter);
    drawBackground(painter);
    // A PDF painter writes out every clip again at each restore: clip only text whose glyphs
    // reach beyond the rectangle.
    if (!inkStaysInside(*layout, inkSlack(painter->paintEngine(), painter->deviceTransform())))
        clipToRect(painter, rect());
    drawPlainText(painter, *layout, QPointF());
    painter->restore();
    return true;
}

std::shared_ptr<const PlainTextLayout> TextItem::passLayout(PlainTextLayout::Cache *cache, qreal inkSlack,
                                                            bool *clipped) const
{
    if ((itemMode() & DesignMode) || isShadow() || borderLines() != 0 || !childItems().isEmpty())
        return nullptr;
    if (backgroundMode() == OpaqueMode && backgroundBrushStyle() != SolidPattern)
        return nullptr;
    std::shared_ptr<const PlainTextLayout> layout = plainTextLayout(cache);
    if (!layout)
        return nullptr;
    const bool inside = inkStaysInside(*layout, inkSlack);
    if (clipped)
        *clipped = !inside;
    return inside || clipped ? layout : nullptr;
}

bool TextItem::writesPlainText() const
{
    return !(itemMode() & DesignMode) && paintsPlainText()
           && PlainTextLayout::handles(shownText(), m_textLayoutDirection);
}

std::shared_ptr<const PlainTextLayout> TextItem::writerLayout(PlainTextLayout::Cache *cache, QPointF *origin,
                                                              bool *clipped) const
{
    if (itemMode() & DesignMode)
        return nullptr;
    std::shared_ptr<const PlainTextLayout> layout = plainTextLayout(cache);
    if (!layout)
        return nullptr;
    *origin = plainTextOrigin(*layout);
    // As paint() on a PDF painter.
    *clipped = !inkStaysInside(*layout, inkSlack(nullptr, QTransform()));
    return layout;
}

QRectF TextItem::passClip(const QPointF &offset) const
{
    // As clipToRect under the clip a printed page is always drawn in.
    return QRectF(rect().toRect()).translated(offset);
}

void TextItem::fillBackgroundPass(QPainter *painter, const QPointF &offset) const
{
    if (backgroundMode() != OpaqueMode)
        return;
    painter->setOpacity(backgroundFillOpacity());
    painter->setBrush(backgroundColor());
    painter->drawRect(rect().translated(offset));
}

void TextItem::paintDocument(QPainter *painter)
{
    const QSharedPointer<QTextDocument> document = textDocument();
    painter->save();
    setupPainter(painter);
    drawBackground(painter);
    const QRectF r = rect();
    const QSizeF freeSpace = r.size() - document->size();
    clipToRect(painter, r);

    const qreal m = margin();
    const qreal w = r.width();
    const qreal h = r.height();
    const qreal dh = document->size().height();
    const qreal fh = freeSpace.height();
    switch (m_angle) {
    case Angle0:
        painter->translate(m, textTop(fh));
        break;
    case Angle90: {
        qreal x = w - m;
        if (m_alignment & Qt::AlignVCenter)
            x = (w - dh) * 0.5 + dh;
        if (m_alignment & Qt::AlignBottom)
            x = dh;
        painter->translate(x, m);
        painter->rotate(90);
        break;
    }
    case Angle180: {
        qreal y = h - m;
        if (fh > 0 && (m_alignment & Qt::AlignVCenter))
            y = fh * 0.5 + dh;
        if (fh > 0 && (m_alignment & Qt::AlignBottom))
            y = dh;
        painter->translate(w - m, y);
        painter->rotate(180);
        break;
    }
    case Angle270: {
        qreal x = m;
        if (m_alignment & Qt::AlignVCenter)
            x = (w - dh) * 0.5;
        if (m_alignment & Qt::AlignBottom)
            x = w - dh;
        painter->translate(x, h - m);
        painter->rotate(270);
        break;
    }
    case Angle45:
        painter->translate(w * 0.5, 0);
        painter->rotate(45);
        document->setTextWidth(std::sqrt(2 * (w * 0.5) * (w * 0.5)));
        break;
    case Angle315:
        painter->translate(0, h * 0.5);
        painter->rotate(315);
        document->setTextWidth(std::sqrt(2 * (h * 0.5) * (h * 0.5)));
        break;
    }

    if (m_underlines) {
        QPen pen = painter->pen();
        pen.setWidth(m_underlineLineSize);
        painter->setPen(pen);
    }
    painter->setOpacity(qreal(m_foregroundOpacity) / 100);
    QAbstractTextDocumentLayout::PaintContext context;
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        context.palette.setColor(QPalette::ColorGroup(group), QPalette::Text, fontColor());
    context.cursorPosition = -1;
    document->documentLayout()->draw(painter, context);
    if (m_underlines)
        paintUnderlines(painter, document.data());
    painter->restore();
}

} // namespace Tabulon
