#pragma once

#include <QString>

class QObject;

namespace Tabulon {

// An object whose named collections the template reader fills and the writer enumerates.
class ICollectionContainer
{
public:
    virtual ~ICollectionContainer() = default;
    virtual QObject *createCollectionItem(const QString &collectionName, const QString &typeName) = 0;
    virtual int collectionItemCount(const QString &collectionName) = 0;
    virtual QObject *collectionItemAt(const QString &collectionName, int index) = 0;
    virtual void collectionLoadFinished(const QString &collectionName) = 0;
};

// Whether an object is being loaded (by the template reader or a clone): while it is, its setters
// store values without repainting or announcing them.
class ObjectLoadingStateIntf
{
public:
    virtual ~ObjectLoadingStateIntf() = default;
    virtual bool isLoading() const = 0;
    virtual void beginLoading() = 0;
    virtual void finishLoading() = 0;
};

} // namespace Tabulon

#include <QtPlugin>
Q_DECLARE_INTERFACE(Tabulon::ICollectionContainer, "ICollectionContainer")
Q_DECLARE_INTERFACE(Tabulon::ObjectLoadingStateIntf, "ObjectLoadingStateIntf")
