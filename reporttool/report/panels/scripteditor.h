#pragma once

#include <QAbstractItemModel>
#include <QCompleter>
#include <QFont>
#include <QIcon>
#include <QMap>
#include <QWidget>

#include <memory>
#include <vector>

class QModelIndex;

namespace Tabulon {

class BandDesignIntf;
class BaseDesignIntf;
class CodeEditor;
class DataSourceManager;
class PageDesignIntf;
class ReportEnginePrivateInterface;
class CompleterModel;

// One name a script can use, and the names reachable from it after a full stop.
struct CompletionEntry
{
    CompletionEntry *parent = nullptr;
    std::vector<std::shared_ptr<CompletionEntry>> children;
    QString text;
    QIcon icon;
    CompleterModel *model = nullptr;

    CompletionEntry *appendChild(const QString &childText, const QIcon &childIcon = QIcon());
    int row() const;
};

// The names of the completer as a tree; filled only right after it is emptied, so it announces
// new entries as changed data, not as inserted rows.
class CompleterModel : public QAbstractItemModel
{
public:
    explicit CompleterModel(QObject *parent = nullptr);
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void clear();
    QList<CompletionEntry *> findItems(const QString &text, Qt::MatchFlags flags = Qt::MatchExactly,
                                       int column = 0) const;
    CompletionEntry *rootEntry() { return &root; }
    void announce(CompletionEntry *entry, int row);

private:
    CompletionEntry root;
};

// Completion of everything a report script can name, as dotted paths: page items with their
// signals and properties, data sources with their fields, variables, and the script engine's
// globals with their methods.
class ReportStructureCompleater : public QCompleter
{
public:
    explicit ReportStructureCompleater(QObject *parent = nullptr);
    void fillFromReport(ReportEnginePrivateInterface *report);
    void addDataManagerEntries(DataSourceManager *dm);
    void clear() { entryModel.clear(); }
    QString pathFromIndex(const QModelIndex &index) const override;
    QStringList splitPath(const QString &path) const override;

private:
    void addItemEntries(BaseDesignIntf *item, const QString &pageName);
    void addSignalsAndProperties(CompletionEntry *entry, QObject *object);
    void addScriptEngineEntries();

    CompleterModel entryModel;
    QMap<QString, QStringList> propertiesByClass;
    QMap<QString, QStringList> signalsByClass;
    // Made once: loading an icon from its file for each of thousands of entries dominates a fill.
    const QIcon objectIcon;
    const QIcon signalIcon;
    const QIcon propertyIcon;
};

// The panel report scripts are written in: the code editor with the report's data and the script
// functions beside it, from which a double click inserts a reference or a call.
class ScriptEditor : public QWidget
{
    Q_OBJECT

public:
    explicit ScriptEditor(QWidget *parent = nullptr);
    ~ScriptEditor() override;

    void setReport(ReportEnginePrivateInterface *report);
    void setPage(PageDesignIntf *page);
    void setPageBand(BandDesignIntf *band);
    void fillCompleter();
    void setPlainText(const QString &text);
    QString toPlainText() const;
    void setCodeFont(const QFont &font);
    void setTabIndention(int n);
    QByteArray saveState() const;
    void restoreState(const QByteArray &state);
    CodeEditor *codeEditor() const;
    ReportStructureCompleater *completer() const { return structureCompleter; }

signals:
    void splitterMoved(int pos, int index);
    void textChanged();

public slots:
    void on_twData_doubleClicked(const QModelIndex &index);
    void on_twScriptEngine_doubleClicked(const QModelIndex &index);
    void slotOnCurrentChanged(const QModelIndex &to, const QModelIndex &);

private:
    struct Ui;

    void bindDataManager(DataSourceManager *dm);
    void insertAtCursor(const QString &text);

    std::unique_ptr<Ui> ui;
    ReportEnginePrivateInterface *report = nullptr;
    PageDesignIntf *page = nullptr;
    ReportStructureCompleater *structureCompleter;
    int tabIndention = 4;
};

} // namespace Tabulon
