#pragma once

#include "editorsettings.h"

#include <QSettings>
#include <QWidget>

#include <memory>

namespace Tabulon {

class PageDesignIntf;
class ScriptEditor;
class TextItem;

// The editor window of a text item's content, in the script editor with the page's data and
// functions beside it. Its geometry and splitter come back from the settings; font and tab width
// follow the script editor settings of the designer.
class TextItemEditor : public QWidget
{
    Q_OBJECT

public:
    TextItemEditor(TextItem *item, PageDesignIntf *page, QSettings *settings = nullptr,
                   QWidget *parent = nullptr);
    ~TextItemEditor() override;
    ScriptEditor *codeEditor() const;

public slots:
    void on_pbOk_clicked();
    void on_pbCancel_clicked();
    void slotSplitterMoved(int, int);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Ui;

    void readSettings();
    void writeState();
    void writeGeometry();

    TextItem *m_textItem;
    PageDesignIntf *m_page;
    EditorSettings m_settings;
    std::unique_ptr<Ui> ui;
};

} // namespace Tabulon
