#pragma once
// The one JavaScript engine of the report library and the expansion of the references report texts
// hold: $D{source.field}, $V{variable} and $S{script}. Every report of the process shares it; each
// caller binds its own data-source manager before expanding.

#include "datasourcemanager.h"
#include "singleton.h"

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>

#include <chrono>
#include <functional>
#include <memory>

class QJSEngine;

namespace Tabulon {

class DataSourceManager;
class ScriptEngineContext;
class ScriptEngineModel;
class ScriptFunctionsManager;
class ScriptWatchdog;

// How a field or variable value goes into a text.
enum ExpandMode { ScriptEscape = 0, NoEscape = 1, HtmlEscape = 2 };

// The kinds of reference one expansion replaces; the others stay as written.
enum ReferenceKind { FieldReferences = 1, VariableReferences = 2, ScriptReferences = 4, AllReferences = 7 };

// Reads a field's value by its name (source.field); false when there is none.
using FieldReader = std::function<bool(const QString &name, QVariant &value)>;

struct ScriptFunctionRecord
{
    QJSValue value;
    QString name;
    QString description;
    QString category;
    bool isScriptFunction = false;
};

struct ScriptFunctionDescriptor
{
    QString name;
    QString category;
    QString description;
    QString managerName;
    QObject *manager = nullptr;
    QString scriptWrapper;
};

class IScriptEngineManager
{
public:
    virtual QJSEngine *jsEngine() = 0;
    virtual bool addScriptFunction(const QString &name, const QString &script, const QString &category,
                                   const QString &description) = 0;
    virtual QString lastFunctionError() = 0;
    virtual QJSValue exposeObject(QObject *object, const QString &name) = 0;
    virtual ~IScriptEngineManager() = default;
};

} // namespace Tabulon

Q_DECLARE_INTERFACE(Tabulon::IScriptEngineManager, "tabulon.IScriptEngineManager")

namespace Tabulon {

// A $S{…} block found in a text: its lead as written ("$S{", blanks included), its body and the
// blocks inside the body.
struct ScriptBlock
{
    // Where the block starts (its "$") and ends (after its closing brace) in the scanned text.
    int start = 0;
    int end = 0;
    QString lead;
    QString body;
    QVector<std::shared_ptr<ScriptBlock>> children;
};

class ScriptEngineManager : public QObject,
                            public Singleton<ScriptEngineManager>,
                            public IScriptEngineManager
{
    Q_OBJECT
    Q_INTERFACES(Tabulon::IScriptEngineManager)
public:
    ScriptEngineManager();
    ~ScriptEngineManager() override;

    // ---- IScriptEngineManager ----
    // Publishes the objects waiting under their names first: whoever reaches the engine sees them.
    QJSEngine *jsEngine() override;
    bool addScriptFunction(const QString &name, const QString &script, const QString &category,
                           const QString &description) override;
    QString lastFunctionError() override { return m_lastFunctionError; }
    QJSValue exposeObject(QObject *object, const QString &name) override;

    bool registerFunction(const ScriptFunctionDescriptor &descriptor);
    const QHash<QString, ScriptFunctionRecord> &functions() const { return m_functions; }
    ScriptEngineModel *model() const { return m_model; }
    ScriptFunctionsManager *functionsManager() const { return m_functionsManager; }

    void setDataManager(DataSourceManager *manager);
    DataSourceManager *dataManager() const { return m_dataManager; }
    void setContext(ScriptEngineContext *context) { m_context = context; }
    ScriptEngineContext *context() const { return m_context; }
    // A global named name holding object, set when the engine is next reached. The renderer
    // publishes every band copy of every row, and only the latest one under a name can ever be seen
    // by a script: wrapping each of them for the engine would cost more than the row's rendering.
    void publishLater(const QString &name, QObject *object) { m_pendingGlobals.insert(name, object); }

    // Replaces the references of the kinds given in one walk through text: what a reference is
    // replaced by (a field's or variable's value, a script's result) is never read for references
    // again, so data prints as it was written. Fields are read by readField when one is given.
    QString expandReferences(const QString &text, int kinds, int mode, QVariant &lastValue, QObject *item,
                             const FieldReader &readField = FieldReader());
    QString substituteFieldReferences(QString text, int mode, QVariant &lastValue, QObject *item);
    QString substituteVariableReferences(QString text, int mode, QVariant &lastValue);
    QString evaluateScriptReferences(QString text, QVariant &lastValue, QObject *item);
    QVariant evaluateScriptExpression(const QString &text);

    // Runs program in the engine under the time limit. A program still running when the limit
    // passes is stopped, and ReportError names what ran it (owner) and the program.
    QJSValue evaluateLimited(const QString &program, const QString &owner);
    // How long one evaluation may run: the library setting "ScriptTimeLimitSeconds", 5 by default.
    std::chrono::milliseconds scriptTimeLimit() const { return m_timeLimit; }
    void setScriptTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    // The $S{…} blocks of a text as a tree under a root without lead or body.
    static std::shared_ptr<ScriptBlock> parseScriptBlocks(const QString &text);

private:
    QString evaluateBlock(const ScriptBlock &block, QVariant &lastValue, QObject *item,
                          const FieldReader &readField);
    QJSValue blockValue(const ScriptBlock &block, QVariant &lastValue, QObject *item, const FieldReader &readField);
    // The field and variable references of a text without script blocks, in one walk.
    QString substitutePlainReferences(const QString &text, int kinds, int mode, QVariant &lastValue,
                                      QObject *item, const FieldReader &readField);
    void bindThis(QObject *item);
    QString insertedValue(const QVariant &value, int mode, bool quoteTexts) const;
    QString missingReference(const QString &message);
    void registerBuiltIns();
    void publishPendingGlobals();

    QJSEngine *m_jsEngine = nullptr;
    // Held while the engine lives: the engine maps memory for its held values when it holds none
    // and unmaps it when the last goes, which a render did around every global it set.
    QJSValue m_heldGlobal;
    // An object deleted before it was published is published as null.
    QHash<QString, QPointer<QObject>> m_pendingGlobals;
    QString m_lastFunctionError;
    QHash<QString, ScriptFunctionRecord> m_functions;
    ScriptEngineModel *m_model = nullptr;
    ScriptEngineContext *m_context = nullptr;
    // Forgotten when that manager goes, so no script reaches a deleted report.
    QPointer<DataSourceManager> m_dataManager;
    ScriptFunctionsManager *m_functionsManager = nullptr;
    std::unique_ptr<ScriptWatchdog> m_watchdog;
    std::chrono::milliseconds m_timeLimit{5000};
    int m_evaluationDepth = 0;
};

} // namespace Tabulon
