#pragma once

#include "collectioncontainer.h"
#include "propertymarkers.h"

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QMap>
#include <QObject>
#include <QPen>
#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <QVector>

#include <functional>

class QAction;
class QMenu;
class QPainter;

namespace Tabulon {

class BaseDesignIntf;
class DataSourceManager;
class PageDesignIntf;
struct ReportSettings;

// In which world an object lives: a designer page, a prepared page, printing, or editing.
enum ItemMode { DesignMode = 1, PreviewMode = 2, PrintMode = 4, EditMode = 8 };
// The renderer's passes.
enum RenderPass { FirstPass = 1, SecondPass = 2 };

// Graphics-item types of ours: walks of the tree, done for every row's copy, tell design objects
// from the markers and labels drawn beside them without a cross cast, which climbs the whole
// class hierarchy.
enum DesignGraphicsType {
    DesignObjectType = QGraphicsItem::UserType + 0x7462,
    DesignDecorationType
};

// A rectangle drawn around an object on a designer page: the selection frame or the magnet mark.
class Marker : public QGraphicsItem
{
public:
    Marker(QGraphicsItem *parent = nullptr, BaseDesignIntf *owner = nullptr);
    int type() const override { return DesignDecorationType; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void setRect(const QRectF &rect);
    QRectF rect() const;
    virtual QColor color() const;
    void setColor(const QColor &color);
    BaseDesignIntf *owner() const;

private:
    QRectF m_rect;
    QColor m_color;
    BaseDesignIntf *m_owner;
};

// The selection frame; it hands the mouse to its owner.
class SelectionMarker : public Marker
{
public:
    SelectionMarker(QGraphicsItem *parent = nullptr, BaseDesignIntf *owner = nullptr);
    QColor color() const override;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
};

// The common base of every object of a report: items, layouts, bands and the page item. One class
// serves the designer's page scene, the renderer (which clones objects onto prepared pages) and
// the template reader and writer (which save and restore its properties by name).
// Geometry is in scene units of 0.1 mm: 10 a millimetre, 254 an inch.
class BaseDesignIntf : public QObject, public QGraphicsItem, public ICollectionContainer,
                       public ObjectLoadingStateIntf
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
    friend class SelectionMarker;
    friend class BandMarker;
    Q_PROPERTY(QRect geometry READ geometry WRITE setGeometryProperty NOTIFY geometryChanged)
    Q_PROPERTY(ACollectionProperty children READ fakeCollectionReader DESIGNABLE false)
    Q_PROPERTY(qreal zOrder READ zValue WRITE setZValueProperty DESIGNABLE false)
    Q_PROPERTY(BorderLines borders READ borderLines WRITE setBorderLinesFlags)
    Q_PROPERTY(QString parentName READ parentReportItemName WRITE setParentReportItem DESIGNABLE false)
    Q_PROPERTY(qreal borderLineSize READ borderLineSize WRITE setBorderLineSize)
    Q_PROPERTY(bool isVisible READ isVisible WRITE setItemVisible DESIGNABLE false)
    Q_PROPERTY(bool shadow READ isShadow WRITE setShadow)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(bool geometryLocked READ isGeometryLocked WRITE setGeometryLocked)
    Q_PROPERTY(BorderStyle borderStyle READ borderStyle WRITE setBorderStyle)

public:
    enum BGMode { TransparentMode = 0, OpaqueMode = 1 };
    Q_ENUM(BGMode)
    enum BorderStyle { NoStyle = 0, Solid = 1, Dashed = 2, Dot = 3, DashDot = 4, DashDotDot = 5,
                       Doubled = 7 };
    Q_ENUM(BorderStyle)
    enum BrushStyle { NoBrush = 0, SolidPattern = 1, Dense1Pattern = 2, Dense2Pattern = 3,
                      Dense3Pattern = 4, Dense4Pattern = 5, Dense5Pattern = 6, Dense6Pattern = 7,
                      Dense7Pattern = 8, HorPattern = 9, VerPattern = 10, CrossPattern = 11,
                      BDiagPattern = 12, FDiagPattern = 13 };
    Q_ENUM(BrushStyle)
    enum ResizeFlags { Fixed = 0, ResizeLeft = 1, ResizeRight = 2, ResizeTop = 4, ResizeBottom = 8,
                       AllDirections = 15 };
    Q_ENUM(ResizeFlags)
    enum MoveFlags { None = 0, LeftRight = 1, TopBotom = 2, All = 3 };
    Q_ENUM(MoveFlags)
    enum BorderSide { NoLine = 0, TopLine = 1, BottomLine = 2, LeftLine = 4, RightLine = 8,
                      AllLines = 15 };
    Q_ENUM(BorderSide)
    Q_DECLARE_FLAGS(BorderLines, BorderSide)
    Q_FLAG(BorderLines)
    enum ObjectState { ObjectLoading = 0, ObjectLoaded = 1, ObjectCreated = 2 };
    Q_ENUM(ObjectState)
    enum ItemAlign { LeftItemAlign = 0, RightItemAlign = 1, CenterItemAlign = 2,
                     ParentWidthItemAlign = 3, DesignedItemAlign = 4 };
    Q_ENUM(ItemAlign)
    enum UnitType { Millimeters = 0, Inches = 1 };
    Q_ENUM(UnitType)

