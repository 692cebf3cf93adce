#pragma once
// The report engine as a host holds it: load a template, reach its data sources, open the
// designer, run the preview. Printing and PDF export are reached from the preview window.

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QLocale>
#include <QObject>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStyleOptionGraphicsItem>

namespace Tabulon {

class IDataSourceManager;
class IPreparedPages;
class ReportEnginePrivate;

enum PreviewHint {
    ShowAllPreviewBars = 0,
    HidePreviewToolBar = 1,
    HidePreviewMenuBar = 2,
    HidePreviewStatusBar = 4,
    HideAllPreviewBar = 7,
    PreviewBarsUserSetting = 8
};
Q_DECLARE_FLAGS(PreviewHints, PreviewHint)

// A watermark put on every page of a render: geometry in millimetres (geometryUnit 0) or scene
// units (1), anchored on the page by the alignment.
struct WatermarkSetting
{
    QString text;
    QFont font;
    int opacity = 50;
    QRectF geometry;
    int geometryUnit = 0;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    QColor color = Qt::black;
};

class ReportEngine : public QObject
{
    Q_OBJECT
public:
    explicit ReportEngine(QObject *parent = nullptr);
    ~ReportEngine() override;

    bool loadFromFile(const QString &fileName, bool autoLoadPreviewOnChange = false);
    IDataSourceManager *datasourcesManager();
    void openDesigner();
    void previewReport(PreviewHints hints = ShowAllPreviewBars);

    // The engine itself, for the windows and tools of this library.
    ReportEnginePrivate *d_ptr() const { return d; }
    bool showDesignerModal() const { return m_showDesignerModal; }
    void setShowDesignerModal(bool modal) { m_showDesignerModal = modal; }

signals:
    void cleared();
    void renderStarted();
    void renderFinished();
    void renderPageFinished(int renderedPageCount);
    void printingStarted(int pageCount);
    void printingFinished();
    void pagePrintingFinished(int index);
    void onSave(bool &saved);
    void onSaveAs(bool &saved);
    void onLoad(bool &loaded);
    void onSavePreview(bool &saved, Tabulon::IPreparedPages *pages);
    void saveFinished();
    void loadFinished();
    void printedToPDF(QString fileName);
    void getAvailableDesignerLanguages(QList<QLocale::Language> *languages);
    void currentDefaultDesignerLanguageChanged(QLocale::Language language);
    QLocale::Language getCurrentDefaultDesignerLanguage();
    void externalPaint(const QString &objectName, QPainter *painter,
                       const QStyleOptionGraphicsItem *options);

public slots:
    void cancelRender();
    void cancelPrinting();

private:
    ReportEnginePrivate *d;
    bool m_showDesignerModal = true;
};

} // namespace Tabulon

Q_DECLARE_OPERATORS_FOR_FLAGS(Tabulon::PreviewHints)
