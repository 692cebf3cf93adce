/*
 * Specialises BandDesignIntf into five bands that differ in colour, in whether they count as
 * header or footer, and in the print rules they carry. The rules are Qt properties, so code that
 * knows just a property name, such as the page footer's menu handling, can set them.
 * createInstance lets a caller holding a base pointer make another band of the same class.
 */
#pragma once
// The bands that belong to the page or the report as a whole: page header and footer, report
// header and footer, and the tear-off band kept at the bottom of the page.

#include "banddesignintf.h"

namespace Tabulon {

// Both rules start out true. The setters here are plain stores, while those of PageFooter also
// repaint the band and announce the change.
class PageHeader : public BandDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(bool printOnFirstPage READ printOnFirstPage WRITE setPrintOnFirstPage)
    Q_PROPERTY(bool printOnLastPage READ printOnLastPage WRITE setPrintOnLastPage)
public:
    explicit PageHeader(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool isHeader() const override { return true; }
    QColor bandColor() const override;
    bool printOnFirstPage() const { return m_printOnFirstPage; }
    void setPrintOnFirstPage(bool value) { m_printOnFirstPage = value; }
    bool printOnLastPage() const { return m_printOnLastPage; }
    void setPrintOnLastPage(bool value) { m_printOnLastPage = value; }

private:
    bool m_printOnFirstPage = true;
    bool m_printOnLastPage = true;
};

class PageFooter : public BandDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(bool printOnFirstPage READ printOnFirstPage WRITE setPrintOnFirstPage)
    Q_PROPERTY(bool printOnLastPage READ printOnLastPage WRITE setPrintOnLastPage)
    Q_PROPERTY(bool removeGap READ removeGap WRITE setRemoveGap)
public:
    explicit PageFooter(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool isFooter() const override { return true; }
    QColor bandColor() const override;
    // Builds the checkable entries that handleContextMenuAction later recognises by their text;
    // change the two together.
    void addContextMenuActions(QMenu *menu) override;
    void handleContextMenuAction(QAction *action) override;
    bool printOnFirstPage() const { return m_printOnFirstPage; }
    void setPrintOnFirstPage(bool value);
    bool printOnLastPage() const { return m_printOnLastPage; }
    void setPrintOnLastPage(bool value);
    bool removeGap() const { return m_removeGap; }
    void setRemoveGap(bool value) { m_removeGap = value; }

private:
    bool m_printOnFirstPage = true;
    bool m_printOnLastPage = true;
    // Just a stored setting at this level: setRemoveGap neither repaints nor notifies.
    bool m_removeGap = false;
};

// The accessors of splittable are inherited; declaring the property here makes it reachable by
// name for this band.
class ReportHeader : public BandDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(bool splittable READ isSplittable WRITE setSplittable)
    Q_PROPERTY(bool printBeforePageHeader READ printBeforePageHeader WRITE setPrintBeforePageHeader)
public:
    explicit ReportHeader(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool isHeader() const override { return true; }
    QColor bandColor() const override;
    bool printBeforePageHeader() const { return m_printBeforePageHeader; }
    void setPrintBeforePageHeader(bool value)
    {
        // The base helper receives the member itself together with the property name, which must
        // match the Q_PROPERTY above.
        changeRule(m_printBeforePageHeader, value, "printBeforePageHeader");
    }

private:
    bool m_printBeforePageHeader = false;
};

// Adds no state of its own: both properties expose accessors inherited from the base class.
class ReportFooter : public BandDesignIntf
{
    Q_OBJECT
    Q_PROPERTY(int maxScalePercent READ maxScalePercent WRITE setMaxScalePercent)
    Q_PROPERTY(bool splittable READ isSplittable WRITE setSplittable)
public:
    explicit ReportFooter(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool isFooter() const override { return true; }
    QColor bandColor() const override;
};

// Counts as a footer, but outside design mode the page does not stack it with the other bands:
// PageItemDesignIntf::positionTearOffBand puts it near the bottom edge.
class TearOffBand : public BandDesignIntf
{
    Q_OBJECT
public:
    explicit TearOffBand(QObject *owner = nullptr, QGraphicsItem *parent = nullptr);
    BaseDesignIntf *createInstance(QObject *owner, QGraphicsItem *parent) override;
    bool isFooter() const override { return true; }
    QColor bandColor() const override;
};

} // namespace Tabulon
