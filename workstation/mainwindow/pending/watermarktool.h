#pragma once

#include "wmparameter.h"

#include <QDialog>
#include <QImage>

// Stands in for the watermark tool until the tools' own lands: an empty window that hands back the
// settings it was given, and a stamp that draws nothing.
class WatermarkTool : public QDialog
{
    Q_OBJECT
public:
    explicit WatermarkTool(QImage image, QWidget *parent = nullptr) : QDialog(parent) { Q_UNUSED(image) }
    void setParameter(const WMParameter &parameter) { m_parameter = parameter; }
    WMParameter getParameter() const { return m_parameter; }
    static void drawWM(QImage &image, const WMParameter &parameter) { Q_UNUSED(image) Q_UNUSED(parameter) }

private:
    WMParameter m_parameter;
};
