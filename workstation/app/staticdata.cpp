/*
 * Defines the shared constants and variables with their start values. They are built during static
 * initialisation, whose order across source files is not fixed, so initialisers of globals
 * elsewhere must not read them.
 */
#include "staticdata.h"

const QString acceptButtonStyle = QStringLiteral("color:white;background-color: #2A82E4;");
const QString rejectButtonStyle =
    QStringLiteral("color:#2A82E4;background-color:white;border: 1px solid #2A82E4;");

// Empty until a loader or the operator's choice fills them.
QString currentScanSource;
QMap<QString, QVariant> scanSourceOptions;
QMap<QString, QString> imageProcessShortcuts;
QColor imageBackgroundColor(255, 255, 255, 255);
bool cropAfterDeskew = false;
QString databaseDir;

// Each pattern appears in lower and upper case, so both spellings match even in a case-sensitive
// listing.
const QStringList imageFileFilters = {
    QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
    QStringLiteral("*.tif"), QStringLiteral("*.tiff"), QStringLiteral("*.bmp"),
    QStringLiteral("*.JPG"), QStringLiteral("*.JPEG"), QStringLiteral("*.PNG"),
    QStringLiteral("*.TIF"), QStringLiteral("*.TIFF"), QStringLiteral("*.BMP")};

const QStringList pdfFileFilters = {QStringLiteral("*.pdf"), QStringLiteral("*.PDF")};

const QStringList ofdFileFilters = {QStringLiteral("*.ofd"), QStringLiteral("*.OFD")};

// Repeats the image, PDF and OFD patterns instead of joining the lists above, so a new extension
// has to be added in both places.
const QStringList documentFileFilters = {
    QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
    QStringLiteral("*.tif"), QStringLiteral("*.tiff"), QStringLiteral("*.bmp"),
    QStringLiteral("*.pdf"), QStringLiteral("*.ofd"),
    QStringLiteral("*.JPG"), QStringLiteral("*.JPEG"), QStringLiteral("*.PNG"),
    QStringLiteral("*.TIF"), QStringLiteral("*.TIFF"), QStringLiteral("*.BMP"),
    QStringLiteral("*.PDF"), QStringLiteral("*.OFD")};

// QMap iterates in key order, so a loop meets A0 first and A4 last, whatever the order written
// here.
const QMap<QString, QSize> qcPaperSizes = {
    {QStringLiteral("A4"), QSize(210, 297)},
    {QStringLiteral("A3"), QSize(420, 297)},
    {QStringLiteral("A2"), QSize(594, 420)},
    {QStringLiteral("A1"), QSize(841, 594)},
    {QStringLiteral("A0"), QSize(1189, 841)}};

const QMap<QString, QSize> paperSizes = {
    {QStringLiteral("A4"), QSize(210, 297)},
    {QStringLiteral("A3"), QSize(420, 297)},
    {QStringLiteral("A2"), QSize(594, 420)},
    {QStringLiteral("A1"), QSize(841, 594)},
    {QStringLiteral("A0"), QSize(1189, 841)},
    {QStringLiteral("超A0"), QSize(1292, 914)}};

const QStringList qcImageCheckItems = {
    QStringLiteral("图像分辨率"), QStringLiteral("图像格式"), QStringLiteral("图像色彩模式"),
    QStringLiteral("图像文件大小"), QStringLiteral("图像幅面"), QStringLiteral("倾斜度")};

// Holds bare codes without the shape, so a user of the list must tell 12 from the rest itself.
const QList<int> regionOperationCodes = {12, 53, 26, 27, 60, 80};