    BaseDesignIntf(const QString &storageTypeName, QObject *owner = nullptr,
                   QGraphicsItem *parent = nullptr);
    ~BaseDesignIntf() override;

    // ---- virtual operations, overridden by the concrete objects ----
    virtual BGMode backgroundMode() const;
    virtual void setBackgroundMode(BGMode mode);
    virtual qreal width() const;
    virtual qreal widthMM() const;
    virtual void setWidth(qreal width);
    virtual qreal height() const;
    virtual qreal heightMM() const;
    virtual void setHeight(qreal height);
    virtual QPointF posMM() const;
    virtual int opacity() const;
    virtual void setOpacity(int opacity);
    virtual void setSize(QSizeF size);
    virtual QSizeF size() const;
    virtual QSizeF sizeMM() const;
    virtual QRect geometry() const;
    virtual void moveRight();
    virtual void moveLeft();
    virtual void moveDown();
    virtual void moveUp();
    virtual void sizeRight();
    virtual void sizeLeft();
    virtual void sizeUp();
    virtual void sizeDown();
    virtual void setItemMode(ItemMode mode);
    virtual void setBorderLinesFlags(BorderLines flags);
    virtual void updateItemSize(DataSourceManager *dataManager, RenderPass pass = FirstPass,
                                int maxHeight = 0);
    virtual bool isNeedUpdateSize(RenderPass pass) const;
    virtual BaseDesignIntf *cloneItem(ItemMode mode, QObject *owner = nullptr,
                                      QGraphicsItem *parent = nullptr);
    virtual BaseDesignIntf *cloneWithoutChildren(ItemMode mode, QObject *owner = nullptr,
                                                 QGraphicsItem *parent = nullptr);
    virtual BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) = 0;
    virtual void copyPropertiesFrom(QObject *source);
    virtual bool canSplitAt(int height);
    virtual qreal minimumHeight() const;
    virtual bool isSplittable() const;
    virtual bool isEmpty() const;
    virtual BaseDesignIntf *cloneTopPart(int height, QObject *owner = nullptr,
                                         QGraphicsItem *parent = nullptr);
    virtual BaseDesignIntf *cloneBottomPart(int height, QObject *owner = nullptr,
                                            QGraphicsItem *parent = nullptr);
    virtual BaseDesignIntf *cloneAsEmpty(int height, QObject *owner = nullptr,
                                         QGraphicsItem *parent = nullptr);
    virtual void restoreParentLink();
    virtual void beforeDelete();
    virtual QWidget *createEditorWidget();
    virtual void setItemAlign(ItemAlign align);
    virtual bool isBand() const;
    virtual bool containerFlag() const;
    virtual bool canContainChildren() const;
    virtual QMap<QString, QString> translatableProperties() const;
    virtual void setWatermark(bool watermark);
    virtual void geometryChangedEvent(QRectF newRect, QRectF oldRect);
    virtual QPen borderPen(BorderSide side) const;
    virtual QColor kindColor() const;
    virtual void updateItemFlags();
    virtual void onItemModeChanged(ItemMode mode);
    virtual void addClonedChild(BaseDesignIntf *child);
    virtual void onParentChanged(BaseDesignIntf *newParent);
    virtual void resolveLinks();
    virtual bool drawsDesignFrame() const;
    virtual QColor selectionMarkerColor() const;
    virtual void addContextMenuActions(QMenu *menu);
    virtual void handleContextMenuAction(QAction *action);

