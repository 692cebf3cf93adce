/*
 * Declares the barcode item with its stored settings, their defaults and the enumerations behind
 * them. The settings are exposed as Qt properties, so they can be read and written by name through
 * the meta-object system. Setters only change members; the members come together when symbol()
 * copies them into a BarcodeSymbol, which paint() asks for on each call. Nothing encoded is kept
 * between two paints, so a changed setting needs no cache to be cleared.
 */
#pragma once

#include "barcodesymbol.h"
#include "itemdesignintf.h"

#include <QColor>

namespace Tabulon {

// A one- or two-dimensional barcode of its content, expanded at render time like a text template,
// or of a data field's value when the content is empty. The designer shows a fixed test value.
// zint encodes the symbol; BarcodeSymbol paints it.
class BarcodeItem : public ContentItemDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(QString content READ content WRITE setContent)
    Q_PROPERTY(BarcodeType barcodeType READ barcodeType WRITE setBarcodeType)
    Q_PROPERTY(QString datasource READ datasource WRITE setDatasource)
    Q_PROPERTY(QString field READ field WRITE setField)
    Q_PROPERTY(QString testValue READ testValue WRITE setTestValue)
    Q_PROPERTY(QColor foregroundColor READ foregroundColor WRITE setForegroundColor)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(int whitespace READ whitespace WRITE setWhitespace)
    Q_PROPERTY(int vWhitespace READ vWhitespace WRITE setVWhitespace)
    Q_PROPERTY(AngleType angle READ angle WRITE setAngle)
    Q_PROPERTY(BorderType borderType READ borderType WRITE setBorderType)
    Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(int barcodeWidth READ barcodeWidth WRITE setBarcodeWidth)
    Q_PROPERTY(int securityLevel READ securityLevel WRITE setSecurityLevel)
    Q_PROPERTY(int pdf417CodeWords READ pdf417CodeWords WRITE setPdf417CodeWords)
    Q_PROPERTY(InputMode inputMode READ inputMode WRITE setInputMode)
    Q_PROPERTY(bool hideText READ hideText WRITE setHideText)
    Q_PROPERTY(int option3 READ option3 WRITE setOption3)
    Q_PROPERTY(bool hideIfEmpty READ hideIfEmpty WRITE setHideIfEmpty)

public:
    // zint's symbology numbers, stored as they are.
    enum BarcodeType {
        // The numbers have gaps and must not be renumbered or closed up: a stored number would
        // then select another symbology.
        CODE11 = 1, C25MATRIX = 2, C25INTER = 3, C25IATA = 4, C25LOGIC = 6, C25IND = 7, CODE39 = 8,
        EXCODE39 = 9, EANX = 13, EANX_CHK = 14, EAN128 = 16, CODABAR = 18, CODE128 = 20, DPLEIT = 21,
        DPIDENT = 22, CODE16K = 23, CODE49 = 24, CODE93 = 25, FLAT = 28, RSS14 = 29, RSS_LTD = 30,
        RSS_EXP = 31, TELEPEN = 32, UPCA = 34, UPCE = 37, POSTNET = 40, MSI_PLESSEY = 47, FIM = 49,
        LOGMARS = 50, PHARMA = 51, PZN = 52, PHARMA_TWO = 53, PDF417 = 55, PDF417TRUNC = 56, MAXICODE = 57,
        QRCODE = 58, CODE128B = 60, AUSPOST = 63, AUSREPLY = 66, AUSROUTE = 67, AUSREDIRECT = 68, ISBNX = 69,
        RM4SCC = 70, DATAMATRIX = 71, ENAN14 = 72, VIN = 73, CODABLOCKF = 74, NVE18 = 75, JAPANPOST = 76,
        KOREAPOST = 77, RSS14STACK = 79, RSS14STACK_OMNI = 80, RSS_EXPSTACK = 81, PLANET = 82,
        MICROPDF417 = 84, ONECODE = 85, PLESSEY = 86, ITF14 = 89, KIX = 90, AZTEC = 92, DAFT = 93,
        ITALYPOST = 94, DPD = 96, MICROQR = 97, HIBC_128 = 98, HIBC_39 = 99, HIBC_DM = 102, HIBC_QR = 104,
        HIBC_PDF = 106, HIBC_MICPDF = 108, HIBC_BLOCKF = 110, HIBC_AZTEC = 112, DOTCODE = 115, HANXIN = 116,
        TELEPEN_NUM = 128, CODE32 = 129, CHANNEL = 140, CODEONE = 141, GRIDMATRIX = 142, UPNQR = 143,
        ULTRA = 144, RMQR = 145
    };
    Q_ENUM(BarcodeType)
    enum AngleType { Angle0 = 0, Angle90 = 1, Angle180 = 2, Angle270 = 3 };
    // The values count quarter turns, clockwise on screen: Angle270 = 3 turns the painter by 270
    // degrees.
    Q_ENUM(AngleType)
    enum BorderType { BARCODE_DEFAULT = 0, BARCODE_BIND = 1, BARCODE_BOX = 2 };
    // These values are the item's own, not zint's flag bits; BarcodeSymbol translates them. zint.h
    // defines BARCODE_BIND and BARCODE_BOX as macros, so this header has to be included before
    // zint.h. The other way round, the enumerators would be replaced by numbers and the enum would
    // not compile.
    Q_ENUM(BorderType)
    enum InputMode { DATA_INPUT_MODE = 0, UNICODE_INPUT_MODE = 1, GS1_INPUT_MODE = 2, KANJI_INPUT_MODE = 3,
                     SJIS_INPUT_MODE = 4 };
    // Unicode and GS1 have a zint mode of their own; the other modes are passed as plain data.
    // Kanji and SJIS differ from the data mode in that the text is first converted to Shift-JIS
    // bytes.
    Q_ENUM(InputMode)

