/*
 * Judges page sizes by the shared pixel check and words the refusal shown to the operator.
 */
#include "pagelimits.h"

namespace PageLimits {

bool withinLimit(qint64 width, qint64 height)
{
    return vorn::withinPagePixels(width, height);
}

bool withinLimit(const QSize &size)
{
    return withinLimit(size.width(), size.height());
}

QString tooLarge(const QString &path, const QSize &size)
{
    // The path goes in last, so that a %1 within it is not taken for a placeholder.
    return QStringLiteral("图像尺寸过大（%1×%2像素），不予处理：%3").arg(size.width()).arg(size.height()).arg(path);
}

} // namespace PageLimits
