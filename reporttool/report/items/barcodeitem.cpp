/*
 * Turns a report item's content into a painted barcode. At render time updateItemSize() settles
 * the text, either by expanding the references in the content or, when the content is empty, by
 * reading the bound data field. Later paint() copies the settings into a fresh BarcodeSymbol and
 * lets it draw inside a rectangle turned to the chosen angle. Both steps meet in m_content, which
 * holds the template first and the finished text afterwards, so the size update has to run before
 * the item is painted in a rendered report. The item also registers its own creator with the
 * factory.
 */
#include "barcodeitem.h"

#include "datasourcemanager.h"
#include "designelementsfactory.h"
#include "scriptenginemanager.h"
#include "tabulonconstants.h"

#include <QPainter>

#include <zint.h>

namespace Tabulon {

// The stored numbers are zint's own. Two keys do not match zint 2.11: ITALYPOST (94) is no
// symbology there, and zint numbers TELEPEN_NUM 87 (its 128 is the Aztec rune); both are passed on
// unchanged, as stored templates hold them.
static_assert(BarcodeItem::CODE11 == BARCODE_CODE11);
// The item's number goes to zint without a translation table, so a mismatch has to stop the build
// here instead of silently drawing another symbology. A key added to BarcodeType needs its own
// line in this list.
static_assert(BarcodeItem::C25MATRIX == BARCODE_C25MATRIX);
static_assert(BarcodeItem::C25INTER == BARCODE_C25INTER);
static_assert(BarcodeItem::C25IATA == BARCODE_C25IATA);
static_assert(BarcodeItem::C25LOGIC == BARCODE_C25LOGIC);
static_assert(BarcodeItem::C25IND == BARCODE_C25IND);
static_assert(BarcodeItem::CODE39 == BARCODE_CODE39);
static_assert(BarcodeItem::EXCODE39 == BARCODE_EXCODE39);
static_assert(BarcodeItem::EANX == BARCODE_EANX);
static_assert(BarcodeItem::EANX_CHK == BARCODE_EANX_CHK);
static_assert(BarcodeItem::EAN128 == BARCODE_EAN128);
static_assert(BarcodeItem::CODABAR == BARCODE_CODABAR);
static_assert(BarcodeItem::CODE128 == BARCODE_CODE128);
static_assert(BarcodeItem::DPLEIT == BARCODE_DPLEIT);
static_assert(BarcodeItem::DPIDENT == BARCODE_DPIDENT);
static_assert(BarcodeItem::CODE16K == BARCODE_CODE16K);
static_assert(BarcodeItem::CODE49 == BARCODE_CODE49);
static_assert(BarcodeItem::CODE93 == BARCODE_CODE93);
static_assert(BarcodeItem::FLAT == BARCODE_FLAT);
static_assert(BarcodeItem::RSS14 == BARCODE_RSS14);
static_assert(BarcodeItem::RSS_LTD == BARCODE_RSS_LTD);
static_assert(BarcodeItem::RSS_EXP == BARCODE_RSS_EXP);
static_assert(BarcodeItem::TELEPEN == BARCODE_TELEPEN);
static_assert(BarcodeItem::UPCA == BARCODE_UPCA);
static_assert(BarcodeItem::UPCE == BARCODE_UPCE);
static_assert(BarcodeItem::POSTNET == BARCODE_POSTNET);
static_assert(BarcodeItem::MSI_PLESSEY == BARCODE_MSI_PLESSEY);
static_assert(BarcodeItem::FIM == BARCODE_FIM);
static_assert(BarcodeItem::LOGMARS == BARCODE_LOGMARS);
static_assert(BarcodeItem::PHARMA == BARCODE_PHARMA);
static_assert(BarcodeItem::PZN == BARCODE_PZN);
static_assert(BarcodeItem::PHARMA_TWO == BARCODE_PHARMA_TWO);
static_assert(BarcodeItem::PDF417 == BARCODE_PDF417);
static_assert(BarcodeItem::PDF417TRUNC == BARCODE_PDF417TRUNC);
static_assert(BarcodeItem::MAXICODE == BARCODE_MAXICODE);
static_assert(BarcodeItem::QRCODE == BARCODE_QRCODE);
static_assert(BarcodeItem::CODE128B == BARCODE_CODE128B);
static_assert(BarcodeItem::AUSPOST == BARCODE_AUSPOST);
static_assert(BarcodeItem::AUSREPLY == BARCODE_AUSREPLY);
static_assert(BarcodeItem::AUSROUTE == BARCODE_AUSROUTE);
static_assert(BarcodeItem::AUSREDIRECT == BARCODE_AUSREDIRECT);
static_assert(BarcodeItem::ISBNX == BARCODE_ISBNX);
static_assert(BarcodeItem::RM4SCC == BARCODE_RM4SCC);
static_assert(BarcodeItem::DATAMATRIX == BARCODE_DATAMATRIX);
// The two names are spelled differently, ENAN14 here and EAN14 in zint; only the number, 72, is
// compared.
static_assert(BarcodeItem::ENAN14 == BARCODE_EAN14);
static_assert(BarcodeItem::VIN == BARCODE_VIN);
static_assert(BarcodeItem::CODABLOCKF == BARCODE_CODABLOCKF);
static_assert(BarcodeItem::NVE18 == BARCODE_NVE18);
static_assert(BarcodeItem::JAPANPOST == BARCODE_JAPANPOST);
static_assert(BarcodeItem::KOREAPOST == BARCODE_KOREAPOST);
static_assert(BarcodeItem::RSS14STACK == BARCODE_RSS14STACK);
static_assert(BarcodeItem::RSS14STACK_OMNI == BARCODE_RSS14STACK_OMNI);
static_assert(BarcodeItem::RSS_EXPSTACK == BARCODE_RSS_EXPSTACK);
static_assert(BarcodeItem::PLANET == BARCODE_PLANET);
static_assert(BarcodeItem::MICROPDF417 == BARCODE_MICROPDF417);
static_assert(BarcodeItem::ONECODE == BARCODE_ONECODE);
static_assert(BarcodeItem::PLESSEY == BARCODE_PLESSEY);
static_assert(BarcodeItem::ITF14 == BARCODE_ITF14);
static_assert(BarcodeItem::KIX == BARCODE_KIX);
static_assert(BarcodeItem::AZTEC == BARCODE_AZTEC);
static_assert(BarcodeItem::DAFT == BARCODE_DAFT);
static_assert(BarcodeItem::DPD == BARCODE_DPD);
static_assert(BarcodeItem::MICROQR == BARCODE_MICROQR);
static_assert(BarcodeItem::HIBC_128 == BARCODE_HIBC_128);
static_assert(BarcodeItem::HIBC_39 == BARCODE_HIBC_39);
static_assert(BarcodeItem::HIBC_DM == BARCODE_HIBC_DM);
static_assert(BarcodeItem::HIBC_QR == BARCODE_HIBC_QR);
static_assert(BarcodeItem::HIBC_PDF == BARCODE_HIBC_PDF);
static_assert(BarcodeItem::HIBC_MICPDF == BARCODE_HIBC_MICPDF);
static_assert(BarcodeItem::HIBC_BLOCKF == BARCODE_HIBC_BLOCKF);
static_assert(BarcodeItem::HIBC_AZTEC == BARCODE_HIBC_AZTEC);
static_assert(BarcodeItem::DOTCODE == BARCODE_DOTCODE);
static_assert(BarcodeItem::HANXIN == BARCODE_HANXIN);
static_assert(BarcodeItem::CODE32 == BARCODE_CODE32);
static_assert(BarcodeItem::CHANNEL == BARCODE_CHANNEL);
static_assert(BarcodeItem::CODEONE == BARCODE_CODEONE);
static_assert(BarcodeItem::GRIDMATRIX == BARCODE_GRIDMATRIX);
static_assert(BarcodeItem::UPNQR == BARCODE_UPNQR);
static_assert(BarcodeItem::ULTRA == BARCODE_ULTRA);
static_assert(BarcodeItem::RMQR == BARCODE_RMQR);

namespace {

// The constant exists for its initialiser: the registration runs during static initialisation,
// with no explicit call. Its key must stay the one the constructor hands to the base class, so
// that the factory and the item agree on the type.
const bool barcodeItemRegistered = DesignElementsFactory::instance().registerCreator(
    QString::fromLatin1(TypeKey::BarcodeItem), {QObject::tr("Barcode Item"), QStringLiteral("Item")},
    [](QObject *owner, BaseDesignIntf *parent) -> BaseDesignIntf * {
        return new BarcodeItem(owner, parent);
    });

} // namespace

BarcodeItem::BarcodeItem(QObject *owner, QGraphicsItem *parent)
    : ContentItemDesignIntf(QString::fromLatin1(TypeKey::BarcodeItem), owner, parent)
{
}

// The new item starts with the default settings from the header; nothing of this item is copied
// into it.
BaseDesignIntf *BarcodeItem::createInstance(QObject *owner, QGraphicsItem *parent)
{
    return new BarcodeItem(owner, parent);
}

void BarcodeItem::setContent(const QString &content)
{
    assignProperty(m_content, content, "content");
}

// The text is taken by value because updateItemSize() passes m_content itself, which setContent()
// then overwrites. The copy keeps the template intact while its references are being replaced.
void BarcodeItem::expandText(QString text, DataSourceManager *dataManager, RenderPass pass)
{
    Q_UNUSED(pass)
    setContent(expandReferences(text, AllReferences, NoEscape, dataManager));
}

// Content is filled on the first pass only; on another pass just the base call and the visibility
// check run. Content that is not empty takes precedence over the data field.
void BarcodeItem::updateItemSize(DataSourceManager *dataManager, RenderPass pass, int maxHeight)
{
    if (m_content.isEmpty()) {
        // A field is read only if both its names are set and there is a data manager. An unknown
        // source or an invalid value leaves the content empty, which the visibility check below
        // then sees.
        if (!m_datasource.isEmpty() && !m_field.isEmpty() && dataManager) {
            if (IDataSource *source = dataManager->dataSource(m_datasource)) {
                const QVariant value = source->data(m_field);
                // A field's value is data: it is encoded as it stands, never read for references.
                if (value.isValid() && pass == FirstPass) {
                    setContent(value.toString());
                    // Once filled from the field, the content is no longer empty, so another first
                    // pass would take the expanding branch. The mark is what keeps a value that
                    // looks like a reference from being expanded there.
                    markExpanded();
                }
            }
        }
    } else if (pass == FirstPass && dataManager && !holdsExpandedContent()) {
        expandText(m_content, dataManager, pass);
        markExpanded();
    }
    // The base class runs after the content is settled, so it works with the final text and not
    // with the template.
    ContentItemDesignIntf::updateItemSize(dataManager, pass, maxHeight);
    // Emptiness is tested after expansion, so a template whose references all come out blank hides
    // the item too. Nothing here makes the item visible again.
    if (isEmpty() && m_hideIfEmpty)
        setItemVisible(false);
}

// Moves and turns the painter, then returns the rectangle to draw in, given in the turned
// coordinates. The result is only meaningful with that same painter state, and the caller has to
// save and restore it. The shifts use width and height alone, so they rely on rect() starting at
// 0,0.
QRectF BarcodeItem::targetRect(QPainter *painter) const
{
    const qreal w = rect().width();
    const qreal h = rect().height();
    switch (m_angle) {
    case Angle90:
        // For an item 200 wide and 50 high, the origin moves to (200, 0) and a local point (x, y)
        // lands on (200 - y, x). The returned 50 by 200 rectangle therefore covers exactly the 200
        // by 50 item.
        painter->translate(w, 0);
        painter->rotate(90);
        return QRectF(0, 0, h, w);
    case Angle180:
        painter->translate(w, h);
        painter->rotate(180);
        return rect();
    case Angle270:
        // With the same 200 by 50 item, a local point (x, y) lands on (y, 50 - x), so the swapped
        // rectangle again fills the item, now read from bottom to top.
        painter->translate(0, h);
        painter->rotate(270);
        return QRectF(0, 0, h, w);
    case Angle0:
        break;
    }
    return rect();
}

BarcodeSymbol BarcodeItem::symbol() const
{
    BarcodeSymbol symbol;
    // In the designer the references are not expanded, so the test value stands in for the
    // content; in other modes m_content is encoded as it is.
    symbol.setText(itemMode() == DesignMode ? m_testValue : m_content);
    symbol.setInputMode(m_inputMode);
    symbol.setSymbology(m_barcodeType);
    symbol.setWhitespace(m_whitespace);
    symbol.setVWhitespace(m_vWhitespace);
    symbol.setForeground(m_foregroundColor);
    symbol.setBackground(m_backgroundColor);
    // Despite its name this is no width in pixels: BarcodeSymbol hands it to zint as option_2, the
    // security level as option_1. What both mean depends on the symbology.
    symbol.setWidth(m_barcodeWidth);
    symbol.setSecurityLevel(m_securityLevel);
    symbol.setPdf417CodeWords(m_pdf417CodeWords);
    symbol.setHideText(m_hideText);
    symbol.setOption3(m_option3);
    symbol.setBorderType(m_borderType);
    symbol.setBorderWidth(m_borderWidth);
    return symbol;
}

void BarcodeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    painter->save();
    // A local copy is needed because render() is not const: it records the error text in the
    // symbol.
    BarcodeSymbol drawn = symbol();
    if (isSelected())
        painter->setOpacity(0.3);
    // This has to come after save() and before render(), since it changes the painter. The result
    // of render() can be ignored, as on failure it writes the error message into the target
    // itself.
    const QRectF target = targetRect(painter);
    drawn.render(painter, target);
    // Restored before the base class paints, so that its drawing is neither turned nor faded by
    // the selection opacity.
    painter->restore();
    ContentItemDesignIntf::paint(painter, option, widget);
}

