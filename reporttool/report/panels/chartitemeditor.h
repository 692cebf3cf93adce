#pragma once

#include "editorsettings.h"

#include <QSettings>
#include <QWidget>

#include <memory>

class QTableWidgetItem;

namespace Tabulon {

class ChartItem;
class PageDesignIntf;
class SeriesItem;

// The series editor of a chart: its list of series with each one's name, values field, colour
// and type, and the chart's labels and X data fields. Every change reaches the chart at once (there
// is nothing to cancel) and counts as a change of the report; none is an undo step.
class ChartItemEditor : public QWidget
{
    Q_OBJECT

public:
    ChartItemEditor(ChartItem *item, PageDesignIntf *page, QSettings *settings = nullptr,
                    QWidget *parent = nullptr);
    ~ChartItemEditor() override;

signals:
    void editingFinished();

public slots:
    void on_pbOk_clicked();
    void slotAddSeries();
    void slotDeleteSeries();
    void on_tableWidget_itemSelectionChanged();
    void on_seriesNameLineEdit_textChanged(const QString &text);
    void on_valuesFieldComboBox_currentTextChanged(const QString &text);
    void on_labelsFieldComboBox_currentTextChanged(const QString &text);
    void slotChangeSeriesColor();
    void on_seriesTypeComboBox_currentIndexChanged(const QString &text);
    void on_xAxisFieldComboBox_currentTextChanged(const QString &text);
    void on_tableWidget_itemChanged(QTableWidgetItem *item);

private:
    struct Ui;

    void readSettings();
    void writeSettings();
    void fillFieldLists();
    void fillSeriesTable();
    SeriesItem *currentSeries() const;
    void enableSeriesEditor();
    void disableSeriesEditor();
    void setSeriesEditorEnabled(bool enabled);
    void chartChanged();

    ChartItem *m_chart;
    PageDesignIntf *m_page;
    EditorSettings m_settings;
    bool m_initing = false;
    std::unique_ptr<Ui> ui;
};

} // namespace Tabulon
