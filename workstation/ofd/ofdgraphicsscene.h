#pragma once

#include <QGraphicsScene>
#include <QList>
#include <QSet>

#include "ofditems.h"
#include "ofdpage.h"

#include <memory>

class OfdDocument;
class OfdFile;
class OfdLayer;
class OfdResources;
class OfdTextItem;

// The scene of the OFD viewer: opens one file and shows one page of one of its documents (the
// first, until another is chosen) at 96 pixels per inch, the
// items built again from the reading model on every page change. In seal mode it draws a seal
// package for a stamp picture: no paper, a transparent background and no stamps of its own. A page
// is drawn within the page limits of the reading model, its template content counted with it
// however often it is referred to: past them the rest is left out and the limit logged.
class OfdGraphicsScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit OfdGraphicsScene(QObject *parent = nullptr);
    ~OfdGraphicsScene() override;

    bool loadFile(const QString &path);
    int documentCount() const;
    int currentDocument() const { return m_documentIndex; }
    // Shows the first page of the document of that index (from 0); false for none.
    bool showDocument(int index);
    void setSealMode(bool on);
    bool sealMode() const { return m_sealMode; }
    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    QList<OfdTextItem *> textItems() const { return m_textItems; }
    OfdFile *file() const { return m_file.get(); }

    // The tooltip of every stamp: signatures are shown, never verified.
    static QString unverifiedStampText();

signals:
    void pageChanged(int currentPage, int totalPages); // currentPage counts from 1

public slots:
    void nextPage();
    void previousPage();
    void goToPage(int page); // from 0

private:
    void clearPage();
    void showPage(int index);
    // False once the page's budget is spent: nothing more of the page is drawn.
    bool addLayerObjects(const OfdLayer *layer, OfdResources *publicRes, OfdResources *documentRes, OfdBudget &budget);
    void addSealStamps(int index, OfdBudget &budget);
    void closeFile();

    std::unique_ptr<OfdFile> m_file;
    OfdDocument *m_document = nullptr;
    int m_documentIndex = 0;
    int m_pageCount = 0;
    int m_currentPage = 0;
    bool m_sealMode = false;
    QList<OfdTextItem *> m_textItems;
    QSet<QString> m_pageFonts; // the keys of the fonts the page shown draws text in
    bool m_fontsPassed = false;
    OfdPictureCache m_pictures; // of the page shown
};
