/*
 * Supplies the cell contents of the archive template tree. data() goes from the index to its tree
 * node and from there to the template record in the node's payload, taking texts from the record
 * and the icon from the node's kind.
 */
#include "templatetreemodel.h"

#include "templatemapper.h"

#include <QIcon>

// Also fills the type combo of TemplateOptDialog, so both show the same wording.
QString TemplateTreeModel::typeText(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral("传统立卷-案卷");
    case 1:
        return QStringLiteral("传统立卷-卷内");
    case 2:
        return QStringLiteral("一文一件");
    default:
        return QString();
    }
}

namespace {

// An unknown kind gives an invalid QVariant, which a view draws as no icon.
QVariant kindIcon(int kind)
{
    switch (kind) {
    case 0:
        return QIcon(QStringLiteral(":/images/icon_aj.png"));
    case 1:
        return QIcon(QStringLiteral(":/images/icon_jn.png"));
    case 2:
        return QIcon(QStringLiteral(":/images/icon_ywyj.png"));
    default:
        return QVariant();
    }
}

} // namespace

QVariant TemplateTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // The casts are unchecked: each index must carry a TreeItem, and each payload must be null or
    // point to a template record that is still alive.
    const auto *node = static_cast<const TreeItem *>(index.internalPointer());
    const auto *templ = static_cast<const stArchiveTemplateInfo *>(node->payload);
    if (!templ)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case 0:
            return templ->name;
        case 1: {
            const QString text = typeText(templ->type);
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        case 2:
            return templ->id;
        default:
            return QVariant();
        }
    }
    if (role == Qt::DecorationRole && index.column() == 0)
        return kindIcon(node->kind);
    return QVariant();
}
