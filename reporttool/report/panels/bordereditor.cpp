/*
 * Builds the border dialog and keeps its controls, its preview and its result in step. A change of
 * sides, whether from a side button, a preset, the item or a click in the preview, goes through
 * the preview's borderSideClicked signal, which draws or removes the line and ticks the matching
 * button. Style, width and colour changes copy the preview's pen, alter one part and set it back,
 * while the member fields keep the value for the caller. The chosen sides have no field of their
 * own: borderLines reads them from the buttons.
 */
#include "bordereditor.h"

#include "borderframeeditor.h"
#include "namedwidget.h"
#include "tabulondialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace Tabulon {

namespace {

// The sides in the order an item's borders are shown.
const BaseDesignIntf::BorderSide shownSides[] = {BaseDesignIntf::TopLine, BaseDesignIntf::LeftLine,
                                                 BaseDesignIntf::RightLine, BaseDesignIntf::BottomLine};
// The sides in the order the presets set them.
const BaseDesignIntf::BorderSide presetSides[] = {BaseDesignIntf::TopLine, BaseDesignIntf::BottomLine,
                                                  BaseDesignIntf::LeftLine, BaseDesignIntf::RightLine};

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, const char *icon)
{
    auto *button = Panels::named<QToolButton>(parent, name, text);
    button->setIcon(QIcon(QLatin1String(icon)));
    return button;
}

// Checkable, so that clicked carries the new state to the on_..._clicked slots and the button can
// show whether its side has a line. The preset buttons are plain ones, since they hold no state.
QToolButton *sideButton(QWidget *parent, const char *name, const char *icon)
{
    QToolButton *button = toolButton(parent, name, QStringLiteral("..."), icon);
    button->setCheckable(true);
    return button;
}

QGroupBox *flatGroup(QWidget *parent, const char *name, const QString &title)
{
    auto *group = Panels::named<QGroupBox>(parent, name);
    group->setTitle(title);
    group->setFlat(true);
    return group;
}

// For example, "#ff0000" gives "background-color:#ff0000;".
QString swatchStyle(const QString &colourName)
{
    return QStringLiteral("background-color:%1;").arg(colourName);
}

} // namespace

// Holds plain pointers only. The widgets belong to the dialog through their Qt parents, so
// destroying this struct deletes none of them.
struct BorderEditor::Ui
{
    QToolButton *noLines;
    QToolButton *allLines;
    BorderFrameEditor *borderFrame;
    QToolButton *topLine;
    QToolButton *bottomLine;
    QToolButton *leftLine;
    QToolButton *rightLine;
    QListWidget *listWidget;
    QComboBox *comboBox;
    QWidget *colorIndicator;
    QPushButton *selectColor;
    QDialogButtonBox *buttonBox;

