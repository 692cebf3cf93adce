#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The first ten differences between two listings of a tree (path -> checksum) that a kill test
// compares: entries only in got ("extra"), in both with other contents ("differs"), only in
// expected ("missing").
inline QStringList treeDifferences(const QMap<QString, QByteArray> &got, const QMap<QString, QByteArray> &expected)
{
    QStringList lines;
    for (auto it = got.cbegin(); it != got.cend(); ++it) {
        if (!expected.contains(it.key()))
            lines << QStringLiteral("extra ") + it.key();
        else if (expected.value(it.key()) != it.value())
            lines << QStringLiteral("differs ") + it.key();
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!got.contains(it.key()))
            lines << QStringLiteral("missing ") + it.key();
    }
    return lines.mid(0, 10);
}
