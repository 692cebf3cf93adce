#pragma once

#include "itemdesignintf.h"
#include "plaintextlayout.h"

#include <QHash>
#include <QSharedPointer>
#include <QTextDocument>

#include <memory>

class QTextBlock;

namespace Tabulon {

// What a design object does once its whole page has been read.
class IPageInit
{
public:
    virtual ~IPageInit() = default;
    virtual void onPageLoaded() = 0;
};

} // namespace Tabulon

Q_DECLARE_INTERFACE(Tabulon::IPageInit, "IPageInit")

namespace Tabulon {

// The report's text element: plain text or HTML made from a content template whose field,
// variable and script references are expanded at render time. It can grow to its text, shrink its
// font to fit, rotate, rule its lines, hide when empty, split across pages and hand what it cannot
// hold to a follower. A plain text is laid out once for cutting: the parts cut off its end keep the
// lines of the whole, so that a text over many pages is not laid out again for each page.
class TextItem : public ContentItemDesignIntf, public IPageInit
{
    Q_OBJECT
    Q_INTERFACES(Tabulon::IPageInit)
public:
    // The longest text an item prints: a render of a longer one fails, naming the item. Laying out
    // and cutting a text over pages grows faster than its length, and no report prints a longer one
    // in one item.
    static constexpr int maxPrintedLength = 1000000;

    Q_PROPERTY(QString content READ content WRITE setContent)
    Q_PROPERTY(int margin READ margin WRITE setMargin)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(AutoWidth autoWidth READ autoWidth WRITE setAutoWidth)
    Q_PROPERTY(bool autoHeight READ autoHeight WRITE setAutoHeight)
    Q_PROPERTY(QFont font READ font WRITE setTextItemFont)
    Q_PROPERTY(int backgroundOpacity READ opacity WRITE setBackgroundOpacity)
    Q_PROPERTY(BGMode backgroundMode READ backgroundMode WRITE setBackgroundModeProperty)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColorProperty)
    Q_PROPERTY(AngleType angle READ angle WRITE setAngle)
    Q_PROPERTY(int foregroundOpacity READ foregroundOpacity WRITE setForegroundOpacity)
    Q_PROPERTY(bool underlines READ underlines WRITE setUnderlines)
    Q_PROPERTY(bool adaptFontToSize READ adaptFontToSize WRITE setAdaptFontToSize)
    Q_PROPERTY(bool trimValue READ trimValue WRITE setTrimValue)
    Q_PROPERTY(int lineSpacing READ lineSpacing WRITE setLineSpacing)
    Q_PROPERTY(int underlineLineSize READ underlineLineSize WRITE setUnderlineLineSize)
    Q_PROPERTY(bool allowHTML READ allowHTML WRITE setAllowHTML)
    Q_PROPERTY(bool allowHTMLInFields READ allowHTMLInFields WRITE setAllowHTMLInFields)
    Q_PROPERTY(QString format READ format WRITE setFormat)
    Q_PROPERTY(ValueType valueType READ valueType WRITE setValueType)
    Q_PROPERTY(QString followTo READ followTo WRITE setFollowTo)
    Q_PROPERTY(BrushStyle backgroundBrushStyle READ backgroundBrushStyle WRITE setBackgroundBrushStyle)
    Q_PROPERTY(qreal textIndent READ textIndent WRITE setTextIndent)
    Q_PROPERTY(Qt::LayoutDirection textLayoutDirection READ textLayoutDirection WRITE setTextLayoutDirection)
    Q_PROPERTY(bool fillInSecondPass READ fillInSecondPass WRITE setFillInSecondPass)
    Q_PROPERTY(bool watermark READ isWatermark WRITE setWatermark)
    Q_PROPERTY(bool replaceCRwithBR READ replaceCRwithBR WRITE setReplaceCRwithBR)
    Q_PROPERTY(bool hideIfEmpty READ hideIfEmpty WRITE setHideIfEmpty)
    Q_PROPERTY(int fontLetterSpacing READ fontLetterSpacing WRITE setFontLetterSpacing)

public:
    enum AutoWidth { NoneAutoWidth = 0, MaxWordLength = 1, MaxStringLength = 2 };
    Q_ENUM(AutoWidth)
    enum AngleType { Angle0 = 0, Angle90 = 1, Angle180 = 2, Angle270 = 3, Angle45 = 4, Angle315 = 5 };
    Q_ENUM(AngleType)
    enum ValueType { Default = 0, DateTime = 1, Double = 2 };
    Q_ENUM(ValueType)

    TextItem(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);

    // ---- overrides of the object base ----
    void updateItemSize(DataSourceManager *dataManager, RenderPass pass = FirstPass,
                        int maxHeight = 0) override;
    bool isNeedUpdateSize(RenderPass pass) const override;
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool canSplitAt(int height) override;
    bool isSplittable() const override { return true; }
    bool isEmpty() const override;
    BaseDesignIntf *cloneTopPart(int height, QObject *owner = nullptr,
                                 QGraphicsItem *parent = nullptr) override;
    BaseDesignIntf *cloneBottomPart(int height, QObject *owner = nullptr,
                                    QGraphicsItem *parent = nullptr) override;
    BaseDesignIntf *cloneAsEmpty(int height, QObject *owner = nullptr,
                                 QGraphicsItem *parent = nullptr) override;
    QWidget *createEditorWidget() override;
    void setWatermark(bool watermark) override;
    void resolveLinks() override;
    void addContextMenuActions(QMenu *menu) override;
    void handleContextMenuAction(QAction *action) override;
    QString content() const override;
    void setContent(const QString &content) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void onPageLoaded() override;