    explicit Ui(BorderEditor *form)
    {
        form->setObjectName(QStringLiteral("Tabulon__BorderEditor"));
        form->resize(381, 352);
        form->setWindowTitle(BorderEditor::tr("Edit border"));
        auto *outer = new QVBoxLayout(form);
        auto *columns = new QHBoxLayout;
        auto *left = new QVBoxLayout;
        left->addWidget(presetsGroup(form));
        left->addWidget(borderGroup(form));
        columns->addLayout(left);
        columns->addWidget(styleGroup(form));
        outer->addLayout(columns);
        buttonBox = Panels::named<QDialogButtonBox>(form, "buttonBox");
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, form, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, form, &QDialog::reject);
        outer->addWidget(buttonBox);
    }

    QGroupBox *presetsGroup(QWidget *form)
    {
        QGroupBox *group = flatGroup(form, "presetsGroup", BorderEditor::tr("Presets"));
        auto *row = new QHBoxLayout(group);
        noLines = toolButton(group, "noLines", BorderEditor::tr("No lines"), ":/report/images/noLines");
        allLines = toolButton(group, "allLines", BorderEditor::tr("Outline"), ":/report/images/allLines");
        for (QToolButton *button : {noLines, allLines}) {
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            row->addWidget(button);
        }
        row->addStretch();
        return group;
    }

    QGroupBox *borderGroup(QWidget *form)
    {
        QGroupBox *group = flatGroup(form, "borderGroup", BorderEditor::tr("Border"));
        auto *grid = new QGridLayout(group);
        topLine = sideButton(group, "topLine", ":/report/images/topLine");
        bottomLine = sideButton(group, "bottomLine", ":/report/images/bottomLine");
        leftLine = sideButton(group, "leftLine", ":/report/images/leftLine");
        rightLine = sideButton(group, "rightLine", ":/report/images/rightLine");
        borderFrame = Panels::named<BorderFrameEditor>(group, "borderFrame");
        grid->addWidget(topLine, 0, 1, Qt::AlignCenter);
        grid->addWidget(leftLine, 1, 0, Qt::AlignCenter);
        grid->addWidget(borderFrame, 1, 1);
        grid->addWidget(rightLine, 1, 2, Qt::AlignCenter);
        grid->addWidget(bottomLine, 2, 1, Qt::AlignCenter);
        return group;
    }

    QGroupBox *styleGroup(QWidget *form)
    {
        auto *group = Panels::named<QGroupBox>(form, "styleGroup");
        group->setTitle(BorderEditor::tr("Style"));
        group->setMaximumWidth(120);
        auto *column = new QVBoxLayout(group);
        listWidget = Panels::named<QListWidget>(group, "listWidget");
        // Row n is BorderStyle n, which is also Qt's pen style n; Doubled has no row.
        listWidget->addItems({BorderEditor::tr("No style"), BorderEditor::tr("Solid"), BorderEditor::tr("Dash"),
                              BorderEditor::tr("Dot"), BorderEditor::tr("Dash dot"),
                              BorderEditor::tr("Dash dot dot")});
        column->addWidget(listWidget);
        column->addWidget(new QLabel(BorderEditor::tr("Width:"), group));
        comboBox = Panels::named<QComboBox>(group, "comboBox");
        // Editable so that an item's width missing from the list can be shown: setCurrentText on a
        // box that is not editable would ignore a text without an entry.
        comboBox->setEditable(true);
        comboBox->addItems({QStringLiteral("0.25"), QStringLiteral("0.5"), QStringLiteral("1"),
                            QStringLiteral("1.5"), QStringLiteral("2"), QStringLiteral("3"),
                            QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")});
        // No slot is connected yet, so this does not reach on_comboBox_currentTextChanged; the
        // text has to agree with the starting value of m_borderWidth, which is 1.0.
        comboBox->setCurrentText(QStringLiteral("1"));
        column->addWidget(comboBox);
        column->addWidget(new QLabel(BorderEditor::tr("Color:"), group));
        auto *colourRow = new QHBoxLayout;
        colorIndicator = Panels::named<QWidget>(group, "colorIndicator");
        colorIndicator->setMinimumSize(20, 20);
        colorIndicator->setAttribute(Qt::WA_StyledBackground);
        // Black, like the starting m_borderColor and the colour of a default QPen in the preview.
        colorIndicator->setStyleSheet(QStringLiteral("background-color: rgb(0, 0, 0);"));
        selectColor = Panels::named<QPushButton>(group, "selectColor", BorderEditor::tr("Select"));
        colourRow->addWidget(colorIndicator);
        colourRow->addWidget(selectColor);
        column->addLayout(colourRow);
        return group;
    }

    // Gives null for anything but one of the four sides, such as a combination of them.
    // borderLines relies on presetSides holding only single sides and does not test the result.
    QToolButton *buttonOf(BaseDesignIntf::BorderSide side) const
    {
        switch (side) {
        case BaseDesignIntf::TopLine:
            return topLine;
        case BaseDesignIntf::BottomLine:
            return bottomLine;
        case BaseDesignIntf::LeftLine:
            return leftLine;
        case BaseDesignIntf::RightLine:
            return rightLine;
        default:
            return nullptr;
        }
    }
};

// The Ui is built in the initialiser list, so the widgets exist before the body connects to them.
BorderEditor::BorderEditor(QWidget *parent)
    : QDialog(parent), m_borderColor(QColor(Qt::black).name()), ui(std::make_unique<Ui>(this))
{
    // Finds the on_<object name>_<signal> slots by the object names of the children present now.
    // Renaming a widget or a slot alone breaks the connection without a compile error.
    QMetaObject::connectSlotsByName(this);
    // The preview connected its own slot to this signal in its constructor, so the line is drawn
    // first and the button ticked after it. setChecked does not emit clicked, so the signal does
    // not come round again.
    connect(ui->borderFrame, &BorderFrameEditor::borderSideClicked, this, &BorderEditor::checkToolButtons);
}

// Defined here, where Ui is a complete type, as the unique_ptr needs for deleting it.
BorderEditor::~BorderEditor() = default;

// Loads the item in a fixed order: sides, then the whole pen, then the controls. With a null item
// the dialog keeps what it showed before.
void BorderEditor::showItemBorders(BaseDesignIntf *item)
{
    m_item = item;
    if (!item)
        return;
    // Sides without a line are sent as well, with false, so that lines left from an item shown
    // earlier disappear.
    for (BaseDesignIntf::BorderSide side : shownSides)
        emit ui->borderFrame->borderSideClicked(side, item->borderLines().testFlag(side));
    // The pen is set whole before the list and the width box change, because their slots take the
    // preview's current pen and replace just one part of it.
    QPen pen;
    pen.setWidthF(item->borderLineSize());
    pen.setColor(item->borderColor());
    pen.setStyle(Qt::PenStyle(item->borderStyle()));
    ui->borderFrame->setPen(pen);

    // QColor::name gives #rrggbb, so an alpha value is not kept in the result.
    m_borderColor = item->borderColor().name();
    ui->listWidget->setCurrentRow(item->borderStyle());
    // Up to six significant digits without trailing zeros: 0.25 shows as "0.25" and 1.0 as "1".
    ui->comboBox->setCurrentText(QString::number(item->borderLineSize(), 'g', 6));
    // Read back explicitly because the slot does not run when the text stays the same. The field
    // then equals what the box shows, so 0.33333333 becomes 0.333333.
    m_borderWidth = ui->comboBox->currentText().toDouble();
    // A style without a row (Doubled) is kept as the item has it, so OK alone changes nothing.
    const int row = ui->listWidget->currentRow();
    m_borderStyle = row >= 0 ? row : int(item->borderStyle());
    showColour(m_borderColor);
}

BaseDesignIntf::BorderLines BorderEditor::borderLines() const
{
    BaseDesignIntf::BorderLines lines;
    for (BaseDesignIntf::BorderSide side : presetSides)
        lines.setFlag(side, ui->buttonOf(side)->isChecked());
    return lines;
}

// Keeps the width and colour of the pen. A row of -1 means that no row is current; the style then
// stays as it was, since -1 is no pen style.
void BorderEditor::on_listWidget_currentRowChanged(int currentRow)
{
    if (currentRow < 0)
        return;
    QPen pen = ui->borderFrame->pen();
    pen.setStyle(Qt::PenStyle(currentRow));
    m_borderStyle = currentRow;
    ui->borderFrame->setPen(pen);
}

void BorderEditor::on_comboBox_currentTextChanged(const QString &text)
{
    // Any number may be typed; what is no number is a width of 0.
    const double width = text.toDouble();
    QPen pen = ui->borderFrame->pen();
    pen.setWidthF(width);
    ui->borderFrame->setPen(pen);
    m_borderWidth = width;
}

// Sides already in the wanted state are not drawn a second time, so a preset can be pressed
// repeatedly.
void BorderEditor::showAllSides(bool show)
{
    for (BaseDesignIntf::BorderSide side : presetSides)
        emit ui->borderFrame->borderSideClicked(side, show);
}

void BorderEditor::on_noLines_clicked() { showAllSides(false); }
void BorderEditor::on_allLines_clicked() { showAllSides(true); }

// The click has already changed the button; the signal brings the preview into line, and the
// setChecked that follows finds nothing to change. The other three side slots work alike.
void BorderEditor::on_topLine_clicked(bool checked)
{
    emit ui->borderFrame->borderSideClicked(BaseDesignIntf::TopLine, checked);
}

void BorderEditor::on_bottomLine_clicked(bool checked)
{
    emit ui->borderFrame->borderSideClicked(BaseDesignIntf::BottomLine, checked);
}

void BorderEditor::on_leftLine_clicked(bool checked)
{
    emit ui->borderFrame->borderSideClicked(BaseDesignIntf::LeftLine, checked);
}

void BorderEditor::on_rightLine_clicked(bool checked)
{
    emit ui->borderFrame->borderSideClicked(BaseDesignIntf::RightLine, checked);
}

// Matters for changes that do not start at a side button: preview clicks, presets and loading an
// item. A value that is no single side is ignored.
void BorderEditor::checkToolButtons(BaseDesignIntf::BorderSide side, bool check)
{
    if (QToolButton *button = ui->buttonOf(side))
        button->setChecked(check);
}

void BorderEditor::on_selectColor_clicked()
{
    const QColor colour = Dialogs::getColour(QColor(m_borderColor), this);
    // An invalid colour means that none was chosen; pen, swatch and result then stay as they are.
    if (!colour.isValid())
        return;
    QPen pen = ui->borderFrame->pen();
    pen.setColor(colour);
    m_borderColor = colour.name();
    showColour(m_borderColor);
    ui->borderFrame->setPen(pen);
}

void BorderEditor::showColour(const QString &name)
{
    ui->colorIndicator->setStyleSheet(swatchStyle(name));
}

} // namespace Tabulon
