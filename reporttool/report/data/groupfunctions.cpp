/*
 * Collects one value per rendered band and reduces the values to a count, sum, average, minimum or
 * maximum. The constructor classifies the expression once, and slotBandRendered then reads it
 * through readValue, appends the result to a single row and remembers its place under the band.
 * The calculate methods walk those values through forEachValue, either over the whole collected
 * range or over the bands of one page. A failed read stores nothing and leaves an error text
 * behind.
 */
#include "groupfunctions.h"

#include "banddesignintf.h"
#include "datasourcemanager.h"
#include "itemdesignintf.h"
#include "pageitemdesignintf.h"
#include "reporthelpers.h"
#include "scriptenginemanager.h"

namespace Tabulon {

namespace {

GroupFunction::DataType classify(const QString &expression)
{
    // The order decides mixed expressions: one holding both a script and a field reference is
    // evaluated whole as a script. Text without any reference is taken as an item name.
    if (expression.contains(scriptReferenceRegex()))
        return GroupFunction::Script;
    if (expression.contains(fieldReferenceRegex()))
        return GroupFunction::Field;
    if (expression.contains(variableReferenceRegex()))
        return GroupFunction::Variable;
    return GroupFunction::ContentItem;
}

} // namespace

GroupFunction::GroupFunction(const QString &expression, const QString &dataBandName, DataSourceManager *manager)
    : m_data(expression), m_dataType(classify(expression)), m_dataBandName(dataBandName), m_manager(manager)
{
    // Opens row 0, the only row used; the places in m_valuesByBand are cell numbers in it.
    m_collected.startRow();
}

void GroupFunction::setError(const QString &error)
{
    // A later successful read does not reset this, so one failure marks the function invalid even
    // though collecting goes on.
    m_isValid = false;
    m_error = error;
}

void GroupFunction::setInvalid(const char *text)
{
    // The text arrives untranslated, marked with QT_TR_NOOP at the call, and %1 receives the whole
    // expression rather than the captured name.
    setError(tr(text).arg(m_data));
}

// False when nothing is collected for this render (no reference found, or a failed read).
bool GroupFunction::readValue(BandDesignIntf *band, QVariant *value)
{
    switch (m_dataType) {
    case Variable: {
        const QRegularExpressionMatch match = variableReferenceRegex().match(m_data);
        if (!match.hasMatch())
            return false;
        const QString name = match.captured(1);
        if (!m_manager->containsVariable(name)) {
            setInvalid(QT_TR_NOOP("Variable \"%1\" not found"));
            return false;
        }
        *value = m_manager->variable(name);
        return true;
    }
    case Field: {
        const QRegularExpressionMatch match = fieldReferenceRegex().match(m_data);
        if (!match.hasMatch())
            return false;
        const QString field = match.captured(1);
        // The part before the first dot names the source, so "orders.total" checks "orders" first
        // and then the full field name.
        if (!m_manager->containsDatasource(field.section(QLatin1Char('.'), 0, 0))
            || !m_manager->containsField(field)) {
            setInvalid(QT_TR_NOOP("Field \"%1\" not found"));
            return false;
        }
        *value = m_manager->fieldData(field);
        return true;
    }
    case Script: {
        ScriptEngineManager &scripts = ScriptEngineManager::instance();
        // The engine manager is a shared instance, so it must be pointed at this function's data
        // before each evaluation.
        scripts.setDataManager(m_manager);
        *value = scripts.evaluateScriptExpression(m_data);
        if (!value->isValid()) {
            setInvalid(QT_TR_NOOP("Wrong script syntax \"%1\" "));
            return false;
        }
        return true;
    }
    case ContentItem: {
        QString itemName = m_data;
        // Quotes are dropped before the look-up, so "Amount" finds the item with or without them.
        itemName.remove(QLatin1Char('"'));
        if (auto *item = qobject_cast<ContentItemDesignIntf *>(band->childByName(itemName))) {
            *value = item->content();
            return true;
        }
        // COUNT of a plain word counts the band's renders.
        if (m_name.compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0) {
            *value = 1;
            return true;
        }
        setInvalid(QT_TR_NOOP("Item \"%1\" not found"));
        return false;
    }
    }
    return false;
}

void GroupFunction::slotBandRendered(BandDesignIntf *band)
{
    QVariant value;
    if (!readValue(band, &value))
        return;
    // Taken before the append, so it equals the new value's index: with three values stored, the
    // fourth gets place 3.
    m_valuesByBand[band] = m_collected.cellCount(0);
    m_collected.append(value);
}

void GroupFunction::slotBandReRendered(BandDesignIntf *oldBand, BandDesignIntf *newBand)
{
    const auto moved = m_valuesByBand.find(oldBand);
    if (moved == m_valuesByBand.end())
        return;
    // Only the key moves to the new band; the value is not read again, so totals do not count it
    // twice. The place is copied first because erase invalidates the iterator.
    const int place = moved.value();
    m_valuesByBand.erase(moved);
    m_valuesByBand[newBand] = place;
}

QVector<QVariant> GroupFunction::values() const
{
    QVector<QVariant> values;
    forEachValue(nullptr, [&values](const QVariant &value) { values.append(value); });
    return values;
}

template <typename Take>
void GroupFunction::forEachValue(QObject *currentPage, Take take) const
{
    const auto *page = qobject_cast<PageItemDesignIntf *>(currentPage);
    // Without a page, or with an object that is not one, the walk covers everything from m_first
    // on.
    if (!currentPage || !page) {
        for (int place = m_first; place < m_collected.cellCount(0); ++place)
            take(m_collected.value(0, place));
        return;
    }
    for (BandDesignIntf *band : page->bands()) {
        const auto found = m_valuesByBand.constFind(band);
        // A band with no recorded value still yields a null: bands holding 5, nothing and 7 sum to
        // 12 and count as 2.
        take(found == m_valuesByBand.cend() ? QVariant() : m_collected.value(0, found.value()));
    }
}

QVariant GroupFunction::sum(QObject *currentPage) const
{
    // Stays null when there are no values, which tells an empty set from a sum of zero.
    QVariant result;
    forEachValue(currentPage, [&result](const QVariant &value) { result = QVariant(value.toDouble() + result.toDouble()); });
    return result;
}

// Ties keep the earlier value, and the winner keeps its own type.
QVariant GroupFunction::extreme(QObject *currentPage, bool largest) const
{
    QVariant result;
    // A null result reads as 0, so without this flag the largest of -5 and -2 would never be
    // picked.
    bool first = true;
    forEachValue(currentPage, [&](const QVariant &value) {
        const double number = value.toDouble();
        if (first || (largest ? number > result.toDouble() : number < result.toDouble()))
            result = value;
        first = false;
    });
    return result;
}

QVariant CountGroupFunction::calculate(QObject *currentPage)
{
    if (!currentPage)
        return valueCount();
    int count = 0;
    forEachValue(currentPage, [&count](const QVariant &value) { count += value.isNull() ? 0 : 1; });
    return count;
}

QVariant SumGroupFunction::calculate(QObject *currentPage)
{
    return sum(currentPage);
}

// Per page too the sum is divided by every value collected, not by the page's bands.
QVariant AvgGroupFunction::calculate(QObject *currentPage)
{
    const QVariant total = sum(currentPage);
    // A null total is passed on unchanged, and the count check keeps the division from running
    // with zero.
    if (total.isNull() || valueCount() == 0)
        return total;
    return total.toDouble() / valueCount();
}

QVariant MinGroupFunction::calculate(QObject *currentPage)
{
    return extreme(currentPage, false);
}

QVariant MaxGroupFunction::calculate(QObject *currentPage)
{
    return extreme(currentPage, true);
}

} // namespace Tabulon
