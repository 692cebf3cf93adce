#pragma once

#include <QString>
#include <QWidget>

#include <memory>


namespace Tabulon {

class ReportDesignWidget;
class ScriptEngineContext;

// The designer panel of script functions by category and of the report's dialogs with their named
// controls and properties; dialogs are added from .ui files, run and deleted here.
class ScriptBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit ScriptBrowser(QWidget *parent = nullptr);
    ~ScriptBrowser() override;

    void setDesignWidget(ReportDesignWidget *widget);
    void fillFunctionsTree();
    void fillDialogsTree();

public slots:
    void slotClear();
    void slotUpdate();
    void slotDialogAdded(const QString &name);
    void on_tbAddDialog_clicked();
    void on_tbRunDialog_clicked();
    void on_tbDeleteDialog_clicked();

private:
    struct Ui;

    ScriptEngineContext *scriptContext() const;
    // The column-0 text of the current row when it is a dialog row, else empty.
    QString currentDialogName() const;
    void addDialogFile(const QString &fileName);

    std::unique_ptr<Ui> ui;
    ReportDesignWidget *designWidget = nullptr;
};

} // namespace Tabulon
