/*
 * Builds one of six report templates in memory and saves it to a file. writeTemplate makes an
 * engine with one page, puts the page frame on it and hands the page to the builder that matches
 * the shape's name. Most bands start from a list of columns, which addList turns into a data band
 * and a header band with the same widths. A band that belongs to another is tied to it through the
 * page's selection, so the parent has to exist before its dependants are added. Aggregates refer
 * to a data band by its object name and texts refer to fields by name, so renaming either means
 * changing those strings as well.
 */
#pragma once
// Report templates of the shapes report writers make, over the rows of make_shapes.py (data source
// "data", the sheet or table "目录"), for the render benchmark and the tests that compare outputs:
//   bordered      five bordered columns, a date and a two-decimal price, COUNT and SUM below
//   plain         the same columns without borders or formats, the total of the pages below
//   groups        a header, the entries and a footer with their COUNT and SUM for every category
//   masterdetail  every volume with its items, from a sub-query on the items database
//   pictures      a picture and a Code 128 barcode on every entry
//   cjk           titles that wrap, in three Chinese faces
// All carry a page header, column headers repeated on every page and "Page N of M" at the foot.
// Texts that pdftotext must read back as digits are set in a Latin face.

#include "banddesignintf.h"
#include "datadescriptors.h"
#include "datasourcemanager.h"
#include "designelementsfactory.h"
#include "pagedesignintf.h"
#include "reportengineprivate.h"

#include <QFont>
#include <QStringList>

