#include "directpropertycopies.h"

#include "databands.h"
#include "textitem.h"

#include <QHash>

#include <cstring>

namespace Tabulon {

namespace {

// One entry for each property of the kinds every row copies (the base, items, text items, data
// bands), with the getter and the setter its declaration names: the call moc's property code
// makes, made directly.
#define TABULON_DIRECT_COPY(Class, property, getter, setter)                                          \
    DirectPropertyCopy                                                                               \
    {                                                                                                \
        &Class::staticMetaObject, property, [](QObject *to, QObject *from) {                          \
            static_cast<Class *>(to)->setter(static_cast<Class *>(from)->getter());                   \
        }                                                                                            \
    }

const DirectPropertyCopy directCopies[] = {
    TABULON_DIRECT_COPY(QObject, "objectName", objectName, setObjectName),

    TABULON_DIRECT_COPY(BaseDesignIntf, "geometry", geometry, setGeometryProperty),
    TABULON_DIRECT_COPY(BaseDesignIntf, "zOrder", zValue, setZValueProperty),
    TABULON_DIRECT_COPY(BaseDesignIntf, "borders", borderLines, setBorderLinesFlags),
    TABULON_DIRECT_COPY(BaseDesignIntf, "parentName", parentReportItemName, setParentReportItem),
    TABULON_DIRECT_COPY(BaseDesignIntf, "borderLineSize", borderLineSize, setBorderLineSize),
    TABULON_DIRECT_COPY(BaseDesignIntf, "isVisible", isVisible, setItemVisible),
    TABULON_DIRECT_COPY(BaseDesignIntf, "shadow", isShadow, setShadow),
    TABULON_DIRECT_COPY(BaseDesignIntf, "borderColor", borderColor, setBorderColor),
    TABULON_DIRECT_COPY(BaseDesignIntf, "geometryLocked", isGeometryLocked, setGeometryLocked),
    TABULON_DIRECT_COPY(BaseDesignIntf, "borderStyle", borderStyle, setBorderStyle),

    TABULON_DIRECT_COPY(ItemDesignIntf, "itemLocation", itemLocation, setItemLocation),
    TABULON_DIRECT_COPY(ItemDesignIntf, "stretchToMaxHeight", stretchToMaxHeight, setStretchToMaxHeight),
    TABULON_DIRECT_COPY(ItemDesignIntf, "itemAlign", itemAlign, setItemAlign),

    TABULON_DIRECT_COPY(TextItem, "content", content, setContent),
    TABULON_DIRECT_COPY(TextItem, "margin", margin, setMargin),
    TABULON_DIRECT_COPY(TextItem, "alignment", alignment, setAlignment),
    TABULON_DIRECT_COPY(TextItem, "autoWidth", autoWidth, setAutoWidth),
    TABULON_DIRECT_COPY(TextItem, "autoHeight", autoHeight, setAutoHeight),
    TABULON_DIRECT_COPY(TextItem, "font", font, setTextItemFont),
    TABULON_DIRECT_COPY(TextItem, "backgroundOpacity", opacity, setBackgroundOpacity),
    TABULON_DIRECT_COPY(TextItem, "backgroundMode", backgroundMode, setBackgroundModeProperty),
    TABULON_DIRECT_COPY(TextItem, "backgroundColor", backgroundColor, setBackgroundColor),
    TABULON_DIRECT_COPY(TextItem, "fontColor", fontColor, setFontColorProperty),
    TABULON_DIRECT_COPY(TextItem, "angle", angle, setAngle),
    TABULON_DIRECT_COPY(TextItem, "foregroundOpacity", foregroundOpacity, setForegroundOpacity),
    TABULON_DIRECT_COPY(TextItem, "underlines", underlines, setUnderlines),
    TABULON_DIRECT_COPY(TextItem, "adaptFontToSize", adaptFontToSize, setAdaptFontToSize),
    TABULON_DIRECT_COPY(TextItem, "trimValue", trimValue, setTrimValue),
    TABULON_DIRECT_COPY(TextItem, "lineSpacing", lineSpacing, setLineSpacing),
    TABULON_DIRECT_COPY(TextItem, "underlineLineSize", underlineLineSize, setUnderlineLineSize),
    TABULON_DIRECT_COPY(TextItem, "allowHTML", allowHTML, setAllowHTML),
    TABULON_DIRECT_COPY(TextItem, "allowHTMLInFields", allowHTMLInFields, setAllowHTMLInFields),
    TABULON_DIRECT_COPY(TextItem, "format", format, setFormat),
    TABULON_DIRECT_COPY(TextItem, "valueType", valueType, setValueType),
    TABULON_DIRECT_COPY(TextItem, "followTo", followTo, setFollowTo),
    TABULON_DIRECT_COPY(TextItem, "backgroundBrushStyle", backgroundBrushStyle, setBackgroundBrushStyle),
    TABULON_DIRECT_COPY(TextItem, "textIndent", textIndent, setTextIndent),
    TABULON_DIRECT_COPY(TextItem, "textLayoutDirection", textLayoutDirection, setTextLayoutDirection),
    TABULON_DIRECT_COPY(TextItem, "fillInSecondPass", fillInSecondPass, setFillInSecondPass),
    TABULON_DIRECT_COPY(TextItem, "watermark", isWatermark, setWatermark),
    TABULON_DIRECT_COPY(TextItem, "replaceCRwithBR", replaceCRwithBR, setReplaceCRwithBR),
    TABULON_DIRECT_COPY(TextItem, "hideIfEmpty", hideIfEmpty, setHideIfEmpty),
    TABULON_DIRECT_COPY(TextItem, "fontLetterSpacing", fontLetterSpacing, setFontLetterSpacing),

    TABULON_DIRECT_COPY(BandDesignIntf, "autoHeight", autoHeight, setAutoHeight),
    TABULON_DIRECT_COPY(BandDesignIntf, "bandIndex", bandIndex, setBandIndex),
    TABULON_DIRECT_COPY(BandDesignIntf, "keepBottomSpace", keepBottomSpace, setKeepBottomSpace),
    TABULON_DIRECT_COPY(BandDesignIntf, "keepTopSpace", keepTopSpace, setKeepTopSpace),
    TABULON_DIRECT_COPY(BandDesignIntf, "parentBand", parentBandName, setParentBandName),
    TABULON_DIRECT_COPY(BandDesignIntf, "backgroundColor", backgroundColor, setBackgroundColor),
    TABULON_DIRECT_COPY(BandDesignIntf, "backgroundBrushStyle", backgroundBrushStyle, setBackgroundBrushStyle),
    TABULON_DIRECT_COPY(BandDesignIntf, "printIfEmpty", printIfEmpty, setPrintIfEmpty),
    TABULON_DIRECT_COPY(BandDesignIntf, "fillPage", fillPage, setFillPage),
    TABULON_DIRECT_COPY(BandDesignIntf, "backgroundMode", backgroundMode, setBackgroundModeProperty),
    TABULON_DIRECT_COPY(BandDesignIntf, "backgroundOpacity", opacity, setBackgroundOpacity),
    TABULON_DIRECT_COPY(BandDesignIntf, "shiftItems", shiftItems, setShiftItems),

    TABULON_DIRECT_COPY(DataBandDesignIntf, "datasource", datasourceName, setDataSourceName),

    TABULON_DIRECT_COPY(DataBand, "keepSubdetailTogether", keepSubdetailTogether, setKeepSubdetailTogether),
    TABULON_DIRECT_COPY(DataBand, "splittable", isSplittable, setSplittable),
    TABULON_DIRECT_COPY(DataBand, "keepFooterTogether", keepFooterTogether, setKeepFooterTogether),
    TABULON_DIRECT_COPY(DataBand, "sliceLastRow", sliceLastRow, setSliceLastRow),
    TABULON_DIRECT_COPY(DataBand, "columnsCount", columnsCount, setColumnsCount),
    TABULON_DIRECT_COPY(DataBand, "columnsFillDirection", columnsFillDirection, setColumnsFillDirection),
    TABULON_DIRECT_COPY(DataBand, "startNewPage", startNewPage, setStartNewPage),
    TABULON_DIRECT_COPY(DataBand, "startFromNewPage", startFromNewPage, setStartFromNewPage),
    TABULON_DIRECT_COPY(DataBand, "alternateBackgroundColor", alternateBackgroundColor, setAlternateBackgroundColor),
    TABULON_DIRECT_COPY(DataBand, "useAlternateBackgroundColor", useAlternateBackgroundColor,
                        setUseAlternateBackgroundColor),
};

#undef TABULON_DIRECT_COPY

} // namespace

DirectPropertyCopy::Copy directPropertyCopy(const QMetaObject *declaring, const char *property)
{
    for (const DirectPropertyCopy &entry : directCopies) {
        if (entry.declaring == declaring && std::strcmp(entry.property, property) == 0)
            return entry.copy;
    }
    return nullptr;
}

int directPropertyCopyCount()
{
    return int(sizeof directCopies / sizeof directCopies[0]);
}

} // namespace Tabulon
