#pragma once
// The "Edit border" dialog: which sides of an item have a border line, and the line's style,
// width and colour. It changes nothing itself; after an accepted exec the caller reads the result
// and applies it.

#include "basedesignintf.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Tabulon {

class BorderEditor : public QDialog
{
    Q_OBJECT

public:
    explicit BorderEditor(QWidget *parent = nullptr);
    ~BorderEditor() override;

    // Shows the item's sides, pen and colour; item is not owned.
    void showItemBorders(BaseDesignIntf *item);
    BaseDesignIntf::BorderLines borderLines() const;
    int borderStyle() const { return m_borderStyle; }
    double borderWidth() const { return m_borderWidth; }
    // The colour as QColor::name gives it.
    QString borderColor() const { return m_borderColor; }

public slots:
    void on_listWidget_currentRowChanged(int currentRow);
    void on_comboBox_currentTextChanged(const QString &text);
    void on_noLines_clicked();
    void on_topLine_clicked(bool checked);
    void on_bottomLine_clicked(bool checked);
    void on_leftLine_clicked(bool checked);
    void on_rightLine_clicked(bool checked);
    void on_allLines_clicked();
    void checkToolButtons(BaseDesignIntf::BorderSide side, bool check);
    void on_selectColor_clicked();

private:
    struct Ui;

    void showAllSides(bool show);
    void showColour(const QString &name);

    BaseDesignIntf *m_item = nullptr;
    QString m_borderColor;
    int m_borderStyle = BaseDesignIntf::Solid;
    double m_borderWidth = 1.0;
    std::unique_ptr<Ui> ui;
};

} // namespace Tabulon