    // ---- expansion, formatting and followers ----
    void expandContent(DataSourceManager *dataManager, RenderPass pass);
    bool isNeedExpandContent() const;
    QString formatFieldValue();
    QString formatNumber(double value);
    bool followItem(const QString &name);
    TextItem *follower() const { return m_follower; }

    // ---- layout ----
    QSharedPointer<QTextDocument> textDocument() const;
    // The document of another text laid out as this item lays out its own.
    QSharedPointer<QTextDocument> textDocumentOf(QString text) const;
    // Where a rendered copy paints: its rectangle (the text is clipped to it or fits it) and the
    // outer half of its border lines. Null when it may paint further: a shadow, doubled lines.
    QRectF paintedArea() const;
    void initTextSizes() const;
    QSizeF textSize() const { return m_textSize; }
    qreal firstLineHeight() const { return m_firstLineHeight; }
    QString getTextPart(int height, int skipHeight);

    // ---- painting in passes ----
    // For a painter of many items' backgrounds first and then of all their texts (a PDF painter
    // writes its state out again whenever painting goes between filling and writing): the laid-out
    // text when the item paints a plain text that nothing clips, within its rectangle, no border,
    // shadow or pattern; null when it paints otherwise. inkSlack as for the painter's engine. Given
    // clipped, a text whose glyphs reach out of its rectangle is laid out too, and clipped says so:
    // it is drawn within passClip().
    std::shared_ptr<const PlainTextLayout> passLayout(PlainTextLayout::Cache *cache, qreal inkSlack,
                                                      bool *clipped = nullptr) const;
    // For a PDF writer of this library: the layout paint() draws a plain text with, where its top
    // left lies in the item, and whether it is clipped to passClip(); null when the item paints
    // otherwise. writesPlainText() tells without laying the text out (the layout may still refuse
    // a line wider than the item).
    bool writesPlainText() const;
    std::shared_ptr<const PlainTextLayout> writerLayout(PlainTextLayout::Cache *cache, QPointF *origin,
                                                        bool *clipped) const;
    // The rectangle paint() clips such a text to, moved by offset.
    QRectF passClip(const QPointF &offset) const;
    // What paint() paints of such an item, moved by offset: the background, in a painter whose pen
    // is none, and then the text.
    void fillBackgroundPass(QPainter *painter, const QPointF &offset) const;
    void drawPlainText(QPainter *painter, const PlainTextLayout &layout, const QPointF &offset) const;
    // How far painted glyphs may stand off their outlines, in item units: a PDF takes the outlines
    // themselves, a raster hints them by up to a device pixel.
    static qreal inkSlack(const QPaintEngine *engine, const QTransform &deviceTransform);
    // The layouts a print run made for the page it prints (null when none): a text that the run
    // leaves to paint itself finds its layout there instead of laying itself out again.
    static void usePrintLayouts(PlainTextLayout::Cache *layouts);