// ---- properties ----

template <class T>
void BarcodeItem::assignUnlessLoading(T &field, const T &value, const char *name)
{
    // An equal value ends here, loading or not. While loading, a new value is only stored, which
    // keeps assignProperty() and its effects out of reading a template.
    if (field == value)
        return;
    if (isLoading()) {
        field = value;
        return;
    }
    assignProperty(field, value, name);
}

// The string given to each of these setters has to match the Q_PROPERTY name in the header. The
// setters up to whitespace call assignProperty() directly; those from angle on make the loading
// test first.
void BarcodeItem::setBarcodeType(BarcodeType value) { assignProperty(m_barcodeType, value, "barcodeType"); }
void BarcodeItem::setDatasource(const QString &value) { assignProperty(m_datasource, value, "datasource"); }
void BarcodeItem::setField(const QString &value) { assignProperty(m_field, value, "field"); }
void BarcodeItem::setTestValue(const QString &value) { assignProperty(m_testValue, value, "testValue"); }
void BarcodeItem::setForegroundColor(const QColor &value) { assignProperty(m_foregroundColor, value, "foregroundColor"); }
void BarcodeItem::setBackgroundColor(const QColor &value) { assignProperty(m_backgroundColor, value, "backgroundColor"); }
void BarcodeItem::setWhitespace(int value) { assignProperty(m_whitespace, value, "whitespace"); }
void BarcodeItem::setAngle(AngleType value) { assignUnlessLoading(m_angle, value, "angle"); }
void BarcodeItem::setBorderType(BorderType value) { assignUnlessLoading(m_borderType, value, "borderType"); }
void BarcodeItem::setBorderWidth(int value) { assignUnlessLoading(m_borderWidth, value, "borderWidth"); }
void BarcodeItem::setBarcodeWidth(int value) { assignUnlessLoading(m_barcodeWidth, value, "barcodeWidth"); }
void BarcodeItem::setSecurityLevel(int value) { assignUnlessLoading(m_securityLevel, value, "securityLevel"); }
void BarcodeItem::setPdf417CodeWords(int value) { assignUnlessLoading(m_pdf417CodeWords, value, "pdf417CodeWords"); }
void BarcodeItem::setInputMode(InputMode value) { assignUnlessLoading(m_inputMode, value, "inputMode"); }
void BarcodeItem::setHideText(bool value) { assignUnlessLoading(m_hideText, value, "hideText"); }
void BarcodeItem::setOption3(int value) { assignUnlessLoading(m_option3, value, "option3"); }

void BarcodeItem::setHideIfEmpty(bool value)
{
    if (m_hideIfEmpty == value)
        return;
    m_hideIfEmpty = value;
    // The old value can be given as !value because the test above has ruled out equality. There is
    // no assignProperty() here, as the flag is read when the size is updated and not when the
    // symbol is painted.
    notifyPropertyChanged(QStringLiteral("hideIfEmpty"), !value, value);
}

} // namespace Tabulon
