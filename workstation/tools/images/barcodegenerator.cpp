/*
 * Builds Code 128 and EAN-13 symbols as strings with one character per module, then paints them.
 * The constructor fills the lookup tables; an encoder checks the text and returns its modules, or
 * an empty string and a reason. A successful encoding is stored together with its type, text and
 * pixel width, and the drawing reads that stored state rather than its own arguments. Drawing
 * therefore has to follow a successful preparation, and an instance holds one symbol at a time.
 */
#include "barcodegenerator.h"

#include <QDebug>
#include <QPainter>
#include <QPen>

namespace {

// Code 128 (ISO/IEC 15417): the widths of bar, space, bar, ... of each symbol value, in modules.
const char *const kCode128Widths[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// EAN-13 (ISO/IEC 15420): parity of the left half by first digit, and the three digit sets.
const char *const kEanParity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                    "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
const char *const kEanSetA[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                  "0110001", "0101111", "0111011", "0110111", "0001011"};
const char *const kEanSetB[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                  "0111001", "0000101", "0010001", "0001001", "0010111"};
// Each code is the bitwise complement of set A's code for the same digit, and set B's code is this
// one read backwards: digit 0 is 0001101 in A, 1110010 here and 0100111 in B.
const char *const kEanSetC[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                  "1001110", "1010000", "1000100", "1001000", "1110100"};

// Symbol values that index the pattern table; the start value also seeds the checksum.
constexpr int kStartB = 104;
constexpr int kStop = 106;

QString modulesOfWidths(const char *widths)
{
    // Digits alternate between bar and space, beginning with a bar: "212222" becomes
    // "bbsbbssbbss", 11 modules.
    QString modules;
    bool bar = true;
    for (const char *w = widths; *w; ++w, bar = !bar)
        modules += QString(*w - '0', bar ? QLatin1Char('b') : QLatin1Char('s'));
    return modules;
}

// Code 128 modules are b and s, EAN modules 1 and 0; the alphabets do not overlap, so one test
// serves both.
bool isBar(QChar module) { return module == QLatin1Char('b') || module == QLatin1Char('1'); }

// Positions count the 11 blank modules in front: start guard 11 to 13, six left digits of 7
// modules up to 55, centre guard 56 to 60, six right digits up to 102, end guard 103 to 105. They
// shift if the margin in encodeEan13 changes.
bool isEanGuard(int i) { return (i >= 11 && i <= 13) || (i >= 56 && i <= 60) || (i >= 103 && i <= 105); }

} // namespace

BarcodeGenerator::BarcodeGenerator()
{
    // The position in this list is the symbol value, so the order must match the width table: "!"
    // (33) has value 1 and "~" (126) has value 94.
    m_names << QStringLiteral("SP");
    for (int value = 1; value <= 94; ++value)
        m_names << QString(QChar(value + 32));
    m_names << QStringLiteral("DEL") << QStringLiteral("FNC3") << QStringLiteral("FNC2")
            << QStringLiteral("SHIFT") << QStringLiteral("CODEC") << QStringLiteral("FNC4")
            << QStringLiteral("CODEA") << QStringLiteral("FNC1") << QStringLiteral("StartA")
            << QStringLiteral("StartB") << QStringLiteral("StartC") << QStringLiteral("Stop");
    for (const char *widths : kCode128Widths)
        m_patterns << modulesOfWidths(widths);
    for (int d = 0; d < 10; ++d) {
        m_parity << QLatin1String(kEanParity[d]);
        m_setA << QLatin1String(kEanSetA[d]);
        m_setB << QLatin1String(kEanSetB[d]);
        m_setC << QLatin1String(kEanSetC[d]);
    }
}

QString BarcodeGenerator::encodeCode128(QString text, QString &errorString)
{
    if (text.isEmpty()) {
        qDebug() << "请输入编号：";
        errorString = QStringLiteral("请输入编号");
        return QString();
    }
    // The result is start symbol, one symbol per character, check symbol and stop. For "A" that is
    // 11 + 11 + 11 + 13 = 46 modules.
    QString modules = m_patterns[kStartB];
    int sum = kStartB;
    for (int p = 1; p <= text.size(); ++p) {
        // Names of one character are exactly "!" to "~"; a space is named "SP" and so fails.
        const int value = m_names.indexOf(QString(text[p - 1]));
        if (value < 0 || value > 94) {
            qDebug() << "输入的内容含不可编码字符";
            errorString = QStringLiteral("输入的内容含不可编码字符");
            return QString();
        }
        modules += m_patterns[value];
        // Weights are the 1-based positions; the start symbol counts once. "A" has value 33, so
        // the sum is 104 + 33 = 137 and the check value 137 % 103 = 34.
        sum += value * p;
    }
    modules += m_patterns[sum % 103];
    modules += m_patterns[kStop];
    return modules;
}

// Takes the twelve digits without the check digit and appends that digit to the caller's text,
// which the drawing needs for its thirteen captions. On failure the text stays unchanged.
QString BarcodeGenerator::encodeEan13(QString &text, QString &errorString)
{
    if (text.size() != 12) {
        qDebug() << "请输入12位数字编号：";
        errorString = QStringLiteral("请输入12位数字编号");
        return QString();
    }
    int digits[12];
    for (int i = 0; i < 12; ++i) {
        bool ok = false;
        digits[i] = QString(text[i]).toInt(&ok, 10);
        if (!ok || digits[i] < 0 || digits[i] > 9) {
            qDebug() << "输入的字符不应含有非数字符号。。。";
            errorString = QStringLiteral("输入的字符不应含有非数字符号");
            return QString();
        }
    }
    QString modules = QString(11, QLatin1Char('0')) + QStringLiteral("101");
    // The first digit has no bars of its own; it is carried by the choice of set A or B for the
    // next six. A first digit of 6 gives ABBBAA.
    const QString &parity = m_parity[digits[0]];
    for (int i = 1; i <= 6; ++i)
        modules += parity[i - 1] == QLatin1Char('A') ? m_setA[digits[i]] : m_setB[digits[i]];
    modules += QStringLiteral("01010");
    for (int i = 7; i <= 11; ++i)
        modules += m_setC[digits[i]];
    int odd = 0, even = 0;
    for (int i = 0; i < 12; ++i)
        (i % 2 == 0 ? odd : even) += digits[i];
    // For 690123456789 the sums are 26 and 34, so 26 + 102 = 128 and the check digit is 10 - 8 =
    // 2. The outer remainder turns a 10 into 0 when the sum is already a multiple of ten.
    const int check = (10 - (odd + 3 * even) % 10) % 10;
    text += QString::number(check);
    modules += m_setC[check];
    modules += QStringLiteral("101") + QString(7, QLatin1Char('0'));
    return modules;
}

// Encodes and stores the symbol, returning the image size it needs. The stored state is replaced
// only after success, so a failed call or an unknown type returns an invalid size and keeps the
// previous symbol.
QSize BarcodeGenerator::prepare(QString text, QString &errorString, int type)
{
    QString modules;
    if (type == 0)
        modules = encodeCode128(text, errorString);
    else if (type == 1)
        modules = encodeEan13(text, errorString);
    if (modules.isEmpty())
        return QSize();
    m_modules = modules;
    m_type = type;
    m_text = text;
    m_width = moduleWidth * modules.size();
    // The extra pixels are margins split evenly by renderImage. EAN-13 gets 44 in height, 22 above
    // and 22 below, the latter holding the digits and the longer guard bars.
    return type == 0 ? QSize(m_width + 32, barHeight + 32) : QSize(m_width + 4, barHeight + 44);
}

QPixmap BarcodeGenerator::render(QString text, QString &errorString, int type)
{
    // Drawn on an image always, so that the same drawing serves worker threads.
    const QImage image = renderImage(text, errorString, type);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QImage BarcodeGenerator::renderImage(QString text, QString &errorString, int type)
{
    const QSize size = prepare(text, errorString, type);
    if (size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawBars(&painter, (image.width() - m_width) / 2, (image.height() - barHeight) / 2);
    return image;
}

// Draws the symbol last prepared with its first module at x and the bar tops at y; the painter's
// settings are restored at the end.
void BarcodeGenerator::drawBars(QPainter *painter, int x, int y)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // The pen is as wide as moduleWidth, so neighbouring bar modules join into one wider bar. The
    // two values must change together.
    painter->setPen(QPen(Qt::black, 3.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const bool ean = m_type == 1;
    for (int i = 0; i < m_modules.size(); ++i) {
        if (!isBar(m_modules[i]))
            continue;
        const int bx = x + moduleWidth * i;
        painter->drawLine(bx, y, bx, y + barHeight + (ean && isEanGuard(i) ? 16 : 0));
    }
    if (ean && m_text.size() == 13) {
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        const int top = y + barHeight;
        // The first digit sits left of the start guard, inside the blank margin. The other
        // captions are 21 pixels wide, one digit's 7 modules, and start at modules 14 (42 / 3) and
        // 61 (183 / 3).
        painter->drawText(QRect(x + 9, top, 21, 22), Qt::AlignCenter, m_text.mid(0, 1));
        for (int k = 0; k < 6; ++k) {
            painter->drawText(QRect(x + 42 + 21 * k, top, 21, 22), Qt::AlignCenter, m_text.mid(1 + k, 1));
            painter->drawText(QRect(x + 183 + 21 * k, top, 21, 22), Qt::AlignCenter, m_text.mid(7 + k, 1));
        }
    }
    painter->restore();
}
