#pragma once
// The scripting part of one report: its init script, its dialogs (forms stored as Designer form
// text), its table of contents, and the page and band being rendered, which the built-in script
// functions work on. The function tree the designer shows lives here too.

#include "collectioncontainer.h"
#include "datasourcefunctions.h"
#include "propertymarkers.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QVector>

#include <memory>

namespace Tabulon {

class BandDesignIntf;
class PageItemDesignIntf;
class ScriptEngineManager;
class StoredPages;
using ReportPages = QList<QSharedPointer<PageItemDesignIntf>>;

// A dialog's form (the text of Qt's form designer, from a template or a file) made into its
// widget. Null, with why in error, when its XML passes the bounds the template reader keeps: Qt's
// form reader recurses once per level of nesting and compares every attribute of an element with
// each one before it. Null, error untouched, when Qt's reader makes nothing of it. Every form is
// made through here.
std::unique_ptr<QWidget> loadDialogForm(const QByteArray &form, QString *error = nullptr);

class DialogDescriber : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QByteArray description READ description WRITE setDescription)
public:
    using Ptr = QSharedPointer<DialogDescriber>;
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QByteArray description() const { return m_description; }
    void setDescription(const QByteArray &description) { m_description = description; }

private:
    QString m_name;
    QByteArray m_description;
};

class ScriptEngineContext : public QObject, public ICollectionContainer
{
    Q_OBJECT
    Q_INTERFACES(Tabulon::ICollectionContainer)
    Q_PROPERTY(ACollectionProperty dialogs READ fakeCollectionReader)
    Q_PROPERTY(QString initScript READ initScript WRITE setInitScript)
public:
    explicit ScriptEngineContext(QObject *parent = nullptr);
    ~ScriptEngineContext() override;
    ACollectionProperty fakeCollectionReader() const { return ACollectionProperty(); }

    // ---- dialogs ----
    void addDialog(const QString &name, const QByteArray &description);
    bool hasDialog(const QString &name) const;
    QString nextFreeDialogName() const;
    void deleteDialog(const QString &name);
    bool replaceDialogDescription(const QString &name, const QByteArray &description);
    bool renameDialogDescription(const QString &oldName, const QString &newName);
    bool buildDialogByName(const QString &name);
    QDialog *obtainDialog(const QString &name);
    QString lastError() const { return m_lastError; }
    const QVector<DialogDescriber::Ptr> &dialogDescribers() const { return m_dialogs; }

    // ---- rendering ----
    QString initScript() const { return m_initScript; }
    void setInitScript(const QString &text);
    bool runInitScript();
    void exposeDialogs();
    void exposeItemToScript(const QString &pageName, QObject *item);
    void exposeGlobalObject(const QString &name, QObject *object);
    void setCurrentPage(PageItemDesignIntf *page);
    void setCurrentBand(BandDesignIntf *band);
    PageItemDesignIntf *currentPage() const { return m_currentPage; }
    // The band being rendered; null once that band copy is gone (a copy left out as empty).
    BandDesignIntf *currentBand() const;
    void setReportPages(const StoredPages *pages) { m_reportPages = pages; }
    const StoredPages *reportPages() const { return m_reportPages; }
    TableOfContents *tableOfContents() const { return m_tableOfContents; }
    bool hasChanges() const { return m_hasChanges; }
    void setHasChanges(bool value) { m_hasChanges = value; }
    void clear();

    // ---- ICollectionContainer ----
    QObject *createCollectionItem(const QString &collectionName, const QString &typeName) override;
    int collectionItemCount(const QString &collectionName) override;
    QObject *collectionItemAt(const QString &collectionName, int index) override;
    void collectionLoadFinished(const QString &) override {}

signals:
    void dialogNameChanged(QString dialogName);
    void dialogDeleted(QString dialogName);
    void dialogAdded(QString dialogName);

private:
    QDialog *createDialogFromDescriber(DialogDescriber *describer);
    QDialog *findCreatedDialog(const QString &name) const;
    void dropCreatedDialogs(const QString &name);
    DialogDescriber *findDescriber(const QString &name, Qt::CaseSensitivity sensitivity) const;

    QVector<DialogDescriber::Ptr> m_dialogs;
    QList<QSharedPointer<QDialog>> m_createdDialogs;
    QString m_lastError;
    QString m_initScript;
    QPointer<QObject> m_currentBand;
    PageItemDesignIntf *m_currentPage = nullptr;
    TableOfContents *m_tableOfContents;
    bool m_hasChanges = false;
    const StoredPages *m_reportPages = nullptr;
};

// A node of the designer's function tree: the root (0), a category (1) or a function (2).
class ScriptEngineNode
{
public:
    enum NodeType { Root = 0, Category = 1, Function = 2 };
    ScriptEngineNode(const QString &name, const QString &description, const QIcon &icon, NodeType type,
                     ScriptEngineNode *parent);
    ScriptEngineNode *addChild(const QString &name, const QString &description, const QIcon &icon, NodeType type);
    void clear() { m_children.clear(); }
    int row() const;
    QString name() const { return m_name; }
    QString description() const { return m_description; }
    QIcon icon() const { return m_icon; }
    NodeType type() const { return m_type; }
    ScriptEngineNode *parent() const { return m_parent; }
    int childCount() const { return int(m_children.size()); }
    ScriptEngineNode *child(int row) const { return m_children.at(size_t(row)).get(); }

private:
    QString m_name;
    QString m_description;
    QIcon m_icon;
    NodeType m_type;
    ScriptEngineNode *m_parent;
    std::vector<std::unique_ptr<ScriptEngineNode>> m_children;
};

class ScriptEngineModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit ScriptEngineModel(ScriptEngineManager *manager);
    ~ScriptEngineModel() override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    ScriptEngineNode *nodeFromIndex(const QModelIndex &index) const;

public slots:
    void slotScriptEngineChanged();

private:
    void buildTree() const;

    ScriptEngineManager *m_scriptEngineManager;
    std::unique_ptr<ScriptEngineNode> m_root;
    mutable bool m_stale = false;
};

} // namespace Tabulon