    // ---- properties ----
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    AutoWidth autoWidth() const { return m_autoWidth; }
    void setAutoWidth(AutoWidth value);
    bool autoHeight() const { return m_autoHeight; }
    void setAutoHeight(bool value);
    void setTextItemFont(const QFont &font);
    void setBackgroundOpacity(int value);
    void setBackgroundModeProperty(BGMode mode);
    void setFontColorProperty(const QColor &color);
    AngleType angle() const { return m_angle; }
    void setAngle(AngleType value);
    int foregroundOpacity() const { return m_foregroundOpacity; }
    void setForegroundOpacity(int value);
    bool underlines() const { return m_underlines; }
    void setUnderlines(bool value);
    bool adaptFontToSize() const { return m_adaptFontToSize; }
    void setAdaptFontToSize(bool value);
    bool trimValue() const { return m_trimValue; }
    void setTrimValue(bool value);
    int lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(int value);
    int underlineLineSize() const { return m_underlineLineSize; }
    void setUnderlineLineSize(int value);
    bool allowHTML() const { return m_allowHTML; }
    void setAllowHTML(bool value);
    bool allowHTMLInFields() const { return m_allowHTMLInFields; }
    void setAllowHTMLInFields(bool value);
    QString format() const { return m_format; }
    void setFormat(const QString &value) { m_format = value; }
    ValueType valueType() const { return m_valueType; }
    void setValueType(ValueType value) { m_valueType = value; }
    QString followTo() const { return m_followTo; }
    void setFollowTo(const QString &name);
    qreal textIndent() const { return m_textIndent; }
    void setTextIndent(qreal value);
    Qt::LayoutDirection textLayoutDirection() const { return m_textLayoutDirection; }
    void setTextLayoutDirection(Qt::LayoutDirection value);
    bool replaceCRwithBR() const { return m_replaceCRwithBR; }
    void setReplaceCRwithBR(bool value);
    bool hideIfEmpty() const { return m_hideIfEmpty; }
    void setHideIfEmpty(bool value);
    int fontLetterSpacing() const { return m_fontLetterSpacing; }
    void setFontLetterSpacing(int value);

protected:
    void copyExpansionFrom(const ContentItemDesignIntf &source) override;

private:
    // The lines of a plain text, measured once (see textitem.cpp).
    struct TextLines;
    QString withFormattedValue(QString text);
    enum class Repaint { No, Yes };
    enum Notify { OnChange, Always };
    // Stores a property value and announces it: only when it changed, or on every write.
    template <class T>
    void assign(T &field, T value, const char *name, Repaint repaint, Notify notify = OnChange);
    bool measuresItself() const;
    // A copy holding one part of the text, without the border line where it was cut off.
    TextItem *clonePart(const QString &text, BorderSide cutSide, QObject *owner, QGraphicsItem *parent,
                        std::shared_ptr<const TextLines> lines = nullptr, int firstLine = 0);
    bool fitsFontToSize() const;
    qreal layoutWidth() const;
    void fitFontToSize(QTextDocument *document) const;
    QString textPartByHeight(QTextBlock &block, int limit) const;
    // The part cut out of the document through a cursor: for HTML, whose parts keep their markup.
    QString documentTextPart(int height, int skipHeight);
    struct LayoutKey
    {
        QFont font;
        Qt::Alignment alignment;
        Qt::LayoutDirection direction;
        QTextOption::WrapMode wrap;
        qreal width;
        int lineSpacing;
        qreal indent;
        bool operator==(const LayoutKey &other) const;
    };
    LayoutKey layoutKey() const;
    // The lines this item's plain text is laid out in, from m_firstLine on; null when it has none
    // that still hold (another text, font, width, ...).
    const TextLines *heldLines() const;
    // The held lines, or lines measured now (kept when they may be kept).
    std::shared_ptr<const TextLines> linesForCutting();
    std::shared_ptr<const TextLines> measureLines(const QString &shown, QTextDocument *document) const;
    // A copy holding the end of the text from the cut on, with the lines of the whole when they
    // are what its own layout would be.
    TextItem *cloneRest(int height, QObject *owner, QGraphicsItem *parent);
    TextItem *findTextItem(const QString &name) const;
    void refuseFollowTo(const QString &attempted, const QString &message);
    void setFollower(TextItem *item) { m_follower = item; }
    // Rules under every laid-out line and on down to the bottom of the item.
    void paintUnderlines(QPainter *painter, QTextDocument *document) const;
    // The text as laid out: trimmed when asked.
    QString shownText() const;
    QTextOption textOption() const;
    // Where an unturned text starts below the top, given the height it leaves free.
    qreal textTop(qreal freeHeight) const;
    // Plain text without a document; false when the text needs one (then nothing was painted).
    bool paintPlainText(QPainter *painter);
    bool paintsPlainText() const;
    // Null when the text needs a document.
    std::shared_ptr<const PlainTextLayout> plainTextLayout(PlainTextLayout::Cache *cache) const;
    QPointF plainTextOrigin(const PlainTextLayout &layout) const;
    // Whether the glyphs stay within the rectangle, give or take slack.
    bool inkStaysInside(const PlainTextLayout &layout, qreal slack) const;
    void paintDocument(QPainter *painter);

    QString m_content;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    AutoWidth m_autoWidth = NoneAutoWidth;
    bool m_autoHeight = false;
    AngleType m_angle = Angle0;
    int m_foregroundOpacity = 100;
    bool m_underlines = false;
    bool m_adaptFontToSize = false;
    bool m_trimValue = true;
    int m_lineSpacing = 1;
    int m_underlineLineSize = 1;
    bool m_allowHTML = false;
    bool m_allowHTMLInFields = false;
    QString m_format;
    ValueType m_valueType = Default;
    // The row's field values, read in the first pass for a content expanded in the second.
    bool m_secondPassDone = false;
    QString m_followTo;
    qreal m_textIndent = 0;
    Qt::LayoutDirection m_textLayoutDirection = Qt::LayoutDirectionAuto;
    bool m_replaceCRwithBR = false;
    bool m_hideIfEmpty = false;
    int m_fontLetterSpacing = 0;

    mutable QSizeF m_textSize;
    // The lines of the text, or of the whole text this one was cut from, with the first of its
    // own; m_linesText is the shown text they were last found to hold for.
    mutable std::shared_ptr<const TextLines> m_lines;
    mutable int m_firstLine = 0;
    mutable QString m_linesText;
    // Whether the shown text, as last looked at, holds a run too long to wrap at word boundaries.
    // Throws ReportError for a text longer than maxPrintedLength.
    void refuseOverlongText() const;
    mutable QString m_runsCheckedText;
    mutable bool m_breaksAnywhere = false;
    mutable qreal m_firstLineHeight = 0;
    TextItem *m_follower = nullptr;
};

} // namespace Tabulon