    // ---- QGraphicsItem ----
    QRectF boundingRect() const override;
    // Where the item may paint, in its own coordinates: its bounding rectangle and its shadow.
    QRectF paintBounds() const;
    // Final: the arrangement of a band's children relies on it (siblingsCollide).
    QPainterPath shape() const final;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // ---- properties and their accessors ----
    QString storageTypeName() const;
    QString typeKey() const;
    void setTypeKey(const QString &key);
    QRectF rect() const;
    void setGeometry(QRectF rect);
    void setGeometryProperty(QRect rect);
    ACollectionProperty fakeCollectionReader() const;
    void setZValueProperty(qreal value);
    BorderLines borderLines() const;
    QString parentReportItemName() const;
    void setParentReportItem(const QString &name);
    qreal borderLineSize() const;
    void setBorderLineSize(qreal size);
    void setItemVisible(bool visible);
    bool isShadow() const;
    void setShadow(bool shadow);
    QColor borderColor() const;
    void setBorderColor(const QColor &color);
    bool isGeometryLocked() const;
    void setGeometryLocked(bool locked);
    BorderStyle borderStyle() const;
    void setBorderStyle(BorderStyle style);

    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);
    BrushStyle backgroundBrushStyle() const;
    void setBackgroundBrushStyle(BrushStyle style);
    bool isWatermark() const;
    bool fillInSecondPass() const;
    void setFillInSecondPass(bool value);
    int margin() const;
    void setMargin(int margin);
    QFont font() const;
    void setFont(const QFont &font);
    QColor fontColor() const;
    void setFontColor(const QColor &color);
    ItemAlign itemAlign() const;
    ItemMode itemMode() const;
    // Whether the item was ever placed in a scene other than a print run's: the scene may still
    // hold markers and labels of its own beside it, so it must be deleted on the scene's thread.
    bool hasBeenInAScene() const { return m_hasBeenInAScene; }
    ObjectState objectState() const;
    ResizeFlags resizeFlags() const;
    MoveFlags moveFlags() const;
    bool isPositionFixed() const;
    void setPositionFixed(bool fixed);
    void setResizeFlags(ResizeFlags flags);
    void setMoveFlags(MoveFlags flags);
    bool drawEmptyPattern() const;
    void setDrawEmptyPattern(bool value);
    int handleHalfSize() const;
    QRectF topHandleArea() const;
    QRectF bottomHandleArea() const;
    QRectF leftHandleArea() const;
    QRectF rightHandleArea() const;
    QRectF previousGeometry() const;

    // ---- units ----
    UnitType unitType() const;
    void setUnitType(UnitType unit);
    qreal unitsPerDisplayUnit() const;

    // ---- alignment ----
    void setItemPos(const QPointF &pos);
    void setItemPos(qreal x, qreal y);
    void updateItemAlign();

    // ---- painting helpers ----
    void setupPainter(QPainter *painter) const;
    static QFont toSceneFont(const QFont &font);
    // The line a border side is drawn along, inset into the rectangle by inset.
    static QLineF borderEdge(BorderSide side, const QRectF &rect, qreal inset = 0);
    void drawBackground(QPainter *painter);
    // The opacity an opaque background is filled with.
    qreal backgroundFillOpacity() const;
    void drawShadow(QPainter *painter, QRectF rect, qreal size) const;
    void invalidateRect(const QRectF &rect);

    // ---- notifications ----
    void notifyPropertyChanged(const QString &name, const QVariant &oldValue, const QVariant &newValue);
    // A property setter's usual work: nothing when the value is unchanged, else store it, repaint
    // and notify the name with old and new value. True when the value changed.
    template <class T>
    bool assignProperty(T &field, const T &value, const char *name)
    {
        if (field == value)
            return false;
        const T old = field;
        field = value;
        update();
        // Nothing is told while loading: a clone copies every property.
        if (!isLoading())
            notifyPropertyChanged(QLatin1String(name), QVariant::fromValue(old), QVariant::fromValue(value));
        return true;
    }
    void emitObjectNamePropertyChanged(const QString &oldName, const QString &newName);
    void emitPosChanged(QPointF newPos, QPointF oldPos);

    // ---- designer interaction ----
    bool isMousePressed() const;
    void openEditorDialog();
    // Runs the editor in a modal dialog until the editor closes; the dialog takes the editor's
    // window title unless a title is given.
    void showEditorInDialog(QWidget *editor, const QString &title = QString());
    void setSnapHighlight(bool on);
    void updateSelectionMarker();
    // The context menu without running it: the common entries, then the subclass's own. The
    // designer runs it at the pointer and hands the chosen entry to performContextMenuAction.
    void buildContextMenu(QMenu *menu);
    void performContextMenuAction(QAction *action);

    // ---- where the object lives ----
    PageDesignIntf *page() const;
    QObject *reportEditor() const;
    SelectionMarker *selectionMarker() const;

    // ---- text expansion through the process-wide script engine manager ----
    QString expandDataFields(QString text, int escapeMode, DataSourceManager *dataManager);
    QString expandScripts(QString text, DataSourceManager *dataManager);
    QString expandUserVariables(QString text, RenderPass pass, int escapeMode,
                                DataSourceManager *dataManager);
    // The references of the kinds given (ReferenceKind) in one walk: the values put in are never
    // read for references again. Fields are read by readField when one is given.
    QString expandReferences(const QString &text, int kinds, int escapeMode, DataSourceManager *dataManager,
                             const std::function<bool(const QString &, QVariant &)> &readField = {});

    // ---- tree ----
    int type() const override { return DesignObjectType; }
    QList<BaseDesignIntf *> childDesignItems() const;
    QList<BaseDesignIntf *> allDescendantDesignItems() const;
    BaseDesignIntf *childByName(const QString &name) const;
    void applyReportSettings(ReportSettings *settings);
    ReportSettings *reportSettings() const;
    void resolveLinksRecursive();
    BaseDesignIntf *sourceItem() const;
    void setSourceItem(BaseDesignIntf *item);
    QString sourceName() const;
    void setSourceName(const QString &name);
    QVariant &scriptValue();
    // Whether anything listens to the signal: a fresh copy has no script handlers to drop.
    bool hasReceivers(const QMetaMethod &signal) const;

    // ---- ICollectionContainer ----
    QObject *createCollectionItem(const QString &collectionName, const QString &typeName) override;
    int collectionItemCount(const QString &collectionName) override;
    QObject *collectionItemAt(const QString &collectionName, int index) override;
    void collectionLoadFinished(const QString &collectionName) override;

    // ---- ObjectLoadingStateIntf ----
    bool isLoading() const override;
    void beginLoading() override;
    void finishLoading() override;

    // ---- script-callable, in the object's display unit ----
    Q_INVOKABLE QString setItemWidth(qreal width);
    Q_INVOKABLE QString setItemHeight(qreal height);
    Q_INVOKABLE qreal getItemWidth();
    Q_INVOKABLE qreal getItemHeight();
    Q_INVOKABLE qreal getItemPosX();
    Q_INVOKABLE qreal getItemPosY();
    Q_INVOKABLE qreal getAbsolutePosX();
    Q_INVOKABLE qreal getAbsolutePosY();
    Q_INVOKABLE QString setItemPosX(qreal xValue);
    Q_INVOKABLE QString setItemPosY(qreal yValue);

