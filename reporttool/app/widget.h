#pragma once
// The report tool's window: the templates kept beside the program, the workbook and sheet chosen as
// the report's data, and the hand-off of a template to the designer or the preview.

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QCloseEvent;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace Tabulon {
class ReportEngine;
}
namespace vorn {
class CredentialStore;
}

class Widget : public QWidget
{
    Q_OBJECT
public:
    explicit Widget(QWidget *parent = nullptr);
    ~Widget() override;

    // The template text every new template starts from.
    static QString defaultTemplate();

    QString currentTemplatePath() const { return m_currentTemplatePath; }
    QString dataFilePath() const { return m_dataFilePath; }

    // A fresh engine over the chosen template, its data-source references bound to the chosen sheet
    // as "data" in memory (the file is left as it is); null when the template could not be loaded
    // (the operator has been told). The designer and the preview both start from it.
    std::unique_ptr<Tabulon::ReportEngine> prepareReportEngine();

    // The list's context menu, built afresh each time.
    std::unique_ptr<QMenu> templateMenu();

    // Where the passwords of the templates' credentials side files are kept (not owned); the
    // desktop's store unless set.
    void setCredentialStore(vorn::CredentialStore *store) { m_credentialStore = store; }

protected:
    // While a preview is being rendered the window stays: closing it cancels the render, and the
    // window closes once the render has stopped.
    void closeEvent(QCloseEvent *event) override;

private slots:
    void onTemplateSelected();
    void onBrowseData();
    void onSheetChanged(int index);
    void onPreview();
    void onDesign();
    void onNewTemplate();
    void onDeleteTemplate();
    void onRenameTemplate();
    void onImportTemplate();
    void onExportTemplate();
    void onBatchDelete();
    void onTemplateContextMenu(QPoint pos);
    void onCancelRender();

private:
    struct Form;
    void buildForm();
    void copySystemTemplates();
    void loadTemplateList();
    QString askTemplateName(QWidget *parent, const QString &title, const QString &defaultText);
    // The template file a typed name stands for when it is free to be made, or empty after telling
    // the operator why not.
    QString freeTemplatePath(const QString &typed);
    bool dataIsBound() const;
    // Takes the credentials side file of a template along with a file command on it; tells the
    // operator when it could not follow.
    void carrySideFile(const QString &from, const QString &to, int command);
    // The render of a preview under way: the rest of the window waits, the progress line with its
    // cancel button shows.
    void showRendering(Tabulon::ReportEngine *engine);
    void endRendering();
    QList<QWidget *> waitingDuringRender() const;

    std::unique_ptr<Form> m_form;
    QString m_templateDir;
    QString m_currentTemplatePath;
    QString m_dataFilePath;
    vorn::CredentialStore *m_credentialStore = nullptr;
    Tabulon::ReportEngine *m_rendering = nullptr;
    bool m_closeAfterRender = false;
};