    BarcodeItem(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);

    // ---- overrides of the object base ----
    void updateItemSize(DataSourceManager *dataManager, RenderPass pass = FirstPass,
                        int maxHeight = 0) override;
    // Matches updateItemSize(), which fills the content on the first pass only.
    bool isNeedUpdateSize(RenderPass pass) const override { return pass == FirstPass; }
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    // Looks at the content alone, so an item bound to a data field counts as empty until
    // updateItemSize() has fetched the value.
    bool isEmpty() const override { return m_content.isEmpty(); }
    // Returns the template before expansion and the finished text after it, as both live in the
    // same member.
    QString content() const override { return m_content; }
    void setContent(const QString &content) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The content becomes the template's text with its references replaced in one walk.
    void expandText(QString text, DataSourceManager *dataManager, RenderPass pass);
    // The symbol paint() draws, with every setting of the item.
    BarcodeSymbol symbol() const;

    // ---- properties ----
    BarcodeType barcodeType() const { return m_barcodeType; }
    void setBarcodeType(BarcodeType value);
    QString datasource() const { return m_datasource; }
    void setDatasource(const QString &value);
    QString field() const { return m_field; }
    void setField(const QString &value);
    QString testValue() const { return m_testValue; }
    void setTestValue(const QString &value);
    QColor foregroundColor() const { return m_foregroundColor; }
    void setForegroundColor(const QColor &value);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &value);
    int whitespace() const { return m_whitespace; }
    void setWhitespace(int value);
    int vWhitespace() const { return m_vWhitespace; }
    void setVWhitespace(int value) { m_vWhitespace = value; }
    AngleType angle() const { return m_angle; }
    void setAngle(AngleType value);
    BorderType borderType() const { return m_borderType; }
    void setBorderType(BorderType value);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int value);
    int barcodeWidth() const { return m_barcodeWidth; }
    void setBarcodeWidth(int value);
    int securityLevel() const { return m_securityLevel; }
    void setSecurityLevel(int value);
    int pdf417CodeWords() const { return m_pdf417CodeWords; }
    void setPdf417CodeWords(int value);
    InputMode inputMode() const { return m_inputMode; }
    void setInputMode(InputMode value);
    bool hideText() const { return m_hideText; }
    void setHideText(bool value);
    int option3() const { return m_option3; }
    void setOption3(int value);
    bool hideIfEmpty() const { return m_hideIfEmpty; }
    void setHideIfEmpty(bool value);

private:
    // Store, and unless loading repaint and notify.
    template <class T>
    void assignUnlessLoading(T &field, const T &value, const char *name);
    // Const for the item but not for the painter, which it moves and turns; call it between save()
    // and restore().
    QRectF targetRect(QPainter *painter) const;

    // Expansion overwrites the template in place, so the original text cannot be recovered from
    // this item afterwards.
    QString m_content;
    BarcodeType m_barcodeType = CODE128;
    // Works only together with m_field, and only while the content is empty.
    QString m_datasource;
    QString m_field;
    // Not empty by default, so a newly placed item has something to encode in the designer.
    QString m_testValue = QStringLiteral("1");
    QColor m_foregroundColor = Qt::black;
    // Fills the area of the symbol including its margins, not the whole item, when the proportions
    // of the two differ.
    QColor m_backgroundColor = Qt::white;
    // Margin at the sides of the symbol, in zint's module units and not in pixels, so it grows and
    // shrinks with the symbol. m_vWhitespace is the same for top and bottom.
    int m_whitespace = 10;
    int m_vWhitespace = 0;
    AngleType m_angle = Angle0;
    BorderType m_borderType = BARCODE_DEFAULT;
    int m_borderWidth = 1;
    // Passed on as zint's option_2, where 0 leaves the choice to zint.
    int m_barcodeWidth = 0;
    int m_securityLevel = 0;
    int m_pdf417CodeWords = 928;
    // Fits the default encoding: outside the Kanji and SJIS modes the text reaches zint as UTF-8.
    InputMode m_inputMode = UNICODE_INPUT_MODE;
    bool m_hideText = false;
    int m_option3 = 0;
    // Acts in updateItemSize() after the content has been filled, so it judges the final text.
    bool m_hideIfEmpty = false;
};

} // namespace Tabulon
