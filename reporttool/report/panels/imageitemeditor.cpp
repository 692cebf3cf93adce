/*
 * Edits one image item's picture and resource path as working copies and writes both back when Ok
 * is pressed. The constructor builds the widgets, connects the slots by object name and takes the
 * item's bytes and path in. From then on the bytes live in m_image and the path in its line edit;
 * the load and clear slots change one of the two and call updateView() to redraw. Cancel just
 * closes the window. The item is held as a plain pointer, so it has to outlive any slot that uses
 * it.
 */
#include "imageitemeditor.h"

#include "editableimageitem.h"
#include "pictureitems.h"
#include "tabulondialogs.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Tabulon;

struct ImageItemEditor::Ui
{
    // Plain pointers: the widgets belong to the form's Qt parent tree, so destroying Ui frees none
    // of them.
    QToolButton *tbLoadImage;
    QToolButton *tbClearImage;
    QLabel *imageViewer;
    QLineEdit *resourcePath;
    QToolButton *toolButton;
    QToolButton *tbResourcePath;
    QDialogButtonBox *buttonBox;

    explicit Ui(ImageItemEditor *form)
    {
        form->setObjectName(QStringLiteral("ImageItemEditor"));
        form->resize(358, 403);
        form->setWindowIcon(QIcon(QStringLiteral(":/items/images/imageItem3.png")));
        form->setWindowTitle(ImageItemEditor::tr("Image Item Editor"));
        auto *outer = new QVBoxLayout(form);
        outer->setObjectName(QStringLiteral("verticalLayout_2"));
        auto *group = new QGroupBox(ImageItemEditor::tr("Image"), form);
        group->setObjectName(QStringLiteral("groupBox"));
        group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        auto *groupLayout = new QVBoxLayout(group);
        groupLayout->setObjectName(QStringLiteral("verticalLayout"));
        auto *imageRow = new QHBoxLayout;
        imageRow->setObjectName(QStringLiteral("horizontalLayout_2"));
        tbLoadImage = makeButton(group, imageRow, QStringLiteral("tbLoadImage"), QStringLiteral(":/report/images/folder"));
        tbClearImage = makeButton(group, imageRow, QStringLiteral("tbClearImage"), QStringLiteral(":/items/clear.png"));
        imageRow->addStretch();
        groupLayout->addLayout(imageRow);
        imageViewer = new QLabel(group);
        imageViewer->setObjectName(QStringLiteral("imageViewer"));
        imageViewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The picture is stretched to the label's size, so its proportions are not kept on screen.
        imageViewer->setScaledContents(true);
        groupLayout->addWidget(imageViewer);
        outer->addWidget(group);

        auto *pathRow = new QHBoxLayout;
        pathRow->setObjectName(QStringLiteral("horizontalLayout"));
        auto *label = new QLabel(ImageItemEditor::tr("Resource path"), form);
        label->setObjectName(QStringLiteral("label_2"));
        pathRow->addWidget(label);
        resourcePath = new QLineEdit(form);
        resourcePath->setObjectName(QStringLiteral("resourcePath"));
        pathRow->addWidget(resourcePath);
        toolButton = makeButton(form, pathRow, QStringLiteral("toolButton"),
                                                     QStringLiteral(":/report/images/folder"));
        tbResourcePath = makeButton(form, pathRow, QStringLiteral("tbResourcePath"),
                                                         QStringLiteral(":/items/clear.png"));
        outer->addLayout(pathRow);
        buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, form);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        outer->addWidget(buttonBox);
    }

    // The parent owns the button and the row only places it. The name has to match a slot such as
    // on_tbLoadImage_clicked, or a click reaches nothing.
    static QToolButton *makeButton(QWidget *parent, QHBoxLayout *row, const QString &name, const QString &icon)
    {
        auto *button = new QToolButton(parent);
        button->setObjectName(name);
        button->setText(QStringLiteral("..."));
        button->setIcon(QIcon(icon));
        button->setAutoRaise(true);
        row->addWidget(button);
        return button;
    }
};

ImageItemEditor::ImageItemEditor(IEditableImageItem *item, QWidget *parent)
    : QWidget(parent), m_item(item), ui(std::make_unique<Ui>(this))
{
    // Finds the child widgets by object name, so Ui has to be built and its widgets named before
    // this call.
    QMetaObject::connectSlotsByName(this);
    m_image = item->imageAsByteArray();
    ui->resourcePath->setText(item->resourcePath());
    updateView();
}

// Defined here, where Ui is a complete type, because unique_ptr needs that to delete it.
ImageItemEditor::~ImageItemEditor() = default;

// Stored bytes win over the path: the file named there is shown only while m_image is empty.
void ImageItemEditor::updateView()
{
    // Bytes that do not decode give an empty picture; they are still what Ok hands over.
    const QImage image = m_image.isEmpty() && !ui->resourcePath->text().isEmpty()
                             ? sharedPictureFile(ui->resourcePath->text())
                             : sharedPicture(m_image);
    ui->imageViewer->setPixmap(QPixmap::fromImage(image));
}

void ImageItemEditor::on_tbLoadImage_clicked()
{
    const QString fileName = Dialogs::getOpenFileName(this, tr("Select image file"), QString(), m_item->fileFilter());
    QFile file(fileName);
    // A cancelled dialog or a file that does not open leaves m_image as it was.
    if (!fileName.isEmpty() && file.open(QIODevice::ReadOnly))
        m_image = file.readAll();
    updateView();
}

// If a resource path is still entered, clearing the bytes makes the preview turn to that file.
void ImageItemEditor::on_tbClearImage_clicked()
{
    m_image.clear();
    updateView();
}

// Both values are written, even when only one of them was edited.
void ImageItemEditor::on_buttonBox_accepted()
{
    m_item->setImageAsByteArray(m_image);
    m_item->setResourcePath(ui->resourcePath->text());
    close();
}

void ImageItemEditor::on_buttonBox_rejected() { close(); }

// Only the path changes here. While m_image holds bytes the preview stays the same, and Ok hands
// over those bytes together with the new path.
void ImageItemEditor::on_toolButton_clicked()
{
    // A cancelled dialog keeps the path as it was, so Ok does not write an empty one.
    const QString fileName = Dialogs::getOpenFileName(this, tr("Select image file"));
    if (fileName.isEmpty())
        return;
    ui->resourcePath->setText(fileName);
    updateView();
}

// The stored bytes are kept, so the preview changes only if it was coming from the path.
void ImageItemEditor::on_tbResourcePath_clicked()
{
    ui->resourcePath->clear();
    updateView();
}