signals:
    void geometryChanged(QObject *object, QRectF newGeometry, QRectF oldGeometry);
    void posChanging(QObject *object, QPointF newPos, QPointF oldPos);
    void posChanged(QObject *object, QPointF newPos, QPointF oldPos);
    void itemSelected(Tabulon::BaseDesignIntf *item);
    void itemSelectedHasBeenChanged(BaseDesignIntf *item, bool value);
    void loadCollectionFinished(QString collectionName);
    void objectLoaded(QObject *object);
    void objectChanged(QObject *object);
    void propertyChanged(QString propertName, QVariant oldValue, QVariant newValue);
    void propertyObjectNameChanged(QString oldValue, QString newValue);
    void propertyesChanged(QVector<QString> propertyNames);
    void itemAlignChanged(BaseDesignIntf *item, ItemAlign oldValue, ItemAlign newValue);
    void itemVisibleHasChanged(BaseDesignIntf *item);
    void beforeRender();
    void afterData();
    void afterRender();

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private slots:
    void onChangeGeometryTimeOut();

private:
    int resizeDirectionAt(const QPointF &point) const;
    void resizeByDrag(const QGraphicsSceneMouseEvent *event);
    bool moveByDrag(const QGraphicsSceneMouseEvent *event);
    void moveOtherSelected(const QPointF &offset);
    void repaintHandles(int direction);
    QPointF alignedPos(const QPointF &requested) const;
    void parentMargins(qreal *left, qreal *right) const;
    void drawBorderLines(QPainter *painter, const QRectF &rect) const;
    void drawBorderLine(QPainter *painter, BorderSide side, const QRectF &rect) const;
    void drawDesignFrame(QPainter *painter, const QRectF &rect) const;
    void copyWritableProperties(const QObject *source, bool withObjectName);

    QString m_storageTypeName;
    QString m_typeKey;
    QRectF m_rect = QRectF(0, 0, 200, 50);
    QRectF m_previousGeometry;
    QRectF m_topHandle, m_bottomHandle, m_leftHandle, m_rightHandle;
    int m_handleHalfSize = 10;
    ResizeFlags m_resizeFlags = AllDirections;
    MoveFlags m_moveFlags = All;
    bool m_positionFixed = false;
    int m_savedMoveFlags = All;
    int m_savedResizeFlags = AllDirections;
    bool m_savedPositionFixed = false;
    bool m_geometryLocked = false;
    ItemMode m_itemMode = DesignMode;
    ObjectState m_objectState = ObjectCreated;
    UnitType m_unitType = Millimeters;
    QFont m_font;
    QColor m_fontColor = Qt::black;
    QPen m_pen;
    BorderLines m_borderLines = NoLine;
    qreal m_borderLineSize = 1;
    BorderStyle m_borderStyle = Solid;
    QColor m_borderColor = Qt::black;
    BGMode m_backgroundMode = OpaqueMode;
    QColor m_backgroundColor = Qt::white;
    BrushStyle m_backgroundBrushStyle = SolidPattern;
    int m_opacity = 100;
    int m_margin = 4;
    ItemAlign m_itemAlign = DesignedItemAlign;
    bool m_reAligning = false;
    bool m_shadow = false;
    bool m_watermark = false;
    bool m_fillInSecondPass = false;
    bool m_drawEmptyPattern = true;
    ReportSettings *m_reportSettings = nullptr;
    QPointer<BaseDesignIntf> m_sourceItem;
    QString m_sourceName;
    QVariant m_scriptValue;
    SelectionMarker *m_selectionMarker = nullptr;
    bool m_hasBeenInAScene = false;
    Marker *m_snapMarker = nullptr;

    // Mouse state, driven by the interaction handlers.
    QPointF m_pressPos;
    QRectF m_pressGeometry;
    int m_resizeDirection = 0;
    bool m_pressed = false;
    bool m_geometryChangeArmed = false;
    bool m_snapHighlight = false;
    QList<QRectF> m_handlesToRepaint;
};

// The design object a graphics item is, or null.
inline BaseDesignIntf *designObjectOf(const QGraphicsItem *item)
{
    if (!item)
        return nullptr;
    auto *graphicsItem = const_cast<QGraphicsItem *>(item);
    switch (item->type()) {
    case DesignObjectType:
        return static_cast<BaseDesignIntf *>(graphicsItem);
    case DesignDecorationType:
        return nullptr;
    default:
        // A class of ours that answers with a type of its own, or an item under destruction.
        return dynamic_cast<BaseDesignIntf *>(graphicsItem);
    }
}

} // namespace Tabulon

Q_DECLARE_OPERATORS_FOR_FLAGS(Tabulon::BaseDesignIntf::BorderLines)
