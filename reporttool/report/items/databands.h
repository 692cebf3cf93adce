/*
 * Publishes band settings to Qt's meta-object system, so that code can read and write them by
 * property name. The six classes add no fields: the accessors named in the property lists are
 * inherited, and each list decides which settings its band type declares. The virtual overrides
 * answer what kind of band an object is, while createInstance lets code holding only a base
 * pointer make another of the same kind. The context menu tables in the source file refer to some
 * of these properties by name, so the two must change together.
 */
#pragma once
// The data band with its header and footer, and the sub-detail band with its header and footer.

#include "banddesignintf.h"

namespace Tabulon {

// Declares ten properties, six of which are the booleans offered in its context menu. startNewPage
// and startFromNewPage are separate settings with their own accessors and are easily confused. The
// splittable property is read through isSplittable, so access by name must use "splittable". No
// property has a NOTIFY signal, so a binding or property watcher learns nothing of a change
// through these declarations.
class DataBand : public DataBandDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(bool keepSubdetailTogether READ keepSubdetailTogether WRITE setKeepSubdetailTogether)
    Q_PROPERTY(bool splittable READ isSplittable WRITE setSplittable)
    Q_PROPERTY(bool keepFooterTogether READ keepFooterTogether WRITE setKeepFooterTogether)
    Q_PROPERTY(bool sliceLastRow READ sliceLastRow WRITE setSliceLastRow)
    Q_PROPERTY(int columnsCount READ columnsCount WRITE setColumnsCount)
    Q_PROPERTY(BandColumnsLayoutType columnsFillDirection READ columnsFillDirection WRITE setColumnsFillDirection)
    Q_PROPERTY(bool startNewPage READ startNewPage WRITE setStartNewPage)
    Q_PROPERTY(bool startFromNewPage READ startFromNewPage WRITE setStartFromNewPage)
    Q_PROPERTY(QColor alternateBackgroundColor READ alternateBackgroundColor WRITE setAlternateBackgroundColor)
    Q_PROPERTY(bool useAlternateBackgroundColor READ useAlternateBackgroundColor WRITE setUseAlternateBackgroundColor)
public:
    explicit DataBand(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    // Overridden in each of the six classes. A new band class that leaves it out would inherit its
    // parent's version and produce an object of the parent's type.
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool isUnique() const override { return false; }
    bool isData() const override { return true; }
    // Also called from the constructor, so an implementation must not depend on anything set up
    // later.
    QColor bandColor() const override;
    void addContextMenuActions(QMenu *menu) override;
    void handleContextMenuAction(QAction *action) override;
};

// Derives from BandDesignIntf rather than DataBandDesignIntf, so it cannot be used where a data
// band pointer is expected. Its list has no splittable entry, although DataFooterBand reaches
// those accessors through the same base.
class DataHeaderBand : public BandDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(bool reprintOnEachPage READ reprintOnEachPage WRITE setReprintOnEachPage)
    Q_PROPERTY(int columnsCount READ columnsCount WRITE setColumnsCount)
    Q_PROPERTY(BandColumnsLayoutType columnsFillDirection READ columnsFillDirection WRITE setColumnsFillDirection)
    Q_PROPERTY(bool printAlways READ printAlways WRITE setPrintAlways)
    Q_PROPERTY(bool repeatOnEachRow READ repeatOnEachRow WRITE setRepeatOnEachRow)
public:
    explicit DataHeaderBand(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool isUnique() const override { return false; }
    bool isHeader() const override { return true; }
    QColor bandColor() const override;
    void addContextMenuActions(QMenu *menu) override;
    void handleContextMenuAction(QAction *action) override;
};

// Of its four properties only printAlways is in the menu table; splittable is boolean too but is
// not offered there.
class DataFooterBand : public BandDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(int columnsCount READ columnsCount WRITE setColumnsCount)
    Q_PROPERTY(bool splittable READ isSplittable WRITE setSplittable)
    Q_PROPERTY(BandColumnsLayoutType columnsFillDirection READ columnsFillDirection WRITE setColumnsFillDirection)
    Q_PROPERTY(bool printAlways READ printAlways WRITE setPrintAlways)
public:
    explicit DataFooterBand(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool isUnique() const override { return false; }
    bool isFooter() const override { return true; }
    QColor bandColor() const override;
    void addContextMenuActions(QMenu *menu) override;
    void handleContextMenuAction(QAction *action) override;
};

// Shares DataBand's base but declares six of its ten properties, leaving out
// keepSubdetailTogether, sliceLastRow, startNewPage and startFromNewPage. It does not override the
// menu methods, so DataBand's entries do not appear on it.
class SubDetailBand : public DataBandDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(bool splittable READ isSplittable WRITE setSplittable)
    Q_PROPERTY(int columnsCount READ columnsCount WRITE setColumnsCount)
    Q_PROPERTY(BandColumnsLayoutType columnsFillDirection READ columnsFillDirection WRITE setColumnsFillDirection)
    Q_PROPERTY(bool keepFooterTogether READ keepFooterTogether WRITE setKeepFooterTogether)
    Q_PROPERTY(QColor alternateBackgroundColor READ alternateBackgroundColor WRITE setAlternateBackgroundColor)
    Q_PROPERTY(bool useAlternateBackgroundColor READ useAlternateBackgroundColor WRITE setUseAlternateBackgroundColor)
public:
    explicit SubDetailBand(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool isUnique() const override { return false; }
    // The sub-detail band, its header and its footer all return 1, which puts them on the same
    // level; the value has to stay equal in all three. The data band group does not override this
    // and keeps the inherited level.
    int bandNestingLevel() const override { return 1; }
    QColor bandColor() const override;
};

// Unlike DataHeaderBand, declares neither reprintOnEachPage nor repeatOnEachRow, so a rule table
// for this class could not simply reuse the data header's.
class SubDetailHeaderBand : public BandDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(int columnsCount READ columnsCount WRITE setColumnsCount)
    Q_PROPERTY(BandColumnsLayoutType columnsFillDirection READ columnsFillDirection WRITE setColumnsFillDirection)
    Q_PROPERTY(bool printAlways READ printAlways WRITE setPrintAlways)
public:
    explicit SubDetailHeaderBand(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool isUnique() const override { return false; }
    bool isHeader() const override { return true; }
    int bandNestingLevel() const override { return 1; }
    QColor bandColor() const override;
};

// Declares the same four properties as DataFooterBand but has no menu overrides, so printAlways
// gets no menu entry from this class.
class SubDetailFooterBand : public BandDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(int columnsCount READ columnsCount WRITE setColumnsCount)
    Q_PROPERTY(bool splittable READ isSplittable WRITE setSplittable)
    Q_PROPERTY(BandColumnsLayoutType columnsFillDirection READ columnsFillDirection WRITE setColumnsFillDirection)
    Q_PROPERTY(bool printAlways READ printAlways WRITE setPrintAlways)
public:
    explicit SubDetailFooterBand(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool isUnique() const override { return false; }
    bool isFooter() const override { return true; }
    int bandNestingLevel() const override { return 1; }
    QColor bandColor() const override;
};

} // namespace Tabulon
