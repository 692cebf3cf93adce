#pragma once
// Rendered pages stored in the template document form and read back: as a file, a string or bytes.
// The list belongs to its holder (engine, preview); its page items are shared with the list's
// other holders.

#include "pageitemdesignintf.h"
#include "scriptenginecontext.h"

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QString>

namespace Tabulon {

class ItemsReaderIntf;

class IPreparedPages
{
public:
    virtual ~IPreparedPages() = default;
    virtual bool readFromFile(const QString &fileName) = 0;
    virtual bool readFromString(const QString &content) = 0;
    virtual bool readFromByteArray(QByteArray *data) = 0;
    virtual bool writeToFile(const QString &fileName) = 0;
    virtual QString writeToString() = 0;
    virtual QByteArray writeToByteArray() = 0;
    virtual void clear() = 0;
};

class PreparedPages : public IPreparedPages
{
public:
    // The list is not owned and must outlive this object.
    explicit PreparedPages(ReportPages *pages);

    bool readFromFile(const QString &fileName) override;
    bool readFromString(const QString &content) override;
    bool readFromByteArray(QByteArray *data) override;
    bool writeToFile(const QString &fileName) override;
    QString writeToString() override;
    QByteArray writeToByteArray() override;
    void clear() override;

    // The reader's current object read as a rendered page; null when it cannot be read.
    static PageItemDesignIntf::Ptr readPage(ItemsReaderIntf &reader);
    // The same into a new page of the caller's; false when it cannot be read.
    static bool readPageInto(ItemsReaderIntf &reader, PageItemDesignIntf *page);

private:
    bool readPages(ItemsReaderIntf &reader);

    ReportPages *m_pages;
};

} // namespace Tabulon
