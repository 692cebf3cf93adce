#pragma once

#include "xlsxformat.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QVector>
#include <QXmlStreamReader>

namespace Xlsx {
namespace detail {

// The workbook's cell formats: which of the loaded ones show dates, and the formats added by
// writing, kept once each. Saving either writes a whole styles part (new workbook) or adds the new
// formats to the end of the loaded part, leaving the loaded ones as they were.
class StyleSheet
{
public:
    bool parse(const QByteArray& data, QString* error);

    bool isDateStyle(int style) const { return style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style); }
    // The cell format index for a format, added when not yet there. An empty format gives 0.
    int styleFor(const Format& format);
    bool hasAdditions() const { return !m_newXfs.isEmpty(); }

    QByteArray newPart() const;
    bool patch(const QByteArray& original, QByteArray* out, QString* error) const;

    static bool isDateFormatCode(const QString& code);
    static bool isDateFormatId(int id);

private:
    void readNumberFormat(const QXmlStreamReader& xml);
    QString fontXml(const Format& format) const;
    static QString fillXml(const Format& format);
    static QString borderXml(const Format& format);
    static int addOnce(QStringList& list, const QString& entry, int base);

    QHash<int, QString> m_numberFormats;
    QVector<int> m_xfNumberFormats;
    QVector<bool> m_dateStyles;
    int m_fonts = 1;
    int m_fills = 2;
    int m_borders = 1;
    int m_xfs = 1;
    QString m_baseFontName = QStringLiteral("Calibri");
    QString m_baseFontSize = QStringLiteral("11");
    QStringList m_newFonts;
    QStringList m_newFills;
    QStringList m_newBorders;
    QStringList m_newXfs;
};

} // namespace detail
} // namespace Xlsx
