/*
 * Ties a page bar to a graphics view that shows one OFD file. Loading a file fills the document
 * chooser, then the page count, the spin box and the zoom; choosing another document repeats the
 * steps after the chooser. The scene knows the current page, and the spin box is set from it with
 * its signals blocked, so that updating the bar does not turn the page again.
 */
#include "ofdview.h"

#include "ofdgraphicsscene.h"
#include "ofdgraphicsview.h"
#include "ui_ofdview.h"

#include <QComboBox>

OfdView::OfdView(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::OfdView>())
{
    ui->setupUi(this);
    m_documents = new QComboBox(ui->frame);
    m_documents->setObjectName(QStringLiteral("comboBox_document"));
    m_documents->setVisible(false);
    ui->horizontalLayout->insertWidget(1, m_documents);
    // activated comes from a choice made by the user, not from filling the box, so loading a file
    // does not run documentChosen.
    connect(m_documents, QOverload<int>::of(&QComboBox::activated), this, &OfdView::documentChosen);
    connect(ui->spinBox_pageNo, QOverload<int>::of(&QSpinBox::valueChanged), this, &OfdView::pageNumberChanged);
}

OfdView::~OfdView() = default;

OfdGraphicsView *OfdView::graphicsView() const
{
    return ui->graphicsView;
}

void OfdView::pageNumberChanged(int value)
{
    // The bar counts from 1 and the view from 0: 3 goes to page 2. With no pages the box still
    // offers 1, which is turned away here.
    if (value > 0 && value <= m_pageCount)
        ui->graphicsView->goToPage(value - 1);
}

void OfdView::loadFile(const QString &path)
{
    ui->graphicsView->loadFile(path);
    OfdGraphicsScene *scene = ui->graphicsView->ofdScene();
    {
        const QSignalBlocker quiet(m_documents);
        m_documents->clear();
        for (int i = 0; i < scene->documentCount(); ++i)
            m_documents->addItem(QStringLiteral("文档 %1").arg(i + 1));
        m_documents->setVisible(scene->documentCount() > 1);
    }
    showPageCount();
}

void OfdView::documentChosen(int index)
{
    ui->graphicsView->ofdScene()->showDocument(index);
    showPageCount();
}

void OfdView::showPageCount()
{
    OfdGraphicsScene *scene = ui->graphicsView->ofdScene();
    m_pageCount = scene->pageCount();
    ui->label_pageCnt->setText(QString::number(m_pageCount));
    {
        const QSignalBlocker quiet(ui->spinBox_pageNo);
        ui->spinBox_pageNo->setRange(1, qMax(1, m_pageCount));
    }
    followPage();
    ui->graphicsView->fitToWindow();
}

void OfdView::followPage()
{
    // The page is shown already: the page bar only follows it, so that no page is built twice.
    const QSignalBlocker quiet(ui->spinBox_pageNo);
    ui->spinBox_pageNo->setValue(ui->graphicsView->ofdScene()->currentPage() + 1);
}

void OfdView::on_btn_page_next_clicked()
{
    ui->graphicsView->nextPage();
    followPage();
}

void OfdView::on_btn_page_pre_clicked()
{
    ui->graphicsView->previousPage();
    followPage();
}