namespace ReportShapes {

// These are the names writeTemplate compares against, so a new shape needs an entry here and a
// branch there.
inline QStringList names()
{
    return {QStringLiteral("bordered"), QStringLiteral("plain"), QStringLiteral("groups"),
            QStringLiteral("masterdetail"), QStringLiteral("pictures"), QStringLiteral("cjk")};
}

// A const at namespace scope has internal linkage, so several sources can include this header
// without clashing at link time.
const QString latinFace = QStringLiteral("DejaVu Sans");
const QString cjkFace = QStringLiteral("Noto Sans CJK SC");

// The defaults describe an unformatted, borderless, left-aligned text in the CJK face. The format
// and valueType fields are set as a pair wherever a column needs formatting; on their own they
// stay empty and 0.
struct TextOptions
{
    QString family = cjkFace;
    bool bold = false;
    int borders = 0;
    QString format;
    int valueType = 0;
    int alignment = int(Qt::AlignLeft | Qt::AlignVCenter);
    bool autoHeight = false;
};

inline Tabulon::BaseDesignIntf *addItem(Tabulon::BaseDesignIntf *band, const char *type, const QRectF &geometry)
{
    Tabulon::BaseDesignIntf *item =
        Tabulon::DesignElementsFactory::instance().createObject(QString::fromLatin1(type), band, band);
    // The name joins the band's name, the item type and the band's current child count, for
    // example entries_TextItem3 when the count is 3. The band must therefore have its final name
    // before items are added, and names stay distinct as long as items are only added.
    item->setObjectName(QStringLiteral("%1_%2%3")
                            .arg(band->objectName(), QString::fromLatin1(type))
                            .arg(band->childDesignItems().size()));
    item->setPos(geometry.topLeft());
    item->setSize(geometry.size());
    return item;
}

// Every option is written to the item, defaults included, so the result does not depend on what a
// new text item starts with. The point size is fixed at 10.
inline Tabulon::BaseDesignIntf *addText(Tabulon::BaseDesignIntf *band, const QString &content, const QRectF &geometry,
                                        const TextOptions &options = {})
{
    Tabulon::BaseDesignIntf *item = addItem(band, "TextItem", geometry);
    item->setProperty("content", content);
    QFont font(options.family, 10);
    font.setBold(options.bold);
    item->setProperty("font", font);
    item->setProperty("borders", options.borders);
    item->setProperty("format", options.format);
    item->setProperty("valueType", options.valueType);
    item->setProperty("alignment", options.alignment);
    item->setProperty("autoHeight", options.autoHeight);
    return item;
}

inline Tabulon::BaseDesignIntf *addBand(Tabulon::PageDesignIntf *page, Tabulon::BandDesignIntf::BandsType type,
                                        int height, Tabulon::BaseDesignIntf *parent = nullptr,
                                        const QString &name = QString())
{
    // The page attaches header, footer and detail bands to the selected band. Clearing first keeps
    // a selection left by an earlier call from becoming the parent by accident; with no parent
    // given, nothing is selected when the band is added.
    page->clearSelection();
    if (parent)
        parent->setSelected(true);
    Tabulon::BaseDesignIntf *band = page->addBand(type);
    // Set before the caller adds items, because addItem builds their names from it. An empty name
    // keeps the one the page gave the band.
    if (!name.isEmpty())
        band->setObjectName(name);
    // Automatic height is off so that the height given here holds; makeCjk turns it on again for
    // its rows.
    band->setProperty("autoHeight", false);
    band->setHeight(height);
    return band;
}

// One entry describes both the header cell and the content cell. The options apply to the content
// only, since addRow replaces them for headers.
struct Column
{
    QString header;
    QString content;
    qreal width;
    TextOptions options;
};

// One band of texts side by side.
inline void addRow(Tabulon::BaseDesignIntf *band, const QList<Column> &columns, int height, bool headers,
                   bool bordered)
{
    // Left edge of the next cell. For the bordered shape it runs 0, 300, 1200, 1450, 1600 and ends
    // at 1900, the width of the page header and footer texts.
    qreal x = 0;
    for (const Column &column : columns) {
        TextOptions options = column.options;
        // Headers start from fresh options, so a column's number or date format is never applied
        // to its title, and the Chinese titles get the CJK face even over a Latin column.
        if (headers) {
            options = TextOptions();
            options.bold = bordered;
            options.family = cjkFace;
        }
        // Borders are only switched on here; without the flag a content cell keeps the borders its
        // own options ask for.
        if (bordered)
            options.borders = Tabulon::BaseDesignIntf::AllLines;
        addText(band, headers ? column.header : column.content, QRectF(x, 0, column.width, height), options);
        x += column.width;
    }
}

inline void addPageFrame(Tabulon::PageDesignIntf *page)
{
    Tabulon::PageItemDesignIntf *pageItem = page->pageItem();
    for (const char *margin : {"topMargin", "bottomMargin", "leftMargin", "rightMargin"})
        pageItem->setProperty(margin, 10);
    addText(addBand(page, Tabulon::BandDesignIntf::PageHeader, 120), QStringLiteral("档案目录"),
            QRectF(0, 0, 1900, 100));
    TextOptions centred;
    centred.family = latinFace;
    centred.alignment = int(Qt::AlignHCenter | Qt::AlignVCenter);
    addText(addBand(page, Tabulon::BandDesignIntf::PageFooter, 60), QStringLiteral("Page $V{#PAGE} of $V{#PAGE_COUNT}"),
            QRectF(0, 0, 1900, 50), centred);
}

inline TextOptions latin(int alignment = int(Qt::AlignLeft | Qt::AlignVCenter))
{
    TextOptions options;
    options.family = latinFace;
    options.alignment = alignment;
    return options;
}

// Right-aligned with two decimals, so 12.5 is shown as 12.50 and the decimal points line up down
// the column.
inline TextOptions money()
{
    TextOptions options = latin(int(Qt::AlignRight | Qt::AlignVCenter));
    options.format = QStringLiteral("%.2f");
    options.valueType = 2;
    return options;
}

// A data band over "data" with its column headers above, repeated on every page.
inline Tabulon::BaseDesignIntf *addList(Tabulon::PageDesignIntf *page, const QList<Column> &columns, int height,
                                        bool bordered, const QString &name = QStringLiteral("entries"))
{
    // The data band comes first because the header band needs it as parent. It is returned so that
    // callers can hang footers, groups or details on it.
    Tabulon::BaseDesignIntf *rows = addBand(page, Tabulon::BandDesignIntf::Data, height, nullptr, name);
    rows->setProperty("datasource", QStringLiteral("data"));
    addRow(rows, columns, height, false, bordered);
    // The header keeps a height of 55 whatever the row height is, as with the 150 high rows of
    // makePictures.
    Tabulon::BaseDesignIntf *header = addBand(page, Tabulon::BandDesignIntf::DataHeader, 55, rows);
    header->setProperty("reprintOnEachPage", true);
    addRow(header, columns, 55, true, bordered);
    return rows;
}

// Both variants share columns, widths and row height, so they differ only in borders, bold
// headers, formats and the footer.
inline void makeBordered(Tabulon::PageDesignIntf *page, bool bordered)
{
    TextOptions date = latin();
    if (bordered) {
        date.format = QStringLiteral("yyyy-MM-dd");
        date.valueType = 1;
    }
    const QList<Column> columns{
        {QStringLiteral("档号"), QStringLiteral("$D{data.档号}"), 300, latin()},
        {QStringLiteral("题名"), QStringLiteral("$D{data.题名}"), 900, TextOptions()},
        {QStringLiteral("日期"), QStringLiteral("$D{data.日期}"), 250, date},
        {QStringLiteral("页数"), QStringLiteral("$D{data.页数}"), 150, latin(int(Qt::AlignRight | Qt::AlignVCenter))},
        {QStringLiteral("价格"), QStringLiteral("$D{data.价格}"), 300,
         bordered ? money() : latin(int(Qt::AlignRight | Qt::AlignVCenter))}};
    Tabulon::BaseDesignIntf *rows = addList(page, columns, 55, bordered);
    Tabulon::BaseDesignIntf *footer = addBand(page, Tabulon::BandDesignIntf::DataFooter, 55, rows);
    if (bordered) {
        TextOptions count;
        count.borders = Tabulon::BaseDesignIntf::AllLines;
        // The count spans the first three columns, 300 + 900 + 250 = 1450, so the page sum starts
        // at 1450 under its own column and the price sum at 1600. Changing a column width means
        // changing these positions too.
        addText(footer, QStringLiteral("共 $S{COUNT($D{data.档号},\"entries\")} 件"), QRectF(0, 0, 1450, 55), count);
        TextOptions sum = latin(int(Qt::AlignRight | Qt::AlignVCenter));
        sum.borders = Tabulon::BaseDesignIntf::AllLines;
        addText(footer, QStringLiteral("$S{SUM($D{data.页数},\"entries\")}"), QRectF(1450, 0, 150, 55), sum);
        TextOptions total = money();
        total.borders = Tabulon::BaseDesignIntf::AllLines;
        addText(footer, QStringLiteral("$S{SUM($D{data.价格},\"entries\")}"), QRectF(1600, 0, 300, 55), total);
    } else {
        addText(footer, QStringLiteral("Total $S{SUM($D{data.页数},\"entries\")}"), QRectF(0, 0, 1900, 50), latin());
    }
}

inline void makeGroups(Tabulon::PageDesignIntf *page)
{
    const QList<Column> columns{
        {QStringLiteral("档号"), QStringLiteral("$D{data.档号}"), 300, latin()},
        {QStringLiteral("题名"), QStringLiteral("$D{data.题名}"), 1150, TextOptions()},
        {QStringLiteral("页数"), QStringLiteral("$D{data.页数}"), 150, latin(int(Qt::AlignRight | Qt::AlignVCenter))},
        {QStringLiteral("价格"), QStringLiteral("$D{data.价格}"), 300, money()}};
    Tabulon::BaseDesignIntf *rows = addList(page, columns, 55, true);
    Tabulon::BaseDesignIntf *group = addBand(page, Tabulon::BandDesignIntf::GroupHeader, 55, rows);
    // The bare field name is expected here, not a $D{} expression as in the texts.
    group->setProperty("groupFieldName", QStringLiteral("类别"));
    TextOptions bold;
    bold.bold = true;
    bold.borders = Tabulon::BaseDesignIntf::AllLines;
    addText(group, QStringLiteral("类别：$D{data.类别}"), QRectF(0, 0, 1900, 55), bold);
    // The parent is the group header, not the data band, which pairs the footer with its group.
    // Its aggregates read the same as those in the data footer below; the band they stand in tells
    // a subtotal from the total.
    Tabulon::BaseDesignIntf *groupFooter = addBand(page, Tabulon::BandDesignIntf::GroupFooter, 55, group);
    addText(groupFooter, QStringLiteral("小计 $S{COUNT($D{data.档号},\"entries\")} 件"), QRectF(0, 0, 1600, 55), bold);
    TextOptions sum = money();
    sum.bold = true;
    sum.borders = Tabulon::BaseDesignIntf::AllLines;
    addText(groupFooter, QStringLiteral("$S{SUM($D{data.价格},\"entries\")}"), QRectF(1600, 0, 300, 55), sum);
    Tabulon::BaseDesignIntf *footer = addBand(page, Tabulon::BandDesignIntf::DataFooter, 55, rows);
    addText(footer, QStringLiteral("合计 $S{COUNT($D{data.档号},\"entries\")} 件"), QRectF(0, 0, 1600, 55), bold);
    addText(footer, QStringLiteral("$S{SUM($D{data.价格},\"entries\")}"), QRectF(1600, 0, 300, 55), sum);
}

// The items of every volume come from a sub-query on the items database, given the volume. The
// volume's field has a Latin name: the SQLite driver takes no other in a named parameter.
inline void makeMasterDetail(Tabulon::ReportEnginePrivate &engine, Tabulon::PageDesignIntf *page,
                             const QString &itemsDatabase)
{
    // The word items names three things in this function: this connection, the sub-query that runs
    // on it and the detail band. The connection's name has to match the one passed to addSubQuery.
    auto *connection = new Tabulon::ConnectionDesc;
    connection->setName(QStringLiteral("items"));
    connection->setDriver(QStringLiteral("QSQLITE"));
    connection->setDatabaseName(itemsDatabase);
    connection->setAutoconnect(true);
    engine.dataManager()->addConnection(connection);
    engine.dataManager()->addSubQuery(
        QStringLiteral("items"),
        QStringLiteral("SELECT \"件号\", \"题名\", \"页数\" FROM \"卷内\" WHERE \"卷号\" = $D{data.vol} ORDER BY \"件号\""),
        QStringLiteral("items"), QStringLiteral("data"));
    const QList<Column> volumes{
        {QStringLiteral("卷号"), QStringLiteral("$D{data.vol}"), 300, latin()},
        {QStringLiteral("件号"), QStringLiteral("$D{data.题名}"), 1300, TextOptions()},
        {QStringLiteral("页数"), QStringLiteral("$D{data.件数} 件"), 300, TextOptions()}};
    // The loop works on a copy, so volumes stays as it was. Only the master rows need this, as
    // bordered headers are bold already.
    QList<Column> bold = volumes;
    for (Column &column : bold)
        column.options.bold = true;
    Tabulon::BaseDesignIntf *master = addList(page, bold, 55, true, QStringLiteral("volumes"));
    // Selecting the master band as parent places the items under their volume.
    Tabulon::BaseDesignIntf *detail = addBand(page, Tabulon::BandDesignIntf::SubDetailBand, 55, master,
                                              QStringLiteral("items"));
    detail->setProperty("datasource", QStringLiteral("items"));
    // The widths repeat those of the volumes so that the cells line up. The headers are empty
    // because no header band is made for the items.
    const QList<Column> items{
        {QString(), QStringLiteral("$D{items.件号}"), 300, latin()},
        {QString(), QStringLiteral("$D{items.题名}"), 1300, TextOptions()},
        {QString(), QStringLiteral("$D{items.页数}"), 300, latin(int(Qt::AlignRight | Qt::AlignVCenter))}};
    addRow(detail, items, 55, false, true);
}

inline void makePictures(Tabulon::PageDesignIntf *page)
{
    const QList<Column> columns{
        {QStringLiteral("档号"), QStringLiteral("$D{data.档号}"), 300, latin()},
        {QStringLiteral("题名"), QStringLiteral("$D{data.题名}"), 700, TextOptions()}};
    Tabulon::BaseDesignIntf *rows = addList(page, columns, 150, true);
    // The two text columns end at 1000, which leaves room for the picture from 1020 to 1180 and
    // the barcode from 1220 to 1880. Both end above the row's height of 150.
    Tabulon::BaseDesignIntf *picture = addItem(rows, "ImageItem", QRectF(1020, 10, 160, 120));
    picture->setProperty("resourcePath", QStringLiteral("$D{data.图片}"));
    // The picture is fitted into its 160 by 120 box without distortion and centred in the space
    // left over.
    picture->setProperty("scale", true);
    picture->setProperty("keepAspectRatio", true);
    picture->setProperty("center", true);
    Tabulon::BaseDesignIntf *code = addItem(rows, "BarcodeItem", QRectF(1220, 10, 660, 130));
    code->setProperty("content", QStringLiteral("$D{data.档号}"));
    code->setProperty("barcodeType", 20);
}

inline void makeCjk(Tabulon::PageDesignIntf *page)
{
    TextOptions serif;
    serif.family = QStringLiteral("Noto Serif CJK SC");
    // Set before the copies below, so that sans and kai inherit the growing height and the top
    // alignment and differ only in face.
    serif.autoHeight = true;
    serif.alignment = int(Qt::AlignLeft | Qt::AlignTop);
    TextOptions sans = serif;
    sans.family = cjkFace;
    TextOptions kai = serif;
    kai.family = QStringLiteral("AR PL UKai CN");
    TextOptions number = latin(int(Qt::AlignLeft | Qt::AlignTop));
    const QList<Column> columns{{QStringLiteral("档号"), QStringLiteral("$D{data.档号}"), 300, number},
                                {QStringLiteral("题名"), QStringLiteral("$D{data.题名}"), 900, serif},
                                {QStringLiteral("责任者"), QStringLiteral("$D{data.责任者}"), 300, sans},
                                {QStringLiteral("备注"), QStringLiteral("$D{data.备注}"), 400, kai}};
    Tabulon::BaseDesignIntf *rows = addList(page, columns, 55, true);
    // addBand switched this off, so it has to be set after addList; otherwise the row would stay
    // 55 high under a title that wraps.
    rows->setProperty("autoHeight", true);
    // Cells of one row wrap to different heights. Stretching each to the tallest keeps the bottom
    // borders on one line.
    for (Tabulon::BaseDesignIntf *item : rows->childDesignItems())
        item->setProperty("stretchToMaxHeight", true);
    Tabulon::BaseDesignIntf *footer = addBand(page, Tabulon::BandDesignIntf::DataFooter, 55, rows);
    TextOptions count;
    addText(footer, QStringLiteral("共 $S{COUNT($D{data.档号},\"entries\")} 件"), QRectF(0, 0, 1900, 55), count);
}

// The shape's template; folder holds what the rows refer to (the items database of master-detail).
inline bool writeTemplate(const QString &shape, const QString &fileName, const QString &folder)
{
    Tabulon::ReportEnginePrivate engine;
    Tabulon::PageDesignIntf *page = engine.appendPage(QStringLiteral("page1"));
    addPageFrame(page);
    // An unknown name returns false before anything is saved. The folder is used by the
    // master-detail shape alone and needs no trailing slash.
    if (shape == QLatin1String("bordered") || shape == QLatin1String("plain"))
        makeBordered(page, shape == QLatin1String("bordered"));
    else if (shape == QLatin1String("groups"))
        makeGroups(page);
    else if (shape == QLatin1String("masterdetail"))
        makeMasterDetail(engine, page, folder + QStringLiteral("/items.db"));
    else if (shape == QLatin1String("pictures"))
        makePictures(page);
    else if (shape == QLatin1String("cjk"))
        makeCjk(page);
    else
        return false;
    // addBand can leave a parent band selected, so the selection is dropped before the template is
    // saved.
    page->clearSelection();
    return engine.saveToFile(fileName);
}

} // namespace ReportShapes
