#pragma once

#include "editorsettings.h"

#include <QSettings>
#include <QWidget>

#include <memory>

namespace Tabulon {

class AxisData;
class ChartItem;
class PageDesignIntf;

// The editor of one axis of a chart: reverse direction (Y axis only), whether the scale is
// calculated, and the minimum, maximum and step, each automatic or typed. Nothing reaches the
// axis before Ok, which then recomputes its scale.
class ChartAxisEditor : public QWidget
{
    Q_OBJECT

public:
    ChartAxisEditor(ChartItem *item, PageDesignIntf *page, bool isXAxis, QSettings *settings = nullptr,
                    QWidget *parent = nullptr);
    ~ChartAxisEditor() override;

public slots:
    void on_minimumCheckBox_stateChanged(int state);
    void on_maximumCheckBox_stateChanged(int state);
    void on_stepCheckBox_stateChanged(int state);
    void on_pushButtonOk_clicked();
    void on_enableScaleCalculation_checkbox_stateChanged(int state);
    void on_cancelButton_clicked();

private:
    struct Ui;

    AxisData *axis() const;
    void showAxis(const AxisData *data);
    void applyEnabling(bool calculate);
    void checkValues() const;
    void writeAxis(AxisData *data) const;

    ChartItem *m_chart;
    PageDesignIntf *m_page;
    bool m_isXAxis;
    EditorSettings m_settings;
    std::unique_ptr<Ui> ui;
};

} // namespace Tabulon
