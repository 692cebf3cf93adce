#include "ocrengine.h"

bool initOcrEngine() { return false; }
QString ocrImageText(const QString &, bool) { return {}; }
QList<stOcrTextBox> ocrImageBoxes(const QString &) { return {}; }
QString ocrMatText(const cv::Mat &, const QString &) { return {}; }
QList<stOcrTextBox> ocrMatBoxes(const cv::Mat &) { return {}; }
QString ocrJoinTexts(const QString &, const QString &) { return {}; }
QString ocrLayoutText(const QString &) { return {}; }
bool ocr2txt(const QStringList &, const QString &) { return true; }
