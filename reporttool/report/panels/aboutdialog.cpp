/*
 * Builds the about box once, in its constructor: three read-only HTML pages in a tab widget, with
 * the version label and a Close button in a row beneath them.
 */
#include "aboutdialog.h"

#include "namedwidget.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#ifndef TABULON_VERSION
#error "TABULON_VERSION comes from the build"
#endif

namespace Tabulon {

namespace {

QTextBrowser *page(QWidget *parent, const char *name, const QString &html)
{
    auto *text = Panels::named<QTextBrowser>(parent, name);
    text->setReadOnly(true);
    // With link opening off, a click on a link does not make the browser load it as its next
    // document, so the page keeps its text.
    text->setOpenLinks(false);
    text->setHtml(html);
    return text;
}

} // namespace

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tabulon__AboutDialog"));
    setWindowTitle(tr("About"));
    resize(420, 320);
    auto *layout = new QVBoxLayout(this);
    auto *tabs = Panels::named<QTabWidget>(this, "tabWidget");
    tabs->addTab(page(tabs, "description",
                      tr("<p><b>Tabulon</b> is the report library of the corvane_vorn archive suite.</p>"
                         "<p>It fills report templates of bands and items with data from workbooks, "
                         "text files and databases, previews and prints the pages and exports them "
                         "to PDF; its designer edits the templates.</p>")),
                 tr("Tabulon"));
    tabs->addTab(page(tabs, "author",
                      tr("<p>Written and maintained by the corvane_vorn developers.</p>")),
                 tr("Author"));
    tabs->addTab(page(tabs, "license",
                      tr("<p>Tabulon is part of the corvane_vorn suite and is distributed with it, "
                         "under the same terms as the rest of the suite.</p>")),
                 tr("License"));
    layout->addWidget(tabs);
    auto *bottom = new QHBoxLayout;
    // TABULON_VERSION must expand to a plain string literal, since QStringLiteral works on a
    // literal at compile time; a build that does not define it stops at the #error above.
    auto *version = Panels::named<QLabel>(this, "lblVersion", tr("Version %1").arg(QStringLiteral(TABULON_VERSION)));
    bottom->addWidget(version);
    bottom->addStretch();
    auto *close = Panels::named<QPushButton>(this, "pushButton", tr("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    // The row was created without a parent; addLayout makes it a child of the main layout, which
    // then owns and places it.
    layout->addLayout(bottom);
}

} // namespace Tabulon
