#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringRef>
#include <QXmlStreamReader>

#include "boundedxml.h"

namespace Xlsx {
namespace detail {

// Small pieces shared by the readers and writers of the package's XML parts.

// Reads the next token, refusing a document type declaration: workbook parts never need one,
// and refusing it keeps entity declarations (internal or external) out.
QXmlStreamReader::TokenType nextToken(QXmlStreamReader& xml);
QString xmlError(const QXmlStreamReader& xml, const QString& part);
// Reads the part to its end; false with *error on malformed XML or a DTD.
bool checkWellFormed(const QByteArray& data, const QString& part, QString* error);

// Text escaped for element content and attribute values. Characters XML cannot carry are written
// in the workbook's own _xHHHH_ form, which unescapeText() turns back.
void appendEscaped(QString& out, const QString& text);
QString escaped(const QString& text);
QString unescapeText(const QString& text);
// A text as a sheet or string table keeps it: without the spare room of its making (decoding
// leaves the room of the bytes it came from: three of UTF-8 for one ideograph, eight for a
// character reference). Kept texts live as long as the workbook and everything sharing them,
// a report's rows for a whole render.
QString keptText(QString text);

QString columnName(int column);
void appendColumnName(QString& out, int column);
QString cellReference(int row, int column);
// "AB12" -> row 12, column 28; false for anything else. Char: QChar or char.
template <typename Char>
bool parseCellReference(const Char* text, int size, int* row, int* column);
inline bool parseCellReference(QStringRef ref, int* row, int* column)
{
    return parseCellReference(ref.unicode(), ref.size(), row, column);
}

// The serial number of a day and time in the workbook's date system (1900 or 1904); the
// inverse of what cells give as their read value.
double serialOfDateTime(const QDate& date, const QTime& time, bool date1904);

// Relationships of one part: id -> (type, resolved part name).
struct Relationship
{
    QString type;
    QString target;
};
bool readRelationships(const QByteArray& data, const QString& sourcePart,
                       QHash<QString, Relationship>* relationships, QString* error);
// The folder part of a part name and a relationship target resolved against it.
QString resolveTarget(const QString& sourcePart, const QString& target);
// The relationships part that belongs to a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
QString relationshipsPartOf(const QString& part);

// Where one element sits in a document: [start, end) covers the whole element.
struct ElementSpan
{
    int start = -1;
    int end = -1;
    int closeStart = -1; // where its end tag starts; -1 for an empty element written <a/>
    bool isValid() const { return start >= 0; }
};
// Spans of the first element of each local name at the given depth (1 = root).
bool findElements(const QString& xml, int depth, QHash<QString, ElementSpan>* spans, QString* error);

} // namespace detail
} // namespace Xlsx
